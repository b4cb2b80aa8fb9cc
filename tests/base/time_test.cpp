/*
 * Checks time spans, wall-clock instants, tick counts and the CPU fields that decide on the
 * high-resolution clock. Instants are microseconds from 1601 and are converted to and from time_t,
 * file times and calendar records, with 0 as the null value that unusable records produce. The
 * tick tests install a manual clock that stays in force for the process until it is removed. Most
 * expectations are exact; only those that read the real clock allow for its movement.
 */
#include "base/time.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "base/cpu_info.h"
#include "support/test_env.h"

using nbase::ManualTickClock;
using nbase::Time;
using nbase::TimeDelta;
using nbase::TimeTicks;

namespace {

using testenv::ScopedTimeZone;

}  // namespace

TEST(TimeDeltaTest, ConversionsTruncateTowardZero) {
  // Each column is the whole span in that unit, not a remainder: one day, hour, minute, second and
  // millisecond together make 25 hours or 1501 minutes. Negative spans truncate toward zero, so
  // -1500 us is -1 ms, and the rounded-up column gives 0 for it.
  struct Case {
    int64_t us;
    int64_t days, hours, minutes, seconds, ms, ms_up;
  } cases[] = {
      {0, 0, 0, 0, 0, 0, 0},
      {1, 0, 0, 0, 0, 0, 1},
      {1000, 0, 0, 0, 0, 1, 1},
      {1001, 0, 0, 0, 0, 1, 2},
      {-1500, 0, 0, 0, 0, -1, 0},
      {90061001000LL, 1, 25, 1501, 90061, 90061001, 90061001},
  };
  for (const Case& c : cases) {
    TimeDelta d(c.us);
    SCOPED_TRACE(c.us);
    EXPECT_EQ(d.InDays(), c.days);
    EXPECT_EQ(d.InHours(), c.hours);
    EXPECT_EQ(d.InMinutes(), c.minutes);
    EXPECT_EQ(d.InSeconds(), c.seconds);
    EXPECT_EQ(d.InMilliseconds(), c.ms);
    EXPECT_EQ(d.InMillisecondsRoundedUp(), c.ms_up);
    EXPECT_EQ(d.InMicroseconds(), c.us);
  }
  EXPECT_DOUBLE_EQ(TimeDelta(1500).InMillisecondsF(), 1.5);
  EXPECT_DOUBLE_EQ(TimeDelta(2500000).InSecondsF(), 2.5);
}

// Zero is special in both directions: time_t 0 becomes the null time and the null time becomes 0.
// Other values shift by the 11644473600 seconds between 1601 and 1970, and part seconds are
// dropped, so one microsecond short of second 1 still reads as 0.
TEST(TimeTest, TimeTConversionsUseThe1601Epoch) {
  EXPECT_EQ(Time::FromTimeT(0).ToInternalValue(), 0);
  EXPECT_EQ(Time().ToTimeT(), 0);
  EXPECT_EQ(Time::FromTimeT(1).ToInternalValue(), 11644473601000000LL);
  EXPECT_EQ(Time(11644473600999999LL).ToTimeT(), 0);
  EXPECT_EQ(Time(11644473601000000LL).ToTimeT(), 1);
  EXPECT_EQ(Time::FromTimeT(1700000000).ToTimeT(), 1700000000);

  // A marker value: a failed conversion must leave the output as it was.
  uint64_t ft = 7;
  EXPECT_FALSE(Time(-1).ToFileTime(&ft));
  EXPECT_EQ(ft, 7u);
  ASSERT_TRUE(Time(123456789).ToFileTime(&ft));
  EXPECT_EQ(ft, 1234567890u);
  // File times count 100 ns units, ten to the microsecond, so the final 9 is lost here.
  EXPECT_EQ(Time::FromFileTime(1234567899).ToInternalValue(), 123456789);
}

