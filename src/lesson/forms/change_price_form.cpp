/*
 * Builds the price dialog and carries one price from the input to the installed request and back.
 * A click on OK formats the number, copies the process-wide request under a mutex and calls it
 * with a weak reply. The reply emits an error or success signal; success hands the sent text to
 * the caller's callback and schedules the close. Start-up has to install the request before a
 * click can reach the service.
 */
#include "lesson/forms/change_price_form.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegExpValidator>
#include <QVBoxLayout>

#include <mutex>

#include "base/base_thread_manager.h"
#include "lesson/forms/lesson_side_forms_resources.h"
#include "ui/close_on_escape.h"
#include "ui/style_paint.h"
#include "ui/msg_box.h"
#include "ui/window_registry.h"

namespace {

// Guards the request object below, both when it is replaced and when a click copies it.
std::mutex g_request_mutex;
ChangePriceRequest& Request() {
  static ChangePriceRequest request;
  return request;
}

QLabel* TextLabel(const QString& text, const char* colour, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setStyleSheet(
      QStringLiteral("QLabel{font-family:'Microsoft Yahei';font-size:13px;color:%1;}")
          .arg(QLatin1String(colour)));
  return label;
}

// Equal minimum and maximum heights pin the line to one pixel, so the layout's stretches cannot
// thicken it.
QLabel* Separator(QWidget* parent) {
  auto* line = new QLabel(parent);
  line->setMaximumHeight(1);
  line->setMinimumHeight(1);
  line->setStyleSheet(QStringLiteral("QLabel{background-color:#e6e6e6;}"));
  return line;
}

}  // namespace

// Affects later clicks only; a click that has already copied the old request goes on with that
// copy.
void SetChangePriceRequest(ChangePriceRequest request) {
  std::lock_guard<std::mutex> lock(g_request_mutex);
  Request() = std::move(request);
}

ChangePriceForm::ChangePriceForm(int64_t student_id, double current_price,
                                 ChangePriceResultCallback callback, QWidget* parent)
    : BaseWindow(parent),
      student_id_(student_id),
      current_price_(current_price),
      callback_(std::move(callback)) {
  InitLessonSideFormsResources();
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  setWindowTitle(QStringLiteral("Form"));
  // The two frames placed in OnInitWindow fill this size exactly: a title 40 high and a body 260
  // high make 300. A change here has to be matched in their geometry.
  setFixedSize(380, 300);
}

