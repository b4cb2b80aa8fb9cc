/*
 * Draws a countdown ring and its text. SetTime splits the time into parts for the label and hands
 * it to SetSeconds, which deals only with the arc; changeCurrentTime goes through SetSeconds
 * alone, so it leaves the label as it was. Both paths share secondsLeft_, which paintEvent draws
 * in place of QProgressBar's own value and look.
 */
#include "homepage/round_process_bar.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int64_t kFullTurnSeconds = 86400;
const char kLabelStyle[] = "QLabel{font-size:12px;color:#fe9400}";
}  // namespace

RoundProcessBar::RoundProcessBar(QWidget* parent) : QProgressBar(parent) {
  painter_ = new QPainter;
  titleLabel_ = new QLabel(QStringLiteral("剩余"), this);
  titleLabel_->move(17, 12);
  timeLabel_ = new QLabel(this);
  timeLabel_->move(14, 27);
  timeLabel_->setFixedWidth(31);
  for (QLabel* label : {titleLabel_, timeLabel_}) {
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QLatin1String(kLabelStyle));
  }
  titleLabel_->adjustSize();
  titleLabel_->move((58 - titleLabel_->width()) / 2, 12);
}

RoundProcessBar::~RoundProcessBar() { delete painter_; }

QString RoundProcessBar::TimeText(int hoursPart, int minutesPart, int secondsInHour) {
  if (minutesPart > 0) return QString::asprintf("%02d:%02d", hoursPart, minutesPart);
  return QString::asprintf("%02d:%2d", minutesPart, secondsInHour);
}

int RoundProcessBar::SpanOf(int64_t secondsLeft) {
  // The division is done in double, since an integer one would give 0 for less than a day. 21600 s
  // is a quarter of 86400, so 0.25 * 5760 = 1440, a quarter turn.
  return static_cast<int>(static_cast<double>(secondsLeft) / kFullTurnSeconds * 360 * 16);
}

void RoundProcessBar::SetTime(int64_t seconds, bool force) {
  // The old minute is read before it is overwritten, for the test below. 3725 s splits into hour 1
  // and 125 s within it, so minute 2 and the text 01:02. A larger time needs force to be sure of a
  // new text.
  const int old = minutesPart_;
  SetSeconds(seconds);
  hoursPart_ = static_cast<int>(seconds / 3600);
  secondsInHour_ = static_cast<int>(seconds - 3600LL * hoursPart_);
  minutesPart_ = secondsInHour_ / 60;
  if (force || minutesPart_ < old || secondsInHour_ == 0 || minutesPart_ < 1)
    timeLabel_->setText(TimeText(hoursPart_, minutesPart_, secondsInHour_));
}

void RoundProcessBar::SetSeconds(int64_t seconds) {
  // The arc moves a sixteenth of a degree every quarter minute: a page of rings ticking
  // each second repaints a ring only when its arc has moved.
  const bool moved = SpanOf(seconds) != SpanOf(secondsLeft_);
  // Stored even when the arc has not moved; otherwise one-second steps would be lost and the
  // countdown would stand still.
  secondsLeft_ = seconds;
  if (moved) update();
}

void RoundProcessBar::changeCurrentTime(int step) { SetSeconds(secondsLeft_ - step / 1000); }

void RoundProcessBar::paintEvent(QPaintEvent*) {
  if (!painter_->begin(this)) return;
  painter_->setRenderHint(QPainter::Antialiasing);
  painter_->setRenderHint(QPainter::TextAntialiasing);

  painter_->save();
  auto ring = [this](const QRectF& outer, const QRectF& inner, const QColor& color) {
    QPainterPath outside;
    outside.addEllipse(outer);
    QPainterPath inside;
    inside.addEllipse(inner);
    painter_->setPen(QPen(color, 1));
    painter_->setBrush(color);
    painter_->drawPath(outside.subtracted(inside));
  };
  ring(QRectF(1, 1, 56, 56), QRectF(4, 4, 50, 50), QColor(0xbb, 0xbb, 0xbb));
  ring(QRectF(4, 4, 50, 50), QRectF(7, 7, 44, 44), QColor(0xdd, 0xdd, 0xdd));
  painter_->restore();

  painter_->save();
  const QColor orange(0xfe, 0x94, 0x00);
  painter_->setPen(QPen(QBrush(orange), 3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
  painter_->setBrush(orange);
  // Angles are in sixteenths of a degree: 1440 is 90 degrees, twelve o'clock, and a positive span
  // runs counter-clockwise.
  painter_->drawArc(QRectF(2, 2, 54, 54), 1440, SpanOf(secondsLeft_));
  painter_->restore();
  // The painter outlives this paint, so it must be ended here before the next begin can succeed.
  painter_->end();
}
