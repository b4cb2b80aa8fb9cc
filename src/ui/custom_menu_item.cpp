/*
 * Builds a menu row from its form, swaps the style names of its frame and caption as the mouse
 * enters and leaves, and passes its id to the stored callback on a left press.
 */
#include "ui/custom_menu_item.h"

#include <QMouseEvent>

#include "ui/style_paint.h"
#include "ui_q_menu_item_ui.h"

CustomMenuItem::CustomMenuItem(int id, const std::wstring& text,
                               std::function<void(int)> on_click, QWidget* parent)
    : QWidget(parent), ui_(new Ui::QMenuItemUI) {
  ui_->setupUi(this);
  setAttribute(Qt::WA_TranslucentBackground);
  id_ = id;
  text_ = text;
  on_click_ = std::move(on_click);
  setFixedHeight(30);
  ui_->lb_action_name->setText(QString::fromStdWString(text_));
  SetHoverLook(false);
  setWindowFlags(Qt::FramelessWindowHint);
}

CustomMenuItem::~CustomMenuItem() { delete ui_; }

void CustomMenuItem::SetHoverLook(bool hover) {
  SetStyledName(ui_->fr_main, hover ? "fr_menu_item_hover" : "fr_3");
  SetStyledName(ui_->lb_action_name, hover ? "lb_text_5" : "lb_text_410");
}

void CustomMenuItem::enterEvent(QEvent*) { SetHoverLook(true); }

void CustomMenuItem::leaveEvent(QEvent*) { SetHoverLook(false); }

void CustomMenuItem::mousePressEvent(QMouseEvent* event) {
  // Fires on the press, not on the release; with an empty callback the row ignores clicks.
  if (event->button() == Qt::LeftButton && on_click_) on_click_(id_);
}
