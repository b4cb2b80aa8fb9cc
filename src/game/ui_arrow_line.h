#pragma once

#include <QColor>
#include <QPoint>
#include <QWidget>

#include <memory>

namespace game {

// An arrow from start to end (the chess layer's last-move arrow): a shaft up to the base
// of a right-angled head whose two sides are headLength long.
class UIArrowLine : public QWidget {
  Q_OBJECT

 public:
  explicit UIArrowLine(QWidget* parent = nullptr);
  ~UIArrowLine() override;

  // Both points in global coordinates.
  void SetPoints(const QPoint& start, const QPoint& end);
  // Repaints only when the style changes.
  void SetPenStyle(int style);

  const QPoint* start() const { return start_.get(); }
  const QPoint* end() const { return end_.get(); }
  QPoint headLeft() const { return head_left_; }
  QPoint headRight() const { return head_right_; }
  int penStyle() const { return pen_style_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void UpdateHead();

  std::unique_ptr<QPoint> start_;
  std::unique_ptr<QPoint> end_;
  QColor colour_ = QColor(245, 183, 95, 255);
  int pen_width_ = 8;
  int pen_style_ = Qt::SolidLine;
  int head_length_ = 15;
  QPoint head_left_;
  QPoint head_right_;
};

}  // namespace game
