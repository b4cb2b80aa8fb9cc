#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <json/value.h>

// The service's content items by type, loaded once at sign-in and read by later pages.
// Guarded by its own lock; replies are stored on the HTTP completion thread.
class ContentItemCache {
 public:
  using Done = std::function<void(int code, std::wstring message)>;

  static ContentItemCache& GetInstance();

  bool IsEmpty() const;
  // Requests every type; done runs once, on the completion thread, after the last reply,
  // with the last failure's code and message (0 and "" when all succeeded). False, and
  // done is never called, while another load is still running.
  bool RequestTypes(const std::vector<int>& types, Done done);
  // The items of one type (null when not loaded).
  Json::Value GetItems(int type) const;
  // Forgets every type (tests; a new sign-in in the same process keeps the cache).
  void Clear();

 private:
  ContentItemCache() = default;
  void OnReply(int type, int code, const std::wstring& message, const Json::Value& data);

  mutable std::mutex mutex_;
  std::map<int, Json::Value> items_;
  bool loading_ = false;
  size_t pending_ = 0;
  int lastCode_ = 0;
  std::wstring lastMessage_;
  Done done_;
};
