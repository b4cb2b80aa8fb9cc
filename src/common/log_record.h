#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

// Levels of the general log. The "_N" levels keep their namesake's severity but are
// negative, so they always stay below a writer's minimum level and are never written.
enum LogCommonLevel : int32_t {
  LV_DBG = 0,
  LV_INF = 1,
  LV_MSG = 2,
  LV_WAR = 3,
  LV_ERR = 4,
  LV_FTL = 5,
  LV_INF_N = -5,
  LV_MSG_N = -4,
  LV_WAR_N = -3,
  LV_ERR_N = -2,
  LV_FTL_N = -1,
};

// The kind of lesson a line of the lesson log belongs to.
enum ClassOnlineLogType : int32_t {
  CLT_NONE = 0,
  CLT_BANKE = 1,
  CLT_O2M = 2,
  CLT_O2O = 3,
  CLT_CALL = 4,
};

// What a record keeps of one argument: outside text (a peer's name, a reply) may be
// any size, so each argument is cut to its first kLogArgumentMaxUnits characters (UTF-8
// bytes for narrow text, cut between characters) followed by "... (<size> bytes)" or
// "... (<size> chars)". The record does it, so that no caller can forget.
constexpr size_t kLogArgumentMaxUnits = 2048;
std::string LogExcerptUtf8(const char* data, size_t size, size_t maxBytes = kLogArgumentMaxUnits);
std::wstring LogExcerptWide(const std::wstring& text);

// "LV_NONE" / "CLT_NONE" for values outside the tables.
std::wstring LogLevelName(int level);
std::wstring ClassOnlineLogTypeName(int type);

// The parts every record shares: the message template with numbered placeholders
// "{0}", "{1}", ... that streamed arguments fill in order, and the line's prefix.
class LogRecordCore {
 public:
  LogRecordCore(const LogRecordCore&) = delete;
  LogRecordCore& operator=(const LogRecordCore&) = delete;

  // Position of the next placeholder in `format`, or -1; `length` is set when searched.
  int FindPlaceholder(int& length) const;

  std::wstring format;
  std::wstring text;
  int32_t argIndex = 0;
  std::wstring timeStamp;
  std::wstring fileLine;
  // False when the line would be dropped anyway: arguments are then not formatted.
  bool active = true;

 protected:
  LogRecordCore() = default;
  ~LogRecordCore() = default;

  void Init(const char* file, int line);
  void Fill(const std::wstring& arg);
  // Places an argument that is already bounded.
  void Place(const std::wstring& arg);
  void FillUtf8(const char* data, size_t size);
  void FillInt64(int64_t value);
  // The whole line: time, file and line, `name` + "] ", message, line feed.
  std::wstring ComposeLine(const std::wstring& name);
};

// Streaming shared by both records; returns the concrete record so that calls chain.
template <typename Record>
class LogRecordStream : public LogRecordCore {
 public:
  Record& operator<<(const std::wstring& arg) {
    Fill(arg);
    return Self();
  }
  Record& operator<<(const wchar_t* arg) {
    Fill(arg ? std::wstring(arg) : std::wstring());
    return Self();
  }
  Record& operator<<(const std::string& arg) {
    FillUtf8(arg.data(), arg.size());
    return Self();
  }
  Record& operator<<(const char* arg) {
    if (arg)
      FillUtf8(arg, std::char_traits<char>::length(arg));
    else
      Fill(std::wstring());
    return Self();
  }
  // Every integer prints as its signed 64-bit decimal text.
  template <typename Int, typename std::enable_if<std::is_integral<Int>::value, int>::type = 0>
  Record& operator<<(Int value) {
    FillInt64(static_cast<int64_t>(value));
    return Self();
  }

 protected:
  LogRecordStream() = default;
  ~LogRecordStream() = default;

 private:
  Record& Self() { return static_cast<Record&>(*this); }
};

// One statement of the general log; the line is written when the record ends.
class LogRecord : public LogRecordStream<LogRecord> {
 public:
  LogRecord(const char* file, int line);
  ~LogRecord();

  LogRecord& SetLevelAndFormat(int level, const std::wstring& format);
  // The same as SetLevelAndFormat.
  LogRecord& SetMessage(int level, const std::wstring& format) {
    return SetLevelAndFormat(level, format);
  }

  int32_t level = LV_INF;
};

// One statement of the log of the current lesson or call.
class ClassOnlineLogRecord : public LogRecordStream<ClassOnlineLogRecord> {
 public:
  ClassOnlineLogRecord(const char* file, int line);
  ~ClassOnlineLogRecord();

  ClassOnlineLogRecord& SetLevelAndFormat(int type, const std::wstring& format);

  int32_t type = CLT_NONE;
};
