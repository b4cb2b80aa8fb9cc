#pragma once

// The tile of one student in the my-students list: head (a star for a paying student),
// lesson state, display name, nick name, age group and region, trial minutes, price, and
// the actions remark, message and call. A list may hand a tile one student after another
// as the teacher scrolls: each SetStudentInfo shows the new student whole.

#include <QWidget>

#include "base/weak_callback.h"
#include "common/peer_info.h"

class CustomHeadFormEx;
class QHBoxLayout;
class QLabel;
class QPushButton;

class StudentItemFormEx : public QWidget, public nbase::SupportWeakCallback {
  Q_OBJECT
 public:
  static constexpr int kWidth = 350;
  static constexpr int kHeight = 200;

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
  // Shows `url` in the head; a head that showed (or still loads) another picture is
  // replaced, so that a late picture of the student before never lands on this one.
  void LoadHead(const std::string& url);

  PeerInfo info_;
  std::string headUrl_;
  QHBoxLayout* headLayout_ = nullptr;
  QLabel* star_ = nullptr;
  CustomHeadFormEx* head_ = nullptr;
  QLabel* status_ = nullptr;
  QLabel* name_ = nullptr;
  QLabel* nickName_ = nullptr;
  QLabel* info_label_ = nullptr;
  QLabel* remainTime_ = nullptr;
  QLabel* remainTime1_ = nullptr;
  QLabel* price_ = nullptr;
};
