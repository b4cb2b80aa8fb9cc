#include "nim/manager/doc_manager.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include <json/value.h>

#include "base/file_util.h"
#include "base/utf_util.h"
#include "common/log_record.h"
#include "nim/manager/doc_trans_callback.h"
#include "nim/manager/nim_init_manager.h"
#include "nim/nim_doc_trans.h"

namespace nim_comp {

namespace {

constexpr int32_t kDocListLimit = 30;
constexpr int32_t kPicTypeJpeg = 10;
constexpr int32_t kPicTypePng = 11;
constexpr int32_t kStateTranscoded = 4;

struct StorageSlot {
  std::mutex mutex;
  DocStorage storage;
};

StorageSlot& TheStorage() {
  static auto* slot = new StorageSlot;  // SDK results may still arrive while the process ends
  return *slot;
}

DocStorage Storage() {
  StorageSlot& slot = TheStorage();
  std::lock_guard<std::mutex> lock(slot.mutex);
  return slot.storage;
}

// An id names one folder inside the cache: nothing that could climb out of it or
// address another place, and text the file system can hold.
bool IsUsableDocId(const std::string& id) {
  return !id.empty() && id != "." &&
         id.find_first_of(std::string("/\\\0", 3)) == std::string::npos &&
         id.find("..") == std::string::npos && !UTF8ToUTF16(id).empty();
}

// "<SDK data folder for no account>/doc_trans/"; "" while the SDK gives no folder (a
// relative root would put the cache in whatever the working folder is).
std::wstring CacheRoot() {
  std::wstring folder = GetUserAppDataDir("");
  if (folder.empty()) return std::wstring();
  if (!PathEndsWithSeparator(folder)) folder += L'/';
  return folder + L"doc_trans/";
}

// The document's cache folder (not created); "" when it has none.
std::wstring DocFolder(const nim::DocTransInfo& info) {
  if (!IsUsableDocId(info.id_)) return std::wstring();
  const std::wstring root = CacheRoot();
  return root.empty() ? std::wstring() : root + UTF8ToUTF16(info.id_) + L"/";
}

std::string PageExtension(int32_t pic_type) {
  return pic_type == kPicTypeJpeg ? ".jpg" : pic_type == kPicTypePng ? ".png" : "";
}

std::string PageFileName(int32_t quality, int32_t page, const std::string& extension) {
  return std::to_string(quality) + "-" + std::to_string(page) + extension;
}

std::string PageKey(int32_t page, int32_t quality, const std::string& id) {
  return std::to_string(page) + "_" + std::to_string(quality) + "_" + id;
}

// The cached page files of one quality among pages 1..page_num. Read from the folder
// rather than probed page by page, so that a huge page count from the server costs
// no more than the folder holds.
std::vector<std::wstring> CachedPages(const std::wstring& folder, int32_t quality, int32_t page_num,
                                      const std::string& extension) {
  std::vector<std::wstring> pages;
  const std::string prefix = std::to_string(quality) + "-";
  std::error_code error;
  for (std::filesystem::directory_iterator it(PathToNative(folder), error), end;
       !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.size() <= prefix.size() + extension.size() || name.compare(0, prefix.size(), prefix) ||
        name.compare(name.size() - extension.size(), extension.size(), extension))
      continue;
    const std::string number =
        name.substr(prefix.size(), name.size() - prefix.size() - extension.size());
    // Exactly the digits "%d" writes for a page of 1..page_num.
    if (number.size() > 10 || number[0] < '1' || number[0] > '9' ||
        number.find_first_not_of("0123456789") != std::string::npos ||
        std::stoll(number) > page_num)
      continue;
    pages.push_back(folder + UTF8ToUTF16(name));
  }
  return pages;
}

// Copies through a temporary beside the target, so that the cache never holds half a
// page (a later request would take it for the page).
bool CopyPageFile(const std::wstring& from, const std::wstring& to) {
  FILE* source = std::fopen(PathToNative(from).c_str(), "rb");
  if (!source) return false;
  FileReplacer target;
  bool ok = target.Open(to);
  char buffer[64 * 1024];
  while (ok) {
    const size_t got = std::fread(buffer, 1, sizeof(buffer), source);
    if (got > 0) ok = target.Write(buffer, got);
    if (got < sizeof(buffer)) break;
  }
  ok = ok && !std::ferror(source);
  std::fclose(source);
  return ok && target.Commit();
}

}  // namespace

