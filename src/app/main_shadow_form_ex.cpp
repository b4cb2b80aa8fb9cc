/*
 * Lays a frameless, translucent layer with a styled frame and centres one popup above it.
 */
#include "app/main_shadow_form_ex.h"

#include <QFrame>
#include <QVBoxLayout>

MainShadowFormEx::MainShadowFormEx(QWidget* parent) : QWidget(parent) {
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  setAttribute(Qt::WA_TranslucentBackground);
  auto* layout = new QVBoxLayout(this);
  layout->setSpacing(0);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* frame = new QFrame(this);
  frame->setObjectName("fr_20");
  layout->addWidget(frame);
}

void MainShadowFormEx::SetContentWidget(QWidget* widget) {
  // The widget already hosted is simply kept.
  if (content_ && content_ != widget) {
    content_->hide();
    // Deletion waits for the event loop, so a popup may be replaced from within its own signal
    // handler.
    content_->deleteLater();
  }
  content_ = widget;
  if (!widget) return;
  widget->setParent(this);
  // Reparenting hides a widget, so it is shown again, and before centring, since the first show
  // can settle its size. A 400 by 300 popup on a 1000 by 700 layer lands at (300, 200).
  widget->show();
  widget->move((width() - widget->width()) / 2, (height() - widget->height()) / 2);
  widget->raise();
}
