/*
 * Converts wall-clock instants between microseconds since 1601, time_t, file times and calendar
 * records, and builds a 64-bit tick clock from a 32-bit millisecond counter. UTC dates go through
 * integer day arithmetic, local ones through the C library. The tick state is one process-wide
 * object behind a lock; the listeners are another with their own mutex. A replaced or moved
 * counter takes effect first and the listeners are called afterwards, outside the tick lock, so a
 * listener may read the clock.
 */
#include "base/time.h"

#include "base/cpu_info.h"
#include "base/lock.h"

#include <chrono>
#include <map>
#include <mutex>

namespace nbase {

namespace {

constexpr int64_t kUsPerSecond = TimeDelta::kMicrosecondsPerSecond;
constexpr int64_t kSecondsPerDay = 86400;
// Range of the Windows date record: 1601 to 30827.
constexpr int kMinYear = 1601;
constexpr int kMaxYear = 30827;

// C++ division cuts toward zero, so a remainder with unlike signs steps the quotient down. Second
// -1 over 86400 gives day -1, not day 0, which keeps instants before 1970 on the right day.
int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // Years are counted from March so that a leap day comes last; January and February belong to the
  // year before.
  y -= m <= 2;
  const int64_t era = FloorDiv(y, 400);
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  // For 1970-01-01, y is 1969, era 4, yoe 369 and doy 306, so doe is 135080; 4 * 146097 + 135080
  // is 719468, and the result is day 0.
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int* year, int* month, int* day) {
  z += 719468;
  const int64_t era = FloorDiv(z, 146097);
  const int64_t doe = z - era * 146097;
  // The corrections take out the leap days before dividing by 365. On the last day of an era,
  // 146096, they leave 145999 and so year 399; without the last term it would be 146000 and year
  // 400.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *year = static_cast<int>(yoe + era * 400 + (m <= 2));
  *month = m;
  *day = d;
}

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

// Whether the record names a real instant (the date checks that Windows makes).
bool IsConvertible(const Time::TimeStruct& ts) {
  if (ts.year_ < kMinYear || ts.year_ > kMaxYear) return false;
  if (ts.month_ < 1 || ts.month_ > 12) return false;
  // The month is tested first because DaysInMonth uses it as an array index.
  if (ts.day_of_month_ < 1 || ts.day_of_month_ > DaysInMonth(ts.year_, ts.month_)) return false;
  if (ts.hour_ < 0 || ts.hour_ > 23 || ts.minute_ < 0 || ts.minute_ > 59) return false;
  // Stricter than IsValid: second 60 passes there but names no instant here.
  if (ts.second_ < 0 || ts.second_ > 59) return false;
  return ts.millisecond_ >= 0 && ts.millisecond_ <= 999;
}

// --- Tick clock state -------------------------------------------------------------

struct TickState {
  // Guards the three fields below, which must change together.
  CriticalSectionLock lock;
  uint32_t last_reading = 0;
  // Sum of the wraps seen so far, 2^32 ms for each.
  int64_t rollover_ms = 0;
  TickClock* clock = nullptr;  // null: the system's monotonic counter
};

TickState& Ticks() {
  static TickState* state = new TickState;  // lives to the very end of the process
  return *state;
}

uint32_t SystemMillisecondCounter() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // The cast below keeps the low 32 bits, so the system counter wraps just as a replaced one does
  // and TimeTicks::Now needs only one rule.
  const uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + ts.tv_nsec / 1000000;
  return static_cast<uint32_t>(ms);
}

struct Listeners {
  std::mutex mutex;
  std::map<const void*, std::function<void()>> map;
};

Listeners& ClockListeners() {
  static Listeners* listeners = new Listeners;
  return *listeners;
}

}  // namespace

// --- Time -------------------------------------------------------------------------

bool Time::TimeStruct::IsValid() const {
  // Checks each field alone: 30 February passes here, and only IsConvertible compares the day with
  // the month's length.
  return month_ >= 1 && month_ <= 12 && day_of_week_ >= 0 && day_of_week_ <= 6 &&
         day_of_month_ >= 1 && day_of_month_ <= 31 && hour_ >= 0 && hour_ <= 23 &&
         minute_ >= 0 && minute_ <= 59 && second_ >= 0 && second_ <= 60 &&
         millisecond_ >= 0 && millisecond_ <= 999;
}

Time::Time(bool is_local, int year, int month, int day_of_month, int hour, int minute,
           int second, int millisecond) {
  TimeStruct ts;
  ts.year_ = year;
  ts.month_ = month;
  ts.day_of_month_ = day_of_month;
  ts.hour_ = hour;
  ts.minute_ = minute;
  ts.second_ = second;
  ts.millisecond_ = millisecond;
  us_ = FromTimeStruct(is_local, ts).us_;
}

