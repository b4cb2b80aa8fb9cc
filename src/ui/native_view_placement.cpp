#include "ui/native_view_placement.h"

#include <QEvent>
#include <QWindow>

NativeViewPlacement::NativeViewPlacement(std::vector<QWidget*> views, QObject* owner)
    : QObject(owner) {
  for (QWidget* view : views) views_.emplace_back(view);
}

NativeViewPlacement::~NativeViewPlacement() { Unwatch(); }

void NativeViewPlacement::Unwatch() {
  for (const QPointer<QWidget>& w : watched_)
    if (w) w->removeEventFilter(this);
  watched_.clear();
}

void NativeViewPlacement::Follow() {
  Unwatch();
  QWidget* first = views_.empty() ? nullptr : views_.front().data();
  if (!first) return;
  QWidget* native_parent = first->nativeParentWidget();
  // The parents up to the native one: a move of any of them moves the views on the screen.
  for (QWidget* w = first->parentWidget(); w && w != native_parent; w = w->parentWidget()) {
    w->installEventFilter(this);
    watched_.emplace_back(w);
    if (w->isWindow()) break;
  }
  Place();
}

void NativeViewPlacement::Place() {
  for (const QPointer<QWidget>& view : views_) {
    QWindow* native = view && view->internalWinId() ? view->windowHandle() : nullptr;
    QWidget* native_parent = native ? view->nativeParentWidget() : nullptr;
    if (!native || !native_parent) continue;
    const QRect place(view->mapTo(native_parent, QPoint(0, 0)), view->size());
    if (native->geometry() != place) native->setGeometry(place);
  }
}

bool NativeViewPlacement::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Move:
    case QEvent::Show:
      Place();
      break;
    case QEvent::ParentChange:
      Follow();
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}
