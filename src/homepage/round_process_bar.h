#pragma once

#include <QProgressBar>

#include <cstdint>

class QLabel;

// The demand tile's countdown ring (58 x 58): an orange arc over two grey rings, a full
// turn standing for 24 hours, with "剩余" and the time left inside. The time text is
// rewritten only when a minute value falls (or under a minute, every second), and the
// ring repainted only when its arc moves, so a page of tiles ticking each second repaints
// little.
class RoundProcessBar : public QProgressBar {
  Q_OBJECT

 public:
  explicit RoundProcessBar(QWidget* parent = nullptr);
  ~RoundProcessBar() override;

  void SetTime(int64_t seconds, bool force);
  void SetSeconds(int64_t seconds);

  // "HH:MM" while a whole minute is left in the hour, else "MM:SS" with the seconds
  // padded by a space (the seconds are those within the hour).
  static QString TimeText(int hoursPart, int minutesPart, int secondsInHour);
  // The arc's span in sixteenths of a degree.
  static int SpanOf(int64_t secondsLeft);

  int64_t secondsLeft() const { return secondsLeft_; }
  QLabel* timeLabel() const { return timeLabel_; }

 public slots:
  // `step` in milliseconds, whole seconds taken off.
  void changeCurrentTime(int step);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // One painter for the ring's whole life rather than one per paint.
  QPainter* painter_ = nullptr;
  int64_t secondsLeft_ = 86400;
  int hoursPart_ = 0;
  int minutesPart_ = 0;
  int secondsInHour_ = 0;
  QLabel* titleLabel_ = nullptr;
  QLabel* timeLabel_ = nullptr;
};
