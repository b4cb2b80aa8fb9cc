#include "log_upload/log_facade.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <vector>

#include "base/base_thread_manager.h"
#include "base/file_util.h"
#include "base/q_thread_manager.h"
#include "base/string_util.h"
#include "base/time.h"
#include "api/qiniu_upload.h"
#include "log_upload/log_upload_info.h"
#include "common/log_writer.h"

namespace {

constexpr int kLogSizeLimit = 2097152;
constexpr int kLogCheckThread = kThreadMoreTaskHelper;
constexpr int64_t kLogCheckPeriodMicroseconds = 600000000;  // ten minutes

const wchar_t* const kNimLogNames[] = {L"nim.log",           L"nim_tcp.log",
                                       L"nrtc_chat_session.log", L"nrtc_vchat.log",
                                       L"nrtc_http.log",     L"nim_chatroom.log"};

bool EndsWithLogIgnoringCase(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  std::transform(tail.begin(), tail.end(), tail.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return tail == ".log";
}

// Regular files only: a folder or link named like a log is never sent.
bool IsRegularFile(const std::wstring& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(
      std::filesystem::symlink_status(PathToNative(path), error));
}

// One upload of the collected chain: whether it ended before UploadLogs returned.
struct ChainStep {
  std::mutex mutex;
  bool starting = true;
  bool endedWhileStarting = false;
};

}  // namespace

LogFacade::LogFacade() : impl_(std::make_shared<LogFacadeImpl>()) {}

LogFacade& LogFacade::Instance() {
  // Kept to the end: detached uploads and task-thread checks may still run at exit.
  static LogFacade* facade = new LogFacade;
  return *facade;
}

void LogFacade::SetUploadUrls(const std::string& reportUrl, const std::string& uploadTokenUrl) {
  SetReportUrls(reportUrl, uploadTokenUrl);
}

void LogFacade::SetLogDir(const std::wstring& folder) { impl_->SetLogDir(folder); }

void LogFacade::SetClassOnlineLogFile(const std::wstring& path) {
  impl_->SetClassOnlineLogFile(path);
}

int LogFacade::RenameClassOnlineLogFile(const std::wstring& newPath) {
  return impl_->RenameClassOnlineLogFile(newPath);
}

void LogFacade::UploadLogsAsync() { impl_->UploadLogsAsync(); }

void LogFacade::CollectLogFiles(const std::wstring& folder) { impl_->CollectLogFiles(folder); }

void LogFacade::UploadNormalLog(int64_t userId, const std::string& content) {
  impl_->UploadNormalLog(userId, content);
}

void LogFacade::SetBurialPointSettings(const BurialPointSettings& settings) {
  ::SetBurialPointSettings(settings);
}

void LogFacadeImpl::SetLogDir(const std::wstring& folder) {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    logDir_ = folder;
  }
  CreateDirectoryRecursive(folder);

  LogWriter* common = LogCommon::Instance()->GetWriter();
  common->SetMinLevel(LV_INF);
  common->SetPath(folder + L"log.txt");
  // The program's logs are written by the log flusher: a lesson logs every move on the
  // UI thread, and a write and flush there cost more than the rest of the move.
  const nbase::TimeDelta period = nbase::TimeDelta::FromMilliseconds(kLogFlushPeriodMs);
  common->SetFlushPeriod(period);
  LogClassOnline::Instance()->GetWriter()->SetFlushPeriod(period);

  std::vector<std::wstring> nimFiles;
  for (const wchar_t* name : kNimLogNames) nimFiles.push_back(folder + name);
  LogNim::Instance()->SetFiles(nimFiles);
  LogAgora::Instance()->SetFiles({folder + L"AgoraSDK.log"});

  PostTask(kLogCheckThread, ToWeakCallback([this] { CheckLogSizes(); }));
}

void LogFacadeImpl::CheckLogSizes() {
  LogCommon::Instance()->GetWriter()->Trim(kLogSizeLimit);
  LogNim::Instance()->CheckFiles(kLogSizeLimit);
  LogAgora::Instance()->CheckFiles(kLogSizeLimit);
  PostDelayedTask(kLogCheckThread, ToWeakCallback([this] { CheckLogSizes(); }),
                  nbase::TimeDelta(kLogCheckPeriodMicroseconds));
}

void LogFacadeImpl::SetClassOnlineLogFile(const std::wstring& path) {
  std::wstring folder;
  if (ExtractFileDirectory(path, folder)) CreateDirectoryRecursive(folder);
  LogClassOnline::Instance()->GetWriter()->SetPath(path);
}

int LogFacadeImpl::RenameClassOnlineLogFile(const std::wstring& newPath) {
  LogWriter* writer = LogClassOnline::Instance()->GetWriter();
  // No line may land in the old file between the move and the switch.
  AutoLock guard(&writer->lock);
  // Never over an existing file: that would lose another lesson's log.
  const std::wstring from = writer->GetPath();
  // Kept lines go into the file before it moves, not into a new file at the old path.
  writer->Flush();
  if (!from.empty() && !newPath.empty()) RenameFilePath(from, newPath);
  SetClassOnlineLogFile(newPath);
  return 0;
}

