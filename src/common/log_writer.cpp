#include "common/log_writer.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "base/file_util.h"
#include "base/utf_util.h"

namespace {

constexpr int64_t kSdkLogMaxAgeSeconds = 432000;  // five days
constexpr size_t kTrimChunk = 0x3000;

const char kBannerOpen[] = "\n================";
const char kBannerClose[] = "================\n";
const char kBannerCloseEnd[] = "==================\n";

// Kept to the end of the process, like the writers that read them.
std::mutex& ClockMutex() {
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}

std::function<int64_t()>& ClockOverride() {
  static std::function<int64_t()>* clock = new std::function<int64_t()>;
  return *clock;
}

int64_t NowSeconds() {
  {
    std::lock_guard<std::mutex> guard(ClockMutex());
    if (ClockOverride()) return ClockOverride()();
  }
  return static_cast<int64_t>(std::time(nullptr));
}

void AppendBanner(std::string& out, const char* banner, const char* close) {
  out.append(kBannerOpen).append(banner).append(close);
}

// The thread that writes the lines kept by writers with a flush period. Started with the
// first such writer and kept to the end of the process; an exit handler stops it and
// writes what is left. It looks at the clock a few times a second, and whenever a
// replaced clock moves, so tests step the period instead of waiting it out.
class LogFlusher {
 public:
  static LogFlusher& Get() {
    static LogFlusher* flusher = new LogFlusher;  // used by the exit handler: never freed
    return *flusher;
  }

  void Add(LogWriter* writer) {
    std::unique_lock<std::mutex> guard(mutex_);
    if (std::find(writers_.begin(), writers_.end(), writer) == writers_.end())
      writers_.push_back(writer);
    if (started_ || stopped_) return;
    started_ = true;
    guard.unlock();
    nbase::TimeTicks::AddClockListener(this, [this] {
      std::lock_guard<std::mutex> wake(mutex_);
      clockMoved_ = true;
      wake_.notify_all();
    });
    std::atexit([] { LogFlusher::Get().Stop(); });
    std::lock_guard<std::mutex> again(mutex_);
    if (stopped_) return;
    thread_ = std::thread([this] { Run(); });
    threadProcess_ = getpid();
  }

  void Remove(LogWriter* writer) {
    std::lock_guard<std::mutex> guard(mutex_);
    writers_.erase(std::remove(writers_.begin(), writers_.end(), writer), writers_.end());
  }

  void FlushAll() {
    std::lock_guard<std::mutex> guard(mutex_);
    for (LogWriter* writer : writers_) writer->Flush();
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> guard(mutex_);
    while (!stopped_) {
      wake_.wait_for(guard, std::chrono::milliseconds(200),
                     [this] { return stopped_ || clockMoved_; });
      clockMoved_ = false;
      const nbase::TimeTicks now = nbase::TimeTicks::Now();
      for (LogWriter* writer : writers_) writer->FlushIfDue(now);
    }
  }

  void Stop() {
    std::thread thread;
    {
      std::lock_guard<std::mutex> guard(mutex_);
      stopped_ = true;
      wake_.notify_all();
      thread.swap(thread_);
    }
    // A forked child that exits has no such thread: only its parent joins it, the child
    // leaves the handle alone.
    if (thread.joinable()) {
      if (threadProcess_ == getpid())
        thread.join();
      else
        new std::thread(std::move(thread));
    }
    nbase::TimeTicks::RemoveClockListener(this);
    FlushAll();
  }

  std::mutex mutex_;  // guards all below; a writer's lock is taken inside it, never around
  std::condition_variable wake_;
  std::vector<LogWriter*> writers_;
  std::thread thread_;
  pid_t threadProcess_ = 0;
  bool started_ = false;
  bool stopped_ = false;
  bool clockMoved_ = false;
};

}  // namespace

void SetLogFileClockForTesting(std::function<int64_t()> clock) {
  std::lock_guard<std::mutex> guard(ClockMutex());
  ClockOverride() = std::move(clock);
}

