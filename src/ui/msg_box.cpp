/*
 * Shows a frameless message box whose height follows its text, and reports one answer to its
 * caller. SetContent fills in the texts and calls FitToMessage, which measures the wrapped message
 * and resizes the box. Each button slot stores its answer in result_ and closes; the timer and
 * Escape close without storing one. All of these end in closeEvent, which settles the answer and
 * runs the callback. The box deletes itself on closing, so it must be made with new and not used
 * afterwards.
 */
#include "ui/msg_box.h"
#include "ui/plain_text.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

#include "ui/screen_fit.h"
#include "ui/style_paint.h"
#include "ui/window_compositing.h"
#include "base/widget_geometry.h"
#include "ui_msg_box.h"

namespace {

constexpr int kBoxWidth = 400;
constexpr int kBoxHeight = 185;
// The style sheet rounds the card "fr_1" by 4 px.
constexpr int kCardRadius = 4;

}  // namespace

MsgBox::MsgBox(QWidget* parent) : QDialog(parent), ui_(new Ui::MsgBox) {
  ui_->setupUi(this);
  setWindowTitle(QStringLiteral("青枰阁"));
  setWindowIcon(QIcon(":/icon/images/icon/vlmt-logo.ico"));
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setAttribute(Qt::WA_DeleteOnClose);
  translucent_ = MakeTranslucentCardWindow(this, ui_->frame, kCardRadius);

  ui_->btn_cancel->setCursor(Qt::PointingHandCursor);
  ui_->btn_ok->setCursor(Qt::PointingHandCursor);
  ui_->btn_close->setCursor(Qt::PointingHandCursor);

  auto* shadow = new QGraphicsDropShadowEffect(ui_->frame);
  shadow->setOffset(0, 0);
  shadow->setBlurRadius(16);
  shadow->setColor(QColor(0, 0, 0, 91));
  ui_->frame->setGraphicsEffect(shadow);

  // The message is never cut: the box grows for it, and scrolls past the screen.
  ui_->lab_msg->setMaximumHeight(QWIDGETSIZE_MAX);
  ui_->lab_msg->setWordWrap(true);
  ui_->lab_msg->setText(QString());
  ui_->lab_msg->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  message_area_ = new QScrollArea(this);
  message_area_->setFrameShape(QFrame::NoFrame);
  message_area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  message_area_->setWidgetResizable(true);
  message_area_->viewport()->setAutoFillBackground(false);
  message_area_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // The layout hands back the label's old item, which it no longer owns.
  delete ui_->horizontalLayout_3->replaceWidget(ui_->lab_msg, message_area_);
  // Comes after replaceWidget, which has to find the label still in the layout; the scroll area
  // then owns it.
  message_area_->setWidget(ui_->lab_msg);
  // QScrollArea::setWidget turns this fill on, so it is switched off after that call.
  ui_->lab_msg->setAutoFillBackground(false);

  ui_->btn_cancel->setFixedSize(76, 27);
  ui_->btn_ok->setFixedSize(76, 27);
  ui_->btn_tmp->setFixedSize(76, 27);
  ui_->btn_close->setFixedSize(19, 15);
  ui_->wid_title->setFixedHeight(40);
  ui_->btn_tmp->hide();
  ui_->frame_2->hide();
  ui_->lb_top_title1->hide();
  ui_->lb_top_title1->setFixedWidth(530);

  ui_->frame->setObjectName("fr_1");
  ui_->lb_title->setObjectName("lb_text_3");
  ui_->btn_close->setObjectName("btn_close_type_401");
  ui_->lab_msg->setObjectName("lb_text_33");
  ui_->btn_tmp->setObjectName("btn_ok");
  // The style sheet selects by object name, and a name changed after the first styling needs the
  // style applied anew. The casts give the list one element type.
  for (QWidget* w : {static_cast<QWidget*>(ui_->frame), static_cast<QWidget*>(ui_->lb_title),
                     static_cast<QWidget*>(ui_->btn_close), static_cast<QWidget*>(ui_->lab_msg),
                     static_cast<QWidget*>(ui_->btn_tmp)})
    Restyle(w);

  connect(ui_->btn_ok, &QPushButton::clicked, this, &MsgBox::SlotOkOperate);
  connect(ui_->btn_cancel, &QPushButton::clicked, this, &MsgBox::SlotCancelOperate);
  connect(ui_->btn_close, &QPushButton::clicked, this, &MsgBox::SlotCancelOperate);
  connect(ui_->btn_tmp, &QPushButton::clicked, this, &MsgBox::SlotOtherOperate);
  connect(&auto_close_timer_, &ClockTimer::SignalTimeout, this, &MsgBox::timeOver);

  setFixedSize(kBoxWidth, kBoxHeight);
  QScreen* on = screen() ? screen() : QGuiApplication::primaryScreen();
  const QRect area = on ? on->geometry() : QRect(0, 0, kBoxWidth, kBoxHeight);
  move((area.width() - kBoxWidth) / 2, (area.height() - kBoxHeight) / 2);
  FitToMessage();
}

