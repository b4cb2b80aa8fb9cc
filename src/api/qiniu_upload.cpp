/*
 * Stores a local file in two stages: a token request to the API, then a blocking transfer through
 * the storage SDK on a separate thread. UploadWithToken joins the stages and turns a failure of
 * either into a call of the caller's done function. StartStorageUploadThread counts a thread
 * before it begins; WaitForStorageUploads watches that count, and StopStorageUploads closes it to
 * newcomers, all under one mutex. Work that does not go through StartStorageUploadThread is not
 * counted. At exit the wait comes first and the stop after it.
 */
#include "api/qiniu_upload.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "api/api_caller.h"
#include "api/api_log.h"
#include "api/endpoint_table.h"
#include "sdk/qiniu/qiniu.h"
#include "base/utf_util.h"

void BlockProgress::OnBlock(int blockIndex, int64_t uploadedInBlock) {
  // A negative index must leave here: size_t(-1) + 1 wraps to 0, so the size test below would fail
  // and the else branch would write far outside the vector.
  if (blockIndex < 0) return;
  if (blockBytes.size() < size_t(blockIndex) + 1)
    blockBytes.push_back(uploadedInBlock);
  else
    blockBytes[size_t(blockIndex)] = uploadedInBlock;
  // Each notification replaces its block's figure, so the sum is taken afresh and repeated reports
  // of one block are not counted twice. With fileSize 10 and blocks {4, 0, 0}, OnBlock(1, 2) gives
  // {4, 2, 0} and reports 0.6.
  int64_t sum = 0;
  for (const int64_t bytes : blockBytes) sum += bytes;
  // An empty file has nothing left to send.
  const double fraction = fileSize > 0 ? double(sum) / double(fileSize) : 1.0;
  if (progress) progress(fraction);
}

void GetQiNiuUploadToken(std::string fileName, UploadTokenCallback callback) {
  ApiParams params{{"fileName", fileName}};
  ApiCaller().AsyncGet(PATH_QINIU_UPLOAD_TOKEN, params,
                       [callback](ApiResult result) {
                         if (!callback) return;
                         // Both stay empty when the request failed; the callback still runs and
                         // must go by the code.
                         std::string token, baseUrl;
                         if (result.IsSuccess()) {
                           token = result.GetDataString("token");
                           baseUrl = result.GetDataString("baseUrl");
                         }
                         callback(result.GetCode(), UTF8ToUTF16(result.GetMsg()), baseUrl,
                                  token);
                       },
                       false);
}

namespace {

std::mutex& StarterMutex() {
  static auto* mutex = new std::mutex;  // used by completion threads until exit
  return *mutex;
}

// Read and written under StarterMutex; an empty function means std::thread.
UploadThreadStarter& Starter() {
  static auto* starter = new UploadThreadStarter;
  return *starter;
}

// Upload threads still running.
struct RunningUploads {
  std::mutex mutex;
  std::condition_variable idle;
  // Covers a thread from just before its start until its work has returned; guarded by mutex, as
  // stopped is.
  int count = 0;
  bool stopped = false;  // the exit has stopped them: no new one begins
};

RunningUploads& Running() {
  static auto* running = new RunningUploads;  // used by upload threads until exit
  return *running;
}

void EndRunning() {
  RunningUploads& r = Running();
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    --r.count;
  }
  r.idle.notify_all();
}

}  // namespace

