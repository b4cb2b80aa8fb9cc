#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <json/value.h>

#include "api/api_result.h"
#include "setting/count_down_latch.h"

// The service's content items (display texts by content type and id: provinces,
// countries, age labels, teaching-age labels, standard appraisal texts), loaded from the
// service and kept for the life of the process: a type once cached stays, and a later
// load of it adds new ids and overwrites known ones.
//
// The sign-in loads its batch with RequestTypes and goes on from the batch's single
// completion; other users load one type with RequestTypeOnce. Reply handlers run on the
// HTTP completion thread, readers on any thread: `setsLock` guards the map of sets, each
// set's own lock its items, and the two are never held together.
class DictionaryManager {
 public:
  struct Item {
    Item() = default;
    Item(int32_t flag, int32_t itemIndex, int32_t id, std::wstring content);
    static Item Read(const Json::Value& element);
    void Update(const Json::Value& element);

    int32_t flag = 0;
    int32_t itemIndex = 0;
    int32_t id = 0;
    std::wstring content;
  };

  class ItemSet {
   public:
    ItemSet() = default;
    ItemSet(const ItemSet&) = delete;
    ItemSet& operator=(const ItemSet&) = delete;

    // Adds the array's items by id; a known id is overwritten, a later element of the
    // same id wins, ids not in the array stay.
    void Merge(const Json::Value& items);
    // Copies, so that the caller holds no pointer into a set a reply may be updating.
    bool FindItem(int32_t id, Item* out) const;
    bool FindItemByContent(const std::wstring& content, Item* out) const;
    // Calls fn for each item in ascending id order, on a snapshot: fn may call back into
    // the cache.
    void ForEach(const std::function<void(const Item&)>& fn) const;
    std::map<int32_t, Item> Snapshot() const;
    std::map<int32_t, std::wstring> GetContentMap() const;
    size_t Size() const;

   private:
    mutable std::mutex itemsLock;
    std::map<int32_t, Item> itemsById;
  };

  using ReplyCallback = std::function<void(ApiResult)>;
  using DoneCallback = std::function<void(int code, std::wstring message)>;

  static DictionaryManager& Instance();

  bool IsEmpty() const;
  // One content-item request; the reply goes to the callback on the completion thread.
  static void RequestType(int type, ReplyCallback callback);
  // Starts a batch: every type is requested (a type listed twice twice). `done` runs once,
  // after the last reply, with 0 and "" when every reply succeeded, else the code and
  // message of the failure handled last (-1 for a reply that could not be read). False,
  // and done is never called, while another batch is running; an empty list sends
  // nothing and never calls done.
  bool RequestTypes(const std::vector<int>& types, DoneCallback done);
  // Loads one type; a successful reply is merged when `store`, then handed to `reply`.
  void RequestTypeOnce(int type, ReplyCallback reply, bool store);

  // The type's set, or null. A registered set stays until the process ends.
  ItemSet* FindSet(int type) const;
  void AddSet(int type, std::unique_ptr<ItemSet> set);
  // "" for an unknown type or id.
  std::wstring GetItemContent(int type, int id) const;
  // The smallest id whose text is exactly `content`; -1 when none.
  int GetItemIdByContent(int type, const std::wstring& content) const;
  void MergeType(int type, const Json::Value& items);

  // Tests only: forgets every type (the program never clears the cache).
  void ClearForTesting();

 private:
  DictionaryManager() = default;
  void OnBatchReply(int type, const ApiResult& result, const DoneCallback& done);
  void Store(int type, const Json::Value& items);

  std::map<int, std::unique_ptr<ItemSet>> setsByType;
  CountDownLatch loadLatch;
  mutable std::mutex setsLock;
  // Written by batch replies (one at a time, on the completion thread) and reset only
  // while no batch runs.
  int32_t lastErrorCode = 0;
  std::wstring lastErrorMessage;
  // Sets are never freed while the process runs: a reader may still hold one that a
  // test's clear has taken out of the map.
  std::vector<std::unique_ptr<ItemSet>> retired_;
};

// Older name of the cache, used by the pages that read content items.
using ContentItemCache = DictionaryManager;

// The content types the program reads.
enum ContentItemType {
  kContentProvince = 1,
  kContentCountry = 7,
  kContentAge = 42,
  kContentType43 = 43,
  kContentTeachAge = 53,
  kContentStandardAppraise = 54,
};

// Lets the sign-in (a lower folder) load its batch through this cache; start-up calls it.
void InstallContentItemLoader();