MsgBox::~MsgBox() { delete ui_; }

void MsgBox::SetContent(const QString& title, const QString& text, const QString& ok_text,
                        const QString& cancel_text, bool show_close) {
  SetPlainText(ui_->lb_title, title);
  SetPlainText(ui_->lab_msg, text);
  FitToMessage();
  // An empty caption keeps the text the button already has.
  if (!ok_text.isEmpty()) ui_->btn_ok->setText(ok_text);
  if (!cancel_text.isEmpty()) {
    ui_->btn_cancel->setText(cancel_text);
    ui_->btn_cancel->show();
  } else {
    ui_->btn_cancel->hide();
  }
  ui_->btn_close->setVisible(show_close);
  ui_->btn_ok->setFocus(Qt::OtherFocusReason);
}

void MsgBox::Relayout() {
  // Before the first show, size changes of children reach no layout by themselves;
  // the card has a layout of its own inside the box's.
  ui_->frame->layout()->invalidate();
  layout()->invalidate();
  // The outer layout gives the card its size before the card's own layout places things inside it.
  layout()->activate();
  ui_->frame->layout()->activate();
}

void MsgBox::FitToMessage() {
  // Taken before any resizing, since the box is later moved back about this point.
  const QPoint centre = geometry().center();
  // Applies the style sheet's font first; otherwise the height could be measured in another font.
  ui_->lab_msg->ensurePolished();
  // Lay the box out at its normal size to learn the message's width.
  message_area_->setFixedHeight(0);
  setFixedSize(kBoxWidth, kBoxHeight);
  Relayout();
  const int width = message_area_->width();
  const int text_height = ui_->lab_msg->heightForWidth(width);
  message_area_->setFixedHeight(text_height);
  Relayout();
  // The least height that shows the whole text, never below the normal size.
  const int wanted = std::max(kBoxHeight, layout()->totalMinimumSize().height());
  const QRect area = AvailableScreenArea(this);
  // When the screen area is unknown the limit equals the wanted height, so nothing scrolls.
  const int limit = std::max(kBoxHeight, area.isEmpty() ? wanted : area.height());
  // With 900 wanted, a limit of 700 and 760 of text, the message area shrinks by 200 to 560 and
  // the box becomes 700 high.
  if (wanted > limit) {
    // Past the screen: the message scrolls, narrowed by the scroll bar.
    message_area_->setFixedHeight(text_height - (wanted - limit));
    // The minimum keeps the label at its full height inside the resizable scroll area, which makes
    // it scroll instead of being squeezed.
    ui_->lab_msg->setMinimumHeight(
        ui_->lab_msg->heightForWidth(width - message_area_->verticalScrollBar()->sizeHint().width()));
  } else {
    // Clears the minimum that a longer earlier message may have left.
    ui_->lab_msg->setMinimumHeight(0);
  }
  setFixedSize(kBoxWidth, std::min(wanted, limit));
  // Grown about its centre, and kept on the screen.
  move(x(), centre.y() - height() / 2);
  if (height() != kBoxHeight) KeepOnScreen(this);
  if (!translucent_) {
    Relayout();
    UpdateWindowShape(this);
  }
}