DocManager* DocManager::GetInstance() {
  static DocManager manager;
  return &manager;
}

void DocManager::SetStorage(const DocStorage& storage) {
  StorageSlot& slot = TheStorage();
  std::lock_guard<std::mutex> lock(slot.mutex);
  slot.storage = storage;
}

DocManager::DocManager() = default;

// Results still on their way find the flag gone before any member is.
DocManager::~DocManager() { ReleaseWeakFlag(); }

DocManager::UnregisterCallback DocManager::RegDocTransNotifyCb(const DocTransNotifyCb& cb) {
  return doc_trans_observers_.Add(cb);
}

DocManager::UnregisterCallback DocManager::RegDocInfoListCb(const DocInfoListCb& cb) {
  return doc_info_list_observers_.Add(cb);
}

DocManager::UnregisterCallback DocManager::RegDocInfoCb(const DocInfoCb& cb) {
  return doc_info_observers_.Add(cb);
}

void DocManager::NotifyDocTrans(int32_t code, const nim::DocTransInfo& info) {
  doc_trans_observers_.Notify(code, info);
}

void DocManager::NotifyDocInfoList(int32_t code, int32_t count,
                                   const std::list<nim::DocTransInfo>& list) {
  if (code != nim::kNIMResSuccess) return;
  doc_info_list_observers_.Notify(count, list);
}

bool DocManager::NotifyDocInfo(const nim::DocTransInfo& info) {
  const bool observed = doc_info_observers_.size() > 0;
  doc_info_observers_.Notify(info);
  return observed;
}

void DocManager::GetDocInfoList(const std::string& id) {
  NimDocTrans::GetInfoList(id, kDocListLimit, "", &DocTransCallback::OnGetInfoList);
}

std::string DocManager::UploadDoc(const std::string& task_id, const std::string& file_path,
                                  const std::string& name, int32_t source_type) {
  Json::Value request;
  request["upload_type"] = 1;
  request["name"] = name;
  request["source_type"] = source_type;
  request["pic_type"] = kPicTypeJpeg;
  request["doc_trans_ext"] = "";
  request["continue_trans"] = true;
  request["task_id"] = task_id;
  const std::string json = nim::JsonToCompactString(request);

  const DocStorage storage = Storage();
  const std::string upload_id = GetUuid();
  if (upload_id.empty() || !storage.upload) return std::string();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    uploading_ids_.insert(upload_id);
    if (!task_id.empty()) upload_id_by_key_[task_id] = upload_id;
  }
  DocUploadResultCb on_result =
      ToWeakCallback([this, upload_id](nim::NIMResCode code, const nim::UploadMediaResult& result) {
        OnUploadResult(upload_id, code, result);
      });
  DocUploadProgressCb on_progress =
      ToWeakCallback([this, upload_id](int64_t done, int64_t total, const nim::ProgressData& data) {
        OnUploadProgress(upload_id, done, total, data);
      });
  if (storage.upload(file_path, json, on_result, on_progress)) return upload_id;
  // Refused (no file): no result will ever come to clear the upload away.
  std::lock_guard<std::mutex> lock(mutex_);
  uploading_ids_.erase(upload_id);
  auto it = upload_id_by_key_.find(task_id);
  if (it != upload_id_by_key_.end() && it->second == upload_id) upload_id_by_key_.erase(it);
  return std::string();
}

bool DocManager::RegUploadCb(const std::string& upload_id, DocUploadResultCb result,
                             DocUploadProgressCb progress) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (uploading_ids_.count(upload_id) != 0) {
    upload_callbacks_[upload_id] = std::make_pair(std::move(result), std::move(progress));
    return true;
  }
  auto held =
      std::find_if(unclaimed_results_.begin(), unclaimed_results_.end(),
                   [&upload_id](const UnclaimedResult& r) { return r.upload_id == upload_id; });
  if (held == unclaimed_results_.end()) return false;
  // Delivered as any result is: later, on task thread 3, never inside this call.
  if (result) {
    nim::PostToUiHelper(ToWeakCallback(
        [result, code = held->code, uploaded = held->result] { result(code, uploaded); }));
  }
  unclaimed_results_.erase(held);
  return true;
}

