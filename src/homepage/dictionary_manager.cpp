/*
 * Caches the service's content items in one set per type and answers lookups by id or by text.
 * Replies to single and batch requests both end in Store, which merges into the type's set or
 * registers a new one. A batch also counts its replies down on a latch and reports once at the
 * end. InstallContentItemLoader puts the cache behind the loader that the sign-in uses.
 */
#include "homepage/dictionary_manager.h"

#include "api/api_caller.h"
#include "api/endpoint_table.h"
#include "base/utf_util.h"
#include "common/json_util.h"
#include "login/content_item_loader.h"

DictionaryManager::Item::Item(int32_t flag, int32_t itemIndex, int32_t id, std::wstring content)
    : flag(flag), itemIndex(itemIndex), id(id), content(std::move(content)) {}

DictionaryManager::Item DictionaryManager::Item::Read(const Json::Value& element) {
  Item item;
  item.Update(element);
  return item;
}

void DictionaryManager::Item::Update(const Json::Value& element) {
  flag = json_util::GetInt(element, "flag");
  itemIndex = json_util::GetInt(element, "itemIndex");
  id = json_util::GetInt(element, "id");
  content = UTF8ToUTF16(json_util::GetString(element, "content"));
}

void DictionaryManager::ItemSet::Merge(const Json::Value& items) {
  if (!items.isArray()) return;
  // Held for the whole array, so a reader sees the set either before or after a merge, not halfway
  // through it.
  std::lock_guard<std::mutex> lock(itemsLock);
  for (Json::ArrayIndex i = 0; i < items.size(); ++i) {
    const Json::Value& element = items[i];
    const int32_t id = json_util::GetInt(element, "id");
    auto it = itemsById.find(id);
    if (it == itemsById.end())
      itemsById.emplace(id, Item::Read(element));
    else
      it->second.Update(element);
  }
}

bool DictionaryManager::ItemSet::FindItem(int32_t id, Item* out) const {
  std::lock_guard<std::mutex> lock(itemsLock);
  auto it = itemsById.find(id);
  if (it == itemsById.end()) return false;
  if (out) *out = it->second;
  return true;
}

bool DictionaryManager::ItemSet::FindItemByContent(const std::wstring& content, Item* out) const {
  std::lock_guard<std::mutex> lock(itemsLock);
  // The map runs in ascending id order, so of several items with the same text the one with the
  // smallest id is returned.
  for (const auto& entry : itemsById) {
    if (entry.second.content == content) {
      if (out) *out = entry.second;
      return true;
    }
  }
  return false;
}

void DictionaryManager::ItemSet::ForEach(const std::function<void(const Item&)>& fn) const {
  // The set's lock is free again before the first call of `fn`; it is not recursive, so calling
  // with it held would deadlock a callback that reads the same set.
  const std::map<int32_t, Item> items = Snapshot();
  for (const auto& entry : items) fn(entry.second);
}

std::map<int32_t, DictionaryManager::Item> DictionaryManager::ItemSet::Snapshot() const {
  std::lock_guard<std::mutex> lock(itemsLock);
  return itemsById;
}

std::map<int32_t, std::wstring> DictionaryManager::ItemSet::GetContentMap() const {
  std::lock_guard<std::mutex> lock(itemsLock);
  std::map<int32_t, std::wstring> texts;
  for (const auto& entry : itemsById) texts.emplace(entry.first, entry.second.content);
  return texts;
}

size_t DictionaryManager::ItemSet::Size() const {
  std::lock_guard<std::mutex> lock(itemsLock);
  return itemsById.size();
}

DictionaryManager& DictionaryManager::Instance() {
  static DictionaryManager instance;
  return instance;
}

// A type whose reply was an empty array counts as cached: Store registers its empty set, and this
// then returns false.
bool DictionaryManager::IsEmpty() const {
  std::lock_guard<std::mutex> lock(setsLock);
  return setsByType.empty();
}

void DictionaryManager::RequestType(int type, ReplyCallback callback) {
  ApiCaller caller;
  caller.AsyncGet(PATH_CONTENT_ITEM_TYPE, {{"type", std::to_string(type)}},
                  [callback](ApiResult result) {
                    if (callback) callback(std::move(result));
                  },
                  false);
}

