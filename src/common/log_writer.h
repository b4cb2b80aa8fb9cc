#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "base/lock.h"
#include "base/time.h"
#include "common/log_record.h"

// The file behind one log: appends whole lines, trims, and is read for uploads.
class LogWriter {
 public:
  LogWriter() = default;
  ~LogWriter();
  LogWriter(const LogWriter&) = delete;
  LogWriter& operator=(const LogWriter&) = delete;

  void SetPath(const std::wstring& path);
  std::wstring GetPath();
  // Appends a line. Without a flush period (the default) it is in the file when the call
  // returns. With one, lines are kept in memory and written, whole, by the log flusher's
  // thread once the oldest of them is `period` old; at once for an `urgent` line (the
  // error levels) or when kLogFlushBytes are kept; before the file is read (Collect),
  // trimmed or replaced by another path; and at exit. A lesson logs every command on the
  // UI thread: there a line then costs no system call, and a crash loses at most the
  // lines of the last period. Without a file to open the bytes are dropped. The file
  // stays open between writes and is opened anew when the path changes or the file was
  // deleted or replaced. Line feeds are stored as CR LF, as the logs have always been
  // read.
  void Append(const std::string& bytes, bool urgent = false);
  // Zero: every line is written at once. The program's own logs set a period.
  void SetFlushPeriod(nbase::TimeDelta period);
  // Writes the kept lines now.
  void Flush();
  // Writes the kept lines when the oldest is a period old at `now`; the flusher's call.
  void FlushIfDue(nbase::TimeTicks now);
  // Keeps the last `limit` bytes of the file.
  void Trim(int limit);
  // From now until a path is set, lines are kept (up to `maxBytes`, later ones are
  // counted and dropped) and written first into the file that path names. The program
  // logs before its log folder exists; without this those lines are lost.
  void HoldLinesUntilPath(size_t maxBytes);

  // False while a line would only be dropped (no file and no holding): callers may then
  // skip composing it.
  bool Accepting() const { return accepting.load(std::memory_order_relaxed); }

  int32_t GetMinLevel() const { return minLevel.load(std::memory_order_relaxed); }
  void SetMinLevel(int32_t level) { minLevel.store(level, std::memory_order_relaxed); }

  // Guards `path`, the kept lines and every access to the file.
  CriticalSectionLock lock;

 private:
  std::wstring path;
  std::string native_;  // `path` as the file system names it
  nbase::TimeDelta flushPeriod_;
  std::string pending_;  // lines not yet written, already with CR LF
  nbase::TimeTicks pendingSince_;
  std::atomic<int32_t> minLevel{0};
  std::atomic<bool> accepting{false};
  size_t holdLimit = 0;  // 0: lines without a file are dropped
  std::string held;
  size_t heldDropped = 0;
  // The file lines go to, open for appending, and the native path it was opened at.
  FILE* file_ = nullptr;
  std::string fileNative_;

  // The open file for `native`, opened anew when needed; null when it cannot be opened.
  FILE* FileFor(const std::string& native);
  void CloseFile();
  // Writes `pending_` to the file `native_` names (dropped without one); under `lock`.
  void WritePending();
};

// Past this many kept bytes a writer with a flush period writes at once.
constexpr size_t kLogFlushBytes = 64 * 1024;
// The flush period of the program's own logs.
constexpr int64_t kLogFlushPeriodMs = 1000;


// What the upload needs of every writer: its text framed by banners.
class LogSingletonInterface {
 public:
  virtual void Collect(std::string& out, std::wstring path) = 0;

 protected:
  ~LogSingletonInterface() = default;
};

// The process-wide writer T; created on first use and never destroyed, so that lines
// logged while the process ends still find it.
template <typename T>
class LogSingleton {
 public:
  static T* Instance() {
    static std::once_flag once;
    static T* instance = nullptr;
    std::call_once(once, [] { instance = new T(); });
    return instance;
  }
};

