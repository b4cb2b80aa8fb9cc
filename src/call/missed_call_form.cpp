/*
 * Shows one small always-on-top card for students' missed calls and reuses it for later ones.
 * ShowMissedCallsForm looks the card up in the window registry; if it is there it takes the new
 * call, otherwise a card is built and initialised. OnInitWindow counts the first call and
 * AddMissedCall each later one, and both finish in RefreshTexts, which writes the labels from
 * missedCall, callTimeMs and count. Closing only hides the card and zeroes the count, so the same
 * object returns with the next call.
 */
#include "call/missed_call_form.h"

#include <QColor>
#include <QPushButton>

#include <ctime>

#include "base/string_util.h"
#include "base/time.h"
#include "call/call_resources.h"
#include "call/call_window.h"
#include "ui/close_on_escape.h"
#include "ui/screen_work_area.h"
#include "ui/text_fitting.h"
#include "ui/window_compositing.h"
#include "ui/window_registry.h"
#include "ui_missed_call_form.h"

namespace {

// Serves as both class name and window id, so the getters and the lookup in GetMissedCallsForm
// must keep using the same text.
const wchar_t kMissedCallsKey[] = L"MissedCallsFormEx";

// The card's corners; the shadow around it stays inside the window's margins.
constexpr int kCardRadius = 4;
// The caller's line within the card's body.
constexpr int kNameWidth = 230;

}  // namespace

void ShowMissedCallsForm(const PeerCallBasicInfo& info, int64_t callTimeMs) {
  // A card hidden by SlotClose is found here too, which is why it has to be shown and raised
  // again.
  if (MissedCallsFormEx* open = GetMissedCallsForm()) {
    open->AddMissedCall(info, callTimeMs);
    open->show();
    open->raise();
    open->activateWindow();
    return;
  }
  auto* form = new MissedCallsFormEx(info, callTimeMs);
  form->InitWindow();
  form->show();
}

MissedCallsFormEx* GetMissedCallsForm() {
  // The cast gives null both when nothing is registered and when the registered window has another
  // type.
  return dynamic_cast<MissedCallsFormEx*>(
      WindowRegistry::GetInstance()->GetWindow(kMissedCallsKey, kMissedCallsKey));
}

// Only stores the call; it is counted and displayed in OnInitWindow, so a card needs InitWindow
// before it is shown.
MissedCallsFormEx::MissedCallsFormEx(const PeerCallBasicInfo& info, int64_t callTimeMs,
                                     QWidget* parent)
    : BaseWindow(parent), form(new Ui::MissedCallsForm), missedCall(info), callTimeMs(callTimeMs) {
  form->setupUi(this);
  setWindowFlags(Qt::FramelessWindowHint);
}

MissedCallsFormEx::~MissedCallsFormEx() { delete form; }

std::wstring MissedCallsFormEx::GetWindowClassName() const { return kMissedCallsKey; }

std::wstring MissedCallsFormEx::GetWindowId() const { return kMissedCallsKey; }

void MissedCallsFormEx::OnInitWindow() {
  InitUi();
  ++count;
  RefreshTexts();
}

void MissedCallsFormEx::AddMissedCall(const PeerCallBasicInfo& info, int64_t timeMs) {
  missedCall = info;
  callTimeMs = timeMs;
  ++count;
  RefreshTexts();
}

