/*
 * Builds the Chinese time labels for messages and holds small helpers for picture copies, file
 * digests and JSON text. A label starts from one clock reading, which becomes local calendar
 * records beside the message's own time, and the wording is chosen by comparing dates rather than
 * elapsed hours. The replaceable clock is the state shared between calls, and a mutex guards it.
 * The other helpers keep no state here and mostly forward to the SDK tool, the image scaler and
 * the JSON parser.
 */
#include "nim/manager/session_util.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "base/file_util.h"
#include "base/utf_util.h"
#include "base/weekday_text.h"
#include "common/json_util.h"
#include "common/zoom_image.h"
#include "nim/nim_tool.h"

namespace nim_comp {
namespace {

std::mutex& ClockMutex() {
  static std::mutex mutex;
  return mutex;
}

std::function<int64_t()>& ClockOverride() {
  static std::function<int64_t()> clock;
  return clock;
}

int64_t NowSeconds() {
  {
    std::lock_guard<std::mutex> lock(ClockMutex());
    // The override runs while ClockMutex is held, so it must not call
    // SetMessageTimeClockForTesting: the mutex is not recursive.
    if (ClockOverride()) return ClockOverride()();
  }
  return static_cast<int64_t>(std::time(nullptr));
}

// The all-zero record for a moment the calendar cannot hold (a hostile time stamp).
nbase::Time::TimeStruct LocalDate(int64_t seconds) {
  // Largest second count whose conversion to microseconds plus the epoch offset still fits in
  // int64_t.
  constexpr int64_t kMaxSeconds = (INT64_MAX - nbase::Time::kTimeTToMicrosecondsOffset) /
                                  nbase::TimeDelta::kMicrosecondsPerSecond;
  if (seconds > kMaxSeconds) return nbase::Time::TimeStruct();
  return nbase::Time::FromTimeT(static_cast<std::time_t>(seconds)).ToTimeStruct(true);
}

bool SameDate(const nbase::Time::TimeStruct& a, const nbase::Time::TimeStruct& b) {
  return a.year_ == b.year_ && a.month_ == b.month_ && a.day_of_month_ == b.day_of_month_;
}

// The formats hold ASCII digits and separators only: widen byte by byte.
template <typename... Ints>
std::wstring Format(const char* format, Ints... values) {
  char buffer[64];
  const int n = std::snprintf(buffer, sizeof buffer, format, values...);
  if (n <= 0) return std::wstring();
  // snprintf returns the untruncated length, so the count is capped at 63, the characters that fit
  // before the terminator.
  return std::wstring(buffer, buffer + std::min<int>(n, sizeof buffer - 1));
}

// Moves Sunday from 0 to 7 so that weekdays compare in Monday-to-Sunday order.
int MondayFirst(int day_of_week) { return day_of_week == 0 ? 7 : day_of_week; }

}  // namespace

std::wstring GetWeekdayText(int index) { return ChineseWeekdayName(index); }

bool IsSameWeek(const nbase::Time::TimeStruct& msg, const nbase::Time::TimeStruct& today) {
  // The message's weekday must come before today's. On a Wednesday (3) a Monday message gives 3 -
  // 1 = 2 and goes on to the day count; on a Monday (1) yesterday's Sunday (7) gives -6 and is
  // rejected.
  if (MondayFirst(today.day_of_week_) - MondayFirst(msg.day_of_week_) <= 0) return false;
  const nbase::Time msg_midnight(true, msg.year_, msg.month_, msg.day_of_month_, 0, 0, 0);
  const nbase::Time today_midnight(true, today.year_, today.month_, today.day_of_month_, 0, 0,
                                   0);
  const int64_t days = (today_midnight - msg_midnight).InMicroseconds() /
                       nbase::TimeDelta::kMicrosecondsPerDay;
  return days >= 0 && days <= 7;
}

std::wstring GetMessageTimeText(int64_t msg_time, bool short_form) {
  if (msg_time <= 0) return std::wstring();
  const int64_t now = NowSeconds();
  const nbase::Time::TimeStruct msg = LocalDate(msg_time / 1000);
  // Year 0 marks the all-zero record LocalDate returns for a time out of range.
  if (msg.year_ == 0) return std::wstring();
  const nbase::Time::TimeStruct today = LocalDate(now);
  const nbase::Time::TimeStruct yesterday = LocalDate(now - 86400);
  const nbase::Time::TimeStruct before_yesterday = LocalDate(now - 172800);

  bool is_today = false;
  bool is_yesterday = false;
  std::wstring day;
  // The relative days must be tested before IsSameWeek, which would also accept yesterday and give
  // it a weekday name.
  if (SameDate(msg, today)) {
    day = L"今天";
    is_today = true;
  } else if (SameDate(msg, yesterday)) {
    day = L"昨天";
    is_yesterday = true;
  } else if (SameDate(msg, before_yesterday)) {
    day = L"前天";
  } else if (IsSameWeek(msg, today)) {
    day = GetWeekdayText(MondayFirst(msg.day_of_week_));
  } else if (short_form) {
    // %02d is a minimum width, so a year of 2024 prints in full, as in 2024/03/05.
    day = Format("%02d/%02d/%02d", msg.year_, msg.month_, msg.day_of_month_);
  } else if (msg.year_ == today.year_) {
    day = Format("%02d", msg.month_) + L"月" + Format("%02d", msg.day_of_month_) + L"日";
  } else {
    day = Format("%04d", msg.year_) + L"年" + Format("%02d", msg.month_) + L"月" +
          Format("%02d", msg.day_of_month_) + L"日";
  }
  const std::wstring clock = Format("%02d:%02d", msg.hour_, msg.minute_);

  if (!short_form) return day + L" " + clock;
  // Every hour of today shows its clock, noon included.
  if (is_today) return clock;
  if (is_yesterday) return L"昨天";
  return day;
}

std::string GetFileMd5(const std::wstring& file_path) {
  return NimTool::GetFileMd5(UTF16ToUTF8(file_path));
}

void GenerateUploadImage(const std::wstring& src_path, const std::wstring& dest_path) {
  const std::wstring mime = GetImageMimeType(src_path);
  if (mime.empty()) return;
  if (mime == L"image/gif") {
    // Animated pictures must stay whole.
    CopyFilePath(src_path, dest_path);
    return;
  }
  const std::wstring out_mime = mime == L"image/png" ? L"image/png" : L"image/jpeg";
  ZoomImage zoom;
  zoom.SetOutputPath(dest_path);
  zoom.SetSize(true, 1280, 1280);
  // Each fallback runs only if the one before fails. The last copies the source bytes, so the
  // target may then keep the source's format instead of out_mime.
  if (zoom.Zoom(src_path, out_mime)) return;
  if (zoom.SaveUnscaled(src_path, out_mime)) return;
  CopyFilePath(src_path, dest_path);
}

bool StringToJson(const std::string& text, Json::Value& value) {
  return json_util::ParseJson(text, value);
}

void SetMessageTimeClockForTesting(std::function<int64_t()> now_seconds) {
  std::lock_guard<std::mutex> lock(ClockMutex());
  // An empty function tests false in NowSeconds, which then reads std::time again.
  ClockOverride() = std::move(now_seconds);
}

}  // namespace nim_comp
