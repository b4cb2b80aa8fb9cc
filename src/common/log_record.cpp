#include "common/log_record.h"

#include "base/file_util.h"
#include "base/string_util.h"
#include "base/utf_util.h"
#include "base/time.h"
#include "common/log_budget.h"
#include "common/log_writer.h"

std::wstring LogLevelName(int level) {
  switch (level) {
    case LV_DBG: return L"LV_DBG";
    case LV_INF: return L"LV_INF";
    case LV_MSG: return L"LV_MSG";
    case LV_WAR: return L"LV_WAR";
    case LV_ERR: return L"LV_ERR";
    case LV_FTL: return L"LV_FTL";
    case LV_INF_N: return L"LV_INF_N";
    case LV_MSG_N: return L"LV_MSG_N";
    case LV_WAR_N: return L"LV_WAR_N";
    case LV_ERR_N: return L"LV_ERR_N";
    case LV_FTL_N: return L"LV_FTL_N";
    default: return L"LV_NONE";
  }
}

std::wstring ClassOnlineLogTypeName(int type) {
  switch (type) {
    case CLT_BANKE: return L"CLT_BANKE";
    case CLT_O2M: return L"CLT_O2M";
    case CLT_O2O: return L"CLT_O2O";
    case CLT_CALL: return L"CLT_CALL";
    default: return L"CLT_NONE";
  }
}

void LogRecordCore::Init(const char* file, int line) {
  format.clear();
  text.clear();
  timeStamp.clear();
  fileLine.clear();
  argIndex = 0;

  // The line carries the time the statement began, in whole seconds. A lesson logs
  // several lines a move: the text of the second and the name of the source file are
  // made once per thread and kept while they stay the same.
  struct Cache {
    int64_t second = -1;
    std::wstring stamp;
    const char* file = nullptr;
    std::wstring name;
  };
  thread_local Cache cache;
  const int64_t us = nbase::Time::Now().ToInternalValue();
  const int64_t second = us >= 0 ? us / 1000000 : -1;
  if (second < 0 || second != cache.second) {
    const nbase::Time::TimeStruct now = nbase::Time(us).ToTimeStruct(true);
    cache.stamp = WStringPrintf(L"[%04d-%02d-%02d %02d:%02d:%02d", now.year_, now.month_,
                                now.day_of_month_, now.hour_, now.minute_, now.second_);
    cache.second = second;
  }
  timeStamp = cache.stamp;

  if (file != cache.file || !file) {
    const std::wstring path = UTF8ToUTF16(file ? std::string(file) : std::string());
    std::wstring name;
    if (!ExtractFileName(path, name) || name.empty()) name = path;
    cache.name = std::move(name);
    cache.file = file;
  }
  fileLine.reserve(cache.name.size() + 14);
  fileLine.append(L" ").append(cache.name).append(L":").append(std::to_wstring(line)).append(L" ");
}

int LogRecordCore::FindPlaceholder(int& length) const {
  if (format.empty()) return -1;
  const std::wstring placeholder = L"{" + std::to_wstring(argIndex) + L"}";
  length = static_cast<int>(placeholder.size());
  const size_t pos = format.find(placeholder);
  return pos == std::wstring::npos ? -1 : static_cast<int>(pos);
}

std::string LogExcerptUtf8(const char* data, size_t size, size_t maxBytes) {
  if (size <= maxBytes) return std::string(data, size);
  size_t cut = maxBytes;
  // Back off continuation bytes so that no character is split.
  while (cut > 0 && (static_cast<unsigned char>(data[cut]) & 0xC0) == 0x80) --cut;
  return std::string(data, cut) + "... (" + std::to_string(size) + " bytes)";
}

std::wstring LogExcerptWide(const std::wstring& text) {
  if (text.size() <= kLogArgumentMaxUnits) return text;
  return text.substr(0, kLogArgumentMaxUnits) + L"... (" + std::to_wstring(text.size()) +
         L" chars)";
}

void LogRecordCore::Fill(const std::wstring& arg) {
  if (active) Place(LogExcerptWide(arg));
}

void LogRecordCore::Place(const std::wstring& arg) {
  int length = 0;
  const int pos = FindPlaceholder(length);
  if (pos < 0) {
    format.append(arg);
    return;
  }
  text.append(format, 0, static_cast<size_t>(pos));
  text.append(arg);
  format.erase(0, static_cast<size_t>(pos) + static_cast<size_t>(length));
  ++argIndex;
}

void LogRecordCore::FillUtf8(const char* data, size_t size) {
  if (!active) return;
  // Cut before converting: a megabyte of text is never copied whole.
  Place(UTF8ToUTF16(LogExcerptUtf8(data, size)));
}

void LogRecordCore::FillInt64(int64_t value) {
  if (active) Fill(Int64ToWString(value));
}

std::wstring LogRecordCore::ComposeLine(const std::wstring& name) {
  if (text.empty())
    text = format;
  else
    text.append(format);
  std::wstring line;
  line.reserve(timeStamp.size() + fileLine.size() + name.size() + text.size() + 3);
  line.append(timeStamp).append(fileLine).append(name).append(L"] ").append(text).append(L"\n");
  return line;
}

LogRecord::LogRecord(const char* file, int line) { Init(file, line); }

LogRecord::~LogRecord() {
  const std::wstring line = ComposeLine(LogLevelName(level));
  // Silenced levels are never written, so they cost nothing.
  if (level >= 0 && !ChargeLogLine(line.size())) return;
  LogCommon::Instance()->Write(static_cast<LogCommonLevel>(level), line);
}

LogRecord& LogRecord::SetLevelAndFormat(int new_level, const std::wstring& new_format) {
  level = new_level;
  format = new_format;
  return *this;
}

// The lesson log has no file outside a lesson; replays and board log chains then log a
// line per command, so a line that would be dropped is not composed at all.
ClassOnlineLogRecord::ClassOnlineLogRecord(const char* file, int line) {
  active = LogClassOnline::Instance()->GetWriter()->Accepting();
  if (active) Init(file, line);
}

ClassOnlineLogRecord::~ClassOnlineLogRecord() {
  if (!active) return;
  const std::wstring line = ComposeLine(ClassOnlineLogTypeName(type));
  if (!ChargeLogLine(line.size())) return;
  LogClassOnline::Instance()->Write(static_cast<ClassOnlineLogType>(type), line);
}

ClassOnlineLogRecord& ClassOnlineLogRecord::SetLevelAndFormat(int new_type,
                                                              const std::wstring& new_format) {
  type = new_type;
  format = new_format;
  return *this;
}
