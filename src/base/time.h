#pragma once

#include <cstdint>
#include <ctime>
#include <atomic>
#include <functional>

class CpuInfo;

namespace nbase {

// A span of time in microseconds (1 s = 1000000). Every delay and period is one.
class TimeDelta {
 public:
  static constexpr int64_t kMicrosecondsPerMillisecond = 1000;
  static constexpr int64_t kMicrosecondsPerSecond = 1000000;
  static constexpr int64_t kMicrosecondsPerMinute = 60000000;
  static constexpr int64_t kMicrosecondsPerHour = 3600000000LL;
  static constexpr int64_t kMicrosecondsPerDay = 86400000000LL;

  constexpr TimeDelta() = default;
  // Implicit on purpose: callers pass microsecond counts such as 180000 or 3000000.
  constexpr TimeDelta(int64_t microseconds) : delta_(microseconds) {}

  static constexpr TimeDelta FromMilliseconds(int64_t ms) {
    return TimeDelta(ms * kMicrosecondsPerMillisecond);
  }
  static constexpr TimeDelta FromSeconds(int64_t s) { return TimeDelta(s * kMicrosecondsPerSecond); }

  int64_t InDays() const { return delta_ / kMicrosecondsPerDay; }
  int64_t InHours() const { return delta_ / kMicrosecondsPerHour; }
  int64_t InMinutes() const { return delta_ / kMicrosecondsPerMinute; }
  int64_t InSeconds() const { return delta_ / kMicrosecondsPerSecond; }
  double InSecondsF() const { return static_cast<double>(delta_) / kMicrosecondsPerSecond; }
  int64_t InMilliseconds() const { return delta_ / kMicrosecondsPerMillisecond; }
  double InMillisecondsF() const {
    return static_cast<double>(delta_) / kMicrosecondsPerMillisecond;
  }
  int64_t InMillisecondsRoundedUp() const {
    return (delta_ + kMicrosecondsPerMillisecond - 1) / kMicrosecondsPerMillisecond;
  }
  constexpr int64_t InMicroseconds() const { return delta_; }

  constexpr TimeDelta operator+(TimeDelta o) const { return TimeDelta(delta_ + o.delta_); }
  constexpr TimeDelta operator-(TimeDelta o) const { return TimeDelta(delta_ - o.delta_); }
  constexpr bool operator==(TimeDelta o) const { return delta_ == o.delta_; }
  constexpr bool operator!=(TimeDelta o) const { return delta_ != o.delta_; }
  constexpr bool operator<(TimeDelta o) const { return delta_ < o.delta_; }
  constexpr bool operator<=(TimeDelta o) const { return delta_ <= o.delta_; }
  constexpr bool operator>(TimeDelta o) const { return delta_ > o.delta_; }
  constexpr bool operator>=(TimeDelta o) const { return delta_ >= o.delta_; }

 private:
  int64_t delta_ = 0;
};

// A wall-clock instant: microseconds since 1601-01-01 00:00:00 UTC. 0 means no time.
class Time {
 public:
  static constexpr int64_t kTimeTToMicrosecondsOffset = 11644473600000000LL;

  // The date record; every field an int.
  struct TimeStruct {
    int year_ = 0;          // four digits
    int month_ = 0;         // 1-12
    int day_of_week_ = 0;   // 0-6, 0 = Sunday
    int day_of_month_ = 0;  // 1-31
    int hour_ = 0;          // 0-23
    int minute_ = 0;        // 0-59
    int second_ = 0;        // 0-60
    int millisecond_ = 0;   // 0-999

    // Every field but the year lies in its range.
    bool IsValid() const;
  };

  constexpr Time() = default;
  constexpr explicit Time(int64_t us) : us_(us) {}
  // As FromTimeStruct with day of week 0; 0 when the fields name no instant.
  Time(bool is_local, int year, int month, int day_of_month, int hour, int minute, int second,
       int millisecond = 0);

  static Time Now();
  static Time FromTimeT(std::time_t tt);
  std::time_t ToTimeT() const;
  // File time: 100-nanosecond units since 1601.
  static Time FromFileTime(uint64_t file_time);
  // False (and `file_time` untouched) for a negative instant.
  bool ToFileTime(uint64_t* file_time) const;

