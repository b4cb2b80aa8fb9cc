#pragma once

#include <QDialog>

#include <functional>
#include <string>

#include "base/weak_callback.h"

class QLabel;
class QPushButton;

// What a ClassOnlineMsgBox shows and whom it tells. on_result gets 0 when the action
// button ends the box and 1 when the close button does; it may be empty.
struct ClassOnlineMsgBoxInfo {
  std::wstring title;
  std::wstring sub_title;  // empty hides the sub-title label
  std::wstring text;
  std::string button_name;  // object name of the action button; the style sheet draws it
  std::function<void(int)> on_result;
};

// A lesson notice laid over its parent window: title, optional sub-title, one text, one
// action button and a close button. It deletes itself when closed. A delayed close
// (StartDelayClose) ends it without calling on_result and does nothing once the box is
// gone. UI thread only; the delay runs on task thread 3 and only emits a queued signal.
class ClassOnlineMsgBox : public QDialog, public nbase::SupportWeakCallback {
  Q_OBJECT
 public:
  static constexpr int kWidth = 349;
  static constexpr int kHeight = 212;

  explicit ClassOnlineMsgBox(QWidget* parent);

  void SetMsgInfo(ClassOnlineMsgBoxInfo info);
  void StartDelayClose(int seconds);

 signals:
  void SignalDelayClose();

 public slots:
  void SlotOnClose();
  void SlotOnAction();
  void SlotDelayClose();

 private:
  QLabel* lb_title_ = nullptr;
  QPushButton* btn_close_ = nullptr;
  QLabel* lb_sub_title_ = nullptr;
  QLabel* lb_text_ = nullptr;
  QPushButton* btn_action_ = nullptr;
  std::function<void(int)> on_result_;
};
