#pragma once

#include <cstdint>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

// Uploads to the storage service with tokens from the API: the token request, two
// blocking uploads (one request; resumable in blocks with progress) and two combined
// operations that fetch a token and then upload on a thread of their own.
struct QiNiuUploadInfo {
  std::wstring key;        // object name; its address is baseUrl + key
  std::wstring localPath;  // file to upload
  std::wstring tag;        // the caller's own bookkeeping; copied along, never read
  std::string token;       // upload token
  std::string baseUrl;     // base URL of stored objects
};

// (code, message, baseUrl, token): note the order.
using UploadTokenCallback =
    std::function<void(int code, std::wstring msg, std::string baseUrl, std::string token)>;
// ok with the object's URL; failed with "upload error", or "" when no token came.
using UploadDoneCallback = std::function<void(bool ok, std::string text)>;
// Share of the file uploaded so far, 0.0 to 1.0.
using UploadProgressCallback = std::function<void(double fraction)>;

// Progress of one resumable upload, fed by the storage SDK's per-block notification.
struct BlockProgress {
  int64_t fileSize = 0;
  int blockCount = 0;
  std::vector<int64_t> blockBytes;  // bytes of each block uploaded so far
  UploadProgressCallback progress;

  // Records a block's uploaded bytes (appending for an index beyond the list) and
  // reports the fraction of the whole file; an empty file counts as done.
  void OnBlock(int blockIndex, int64_t uploadedInBlock);
};

void GetQiNiuUploadToken(std::string fileName, UploadTokenCallback callback);
// The combined operations call done(false, "upload error") when no thread can be made
// for the upload.
void UploadFileToQiNiu(QiNiuUploadInfo info, UploadDoneCallback done);
void UploadFileToQiNiuResumable(QiNiuUploadInfo info, UploadProgressCallback progress,
                                UploadDoneCallback done);
// Blocking: upload on the calling thread, done before returning.
void QiNiuUploadFile(QiNiuUploadInfo info, const UploadDoneCallback& done);
void QiNiuResumableUploadFile(QiNiuUploadInfo info, const UploadProgressCallback& progress,
                              const UploadDoneCallback& done);

// Runs work on an upload thread of its own; false when no thread could be made. Upload
// threads are counted, so that the exit can let them end before the process does: a
// transfer cut off by the process's end crashes inside the TLS library.
bool StartStorageUploadThread(std::function<void()> work);
// Waits until no upload thread runs, or `bound` has passed; true when none runs.
bool WaitForStorageUploads(std::chrono::milliseconds bound);
// For the exit, once the uploads have had their time: ends the transfers under way
// (each fails, "upload error", within about a second and its thread ends) and refuses
// uploads asked for afterwards, so that none begins while the process ends.
void StopStorageUploads();

// Tests only: what starts the upload threads of the combined operations (it may throw
// std::system_error as std::thread does); an empty function restores std::thread.
using UploadThreadStarter = std::function<void(std::function<void()>)>;
void SetUploadThreadStarterForTesting(UploadThreadStarter starter);
