/*
 * Builds one lesson panel in two variants, regular and audition, and shows the frame that fits the
 * constructor's flag. A click on a start button swaps it for its finish button and emits a signal;
 * the lesson window, looked up in the constructor, receives it through connections made by name
 * and can bring the regular start button back with a signal of its own. Balance, price and lesson
 * time are pushed in through setters. The countdown lives in remaining_seconds_: the constructor
 * seeds it, SetRemainTime overwrites it, and OnClockTick shows and lowers it once StartLessonClock
 * has started the clock.
 */
#include "lesson/forms/class_online_extra_info_form_ex.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "lesson/forms/class_online_window_lookup.h"
#include "lesson/forms/lesson_side_forms_resources.h"
#include "ui/clock_timer.h"
#include "ui/msg_box.h"
#include "ui/style_paint.h"

namespace {

const char kWhiteText[] = "QLabel{font-family:'Microsoft YaHei';font-size:13px;color:#ffffff;}";

// A text button: the text is a picture, the states are colours.
QString TextButtonStyle(const char* text_picture, const char* colour, const char* hover,
                        const char* pressed) {
  // The multi-argument arg() fills the four places in one pass: %1 is the picture, %2 to %4 the
  // normal, hover and pressed colours. Rule order matters: a pressed button is usually hovered
  // too, and the later of two equally specific rules wins.
  return QStringLiteral(
             "QPushButton{border:none;border-radius:13px;background:%2;image:url(%1);}"
             "QPushButton:hover{background:%3;}QPushButton:pressed{background:%4;}"
             "QPushButton:disabled{background:#b9aa99;}")
      .arg(QLatin1String(text_picture), QLatin1String(colour), QLatin1String(hover),
           QLatin1String(pressed));
}

QLabel* WhiteLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setStyleSheet(QString::fromLatin1(kWhiteText));
  return label;
}

// The width is a minimum, not a limit: 5 gives "05" but 120 would give "120", so the callers
// reduce their values with % first.
QString TwoDigits(int value) { return QString::asprintf("%02d", value); }

}  // namespace