TEST(TimeTest, NowIsCloseToTheSystemClock) {
  const int64_t tt = static_cast<int64_t>(std::time(nullptr));
  // Both readings are cut to whole seconds and taken one after the other, so they may differ when
  // a second ticks over in between.
  EXPECT_NEAR(static_cast<double>(Time::Now().ToTimeT()), static_cast<double>(tt), 2.0);
}

TEST(TimeTest, UtcRecordsRoundTrip) {
  // 2024-02-29 13:45:30.250 UTC, a Thursday.
  Time t = Time::FromTimeT(1709214330) + TimeDelta(250000);
  Time::TimeStruct ts = t.ToTimeStruct(false);
  EXPECT_EQ(ts.year_, 2024);
  EXPECT_EQ(ts.month_, 2);
  EXPECT_EQ(ts.day_of_month_, 29);
  EXPECT_EQ(ts.day_of_week_, 4);
  EXPECT_EQ(ts.hour_, 13);
  EXPECT_EQ(ts.minute_, 45);
  EXPECT_EQ(ts.second_, 30);
  EXPECT_EQ(ts.millisecond_, 250);
  EXPECT_EQ(Time::FromTimeStruct(false, ts), t);

  // The epoch itself and a date before 1970.
  Time::TimeStruct first = Time(0 + 1).ToTimeStruct(false);
  EXPECT_EQ(first.year_, 1601);
  EXPECT_EQ(first.month_, 1);
  EXPECT_EQ(first.day_of_month_, 1);
  EXPECT_EQ(first.day_of_week_, 1);  // 1601-01-01 was a Monday
  // One second before 1970 must give -1, although instants before 1970 are still positive
  // internally.
  EXPECT_EQ(Time(false, 1969, 12, 31, 23, 59, 59).ToTimeT(), -1);
}

TEST(TimeTest, UnconvertibleInstantsAndRecords) {
  // A negative instant has no calendar form and gives a record of zeros, for UTC here and for
  // local time below.
  Time::TimeStruct zero = Time(-1).ToTimeStruct(false);
  EXPECT_EQ(zero.year_, 0);
  EXPECT_EQ(zero.month_, 0);
  EXPECT_EQ(zero.day_of_month_, 0);
  EXPECT_EQ(Time(-5).ToTimeStruct(true).year_, 0);

  struct Case {
    int y, mo, d, h, mi, s, ms;
  } bad[] = {
      {2023, 2, 29, 0, 0, 0, 0}, {2024, 2, 30, 0, 0, 0, 0},  {2024, 4, 31, 0, 0, 0, 0},
      {2024, 0, 1, 0, 0, 0, 0},  {2024, 13, 1, 0, 0, 0, 0},  {2024, 1, 0, 0, 0, 0, 0},
      {2024, 1, 1, 24, 0, 0, 0}, {2024, 1, 1, 0, 60, 0, 0},  {2024, 1, 1, 0, 0, 0, 1000},
      {1600, 12, 31, 0, 0, 0, 0}, {30828, 1, 1, 0, 0, 0, 0},
  };
  // Each row has one field or date out of range, the last two being years just outside 1601 to
  // 30827. All must give the null time, whether read as UTC or as local time.
  for (const Case& c : bad) {
    SCOPED_TRACE(testing::Message() << c.y << "-" << c.mo << "-" << c.d << " " << c.h);
    EXPECT_TRUE(Time(false, c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms).is_null());
    EXPECT_TRUE(Time(true, c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms).is_null());
  }
  // 2000 is divisible by 400, so this century year does have a 29 February.
  EXPECT_FALSE(Time(false, 2000, 2, 29, 0, 0, 0).is_null());
}

