#pragma once

#include <QString>
#include <QWidget>

#include <string>

#include "base/weak_callback.h"
#include "common/lesson_records.h"

class ClockTimer;
class QFrame;
class QLabel;
class QPushButton;

// The lowest panel of the lesson's right column: the student's balance, the price per
// minute, the lesson clock, the start and finish buttons and the price button; for an
// audition lesson a countdown of the trial time with its own start and finish buttons.
// It decides nothing: start and finish only emit signals that the open lesson window
// answers. The audition countdown ticks once a second on the program's clock (one timer,
// however often StartLessonClock is called). UI thread only.
class ClassOnlineExtraInfoFormEx : public QWidget, public nbase::SupportWeakCallback {
  Q_OBJECT
 public:
  ClassOnlineExtraInfoFormEx(bool audition, int trial_minutes, QWidget* parent = nullptr);

  void SetBalanceInfo(const OnlineBalanceInfo& info);
  void SetStudentBalance(const std::string& balance);
  void SetPriceText(const QString& price);
  void SetOnlineTime(const QString& time);
  void SetRemainTime(int seconds);
  void StartLessonClock();

  bool IsClockRunning() const;
  int remaining_seconds() const { return remaining_seconds_; }

 signals:
  void OnNotifyStartCourse();
  void OnNotifyEndCourse();

 public slots:
  void OnClickStartCourse();
  void OnClickStartEnd();
  void SlotOnResetStartBtn();
  void SlotModifyPrice();
  void SlotStartAuditionClass();

 private:
  void OnClockTick();

  const bool audition_;
  const int trial_minutes_;
  int remaining_seconds_ = 0;
  ClockTimer* clock_ = nullptr;

  QFrame* fr_main_ = nullptr;
  QFrame* fr_audition_info_ = nullptr;
  QLabel* lb_balance_ = nullptr;
  QLabel* lb_price_ = nullptr;
  QLabel* lb_fudao_time_ = nullptr;
  QLabel* lb_time_ = nullptr;
  QLabel* lb_left_time_ = nullptr;
  QPushButton* btn_recharge_ = nullptr;
  QPushButton* btn_start_ = nullptr;
  QPushButton* btn_finish_ = nullptr;
  QPushButton* btn_start_audition_ = nullptr;
  QPushButton* btn_finish_audition_ = nullptr;
};
