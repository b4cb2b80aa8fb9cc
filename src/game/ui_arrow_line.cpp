/*
 * Draws an arrow between two points given in global coordinates. SetPoints maps them into the
 * widget, so the widget should be in place before the call, and UpdateHead works out the two back
 * corners of the head. paintEvent draws from these stored points, and draws no arrow while they
 * are unset or equal.
 */
#include "game/ui_arrow_line.h"

#include <QPainter>
#include <QPolygon>

#include <cmath>

namespace game {

namespace {
// Nearest integer, halves toward positive infinity.
int RoundHalfUp(double v) { return static_cast<int>(std::floor(v + 0.5)); }
}  // namespace

UIArrowLine::UIArrowLine(QWidget* parent) : QWidget(parent) {}
UIArrowLine::~UIArrowLine() = default;

void UIArrowLine::SetPoints(const QPoint& start, const QPoint& end) {
  if (!start_) start_ = std::make_unique<QPoint>();
  if (!end_) end_ = std::make_unique<QPoint>();
  *start_ = mapFromGlobal(start);
  *end_ = mapFromGlobal(end);
  UpdateHead();
  update();
}

void UIArrowLine::SetPenStyle(int style) {
  if (style == pen_style_) return;
  pen_style_ = style;
  update();
}

// Shortens the vector from tip to start to head_length_ and turns it 45 degrees each way. From
// (0,0) to (100,0) it becomes (-15,0), and the corners land on (90,-10) and (90,10) after
// truncation. Equal points return early, as their zero length would be a divisor.
void UIArrowLine::UpdateHead() {
  if (!start_ || !end_ || *start_ == *end_) return;
  const int vx0 = start_->x() - end_->x();
  const int vy0 = start_->y() - end_->y();
  const double scale = std::sqrt(static_cast<double>(head_length_ * head_length_) /
                                 static_cast<double>(vx0 * vx0 + vy0 * vy0));
  const int vx = RoundHalfUp(vx0 * scale);
  const int vy = RoundHalfUp(vy0 * scale);
  const double angle = 0.7853981633974483;
  const double c = std::cos(angle), s = std::sin(angle);
  head_left_ = *end_ + QPoint(static_cast<int>(vx * c - vy * s), static_cast<int>(vy * c + vx * s));
  head_right_ = *end_ + QPoint(static_cast<int>(vx * c + vy * s), static_cast<int>(vy * c - vx * s));
}

void UIArrowLine::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  if (!start_ || !end_ || *start_ == *end_) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPen pen(colour_, pen_width_, static_cast<Qt::PenStyle>(pen_style_));
  painter.setPen(pen);
  // The shaft ends at the middle of the head's base, so its wide stroke does not cover the tip.
  const QPoint middle(RoundHalfUp((head_left_.x() + head_right_.x()) * 0.5),
                      RoundHalfUp((head_left_.y() + head_right_.y()) * 0.5));
  painter.drawLine(*start_, middle);
  // A thin outline keeps the small head pointed. The painter holds its own copy of the pen, so it
  // must be set again.
  pen.setWidth(2);
  painter.setPen(pen);
  painter.setBrush(QBrush(colour_, Qt::SolidPattern));
  QPolygon head;
  head << *end_ << head_left_ << head_right_;
  painter.drawPolygon(head, Qt::WindingFill);
}

}  // namespace game
