#pragma once

// Helpers the IM side shares for messages: the time text shown beside a message, the
// digest of a file to send, the copy of a picture that is uploaded, and lenient JSON
// parsing.

#include <cstdint>
#include <functional>
#include <string>

#include <json/value.h>

#include "base/time.h"

namespace nim_comp {

// The time text of a message sent at `msg_time` (milliseconds since 1970, UTC), by
// local calendar days: "今天 09:05", "昨天 23:59", "前天 ...", a weekday of the current
// week, or a date. The short form (session list) keeps the clock only for today and
// the day word alone otherwise. "" for a time of 0 or less.
std::wstring GetMessageTimeText(int64_t msg_time, bool short_form);
// "星期一" .. "星期日" for 1..7; "" for anything else.
std::wstring GetWeekdayText(int index);
// True when `msg` falls on an earlier day of today's Monday-to-Sunday week.
bool IsSameWeek(const nbase::Time::TimeStruct& msg, const nbase::Time::TimeStruct& today);
// The file's MD5 as the IM SDK computes it (hexadecimal); "" when it gives none.
std::string GetFileMd5(const std::wstring& file_path);
// Writes the copy of a picture that an image message uploads: a GIF unchanged, any
// other picture as PNG (a PNG source) or JPEG, reduced to at most 1280 x 1280 pixels
// of area. A file that is not a picture of a known format leaves the target alone.
void GenerateUploadImage(const std::wstring& src_path, const std::wstring& dest_path);
// False when the text is not JSON; never throws.
bool StringToJson(const std::string& text, Json::Value& value);

// Replaces the wall clock (seconds since 1970) that the time text compares against;
// an empty function restores the system's.
void SetMessageTimeClockForTesting(std::function<int64_t()> now_seconds);

}  // namespace nim_comp