TEST(TimeTest, RecordFieldsAreTakenAsSixteenBitWords) {
  const Time expected(false, 2024, 1, 31, 23, 59, 58, 7);
  EXPECT_FALSE(expected.is_null());
  // Adding or subtracting a multiple of 65536 leaves the low 16 bits alone: 1 - 65536 is cut to 1,
  // and 59 + 131072 to 59. The cut comes before the range check, so such a row names a real date.
  struct Case {
    int y, mo, d, h, mi, s, ms;
    bool same;  // names `expected` once each field is cut to 16 bits
  } cases[] = {
      {2024 + 65536, 1, 31, 23, 59, 58, 7, true},
      {2024, 1 + 65536, 31, 23, 59, 58, 7, true},
      {2024, 1 - 65536, 31, 23, 59, 58, 7, true},
      {2024, 1, 31 + 65536, 23, 59, 58, 7, true},
      {2024, 1, 31, 23 + 65536, 59, 58, 7, true},
      {2024, 1, 31, 23, 59 + 131072, 58, 7, true},
      {2024, 1, 31, 23, 59, 58 + 65536, 7, true},
      {2024, 1, 31, 23, 59, 58, 7 + 65536, true},
      {2024, 13 + 65536, 31, 23, 59, 58, 7, false},  // still month 13
      {2024, 1, 31, 23, 59, 58, -1, false},          // 65535 ms
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.y << "-" << c.mo << "-" << c.d << " " << c.h << ":"
                                    << c.mi << ":" << c.s << "." << c.ms);
    const Time t(false, c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms);
    if (c.same)
      EXPECT_EQ(t, expected);
    else
      EXPECT_TRUE(t.is_null());
  }
}

TEST(TimeTest, LocalRecordsFollowTheTimeZone) {
  // POSIX zone strings count westward, so "CST-8" is eight hours ahead of UTC. 22:13:20 on the
  // 14th thus becomes 06:13:20 on Wednesday the 15th.
  ScopedTimeZone tz("CST-8");
  Time t = Time::FromTimeT(1700000000);  // 2023-11-14 22:13:20 UTC
  Time::TimeStruct local = t.ToTimeStruct(true);
  EXPECT_EQ(local.day_of_month_, 15);
  EXPECT_EQ(local.hour_, 6);
  EXPECT_EQ(local.day_of_week_, 3);
  EXPECT_EQ(Time::FromTimeStruct(true, local), t);
  EXPECT_EQ(Time(true, 2023, 11, 15, 6, 13, 20).ToTimeT(), 1700000000);
  // A local 1601-01-01 00:00 east of Greenwich lies before the epoch.
  EXPECT_TRUE(Time(true, 1601, 1, 1, 0, 0, 0).is_null());
}

TEST(TimeTest, TimeStructValidity) {
  Time::TimeStruct ts;
  ts.year_ = 2024;
  ts.month_ = 6;
  ts.day_of_month_ = 1;
  // Second 60 is accepted, as a leap second needs; 61 is refused below.
  ts.second_ = 60;
  EXPECT_TRUE(ts.IsValid());
  struct Field {
    // A pointer to member lets each row spoil a single field in a fresh copy of the valid record,
    // so a failure can be due to that field alone.
    int Time::TimeStruct::*field;
    int value;
  } bad[] = {{&Time::TimeStruct::month_, 0},          {&Time::TimeStruct::month_, 13},
             {&Time::TimeStruct::day_of_month_, 0},   {&Time::TimeStruct::hour_, 24},
             {&Time::TimeStruct::millisecond_, 1000}, {&Time::TimeStruct::day_of_week_, 7},
             {&Time::TimeStruct::second_, 61},        {&Time::TimeStruct::minute_, -1}};
  for (const Field& f : bad) {
    Time::TimeStruct copy = ts;
    copy.*f.field = f.value;
    EXPECT_FALSE(copy.IsValid()) << f.value;
  }
}

