// The schedule of a class course and the page texts, under the time zone the test runs
// in: ctest runs this binary under Asia/Shanghai (no daylight saving) and under
// America/New_York (a course that crosses the change to summer time).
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

// Hours east of UTC of the zone on a date (the two zones the binary runs under).
int OffsetHours(const QDate& date) {
  if (Zone() == "Asia/Shanghai") return 8;
  // New York: summer time from 2027-03-14 02:00.
  return date >= QDate(2027, 3, 14) ? -4 : -5;
}

int64_t Expected(const QDate& date, int hour, int minute) {
  return QDateTime(date, QTime(hour, minute), Qt::UTC).toSecsSinceEpoch() -
         OffsetHours(date) * 3600;
}

class ScheduleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Zone() != "Asia/Shanghai" && Zone() != "America/New_York")
      GTEST_SKIP() << "runs under TZ=Asia/Shanghai or TZ=America/New_York";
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