Time Time::Now() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return Time(static_cast<int64_t>(ts.tv_sec) * kUsPerSecond + ts.tv_nsec / 1000 +
              kTimeTToMicrosecondsOffset);
}

Time Time::FromTimeT(std::time_t tt) {
  // Zero stands for "no time" on both sides, so it becomes the null Time, not 1970; ToTimeT
  // mirrors this.
  if (tt == 0) return Time();
  return Time(static_cast<int64_t>(tt) * kUsPerSecond + kTimeTToMicrosecondsOffset);
}

std::time_t Time::ToTimeT() const {
  if (us_ == 0) return 0;
  return static_cast<std::time_t>((us_ - kTimeTToMicrosecondsOffset) / kUsPerSecond);
}

Time Time::FromFileTime(uint64_t file_time) {
  return Time(static_cast<int64_t>(file_time / 10));
}

bool Time::ToFileTime(uint64_t* file_time) const {
  if (us_ < 0 || !file_time) return false;
  *file_time = static_cast<uint64_t>(us_) * 10;
  return true;
}

Time::TimeStruct Time::ToTimeStruct(bool is_local) const {
  TimeStruct ts;
  // The file time (x10) must fit a signed 64-bit count, as Windows requires.
  if (us_ < 0 || us_ > INT64_MAX / 10) return ts;
  const int64_t since_1970 = us_ - kTimeTToMicrosecondsOffset;
  // Rounding down keeps the millisecond part within 0-999 before 1970: -1 us gives second -1 and
  // millisecond 999.
  const int64_t seconds = FloorDiv(since_1970, kUsPerSecond);
  const int millisecond = static_cast<int>((since_1970 - seconds * kUsPerSecond) / 1000);

  if (is_local) {
    const std::time_t tt = static_cast<std::time_t>(seconds);
    std::tm tm{};
    if (!localtime_r(&tt, &tm)) return ts;
    const int year = tm.tm_year + 1900;
    // The zone offset can carry an instant near the start of 1601 back into 1600, so both ends are
    // tested here; the UTC branch needs only the upper one.
    if (year < kMinYear || year > kMaxYear) return ts;
    ts.year_ = year;
    ts.month_ = tm.tm_mon + 1;
    ts.day_of_week_ = tm.tm_wday;
    ts.day_of_month_ = tm.tm_mday;
    ts.hour_ = tm.tm_hour;
    ts.minute_ = tm.tm_min;
    ts.second_ = tm.tm_sec;
    ts.millisecond_ = millisecond;
    return ts;
  }

  const int64_t days = FloorDiv(seconds, kSecondsPerDay);
  const int64_t in_day = seconds - days * kSecondsPerDay;
  int year, month, day;
  CivilFromDays(days, &year, &month, &day);
  if (year > kMaxYear) return ts;
  ts.year_ = year;
  ts.month_ = month;
  // The +7 lifts a negative remainder: day -1 gives (-1 + 7 + 4) % 7 = 3, a Wednesday.
  ts.day_of_week_ = static_cast<int>(((days % 7) + 7 + 4) % 7);  // 1970-01-01: Thursday
  ts.day_of_month_ = day;
  ts.hour_ = static_cast<int>(in_day / 3600);
  ts.minute_ = static_cast<int>(in_day / 60 % 60);
  ts.second_ = static_cast<int>(in_day % 60);
  ts.millisecond_ = millisecond;
  return ts;
}

Time Time::FromTimeStruct(bool is_local, const TimeStruct& fields) {
  // The system's date record holds 16-bit words: each field is cut to 16 bits first.
  TimeStruct ts;
  // A negative value becomes large and is then refused (-1 reads as 65535), while 65537 reads as
  // 1.
  ts.year_ = static_cast<uint16_t>(fields.year_);
  ts.month_ = static_cast<uint16_t>(fields.month_);
  ts.day_of_week_ = static_cast<uint16_t>(fields.day_of_week_);
  ts.day_of_month_ = static_cast<uint16_t>(fields.day_of_month_);
  ts.hour_ = static_cast<uint16_t>(fields.hour_);
  ts.minute_ = static_cast<uint16_t>(fields.minute_);
  ts.second_ = static_cast<uint16_t>(fields.second_);
  ts.millisecond_ = static_cast<uint16_t>(fields.millisecond_);
  if (!IsConvertible(ts)) return Time();
  int64_t seconds;
  if (is_local) {
    std::tm tm{};
    tm.tm_year = ts.year_ - 1900;
    tm.tm_mon = ts.month_ - 1;
    tm.tm_mday = ts.day_of_month_;
    tm.tm_hour = ts.hour_;
    tm.tm_min = ts.minute_;
    tm.tm_sec = ts.second_;
    // Lets mktime decide whether daylight saving applies.
    tm.tm_isdst = -1;
    const std::time_t tt = mktime(&tm);
    // mktime moves a date it cannot take; a local time that does not exist (a daylight
    // saving gap) may shift by the gap, but the day must stay.
    if (tm.tm_year != ts.year_ - 1900 || tm.tm_mon != ts.month_ - 1 ||
        tm.tm_mday != ts.day_of_month_)
      return Time();
    seconds = static_cast<int64_t>(tt);
  } else {
    seconds = DaysFromCivil(ts.year_, ts.month_, ts.day_of_month_) * kSecondsPerDay +
              ts.hour_ * 3600 + ts.minute_ * 60 + ts.second_;
  }
  const int64_t us =
      seconds * kUsPerSecond + ts.millisecond_ * 1000 + kTimeTToMicrosecondsOffset;
  // A local time early on 1601-01-01 in a zone east of UTC falls before the epoch and becomes
  // null.
  return us < 0 ? Time() : Time(us);
}

