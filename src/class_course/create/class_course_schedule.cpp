/*
 * Turns a start date, a set of weekdays and the daily class times into dated lessons.
 * LessonDayOffsets decides which days are used, and EndDate, CheckLessonDays and WriteSchedule all
 * go through it, so they agree on the days. WalkLessons then pairs those days with the class rows
 * in lesson order. WriteSchedule repeats the clock check but not CheckClassTimes, which a caller
 * has to run itself. Weekdays follow Qt: 1 is Monday, 7 is Sunday.
 */
#include "class_course/create/class_course_schedule.h"

#include <QDateTime>

#include <algorithm>

#include "base/string_util.h"

namespace class_course_schedule {

// Sorts, drops duplicates and turns the list so that it begins at `first`: {5,1,3,3} with first 3
// becomes {3,5,1}. If `first` is not among the weekdays the result is empty, which callers take as
// no schedule.
std::vector<int> RotateWeekdays(std::vector<int> weekdays, int first) {
  std::sort(weekdays.begin(), weekdays.end());
  weekdays.erase(std::unique(weekdays.begin(), weekdays.end()), weekdays.end());
  auto at = std::find(weekdays.begin(), weekdays.end(), first);
  if (at == weekdays.end()) return {};
  std::rotate(weekdays.begin(), at, weekdays.end());
  return weekdays;
}

std::vector<int> LessonDayOffsets(const QDate& start, const std::vector<int>& weekdays,
                                  int perDay, int lessons) {
  std::vector<int> offsets;
  if (!start.isValid() || perDay < 1 || lessons < 1 || lessons > kMaxLessons) return offsets;
  const std::vector<int> days = RotateWeekdays(weekdays, start.dayOfWeek());
  if (days.empty()) return offsets;
  // Example: start on a Wednesday, weekdays {1,3,5}, 2 classes a day, 7 lessons. The days run 3,
  // 5, 1, 3 and the offsets are 0, 2, 5, 7. The fourth day brings `placed` to 8, so it has one
  // place more than needed, which WalkLessons leaves unused.
  int offset = 0;
  int placed = 0;
  int previous = start.dayOfWeek();
  int base = -7;
  while (placed < lessons) {
    base += 7;
    for (int d : days) {
      if (placed >= lessons) break;
      // Equal weekdays occur on the very first day, and on every pass when only one weekday is
      // chosen. The step would then be 0, so the offset is taken from the week's base: 0, 7, 14.
      if (d == previous)
        offset = base;
      else
        offset += d > previous ? d - previous : d - previous + 7;
      offsets.push_back(offset);
      placed += perDay;
      previous = d;
    }
  }
  return offsets;
}

QDate EndDate(const QDate& start, const std::vector<int>& weekdays, int perDay, int lessons) {
  const std::vector<int> offsets = LessonDayOffsets(start, weekdays, perDay, lessons);
  // Offsets only grow, so the last one is the final day. An invalid QDate tells the caller that no
  // schedule exists.
  return offsets.empty() ? QDate() : start.addDays(offsets.back());
}

int64_t LocalSeconds(const QDate& date, const QTime& time) {
  // The cast keeps the low 32 bits, so the result lies between 0 and 4294967295 even though the
  // type is wider.
  return static_cast<uint32_t>(QDateTime(date, time, Qt::LocalTime).toSecsSinceEpoch());
}

// Where clocks jump from 02:00 to 03:00, 02:30 does not exist that day. Qt may call such a time
// invalid or move it, so both signs are checked.
bool LocalTimeExists(const QDate& date, const QTime& time) {
  const QDateTime local(date, time, Qt::LocalTime);
  if (!local.isValid()) return false;
  // A skipped time comes back as another wall-clock time of the day.
  const QDateTime back =
      QDateTime::fromSecsSinceEpoch(local.toSecsSinceEpoch(), Qt::LocalTime);
  return back.date() == date && back.time() == time;
}

namespace {

// Calls `visit` (day, class row, lesson index) for each lesson in order, until it returns
// false.
template <typename Visit>
void WalkLessons(const std::vector<int>& offsets, const QDate& start, size_t perDay, int lessons,
                 Visit visit) {
  size_t i = 0;
  for (int offset : offsets) {
    const QDate day = start.addDays(offset);
    for (size_t row = 0; row < perDay; ++row) {
      // The index runs on across days while the row restarts on each, so a last day with spare
      // places ends here.
      if (i >= static_cast<size_t>(lessons)) return;
      if (!visit(day, row, i)) return;
      ++i;
    }
  }
}

}  // namespace

// Reports the first lesson whose start or end the local clock skips, with its class row counted
// from 1. Input that yields no days also yields no problem, so an empty result does not prove that
// the schedule can be written.
ClassTimeProblem CheckLessonDays(const QDate& start, const std::vector<int>& weekdays,
                                 const std::vector<ClassTime>& classes, int lessons) {
  ClassTimeProblem problem;
  const std::vector<int> offsets =
      LessonDayOffsets(start, weekdays, static_cast<int>(classes.size()), lessons);
  WalkLessons(offsets, start, classes.size(), lessons, [&](const QDate& day, size_t row, size_t) {
    for (const QTime& t : {classes[row].start, classes[row].end}) {
      if (LocalTimeExists(day, t)) continue;
      problem.row = static_cast<int>(row) + 1;
      problem.reason = QString::fromUtf8("%1年%2月%3日当地时钟跳过%4（夏令时），请换一个时间")
                           .arg(day.year())
                           .arg(day.month())
                           .arg(day.day())
                           .arg(t.toString(QStringLiteral("HH:mm")));
      return false;
    }
    return true;
  });
  return problem;
}

QString CutUtf16(const QString& text, int max) {
  if (max < 0) max = 0;
  if (text.size() <= max) return text;
  int cut = max;
  // A surrogate pair is never split: with max 5 and a high surrogate as the fifth unit, 4 units
  // are kept.
  if (cut > 0 && text.at(cut - 1).isHighSurrogate()) --cut;
  return text.left(cut);
}

// All refusals come before the first change, so a false result leaves the draft as it was.
bool WriteSchedule(ClassCourseCreationCache& draft, const QDate& start,
                   const std::vector<int>& weekdays, const std::vector<ClassTime>& classes,
                   int lessonTitleMax) {
  const int n = draft.countTotal;
  if (classes.empty() || !start.isValid() || weekdays.empty() || n < 1 || n > kMaxLessons)
    return false;
  const std::vector<int> offsets =
      LessonDayOffsets(start, weekdays, static_cast<int>(classes.size()), n);
  // The other causes were ruled out above, so empty offsets here mean that the start date's
  // weekday is not among the chosen ones.
  if (offsets.empty()) return false;
  // A time the clock skips would be stored as another hour without a word.
  if (CheckLessonDays(start, weekdays, classes, n).row > 0) return false;
  // Lessons that remain keep their titles, surplus ones are dropped and added ones start with an
  // empty title.
  draft.coursePlanItemList.resize(static_cast<size_t>(n));
  for (int k = 1; k <= n; ++k) {
    CoursePlanItem& item = draft.coursePlanItemList[static_cast<size_t>(k - 1)];
    // Only empty titles are filled, so edited ones survive a new schedule. Course title "A" gives
    // "A01" for the first lesson and "A12" for the twelfth.
    if (item.title.empty()) WStringPrintfInto(&item.title, L"%ls%02d", draft.title.c_str(), k);
    const QString cut = CutUtf16(QString::fromStdWString(item.title), lessonTitleMax);
    item.title = cut.toStdWString();
  }
  WalkLessons(offsets, start, classes.size(), n, [&](const QDate& day, size_t row, size_t i) {
    draft.coursePlanItemList[i].gmtBegin = LocalSeconds(day, classes[row].start);
    draft.coursePlanItemList[i].gmtEnd = LocalSeconds(day, classes[row].end);
    return true;
  });
  draft.gmtBegin = draft.coursePlanItemList.front().gmtBegin;
  draft.gmtEnd = draft.coursePlanItemList.back().gmtEnd;
  return true;
}

// Expects the classes in order of the day and stops at the first bad row. After a class ending at
// 10:00, the next may start at 10:00 but not at 09:50. A start equal to `now` is refused, and only
// the start date is compared with it, as later lesson days lie further ahead.
ClassTimeProblem CheckClassTimes(const QDate& start, const std::vector<ClassTime>& classes,
                                 int64_t now) {
  ClassTimeProblem problem;
  for (size_t k = 0; k < classes.size(); ++k) {
    const ClassTime& c = classes[k];
    QString reason;
    if (k > 0 && c.start < classes[k - 1].end)
      reason = QString::fromUtf8("开始时间不能早于上一节结束时间");
    else if (!(c.end > c.start))
      reason = QString::fromUtf8("结束时间必须晚于开始时间");
    else if (LocalSeconds(start, c.start) <= now) {
      const QDateTime t = QDateTime::fromSecsSinceEpoch(static_cast<uint32_t>(now), Qt::LocalTime);
      reason = QString::fromUtf8("开始时间必须晚于当前时间 - ") +
               QString::asprintf("%d年%d月%d日 %02d:%02d", t.date().year(), t.date().month(),
                                 t.date().day(), t.time().hour(), t.time().minute());
    }
    if (!reason.isEmpty()) {
      problem.row = static_cast<int>(k) + 1;
      problem.reason = reason;
      return problem;
    }
  }
  return problem;
}

}  // namespace class_course_schedule