void MissedCallsFormEx::InitUi() {
  setWindowTitle(QStringLiteral("未接学生呼叫"));
  // setWindowFlags replaces the whole set, so the frameless flag from the constructor is repeated
  // here.
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  ApplyCallStyleSheet(this);

  form->widget->move(13, 9);
  // The layouts were drawn on helper widgets; they move to the widgets they lay out, and
  // the emptied helpers go.
  QWidget* helpers[] = {form->verticalLayoutWidget, form->horizontalLayoutWidget,
                        form->verticalLayoutWidget_2};
  // setLayout takes the layout and the widgets in it over from the helper. All three moves must
  // come before the helpers are deleted, or the layouts and their widgets would be destroyed with
  // them.
  form->widget->setLayout(form->main_layout);
  form->wid_title->setLayout(form->horizontalLayout);
  form->wid_body->setLayout(form->verticalLayout);
  for (QWidget* helper : helpers) delete helper;
  form->verticalLayoutWidget = form->horizontalLayoutWidget = form->verticalLayoutWidget_2 =
      nullptr;

  SetSizes();

  // The bottom-right corner of the work area.
  const QRect area = ScreenWorkArea();
  // Needs the final window size, so SetSizes runs first. With a work area of 1920 by 1040 at 0,0
  // the card window lands at 1632,872.
  move(area.x() + area.width() - width(), area.y() + area.height() - height());

  SetObjectNames();
  // The name comes from the service: never read as markup.
  form->lb_name->setTextFormat(Qt::PlainText);
  SetDropShadowEffect(0, 2, 6, QColor(0, 0, 0, 30), form->widget);
  connect(form->btn_close, &QPushButton::clicked, this, &MissedCallsFormEx::SlotClose);
  CloseOnEscape(this, form->btn_close);
  connect(form->lb_callback, &QPushButton::clicked, this, &MissedCallsFormEx::SlotCallback);
  SetCursors();

  // Translucent around the card where windows are composited, else cut to the card.
  MakeTranslucentCardWindow(this, form->widget, kCardRadius);
}

void MissedCallsFormEx::SetSizes() {
  // With the card at 13,9 this leaves margins of 13 left, 15 right, 9 above and 19 below for the
  // shadow. Change the window size, card size and position together.
  setFixedSize(288, 168);
  form->widget->setFixedSize(260, 140);
  form->wid_title->setFixedHeight(32);
  form->lb_title->setFixedHeight(15);
  form->btn_close->setFixedSize(15, 15);
  form->lb_name->setFixedHeight(15);
  form->lb_call_time->setFixedHeight(15);
  form->lb_callback->setFixedHeight(18);
}

// Qt style sheets can select widgets by object name, so a changed name can cost a widget its look.
void MissedCallsFormEx::SetObjectNames() {
  form->widget->setObjectName(QStringLiteral("wid_5"));
  form->wid_title->setObjectName(QStringLiteral("wid_title_501"));
  form->btn_close->setObjectName(QStringLiteral("btn_close_type_1"));
  form->lb_title->setObjectName(QStringLiteral("lb_title_100"));
  form->lb_name->setObjectName(QStringLiteral("lb_text_900"));
  form->lb_call_time->setObjectName(QStringLiteral("lb_text_901"));
  form->lb_callback->setObjectName(QStringLiteral("lb_underline_500"));
}

void MissedCallsFormEx::SetCursors() {
  form->btn_close->setCursor(Qt::PointingHandCursor);
  form->lb_callback->setCursor(Qt::PointingHandCursor);
}

void MissedCallsFormEx::RefreshTexts() {
  // callTimeMs is in milliseconds and FromTimeT takes whole seconds, so the remainder is cut off.
  const nbase::Time::TimeStruct t =
      nbase::Time::FromTimeT(static_cast<std::time_t>(callTimeMs / 1000)).ToTimeStruct(true);
  const std::string when = StringPrintf("%d-%02d-%02d %02d:%02d", t.year_, t.month_,
                                               t.day_of_month_, t.hour_, t.minute_);
  form->lb_title->setText(QStringLiteral("青枰阁未接学生的呼叫（%1）").arg(count));
  form->lb_name->setText(QString::fromStdString(missedCall.peer_name) + QStringLiteral("学生"));
  // Measured in the style sheet's font.
  form->lb_name->ensurePolished();
  SetElidedText(form->lb_name, kNameWidth);
  form->lb_call_time->setText(QStringLiteral("呼叫时间：") + QString::fromStdString(when));
  form->lb_callback->setText(QStringLiteral("点击回拨"));
}

void MissedCallsFormEx::SlotClose() {
  // The last call stays stored, but the next AddMissedCall starts again from 1.
  count = 0;
  hide();
}

// Builds a new call record from the latest caller only; earlier callers are just part of the
// count. The card stays open and the count is kept.
void MissedCallsFormEx::SlotCallback() {
  One2OneCallInfo info;
  info.launch_from = "MissCallForm";
  info.peer_accid = missedCall.peer_accid;
  info.peer_uid = missedCall.peer_uid;
  info.parent_name = missedCall.peer_name;
  info.peer_head_url = missedCall.peer_head_url;
  GetCallWindowDelegate()->CallStudent(info);
}