TEST(TimeTicksTest, ManualClockCountsWraps) {
  // Starts 5 ms before the largest 32-bit millisecond count. When a reading falls below the
  // previous one, the count is taken to have wrapped and 2^32 ms is added, so the reading 5 after
  // 4294967295 becomes 2^32 + 5 and time still moves forward.
  ManualTickClock clock(4294967290u);
  TimeTicks::SetClockForTesting(&clock);
  const TimeTicks before = TimeTicks::Now();
  EXPECT_EQ(before.ToInternalValue(), 4294967290LL * 1000);
  clock.Set(4294967295u);
  EXPECT_EQ(TimeTicks::Now().ToInternalValue(), 4294967295LL * 1000);
  clock.Set(5);
  const TimeTicks after = TimeTicks::Now();
  EXPECT_EQ(after.ToInternalValue(), ((int64_t{1} << 32) + 5) * 1000);
  EXPECT_GT(after, before);
  clock.Advance(TimeDelta(1500));  // rounds up to 2 ms
  EXPECT_EQ(TimeTicks::Now().ToInternalValue(), ((int64_t{1} << 32) + 7) * 1000);
  EXPECT_EQ(TimeTicks::HighResNow(), TimeTicks::Now());
  // The clock is a local of this test, so it must be uninstalled before it goes out of scope, or
  // later Now calls would read a dead object.
  TimeTicks::SetClockForTesting(nullptr);
}

TEST(TimeTicksTest, SystemClockAdvancesInMilliseconds) {
  const TimeTicks a = TimeTicks::Now();
  const TimeTicks b = TimeTicks::Now();
  EXPECT_LE(a, b);
  // Ticks are stored in microseconds but advance in whole milliseconds.
  EXPECT_EQ(a.ToInternalValue() % 1000, 0);
  EXPECT_GT(a.ToInternalValue(), 0);
}

TEST(CpuInfoTest, FieldsFromTheLeaves) {
  CpuInfo cpu;
  // With highest leaf 0 the vendor registers are not used, so the name stays "unknown" although
  // one of them is set.
  CpuInfo::Leaves none;  // highest leaf 0
  none.vendor_ebx = 0x68747541;
  cpu.IdentifyFrom(none);
  EXPECT_EQ(cpu.vendor_name(), "unknown");
  EXPECT_EQ(cpu.family(), 0);
  EXPECT_EQ(cpu.model(), 0);
  EXPECT_FALSE(cpu.has_sse2());

  CpuInfo::Leaves amd;
  amd.max_leaf = 1;
  amd.vendor_ebx = 0x68747541;  // "Auth"
  amd.vendor_edx = 0x69746e65;  // "enti"
  amd.vendor_ecx = 0x444d4163;  // "cAMD"
  // From the low bits up: stepping 2, model 3, family 15, type 1, and extended model 4 from bit
  // 16. The extended model forms the high digit of the model, giving 0x43.
  amd.signature = (4u << 16) | (1u << 12) | (15u << 8) | (3u << 4) | 2u;
  // Alternate features are set and their neighbours left clear, so a flag read from the wrong bit
  // shows up below.
  amd.features_edx = (1u << 23) | (1u << 26);
  amd.features_ecx = (1u << 9) | (1u << 20);
  cpu.IdentifyFrom(amd);
  EXPECT_EQ(cpu.vendor_name(), "AuthenticAMD");
  EXPECT_EQ(cpu.family(), 15);
  EXPECT_EQ(cpu.model(), 0x43);
  EXPECT_EQ(cpu.ext_model(), 4);
  EXPECT_EQ(cpu.stepping(), 2);
  EXPECT_EQ(cpu.type(), 1);
  EXPECT_TRUE(cpu.has_mmx());
  EXPECT_FALSE(cpu.has_sse());
  EXPECT_TRUE(cpu.has_sse2());
  EXPECT_FALSE(cpu.has_sse3());
  EXPECT_TRUE(cpu.has_ssse3());
  EXPECT_FALSE(cpu.has_sse41());
  EXPECT_TRUE(cpu.has_sse42());
  EXPECT_FALSE(TimeTicks::IsHighResClockTrustedOn(cpu));

  // With the vendor unchanged, moving from family 15 to family 6 turns the answer from false to
  // true. The same CpuInfo is filled again, so IdentifyFrom must replace the earlier fields.
  amd.signature = (6u << 8);
  cpu.IdentifyFrom(amd);
  EXPECT_TRUE(TimeTicks::IsHighResClockTrustedOn(cpu));
}
