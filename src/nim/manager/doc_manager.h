#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "base/weak_callback.h"
#include "nim/doc_trans_info.h"
#include "nim/manager/observer_table.h"
#include "nim/nim_sdk_instance.h"

namespace nim_comp {

using DocTransNotifyCb = std::function<void(int32_t, const nim::DocTransInfo&)>;
// (count as the SDK reports it, the documents).
using DocInfoListCb = std::function<void(int32_t, const std::list<nim::DocTransInfo>&)>;
using DocInfoCb = std::function<void(nim::DocTransInfo)>;
using DocUploadResultCb = std::function<void(nim::NIMResCode, const nim::UploadMediaResult&)>;
// (bytes done, bytes in all, progress data).
using DocUploadProgressCb = std::function<void(int64_t, int64_t, const nim::ProgressData&)>;
// (code, file path, call id, resource id).
using DocPageDownloadCb = std::function<void(nim::NIMResCode, const std::string&,
                                             const std::string&, const std::string&)>;
// (complete, count of cached pages).
using DocLocalPagesCb = std::function<void(bool, int32_t)>;

// The storage transfers documents need: an upload with a transcoding request, and the
// download of one page picture. Each returns false when the transfer was not started
// (then no result comes); results and reports arrive on task thread 3.
struct DocStorage {
  std::function<bool(const std::string& file_path, const std::string& json_extension,
                     const DocUploadResultCb& result, const DocUploadProgressCb& progress)>
      upload;
  std::function<bool(const std::string& url, const DocPageDownloadCb& result)> download;
};

// The one entry point to document transcoding: uploads with their result and progress
// callbacks, the document list, the fan-out of transcoding notifications, and the page
// cache, a folder "doc_trans/<document id>/" under the SDK's data folder that holds
// "<quality>-<page>.jpg|.png" and is filled by one download per page however many ask
// for it.
//
// Every operation may be called from any thread; results, notifications, cache checks
// and deletions run on task thread 3. Callbacks and observers are never called with a
// lock held, and never inside the call that asked for them (except the notifiers,
// which call the observers on the calling thread). A document id that could leave the
// cache folder ("/", "\", "..") or is not UTF-8 never becomes a folder name: such a
// document has no cached pages.
class DocManager : public nbase::SupportWeakCallback {
 public:
  using UnregisterCallback = std::function<void()>;
  static constexpr size_t kMaxUnclaimedResults = 8;

  static DocManager* GetInstance();
  // The transfers of every manager; without them uploads and page downloads fail.
  static void SetStorage(const DocStorage& storage);

  DocManager();
  ~DocManager() override;
  DocManager(const DocManager&) = delete;
  DocManager& operator=(const DocManager&) = delete;

  // Observers, called in registration-id order; the closure removes the observer and
  // does nothing once the manager is gone.
  UnregisterCallback RegDocTransNotifyCb(const DocTransNotifyCb& cb);
  UnregisterCallback RegDocInfoListCb(const DocInfoListCb& cb);
  UnregisterCallback RegDocInfoCb(const DocInfoCb& cb);
  void NotifyDocTrans(int32_t code, const nim::DocTransInfo& info);
  // Only a successful (200) list reaches the observers.
  void NotifyDocInfoList(int32_t code, int32_t count, const std::list<nim::DocTransInfo>& list);
  // False when nobody observes.
  bool NotifyDocInfo(const nim::DocTransInfo& info);

  // The first 30 documents after `id` ("" from the start) go to the list observers.
  void GetDocInfoList(const std::string& id);

  // Starts uploading the local file for transcoding; its upload id, or "" when the
  // upload could not start. The id is recorded for the task id (when not empty) and,
  // with the first progress report, for the storage's resource id.
  std::string UploadDoc(const std::string& task_id, const std::string& file_path,
                        const std::string& name, int32_t source_type);
  // Attaches (replaces) the callbacks of an upload in progress; false otherwise. The
  // storage may finish an upload before its callbacks are attached: the result of an
  // upload that had none is held (the last kMaxUnclaimedResults of them), and the
  // first registration for it is accepted and gets that result on task thread 3.
  bool RegUploadCb(const std::string& upload_id, DocUploadResultCb result,
                   DocUploadProgressCb progress);
  // The upload id recorded for a task id or resource id; "" when none.
  std::string GetUploadId(const std::string& key);
  void OnUploadResult(const std::string& upload_id, nim::NIMResCode code,
                      const nim::UploadMediaResult& result);
  void OnUploadProgress(const std::string& upload_id, int64_t done, int64_t total,
                        const nim::ProgressData& data);

  // Logs the outcome of a deletion when `error` is empty.
  static void OnDeleteDocInfoCallback(const std::string& error, const std::string& operate,
                                      int32_t code, const std::string& doc_id);

  // ---- page cache ----

  // The page's file in the cache, creating the document's folder; "" when the document
  // has no usable id or its pictures are neither JPEG (10) nor PNG (11).
  std::wstring GetPagePath(const nim::DocTransInfo& info, int32_t page, int32_t quality);
  // True when cb will be answered: at once from the cache (200, cached file), or by the
  // one download of that page, which answers every request in request order with the
  // SDK's code and the cached file, or the SDK's own file when it could not be cached.
  // False, dropping cb, when the page cannot be fetched: the document is not
  // transcoded (state 4), has no address, the page is outside 1..page_num or the SDK
  // gives no page address.
  bool DownloadPage(const nim::DocTransInfo& info, int32_t page, int32_t quality,
                    DocPageDownloadCb cb);
  void OnDownloadPage(const std::string& key, const std::wstring& page_path, nim::NIMResCode code,
                      const std::string& file_path, const std::string& call_id,
                      const std::string& res_id);
  // Answers on task thread 3: for page > 0 whether that page is cached (true, 1) or
  // not (false, 0); for page <= 0 (all cached, how many) over pages 1..page_num.
  void CheckLocalPages(const nim::DocTransInfo& info, int32_t quality, int32_t page,
                       const DocLocalPagesCb& cb);
  // Removes the cached pages of one quality, and the folder when nothing else is left.
  void DeleteLocalPages(const nim::DocTransInfo& info, int32_t quality);

 private:
  ObserverTable<DocTransNotifyCb> doc_trans_observers_;
  ObserverTable<DocInfoListCb> doc_info_list_observers_;
  ObserverTable<DocInfoCb> doc_info_observers_;

  std::mutex mutex_;  // guards the members below
  std::map<std::string, std::pair<DocUploadResultCb, DocUploadProgressCb>> upload_callbacks_;
  std::set<std::string> uploading_ids_;
  std::map<std::string, std::string> upload_id_by_key_;
  std::map<std::string, std::list<DocPageDownloadCb>> page_download_waiters_;
  struct UnclaimedResult {
    std::string upload_id;
    nim::NIMResCode code;
    nim::UploadMediaResult result;
  };
  // Results that came before any callback was attached, oldest first.
  std::deque<UnclaimedResult> unclaimed_results_;
};

}  // namespace nim_comp
