#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <string>

// Texts of the class-course pages: amounts, lesson ordinals and lesson times.

// Fen as yuan: "123.45", "12" when the fen part is 0; a negative amount carries its
// sign once ("-1.50").
QString FormatFenAmount(int amount);
// 0 to 999 in Chinese numerals (零, 十, 一百零一, 一百一十); other values as digits.
QString ToChineseNumeral(int n);
// "MM月dd日 <short weekday> hh:mm-hh:mm" of begin, the end's time only.
QString FormatLessonTimeRange(const QDateTime& begin, const QDateTime& end);
// The same for two times in seconds since 1970, read as their low 32 bits unsigned.
QString FormatCourseItemTime(int64_t begin, int64_t end);
// Local date and time of seconds since 1970, read as their low 32 bits unsigned.
QDateTime LocalTimeOfSeconds(int64_t seconds);

struct ClassCourseShareInfo;
// The link a course's share code encodes: url "?id=" id "&courseId=" state, unescaped.
std::string BuildClassCourseShareLink(const ClassCourseShareInfo& info);