std::string DocManager::GetUploadId(const std::string& key) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = upload_id_by_key_.find(key);
  return it == upload_id_by_key_.end() ? std::string() : it->second;
}

void DocManager::OnUploadResult(const std::string& upload_id, nim::NIMResCode code,
                                const nim::UploadMediaResult& result) {
  DocUploadResultCb callback;
  std::string dropped;
  {
    // One lock for the look-up and the clean-up, so that a registration racing this
    // result either is called here or finds the result held.
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = upload_callbacks_.find(upload_id);
    const bool watched = it != upload_callbacks_.end();
    if (watched) {
      callback = it->second.first;
      upload_callbacks_.erase(it);
    }
    // Only an upload this manager started can be claimed later.
    if (uploading_ids_.erase(upload_id) != 0 && !watched) {
      if (unclaimed_results_.size() >= kMaxUnclaimedResults) {
        dropped = unclaimed_results_.front().upload_id;
        unclaimed_results_.pop_front();
      }
      unclaimed_results_.push_back(UnclaimedResult{upload_id, code, result});
    }
    // Both the task id and the resource id of a finished upload go: neither may keep
    // naming an upload that no longer exists.
    for (auto key = upload_id_by_key_.begin(); key != upload_id_by_key_.end();)
      key = key->second == upload_id ? upload_id_by_key_.erase(key) : std::next(key);
  }
  if (!dropped.empty()) {
    LogRecord("manager/doc_manager", __LINE__)
            .SetLevelAndFormat(LV_WAR,
                               L"DocManager::OnUploadResult nobody claimed the result of upload "
                               L"{0}, dropped")
        << dropped;
  }
  if (callback) callback(code, result);
}

void DocManager::OnUploadProgress(const std::string& upload_id, int64_t done, int64_t total,
                                  const nim::ProgressData& data) {
  DocUploadProgressCb callback;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = upload_callbacks_.find(upload_id);
    if (it == upload_callbacks_.end()) return;
    if (done == 0 && !data.res_id_.empty()) upload_id_by_key_[data.res_id_] = upload_id;
    callback = it->second.second;
  }
  if (callback) callback(done, total, data);
}

void DocManager::OnDeleteDocInfoCallback(const std::string& error, const std::string& operate,
                                         int32_t code, const std::string& doc_id) {
  if (!error.empty()) return;
  LogRecord("manager/doc_manager", 57)
          .SetLevelAndFormat(
              LV_INF, L"DocManager::OnDeleteDocInfoCallback operate={0}, code={1}, doc_id={2}")
      << operate << code << doc_id;
}

// ---- page cache ----

std::wstring DocManager::GetPagePath(const nim::DocTransInfo& info, int32_t page, int32_t quality) {
  const std::wstring folder = DocFolder(info);
  if (folder.empty()) return std::wstring();
  CreateDirectoryPath(folder);  // with the cache root
  const std::string extension = PageExtension(info.pic_type_);
  if (extension.empty()) return std::wstring();
  return folder + UTF8ToUTF16(PageFileName(quality, page, extension));
}

