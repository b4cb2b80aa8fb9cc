/*
 * Paints coloured dots at points handed over in global coordinates. SetMarkers replaces the whole
 * set and maps it into the widget, and each paint draws what is held.
 */
#include "game/ui_chess_path_marker_layer.h"

#include <QPainter>

namespace game {

UIChessPathMarkerLayer::UIChessPathMarkerLayer(QWidget* parent) : QWidget(parent) {}

void UIChessPathMarkerLayer::SetMarkers(const MarkerMap& markers) {
  markers_.clear();
  for (const auto& entry : markers) markers_.emplace(mapFromGlobal(entry.first), entry.second);
  update();
}

void UIChessPathMarkerLayer::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  if (markers_.empty()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor current = markers_.begin()->second;
  painter.setPen(QPen(current, 2));
  painter.setBrush(QBrush(current, Qt::SolidPattern));
  for (const auto& entry : markers_) {
    // Points come in position order, not by colour, so pen and brush are changed whenever the
    // colour differs from the previous point's.
    if (entry.second != current) {
      current = entry.second;
      painter.setPen(QPen(current, 2));
      painter.setBrush(QBrush(current, Qt::SolidPattern));
    }
    painter.drawEllipse(entry.first, radius_, radius_);
  }
}

}  // namespace game