bool StartStorageUploadThread(std::function<void()> work) {
  UploadThreadStarter starter;
  {
    std::lock_guard<std::mutex> lock(StarterMutex());
    // Copied so that the starter runs without the lock held and a later replacement does not touch
    // this call.
    starter = Starter();
  }
  {
    std::lock_guard<std::mutex> lock(Running().mutex);
    if (Running().stopped) {
      api_log::Write(api_log::kErr, "api_caller", __LINE__, L"no upload: the program is ending",
                     {});
      return false;
    }
    // Counted before the thread exists: if the thread counted itself, a wait could see 0 while an
    // upload was about to begin. The check of stopped shares this lock, so no upload slips in
    // after the flag is set.
    ++Running().count;
  }
  auto counted = [work = std::move(work)] {
    // The done callback runs inside work, so a wait for the uploads covers the callbacks too.
    work();
    EndRunning();
  };
  try {
    if (starter)
      starter(std::move(counted));
    else
      std::thread(std::move(counted)).detach();
    return true;
  } catch (const std::system_error& e) {
    // The thread never began, so its own EndRunning will not run; the count is taken back here, or
    // every later wait would last its full bound.
    EndRunning();
    api_log::Write(api_log::kErr, "api_caller", __LINE__, L"no thread for the upload: {0}",
                   {UTF8ToUTF16(e.what())});
    return false;
  }
}

bool WaitForStorageUploads(std::chrono::milliseconds bound) {
  RunningUploads& r = Running();
  std::unique_lock<std::mutex> lock(r.mutex);
  // The predicate is tested before sleeping, so with no upload running this returns true at once,
  // and a stray wake-up does not end the wait early.
  return r.idle.wait_for(lock, bound, [&r] { return r.count == 0; });
}

void StopStorageUploads() {
  {
    std::lock_guard<std::mutex> lock(Running().mutex);
    // Set before the abort, so that no upload is admitted once the transfers have been told to
    // end.
    Running().stopped = true;
  }
  Qiniu_Servend_AbortTransfers();
}

namespace {

// Fetches a token for info's key, then runs upload(info with token) on a new thread.
void UploadWithToken(QiNiuUploadInfo info, UploadDoneCallback done,
                     std::function<void(QiNiuUploadInfo, UploadDoneCallback)> upload) {
  const std::string key = UTF16ToUTF8(info.key);
  GetQiNiuUploadToken(key, [info, done, upload](int code, std::wstring, std::string baseUrl,
                                                std::string token) {
    if (code != 0) {
      if (done) done(false, std::string());
      return;
    }
    // The captured info is const inside this lambda, so a copy takes the token and the base URL.
    QiNiuUploadInfo withToken = info;
    withToken.token = token;
    withToken.baseUrl = baseUrl;
    // Without a thread the upload cannot run: the caller hears of it as a failure.
    if (!StartStorageUploadThread([upload, withToken, done] { upload(withToken, done); }) &&
        done)
      done(false, std::string("upload error"));
  });
}

}  // namespace

void SetUploadThreadStarterForTesting(UploadThreadStarter starter) {
  std::lock_guard<std::mutex> lock(StarterMutex());
  Starter() = std::move(starter);
}

void UploadFileToQiNiu(QiNiuUploadInfo info, UploadDoneCallback done) {
  UploadWithToken(std::move(info), std::move(done),
                  [](QiNiuUploadInfo i, UploadDoneCallback d) { QiNiuUploadFile(i, d); });
}

void UploadFileToQiNiuResumable(QiNiuUploadInfo info, UploadProgressCallback progress,
                                UploadDoneCallback done) {
  UploadWithToken(std::move(info), std::move(done),
                  [progress](QiNiuUploadInfo i, UploadDoneCallback d) {
                    // UploadWithToken hands on only the info and done, so progress travels in the
                    // capture.
                    QiNiuResumableUploadFile(i, progress, d);
                  });
}