void LogFacadeImpl::UploadLogsAsync() {
  bool idle = false;
  if (!busy_.compare_exchange_strong(idle, true)) return;
  std::shared_ptr<LogFacadeImpl> self = shared_from_this();
  // A thread counted with the storage uploads: the exit lets it end, or refuses it, before
  // the HTTP client it uses is gone.
  if (!StartStorageUploadThread([self] { self->UploadCurrentLessonLog(); })) busy_ = false;
}

void LogFacadeImpl::UploadCurrentLessonLog() {
  LogUploadInfo info;
  info.source = "PC";
  std::vector<LogSingletonInterface*> writers{LogClassOnline::Instance()};
  const std::wstring path = LogClassOnline::Instance()->GetWriter()->GetPath();
  if (!path.empty() && BuildLogUploadInfo(info, writers, path)) {
    // The file that was named is the one read, even when a new lesson has switched the
    // lesson log meanwhile; it is also the one deleted after the report.
    info.readLogPath = true;
    UploadLogs(info, writers, ToWeakCallback([this, path](bool, const std::string&) {
                 OnLessonLogUploaded(path);
               }));
    return;
  }
  DetachLessonLog(path);
  busy_ = false;
}

void LogFacadeImpl::OnLessonLogUploaded(const std::wstring& uploaded) {
  DetachLessonLog(uploaded);
  busy_ = false;
}

void LogFacadeImpl::DetachLessonLog(const std::wstring& path) {
  LogWriter* writer = LogClassOnline::Instance()->GetWriter();
  AutoLock guard(&writer->lock);
  if (writer->GetPath() == path) writer->SetPath(std::wstring());
}

void LogFacadeImpl::CollectLogFiles(const std::wstring& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator it(PathToNative(folder), error), end;
       !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (EndsWithLogIgnoringCase(name)) names.push_back(name);
  }
  if (names.empty()) return;
  std::sort(names.begin(), names.end());

  std::lock_guard<std::mutex> guard(mutex_);
  for (const std::string& name : names) {
    const std::wstring path = folder + NativeToPath(name);
    // A file still waiting from an earlier listing is sent once.
    if (std::find(collectedLogs_.begin(), collectedLogs_.end(), path) == collectedLogs_.end())
      collectedLogs_.push_back(path);
  }
  // One upload at a time: a running chain takes the new entries itself.
  if (chainRunning_) return;
  chainRunning_ = true;
  std::shared_ptr<LogFacadeImpl> self = shared_from_this();
  // Without a thread (or once the exit has begun) the list waits for the next collection.
  if (!StartStorageUploadThread([self] { self->UploadNextCollectedLog(); })) chainRunning_ = false;
}

bool LogFacadeImpl::TakeCollectedLog(std::wstring* path) {
  std::lock_guard<std::mutex> guard(mutex_);
  if (collectedLogs_.empty()) {
    chainRunning_ = false;
    return false;
  }
  *path = collectedLogs_.front();
  collectedLogs_.pop_front();
  return true;
}

void LogFacadeImpl::UploadNextCollectedLog() {
  std::wstring path;
  while (TakeCollectedLog(&path)) {
    // The search matches ".LOG" too; only lower-case names are lesson logs.
    if (path.find(L".log") == std::wstring::npos || !IsRegularFile(path)) continue;
    LogUploadInfo info;
    info.source = "PC";
    std::vector<LogSingletonInterface*> writers{LogClassOnline::Instance()};
    if (!BuildLogUploadInfo(info, writers, path)) continue;
    info.readLogPath = true;
    // A log that ends at once (its joined file could not be written) lets this loop go
    // on instead of nesting one call per log.
    auto step = std::make_shared<ChainStep>();
    UploadLogs(info, writers, ToWeakCallback([this, step](bool, const std::string&) {
                 {
                   std::lock_guard<std::mutex> guard(step->mutex);
                   if (step->starting) {
                     step->endedWhileStarting = true;
                     return;
                   }
                 }
                 UploadNextCollectedLog();
               }));
    std::lock_guard<std::mutex> guard(step->mutex);
    step->starting = false;
    if (!step->endedWhileStarting) return;
  }
}

void LogFacadeImpl::UploadNormalLog(int64_t userId, const std::string& content) {
  const int64_t ms =
      (nbase::Time::Now().ToInternalValue() - nbase::Time::kTimeTToMicrosecondsOffset) / 1000;
  const std::wstring name = WStringPrintf(L"PCLOG_normal_%lld_%lld.log",
                                          static_cast<long long>(ms),
                                          static_cast<long long>(userId));
  std::vector<LogSingletonInterface*> writers{LogAgora::Instance(), LogNim::Instance(),
                                              LogCommon::Instance()};
  LogUploadInfo info;
  info.bizId = Int64ToString(userId);
  info.content = content;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    // Before SetLogDir there is no log to send, and no folder to join them in: the
    // joined file would land in the working folder.
    if (logDir_.empty()) return;
    info.uploadPath = logDir_ + name;
  }
  info.source = "PC";
  UploadLogs(info, writers, LogUploadCallback());
}
