/*
 * Builds the small user popup with portrait, name, signature and two menu rows, and passes clicks
 * on the rows to the main window. Showing it takes the focus, and losing the focus closes it. The
 * shadow and the arrow are not made in the constructor: showEvent marks them as pending and the
 * next paintEvent creates them.
 */
#include "app/popup_main_form.h"

#include <QApplication>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include "app/main_window.h"
#include "ui/custom_head_form_ex.h"
#include "ui/plain_text.h"
#include "ui/window_compositing.h"

PopupMainForm::PopupMainForm(QWidget* parent) : QWidget(parent) {
  setObjectName("PopupMainForm");
  setFixedWidth(288);
  setFocusPolicy(Qt::ClickFocus);

  auto* outer = new QVBoxLayout(this);
  outer->setSpacing(0);
  // The side margins leave 270 of the 288 pixels for the frame. The 9 pixels at the sides and
  // bottom give the shadow room to be drawn, while the top is taken up by the arrow.
  outer->setContentsMargins(9, 0, 9, 9);
  arrow_ = new QLabel(this);
  arrow_->setFixedSize(17, 12);
  outer->addWidget(arrow_, 0, Qt::AlignHCenter);
  frame_ = new QFrame(this);
  frame_->setObjectName("frame");
  frame_->setStyleSheet("QFrame#frame{background-color:#ffffff;border-radius:5px;}");
  outer->addWidget(frame_);
  MakeTranslucentCardWindow(this, frame_, 5, arrow_);

  auto* column = new QVBoxLayout(frame_);
  column->setSpacing(0);
  column->setContentsMargins(0, 20, 0, 0);
  head_ = new CustomHeadFormEx(48, 48, true, frame_);
  head_->SetMaskImage(L":/res/images/image_head/head_mask_circle.svg");
  column->addWidget(head_, 0, Qt::AlignHCenter);
  column->addSpacing(8);
  name_ = new QLabel(frame_);
  name_->setObjectName("lb_name");
  name_->setAlignment(Qt::AlignCenter);
  name_->setStyleSheet(
      "QLabel{font-family:'Microsoft YaHei';font-size:16px;color:#555555;font-weight:bold;}");
  column->addWidget(name_);
  column->addSpacing(12);
  auto* signatureTitle = new QLabel(QStringLiteral("个性签名："), frame_);
  signatureTitle->setObjectName("lb_signature");
  signatureTitle->setStyleSheet("QLabel{font-family:'Microsoft YaHei';font-size:13px;color:#999999;}");
  signatureTitle->setContentsMargins(20, 0, 20, 0);
  column->addWidget(signatureTitle);
  column->addSpacing(7);
  // No signature is stored anywhere, so it always reads "无".
  auto* signature = new QLabel(QStringLiteral("无"), frame_);
  signature->setWordWrap(true);
  signature->setStyleSheet("QLabel{font-family:'Microsoft YaHei';font-size:13px;color:#555555;}");
  signature->setContentsMargins(20, 0, 20, 0);
  column->addWidget(signature);
  column->addSpacing(14);

  auto addRule = [&](const char* name) {
    auto* rule = new QFrame(frame_);
    rule->setObjectName(name);
    rule->setFixedHeight(2);
    rule->setStyleSheet("QFrame{background-color:#e6e6e6;border:none;}");
    column->addWidget(rule);
  };
  addRule("fr_seprator1");
  QPushButton* center = AddMenuRow(":/main/images/main/account_icon.svg", QStringLiteral("个人主页"));
  center->setObjectName("btn_center");
  column->addWidget(center);
  addRule("fr_seprator2");
  QPushButton* quit = AddMenuRow(":/main/images/main/quit.svg", QStringLiteral("退出登录"));
  quit->setObjectName("btn_quit");
  column->addWidget(quit);
  column->addSpacing(2);

  connect(quit, &QPushButton::clicked, this, &PopupMainForm::SlotOnLogOut);
  connect(center, &QPushButton::clicked, this, &PopupMainForm::SlotTurnToPersonalCenterForm);
}