void MsgBox::SetCallback(MsgBoxCallback callback) { callback_ = std::move(callback); }

void MsgBox::StartAutoClose(int seconds) {
  auto_close_timer_.Start(nbase::TimeDelta::FromSeconds(seconds), false);
}

void MsgBox::SlotOkOperate() {
  result_ = kMsgBoxOk;
  close();
}

void MsgBox::SlotCancelOperate() {
  result_ = kMsgBoxCancel;
  close();
}

void MsgBox::SlotOtherOperate() {
  result_ = kMsgBoxOther;
  close();
}

void MsgBox::timeOver() {
  auto_close_timer_.Stop();
  // result_ is not touched here, so closeEvent starts from the answer held before the timeout.
  close();
}

// isHidden asks whether Cancel itself was hidden, so the test holds even while the whole box is
// hidden. Without Cancel, the close button's kMsgBoxCancel is reported as kMsgBoxOk.
void MsgBox::closeEvent(QCloseEvent* event) {
  MsgBoxRet reported = result_;
  MsgBoxCallback callback = callback_;
  // A box without Cancel has only one answer.
  if (callback && ui_->btn_cancel->isHidden()) reported = result_ == kMsgBoxOther ? kMsgBoxOther : kMsgBoxOk;
  QDialog::closeEvent(event);
  // Tell the caller once, when the box really goes away, also when its owner had
  // hidden it before.
  if (callback && event->isAccepted()) {
    // Cleared first, so a second close event, even one raised inside the callback, reports
    // nothing.
    callback_ = nullptr;
    callback(reported);
  }
}

void MsgBox::keyPressEvent(QKeyEvent* event) {
  // Escape closes like the close button, so the caller always hears back.
  if (event->matches(QKeySequence::Cancel)) {
    close();
    return;
  }
  QDialog::keyPressEvent(event);
}

void MsgBox::mousePressEvent(QMouseEvent* event) {
  press_point_ = event->globalPos();
  press_pos_ = pos();
}

void MsgBox::mouseMoveEvent(QMouseEvent* event) {
  // A press_point_ of (0, 0) means no drag. Pressing at (500, 300) with the box at (400, 200) and
  // moving to (520, 310) puts the box at (420, 210).
  if (press_point_ != QPoint(0, 0)) move(event->globalPos() - press_point_ + press_pos_);
}

void MsgBox::mouseReleaseEvent(QMouseEvent*) { press_point_ = QPoint(0, 0); }

// Paints nothing itself; fixes the window at its present size.
void MsgBox::paintEvent(QPaintEvent*) { setFixedSize(size()); }

QWidget* GetFocusTopWindow() {
  QWidget* focus = QApplication::focusWidget();
  return focus ? focus->window() : nullptr;
}

void ShowMsgBox(const std::wstring& text, const std::wstring& title, int seconds) {
  // Asked before the box is shown, because showing it can take the focus.
  QWidget* focus_window = GetFocusTopWindow();
  auto* box = new MsgBox(nullptr);
  box->SetContent(QString::fromStdWString(title), QString::fromStdWString(text), QString(),
                  QString(), true);
  box->SetCallback(nullptr);
  if (focus_window) CenterWidgetOn(box, focus_window);
  box->show();
  box->StartAutoClose(seconds);
}

void ShowMsgBoxWithCallback(const std::wstring& text, MsgBoxCallback callback,
                            const std::wstring& title, const std::wstring& ok_text,
                            const std::wstring& cancel_text, int /*flag*/, bool modal) {
  QWidget* focus_window = GetFocusTopWindow();
  auto* box = new MsgBox(nullptr);
  box->SetContent(QString::fromStdWString(title), QString::fromStdWString(text),
                  QString::fromStdWString(ok_text), QString::fromStdWString(cancel_text), true);
  box->SetCallback(std::move(callback));
  if (modal) {
    box->setWindowModality(Qt::ApplicationModal);
    // exec returns once the box is closed, with the callback already run and the box deleted
    // through WA_DeleteOnClose, hence the immediate return.
    box->exec();
    return;
  }
  if (focus_window) CenterWidgetOn(box, focus_window);
  box->show();
}
