#pragma once

#include <string>

// The Chinese weekday names the pages show, whatever the system's locale: 1 Monday to
// 7 Sunday, "星期一" (long) or "周一" (short); "" for any other number.
std::wstring ChineseWeekdayName(int weekday, bool shortForm = false);
