#pragma once
// A click on an item of an open choice list, as the window system delivers it.
//
// The open list is a popup: the application routes a press and a release that reach its
// window to the popup's item under the pointer, and the popup closes on the release with
// that item chosen. Sent straight to the item's widget instead, the events skip that
// routing, and the popup takes a release so soon after its opening as the end of the
// opening click: a test would have to wait out the double-click interval.
#include <QAbstractItemView>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace popup_list {

// Clicks `index` of the open list `list` in the list's window; false when the list is not
// open or the item cannot be brought into sight.
inline bool ClickItem(QAbstractItemView* list, const QModelIndex& index) {
  if (!list || !list->isVisible() || !index.isValid()) return false;
  list->scrollTo(index);
  QWidget* viewport = list->viewport();
  const QPoint at = list->visualRect(index).center();
  if (!viewport->rect().contains(at)) return false;
  QWidget* popup = viewport->window();
  QWindow* handle = popup->windowHandle();
  if (!handle) return false;
  const QPoint inPopup = viewport->mapTo(popup, at);
  QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, inPopup);
  QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, inPopup);
  return true;
}

}  // namespace popup_list
