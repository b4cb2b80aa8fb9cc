#pragma once
// Choosing in an open choice list as the teacher does: by the text the list shows, turning
// the wheel with the pointer over the list until that text is in sight, then clicking it.
//
// The open list is a popup: the application routes a press and a release that reach its
// window to the popup's item under the pointer, and the popup closes on the release with
// that item chosen. Sent straight to the item's widget instead, the events skip that
// routing, and the popup takes a release so soon after its opening as the end of the
// opening click: a test would have to wait out the double-click interval.
//
// What is clicked is the place where the text shows, not the item the model holds under
// that text: a list that draws its texts with a label on each item and lets a label drift
// from its item chooses another item than the one read, and these helpers then see it.
#include <QAbstractItemView>
#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

namespace popup_list {

// The text the open list shows at `at` of its viewport: the visible label there (the
// creation pages' lists draw their texts with labels on the items), else the text of the
// item there.
inline QString ShownText(QAbstractItemView* list, QPoint at) {
  QWidget* viewport = list->viewport();
  for (QLabel* label : viewport->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
    if (label->isVisible() && label->geometry().contains(at)) return label->text();
  const QModelIndex index = list->indexAt(at);
  return index.isValid() ? index.data().toString() : QString();
}

// Where the open list shows `text` wholly in sight: the centre of that label or item.
inline bool ShownAt(QAbstractItemView* list, const QString& text, QPoint* at) {
  QWidget* viewport = list->viewport();
  for (QLabel* label : viewport->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (label->isVisible() && label->text() == text &&
        viewport->rect().contains(label->geometry())) {
      *at = label->geometry().center();
      return true;
    }
  }
  QAbstractItemModel* model = list->model();
  for (int row = 0; model && row < model->rowCount(list->rootIndex()); ++row) {
    const QModelIndex index = model->index(row, 0, list->rootIndex());
    const QRect rect = list->visualRect(index);
    // An item covered by a label shows the label's text, not its own.
    if (viewport->rect().contains(rect) && ShownText(list, rect.center()) == text) {
      *at = rect.center();
      return true;
    }
  }
  return false;
}

// One notch of the wheel per `notches` (negative: down the list) with the pointer at `at`
// of the open list's viewport. Qt hands a wheel under the pointer to the scroll area's
// viewport, which turns the list; a wheel sent to a label on an item stays there (a sent
// wheel event is not passed up to the parent), and one sent to the popup's window never
// reaches the list.
inline void Wheel(QAbstractItemView* list, QPoint at, int notches) {
  QWidget* viewport = list->viewport();
  QWidget* popup = viewport->window();
  QWindow* handle = popup->windowHandle();
  if (!handle) return;
  const QPoint global = viewport->mapToGlobal(at);
  QCursor::setPos(global);
  QTest::mouseMove(handle, viewport->mapTo(popup, at));
  QWheelEvent wheel(QPointF(at), QPointF(global), QPoint(), QPoint(0, 120 * notches),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(viewport, &wheel);
}

// A click at `at` of the open list's viewport, with the pointer moved there first.
inline bool ClickAt(QAbstractItemView* list, QPoint at) {
  if (!list || !list->isVisible()) return false;
  QWidget* viewport = list->viewport();
  QWidget* popup = viewport->window();
  QWindow* handle = popup->windowHandle();
  if (!handle || !viewport->rect().contains(at)) return false;
  const QPoint inPopup = viewport->mapTo(popup, at);
  QCursor::setPos(viewport->mapToGlobal(at));
  QTest::mouseMove(handle, inPopup);
  QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, inPopup);
  QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, inPopup);
  return true;
}

// Turns the wheel over the open list until it shows `text` wholly in sight (down first,
// then up), and clicks it there; false when the list is not open or never shows it.
inline bool ClickText(QAbstractItemView* list, const QString& text) {
  if (!list || !list->isVisible()) return false;
  QScrollBar* bar = list->verticalScrollBar();
  const QPoint middle = list->viewport()->rect().center();
  QPoint at;
  for (int notches : {-1, 1}) {
    for (int turns = 0; !ShownAt(list, text, &at); ++turns) {
      const int before = bar->value();
      Wheel(list, middle, notches);
      if (bar->value() == before || turns > 10000) break;  // at the end of the list
    }
    if (ShownAt(list, text, &at)) return ClickAt(list, at);
  }
  return false;
}

}  // namespace popup_list
