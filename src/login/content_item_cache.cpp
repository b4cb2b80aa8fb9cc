/*
 * Loads a batch of content types, one request per type, and keeps the replies by type.
 * RequestTypes records the batch and sends the requests; OnReply stores each answer and counts
 * down, and the last one reports the outcome. The loading_ flag admits one batch at a time,
 * because the counter, the last failure and the completion are shared.
 */
#include "login/content_item_cache.h"

#include "api/api_caller.h"
#include "api/endpoint_table.h"
#include "login/login_api.h"

ContentItemCache& ContentItemCache::GetInstance() {
  static ContentItemCache instance;
  return instance;
}

bool ContentItemCache::IsEmpty() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return items_.empty();
}

Json::Value ContentItemCache::GetItems(int type) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // A plain lookup adds no entry for an unknown type, which would make IsEmpty return false.
  auto it = items_.find(type);
  return it == items_.end() ? Json::Value() : it->second;
}

void ContentItemCache::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  items_.clear();
}

bool ContentItemCache::RequestTypes(const std::vector<int>& types, Done done) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (loading_) return false;
    if (types.empty()) {
      // Nothing to wait for: answer at once rather than never.
      if (done) done(0, L"");
      return true;
    }
    loading_ = true;
    pending_ = types.size();
    lastCode_ = 0;
    lastMessage_.clear();
    done_ = std::move(done);
  }
  // The full count is set before the first request leaves, so an early reply can't end the batch.
  // The lock is released by now because OnReply takes it too.
  for (int type : types) {
    ApiCaller caller;
    ApiParams params{{"type", std::to_string(type)}};
    caller.AsyncGet(PATH_CONTENT_ITEM_TYPE, params,
                    [this, type](ApiResult result) {
                      OnReply(type, result.GetCode(), ResultMessage(result), result.GetData());
                    },
                    false);
  }
  return true;
}

void ContentItemCache::OnReply(int type, int code, const std::wstring& message,
                               const Json::Value& data) {
  Done done;
  int lastCode = 0;
  std::wstring lastMessage;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (code == 0) {
      items_[type] = data;
    } else {
      lastCode_ = code;
      lastMessage_ = message;
    }
    // With three replies of codes 0, 5 and 0 the count goes 2, 1, 0, and the third reply reports
    // 5.
    if (--pending_ > 0) return;
    loading_ = false;
    done = std::move(done_);
    done_ = nullptr;
    lastCode = lastCode_;
    lastMessage = lastMessage_;
  }
  // Called without the lock, so the completion may read the cache or start another batch.
  if (done) done(lastCode, lastMessage);
}
