#pragma once

#include <functional>
#include <string>

#include "api/api_result.h"

// ok true: text is the stored file's URL; ok false: text says why.
using StorageUploadDone = std::function<void(bool ok, const std::string& text)>;

// What travels with the token request.
struct UploadContext {
  std::wstring localPath;
  std::wstring fileName;  // base name; empty when the path has none
  StorageUploadDone done;
};

// What the upload thread gets.
struct UploadJob {
  std::string baseUrl;
  std::string token;
  std::wstring localPath;
  std::wstring fileName;
  StorageUploadDone done;
};

// Puts one file into the storage without blocking: asks the service for an upload token
// for the file's name, then uploads on a detached thread of its own. done (copied) gets
// the stored URL or "get upload token failed!" / "upload error". Always true.
bool UploadFileToStorage(const std::wstring& localPath, const StorageUploadDone& done);


// The token request's completion.
void OnUploadTokenReply(const UploadContext& context, ApiResult result);
// The body of the upload thread.
void RunStorageUpload(UploadJob job);
