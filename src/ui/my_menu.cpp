#include "ui/my_menu.h"

#include <QPointer>

#include "ui/custom_menu_item.h"
#include "ui/text_fitting.h"
#include "ui/window_compositing.h"
#include "ui_custom_menu_ui.h"

MyMenu::MyMenu(ResultCallback callback, QWidget* parent)
    : QWidget(parent), ui_(new Ui::CustomMenuUI), result_callback_(std::move(callback)) {
  ui_->setupUi(this);
  ui_->fr_main->setObjectName("fr_1");
  SetDropShadowEffect(0, 0, 20, QColor(0, 0, 0, 51), ui_->fr_main);
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  MakeTranslucentCardWindow(this, ui_->fr_main, 4);
  setFocusPolicy(Qt::ClickFocus);
  setFixedWidth(kWidth);
}

MyMenu::~MyMenu() { delete ui_; }

void MyMenu::AddMenuItem(int id, const std::wstring& text) {
  auto on_click = ToWeakCallback([this](int item_id) { OnItemClicked(item_id); });
  auto* item = new CustomMenuItem(id, text, std::function<void(int)>(on_click), this);
  ui_->verticalLayout_2->addWidget(item);
  ++item_count_;
  setFixedHeight(kItemHeight * (item_count_ + 1));
}

void MyMenu::SetUserData(int64_t user_data) { user_data_ = user_data; }

void MyMenu::OnItemClicked(int id) {
  hide();
  // The owner may delete the menu from its callback.
  QPointer<MyMenu> self(this);
  if (result_callback_) result_callback_(id, user_data_);
  if (self) close();
}

void MyMenu::showEvent(QShowEvent* event) {
  if (!isActiveWindow()) activateWindow();
  setFocus();
  QWidget::showEvent(event);
}

void MyMenu::focusOutEvent(QFocusEvent* event) {
  close();
  QWidget::focusOutEvent(event);
}

void MyMenu::focusInEvent(QFocusEvent* event) { QWidget::focusInEvent(event); }
