#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

#include "base/weak_callback.h"

class QLabel;
class QPushButton;

struct ClasscourseDialogMsgParam {
  std::function<void(int)> callback;  // -1 cancel, 0 confirm; may be empty
  std::wstring message;
  std::wstring confirmText;  // "是" when empty
  std::wstring cancelText;   // "否" when empty
  QWidget* parent = nullptr;
};

struct ClasscourseRewardMsgParam {
  int64_t classroomId = 0;  // the class course's id
  std::wstring message;     // "确认课程已结束，领取课酬吗？" when empty
  QWidget* parent = nullptr;
};

// A small question with two buttons, living in a host (the main window's overlay or a
// caller's widget) that it hides when done; it never closes itself. As a plain
// confirmation it reports the button through the callback; as the reward dialog its
// confirm button asks the service to end the course's classroom and reports the outcome.
class ClasscourseDialogMsgFormEx : public QWidget, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  explicit ClasscourseDialogMsgFormEx(ClasscourseDialogMsgParam param);
  explicit ClasscourseDialogMsgFormEx(ClasscourseRewardMsgParam param);

 signals:
  void SignalGetReward(int code, std::wstring message);

 private slots:
  void SlotClickCancel();
  void SlotClickConfirm();
  void SlotGetReward(int code, std::wstring message);

 private:
  void Build(QWidget* parent);
  void HideHost();

  std::wstring message_;
  std::function<void(int)> callback_;
  int64_t classroomId_ = 0;
  QLabel* lb_title = nullptr;
  QPushButton* btn_cancel = nullptr;
  QPushButton* btn_confirm = nullptr;
};