bool DictionaryManager::RequestTypes(const std::vector<int>& types, DoneCallback done) {
  if (!loadLatch.IsZero()) return false;
  // Set to the full number before the first request goes out, so that a quick reply cannot bring
  // the latch to zero while others are still to be sent. For three types, the third reply ends the
  // batch.
  loadLatch.Reset(static_cast<int>(types.size()));
  lastErrorCode = 0;
  lastErrorMessage.clear();
  for (int type : types)
    RequestType(type, [this, type, done](ApiResult result) { OnBatchReply(type, result, done); });
  return true;
}

// Stores before counting down, so the batch's successful texts can be read by the time `done`
// runs. A failure does not stop the batch: the other types are still stored, and a later failure
// replaces the code and message of an earlier one.
void DictionaryManager::OnBatchReply(int type, const ApiResult& result, const DoneCallback& done) {
  if (result.IsSuccess()) {
    Store(type, result.GetData());
  } else {
    // A reply that could not be read carries no code of its own: it must not end the
    // batch as a success.
    lastErrorCode = result.GetCode() != 0 ? result.GetCode() : -1;
    lastErrorMessage = UTF8ToUTF16(result.GetMsg());
  }
  if (loadLatch.CountDown() && done) done(lastErrorCode, lastErrorMessage);
}

// The merge comes before `reply`, which can therefore read the new texts from the cache. A failed
// reply is handed on too, and the caller must check it.
void DictionaryManager::RequestTypeOnce(int type, ReplyCallback reply, bool store) {
  RequestType(type, [this, type, reply, store](ApiResult result) {
    if (store && result.IsSuccess()) Store(type, result.GetData());
    if (reply) reply(std::move(result));
  });
}

void DictionaryManager::Store(int type, const Json::Value& items) {
  // Data that is not an array changes nothing: a cached type keeps its items and an unknown one
  // stays unknown.
  if (!items.isArray()) return;
  // Merging into the existing set, rather than replacing it, keeps pointers from an earlier
  // FindSet on current data. FindSet has released `setsLock` by now, so the set's own lock is
  // taken alone.
  if (ItemSet* set = FindSet(type)) {
    set->Merge(items);
    return;
  }
  // Registered only once filled, so that no reader sees a half-made set.
  auto set = std::make_unique<ItemSet>();
  set->Merge(items);
  AddSet(type, std::move(set));
}

// The pointer is used after the lock is released. That holds only because AddSet and
// ClearForTesting move sets to `retired_` instead of destroying them.
DictionaryManager::ItemSet* DictionaryManager::FindSet(int type) const {
  std::lock_guard<std::mutex> lock(setsLock);
  auto it = setsByType.find(type);
  return it == setsByType.end() ? nullptr : it->second.get();
}

void DictionaryManager::AddSet(int type, std::unique_ptr<ItemSet> set) {
  std::lock_guard<std::mutex> lock(setsLock);
  auto& slot = setsByType[type];
  // A replaced set is kept alive for readers that still hold its pointer; they go on seeing the
  // old items.
  if (slot) retired_.push_back(std::move(slot));
  slot = std::move(set);
}

// Looks up a copy of the item, so the text stays valid whatever a later merge does to the set.
std::wstring DictionaryManager::GetItemContent(int type, int id) const {
  ItemSet* set = FindSet(type);
  Item item;
  if (!set || !set->FindItem(id, &item)) return std::wstring();
  return item.content;
}

int DictionaryManager::GetItemIdByContent(int type, const std::wstring& content) const {
  ItemSet* set = FindSet(type);
  Item item;
  if (!set || !set->FindItemByContent(content, &item)) return -1;
  return item.id;
}

void DictionaryManager::MergeType(int type, const Json::Value& items) { Store(type, items); }

void DictionaryManager::ClearForTesting() {
  std::lock_guard<std::mutex> lock(setsLock);
  // The pointers are moved out first, as clearing the map alone would destroy the sets.
  for (auto& entry : setsByType) retired_.push_back(std::move(entry.second));
  setsByType.clear();
}

void InstallContentItemLoader() {
  ContentItemLoader loader;
  loader.is_empty = [] { return DictionaryManager::Instance().IsEmpty(); };
  loader.request_types = [](const std::vector<int>& types,
                            std::function<void(int, std::wstring)> done) {
    return DictionaryManager::Instance().RequestTypes(types, std::move(done));
  };
  SetContentItemLoader(std::move(loader));
}
