#include "courseware/whiteboard/draw_unit.h"

#include <QImage>
#include <QLineF>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

QRect UsableCanvas(const QRect& canvas) {
  if (canvas.width() <= 0 || canvas.height() <= 0)
    return QRect(0, 0, DrawUnit::kFallbackWidth, DrawUnit::kFallbackHeight);
  return canvas;
}

bool OnCanvas(const QRect& canvas, const QPoint& p) { return canvas.contains(p, false); }

}  // namespace

DrawUnit::DrawUnit(const QRect& canvas) : canvas_(UsableCanvas(canvas)), dirty_rect_(canvas_) {}

DrawUnit::~DrawUnit() = default;

bool DrawUnit::AddPoint(const QPoint& p) {
  if (!OnCanvas(canvas_, p)) return false;
  if (!points_.empty()) {
    const QPointF last = ToPixels(points_.back());
    if (std::fabs(p.x() - last.x()) < 1 && std::fabs(p.y() - last.y()) < 1) return false;
  }
  points_.emplace_back(double(p.x()) / canvas_.width(), double(p.y()) / canvas_.height());
  return true;
}

QPoint DrawUnit::LastPoint() const {
  if (points_.empty()) return QPoint(-1, -1);
  return ToPixels(points_.back()).toPoint();
}

void DrawUnit::ResetRender() { rendered_count_ = 0; }

void DrawUnit::RenderFitted(QImage* image, bool incremental) {
  if (!image) return;
  if (image->width() > 0 && image->height() > 0)
    canvas_ = QRect(0, 0, image->width(), image->height());
  Render(image, incremental);
}

void DrawUnit::UpdateDirtyRect(const std::vector<QPointF>& points, int margin) {
  for (const QPointF& p : points) {
    const int x = static_cast<int>(p.x());
    const int y = static_cast<int>(p.y());
    const QRect box(x - margin, y - margin, 2 * margin, 2 * margin);
    dirty_rect_ = dirty_rect_.isEmpty() ? box : dirty_rect_.united(box);
  }
  if (dirty_rect_.isEmpty()) return;
  if (dirty_rect_.left() < 0) dirty_rect_.setLeft(0);
  if (dirty_rect_.top() < 0) dirty_rect_.setTop(0);
}

QPointF DrawUnit::ToPixels(const QPointF& fraction) const {
  return QPointF(fraction.x() * canvas_.width(), fraction.y() * canvas_.height());
}

QPointF DrawUnit::ClampToCanvas(const QPointF& p) const {
  return QPointF(std::min<double>(std::max<double>(p.x(), canvas_.left()), canvas_.right()),
                 std::min<double>(std::max<double>(p.y(), canvas_.top()), canvas_.bottom()));
}

int DrawUnit::FirstSegment(bool incremental) const {
  return incremental && rendered_count_ >= 1 ? rendered_count_ : 1;
}

// ---- pen ----

DrawUnitPen::DrawUnitPen(const QPoint& start, const QRect& canvas) : DrawUnit(canvas) {
  if (OnCanvas(canvas_, start)) AddPoint(start);
}

void DrawUnitPen::Render(QPaintDevice* device, bool incremental) {
  dirty_rect_ = QRect();
  const int count = PointCount();
  const int first = FirstSegment(incremental);
  std::vector<QPointF> noted;
  if (first < count && device) {
    QPainter painter(device);
    QPen pen(colour_, kPenWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setRenderHint(QPainter::Antialiasing, true);
    noted.reserve(count - first + 1);
    for (int i = first; i < count; ++i) {
      const QPointF a = ToPixels(points_[i - 1]);
      DrawSegment(painter, a, ToPixels(points_[i]));
      noted.push_back(a);
    }
  }
  if (count > 0) noted.push_back(ToPixels(points_.back()));
  rendered_count_ = count;
  UpdateDirtyRect(noted, kDirtyMargin);
}

void DrawUnitPen::DrawSegment(QPainter& painter, const QPointF& a, const QPointF& b) const {
  painter.drawLine(QLineF(ClampToCanvas(a), ClampToCanvas(b)));
}

// ---- eraser ----

DrawUnitErase::DrawUnitErase(const QPoint& start, const QRect& canvas) : DrawUnit(canvas) {
  if (OnCanvas(canvas_, start)) AddPoint(start);
}

int DrawUnitErase::RadiusFor(int canvas_height) {
  // At least 1: a radius of 0 would give a step of 0 and an endless sweep.
  return std::max(1, static_cast<int>(canvas_height * 0.05));
}

void DrawUnitErase::Render(QPaintDevice* device, bool incremental) {
  dirty_rect_ = QRect();
  const int count = PointCount();
  const int first = FirstSegment(incremental);
  std::vector<QPointF> noted;
  std::vector<QPointF> centres;
  if (first < count && device) {
    QPainter painter(device);
    const QColor clear(255, 255, 255, 0);
    painter.setPen(QPen(QBrush(clear, Qt::SolidPattern), 1.0, Qt::SolidLine, Qt::SquareCap,
                        Qt::BevelJoin));
    painter.setBrush(QBrush(clear, Qt::SolidPattern));
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    for (int i = first; i < count; ++i) {
      const QPointF a = ToPixels(points_[i - 1]);
      EraseSegment(painter, a, ToPixels(points_[i]), &centres);
      noted.push_back(a);
    }
  }
  if (count > 0) noted.push_back(ToPixels(points_.back()));
  rendered_count_ = count;
  UpdateDirtyRect(noted, radius_ + 5);
  UpdateDirtyRect(centres, radius_ + 5);
}

void DrawUnitErase::EraseSegment(QPainter& painter, const QPointF& a, const QPointF& b,
                                 std::vector<QPointF>* centres) {
  const QPointF ca = ClampToCanvas(a);
  const QPointF cb = ClampToCanvas(b);
  const double d = QLineF(a, b).length();
  if (d == 0) return;
  radius_ = RadiusFor(canvas_.bottom() - canvas_.top() + 1);
  const int r = radius_;
  const double step = r / d;
  auto disc = [&](const QPointF& c) {
    painter.drawEllipse(
        QRect(static_cast<int>(c.x() - r), static_cast<int>(c.y() - r), 2 * r, 2 * r));
    centres->push_back(c);
  };
  disc(a);
  for (double t = step; t < 1; t += step) disc((1 - t) * cb + t * ca);
  disc(b);
}
