/*
 * Shows the crash dialog and starts delivering the dump as soon as its widgets and connections
 * exist. The delivery answers through two signals: one brings the dump's url and starts a log
 * upload, the other records whether the delivery succeeded. OK and the close button both end in
 * Dismiss, which only hides the window and starts a timer. When the timer fires, the dialog is
 * destroyed and the program quits, unless a restart was chosen.
 */
#include "app/crash_form_ex.h"

#include <QCheckBox>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/app_tool.h"
#include "app/crash_reports.h"
#include "app/report_records.h"
#include "base/string_util.h"
#include "base/utf_util.h"
#include "log_upload/log_facade.h"
#include "ui/close_on_escape.h"
#include "ui/window_registry.h"
#include "ui/window_compositing.h"

namespace {

// One opener for the whole process rather than one per dialog, so it can be set before a dialog
// exists.
std::function<void()>& RestartOpener() {
  static std::function<void()> opener;
  return opener;
}

// Counted from the dismissal, not from the crash or the opening: a delivery or log upload still
// running has this long before the dialog goes.
constexpr int kCloseDelayMs = 10000;

}  // namespace

void ShowCrashForm(const QString& errCode, const std::wstring& dumpPath,
                   const std::wstring& userId) {
  ShowSingleWindow<CrashFormEx>(L"CrashFormEx", errCode, dumpPath, userId);
}

void CrashFormEx::SetRestartWindowOpener(std::function<void()> opener) {
  RestartOpener() = std::move(opener);
}

// Only stores the values; the widgets, the timer and the upload wait for OnInitWindow.
CrashFormEx::CrashFormEx(const QString& errCode, const std::wstring& dumpPath,
                         const std::wstring& userId)
    : errCode_(errCode), dumpPath_(dumpPath), userId_(userId) {}

void CrashFormEx::OnInitWindow() {
  setWindowFlags(Qt::FramelessWindowHint);
  setFixedSize(530, 330);
  setWindowTitle(tr("CRASH_FORM_LB_TITLE"));

  auto* outerLayout = new QVBoxLayout(this);
  outerLayout->setSpacing(0);
  // The margin leaves the card 520 by 320 of the 530 by 330 window and gives the shadow room;
  // without it the window's edge would cut the shadow off.
  outerLayout->setContentsMargins(5, 5, 5, 5);
  auto* outside = new QWidget(this);
  outside->setObjectName("wid_crash_outside");
  // The object name in the selector keeps the white background and round corners to the card; a
  // bare declaration would also apply to its child widgets.
  outside->setStyleSheet("QWidget#wid_crash_outside{background-color:#ffffff;border-radius:4px;}");
  auto* shadow = new QGraphicsDropShadowEffect(outside);
  shadow->setOffset(0, 2);
  shadow->setBlurRadius(6);
  shadow->setColor(QColor(0, 0, 0, 20));
  outside->setGraphicsEffect(shadow);
  outerLayout->addWidget(outside);
  MakeTranslucentCardWindow(this, outside, 4);

  auto* column = new QVBoxLayout(outside);
  column->setSpacing(0);
  column->setContentsMargins(0, 0, 0, 0);

  auto* title = new QWidget(outside);
  title->setObjectName("wid_title");
  title->setFixedHeight(40);
  auto* titleRow = new QHBoxLayout(title);
  titleRow->setSpacing(15);
  titleRow->setContentsMargins(15, 0, 15, 0);
  auto* titleIcon = new QLabel(title);
  titleIcon->setObjectName("lb_crash_icon");
  titleIcon->setFixedSize(22, 21);
  auto* titleText = new QLabel(tr("CRASH_FORM_LB_TITLE"), title);
  titleText->setObjectName("lb_text_3");
  auto* min = new QPushButton(title);
  min->setObjectName("btn_min_type_300");
  min->setFixedSize(18, 18);
  min->setCursor(Qt::PointingHandCursor);
  auto* close = new QPushButton(title);
  close->setObjectName("btn_close_type_1");
  close->setFixedSize(18, 18);
  close->setCursor(Qt::PointingHandCursor);
  titleRow->addWidget(titleIcon);
  titleRow->addWidget(titleText);
  titleRow->addStretch(1);
  titleRow->addWidget(min);
  titleRow->addWidget(close);
  column->addWidget(title);

  auto* apologyRow = new QHBoxLayout;
  apologyRow->setSpacing(13);
  apologyRow->setContentsMargins(34, 25, 34, 25);
  auto* warning = new QLabel(outside);
  warning->setObjectName("lb_warning_icon");
  warning->setFixedSize(43, 43);
  auto* apology = new QLabel(
      QStringLiteral("青枰阁遇到错误，给您带来不便，我们深表歉意！"), outside);
  apology->setObjectName("lb_text_35");
  apologyRow->addWidget(warning);
  apologyRow->addWidget(apology);
  apologyRow->addStretch(1);
  column->addLayout(apologyRow);

  auto* body = new QVBoxLayout;
  body->setSpacing(20);
  body->setContentsMargins(34, 0, 34, 0);
  auto* rule1 = new QLabel(outside);
  rule1->setObjectName("lb_seprator_4");
  rule1->setFixedHeight(1);
  auto* report = new QLabel(
      QStringLiteral("我们已经产生了相关错误报告（报告中不包含您的任何隐私信息），希望点击“确定”按钮，"
                     "发送报告给我们以帮助改善青枰阁的质量。"),
      outside);
  report->setObjectName("lb_baogao");
  report->setWordWrap(true);
  // Label and window both have fixed heights, so a longer text would be cut off here unless both
  // are raised.
  report->setFixedHeight(45);
  errorCode_ = new QLabel(tr("CRASH_FORM_LB_ERROR_CODE_LEFT") + errCode_, outside);
  errorCode_->setObjectName("lb_text_63");
  auto* rule2 = new QLabel(outside);
  rule2->setObjectName("lb_seprator_4");
  rule2->setFixedHeight(1);
  body->addWidget(rule1);
  body->addWidget(report);
  body->addWidget(errorCode_);
  body->addWidget(rule2);
  column->addLayout(body);

  auto* bottom = new QHBoxLayout;
  bottom->setContentsMargins(34, 17, 34, 17);
  restart_ = new QCheckBox(tr("CRASH_FORM_CB_RESTART"), outside);
  restart_->setObjectName("cb_rem_pwd");
  auto* confirm = new QPushButton(tr("COMMON_OK"), outside);
  confirm->setObjectName("btn_ok");
  confirm->setFixedSize(65, 35);
  confirm->setCursor(Qt::PointingHandCursor);
  bottom->addWidget(restart_);
  bottom->addStretch(1);
  bottom->addWidget(confirm);
  column->addLayout(bottom);

  closeTimer_ = new QTimer(this);
  closeTimer_->setSingleShot(true);
  connect(min, &QPushButton::clicked, this, &CrashFormEx::SlotMin);
  connect(close, &QPushButton::clicked, this, &CrashFormEx::SlotClose);
  CloseOnEscape(this, close);
  connect(confirm, &QPushButton::clicked, this, &CrashFormEx::SlotConfirm);
  connect(closeTimer_, &QTimer::timeout, this, &CrashFormEx::SlotTimeOver);
  connect(this, &CrashFormEx::SignalDealUploadDmp, this, &CrashFormEx::SlotDealUploadDmp);
  // With the default connection type, a signal emitted on another thread is queued to the dialog's
  // own, so delivery_ changes there.
  connect(this, &CrashFormEx::SignalDeliveryEnded, this, &CrashFormEx::SlotDeliveryEnded);

  // Must stay last: a signal emitted before its slot is connected is lost.
  StartDumpUpload();
}

