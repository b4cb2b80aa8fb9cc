#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "base/weak_callback.h"

// Removes one observer; calling it again, or after its manager is gone, does nothing.
using AgUnregisterCallback = std::function<void()>;

// The observers of one Agora event, called in registration order. Registrations and
// removals may come from any thread, also from inside a notification: a notification
// walks a snapshot, and an observer removed meanwhile is not called from then on. Ids
// come from a counter, so an old unregister closure never removes a later entry.
template <typename... Args>
class AgObserverTable {
 public:
  using Callback = std::function<void(Args...)>;

  // The new entry's id; 0 (nothing stored) for an empty callback.
  int64_t Add(const Callback& callback) {
    if (!callback) return 0;
    auto entry = std::make_shared<Entry>(callback);
    std::lock_guard<std::mutex> lock(mutex_);
    const int64_t id = ++last_id_;
    entries_.emplace(id, std::move(entry));
    return id;
  }

  void Remove(int64_t id) {
    std::shared_ptr<Entry> entry;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = entries_.find(id);
      if (it == entries_.end()) return;
      entry = std::move(it->second);
      entries_.erase(it);
    }
    entry->removed = true;
  }

  // Each observer gets its own copies of the arguments.
  void Notify(const Args&... args) const {
    std::vector<std::shared_ptr<Entry>> snapshot;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      snapshot.reserve(entries_.size());
      for (auto& entry : entries_) snapshot.push_back(entry.second);
    }
    for (auto& entry : snapshot)
      if (!entry->removed) entry->callback(args...);
  }

  size_t size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_.size();
  }

 private:
  struct Entry {
    explicit Entry(const Callback& cb) : callback(cb) {}
    Callback callback;
    std::atomic<bool> removed{false};
  };

  mutable std::mutex mutex_;
  int64_t last_id_ = 0;
  std::map<int64_t, std::shared_ptr<Entry>> entries_;
};

// Base of the Agora managers: their registrations hand out unregister closures bound
// weakly to the manager.
class AgObserverManager : public nbase::SupportWeakCallback {
 protected:
  // The weak flag exists before any thread can ask for it.
  AgObserverManager() { GetWeakFlag(); }

  template <typename... Args>
  AgUnregisterCallback Register(AgObserverTable<Args...>& table,
                                const std::function<void(Args...)>& callback) {
    const int64_t id = table.Add(callback);
    if (id == 0) return [] {};
    AgObserverTable<Args...>* target = &table;
    return ToWeakCallback([target, id] { target->Remove(id); });
  }
};
