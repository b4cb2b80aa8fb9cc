#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>

#include "base/weak_callback.h"
#include "log_upload/log_report.h"

class LogFacadeImpl;

// The one place that manages the log files as files: their folder, their size, the
// lesson log's file, and the uploads of lesson, call and crash logs.
class LogFacade {
 public:
  LogFacade();
  // The process-wide facade, created on first use and kept to the end of the process.
  static LogFacade& Instance();

  // The report and upload-token paths of the service.
  void SetUploadUrls(const std::string& reportUrl, const std::string& uploadTokenUrl);
  // The log folder (ending with a separator): the general log "log.txt" and the SDK logs
  // live there. Starts the size check on task thread 4, repeated every ten minutes.
  void SetLogDir(const std::wstring& folder);
  // Points the lesson log at a new file, creating its folder.
  void SetClassOnlineLogFile(const std::wstring& path);
  // Moves the lesson log's current file to newPath (never over an existing file) and
  // goes on writing there. Always 0.
  int RenameClassOnlineLogFile(const std::wstring& newPath);
  // Uploads the current lesson log on a thread of its own; nothing while one is under way.
  void UploadLogsAsync();
  // Sends the lesson and call logs left in the folder by earlier runs, one at a time, on
  // a thread of its own.
  void CollectLogFiles(const std::wstring& folder);
  // Joins the SDK logs and the general log and uploads them for the user; nothing
  // before SetLogDir.
  void UploadNormalLog(int64_t userId, const std::string& content);
  void SetBurialPointSettings(const BurialPointSettings& settings);

  // The facade's state, shared with its workers and completions.
  const std::shared_ptr<LogFacadeImpl>& impl() const { return impl_; }

 private:
  std::shared_ptr<LogFacadeImpl> impl_;
};

class LogFacadeImpl : public wcb::SupportWeakCallback<LogFacadeImpl> {
 public:
  LogFacadeImpl() = default;
  virtual ~LogFacadeImpl() = default;

  void SetLogDir(const std::wstring& folder);
  void SetClassOnlineLogFile(const std::wstring& path);
  int RenameClassOnlineLogFile(const std::wstring& newPath);
  void UploadLogsAsync();
  void CollectLogFiles(const std::wstring& folder);
  void UploadNormalLog(int64_t userId, const std::string& content);

  bool IsBusy() const { return busy_.load(); }

 private:
  void CheckLogSizes();
  void UploadCurrentLessonLog();
  // `uploaded` is the lesson log file the upload was made from.
  void OnLessonLogUploaded(const std::wstring& uploaded);
  void UploadNextCollectedLog();
  // Takes the next collected path off the list; false (and the chain ends) when empty.
  bool TakeCollectedLog(std::wstring* path);
  // Detaches the lesson log from `path`, unless another lesson has set a file since.
  void DetachLessonLog(const std::wstring& path);

  std::mutex mutex_;  // guards logDir_, collectedLogs_ and chainRunning_
  std::wstring logDir_;
  std::list<std::wstring> collectedLogs_;
  bool chainRunning_ = false;
  std::atomic<bool> busy_{false};
};
