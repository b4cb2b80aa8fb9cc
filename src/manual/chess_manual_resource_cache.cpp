/*
 * Keeps folders and manuals in two maps that change together: records by id, and child ids by
 * folder. Page replies flow from AfterGetFiles through ReadViews into PutResource; additions,
 * deletions and moves use the same PutResource and RemoveResource, which keeps the maps in step.
 * Failed replies change nothing here and go to the library page. The manual total is kept apart: a
 * page reply overwrites it, while additions and deletions adjust it.
 */
#include "manual/chess_manual_resource_cache.h"

#include "base/utf_util.h"
#include "common/json_util.h"
#include "manual/chess_manual_view_controller.h"
#include "manual/manual_resource.h"

ChessManualResourceCache* ChessManualResourceCache::GetInstance() {
  static ChessManualResourceCache cache;
  return &cache;
}

BaseFileInfo ChessManualResourceCache::GetResourceInfo(int64_t id) const {
  auto it = records_.find(id);
  return it == records_.end() ? BaseFileInfo() : it->second;
}

std::set<int64_t> ChessManualResourceCache::GetChildren(int64_t folderId) const {
  auto it = children_.find(folderId);
  return it == children_.end() ? std::set<int64_t>() : it->second;
}

void ChessManualResourceCache::PutResource(const BaseFileInfo& info) {
  records_[info.id] = info;
  children_[info.parentId].insert(info.id);
}

void ChessManualResourceCache::RemoveResource(int64_t id) {
  auto it = records_.find(id);
  if (it == records_.end()) return;
  // Must run before the record is erased: its parentId names the one child set that is searched.
  auto set = children_.find(it->second.parentId);
  if (set != children_.end()) set->second.erase(id);
  records_.erase(it);
}

std::vector<BaseFileInfo> ChessManualResourceCache::ReadResourceViews(const Json::Value& object) {
  std::vector<BaseFileInfo> top;
  ReadViews(object, 0, &top);
  return top;
}

// Depth-first, storing a folder before its contents. Only the depth 0 call gets a top list, so
// folder 5 holding manual 9 stores both and returns just 5. Depths 0 to 63 are read; at 63 the
// test 64 < 64 stops the descent.
void ChessManualResourceCache::ReadViews(const Json::Value& object, int depth,
                                         std::vector<BaseFileInfo>* top) {
  const Json::Value& views = json_util::Member(object, "userResourceViews");
  if (!views.isArray()) return;
  for (Json::ArrayIndex i = 0; i < views.size(); ++i) {
    const Json::Value& element = views[i];
    BaseFileInfo info = ReadResourceObject(element);
    if (top) top->push_back(info);
    PutResource(info);
    if (depth + 1 < kMaxDepth && !json_util::Member(element, "userResourceViews").isNull())
      ReadViews(element, depth + 1, nullptr);
  }
}

std::vector<BaseFileInfo> ChessManualResourceCache::AfterGetFiles(const ApiResult& result) {
  const int code = result.GetCode();
  if (code != 0) {
    ChessManualViewController::GetInstance()->NotifyRequestFailed(code,
                                                                  UTF8ToUTF16(result.GetMsg()));
    return {};
  }
  const Json::Value& data = result.GetData();
  chessTotal_ = json_util::GetInt(data, "chessTotal");
  return ReadResourceViews(data);
}

// The record is stored and counted before the notice, so a listener that reads the cache finds it
// there.
void ChessManualResourceCache::AfterAddNewResource(const BaseFileInfo& info) {
  PutResource(info);
  if (info.resType != kManualResFolder) ++chessTotal_;
  ChessManualViewController::GetInstance()->NotifyFilesLoaded({info}, kManualViewLibraryPage);
}

void ChessManualResourceCache::AfterDeleteResources(const ApiResult& result,
                                                    const std::vector<__int64>& ids) {
  if (result.GetCode() != 0 || !result.IsParsed()) {
    ChessManualViewController::GetInstance()->NotifyRequestFailed(
        result.GetCode(), UTF8ToUTF16(result.GetMsg()));
    return;
  }
  int manuals = 0;
  // Ids without a record do not lower the total: for one cached manual, one cached folder and one
  // unknown id, a total of 10 becomes 9. Listeners still get all three ids.
  for (__int64 id : ids) {
    auto it = records_.find(id);
    if (it == records_.end()) continue;
    if (it->second.resType != kManualResFolder) ++manuals;
    RemoveResource(id);
  }
  // The pages see the total before the deletion lowers it.
  ChessManualViewController::GetInstance()->NotifyResourcesDeleted(ids);
  chessTotal_ -= manuals;
}

void ChessManualResourceCache::AfterMoveFiles(const ApiResult& result,
                                              const std::vector<__int64>& ids,
                                              int64_t targetId) {
  if (result.GetCode() != 0) {
    ChessManualViewController::GetInstance()->NotifyRequestFailed(
        result.GetCode(), UTF8ToUTF16(result.GetMsg()));
    return;
  }
  for (__int64 id : ids) {
    // An id the cache does not hold has no record to move: storing a default record
    // would put a phantom id 0 into the target folder.
    auto it = records_.find(id);
    if (it == records_.end()) continue;
    // A copy, because RemoveResource erases the record behind the iterator. Removal has to see the
    // old parentId, or the id would stay in the old folder's set.
    BaseFileInfo moved = it->second;
    RemoveResource(id);
    moved.parentId = targetId;
    PutResource(moved);
  }
}

void ChessManualResourceCache::AfterRenameFile(const ApiResult& result, int64_t id,
                                               const std::wstring& title) {
  if (result.GetCode() != 0 || !result.IsParsed()) {
    ChessManualViewController::GetInstance()->NotifyRequestFailed(
        result.GetCode(), UTF8ToUTF16(result.GetMsg()));
    return;
  }
  auto it = records_.find(id);
  // The parent is unchanged, so the child sets need no update.
  if (it != records_.end()) it->second.title = title;
}

void ChessManualResourceCache::Clear() {
  children_.clear();
  records_.clear();
}
