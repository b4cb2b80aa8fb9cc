#pragma once

// The client's memory of the teacher's library: every folder and manual a reply has
// shown, by id, the ids each folder holds, and the number of manuals in the whole
// library. Fed by the controller's reply slots through the "After" operations, which
// also tell the library page of failures through the listener hub; read by pages and
// dialogs. UI thread only; every read returns copies.
//
// Invariant: a record stored under id X sits in the child set of its parentId. A
// folder's child set stays when it becomes empty and when the folder is removed.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <json/value.h>

#include "api/api_result.h"
#include "common/base_file_info.h"
#include "common/meta_types.h"

class ChessManualResourceCache {
 public:
  static ChessManualResourceCache* GetInstance();

  ChessManualResourceCache() = default;
  ChessManualResourceCache(const ChessManualResourceCache&) = delete;
  ChessManualResourceCache& operator=(const ChessManualResourceCache&) = delete;

  // A default record (id 0) when the id is not stored.
  BaseFileInfo GetResourceInfo(int64_t id) const;
  // Ascending; empty when the folder has no set.
  std::set<int64_t> GetChildren(int64_t folderId) const;
  int GetChessTotal() const { return chessTotal_; }

  // Stores the record under its id and adds the id to its parent's set; it does not
  // take the id out of another folder's set.
  void PutResource(const BaseFileInfo& info);
  void RemoveResource(int64_t id);

  // Reads "userResourceViews" of object, storing every record at every depth; returns
  // the top-level records in reply order.
  std::vector<BaseFileInfo> ReadResourceViews(const Json::Value& object);

  // Reply of a folder page or of the whole library: on success keeps "chessTotal" and
  // the records and returns the top-level ones; on failure tells the library page and
  // returns nothing.
  std::vector<BaseFileInfo> AfterGetFiles(const ApiResult& result);
  void AfterAddNewResource(const BaseFileInfo& info);
  void AfterDeleteResources(const ApiResult& result, const std::vector<__int64>& ids);
  void AfterMoveFiles(const ApiResult& result, const std::vector<__int64>& ids,
                      int64_t targetId);
  void AfterRenameFile(const ApiResult& result, int64_t id, const std::wstring& title);

  // Empties both maps; the manual total stays.
  void Clear();

 private:
  // Lists nest at most this deep; deeper levels of a hostile reply are not read.
  static constexpr int kMaxDepth = 64;
  void ReadViews(const Json::Value& object, int depth, std::vector<BaseFileInfo>* top);

  std::map<int64_t, std::set<int64_t>> children_;
  std::map<int64_t, BaseFileInfo> records_;
  int chessTotal_ = 0;
};