void TrimLogFile(const std::wstring& path, int limit) {
  if (limit < 0) return;
  const std::string native = PathToNative(path);
  if (native.empty()) return;
  FILE* source = std::fopen(native.c_str(), "rb");
  if (!source) return;
  if (fseeko(source, 0, SEEK_END) != 0 || ftello(source) <= static_cast<off_t>(limit) ||
      fseeko(source, -static_cast<off_t>(limit), SEEK_END) != 0) {
    std::fclose(source);
    return;
  }
  // The cut copy replaces the log in one step; a copy that could not be written whole
  // (disk full) never replaces it.
  FileReplacer target;
  if (!target.Open(path)) {
    std::fclose(source);
    return;
  }
  char buffer[kTrimChunk];
  bool failed = false;
  for (;;) {
    const size_t got = std::fread(buffer, 1, sizeof(buffer), source);
    if (got == 0) break;
    if (!target.Write(buffer, got)) {
      failed = true;
      break;
    }
    if (got < sizeof(buffer)) break;
  }
  if (std::ferror(source)) failed = true;
  std::fclose(source);
  if (!failed) target.Commit();
}

void AppendFileText(const std::wstring& path, std::string& out) {
  if (!PathExists(path, false)) return;
  std::wstring name;
  if (!ExtractFileName(path, name)) name.clear();
  out.append("\n=======").append(UTF16ToUTF8(name)).append("========\n");
  std::string content;
  if (ReadFileToString(path, &content)) out.append(content);
}

void LogWriter::SetPath(const std::wstring& new_path) {
  AutoLock guard(&lock);
  // Kept lines belong to the file that was named when they were logged.
  WritePending();
  path = new_path;
  native_ = path.empty() ? std::string() : PathToNative(path);
  CloseFile();
  accepting.store(!path.empty() || holdLimit > 0, std::memory_order_relaxed);
  if (path.empty() || holdLimit == 0) return;
  holdLimit = 0;
  std::string early;
  early.swap(held);
  if (heldDropped > 0)
    early += "[early lines dropped: " + std::to_string(heldDropped) + "]\r\n";
  heldDropped = 0;
  FILE* file = early.empty() ? nullptr : std::fopen(native_.c_str(), "ab");
  if (!file) return;
  std::fwrite(early.data(), 1, early.size(), file);
  std::fclose(file);
}

void LogWriter::HoldLinesUntilPath(size_t maxBytes) {
  AutoLock guard(&lock);
  if (!path.empty()) return;
  holdLimit = maxBytes;
  accepting.store(holdLimit > 0, std::memory_order_relaxed);
}

std::wstring LogWriter::GetPath() {
  AutoLock guard(&lock);
  return path;
}

void LogWriter::Append(const std::string& bytes, bool urgent) {
  std::string crlf;
  crlf.reserve(bytes.size() + 2);
  for (char c : bytes) {
    if (c == '\n') crlf.push_back('\r');
    crlf.push_back(c);
  }
  AutoLock guard(&lock);
  if (native_.empty()) {
    if (holdLimit == 0) return;
    if (held.size() + crlf.size() <= holdLimit)
      held += crlf;
    else
      ++heldDropped;
    return;
  }
  if (pending_.empty()) {
    if (flushPeriod_.InMicroseconds() > 0 && !urgent &&
        crlf.size() < kLogFlushBytes) {
      pendingSince_ = nbase::TimeTicks::Now();
      pending_.swap(crlf);
      return;
    }
    pending_.swap(crlf);
  } else {
    pending_ += crlf;
  }
  if (flushPeriod_.InMicroseconds() <= 0 || urgent || pending_.size() >= kLogFlushBytes)
    WritePending();
}

void LogWriter::SetFlushPeriod(nbase::TimeDelta period) {
  {
    AutoLock guard(&lock);
    flushPeriod_ = period;
    if (period.InMicroseconds() <= 0) WritePending();
  }
  // Outside the writer's lock: the flusher takes it inside its own.
  if (period.InMicroseconds() > 0)
    LogFlusher::Get().Add(this);
  else
    LogFlusher::Get().Remove(this);
}

void LogWriter::Flush() {
  AutoLock guard(&lock);
  WritePending();
}

void LogWriter::FlushIfDue(nbase::TimeTicks now) {
  AutoLock guard(&lock);
  if (!pending_.empty() && now - pendingSince_ >= flushPeriod_) WritePending();
}

void LogWriter::WritePending() {
  if (pending_.empty()) return;
  FILE* file = native_.empty() ? nullptr : FileFor(native_);
  if (file) {
    std::fwrite(pending_.data(), 1, pending_.size(), file);
    std::fflush(file);
  }
  pending_.clear();
  // A burst of lines must not keep its buffer for good.
  if (pending_.capacity() > kLogFlushBytes) std::string().swap(pending_);
}

LogWriter::~LogWriter() {
  LogFlusher::Get().Remove(this);
  AutoLock guard(&lock);
  WritePending();
  CloseFile();
}