void ChangePriceForm::OnInitWindow() {
  // A child widget does not paint its palette background by itself, so the white brush set below
  // depends on this flag.
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setBrush(QPalette::All, backgroundRole(), QColor(0xff, 0xff, 0xff));
  setPalette(palette);

  auto* fr_title = new QFrame(this);
  fr_title->setObjectName(QStringLiteral("fr_title"));
  fr_title->setFrameShape(QFrame::NoFrame);
  fr_title->setGeometry(0, 0, 380, 40);
  fr_title->setStyleSheet(
      QStringLiteral("QFrame{background-image:url(:/lesson_forms/price_title.svg);}"));
  auto* title_row = new QHBoxLayout(fr_title);
  title_row->setSpacing(0);
  title_row->setContentsMargins(15, 0, 0, 0);
  auto* lb_title = new QLabel(QStringLiteral("修改价格"), fr_title);
  // QLabel derives from QFrame, so the title frame's QFrame rule also matches this label. Without
  // background:none the label would draw the title picture a second time behind its text.
  lb_title->setStyleSheet(QStringLiteral(
      "QLabel{font-family:'Microsoft YaHei';font-size:14px;color:#ffffff;background:none;}"));
  auto* btn_close = new QPushButton(fr_title);
  btn_close->setObjectName(QStringLiteral("btn_close"));
  btn_close->setFixedSize(40, 40);
  btn_close->setStyleSheet(QStringLiteral(
      "QPushButton{border:none;background:none;padding:11px;"
      "image:url(:/lesson_forms/close_white.svg);}"
      "QPushButton:hover,QPushButton:pressed{image:url(:/lesson_forms/close_x_hot.svg);}"));
  title_row->addWidget(lb_title);
  title_row->addStretch();
  title_row->addWidget(btn_close);

  auto* frame = new QFrame(this);
  frame->setObjectName(QStringLiteral("frame"));
  frame->setFrameShape(QFrame::NoFrame);
  frame->setGeometry(0, 40, 380, 260);
  auto* column = new QVBoxLayout(frame);
  column->setSpacing(0);
  column->setContentsMargins(28, 0, 28, 0);

  // The row layouts are created without a parent and get one when the column adds them further
  // down. Their labels and inputs are already children of the frame.
  auto* note_row = new QHBoxLayout();
  note_row->addWidget(
      TextLabel(QStringLiteral("注意：建议您和学生口头协商后再修改价格"), "#f65e6d", frame));
  note_row->addStretch();
  auto* origin_row = new QHBoxLayout();
  origin_row->setSpacing(9);
  // One decimal is shown, so a price of 12 reads "12.0", in the same format as the text sent for
  // the new price.
  lb_origin_price_ = TextLabel(QString::number(current_price_, 'f', 1), "#555555", frame);
  lb_origin_price_->setObjectName(QStringLiteral("lb_origin_price"));
  origin_row->addWidget(TextLabel(QStringLiteral("课程原价格："), "#999999", frame));
  origin_row->addWidget(lb_origin_price_);
  origin_row->addWidget(TextLabel(QStringLiteral("元 / 分钟"), "#555555", frame));
  origin_row->addStretch();
  auto* new_row = new QHBoxLayout();
  new_row->setSpacing(9);
  line_new_price_ = new QLineEdit(frame);
  line_new_price_->setObjectName(QStringLiteral("line_new_price"));
  line_new_price_->setFrame(false);
  line_new_price_->setMaximumSize(80, 32);
  line_new_price_->setMinimumHeight(32);
  line_new_price_->setPlaceholderText(QStringLiteral("新价格"));
  line_new_price_->setStyleSheet(QStringLiteral(
      "QLineEdit{border-style:solid;border-width:1px;border-color:#e6e6e6;"
      "font-family:'Microsoft Yahei';font-size:13px;color:#555555;}"));
  new_row->addWidget(TextLabel(QStringLiteral("课程新价格："), "#999999", frame));
  new_row->addWidget(line_new_price_);
  new_row->addWidget(TextLabel(QStringLiteral("元 / 分钟"), "#555555", frame));
  new_row->addStretch();
  auto* button_row = new QHBoxLayout();
  button_row->setSpacing(0);
  button_row->setContentsMargins(0, 0, 0, 20);
  auto* btn_cancel = new QPushButton(QStringLiteral("取消"), frame);
  auto* btn_ok = new QPushButton(QStringLiteral("确定"), frame);
  button_row->addStretch();
  button_row->addWidget(btn_cancel);
  button_row->addSpacing(20);
  button_row->addWidget(btn_ok);

  // The equal stretches between the rows share out the spare height; the button row has none below
  // it and keeps its distance from the bottom through its own margin of 20.
  column->addStretch();
  column->addLayout(note_row);
  column->addStretch();
  column->addWidget(Separator(frame));
  column->addStretch();
  column->addLayout(origin_row);
  column->addStretch();
  column->addLayout(new_row);
  column->addStretch();
  column->addWidget(Separator(frame));
  column->addStretch();
  column->addLayout(button_row);

  SetStyledName(btn_ok, "btn_501");
  SetStyledName(btn_cancel, "btn_500");
  btn_ok->setFixedSize(76, 26);
  btn_cancel->setFixedSize(76, 26);
  // The pattern takes either 30 alone or one or two digits below 30 with at most one decimal: "7",
  // "12.5" and "29.9" match, "30.5" and "12.55" do not. The line edit is the validator's parent
  // and deletes it.
  line_new_price_->setValidator(new QRegExpValidator(
      QRegExp(QStringLiteral("^(30|[1-2]?\\d(\\.\\d{1,1})?)$"), Qt::CaseSensitive),
      line_new_price_));
  for (QPushButton* button : {btn_cancel, btn_ok, btn_close})
    button->setCursor(Qt::PointingHandCursor);

  connect(btn_cancel, &QPushButton::clicked, this, &QWidget::close);
  connect(btn_close, &QPushButton::clicked, this, &QWidget::close);
  CloseOnEscape(this, btn_close);
  connect(btn_ok, &QPushButton::clicked, this, &ChangePriceForm::SlotClickChangePrice);
  // The reply reaches the slots through these signals rather than by direct calls. With Qt's
  // automatic connections, a signal emitted on another thread is queued to the form's own thread,
  // where windows may be touched.
  connect(this, &ChangePriceForm::SignalChangeError, this, &ChangePriceForm::SlotChangeError);
  connect(this, &ChangePriceForm::SignalChangeSuc, this, &ChangePriceForm::SlotChangeSucc);
  connect(this, &ChangePriceForm::SignalOnDelayClose, this, &ChangePriceForm::SlotOnDelayClose);
}

void ChangePriceForm::SlotClickChangePrice() {
  // A text that is no number (the empty one) reads as 0.
  const double value = line_new_price_->text().toDouble();
  // The text is normalised to one decimal, so "7" becomes "7.0". It is kept in a member because
  // the success slot later passes this same text to the callback.
  new_price_ = QString::number(value, 'f', 1);
  // The request is copied out so that it runs without the mutex. If it were called under the lock,
  // a request that installed another one from within the call would deadlock.
  ChangePriceRequest request;
  {
    std::lock_guard<std::mutex> lock(g_request_mutex);
    request = Request();
  }
  // Calling an empty std::function throws, so a missing service is reported through the same error
  // path as a refusal.
  if (!request) {
    emit SignalChangeError(L"价格服务暂不可用，请稍后再试");
    return;
  }
  request(student_id_, new_price_.toStdString(),
          ToWeakCallback([this](int code, std::wstring message) {
            if (code != 0)
              emit SignalChangeError(message);
            else
              emit SignalChangeSuc();
          }));
}

void ChangePriceForm::SlotChangeError(std::wstring message) { ShowMsgBox(message, L"提示", 3); }

void ChangePriceForm::SlotChangeSucc() {
  // The caller learns the new price at once, before the delay, and an empty callback is allowed.
  if (callback_) callback_(new_price_);
  // The task is weak as well, so a dialog the user closes and destroys within that second is not
  // touched again.
  PostDelayedTask(kThreadUiHelper, ToWeakCallback([this] { emit SignalOnDelayClose(); }),
                  nbase::TimeDelta::FromSeconds(1));
}

void ChangePriceForm::SlotOnDelayClose() { close(); }

ChangePriceForm* ShowChangePriceForm(int64_t student_id, double current_price,
                                     ChangePriceResultCallback callback, QWidget* parent) {
  return ShowSingleWindow<ChangePriceForm>(L"ChangePriceForm", student_id, current_price,
                                           std::move(callback), parent);
}