// Gives 0 when the id does not parse; the reset makes that hold whatever the parser left in the
// variable.
int64_t CrashFormEx::UserIdNumber() const {
  int64_t userId = 0;
  if (!StringToInt64(UTF16ToUTF8(userId_), &userId)) userId = 0;
  return userId;
}

void CrashFormEx::StartDumpUpload() {
  // The report itself goes with the dump (crash_reports), so that a dump whose upload
  // or report fails stays waiting for the next sign-in, whether or not this dialog
  // still exists when the reply comes.
  auto emitResult = ToWeakCallback([this](const std::string& url) { emit SignalDealUploadDmp(url); });
  // Weak because the lambda captures `this`, and the close timer may destroy the dialog before the
  // delivery ends.
  auto emitEnd = ToWeakCallback([this](bool delivered) { emit SignalDeliveryEnded(delivered); });
  crash_reports::Deliver(
      dumpPath_, UserIdNumber(), [emitResult](const std::string& url) { emitResult(url); },
      [emitEnd](bool delivered) { emitEnd(delivered); });
}

// From here on dumpPath_ holds the uploaded dump's url instead of the local path. The log upload
// hangs on this signal, so without a url this dialog sends no log.
void CrashFormEx::SlotDealUploadDmp(std::string url) {
  dumpPath_ = UTF8ToUTF16(url);
  ++reports_;
  LogFacade::Instance().UploadNormalLog(UserIdNumber(), "pc_crash_log");
}

void CrashFormEx::SlotDeliveryEnded(bool delivered) {
  delivery_ = delivered ? Delivery::kDelivered : Delivery::kWaiting;
}

// Hides instead of closing, because the object must live on to receive the delivery's signals and
// the timeout. Dismissing again while the timer runs starts the ten seconds anew.
void CrashFormEx::Dismiss() {
  hide();
  closeTimer_->start(kCloseDelayMs);
}

// The checkbox is read once, here; SlotTimeOver later goes by the stored choice.
void CrashFormEx::SlotConfirm() {
  restarting_ = restart_->isChecked();
  if (restarting_ && RestartOpener()) RestartOpener()();
  Dismiss();
}

// A ticked restart box has no effect on this path, since only SlotConfirm reads it.
void CrashFormEx::SlotClose() { Dismiss(); }

void CrashFormEx::SlotMin() { showMinimized(); }

void CrashFormEx::SlotTimeOver() {
  closeTimer_->stop();
  // Copied before the dialog is closed, so the decision below needs no member. deleteLater frees
  // the object only once control is back in the event loop, which lets this slot finish.
  const bool quit = !restarting_;
  close();
  deleteLater();
  // Without a restart no window remains; the program must not linger without one.
  if (quit) QuitApplication(3);
}
