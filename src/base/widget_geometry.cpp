/*
 * Places Qt widgets relative to points or other widgets, reads their geometry, disables or
 * discards groups of widgets, and stretches bordered pixmaps. The two functions that align one
 * widget to another go through screen coordinates, so the widgets need not share a parent. The
 * anchor functions do no such mapping and work in the coordinates that move() uses. Widgets are
 * discarded through deleteLater, so they outlive the call until the event loop deletes them.
 */
#include "base/widget_geometry.h"

#include <QLayout>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace {

// Maps a point of target to where widget's move() counts from: its parent for a child,
// the screen for a top-level window, even one that another window owns (a room's popup
// or dialog made with the room as its parent).
QPoint MapForMove(QWidget* widget, QWidget* target, const QPoint& local) {
  const QPoint global = target->mapToGlobal(local);
  QWidget* parent = widget->parentWidget();
  if (parent && !widget->isWindow()) return parent->mapFromGlobal(global);
  return global;
}

}  // namespace

void CenterWidgetOn(QWidget* widget, QWidget* target) {
  if (!widget || !target) return;
  const QPoint c(static_cast<int>(target->width() * 0.5f),
                 static_cast<int>(target->height() * 0.5f));
  const QPoint p = MapForMove(widget, target, c);
  // Half the width is truncated before the subtraction: a width of 51 centred on x 100 gives 75,
  // where MoveWidgetCenterTo gives 74.
  widget->move(p.x() - static_cast<int>(widget->width() * 0.5f),
               p.y() - static_cast<int>(widget->height() * 0.5f));
}

void MoveWidgetToWidgetOrigin(QWidget* widget, QWidget* target) {
  if (!widget || !target) return;
  widget->move(MapForMove(widget, target, QPoint(0, 0)));
}

// ax and ay are fractions of the widget's size: 0, 0 puts its top left on the point, 1, 1 its
// bottom right.
void MoveWidgetAnchorTo(QWidget* widget, const QPoint& point, double ax, double ay) {
  if (!widget) return;
  widget->move(static_cast<int>(point.x() - widget->width() * ax),
               static_cast<int>(point.y() - widget->height() * ay));
}

void MoveWidgetCenterTo(QWidget* widget, const QPoint& point) {
  MoveWidgetAnchorTo(widget, point, 0.5, 0.5);
}

QPoint WidgetAnchorPoint(QWidget* widget, double ax, double ay) {
  if (!widget) return QPoint();
  return QPoint(static_cast<int>(widget->x() + widget->width() * ax),
                static_cast<int>(widget->y() + widget->height() * ay));
}

QPoint WidgetTopLeft(QWidget* widget) { return widget ? widget->pos() : QPoint(); }

// Relative to the widget's own top left, unlike WidgetAnchorPoint, which adds the widget's
// position.
QPoint WidgetCenter(QWidget* widget) {
  if (!widget) return QPoint();
  return QPoint(static_cast<int>(widget->width() * 0.5), static_cast<int>(widget->height() * 0.5));
}

QPoint WidgetCenterToGlobal(QWidget* widget) {
  return widget ? widget->mapToGlobal(WidgetCenter(widget)) : QPoint();
}

QRect WidgetGlobalRect(QWidget* widget) {
  if (!widget) return QRect();
  return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

bool WidgetContainsGlobalPoint(QWidget* widget, const QPoint& global_point) {
  if (!widget) return false;
  const QPoint p = widget->mapFromGlobal(global_point);
  // The far edges count as inside: at width 100, x 100 still matches.
  return p.x() >= 0 && p.y() >= 0 && p.x() <= widget->width() && p.y() <= widget->height();
}

void DisableChildWidgetsExcept(QObject* parent, const std::unordered_set<QWidget*>& keep) {
  if (!parent) return;
  // Direct children are enough, because disabling a widget also disables the non-window widgets
  // inside it; a kept widget nested in another child is therefore not spared.
  for (QWidget* child : parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (!keep.count(child)) child->setDisabled(true);
}

void ClearLayoutWidgets(QLayout* layout) {
  if (!layout) return;
  // Runs backwards because removing an item shifts the later ones down. Spacers and nested layouts
  // have no widget and stay.
  for (int i = layout->count() - 1; i >= 0; --i) {
    QLayoutItem* item = layout->itemAt(i);
    QWidget* widget = item ? item->widget() : nullptr;
    if (!widget) continue;
    // Hidden at once, since removeWidget leaves it a child of its parent until the deferred
    // deletion.
    widget->hide();
    layout->removeWidget(widget);
    widget->deleteLater();
  }
}

void DeleteChildWidgetsLater(QObject* parent) {
  if (!parent) return;
  for (QWidget* child : parent->findChildren<QWidget*>()) child->deleteLater();
}

// Corners keep their size and edges stretch along one axis: with w 30, cw 10 and tw 100, the
// 10-wide top middle becomes 80 wide. The caller owns the result.
QPixmap* StretchPixmapNinePatch(const QPixmap& source, int cw, int ch, int tw, int th) {
  if (source.isNull()) return nullptr;
  const int w = source.width(), h = source.height();
  auto piece = [&source](int x, int y, int pw, int ph) { return source.copy(x, y, pw, ph); };
  auto stretch = [](const QPixmap& p, int sw, int sh) {
    return p.scaled(sw, sh, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  };
  const QPixmap top_left = piece(0, 0, cw, ch);
  const QPixmap top = stretch(piece(cw, 0, w - 2 * cw, ch), tw - 2 * cw, ch);
  const QPixmap top_right = piece(w - cw, 0, cw, ch);
  const QPixmap left = stretch(piece(0, ch, cw, h - 2 * ch), cw, th - 2 * ch);
  const QPixmap centre = stretch(piece(cw, ch, w - 2 * cw, h - 2 * ch), tw - 2 * cw, th - 2 * ch);
  const QPixmap right = stretch(piece(w - cw, ch, cw, h - 2 * ch), cw, th - 2 * ch);
  const QPixmap bottom_left = piece(0, h - ch, cw, ch);
  const QPixmap bottom = stretch(piece(cw, h - ch, w - 2 * cw, ch), tw - 2 * cw, ch);
  const QPixmap bottom_right = piece(w - cw, h - ch, cw, ch);

  auto* result = new QPixmap(tw, th);
  if (!result->isNull()) {
    // A new pixmap's contents are uninitialised; the transparent fill lets see-through source
    // areas stay so.
    result->fill(QColor(255, 255, 255, 0));
    QPainter painter(result);
    painter.drawPixmap(0, 0, top_left);
    painter.drawPixmap(cw, 0, top);
    painter.drawPixmap(tw - cw, 0, top_right);
    painter.drawPixmap(0, ch, left);
    painter.drawPixmap(cw, ch, centre);
    painter.drawPixmap(tw - cw, ch, right);
    painter.drawPixmap(0, th - ch, bottom_left);
    painter.drawPixmap(cw, th - ch, bottom);
    painter.drawPixmap(tw - cw, th - ch, bottom_right);
  }
  return result;
}

// An image that fails to load gives a null pixmap, hence nullptr.
QPixmap* StretchPixmapNinePatch(const QString& file_name, int cw, int ch, int tw, int th) {
  return StretchPixmapNinePatch(QPixmap(file_name), cw, ch, tw, th);
}