FILE* LogWriter::FileFor(const std::string& native) {
  if (file_) {
    // A file deleted or replaced (trimmed, cleared by an upload) since it was opened
    // would swallow the lines: the path's file is opened again.
    struct stat open {};
    if (native != fileNative_ || fstat(fileno(file_), &open) != 0 || open.st_nlink == 0)
      CloseFile();
  }
  if (!file_) {
    file_ = std::fopen(native.c_str(), "ab");
    if (file_) fileNative_ = native;
  }
  return file_;
}

void LogWriter::CloseFile() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  fileNative_.clear();
}

void LogWriter::Trim(int limit) {
  AutoLock guard(&lock);
  WritePending();
  CloseFile();
  TrimLogFile(path, limit);
}

template <typename T, typename L>
void LogSingletonWithLevel<T, L>::Collect(std::string& out, std::wstring path) {
  AutoLock guard(&writer_->lock);
  writer_->Flush();
  AppendFileText(path.empty() ? writer_->GetPath() : path, out);
}

template <typename T, typename L>
void LogSingletonWithLevel<T, L>::CollectWithBanners(std::string& out, const std::wstring& path,
                                                     const char* begin, const char* end) {
  AppendBanner(out, begin, kBannerClose);
  LogSingletonWithLevel<T, L>::Collect(out, path);
  AppendBanner(out, end, kBannerCloseEnd);
}

namespace {
// An error in the general log is written at once: it may be the last line before a crash.
bool UrgentLevel(LogCommonLevel level) { return level >= LV_ERR; }
bool UrgentLevel(ClassOnlineLogType) { return false; }
}  // namespace

template <typename T, typename L>
void LogSingletonWithLevel<T, L>::Write(L level, const std::wstring& line) {
  if (!ShouldLog(level)) return;
  writer_->Append(UTF16ToUTF8(line), UrgentLevel(level));
}

template <typename T, typename L>
void LogSingletonWithLevel<T, L>::EchoToConsole(L, const std::wstring& line) {
  std::fputs(UTF16ToUTF8(line).c_str(), stdout);
}

template class LogSingletonWithLevel<LogCommon, LogCommonLevel>;
template class LogSingletonWithLevel<LogClassOnline, ClassOnlineLogType>;

void LogCommon::Collect(std::string& out, std::wstring path) {
  CollectWithBanners(out, path, " common log begin ", " common log end ");
}

void LogClassOnline::Collect(std::string& out, std::wstring path) {
  CollectWithBanners(out, path, " class-online log begin ", " class-online log end ");
}

template <typename T>
void LogSingletonThirdParty<T>::Collect(std::string& out, std::wstring) {
  for (const std::wstring& file : GetFiles()) AppendFileText(file, out);
}

template <typename T>
void LogSingletonThirdParty<T>::SetFiles(std::vector<std::wstring> files) {
  std::lock_guard<std::mutex> guard(mutex_);
  files_ = std::move(files);
}

template <typename T>
std::vector<std::wstring> LogSingletonThirdParty<T>::GetFiles() {
  std::lock_guard<std::mutex> guard(mutex_);
  return files_;
}

template <typename T>
void LogSingletonThirdParty<T>::CollectWithBanners(std::string& out, const char* begin,
                                                   const char* end) {
  AppendBanner(out, begin, kBannerClose);
  LogSingletonThirdParty<T>::Collect(out, std::wstring());
  AppendBanner(out, end, kBannerCloseEnd);
}

template <typename T>
void LogSingletonThirdParty<T>::CheckFiles(int limit) {
  const int64_t now = NowSeconds();
  std::lock_guard<std::mutex> guard(mutex_);
  for (const std::wstring& file : files_) {
    if (oldFiles_.count(file) == 0) {
      // Files whose creation time is unknown are left alone.
      const int64_t created = GetFileCreationTime(file);
      if (created < 0 || created + kSdkLogMaxAgeSeconds >= now) continue;
      oldFiles_.insert(file);
    }
    TrimLogFile(file, limit);
  }
}

template class LogSingletonThirdParty<LogAgora>;
template class LogSingletonThirdParty<LogNim>;

void LogAgora::Collect(std::string& out, std::wstring) {
  CollectWithBanners(out, " agora log begin ", " agora log end ");
}

void LogNim::Collect(std::string& out, std::wstring) {
  CollectWithBanners(out, " nim Log begin ", " nim Log End ");
}
