/*
 * Puts a StudentItem card into a small window of its own and keeps that window single.
 * ShowPopupStudentWindow asks the window registry first and builds a window only when it finds
 * none. The constructor merely stores the student; the widgets are built and filled in
 * OnInitWindow, so InitWindow has to run before show. Later data can come in through
 * SignalAfterGetUserInfo and replaces what the card shows.
 */
#include "my_student/popup_student_form.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "my_student/student_actions.h"
#include "my_student/student_item.h"
#include "ui/close_on_escape.h"
#include "ui/window_compositing.h"
#include "ui/window_registry.h"

namespace {
QString T(const char* text) { return QCoreApplication::translate("MyStudent", text); }
// Has to equal what GetWindowClassName and GetWindowId return, because the lookup passes it as
// both. If they differed, the open window would not be found.
const wchar_t kPopupKey[] = L"ClassPopupStudent";
}  // namespace

PopupStudentForm::PopupStudentForm(const PeerInfo& info, QWidget* parent)
    : BaseWindow(parent), info_(info) {
  setObjectName("PopupStudentForm");
  connect(this, &PopupStudentForm::SignalAfterGetUserInfo, this,
          &PopupStudentForm::SlotAfterGetUserInfo);
}

void PopupStudentForm::OnInitWindow() {
  setWindowTitle(T("学员详情"));
  setFixedSize(380, 270);
  ApplyMyStudentStyle(this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(9, 9, 9, 9);
  auto* frame = new QFrame(this);
  frame->setObjectName("frame");
  frame->setStyleSheet("QFrame#frame{background-color:#ffffff;}");
  outer->addWidget(frame);
  auto* column = new QVBoxLayout(frame);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* titleBar = new QFrame(frame);
  titleBar->setObjectName("frame_2");
  // 362 is the window's 380 less the outer margins of 9 on each side.
  titleBar->setFixedSize(362, 36);
  auto* titleRow = new QHBoxLayout(titleBar);
  titleRow->setContentsMargins(15, 0, 2, 0);
  auto* title = new QLabel(T("学员详情"), titleBar);
  title->setObjectName("lb_title");
  title->setFixedHeight(36);
  auto* closeButton = new QPushButton(titleBar);
  closeButton->setObjectName("btn_close");
  closeButton->setFixedSize(36, 36);
  closeButton->setCursor(Qt::PointingHandCursor);
  titleRow->addWidget(title);
  titleRow->addStretch();
  titleRow->addWidget(closeButton);
  column->addWidget(titleBar);
  auto* body = new QVBoxLayout();
  body->setObjectName("main_layout");
  column->addLayout(body, 1);
  connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
  CloseOnEscape(this, closeButton);

  card_ = new StudentItem();
  card_->ShowRemarkInfo(true);
  // The card calls this after opening a chat, which closes the popup. The weak wrapper makes the
  // call do nothing once the window is gone.
  card_->SetCloseCallback(ToWeakCallback([this]() { close(); }));
  body->addWidget(card_);
  auto* shadow = new QGraphicsDropShadowEffect(frame);
  shadow->setOffset(0, 0);
  shadow->setColor(QColor(120, 120, 120));
  shadow->setBlurRadius(15);
  frame->setGraphicsEffect(shadow);
  card_->SetStudentInfo(info_);
  MakeTranslucentCardWindow(this, frame, 0);
}

void PopupStudentForm::SlotAfterGetUserInfo(PeerInfo info) {
  // The card is null until OnInitWindow has run, so data that arrives earlier is dropped.
  if (card_) card_->SetStudentInfo(std::move(info));
}

void ShowPopupStudentWindow(PeerInfo info) {
  // An open window keeps the student it already shows; the info passed in is not used on this
  // path.
  if (BaseWindow* open = WindowRegistry::GetInstance()->GetWindow(kPopupKey, kPopupKey)) {
    open->show();
    open->raise();
    open->activateWindow();
    return;
  }
  auto* popup = new PopupStudentForm(info);
  popup->InitWindow();
  popup->show();
}
