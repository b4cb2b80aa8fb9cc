#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/log_writer.h"

// One log upload, or one event report, with the seven keys the service reads.
struct LogUploadInfo {
  std::string type;        // "online-course", "online-call", "series-course", or an event kind
  std::string content;     // finer kind, such as "online-course-log-tea" or "pc_crash_log"
  std::string source;      // "PC"
  std::string bizId;
  std::string courseId;
  std::wstring uploadPath;  // the joined file that is written and uploaded
  std::wstring logPath;     // the lesson or call log it was made from
  std::string logUrls;      // sent as the stored file's URL
  std::string param1;
  bool readLogPath = false;  // the writers read logPath instead of their current files

  // One report key and the member sent under it; `defaultText` when there is none.
  struct Field {
    const char* key;
    std::string LogUploadInfo::*member;
    const char* defaultText;
  };
  static const std::vector<Field>& GetFieldTable();
};

// Sends one log report of the record's fields; no result.
void ReportLogUploadInfo(const LogUploadInfo& info);

// ok true: uploaded and reported (text empty); false: text says why.
using LogUploadCallback = std::function<void(bool ok, const std::string& text)>;

// Fills info from a lesson or call log's file name
// ("<id>_<Nim|Agora|Own>_<ms>_<id>_<o2o|call|banke>[_<n>_<n>].log") and appends the SDK
// log writer that belongs to it. False when the name does not follow that naming.
bool BuildLogUploadInfo(LogUploadInfo& info, std::vector<LogSingletonInterface*>& writers,
                        const std::wstring& path);

// Joins the writers' texts into info.uploadPath, uploads it and reports the stored URL.
// The joined file is deleted once the upload ends; the source log once the report
// succeeded. callback (may be empty) runs on the API client's or the upload's thread.
void UploadLogs(const LogUploadInfo& info, const std::vector<LogSingletonInterface*>& writers,
                const LogUploadCallback& callback);
