/*
 * Holds a bounded set of records in two maps that must always name the same messages: one by id,
 * one by time.
 */
#include "im/ui/waiting_records.h"

void WaitingRecords::Add(const std::shared_ptr<BaseBubbleInfo>& record) {
  if (!record || records_.count(record->msgId)) return;
  records_.emplace(record->msgId, record);
  by_time_.emplace(record->msgTime, record->msgId);
  // The new record competes too: with limit 2 and times 10 and 20 held, one of time 5 is dropped
  // at once.
  if (records_.size() <= limit_) return;
  // The oldest waits no longer.
  auto oldest = by_time_.begin();
  records_.erase(oldest->second);
  by_time_.erase(oldest);
  dropped_ = true;
}

// Clear() resets dropped_, so read dropped() before calling this.
std::vector<std::shared_ptr<BaseBubbleInfo>> WaitingRecords::Take() {
  std::vector<std::shared_ptr<BaseBubbleInfo>> out;
  out.reserve(records_.size());
  for (const auto& entry : by_time_) out.push_back(records_[entry.second]);
  Clear();
  return out;
}

void WaitingRecords::Clear() {
  records_.clear();
  by_time_.clear();
  dropped_ = false;
}
