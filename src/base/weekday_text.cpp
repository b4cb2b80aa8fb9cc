/*
 * Joins a prefix to a character from a Monday-first table, so 7 reads index 6.
 */
#include "base/weekday_text.h"

std::wstring ChineseWeekdayName(int weekday, bool shortForm) {
  static const wchar_t* const kDays[] = {L"一", L"二", L"三", L"四", L"五", L"六", L"日"};
  if (weekday < 1 || weekday > 7) return std::wstring();
  return std::wstring(shortForm ? L"周" : L"星期") + kDays[weekday - 1];
}