// Builds a row as a button with its own layout of icon, text and arrow. Plain labels do not handle
// mouse presses, so a click on them reaches the button.
QPushButton* PopupMainForm::AddMenuRow(const QString& icon, const QString& text) {
  auto* button = new QPushButton(frame_);
  // A QPushButton takes its size hint from its own text and icon, both unset here, and not from
  // the layout inside it, so the row needs an explicit height.
  button->setMinimumHeight(48);
  button->setStyleSheet("QPushButton{background-color:#ffffff;border:none;}");
  button->setCursor(Qt::PointingHandCursor);
  auto* row = new QHBoxLayout(button);
  row->setContentsMargins(20, 0, 20, 0);
  auto* iconLabel = new QLabel(button);
  iconLabel->setFixedSize(20, 20);
  iconLabel->setPixmap(QIcon(icon).pixmap(20, 20));
  auto* textLabel = new QLabel(text, button);
  textLabel->setStyleSheet("QLabel{font-family:'Microsoft YaHei';font-size:14px;color:#555555;}");
  auto* arrow = new QLabel(button);
  arrow->setFixedSize(26, 22);
  arrow->setPixmap(QIcon(":/main/images/main/rightarrow.svg").pixmap(26, 22));
  row->addWidget(iconLabel);
  row->addSpacing(8);
  row->addWidget(textLabel, 1);
  row->addWidget(arrow);
  return button;
}

void PopupMainForm::UpdateUserInfo(const QString& nickName, const std::string& portraitUrl) {
  SetPlainText(name_, nickName);
  // With an empty URL the portrait already shown stays.
  if (!portraitUrl.empty()) head_->LoadHeadImage(portraitUrl, nullptr);
}

// Starts the same confirmed exit as the window's close button: after OK the program signs out and
// quits.
void PopupMainForm::SlotOnLogOut() {
  if (MainWindow* window = GetMainWindow()) window->ConfirmExit();
}

void PopupMainForm::SlotTurnToPersonalCenterForm() {
  // 7 is kFormHomepage. SlotSwitchForm also records the visit in the form history.
  if (MainWindow* window = GetMainWindow()) window->SlotSwitchForm(7, 0, QVariant(0));
  close();
}

void PopupMainForm::showEvent(QShowEvent* event) {
  // The popup has to be active and hold the focus itself, because focusOutEvent is what closes it
  // when the user turns elsewhere.
  if (QApplication::activeWindow() != this) activateWindow();
  setFocus();
  decorationPending_ = true;
  QWidget::showEvent(event);
}

void PopupMainForm::hideEvent(QHideEvent* event) {
  // If the popup is hidden before its first paint, the pending work is dropped; the next show asks
  // for it again.
  decorationPending_ = false;
  QWidget::hideEvent(event);
}

// The shadow and the arrow are made once per show, at its first paint.
void PopupMainForm::paintEvent(QPaintEvent* event) {
  if (decorationPending_) {
    // Cleared first, so the repaints caused by the changes below do not build everything again.
    decorationPending_ = false;
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setOffset(0, 0);
    shadow->setColor(QColor(120, 120, 120, 255));
    shadow->setBlurRadius(14);
    // The frame owns the effect, and Qt deletes the one set by the previous show.
    frame_->setGraphicsEffect(shadow);
    QPixmap pixmap(17, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::white);
    painter.setBrush(Qt::white);
    QPainterPath path;
    // A white triangle pointing up: its base runs along the bottom edge from x 0 to 17 and its tip
    // is at the top centre, x 8.5, so it appears to grow out of the white frame below.
    path.moveTo(0, 12);
    path.lineTo(17, 12);
    path.lineTo(8.5, 0);
    path.closeSubpath();
    painter.drawPath(path);
    arrow_->setPixmap(pixmap);
    arrow_->raise();
  }
  QWidget::paintEvent(event);
}

void PopupMainForm::focusOutEvent(QFocusEvent* event) {
  close();
  QWidget::focusOutEvent(event);
}
