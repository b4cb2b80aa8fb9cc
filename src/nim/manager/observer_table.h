#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace nim_comp {

// The observers of one kind of IM event. The UI thread and the IM callback thread both
// register, unregister and notify, so the table takes a lock, but never holds it while
// an observer runs: a notification walks a snapshot in ascending id order and skips ids
// erased since the walk began, so an observer may unregister itself or another one, or
// register more (those are reached by the next notification).
template <typename Fn>
class ObserverTable {
 public:
  using UnregisterCallback = std::function<void()>;

  ObserverTable() : state_(std::make_shared<State>()) {}
  ObserverTable(const ObserverTable&) = delete;
  ObserverTable& operator=(const ObserverTable&) = delete;

  // Keeps a copy of `observer`; the closure erases it, and does nothing once the table
  // is gone or the entry was already erased. Ids come from a counter and are never
  // reused, so a stale closure run again cannot remove a later observer. Callers
  // registering for the life of the process may drop it.
  UnregisterCallback Add(Fn observer) {
    auto stored = std::make_shared<Fn>(std::move(observer));
    uint64_t id = 0;
    {
      std::lock_guard<std::mutex> lock(state_->mutex);
      id = ++state_->next_id;
      state_->observers[id] = std::move(stored);
    }
    std::weak_ptr<State> weak = state_;
    return [weak, id] {
      if (auto state = weak.lock()) {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->observers.erase(id);
      }
    };
  }

  // Calls every observer with the arguments, one after another in ascending id order.
  template <typename... Args>
  void Notify(Args&&... args) const {
    std::vector<std::pair<uint64_t, std::shared_ptr<Fn>>> snapshot;
    {
      std::lock_guard<std::mutex> lock(state_->mutex);
      snapshot.assign(state_->observers.begin(), state_->observers.end());
    }
    for (auto& entry : snapshot) {
      {
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (state_->observers.count(entry.first) == 0) continue;  // unregistered meanwhile
      }
      if (*entry.second) (*entry.second)(args...);
    }
  }

  void Clear() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->observers.clear();
  }

  size_t size() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->observers.size();
  }

 private:
  struct State {
    std::mutex mutex;
    uint64_t next_id = 0;  // the last id handed out; ids are never reused
    std::map<uint64_t, std::shared_ptr<Fn>> observers;
  };
  std::shared_ptr<State> state_;
};

}  // namespace nim_comp
