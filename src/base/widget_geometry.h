#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

#include <unordered_set>

class QLayout;
class QObject;
class QPixmap;
class QWidget;

// Placing widgets relative to others or to points. An anchor (ax, ay) is a pair of
// fractions of a widget's width and height: (0, 0) top-left, (0.5, 0.5) centre.

// Centres widget over target (mapped into widget's parent for a child widget; a top-level
// window, owned or not, is placed on the screen).
void CenterWidgetOn(QWidget* widget, QWidget* target);
// Puts widget's top-left corner on target's top-left corner.
void MoveWidgetToWidgetOrigin(QWidget* widget, QWidget* target);
// Moves widget so that its anchor lies on point (parent coordinates).
void MoveWidgetAnchorTo(QWidget* widget, const QPoint& point, double ax, double ay);
void MoveWidgetCenterTo(QWidget* widget, const QPoint& point);
// The anchor point in the parent's coordinates.
QPoint WidgetAnchorPoint(QWidget* widget, double ax, double ay);
QPoint WidgetCenter(QWidget* widget);  // own coordinates
QPoint WidgetCenterToGlobal(QWidget* widget);
QRect WidgetGlobalRect(QWidget* widget);
// Edges included.
bool WidgetContainsGlobalPoint(QWidget* widget, const QPoint& global_point);

// The nine fixed anchors.
inline void MoveWidgetTopLeftTo(QWidget* w, const QPoint& p) { MoveWidgetAnchorTo(w, p, 0, 0); }
inline void MoveWidgetTopCenterTo(QWidget* w, const QPoint& p) { MoveWidgetAnchorTo(w, p, 0.5, 0); }
inline void MoveWidgetTopRightTo(QWidget* w, const QPoint& p) { MoveWidgetAnchorTo(w, p, 1, 0); }
inline void MoveWidgetLeftCenterTo(QWidget* w, const QPoint& p) { MoveWidgetAnchorTo(w, p, 0, 0.5); }
inline void MoveWidgetRightCenterTo(QWidget* w, const QPoint& p) { MoveWidgetAnchorTo(w, p, 1, 0.5); }
inline void MoveWidgetBottomLeftTo(QWidget* w, const QPoint& p) { MoveWidgetAnchorTo(w, p, 0, 1); }
inline void MoveWidgetBottomCenterTo(QWidget* w, const QPoint& p) { MoveWidgetAnchorTo(w, p, 0.5, 1); }
inline void MoveWidgetBottomRightTo(QWidget* w, const QPoint& p) { MoveWidgetAnchorTo(w, p, 1, 1); }
QPoint WidgetTopLeft(QWidget* widget);
inline QPoint WidgetTopCenter(QWidget* w) { return WidgetAnchorPoint(w, 0.5, 0); }
inline QPoint WidgetTopRight(QWidget* w) { return WidgetAnchorPoint(w, 1, 0); }
inline QPoint WidgetLeftCenter(QWidget* w) { return WidgetAnchorPoint(w, 0, 0.5); }
inline QPoint WidgetCenterPoint(QWidget* w) { return WidgetAnchorPoint(w, 0.5, 0.5); }
inline QPoint WidgetRightCenter(QWidget* w) { return WidgetAnchorPoint(w, 1, 0.5); }
inline QPoint WidgetBottomLeft(QWidget* w) { return WidgetAnchorPoint(w, 0, 1); }
inline QPoint WidgetBottomCenter(QWidget* w) { return WidgetAnchorPoint(w, 0.5, 1); }
inline QPoint WidgetBottomRight(QWidget* w) { return WidgetAnchorPoint(w, 1, 1); }

// Disables every direct child widget of parent that is not in keep.
void DisableChildWidgetsExcept(QObject* parent, const std::unordered_set<QWidget*>& keep);
// Hides, removes and deletes (later) every widget of the layout; spacers and nested
// layouts stay.
void ClearLayoutWidgets(QLayout* layout);
// deleteLater on every descendant widget.
void DeleteChildWidgetsLater(QObject* parent);

// A width x height copy of a framed picture: corners of corner_width x corner_height
// keep their size, edges and centre are stretched. The caller owns the result; null
// for a null source.
QPixmap* StretchPixmapNinePatch(const QPixmap& source, int corner_width, int corner_height,
                                int width, int height);
QPixmap* StretchPixmapNinePatch(const QString& file_name, int corner_width, int corner_height,
                                int width, int height);
