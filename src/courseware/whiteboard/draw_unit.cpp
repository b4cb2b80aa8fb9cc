/*
 * Models one pen or eraser stroke as a list of points and paints it at different canvas sizes.
 * Points are stored as fractions: AddPoint divides by the canvas size and ToPixels multiplies by
 * the current one. Rendering runs from Render through RenderSegments to the subclass's
 * PaintSegments, which notes the points it touched; UpdateDirtyRect turns those into the changed
 * area. Segment i joins points i-1 and i, so numbering starts at 1, and rendered_count_ lets an
 * incremental render draw just the new segments.
 */
#include "courseware/whiteboard/draw_unit.h"

#include <QImage>
#include <QLineF>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

// AddPoint divides by the canvas size, so an empty canvas is replaced by the fallback size.
QRect UsableCanvas(const QRect& canvas) {
  if (canvas.width() <= 0 || canvas.height() <= 0)
    return QRect(0, 0, DrawUnit::kFallbackWidth, DrawUnit::kFallbackHeight);
  return canvas;
}

bool OnCanvas(const QRect& canvas, const QPoint& p) { return canvas.contains(p, false); }

}  // namespace

DrawUnit::DrawUnit(const QRect& canvas) : canvas_(UsableCanvas(canvas)), dirty_rect_(canvas_) {
  // Only uniqueness matters for the serial, so relaxed ordering is enough even when units are made
  // on several threads.
  static std::atomic<uint64_t> next_serial{1};
  serial_ = next_serial.fetch_add(1, std::memory_order_relaxed);
}

DrawUnit::~DrawUnit() = default;

bool DrawUnit::AddPoint(const QPoint& p) {
  if (!OnCanvas(canvas_, p)) return false;
  if (!points_.empty()) {
    const QPointF last = ToPixels(points_.back());
    if (std::fabs(p.x() - last.x()) < 1 && std::fabs(p.y() - last.y()) < 1) return false;
  }
  // Counted before the push, while points_.back() is still the previous point; afterwards the
  // segment length would come out as 0.
  work_ += WorkOfPoint(p);
  const QPointF fraction(double(p.x()) / canvas_.width(), double(p.y()) / canvas_.height());
  points_.push_back(fraction);
  min_fraction_ = QPointF(std::min(min_fraction_.x(), fraction.x()),
                          std::min(min_fraction_.y(), fraction.y()));
  max_fraction_ = QPointF(std::max(max_fraction_.x(), fraction.x()),
                          std::max(max_fraction_.y(), fraction.y()));
  return true;
}

int64_t DrawUnit::WorkOfPoint(const QPoint& p) const {
  if (points_.empty()) return kPointWork;
  const QPointF last = ToPixels(points_.back());
  return kPointWork + SegmentWork(std::hypot(p.x() - last.x(), p.y() - last.y()));
}

QPoint DrawUnit::LastPoint() const {
  if (points_.empty()) return QPoint(-1, -1);
  return ToPixels(points_.back()).toPoint();
}

void DrawUnit::ResetRender() { rendered_count_ = 0; }

void DrawUnit::RenderFitted(QImage* image, bool incremental) {
  if (!image) return;
  // The canvas keeps the image's size after the call, so later points are checked against it and
  // divided by it. A stored 0.5 lands on x 400 in an 800 pixel wide image and on 200 in a 400
  // pixel one.
  if (image->width() > 0 && image->height() > 0)
    canvas_ = QRect(0, 0, image->width(), image->height());
  Render(image, incremental);
}

int DrawUnit::RedrawFrom(QImage* image, QPainter& painter, int from, int end) {
  if (!image || image->width() <= 0 || image->height() <= 0) return 0;
  // With 5 points, from 0 and end 10 become segments 1 to 4, and 4 is returned. rendered_count_
  // and the dirty rect are left alone, so incremental rendering is not disturbed.
  const int first = std::max(1, from);
  const int last = std::min(end, PointCount());
  if (first >= last) return 0;
  canvas_ = QRect(0, 0, image->width(), image->height());
  std::vector<QPointF> unused;
  PaintSegments(painter, first, last, &unused);
  return last - first;
}

QRect DrawUnit::InkBounds(const QSize& canvas) const {
  if (points_.empty() || canvas.isEmpty()) return QRect();
  // Edges are rounded outwards, then widened by the margin: an eraser spanning fractions 0.25 to
  // 0.5 across an 800 x 600 canvas has margin 35 and covers x 165 to 435.
  const int m = InkMargin(canvas.height());
  const int left = static_cast<int>(std::floor(min_fraction_.x() * canvas.width())) - m;
  const int top = static_cast<int>(std::floor(min_fraction_.y() * canvas.height())) - m;
  const int right = static_cast<int>(std::ceil(max_fraction_.x() * canvas.width())) + m;
  const int bottom = static_cast<int>(std::ceil(max_fraction_.y() * canvas.height())) + m;
  return QRect(QPoint(left, top), QPoint(right, bottom));
}

