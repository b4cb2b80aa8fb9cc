/*
 * Turns a lesson or call log into one joined file in storage and a report that carries its URL.
 * BuildLogUploadInfo derives the report fields and the joined file's path from the log's name, and
 * UploadLogs gathers the text, writes the file and hands it to the storage upload. The rest runs
 * as completions, OnLogFileStored and then OnLogReported. Each lambda holds its own copies of the
 * info and the callback, because UploadLogs has returned by then.
 */
#include "log_upload/log_upload_info.h"

#include <map>

#include "base/file_util.h"
#include "base/string_util.h"
#include "base/utf_util.h"
#include "base/time.h"
#include "log_upload/log_report.h"
#include "log_upload/storage_upload.h"

// BuildReportFields walks this table, so a row added here adds a key to each report built from the
// record. The two paths have no row and so stay on this machine.
const std::vector<LogUploadInfo::Field>& LogUploadInfo::GetFieldTable() {
  static const std::vector<Field> table = {
      {"bizId", &LogUploadInfo::bizId, ""},
      {"content", &LogUploadInfo::content, ""},
      {"type", &LogUploadInfo::type, ""},
      {"source", &LogUploadInfo::source, ""},
      {"courseId", &LogUploadInfo::courseId, ""},
      {"logUrls", &LogUploadInfo::logUrls, ""},
      {"param1", &LogUploadInfo::param1, ""},
  };
  return table;
}

bool BuildLogUploadInfo(LogUploadInfo& info, std::vector<LogSingletonInterface*>& writers,
                        const std::wstring& path) {
  std::wstring name;
  if (!ExtractFileName(path, name)) name.clear();
  // The comparison is case-sensitive: "12_Nim_500_34_o2o.LOG" keeps its ending, its last field
  // becomes "o2o.LOG", and the name is refused further down.
  static const std::wstring kLogExtension = L".log";
  if (name.size() >= kLogExtension.size() &&
      name.compare(name.size() - kLogExtension.size(), kLogExtension.size(), kLogExtension) == 0)
    name.erase(name.size() - kLogExtension.size());

  std::vector<std::wstring> fields;
  // Empty parts are kept so that the later fields stay at their index: "12_Nim__34_o2o" still
  // gives five fields, with "34" at index 3.
  WSplitStringKeepEmpty(name, L"_", &fields);
  if (fields.size() < 5) return false;

  // These two members are set before the remaining checks, so after a false return info may be
  // partly filled and is not to be used.
  info.logPath = path;
  info.courseId = UTF16ToUTF8(fields[0]);

  LogSingletonInterface* sdkWriter = nullptr;
  if (fields[1] == L"Nim")
    sdkWriter = LogNim::Instance();
  else if (fields[1] == L"Agora" || fields[1] == L"Own")
    sdkWriter = LogAgora::Instance();
  else
    return false;

  std::wstring folder;
  if (!ExtractFileDirectory(path, folder)) folder.clear();

  const nbase::Time::TimeStruct now = nbase::Time::Now().ToTimeStruct(true);
  // The zero padding keeps the stamp at a fixed width: 9:07:03 becomes "090703".
  const std::wstring time = WStringPrintf(L"%04d%02d%02d_%02d%02d%02d", now.year_, now.month_,
                                          now.day_of_month_, now.hour_, now.minute_, now.second_);
  // The role is read from the folder, not from the file name: "tea" anywhere in it selects "tea",
  // and without it the role is "stu".
  const std::wstring role = folder.find(L"tea") != std::wstring::npos ? L"tea" : L"stu";
  const std::string roleUtf8 = UTF16ToUTF8(role);
  const std::wstring courseId = UTF8ToUTF16(info.courseId);
  const std::wstring& f4 = fields[3];

  std::wstring newName;
  // For example, "12_Nim_500_34_o2o.log" in a folder containing "tea" gives courseId "12" and a
  // new name of "online_course_log_tea_pc_12_", the time, then "_34.log".
  if (fields[4] == L"o2o") {
    info.type = "online-course";
    info.content = "online-course-log-" + roleUtf8;
    newName = L"online_course_log_" + role + L"_pc_" + courseId + L"_" + time + L"_" + f4 + L".log";
  } else if (fields[4] == L"call") {
    info.type = "online-call";
    info.content = "online-call-log-" + roleUtf8;
    newName = L"online_call_log_" + role + L"_pc_" + courseId + L"_" + time + L"_" + f4 + L".log";
  } else if (fields[4] == L"banke") {
    info.type = "series-course";
    info.content = "series-course-log-" + roleUtf8;
    // Both trailing numbers are needed, at indexes 5 and 6. With six fields, as in
    // "12_Nim_500_34_banke_7", the lone 7 is ignored and both values become "0".
    if (fields.size() >= 7) {
      info.bizId = UTF16ToUTF8(fields[5]);
      info.param1 = UTF16ToUTF8(fields[6]);
    } else {
      info.bizId = "0";
      info.param1 = "0";
    }
    newName = L"series_course_log_" + role + L"_pc_" + courseId + L"_" +
              UTF8ToUTF16(info.bizId) + L"_" + UTF8ToUTF16(info.param1) + L"_" + time + L"_" +
              f4 + L".log";
  } else {
    return false;
  }

  // The two parts are joined as they are, so folder has to bring its own trailing separator.
  info.uploadPath = folder + newName;
  info.source = "PC";
  // The writer is added after the last check, so a false return leaves the list unchanged. Entries
  // already in it stay.
  writers.push_back(sdkWriter);
  return true;
}

