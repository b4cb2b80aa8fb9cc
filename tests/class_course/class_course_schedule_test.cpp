// The schedule of a class course and the page texts, under the time zone the test runs
// in: ctest runs this binary under Asia/Shanghai (no daylight saving), America/New_York
// (a course that crosses the change to summer time) and America/Nuuk (whose clock skips
// 23:00 to 24:00 on Saturday 27 March 2027, inside the class times the pages offer).
#include <gtest/gtest.h>

#include <QDateTime>

#include <cstdlib>
#include <string>

#include "class_course/create/class_course_formatting.h"
#include "class_course/create/class_course_schedule.h"
#include "class_course/create/class_course_style_sheets.h"

namespace {

namespace sched = class_course_schedule;

std::string Zone() {
  const char* tz = std::getenv("TZ");
  return tz ? tz : "";
}

// The zones the binary runs under, told independently of the code under test: hours east
// of UTC before and after the change to summer time in spring 2027, the first local day of
// summer time, and the hour the clock skips on the day of the change (-1: none).
struct ZoneFacts {
  const char* name;
  int standard;
  int summer;
  QDate summerFrom;
  QDate gapDay;
  int gapHour;
};
const ZoneFacts kZones[] = {
    {"Asia/Shanghai", 8, 8, QDate(), QDate(), -1},
    {"America/New_York", -5, -4, QDate(2027, 3, 14), QDate(2027, 3, 14), 2},
    {"America/Nuuk", -2, -1, QDate(2027, 3, 28), QDate(2027, 3, 27), 23},
};

const ZoneFacts* Facts() {
  for (const ZoneFacts& z : kZones)
    if (Zone() == z.name) return &z;
  return nullptr;
}

// Hours east of UTC of the zone on a date (times outside the day of the change).
int OffsetHours(const QDate& date) {
  const ZoneFacts* z = Facts();
  return z->summerFrom.isValid() && date >= z->summerFrom ? z->summer : z->standard;
}

int64_t Expected(const QDate& date, int hour, int minute) {
  return QDateTime(date, QTime(hour, minute), Qt::UTC).toSecsSinceEpoch() -
         OffsetHours(date) * 3600;
}

class ScheduleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A zone without facts would make every expectation a guess: add it to kZones.
    ASSERT_NE(Facts(), nullptr) << "no facts for TZ=" << Zone();
  }
};

TEST_F(ScheduleTest, LessonsFollowTheWeekdaysFromTheStartDate) {
  // Monday, Wednesday and Friday, two classes a day, from Wednesday 10 March 2027: the
  // fifth lesson falls on the Monday after the change to summer time in New York.
  const QDate start(2027, 3, 10);
  ASSERT_EQ(start.dayOfWeek(), 3);
  const std::vector<int> weekdays = {5, 1, 3};
  const std::vector<sched::ClassTime> classes = {{QTime(9, 0), QTime(9, 30)},
                                                 {QTime(10, 0), QTime(10, 30)}};
  EXPECT_EQ(sched::LessonDayOffsets(start, weekdays, 2, 5), (std::vector<int>{0, 2, 5}));
  EXPECT_EQ(sched::EndDate(start, weekdays, 2, 5), QDate(2027, 3, 15));

  ClassCourseCreationCache draft;
  draft.title = L"AB";
  draft.countTotal = 5;
  ASSERT_TRUE(sched::WriteSchedule(draft, start, weekdays, classes, 22));
  struct Lesson {
    QDate day;
    int hour;
    int minute;
  };
  const Lesson expected[] = {{QDate(2027, 3, 10), 9, 0}, {QDate(2027, 3, 10), 10, 0},
                             {QDate(2027, 3, 12), 9, 0}, {QDate(2027, 3, 12), 10, 0},
                             {QDate(2027, 3, 15), 9, 0}};
  ASSERT_EQ(draft.coursePlanItemList.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    const CoursePlanItem& item = draft.coursePlanItemList[i];
    EXPECT_EQ(item.gmtBegin, Expected(expected[i].day, expected[i].hour, expected[i].minute)) << i;
    EXPECT_EQ(item.gmtEnd - item.gmtBegin, 1800) << i;
    EXPECT_EQ(item.title, L"AB0" + std::to_wstring(i + 1));
    // Read back as local time, the wall clock the teacher chose.
    EXPECT_EQ(LocalTimeOfSeconds(item.gmtBegin).time(), QTime(expected[i].hour, 0)) << i;
  }
  EXPECT_EQ(draft.gmtBegin, draft.coursePlanItemList.front().gmtBegin);
  EXPECT_EQ(draft.gmtEnd, Expected(QDate(2027, 3, 15), 9, 30));
}

