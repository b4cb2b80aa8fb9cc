#pragma once

#include <QColor>
#include <QPoint>
#include <QWidget>

#include <map>

namespace game {

// Orders points by x, then y.
struct QPointLess {
  bool operator()(const QPoint& a, const QPoint& b) const {
    return a.x() != b.x() ? a.x() < b.x() : a.y() < b.y();
  }
};
using MarkerMap = std::map<QPoint, QColor, QPointLess>;

// Filled circles of one radius on the target points of the selected chess piece.
class UIChessPathMarkerLayer : public QWidget {
  Q_OBJECT

 public:
  explicit UIChessPathMarkerLayer(QWidget* parent = nullptr);
  // Points in global coordinates; of two that land on one widget point the first stays.
  void SetMarkers(const MarkerMap& markers);
  const MarkerMap& markers() const { return markers_; }
  int radius() const { return radius_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  MarkerMap markers_;
  int radius_ = 8;
};

}  // namespace game