// A writer of lines of its own, with a minimum level.
template <typename T, typename L>
class LogSingletonWithLevel : public LogSingletonInterface, public LogSingleton<T> {
 public:
  // Appends the file at `path`, or the writer's current file when `path` is empty.
  void Collect(std::string& out, std::wstring path) override;
  virtual ~LogSingletonWithLevel() = default;

  virtual void Write(L level, const std::wstring& line);
  virtual bool ShouldLog(L level) { return static_cast<int32_t>(level) >= writer_->GetMinLevel(); }
  // Nothing in the program shows its logs on a console; kept for diagnostics.
  virtual void EchoToConsole(L level, const std::wstring& line);

  LogWriter* GetWriter() { return writer_.get(); }

 protected:
  LogSingletonWithLevel() : writer_(new LogWriter) {}
  // The writer's own file between `begin` and `end` banner rows.
  void CollectWithBanners(std::string& out, const std::wstring& path, const char* begin,
                          const char* end);

 private:
  std::unique_ptr<LogWriter> writer_;
};

// The general log ("log.txt").
class LogCommon : public LogSingletonWithLevel<LogCommon, LogCommonLevel> {
 public:
  void Collect(std::string& out, std::wstring path) override;

 private:
  friend class LogSingleton<LogCommon>;
  LogCommon() = default;
};

// The log of the current lesson or call; every line is written, whatever its type.
class LogClassOnline : public LogSingletonWithLevel<LogClassOnline, ClassOnlineLogType> {
 public:
  void Collect(std::string& out, std::wstring path) override;
  bool ShouldLog(ClassOnlineLogType) override { return true; }

 private:
  friend class LogSingleton<LogClassOnline>;
  LogClassOnline() = default;
};

// The logs an SDK writes itself: kept in size and handed over for uploads.
template <typename T>
class LogSingletonThirdParty : public LogSingletonInterface, public LogSingleton<T> {
 public:
  // Every watched file in list order; `path` is not used.
  void Collect(std::string& out, std::wstring path) override;
  virtual ~LogSingletonThirdParty() = default;
  // Cuts every watched file created more than five days ago to its last `limit` bytes.
  virtual void CheckFiles(int limit);

  // The watched files (full paths), replaced as a whole when the log folder is set. The
  // list may change while a check or a collection runs on another thread.
  void SetFiles(std::vector<std::wstring> files);
  std::vector<std::wstring> GetFiles();

 protected:
  LogSingletonThirdParty() = default;
  void CollectWithBanners(std::string& out, const char* begin, const char* end);

 private:
  std::mutex mutex_;  // guards files_ and oldFiles_
  std::vector<std::wstring> files_;
  // Files found older than five days. A cut replaces the file by a new one, whose
  // creation time is the cut's; the log itself stays as old as it was.
  std::set<std::wstring> oldFiles_;
};

// The logs of the audio and video SDK ("AgoraSDK.log").
class LogAgora : public LogSingletonThirdParty<LogAgora> {
 public:
  void Collect(std::string& out, std::wstring path) override;

 private:
  friend class LogSingleton<LogAgora>;
  LogAgora() = default;
};

// The logs of the IM SDK ("nim.log" and its siblings).
class LogNim : public LogSingletonThirdParty<LogNim> {
 public:
  void Collect(std::string& out, std::wstring path) override;

 private:
  friend class LogSingleton<LogNim>;
  LogNim() = default;
};

// Keeps the last `limit` bytes of the file at `path`, through a FileReplacer; a file of
// at most `limit` bytes, or one that cannot be read or replaced, stays as it was.
void TrimLogFile(const std::wstring& path, int limit);
// Appends a header with the file's name and the file's whole content; nothing when
// there is no file or folder at `path`.
void AppendFileText(const std::wstring& path, std::string& out);

// Seconds since 1970 by which the SDK logs' age is measured. Tests replace it; an
// empty function restores the system clock.
void SetLogFileClockForTesting(std::function<int64_t()> clock);
