/*
 * Turns amounts, numbers and times into page texts, without shared state; FormatCourseItemTime
 * converts its seconds with LocalTimeOfSeconds and leaves the wording to FormatLessonTimeRange.
 */
#include "class_course/create/class_course_formatting.h"

#include "base/weekday_text.h"
#include "class_course/create/class_course_records.h"

#include <cstdlib>

QString FormatFenAmount(int amount) {
  const long long value = amount;  // |INT_MIN| fits
  const long long a = std::llabs(value);
  // The sign is kept apart because division would lose or repeat it: for -50 the quotient is 0 and
  // the remainder -50, while the absolute value gives "-0.50".
  const QString sign = value < 0 ? QStringLiteral("-") : QString();
  if (a % 100 != 0)
    return sign + QString::asprintf("%lld.%02lld", a / 100, a % 100);
  return sign + QString::number(a / 100);
}

QString ToChineseNumeral(int n) {
  if (n < 0 || n > 999) return QString::number(n);
  static const QString kDigits = QString::fromUtf8("零一二三四五六七八九");
  const int hundreds = n / 100;
  const int tens = n / 10 % 10;
  const int units = n % 10;
  QString text;
  if (hundreds != 0) text += kDigits[hundreds] + QString::fromUtf8("百");
  if (tens != 0) {
    // A leading 一 is dropped before 十 only when no hundreds precede it: 12 is 十二, but 112 is
    // 一百一十二.
    if (!(tens == 1 && text.isEmpty())) text += kDigits[tens];
    text += QString::fromUtf8("十");
  } else if (!text.isEmpty() && units != 0) {
    // Marks an empty tens place between hundreds and units: 105 is 一百零五, while 100 stays 一百.
    text += kDigits[0];
  }
  if (units != 0)
    text += kDigits[units];
  else if (text.isEmpty())
    text = kDigits[0];
  return text;
}

QString FormatLessonTimeRange(const QDateTime& begin, const QDateTime& end) {
  const QDate d = begin.date();
  return QString::asprintf("%02d月%02d日 ", d.month(), d.day()) +
         QString::fromStdWString(ChineseWeekdayName(d.dayOfWeek(), true)) +
         QString::asprintf(" %02d:%02d-%02d:%02d", begin.time().hour(), begin.time().minute(),
                           end.time().hour(), end.time().minute());
}

QDateTime LocalTimeOfSeconds(int64_t seconds) {
  return QDateTime::fromSecsSinceEpoch(static_cast<uint32_t>(seconds), Qt::LocalTime);
}

QString FormatCourseItemTime(int64_t begin, int64_t end) {
  return FormatLessonTimeRange(LocalTimeOfSeconds(begin), LocalTimeOfSeconds(end));
}

std::string BuildClassCourseShareLink(const ClassCourseShareInfo& info) {
  return info.url + "?id=" + info.id + "&courseId=" + info.state;
}
