#pragma once

#include <QDate>
#include <QString>
#include <QTime>

#include <cstdint>
#include <vector>

#include "class_course/create/class_course_creation_records.h"

// The schedule of a class course: from a start date, the checked weekdays (1 Monday to
// 7 Sunday), the class times of a day and the number of lessons, the local date and
// time of every lesson. The days follow the weekdays in cyclic order from the start
// date's weekday, week after week; each day holds its classes in order, and the walk
// stops at the last lesson, also in the middle of a day. Times are the seconds of the
// local wall-clock times, as unsigned 32-bit values.
namespace class_course_schedule {

// More lessons than any course has: a draft asking for more is refused, not walked.
constexpr int kMaxLessons = 1000;

struct ClassTime {
  QTime start;
  QTime end;
};

// Weekdays ascending, rotated to begin with `first` (1, 3, 5 from a Wednesday: 3, 5, 1).
// Empty when `first` is not among them.
std::vector<int> RotateWeekdays(std::vector<int> weekdays, int first);

// Day offsets from the start date of each lesson day, `perDay` lessons a day, until
// `lessons` lessons are placed. Empty when nothing can be placed.
std::vector<int> LessonDayOffsets(const QDate& start, const std::vector<int>& weekdays,
                                  int perDay, int lessons);

// The date of the last lesson day; invalid when nothing can be placed.
QDate EndDate(const QDate& start, const std::vector<int>& weekdays, int perDay, int lessons);

// Seconds since 1970 of a local date and time (low 32 bits).
int64_t LocalSeconds(const QDate& date, const QTime& time);
// False when the local clock skips the time on that day (the change to summer time).
bool LocalTimeExists(const QDate& date, const QTime& time);

// Writes the schedule into the draft: exactly draft.countTotal lessons (surplus ones
// dropped, missing ones added), empty names given the course title followed by the
// two-digit lesson number, names cut to lessonTitleMax UTF-16 units (never inside a
// surrogate pair), times by the walk above, the course's begin and end. False, draft
// untouched, without classes, weekdays or lessons, or when the start date's weekday is
// not checked, or when a lesson's start or end does not exist on its day.
bool WriteSchedule(ClassCourseCreationCache& draft, const QDate& start,
                   const std::vector<int>& weekdays, const std::vector<ClassTime>& classes,
                   int lessonTitleMax);

// The first class time that is wrong, 1-based (0: none), and why: starts before the
// previous class ends, ends at or before its start, or (on the start date) starts at or
// before the server time `now` (seconds).
struct ClassTimeProblem {
  int row = 0;
  QString reason;
};
ClassTimeProblem CheckClassTimes(const QDate& start, const std::vector<ClassTime>& classes,
                                 int64_t now);
// The first class row (1-based; 0: none) whose start or end the local clock skips on one
// of the course's lesson days, and why, naming that day and time.
ClassTimeProblem CheckLessonDays(const QDate& start, const std::vector<int>& weekdays,
                                 const std::vector<ClassTime>& classes, int lessons);

// `text` cut to at most `max` UTF-16 units, one less when the cut would split a pair.
QString CutUtf16(const QString& text, int max);

}  // namespace class_course_schedule
