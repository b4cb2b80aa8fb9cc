/*
 * Hands a crash dump to the Qiniu upload and reduces the outcome to a flag and one text, either
 * the URL or a fixed error word. UploadCrashDump is the same call with the flag dropped.
 */
#include "homepage/crash_dump_upload.h"

#include "api/qiniu_upload.h"
#include "base/file_util.h"

namespace {
const char kUploadError[] = "upload error";
}  // namespace

void UploadCrashDumpWithResult(const std::wstring& dumpFilePath,
                               std::function<void(bool ok, std::string text)> done) {
  QiNiuUploadInfo info;
  info.localPath = dumpFilePath;
  std::wstring name;
  if (ExtractFileName(dumpFilePath, name)) info.key = name;
  // The callback holds its own copy of `done`, since the upload may finish after this call has
  // returned.
  UploadFileToQiNiu(std::move(info), [done](bool ok, std::string text) {
    if (!done) return;
    // A failed token request ends with an empty text: it is a failure like any other.
    if (!ok || text.empty())
      done(false, kUploadError);
    else
      done(true, std::move(text));
  });
}

void UploadCrashDump(const std::wstring& dumpFilePath, std::function<void(std::string)> done) {
  UploadCrashDumpWithResult(dumpFilePath, [done](bool, std::string text) {
    if (done) done(std::move(text));
  });
}