void DrawUnit::RenderSegments(QPaintDevice* device, bool incremental,
                              std::vector<QPointF>* noted) {
  dirty_rect_ = QRect();
  const int count = PointCount();
  const int first = FirstSegment(incremental);
  if (first < count && device) {
    QPainter painter(device);
    noted->reserve(count - first + 1);
    PaintSegments(painter, first, count, noted);
  }
  // PaintSegments notes the start of each segment, so the end of the last one is added here. A
  // lone point paints nothing but still enters the dirty rect.
  if (count > 0) noted->push_back(ToPixels(points_.back()));
  rendered_count_ = count;
}

void DrawUnit::UpdateDirtyRect(const std::vector<QPointF>& points, int margin) {
  for (const QPointF& p : points) {
    const int x = static_cast<int>(p.x());
    const int y = static_cast<int>(p.y());
    const QRect box(x - margin, y - margin, 2 * margin, 2 * margin);
    dirty_rect_ = dirty_rect_.isEmpty() ? box : dirty_rect_.united(box);
  }
  if (dirty_rect_.isEmpty()) return;
  // Moves the edge without shifting the box: a left of -25 with width 70 becomes 0 with width 45.
  // Right and bottom are not clipped.
  if (dirty_rect_.left() < 0) dirty_rect_.setLeft(0);
  if (dirty_rect_.top() < 0) dirty_rect_.setTop(0);
}

QPointF DrawUnit::ToPixels(const QPointF& fraction) const {
  return QPointF(fraction.x() * canvas_.width(), fraction.y() * canvas_.height());
}

QPointF DrawUnit::ClampToCanvas(const QPointF& p) const {
  // QRect::right() is the last pixel, left + width - 1. A point at 799 of 800 maps to 399.5 on a
  // 400 wide canvas and is pulled back to 399.
  return QPointF(std::min<double>(std::max<double>(p.x(), canvas_.left()), canvas_.right()),
                 std::min<double>(std::max<double>(p.y(), canvas_.top()), canvas_.bottom()));
}

int DrawUnit::FirstSegment(bool incremental) const {
  // After 3 rendered points, segments 1 and 2 are done, so the next incremental pass starts at 3.
  return incremental && rendered_count_ >= 1 ? rendered_count_ : 1;
}

// ---- pen ----

DrawUnitPen::DrawUnitPen(const QPoint& start, const QRect& canvas) : DrawUnit(canvas) {
  if (OnCanvas(canvas_, start)) AddPoint(start);
}

void DrawUnitPen::Render(QPaintDevice* device, bool incremental) {
  std::vector<QPointF> noted;
  RenderSegments(device, incremental, &noted);
  UpdateDirtyRect(noted, kDirtyMargin);
}

void DrawUnitPen::PaintSegments(QPainter& painter, int first, int end,
                                std::vector<QPointF>* noted) {
  // The painter may come from an eraser: every setting is made here.
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter.setPen(QPen(colour_, kPenWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  painter.setRenderHint(QPainter::Antialiasing, true);
  for (int i = first; i < end; ++i) {
    const QPointF a = ToPixels(points_[i - 1]);
    DrawSegment(painter, a, ToPixels(points_[i]));
    noted->push_back(a);
  }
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

int DrawUnitErase::InkMargin(int canvas_height) const { return RadiusFor(canvas_height) + 5; }

int64_t DrawUnitErase::SegmentWork(double length) const {
  // EraseSegment's discs: one at each end and one every radius between.
  const int r = RadiusFor(canvas_.height());
  // At radius 30 a length of 100 gives 2 + 3 = 5 discs, each counted as its 60 x 60 square.
  const int64_t discs = 2 + static_cast<int64_t>(length / r);
  return discs * (4LL * r * r) / kDiscPixelsPerWork;
}

void DrawUnitErase::Render(QPaintDevice* device, bool incremental) {
  std::vector<QPointF> noted;
  RenderSegments(device, incremental, &noted);
  // radius_ is read after painting because EraseSegment sets it for the current canvas.
  UpdateDirtyRect(noted, radius_ + 5);
}

void DrawUnitErase::PaintSegments(QPainter& painter, int first, int end,
                                  std::vector<QPointF>* noted) {
  const QColor clear(255, 255, 255, 0);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(
      QPen(QBrush(clear, Qt::SolidPattern), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
  painter.setBrush(QBrush(clear, Qt::SolidPattern));
  // Clear mode makes the covered pixels transparent whatever the brush colour, and it stays set on
  // the painter afterwards.
  painter.setCompositionMode(QPainter::CompositionMode_Clear);
  for (int i = first; i < end; ++i) {
    const QPointF a = ToPixels(points_[i - 1]);
    EraseSegment(painter, a, ToPixels(points_[i]), noted);
    noted->push_back(a);
  }
}

void DrawUnitErase::EraseSegment(QPainter& painter, const QPointF& a, const QPointF& b,
                                 std::vector<QPointF>* centres) {
  const QPointF ca = ClampToCanvas(a);
  const QPointF cb = ClampToCanvas(b);
  const double d = QLineF(a, b).length();
  // Has to leave before step, which divides by this length.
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
  // Centres one radius apart overlap, so the sweep has no gaps. t counts from b towards a: at
  // radius 30 and length 100 it takes 0.3, 0.6 and 0.9.
  for (double t = step; t < 1; t += step) disc((1 - t) * cb + t * ca);
  disc(b);
}
