/*
 * Shows a small connection notice with a text, an icon and a countdown in seconds. StartCountDown
 * sets the number and StartTicking posts a task that repeats every second. The task only emits a
 * signal, and the slot behind it changes the number and the label. tick_flag_ ties these together:
 * cancelling it ends the current ticking, whether by a restart, a stop, the countdown's end or
 * destruction.
 */
#include "lesson/class_online_agora_out_toast.h"

#include <functional>

#include "base/base_thread_manager.h"
#include "ui/plain_text.h"
#include "ui_class_online_agora_out.h"

// Q_INIT_RESOURCE must be called outside any namespace.
static void InitToastPicturesOnce() { Q_INIT_RESOURCE(class_online_agora_out_toast); }

namespace {

void InitToastPictures() {
  // The comma expression registers the pictures and yields true; as a static it is evaluated on
  // the first call only.
  static const bool done = (InitToastPicturesOnce(), true);
  (void)done;
}

QString SecondsText(int seconds) { return QString::number(seconds) + QStringLiteral("s"); }

}  // namespace

ClassOnlineAgoraOutToast::ClassOnlineAgoraOutToast(QWidget* parent)
    : QDialog(parent), ui_(new Ui::ClassOnlineAgoraOut) {
  InitToastPictures();
  ui_->setupUi(this);
  ui_->lb_text->setText(QStringLiteral("已断线，正在尝试重新连接"));
  ui_->lb_countdown->setText(SecondsText(60));

  setAttribute(Qt::WA_TranslucentBackground);
  // The frameless hint alone makes the panel a child drawn inside its parent window.
  setWindowFlags(Qt::FramelessWindowHint);
  setFixedSize(321, 89);
  ui_->lb_icon->setFixedSize(35, 23);

  // The application style sheet knows the widgets by these names.
  ui_->lb_text->setObjectName(QStringLiteral("lb_text_3"));
  ui_->lb_countdown->setObjectName(QStringLiteral("lb_text_301"));
  ui_->frame->setObjectName(QStringLiteral("fr_class_agora_out"));
  ui_->lb_icon->setObjectName(QStringLiteral("lb_class_net_out"));

  // The signal carries each tick from the task's thread to the one the toast belongs to, where
  // widgets may be touched.
  connect(this, &ClassOnlineAgoraOutToast::SignalUpdateCountDown, this,
          &ClassOnlineAgoraOutToast::SlotUpdateCountDown);
}

ClassOnlineAgoraOutToast::~ClassOnlineAgoraOutToast() {
  // Cancelled first, because a tick uses the labels through ui_. Deleting ui_ frees only the
  // struct of pointers; the widgets are children of the dialog and go with it.
  tick_flag_.Cancel();
  delete ui_;
}

void ClassOnlineAgoraOutToast::InitLoadingIcon() {
  ui_->lb_icon->setFixedSize(29, 26);
  ui_->lb_icon->setObjectName(QStringLiteral("lb_class_load"));
  // A renamed widget takes its new style-sheet rule only when its style is applied again.
  ui_->lb_icon->setStyle(ui_->lb_icon->style());
}

void ClassOnlineAgoraOutToast::SetTipText(const QString& text) { SetPlainText(ui_->lb_text, text); }

// A side other than 0 or 1 leaves the text as it is.
void ClassOnlineAgoraOutToast::SetDisconnectedText(int side) {
  if (side == 0)
    ui_->lb_text->setText(QStringLiteral("已断线，正在尝试重新连接..."));
  else if (side == 1)
    ui_->lb_text->setText(QStringLiteral("学生已断线，正在尝试重新连接..."));
}

// Also stops a running tick, so call StartTicking after this, not before it.
void ClassOnlineAgoraOutToast::StartCountDown(int seconds) {
  tick_flag_.Cancel();
  countdown_ = seconds;
  ui_->lb_countdown->setText(SecondsText(seconds));
}

void ClassOnlineAgoraOutToast::StartTicking() {
  // Without this a second call would leave two tasks running and the number would fall by two each
  // second.
  tick_flag_.Cancel();
  std::function<void()> tick = ToWeakCallback([this] { emit SignalUpdateCountDown(); });
  PostRepeatedTask(kThreadUiHelper, tick_flag_.ToWeakCallback(tick),
                   nbase::TimeDelta::FromSeconds(1));
}

void ClassOnlineAgoraOutToast::StopTicking() { tick_flag_.Cancel(); }

void ClassOnlineAgoraOutToast::HideAndClear() {
  hide();
  ui_->lb_text->clear();
  ui_->lb_countdown->clear();
}

QString ClassOnlineAgoraOutToast::TipText() const { return ui_->lb_text->text(); }

QString ClassOnlineAgoraOutToast::CountDownText() const { return ui_->lb_countdown->text(); }

// From 2 the ticks show "1s" and "0s"; the third finds 0, clears the label and ends the ticking.
void ClassOnlineAgoraOutToast::SlotUpdateCountDown() {
  if (countdown_ <= 0) {
    ui_->lb_countdown->clear();
    tick_flag_.Cancel();
    return;
  }
  --countdown_;
  ui_->lb_countdown->setText(SecondsText(countdown_));
}
