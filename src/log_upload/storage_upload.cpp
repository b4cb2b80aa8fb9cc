/*
 * Stores a local file in two steps: a request for an upload token, then the upload itself on a
 * separate thread. UploadContext carries the paths and the completion to the token reply, and
 * UploadJob adds the token and base URL for the thread. Both are held by value, because
 * UploadFileToStorage returns before either step is finished.
 */
#include "log_upload/storage_upload.h"

#include "api/qiniu_upload.h"
#include "base/file_util.h"
#include "base/utf_util.h"
#include "log_upload/log_api_services.h"
#include "log_upload/log_report.h"

bool UploadFileToStorage(const std::wstring& localPath, const StorageUploadDone& done) {
  std::wstring fileName;
  if (!ExtractFileName(localPath, fileName)) fileName.clear();
  std::string key = UTF16ToUTF8(fileName);
  if (key.empty()) key = UTF16ToUTF8(localPath);

  UploadContext context{localPath, fileName, done};
  const UploadTokenSettings settings = GetUploadTokenSettings();
  std::map<std::string, std::string> params = settings.params;
  // Set after the configured parameters are copied, so the file's name wins over a parameter with
  // the same key.
  params[settings.fileNameKey] = key;

  auto completion = [context](ApiResult result) { OnUploadTokenReply(context, std::move(result)); };
  if (settings.method == 0)
    GetLogApiServices()->AsyncGet(settings.url, params, completion, true);
  else if (settings.method == 1)
    GetLogApiServices()->AsyncPost(settings.url, params, completion, true);
  return true;
}

void OnUploadTokenReply(const UploadContext& context, ApiResult result) {
  if (!result.IsSuccess()) {
    if (context.done) context.done(false, "get upload token failed!");
    return;
  }
  UploadJob job{result.GetDataString("baseUrl"), result.GetDataString("token"),
                context.localPath, context.fileName, context.done};
  // Copied before the job is moved into the thread's lambda, since job.done can't be relied on
  // after the move.
  StorageUploadDone done = job.done;
  // No thread to upload on: the caller keeps its file for a later attempt.
  if (!StartStorageUploadThread([job = std::move(job)]() mutable { RunStorageUpload(std::move(job)); }) &&
      done)
    done(false, "upload error");
}

void RunStorageUpload(UploadJob job) {
  QiNiuUploadInfo info;
  info.key = job.fileName;
  info.localPath = job.localPath;
  info.token = job.token;
  info.baseUrl = job.baseUrl;
  GetLogApiServices()->UploadFile(std::move(info), job.done);
}
