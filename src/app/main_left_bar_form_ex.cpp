#include "app/main_left_bar_form_ex.h"

#include <QAction>
#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "im/im_event_hub.h"

namespace {

struct NavButton {
  const char* objectName;
  const char* text;
  const char* icon;
};

const NavButton kButtons[7] = {
    {"tbtn_getcase", "抢单", ":/main/images/main/find_tea_icon.svg"},
    {"tbtn_mystu", "通讯录", ":/main/images/main/my_tea_icon.svg"},
    {"tbtn_message", "我的消息", ":/main/images/main/my_message_icon.svg"},
    {"tbtn_course_management", "班课管理", ":/main/images/main/course_management.svg"},
    {"tbtn_class_manual", "棋谱管理", ":/main/images/main/chess_manual_icon.svg"},
    {"tbtn_personal", "个人中心", ":/main/images/main/account_icon.svg"},
    {"tbtn_setting", "设置", ":/main/images/main/setting_icon.svg"},
};

// The unread badge over the top right of the message button's icon. The style sheet pads
// the buttons 24 px on the left and the style sets the text 4 px after the 20 px icon, so
// the text starts 48 px in; the badge, whatever its width, ends 2 px before that, so that
// it never touches the first character. The message button is the third, from 12 px down.
constexpr int kBadgeRight = 46;
constexpr int kBadgeTop = 12 + 2 * 48 + 10;

}  // namespace

MainLeftBarFormEx::MainLeftBarFormEx(QWidget* parent) : QWidget(parent) {
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  setObjectName("MenuBarForm");
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(252, 252, 252));
  setPalette(pal);

  auto* row = new QHBoxLayout(this);
  row->setSpacing(0);
  row->setContentsMargins(0, 0, 0, 0);
  auto* column = new QVBoxLayout;
  column->setSpacing(0);
  column->setContentsMargins(0, 12, 0, 0);
  for (int i = 0; i < 7; ++i) {
    auto* button = new QToolButton(this);
    button->setObjectName(kButtons[i].objectName);
    auto* action = new QAction(QIcon(kButtons[i].icon), QString::fromUtf8(kButtons[i].text), this);
    button->setDefaultAction(action);
    button->setIconSize(QSize(20, 20));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setFixedSize(191, 48);
    button->setCheckable(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setProperty("navButton", true);
    connect(button, &QToolButton::clicked, this, &MainLeftBarFormEx::SlotOnBtnClicked);
    buttons_[i] = button;
    column->addWidget(button);
    if (i == 2) {
      auto* rule = new QLabel(this);
      rule->setObjectName("lb_fenge_3");
      rule->setFixedSize(191, 1);
      column->addSpacing(8);
      column->addWidget(rule);
      column->addSpacing(8);
    }
  }
  column->addStretch(1);
  row->addLayout(column);
  auto* line = new QLabel(this);
  line->setObjectName("label");
  line->setFixedWidth(1);
  line->setStyleSheet("QLabel{background-color:#e5e5e5;}");
  row->addWidget(line);

  checked_ = buttons_[0];
  checked_->setChecked(true);

  badge_ = new QLabel(this);
  badge_->setAlignment(Qt::AlignCenter);
  SetBadgeShape(0);
  badge_->hide();

  ObserveUnreadCount();
}

void MainLeftBarFormEx::ObserveUnreadCount() {
  // The hub keeps the observer for the life of the process; once the bar is gone the
  // weak callback does nothing.
  ImEventHub::GetInstance()->AddUnreadObserver(
      ToWeakCallback([this](int count) { SetUnreadCount(count); }));
}

void MainLeftBarFormEx::SlotOnBtnClicked() {
  if (checked_) checked_->setChecked(false);
  auto* button = qobject_cast<QToolButton*>(sender());
  if (!button) return;
  checked_ = button;
  button->setChecked(true);
  for (int i = 0; i < 7; ++i)
    if (buttons_[i] == button) emit SignalSwitchForm(i, -1, QVariant());
}

void MainLeftBarFormEx::SetCurrentButton(int mainId) {
  if (checked_) checked_->setChecked(false);
  if (mainId >= 0 && mainId < 7) checked_ = buttons_[mainId];
  if (checked_) checked_->setChecked(true);
}

void MainLeftBarFormEx::SetBadgeShape(int shape) {
  // One digit a circle, two an ellipse, "99+" a wider one.
  static const struct {
    const char* name;
    int width;
  } kShapes[] = {{"lb_red_circle", 14}, {"lb_red_ellipse", 18}, {"lb_fat_red_ellipse", 24}};
  const auto& look = kShapes[shape == 0 ? 0 : shape == 1 ? 1 : 2];
  badge_->setObjectName(QString::fromLatin1(look.name));
  badge_->setFixedSize(look.width, 14);
  badge_->move(kBadgeRight - look.width, kBadgeTop);
  badge_->style()->unpolish(badge_);
  badge_->style()->polish(badge_);
}

void MainLeftBarFormEx::SetUnreadCount(int count) {
  unread_ = count;
  if (count < 1) {
    badge_->setText(QString());
    badge_->hide();
    return;
  }
  SetBadgeShape(count <= 9 ? 0 : count <= 99 ? 1 : 2);
  badge_->setText(count > 99 ? QStringLiteral("99+") : QString::number(count));
  badge_->show();
  badge_->raise();
}