namespace {

// Both texts go out as UTF-8: the token was requested for the UTF-8 key, so the
// upload must name the object the same way.
struct UploadNames {
  std::string key;
  std::string path;
  explicit UploadNames(const QiNiuUploadInfo& info)
      : key(UTF16ToUTF8(info.key)), path(UTF16ToUTF8(info.localPath)) {}
};

// Plain function for the SDK's C callback: recvr is the BlockProgress set as notifyRecvr, and
// offset is taken as the bytes of that block sent so far, not as a position in the file.
void NotifyBlock(void* recvr, int blockIndex, int /*blockSize*/, Qiniu_Rio_BlockResult* result) {
  if (!recvr || !result) return;
  static_cast<BlockProgress*>(recvr)->OnBlock(blockIndex, result->offset);
}

// The storage's reason reaches the log only: callers see "upload error".
void LogUploadFailure(const Qiniu_Error& error) {
  api_log::Write(api_log::kWar, "api_caller", __LINE__, L"storage upload failed {0}: {1}",
                 {std::to_wstring(error.code),
                  api_log::Excerpt(error.message ? error.message : "")});
}

}  // namespace

void QiNiuUploadFile(QiNiuUploadInfo info, const UploadDoneCallback& done) {
  const UploadNames names(info);
  Qiniu_Client client{};
  Qiniu_Servend_Init(-1);
  Qiniu_Rgn_Disable();
  Qiniu_Client_InitNoAuth(&client, 1024);
  Qiniu_Io_PutRet ret{};
  const Qiniu_Error error = Qiniu_Io_PutFile(&client, &ret, info.token.c_str(),
                                             names.key.c_str(), names.path.c_str(), nullptr);
  const bool ok = error.code == 200;
  // Logged before the client is cleaned up, while the message pointer in error is still to be
  // read.
  if (!ok) LogUploadFailure(error);
  const std::string text = ok ? info.baseUrl + names.key : std::string("upload error");
  Qiniu_Client_Cleanup(&client);
  Qiniu_Servend_Cleanup();
  // Runs last, after the SDK's cleanup, and on the thread that made the upload.
  if (done) done(ok, text);
}

void QiNiuResumableUploadFile(QiNiuUploadInfo info, const UploadProgressCallback& progress,
                              const UploadDoneCallback& done) {
  const UploadNames names(info);
  Qiniu_Client client{};
  Qiniu_Servend_Init(-1);
  Qiniu_Rgn_Disable();
  Qiniu_Client_InitNoAuth(&client, 1024);

  // Stays 0 when the file cannot be opened or measured. The upload is still tried, and its own
  // error decides the result.
  Qiniu_Int64 size = 0;
  Qiniu_File* file = nullptr;
  if (Qiniu_File_Open(&file, names.path.c_str()).code == 200) {
    Qiniu_FileInfo fileInfo{};
    if (Qiniu_File_Stat(file, &fileInfo).code == 200) size = fileInfo.size;
    Qiniu_File_Close(file);
  }
  BlockProgress blocks;
  blocks.fileSize = size;
  blocks.blockCount = Qiniu_Rio_BlockCount(size);
  // One zero per block from the start, so that a block reported out of turn finds its own slot
  // instead of being appended.
  blocks.blockBytes.assign(size_t(std::max(0, blocks.blockCount)), 0);
  blocks.progress = progress;

  Qiniu_Rio_PutExtra extra{};
  // The SDK gets a bare pointer to this local; it holds because Qiniu_Rio_PutFile blocks until the
  // upload is over.
  extra.notifyRecvr = &blocks;
  extra.notify = NotifyBlock;
  Qiniu_Rio_PutRet ret{};
  const Qiniu_Error error = Qiniu_Rio_PutFile(&client, &ret, info.token.c_str(),
                                              names.key.c_str(), names.path.c_str(), &extra);
  const bool ok = error.code == 200;
  if (!ok) LogUploadFailure(error);
  // An empty file sends no block, so nothing else says it is all there.
  if (ok && size == 0 && progress) progress(1.0);
  // Base URL and key are joined as they stand, with no separator added: "b/" and "a.png" give
  // "b/a.png".
  const std::string text = ok ? info.baseUrl + names.key : std::string("upload error");
  Qiniu_Client_Cleanup(&client);
  Qiniu_Servend_Cleanup();
  if (done) done(ok, text);
}