// Creates both frames whatever the flag says, so the setters and slots find their labels and
// buttons in either variant. The clock is created here but not started.
ClassOnlineExtraInfoFormEx::ClassOnlineExtraInfoFormEx(bool audition, int trial_minutes,
                                                       QWidget* parent)
    : QWidget(parent), audition_(audition), trial_minutes_(trial_minutes) {
  InitLessonSideFormsResources();
  setWindowFlags(Qt::FramelessWindowHint);
  setWindowTitle(QStringLiteral("Form"));

  auto* outer = new QVBoxLayout(this);
  outer->setSpacing(0);
  outer->setContentsMargins(0, 0, 0, 0);

  // Regular lesson.
  fr_main_ = new QFrame(this);
  auto* main_layout = new QVBoxLayout(fr_main_);
  main_layout->setContentsMargins(0, 8, 0, 0);
  main_layout->setSpacing(6);
  // The row layouts are made without a parent; the addLayout calls further down hand them to
  // main_layout, which then owns them.
  auto* balance_row = new QHBoxLayout();
  balance_row->setSpacing(3);
  balance_row->setContentsMargins(10, 0, 0, 0);
  balance_row->addWidget(WhiteLabel(QStringLiteral("学生余额："), fr_main_));
  lb_balance_ = WhiteLabel(QStringLiteral("-元"), fr_main_);
  balance_row->addWidget(lb_balance_);
  balance_row->addStretch();
  auto* price_row = new QHBoxLayout();
  price_row->setSpacing(3);
  price_row->setContentsMargins(10, 0, 0, 0);
  price_row->addWidget(WhiteLabel(QStringLiteral("辅导价格："), fr_main_));
  lb_price_ = WhiteLabel(QStringLiteral("-元/分钟 "), fr_main_);
  price_row->addWidget(lb_price_);
  price_row->addStretch();
  auto* recharge_row = new QHBoxLayout();
  btn_recharge_ = new QPushButton(fr_main_);
  btn_recharge_->setObjectName(QStringLiteral("btn_recharge"));
  recharge_row->addStretch();
  recharge_row->addWidget(btn_recharge_);
  recharge_row->addStretch();
  auto* time_row = new QHBoxLayout();
  time_row->setSpacing(3);
  time_row->setContentsMargins(10, 10, 0, 0);
  lb_fudao_time_ = WhiteLabel(QStringLiteral("辅导时间："), fr_main_);
  lb_time_ = WhiteLabel(QStringLiteral("00:00:00"), fr_main_);
  time_row->addWidget(lb_fudao_time_);
  time_row->addWidget(lb_time_);
  time_row->addStretch();
  auto* button_row = new QHBoxLayout();
  btn_start_ = new QPushButton(fr_main_);
  btn_start_->setObjectName(QStringLiteral("btn_start"));
  btn_finish_ = new QPushButton(fr_main_);
  btn_finish_->setObjectName(QStringLiteral("btn_finish"));
  button_row->addStretch();
  button_row->addWidget(btn_start_);
  button_row->addWidget(btn_finish_);
  button_row->addStretch();
  main_layout->addLayout(balance_row);
  main_layout->addLayout(price_row);
  main_layout->addLayout(recharge_row);
  main_layout->addLayout(time_row);
  main_layout->addLayout(button_row);
  main_layout->addStretch();

  // Audition lesson.
  fr_audition_info_ = new QFrame(this);
  auto* audition_layout = new QVBoxLayout(fr_audition_info_);
  audition_layout->setSpacing(22);
  audition_layout->setContentsMargins(0, 0, 0, 0);
  auto* left_row = new QHBoxLayout();
  left_row->setSpacing(0);
  auto* lb_shiting = new QLabel(QStringLiteral("试听时间:"), fr_audition_info_);
  lb_left_time_ = new QLabel(QStringLiteral("00:00:00"), fr_audition_info_);
  left_row->addStretch();
  left_row->addWidget(lb_shiting);
  left_row->addWidget(lb_left_time_);
  left_row->addStretch();
  auto* audition_buttons = new QHBoxLayout();
  audition_buttons->setSpacing(0);
  btn_start_audition_ = new QPushButton(fr_audition_info_);
  btn_finish_audition_ = new QPushButton(fr_audition_info_);
  audition_buttons->addStretch();
  audition_buttons->addWidget(btn_start_audition_);
  audition_buttons->addWidget(btn_finish_audition_);
  audition_buttons->addStretch();
  audition_layout->addStretch();
  audition_layout->addLayout(left_row);
  audition_layout->addLayout(audition_buttons);
  audition_layout->addStretch();

  outer->addWidget(fr_main_);
  outer->addWidget(fr_audition_info_);

  // Both frames sit in the outer layout, but a hidden widget takes no room there, so the panel can
  // shrink to the height of the one shown: 119 px for an audition, 169 px otherwise.
  if (audition_) {
    lb_fudao_time_->setText(QStringLiteral("试听时间："));
    fr_main_->hide();
    fr_audition_info_->show();
    setFixedSize(160, 119);
  } else {
    fr_audition_info_->hide();
    fr_main_->show();
    lb_fudao_time_->setText(QStringLiteral("辅导时间："));
    setFixedSize(160, 169);
  }

  fr_main_->setFixedSize(160, 169);
  btn_finish_audition_->hide();
  fr_audition_info_->setFixedSize(160, 119);
  btn_recharge_->setStyleSheet(TextButtonStyle(":/lesson_forms/text_change_price.svg",
                                                "#8a5a34", "#9d6a40", "#74492a"));
  btn_recharge_->setFixedSize(80, 26);
  btn_finish_->setStyleSheet(
      TextButtonStyle(":/lesson_forms/text_finish.svg", "#e25a3b", "#ec6d50", "#c94a2e"));
  btn_finish_->setFixedSize(80, 26);
  // Start and finish share one place in the row; finish stays hidden until a start click swaps the
  // two.
  btn_finish_->hide();
  btn_start_->setStyleSheet(
      TextButtonStyle(":/lesson_forms/text_start.svg", "#e9832f", "#f0954a", "#d2731f"));
  btn_start_->setFixedSize(80, 26);
  btn_finish_audition_->setFixedSize(80, 26);
  btn_start_audition_->setFixedSize(83, 27);
  btn_start_audition_->setCursor(Qt::PointingHandCursor);
  for (QPushButton* button : {btn_recharge_, btn_start_, btn_finish_, btn_finish_audition_})
    button->setCursor(Qt::PointingHandCursor);
  SetStyledName(btn_start_audition_, "btn_start_course_type_401");
  SetStyledName(lb_shiting, "lb_text_3");
  SetStyledName(lb_left_time_, "lb_text_3");
  SetStyledName(fr_audition_info_, "fr_audition_extra_info");
  SetStyledName(fr_main_, "fr_extra_info");
  SetStyledName(btn_finish_audition_, "btn_finish_course");

  remaining_seconds_ = 0;
  clock_ = new ClockTimer(this);
  connect(clock_, &ClockTimer::SignalTimeout, this, &ClassOnlineExtraInfoFormEx::OnClockTick);

  connect(btn_start_, &QPushButton::clicked, this,
          &ClassOnlineExtraInfoFormEx::OnClickStartCourse);
  connect(btn_finish_, &QPushButton::clicked, this, &ClassOnlineExtraInfoFormEx::OnClickStartEnd);
  connect(btn_recharge_, &QPushButton::clicked, this,
          &ClassOnlineExtraInfoFormEx::SlotModifyPrice);
  // The lookup happens once, here, so the lesson window must already exist; with none found, the
  // start and finish signals have no receiver from this code. Connections by name are checked only
  // at run time, so renaming one of these signals or slots breaks them without a compile error.
  if (QWidget* window = GetClassOnlineWindow()) {
    // By name: the lesson window lives above this folder.
    connect(this, SIGNAL(OnNotifyStartCourse()), window, SLOT(OnReceivePostStartCourse()));
    connect(this, SIGNAL(OnNotifyEndCourse()), window, SLOT(OnReceivePostEndCourse()));
    // This one runs the other way: the window tells the panel to offer the start button again.
    connect(window, SIGNAL(SignalResetStartBtn()), this, SLOT(SlotOnResetStartBtn()));
  }
  connect(btn_start_audition_, &QPushButton::clicked, this,
          &ClassOnlineExtraInfoFormEx::SlotStartAuditionClass);
  connect(btn_finish_audition_, &QPushButton::clicked, this,
          &ClassOnlineExtraInfoFormEx::OnClickStartEnd);

  // Shows the full trial time before the first tick: 15 minutes give "00:15:00" here and 900 in
  // remaining_seconds_ below.
  lb_left_time_->setText(QStringLiteral("00:") + TwoDigits(trial_minutes_ % 60) +
                         QStringLiteral(":00"));
  remaining_seconds_ = trial_minutes_ * 60;
}

