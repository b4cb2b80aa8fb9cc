#pragma once

#include <QDialog>
#include <QString>

#include "base/weak_callback.h"

namespace Ui {
class ClassOnlineAgoraOut;
}

// The small dark panel laid over the middle of a lesson window while a connection is
// lost (icon, message, seconds left) or while the lesson waits for something (with the
// loading icon). It only displays: its users show, raise, hide and place it, and either
// drive its countdown label themselves (StartCountDown on each of their own ticks) or
// let it tick down by itself once a second (StartTicking). The tick runs on task thread
// 3 and only raises a queued signal; the count and the labels change on the UI thread.
class ClassOnlineAgoraOutToast : public QDialog, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  explicit ClassOnlineAgoraOutToast(QWidget* parent);
  ~ClassOnlineAgoraOutToast() override;

  // Shows the loading icon instead of the lost-connection icon.
  void InitLoadingIcon();
  void SetTipText(const QString& text);
  // 0: the own side is lost, 1: the student is; any other side changes nothing.
  void SetDisconnectedText(int side);
  // Stops the own tick and shows `seconds` followed by "s"; does not start ticking.
  void StartCountDown(int seconds);
  // (Re)starts the own tick: one second after the call, then every second, until the
  // count is spent, StopTicking, StartCountDown or the panel is gone.
  void StartTicking();
  void StopTicking();
  // Hides the panel and empties both labels; a running tick goes on.
  void HideAndClear();

  // For tests and users that read the panel.
  QString TipText() const;
  QString CountDownText() const;
  int CountDown() const { return countdown_; }

 signals:
  void SignalUpdateCountDown();

 public slots:
  void SlotUpdateCountDown();

 private:
  Ui::ClassOnlineAgoraOut* ui_ = nullptr;
  int countdown_ = 0;
  nbase::WeakCallbackFlag tick_flag_{this};
};
