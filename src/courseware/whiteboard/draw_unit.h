#pragma once

#include <QColor>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <vector>

class QImage;
class QPaintDevice;
class QPainter;

// One continuous whiteboard stroke. Points are kept as fractions of the canvas they
// were drawn on, so the stroke can be drawn again at any size: RenderFitted makes the
// canvas the target image's own. Every render records the rectangle it touched (its
// dirty rectangle), so the owner repaints only that. An incremental render draws only
// the segments added since the previous render. The unit also knows the pixels it can
// ever touch (InkBounds), so that an owner removing it redraws only those.
class DrawUnit {
 public:
  // The canvas every empty rectangle is replaced by.
  static constexpr int kFallbackWidth = 30;
  static constexpr int kFallbackHeight = 40;

  explicit DrawUnit(const QRect& canvas);
  virtual ~DrawUnit();
  DrawUnit(const DrawUnit&) = delete;
  DrawUnit& operator=(const DrawUnit&) = delete;

  // Appends p (pixels) when it lies on the canvas (edges included) and moved at least
  // one pixel in x or y from the last point.
  virtual bool AddPoint(const QPoint& p);
  // The last point in pixels of the current canvas, or (-1, -1) without points.
  virtual QPoint LastPoint() const;
  // The next incremental render draws the whole stroke.
  virtual void ResetRender();
  // 0 for the base, 1 for the pen, 2 for the eraser.
  virtual int Type() const { return 0; }
  virtual void Render(QPaintDevice* device, bool incremental) = 0;

  // Renders into the image with the canvas set to the image's size.
  void RenderFitted(QImage* image, bool incremental);
  // Draws the segments that join points from..end-1 (all of them from 0) with a
  // painter the caller opened on image (clipped as it wishes), the canvas set to the
  // image's size; the rendered count and the dirty rectangle stay as they are. Lets an
  // owner redraw one area of many units with one painter. Returns the segments drawn.
  int RedrawFrom(QImage* image, QPainter& painter, int from, int end);
  // Every pixel a render on a canvas of this size can change; empty without points.
  QRect InkBounds(const QSize& canvas) const;
  int RenderedCount() const { return rendered_count_; }
  QRect GetDirtyRect() const { return dirty_rect_; }
  void SetColor(const QColor& colour) { colour_ = colour; }
  QColor GetColor() const { return colour_; }
  QRect GetCanvas() const { return canvas_; }
  int PointCount() const { return static_cast<int>(points_.size()); }
  // What drawing the unit costs, in units of one pixel of pen line on the canvases its
  // points were added on: kPointWork per point plus what its segments cover (a pen
  // segment its length, an eraser segment its discs). Owners bound it, since a few long
  // segments, or an eraser's discs, cost as much as many short pen segments.
  int64_t Work() const { return work_; }
  // What AddPoint(p) would add to Work (whether or not it would take p).
  int64_t WorkOfPoint(const QPoint& p) const;
  // Unique among the units of the process, so owners can name a unit after it is gone.
  uint64_t Serial() const { return serial_; }
  static constexpr int64_t kPointWork = 8;

 protected:
  // Widens the dirty rectangle by a 2m square around each point (truncated); the left
  // and top edges are then kept at 0 or more.
  void UpdateDirtyRect(const std::vector<QPointF>& points, int margin);
  QPointF ToPixels(const QPointF& fraction) const;
  QPointF ClampToCanvas(const QPointF& p) const;
  // The segments a render draws: [first, PointCount()), segment i joins i-1 and i.
  int FirstSegment(bool incremental) const;
  // Draws segments [first, end) with the painter set up for this kind of unit; notes
  // each segment's first point and whatever else widens the dirty rectangle.
  virtual void PaintSegments(QPainter& painter, int first, int end,
                             std::vector<QPointF>* noted) = 0;
  // Pixels around a point that a segment through it can touch on a canvas this high.
  virtual int InkMargin(int canvas_height) const = 0;
  // The work of a segment of this length in pixels, beyond kPointWork.
  virtual int64_t SegmentWork(double length) const = 0;
  // Shared by both kinds: paints the segments the render is due, notes their points
  // and the last one, and updates the rendered count; the dirty rectangle is cleared.
  void RenderSegments(QPaintDevice* device, bool incremental, std::vector<QPointF>* noted);

  QColor colour_ = Qt::black;
  QRect canvas_;
  QRect dirty_rect_;
  std::vector<QPointF> points_;
  int rendered_count_ = 0;
  uint64_t serial_ = 0;
  int64_t work_ = 0;
  // The smallest and largest fractions of the points, for InkBounds.
  QPointF min_fraction_{1, 1};
  QPointF max_fraction_{0, 0};
};

// An antialiased pen line of 1.5 px in the unit's colour.
class DrawUnitPen : public DrawUnit {
 public:
  static constexpr double kPenWidth = 1.5;
  static constexpr int kDirtyMargin = 5;

  DrawUnitPen(const QPoint& start, const QRect& canvas);
  int Type() const override { return 1; }
  void Render(QPaintDevice* device, bool incremental) override;

 protected:
  void PaintSegments(QPainter& painter, int first, int end,
                     std::vector<QPointF>* noted) override;
  int InkMargin(int) const override { return kDirtyMargin; }
  int64_t SegmentWork(double length) const override { return static_cast<int64_t>(length); }

 private:
  void DrawSegment(QPainter& painter, const QPointF& a, const QPointF& b) const;
};

// Clears the pixels under a row of discs (radius 5 % of the canvas height, at least 1)
// to transparent, whatever side drew them.
class DrawUnitErase : public DrawUnit {
 public:
  // Disc pixels (of the square around it) cleared in the time of one pixel of pen line.
  static constexpr int kDiscPixelsPerWork = 256;

  DrawUnitErase(const QPoint& start, const QRect& canvas);
  int Type() const override { return 2; }
  void Render(QPaintDevice* device, bool incremental) override;
  int GetRadius() const { return radius_; }
  // The radius on a canvas of this height.
  static int RadiusFor(int canvas_height);

 protected:
  void PaintSegments(QPainter& painter, int first, int end,
                     std::vector<QPointF>* noted) override;
  int InkMargin(int canvas_height) const override;
  int64_t SegmentWork(double length) const override;

 private:
  void EraseSegment(QPainter& painter, const QPointF& a, const QPointF& b,
                    std::vector<QPointF>* centres);

  int radius_ = 0;
};
