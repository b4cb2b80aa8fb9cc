#pragma once

#include <QDialog>

#include <functional>
#include <string>

#include "ui/clock_timer.h"

class QScrollArea;

namespace Ui {
class MsgBox;
}

// The answer a message box reports to its callback.
enum MsgBoxRet {
  kMsgBoxOk = 0,      // OK; also any close of a box without a Cancel button
  kMsgBoxCancel = 1,  // Cancel, the close button, or a close before any choice
  kMsgBoxOther = 2,   // the third button
};

using MsgBoxCallback = std::function<void(MsgBoxRet)>;

// The program's message dialog: a frameless white card with a title bar, a
// message, OK and optional Cancel buttons and a close button. It may close itself
// after some seconds. However it closes (button, close button, timer, Escape), the
// callback hears the result exactly once; then the box deletes itself. The box is
// 400 x 185 and grows taller for a long message, up to its screen's height; a
// message longer still scrolls. Where nothing composites windows the box is an
// opaque window cut to its card, without the shadow.
class MsgBox : public QDialog {
  Q_OBJECT

 public:
  explicit MsgBox(QWidget* parent = nullptr);
  ~MsgBox() override;

  // An empty OK text keeps "确定"; an empty Cancel text hides the Cancel button.
  void SetContent(const QString& title, const QString& text, const QString& ok_text,
                  const QString& cancel_text, bool show_close);
  void SetCallback(MsgBoxCallback callback);
  void StartAutoClose(int seconds);

  MsgBoxRet result_code() const { return result_; }
  Ui::MsgBox* form() const { return ui_; }
  // Holds the message label.
  QScrollArea* message_area() const { return message_area_; }

 public slots:
  void SlotOkOperate();
  void SlotCancelOperate();
  void SlotOtherOperate();
  void timeOver();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // Sizes the box to show the whole message, within the screen.
  void FitToMessage();
  void Relayout();

  Ui::MsgBox* ui_ = nullptr;
  QScrollArea* message_area_ = nullptr;
  bool translucent_ = true;
  QPoint press_point_;
  QPoint press_pos_;
  ClockTimer auto_close_timer_;
  MsgBoxCallback callback_;
  MsgBoxRet result_ = kMsgBoxCancel;
};

// The top-level window of the widget that has the keyboard focus, or null.
QWidget* GetFocusTopWindow();

// A notice with one "确定" button over the focus window, closing itself after
// `seconds`. Returns at once.
void ShowMsgBox(const std::wstring& text, const std::wstring& title, int seconds);

// A question whose answer goes to `callback`. Modal: returns after the box closed
// and the callback ran. Not modal: shown over the focus window, returns at once.
// `flag` is accepted for callers' sake and has no effect.
void ShowMsgBoxWithCallback(const std::wstring& text, MsgBoxCallback callback,
                            const std::wstring& title, const std::wstring& ok_text,
                            const std::wstring& cancel_text, int flag, bool modal);
