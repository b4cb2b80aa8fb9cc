#pragma once

// The tile of one student in the my-students list: head (a star for a paying student),
// lesson state, display name, nick name, age group and region, trial minutes, price, and
// the actions remark, message and call.

#include <QWidget>

#include "base/weak_callback.h"
#include "common/peer_info.h"

class CustomHeadFormEx;
class QLabel;
class QPushButton;

class StudentItemFormEx : public QWidget, public nbase::SupportWeakCallback {
  Q_OBJECT
 public:
  explicit StudentItemFormEx(QWidget* parent = nullptr);

  void SetStudentInfo(PeerInfo info);
  void SetOnlineStatus(bool inLesson);
  void ShowChargedBadge();
  void OnPrepare(bool audition);
  const PeerInfo& info() const { return info_; }

 public slots:
  void SlotClickedSendMsg();
  void SlotClickedStartCall();
  void SlotClickedRemarkName();

 private:
  PeerInfo info_;
  CustomHeadFormEx* head_ = nullptr;
  QLabel* status_ = nullptr;
  QLabel* name_ = nullptr;
  QLabel* nickName_ = nullptr;
  QLabel* info_label_ = nullptr;
  QLabel* remainTime_ = nullptr;
  QLabel* remainTime1_ = nullptr;
  QLabel* price_ = nullptr;
};