  // The all-zero record when the instant cannot be converted (before 1601, out of range).
  TimeStruct ToTimeStruct(bool is_local) const;
  // 0 when the record names no instant (a field out of range, 30 February, ...). Each
  // field is taken modulo 2^16 first, as the system's 16-bit date record holds it.
  static Time FromTimeStruct(bool is_local, const TimeStruct& ts);

  constexpr int64_t ToInternalValue() const { return us_; }
  static constexpr Time FromInternalValue(int64_t us) { return Time(us); }
  constexpr bool is_null() const { return us_ == 0; }

  Time operator+(TimeDelta d) const { return Time(us_ + d.InMicroseconds()); }
  Time operator-(TimeDelta d) const { return Time(us_ - d.InMicroseconds()); }
  TimeDelta operator-(Time o) const { return TimeDelta(us_ - o.us_); }
  bool operator==(Time o) const { return us_ == o.us_; }
  bool operator!=(Time o) const { return us_ != o.us_; }
  bool operator<(Time o) const { return us_ < o.us_; }
  bool operator>(Time o) const { return us_ > o.us_; }

 private:
  int64_t us_ = 0;
};

// The source of the 32-bit millisecond counter under TimeTicks::Now. The counter wraps
// every 49.7 days; TimeTicks::Now carries the wraps.
class TickClock {
 public:
  virtual ~TickClock() = default;
  virtual uint32_t MillisecondCounter() = 0;
};

// A monotonic instant in microseconds for scheduling (delays, periods, time-outs).
class TimeTicks {
 public:
  constexpr TimeTicks() = default;
  constexpr explicit TimeTicks(int64_t us) : ticks_(us) {}

  // The wrap-protected millisecond clock, in microseconds. Every delay reads this clock.
  static TimeTicks Now();
  // A microsecond clock when one is trusted on this processor, else Now.
  static TimeTicks HighResNow();
  static bool IsHighResClockInUse();
  // False on processors whose counter is not trusted (AMD family 15).
  static bool IsHighResClockTrustedOn(const CpuInfo& cpu);

  // Replaces the millisecond counter (null restores the system's) and restarts the wrap
  // accounting. For tests: they drive delays with a ManualTickClock instead of sleeping.
  static void SetClockForTesting(TickClock* clock);

  // Listeners are told when a replaced clock moves, so that sleepers waiting for a due
  // time look at the clock again. The key removes the listener.
  static void AddClockListener(const void* key, std::function<void()> listener);
  static void RemoveClockListener(const void* key);
  static void NotifyClockListeners();

  constexpr int64_t ToInternalValue() const { return ticks_; }
  static constexpr TimeTicks FromInternalValue(int64_t us) { return TimeTicks(us); }
  constexpr bool is_null() const { return ticks_ == 0; }

  TimeTicks operator+(TimeDelta d) const { return TimeTicks(ticks_ + d.InMicroseconds()); }
  TimeTicks operator-(TimeDelta d) const { return TimeTicks(ticks_ - d.InMicroseconds()); }
  TimeDelta operator-(TimeTicks o) const { return TimeDelta(ticks_ - o.ticks_); }
  bool operator==(TimeTicks o) const { return ticks_ == o.ticks_; }
  bool operator!=(TimeTicks o) const { return ticks_ != o.ticks_; }
  bool operator<(TimeTicks o) const { return ticks_ < o.ticks_; }
  bool operator<=(TimeTicks o) const { return ticks_ <= o.ticks_; }
  bool operator>(TimeTicks o) const { return ticks_ > o.ticks_; }
  bool operator>=(TimeTicks o) const { return ticks_ >= o.ticks_; }

 private:
  int64_t ticks_ = 0;
};

// A millisecond counter moved by hand. While installed (SetClockForTesting), delayed and
// repeated tasks fall due only when the test moves it; moving it wakes sleeping loops.
class ManualTickClock : public TickClock {
 public:
  explicit ManualTickClock(uint32_t start_ms = 1);
  uint32_t MillisecondCounter() override;
  // Sets the raw counter (may go "backwards" to simulate a wrap) and wakes sleepers.
  void Set(uint32_t ms);
  // Moves the counter forward, rounded up to whole milliseconds, and wakes sleepers.
  void Advance(TimeDelta delta);

 private:
  std::atomic<uint32_t> ms_;
};

}  // namespace nbase
