#pragma once

// One callback's arguments, handed from the thread that completes a request to the test.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <tuple>
#include <type_traits>
#include <utility>

namespace testenv {

// `Callback()` is the callback to give the request; `Wait()` returns copies of the
// arguments of its last call, once there was one (a failure after 10 s without).
template <typename... Values>
class Answer {
 public:
  std::function<void(Values...)> Callback() {
    return [this](Values... values) {
      std::lock_guard<std::mutex> lock(mutex_);
      ++calls_;
      values_ = std::make_tuple(values...);
      if (onCall_) onCall_();
      changed_.notify_all();
    };
  }
  std::tuple<std::decay_t<Values>...> Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!changed_.wait_for(lock, std::chrono::seconds(10), [this] { return calls_ > 0; }))
      ADD_FAILURE() << "no answer within the limit";
    return values_;
  }
  int Calls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }
  // Runs inside the callback (on the completing thread).
  void OnCall(std::function<void()> f) { onCall_ = std::move(f); }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int calls_ = 0;
  std::tuple<std::decay_t<Values>...> values_;
  std::function<void()> onCall_;
};

}  // namespace testenv
