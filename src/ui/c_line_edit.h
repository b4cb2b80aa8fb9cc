#pragma once

#include <QRegExp>
#include <QWidget>

#include "ui/clock_timer.h"

namespace Ui {
class CLineEditForm;
}

// Input field of the login and password-reset pages: a title over a borderless
// input on an underline, a clear button while focused with text, and optionally
// a button that asks for an SMS code and then counts down 60 seconds.
class CLineEdit : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kCountdownSeconds = 60;

  explicit CLineEdit(QWidget* parent = nullptr);
  ~CLineEdit() override;

  // The icon paths are kept for callers and not shown.
  void SetIcons(const QString& normal_icon, const QString& focused_icon, const QString& title,
                const QString& placeholder, bool password);
  void SetValidatorRegExp(const QRegExp& regexp);
  void SetMaxLength(int length);
  void SetText(const QString& text);
  QString GetText() const;
  // With `select` the input selects all its text.
  void SetFocus(bool select);
  // Shows the code button; each call adds one more connection to SignalSendShortMsg.
  void ShowCodeButton();
  void SetCodeButtonEnabled(bool enabled);
  // Disables the code button for 60 s, showing the seconds left, and clears the input.
  void StartCodeCountdown();
  int seconds_left() const { return seconds_left_; }

  Ui::CLineEditForm* form() const { return ui_; }

 signals:
  void SignalSendShortMsg();
  void SignalHaveCharacter(int length);

 public slots:
  void SlotTextChanged(const QString& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void SetUnderline(const char* name);
  // The placeholder is a lighter grey (#888888) than the text.
  void KeepPlaceholderGrey();
  QString CountdownText(int seconds) const;
  // One second of the countdown has passed.
  void CountdownTick();

  Ui::CLineEditForm* ui_ = nullptr;
  QString normal_icon_;
  QString focused_icon_;
  QString title_;
  QString placeholder_;
  QString current_text_;
  bool password_ = false;
  // Runs while a countdown runs; keeps time with the program's clock.
  ClockTimer countdown_timer_;
  int seconds_left_ = 0;
};