// Ignored for an audition, where the frame with the balance and price labels is hidden. The units
// are appended here, so the record's strings should come without them.
void ClassOnlineExtraInfoFormEx::SetBalanceInfo(const OnlineBalanceInfo& info) {
  if (audition_) return;
  lb_balance_->setText(QString::fromStdString(info.relBalance) + QStringLiteral("元"));
  lb_price_->setText(QString::fromStdString(info.price) + QStringLiteral("元/分钟"));
}

void ClassOnlineExtraInfoFormEx::SetStudentBalance(const std::string& balance) {
  if (audition_) return;
  lb_balance_->setText(QString::fromStdString(balance) + QStringLiteral("元"));
}

void ClassOnlineExtraInfoFormEx::SetPriceText(const QString& price) {
  lb_price_->setText(price + QStringLiteral("元/分钟"));
}

void ClassOnlineExtraInfoFormEx::SetOnlineTime(const QString& time) { lb_time_->setText(time); }

// Only stores the value: the label follows at the next tick, and a clock that has already stopped
// is not started again.
void ClassOnlineExtraInfoFormEx::SetRemainTime(int seconds) { remaining_seconds_ = seconds; }

void ClassOnlineExtraInfoFormEx::StartLessonClock() {
  // A second start restarts the one timer rather than adding a second one.
  clock_->Start(nbase::TimeDelta::FromSeconds(1), true);
}

bool ClassOnlineExtraInfoFormEx::IsClockRunning() const { return clock_->IsActive(); }

// The buttons are swapped before the signal goes out. If the window refuses at once and answers
// with its reset signal, SlotOnResetStartBtn runs after the swap and its result stands.
void ClassOnlineExtraInfoFormEx::OnClickStartCourse() {
  btn_finish_->show();
  btn_start_->hide();
  emit OnNotifyStartCourse();
}

// Serves the finish buttons of both variants. It leaves the buttons alone; the regular pair
// changes back only through SlotOnResetStartBtn.
void ClassOnlineExtraInfoFormEx::OnClickStartEnd() { emit OnNotifyEndCourse(); }

void ClassOnlineExtraInfoFormEx::SlotOnResetStartBtn() {
  btn_finish_->hide();
  btn_start_->show();
}

void ClassOnlineExtraInfoFormEx::SlotModifyPrice() {
  // The price button lies in the frame hidden during an audition, but the slot is public, so the
  // rule is checked here too.
  if (audition_) {
    ShowMsgBox(L"正在上试听课，不能修改价格！", L"提示", 1);
    return;
  }
  // A direct call by name: OnModifyPrice runs to its end before invokeMethod returns, so this must
  // happen on the window's thread.
  if (QWidget* window = GetClassOnlineWindow())
    QMetaObject::invokeMethod(window, "OnModifyPrice", Qt::DirectConnection);
}

void ClassOnlineExtraInfoFormEx::SlotStartAuditionClass() {
  btn_start_audition_->hide();
  btn_finish_audition_->show();
  emit OnNotifyStartCourse();
}

// Shows the current value first and lowers it afterwards. Starting from 900, the first tick shows
// 00:15:00 and stores 899, the 900th shows 00:00:01 and stores 0, and the 901st stops the clock
// and shows zeros. A start value of zero or less stops the clock at the first tick.
void ClassOnlineExtraInfoFormEx::OnClockTick() {
  if (remaining_seconds_ > 0) {
    const int r = remaining_seconds_;
    // Splits the seconds into hours, minutes and seconds: 3725 gives 1, 2 and 5, shown as
    // 01:02:05. Hours wrap at 24.
    lb_left_time_->setText(TwoDigits(r / 3600 % 24) + QLatin1Char(':') + TwoDigits(r / 60 % 60) +
                           QLatin1Char(':') + TwoDigits(r % 60));
    remaining_seconds_ = r - 1;
  } else {
    clock_->Stop();
    lb_left_time_->setText(QStringLiteral("00:00:00"));
  }
}