// --- TimeTicks --------------------------------------------------------------------

TimeTicks TimeTicks::Now() {
  TickState& state = Ticks();
  AutoLock guard(&state.lock);
  // Read under the lock: if two threads stored their readings out of order, the smaller one would
  // pass for a wrap.
  const uint32_t reading =
      state.clock ? state.clock->MillisecondCounter() : SystemMillisecondCounter();
  // After 4294967290, a reading of 5 adds 2^32 and the clock moves on by 11 ms. Only one wrap can
  // be noticed between two calls.
  if (reading < state.last_reading) state.rollover_ms += int64_t{1} << 32;
  state.last_reading = reading;
  return TimeTicks((static_cast<int64_t>(reading) + state.rollover_ms) * 1000);
}

void TimeTicks::SetClockForTesting(TickClock* clock) {
  TickState& state = Ticks();
  {
    AutoLock guard(&state.lock);
    state.clock = clock;
    // Restarted with the clock, or a lower first reading from the new one would count as a wrap.
    state.last_reading = 0;
    state.rollover_ms = 0;
  }
  NotifyClockListeners();
}

bool TimeTicks::IsHighResClockTrustedOn(const CpuInfo& cpu) {
  // The counter drifts between cores on these processors.
  return !(cpu.vendor_name() == "AuthenticAMD" && cpu.family() == 15);
}

bool TimeTicks::IsHighResClockInUse() {
  static const bool in_use = IsHighResClockTrustedOn(CpuInfo());
  return in_use;
}

TimeTicks TimeTicks::HighResNow() {
  bool replaced;
  {
    TickState& state = Ticks();
    AutoLock guard(&state.lock);
    replaced = state.clock != nullptr;
  }
  // The lock is released by now, since Now takes it again.
  if (replaced || !IsHighResClockInUse()) return Now();
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return TimeTicks(static_cast<int64_t>(ts.tv_sec) * kUsPerSecond + ts.tv_nsec / 1000);
}

void TimeTicks::AddClockListener(const void* key, std::function<void()> listener) {
  Listeners& l = ClockListeners();
  std::lock_guard<std::mutex> guard(l.mutex);
  // A second listener under the same key replaces the first.
  l.map[key] = std::move(listener);
}

void TimeTicks::RemoveClockListener(const void* key) {
  Listeners& l = ClockListeners();
  // Waits for a running notification, so once this returns the listener is neither running nor
  // called again.
  std::lock_guard<std::mutex> guard(l.mutex);
  l.map.erase(key);
}

void TimeTicks::NotifyClockListeners() {
  Listeners& l = ClockListeners();
  // Held during the calls: a listener must not add or remove listeners, as std::mutex cannot be
  // locked twice by one thread.
  std::lock_guard<std::mutex> guard(l.mutex);
  for (auto& entry : l.map) entry.second();
}

// --- ManualTickClock --------------------------------------------------------------

ManualTickClock::ManualTickClock(uint32_t start_ms) : ms_(start_ms) {}

uint32_t ManualTickClock::MillisecondCounter() { return ms_.load(); }

// If Now has already seen a higher value, it takes a lower one as a wrap and jumps forward.
void ManualTickClock::Set(uint32_t ms) {
  ms_.store(ms);
  TimeTicks::NotifyClockListeners();
}

void ManualTickClock::Advance(TimeDelta delta) {
  // 1500 us moves the counter by 2 ms; the addition wraps modulo 2^32.
  ms_.fetch_add(static_cast<uint32_t>(delta.InMillisecondsRoundedUp()));
  TimeTicks::NotifyClockListeners();
}

}  // namespace nbase
