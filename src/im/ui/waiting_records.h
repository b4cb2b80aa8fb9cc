#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "im/bubble_info.h"

// Bubble records kept for a session whose bubbles are not built (a list not shown, or a
// session whose list is not made yet): at most `limit` of them, the newest by message
// time, one per message id. Remembers whether it ever let one go, so that the list can
// page back to it later.
class WaitingRecords {
 public:
  explicit WaitingRecords(size_t limit) : limit_(limit) {}

  void Add(const std::shared_ptr<BaseBubbleInfo>& record);
  bool knows(const std::string& msg_id) const { return records_.count(msg_id) != 0; }
  size_t size() const { return records_.size(); }
  bool empty() const { return records_.empty(); }
  bool dropped() const { return dropped_; }
  // The records oldest first; the store is left empty and forgets its drops.
  std::vector<std::shared_ptr<BaseBubbleInfo>> Take();
  void Clear();

 private:
  size_t limit_;
  std::map<std::string, std::shared_ptr<BaseBubbleInfo>> records_;
  // Message time to id, to find the oldest at once.
  std::multimap<int64_t, std::string> by_time_;
  bool dropped_ = false;
};