bool DocManager::DownloadPage(const nim::DocTransInfo& info, int32_t page, int32_t quality,
                              DocPageDownloadCb cb) {
  if (!IsUsableDocId(info.id_)) return false;
  const std::wstring path = GetPagePath(info, page, quality);
  if (!path.empty() && PathExists(path)) {
    if (cb) {
      const std::string cached = UTF16ToUTF8(path);
      nim::PostToUiHelper([cb, cached] { cb(nim::kNIMResSuccess, cached, "", ""); });
    }
    return true;
  }
  const std::string key = PageKey(page, quality, info.id_);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = page_download_waiters_.find(key);
    if (it != page_download_waiters_.end()) {
      it->second.push_back(std::move(cb));
      return true;
    }
  }
  if (info.url_prefix_.empty() || info.state_ != kStateTranscoded || page < 1 ||
      page > info.page_num_)
    return false;
  const std::string url = NimDocTrans::GetPageUrl(info.url_prefix_, info.pic_type_, quality, page);
  const DocStorage storage = Storage();
  if (url.empty() || !storage.download) return false;
  DocPageDownloadCb on_result =
      ToWeakCallback([this, key, path](nim::NIMResCode code, const std::string& file_path,
                                       const std::string& call_id, const std::string& res_id) {
        OnDownloadPage(key, path, code, file_path, call_id, res_id);
      });
  {
    std::lock_guard<std::mutex> lock(mutex_);
    std::list<DocPageDownloadCb>& waiters = page_download_waiters_[key];
    waiters.push_back(std::move(cb));
    if (waiters.size() > 1) return true;  // another thread started it meanwhile
  }
  if (storage.download(url, on_result)) return true;
  // Not started: nobody will answer the request, nor any that joined it meanwhile.
  std::list<DocPageDownloadCb> joined;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = page_download_waiters_.find(key);
    if (it != page_download_waiters_.end()) {
      joined.swap(it->second);
      page_download_waiters_.erase(it);
    }
  }
  if (!joined.empty()) joined.pop_front();  // this request's own, reported by false
  for (const DocPageDownloadCb& waiter : joined)
    if (waiter) nim::PostToUiHelper([waiter] { waiter(nim::NIMResCode(0), "", "", ""); });
  return false;
}

void DocManager::OnDownloadPage(const std::string& key, const std::wstring& page_path,
                                nim::NIMResCode code, const std::string& file_path,
                                const std::string& call_id, const std::string& res_id) {
  // The cached page on success; otherwise the SDK's own file, which is kept.
  std::string reported = file_path;
  if (code == nim::kNIMResSuccess && !page_path.empty()) {
    const std::wstring downloaded = UTF8ToUTF16(file_path);
    if (downloaded == page_path) {
      reported = UTF16ToUTF8(page_path);
    } else if (!downloaded.empty() && CopyPageFile(downloaded, page_path)) {
      DeleteFilePath(downloaded);
      reported = UTF16ToUTF8(page_path);
    }
  }
  std::list<DocPageDownloadCb> waiters;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = page_download_waiters_.find(key);
    if (it == page_download_waiters_.end()) return;
    waiters.swap(it->second);
    page_download_waiters_.erase(it);
  }
  for (const DocPageDownloadCb& waiter : waiters)
    if (waiter)
      nim::PostToUiHelper(
          [waiter, code, reported, call_id, res_id] { waiter(code, reported, call_id, res_id); });
}

void DocManager::CheckLocalPages(const nim::DocTransInfo& info, int32_t quality, int32_t page,
                                 const DocLocalPagesCb& cb) {
  const auto answer = [cb](bool complete, int32_t count) {
    if (cb) nim::PostToUiHelper([cb, complete, count] { cb(complete, count); });
  };
  if (info.id_.empty() || info.page_num_ == 0) return answer(false, 0);
  nim::PostToUiHelper(ToWeakCallback([info, quality, page, answer] {
    const std::wstring folder = DocFolder(info);
    const std::string extension = PageExtension(info.pic_type_);
    if (folder.empty() || !PathExists(folder, true) || extension.empty()) return answer(false, 0);
    if (page <= 0) {
      const auto count =
          static_cast<int32_t>(CachedPages(folder, quality, info.page_num_, extension).size());
      return answer(count == info.page_num_, count);
    }
    if (PathExists(folder + UTF8ToUTF16(PageFileName(quality, page, extension))))
      return answer(true, 1);
    answer(false, 0);
  }));
}

void DocManager::DeleteLocalPages(const nim::DocTransInfo& info, int32_t quality) {
  nim::PostToUiHelper(ToWeakCallback([info, quality] {
    const std::wstring folder = DocFolder(info);
    const std::string extension = PageExtension(info.pic_type_);
    if (folder.empty() || !PathExists(folder, true) || extension.empty()) return;
    for (const std::wstring& file : CachedPages(folder, quality, info.page_num_, extension))
      DeleteFilePath(file);
    // Stays while it holds anything else, such as the pages of another quality.
    rmdir(PathToNative(folder).c_str());
  }));
}

}  // namespace nim_comp
