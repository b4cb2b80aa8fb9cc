#pragma once

#include <QColor>
#include <QPoint>
#include <QPointF>
#include <QRect>

#include <vector>

class QImage;
class QPaintDevice;
class QPainter;

// One continuous whiteboard stroke. Points are kept as fractions of the canvas they
// were drawn on, so the stroke can be drawn again at any size: RenderFitted makes the
// canvas the target image's own. Every render records the rectangle it touched (its
// dirty rectangle), so the owner repaints only that. An incremental render draws only
// the segments added since the previous render.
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
  QRect GetDirtyRect() const { return dirty_rect_; }
  void SetColor(const QColor& colour) { colour_ = colour; }
  QColor GetColor() const { return colour_; }
  QRect GetCanvas() const { return canvas_; }
  int PointCount() const { return static_cast<int>(points_.size()); }

 protected:
  // Widens the dirty rectangle by a 2m square around each point (truncated); the left
  // and top edges are then kept at 0 or more.
  void UpdateDirtyRect(const std::vector<QPointF>& points, int margin);
  QPointF ToPixels(const QPointF& fraction) const;
  QPointF ClampToCanvas(const QPointF& p) const;
  // The segments a render draws: [first, PointCount()), segment i joins i-1 and i.
  int FirstSegment(bool incremental) const;

  QColor colour_ = Qt::black;
  QRect canvas_;
  QRect dirty_rect_;
  std::vector<QPointF> points_;
  int rendered_count_ = 0;
};

// An antialiased pen line of 1.5 px in the unit's colour.
class DrawUnitPen : public DrawUnit {
 public:
  static constexpr double kPenWidth = 1.5;
  static constexpr int kDirtyMargin = 5;

  DrawUnitPen(const QPoint& start, const QRect& canvas);
  int Type() const override { return 1; }
  void Render(QPaintDevice* device, bool incremental) override;

 private:
  void DrawSegment(QPainter& painter, const QPointF& a, const QPointF& b) const;
};

// Clears the pixels under a row of discs (radius 5 % of the canvas height, at least 1)
// to transparent, whatever side drew them.
class DrawUnitErase : public DrawUnit {
 public:
  DrawUnitErase(const QPoint& start, const QRect& canvas);
  int Type() const override { return 2; }
  void Render(QPaintDevice* device, bool incremental) override;
  int GetRadius() const { return radius_; }
  // The radius on a canvas of this height.
  static int RadiusFor(int canvas_height);

 private:
  void EraseSegment(QPainter& painter, const QPointF& a, const QPointF& b,
                    std::vector<QPointF>* centres);

  int radius_ = 0;
};