TEST_F(ScheduleTest, WalkTables) {
  struct Case {
    QDate start;
    std::vector<int> weekdays;
    int perDay;
    int lessons;
    std::vector<int> offsets;
  };
  const Case cases[] = {
      {QDate(2027, 3, 10), {1, 3, 5}, 1, 1, {0}},
      {QDate(2027, 3, 10), {3}, 1, 3, {0, 7, 14}},
      {QDate(2027, 3, 14), {7, 1}, 3, 7, {0, 1, 7}},        // Sunday then Monday
      {QDate(2027, 3, 10), {1, 5}, 1, 3, {}},               // start not on a chosen day
      {QDate(2027, 3, 10), {}, 1, 3, {}},
      {QDate(2027, 3, 10), {3}, 0, 3, {}},
      {QDate(2027, 3, 10), {3}, 1, sched::kMaxLessons + 1, {}},  // refused, not walked
  };
  for (const Case& c : cases)
    EXPECT_EQ(sched::LessonDayOffsets(c.start, c.weekdays, c.perDay, c.lessons), c.offsets)
        << c.start.toString().toStdString() << " " << c.lessons;
  EXPECT_EQ(sched::RotateWeekdays({1, 3, 5}, 3), (std::vector<int>{3, 5, 1}));
}

TEST_F(ScheduleTest, ListIsBroughtToTheLessonCountAndNamesKeptOrCut) {
  ClassCourseCreationCache draft;
  draft.title = L"围棋";
  draft.countTotal = 3;
  draft.coursePlanItemList = {{L"开局", 1, 2}, {L"", 0, 0}, {L"x", 0, 0}, {L"surplus", 0, 0}};
  // A name at the limit whose last unit would be half of a surrogate pair.
  draft.coursePlanItemList[2].title = L"abc\U0001F600";
  ASSERT_TRUE(sched::WriteSchedule(draft, QDate(2027, 3, 10), {3}, {{QTime(9, 0), QTime(10, 0)}}, 4));
  ASSERT_EQ(draft.coursePlanItemList.size(), 3u);
  EXPECT_EQ(draft.coursePlanItemList[0].title, L"开局");
  EXPECT_EQ(draft.coursePlanItemList[1].title, L"围棋02");
  EXPECT_EQ(draft.coursePlanItemList[2].title, L"abc");  // cut before the pair, not inside
  EXPECT_EQ(sched::CutUtf16(QString::fromUtf8("ab😀"), 4), QString::fromUtf8("ab😀"));

  ClassCourseCreationCache none;
  none.countTotal = 0;
  EXPECT_FALSE(sched::WriteSchedule(none, QDate(2027, 3, 10), {3}, {{QTime(9, 0), QTime(10, 0)}}, 4));
  EXPECT_TRUE(none.coursePlanItemList.empty());
}

TEST_F(ScheduleTest, ClassTimeChecks) {
  const QDate day(2027, 3, 15);
  const int64_t before = Expected(day, 8, 0);
  struct Case {
    std::vector<sched::ClassTime> classes;
    int64_t now;
    int row;
    const char* reason;
  };
  const Case cases[] = {
      {{{QTime(9, 0), QTime(9, 30)}, {QTime(9, 30), QTime(10, 0)}}, before, 0, ""},
      {{{QTime(9, 0), QTime(9, 30)}, {QTime(9, 15), QTime(10, 0)}}, before, 2,
       "开始时间不能早于上一节结束时间"},
      {{{QTime(10, 0), QTime(10, 0)}}, before, 1, "结束时间必须晚于开始时间"},
      // The server's clock has passed the first class of the start date.
      {{{QTime(9, 0), QTime(9, 30)}}, Expected(day, 9, 0), 1,
       "开始时间必须晚于当前时间 - 2027年3月15日 09:00"},
  };
  for (const Case& c : cases) {
    const sched::ClassTimeProblem p = sched::CheckClassTimes(day, c.classes, c.now);
    EXPECT_EQ(p.row, c.row);
    EXPECT_EQ(p.reason.toStdString(), c.reason);
  }
}

