#pragma once

// The detail card of one student, shown in the student detail popup: head, display
// name, lesson state, age group and region, price, remark, trial minutes, and the actions
// send a message, teach online and change the remark (also from its context menu).

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

#include "base/weak_callback.h"
#include "common/peer_info.h"
#include "my_student/change_remark.h"

class CustomHeadFormEx;
class QLabel;
class QMenu;
class QPushButton;
class QSpacerItem;
class QFrame;

class StudentItem : public QWidget, public nbase::SupportWeakCallback {
  Q_OBJECT
 public:
  explicit StudentItem(QWidget* parent = nullptr);

  void SetStudentInfo(PeerInfo info);
  void ShowRemarkInfo(bool show);
  void SetCloseCallback(std::function<void()> callback);
  void SetOnlineStatus(bool inLesson);
  const PeerInfo& info() const { return info_; }
  QMenu* menu() const { return menu_; }

 signals:
  void SignalShowErrorMsg(std::wstring message);
  void SignalDealDeleteCallBack(int code, std::wstring message);

 public slots:
  void SlotOnSendMessage();
  void SlotOnChangeStudentRemark();
  void SlotOnTeachOnline();
  void SlotOnDeleteStudent();
  void SlotPopupWindow() {}
  void SlotOnClickAudition();
  void SlotOnPrepare(bool audition);
  void SlotShowErrorMsg(std::wstring message);
  void SlotOpenContextMenu(QPoint pos);
  void SlotOnModifyRemarkNameEnd(qint64 studentId, int code, std::wstring message,
                                 std::string remarkName);

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  PeerInfo info_;
  std::function<void()> closeCallback_;
  CustomHeadFormEx* head_ = nullptr;
  QFrame* out_ = nullptr;
  QPushButton* name_ = nullptr;
  QLabel* status_ = nullptr;
  QLabel* firstLine_ = nullptr;
  QLabel* info_label_ = nullptr;
  QLabel* price_ = nullptr;
  QLabel* remark_ = nullptr;
  QLabel* remarkLine1_ = nullptr;
  QLabel* remainTime_ = nullptr;
  QLabel* remainTime1_ = nullptr;
  QPushButton* trialClass_ = nullptr;
  QPushButton* teach_ = nullptr;
  QSpacerItem* spacer_ = nullptr;
  QMenu* menu_ = nullptr;
};