namespace {

void OnLogReported(const LogUploadInfo& info, const LogUploadCallback& callback,
                   const ApiResult& result) {
  if (result.IsSuccess()) {
    // The source log goes only once the service has accepted the report; after a failure it stays
    // on disk for another attempt.
    if (!info.logPath.empty()) DeleteFilePath(info.logPath);
    if (callback) callback(true, std::string());
    return;
  }
  if (callback) callback(false, GetLogReportUrl() + " failed");
}

void OnLogFileStored(const LogUploadInfo& info, const LogUploadCallback& callback, bool ok,
                     const std::string& text) {
  // The joined copy is dropped on either outcome, since a new attempt writes it afresh from the
  // logs.
  DeleteFilePath(info.uploadPath);
  if (!ok) {
    if (callback) callback(false, text);
    return;
  }
  std::map<std::string, std::string> params = BuildReportFields(info);
  // The URL is known only now and info is const here, so it replaces the record's own logUrls
  // value in the map.
  params["logUrls"] = text;
  SendLogReport(params, [info, callback](ApiResult result) {
    OnLogReported(info, callback, result);
  });
}

}  // namespace

void ReportLogUploadInfo(const LogUploadInfo& info) {
  SendLogReport(BuildReportFields(info), nullptr);
}

void UploadLogs(const LogUploadInfo& info, const std::vector<LogSingletonInterface*>& writers,
                const LogUploadCallback& callback) {
  const std::wstring path = info.readLogPath ? info.logPath : std::wstring();
  std::string text;
  for (LogSingletonInterface* writer : writers) {
    if (writer) writer->Collect(text, path);
  }

  // A joined file that is not on disk whole is never sent, and the caller still hears
  // of it, so that it is free to upload again.
  if (WriteStringToFile(info.uploadPath, text) != static_cast<int>(text.size()) ||
      !PathExists(info.uploadPath, false)) {
    // A failed write can leave part of the file behind. The callback below then runs on the
    // caller's thread, before UploadLogs returns.
    DeleteFilePath(info.uploadPath);
    if (callback) callback(false, "write log file failed!");
    return;
  }
  UploadFileToStorage(info.uploadPath, [info, callback](bool ok, const std::string& text) {
    OnLogFileStored(info, callback, ok, text);
  });
}