// A class time the local clock skips on one of the lesson days is refused with the day and
// the time, not stored an hour early; the same course in a zone without that gap is kept.
TEST_F(ScheduleTest, ATimeTheClockSkipsIsRefused) {
  const ZoneFacts& z = *Facts();
  struct Case {
    const char* what;
    QDate start;
    std::vector<int> weekdays;
    std::vector<sched::ClassTime> classes;
    int lessons;
    QDate gapDay;   // the lesson day inside the zone's gap, if the zone has it
    int gapRow;     // the class row whose time falls into it
    QTime skipped;  // the time named
  };
  const QDate nuukDay(2027, 3, 27);
  const QDate nyDay(2027, 3, 14);
  const Case cases[] = {
      // The first lesson, on the day of the change: the start is skipped.
      {"start", nuukDay, {6}, {{QTime(23, 0), QTime(23, 45)}}, 3, nuukDay, 1, QTime(23, 0)},
      // The third lesson of a weekly course falls on the day; its second class ends there.
      {"later day", QDate(2027, 3, 13), {6}, {{QTime(20, 0), QTime(21, 0)}, {QTime(22, 30), QTime(23, 15)}},
       6, nuukDay, 2, QTime(23, 15)},
      // New York's gap (02:00) lies outside the offered hours, but the walk sees it too.
      {"night", nyDay, {7}, {{QTime(2, 0), QTime(2, 30)}}, 2, nyDay, 1, QTime(2, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool skipped = z.gapDay == c.gapDay;
    const sched::ClassTimeProblem p = sched::CheckLessonDays(c.start, c.weekdays, c.classes, c.lessons);
    ClassCourseCreationCache draft;
    draft.title = L"班";
    draft.countTotal = c.lessons;
    const bool written = sched::WriteSchedule(draft, c.start, c.weekdays, c.classes, 20);
    if (skipped) {
      EXPECT_EQ(p.row, c.gapRow);
      EXPECT_EQ(p.reason.toStdString(),
                QString::fromUtf8("%1年%2月%3日当地时钟跳过%4（夏令时），请换一个时间")
                    .arg(c.gapDay.year()).arg(c.gapDay.month()).arg(c.gapDay.day())
                    .arg(c.skipped.toString(QStringLiteral("HH:mm"))).toStdString());
      EXPECT_FALSE(written);
      EXPECT_TRUE(draft.coursePlanItemList.empty()) << "nothing written";
      EXPECT_FALSE(sched::LocalTimeExists(c.gapDay, c.skipped));
    } else {
      EXPECT_EQ(p.row, 0) << p.reason.toStdString();
      ASSERT_TRUE(written);
      // Every lesson keeps the wall-clock time the teacher chose.
      for (size_t i = 0; i < draft.coursePlanItemList.size(); ++i) {
        const sched::ClassTime& t = c.classes[i % c.classes.size()];
        EXPECT_EQ(LocalTimeOfSeconds(draft.coursePlanItemList[i].gmtBegin).time(), t.start) << i;
        EXPECT_EQ(LocalTimeOfSeconds(draft.coursePlanItemList[i].gmtEnd).time(), t.end) << i;
      }
    }
  }
  // The hour before the gap and the hour after it exist.
  if (z.gapHour > 0) {
    EXPECT_TRUE(sched::LocalTimeExists(z.gapDay, QTime(z.gapHour - 1, 45)));
    if (z.gapHour < 23)
      EXPECT_TRUE(sched::LocalTimeExists(z.gapDay, QTime(z.gapHour + 1, 0)));
    else
      EXPECT_TRUE(sched::LocalTimeExists(z.gapDay.addDays(1), QTime(0, 0)));
  }
}

// Weekday names are the pages' own Chinese, whatever the system locale (the tests run
// under LANG=C.UTF-8, whose names are English).
TEST(ClassCourseFormattingTest, WeekdaysAreChineseUnderAnyLocale) {
  const QDateTime begin(QDate(2027, 3, 10), QTime(9, 5));
  EXPECT_EQ(FormatLessonTimeRange(begin, begin.addSecs(3600)).toStdString(), "03月10日 周三 09:05-10:05");
  const QDate monday(2027, 3, 8);
  const char* const kShort[] = {"周一", "周二", "周三", "周四", "周五", "周六", "周日"};
  for (int d = 0; d < 7; ++d)
    EXPECT_EQ(FormatLessonTimeRange(QDateTime(monday.addDays(d), QTime(8, 0)),
                                    QDateTime(monday.addDays(d), QTime(9, 0)))
                  .mid(7, 2)
                  .toStdString(),
              kShort[d]);
}

TEST(ClassCourseFormattingTest, AmountsAndNumerals) {
  const std::pair<int, const char*> amounts[] = {
      {150, "1.50"}, {1200, "12"}, {12345, "123.45"}, {5, "0.05"}, {0, "0"},
      {-150, "-1.50"}, {-5, "-0.05"}, {-1200, "-12"}};
  for (const auto& a : amounts) EXPECT_EQ(FormatFenAmount(a.first).toStdString(), a.second);
  const std::pair<int, const char*> numerals[] = {
      {0, "零"}, {1, "一"}, {10, "十"}, {11, "十一"}, {20, "二十"}, {101, "一百零一"},
      {110, "一百一十"}, {999, "九百九十九"}, {1000, "1000"}, {-1, "-1"}};
  for (const auto& n : numerals) EXPECT_EQ(ToChineseNumeral(n.first).toStdString(), n.second);
}

TEST(ClassCourseFormattingTest, ScrollFade) {
  EXPECT_EQ(ScrollFadeAlpha(0), 255);
  EXPECT_EQ(ScrollFadeAlpha(-10), 160);
  EXPECT_EQ(ScrollFadeAlpha(-27), 0);
  EXPECT_EQ(ScrollFadeAlpha(-400), 0);
  EXPECT_EQ(ScrollFadeAlpha(30), 255);
}

}  // namespace
