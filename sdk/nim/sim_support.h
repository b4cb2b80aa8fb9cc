#pragma once

// Pieces that every simulated IM library shares: its callback thread, the record of
// export calls that tests read back, scripted failures, registered callbacks and JSON
// helpers. Header-only: each library gets its own copy behind hidden visibility.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <json/json.h>

#define NIM_EXPORT extern "C" __attribute__((visibility("default")))

namespace nim_sim {

inline std::string Text(const char* s) { return s ? s : ""; }

inline bool Parse(const std::string& text, Json::Value& out) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  out = Json::Value();
  return reader->parse(text.data(), text.data() + text.size(), &out, &errors);
}

inline std::string Compact(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, value);
}

// A malloc'ed copy, released by the caller through the library's free export.
inline char* Dup(const std::string& s) {
  char* out = static_cast<char*>(malloc(s.size() + 1));
  if (out) memcpy(out, s.c_str(), s.size() + 1);
  return out;
}

inline int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

inline std::string Str(const Json::Value& v, const char* key) {
  const Json::Value& m = v.isObject() ? v[key] : Json::Value::nullSingleton();
  return m.isString() ? m.asString() : std::string();
}

inline int64_t Int(const Json::Value& v, const char* key) {
  const Json::Value& m = v.isObject() ? v[key] : Json::Value::nullSingleton();
  return m.isInt64() ? m.asInt64() : 0;
}

struct Registration {
  void* fn = nullptr;
  const void* user_data = nullptr;
};

template <typename Fn>
Fn RegFn(const Registration& r) {
  return reinterpret_cast<Fn>(r.fn);
}

// The library's own thread: callbacks run there in the order they were posted. It
// starts on the first post and, when stopped, delivers what is queued before it ends.
class Worker {
 public:
  ~Worker() { Stop(); }

  void Post(std::function<void()> task) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!worker_.joinable()) {
      stopping_ = false;
      worker_ = std::thread([this] { Run(); });
    }
    queue_.push_back(std::move(task));
    cv_.notify_all();
  }

  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!worker_.joinable()) return;
      stopping_ = true;
      cv_.notify_all();
    }
    worker_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    worker_ = std::thread();
  }

  // Blocks until nothing is queued or running.
  void WaitIdle() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_cv_.wait(lock, [this] { return (queue_.empty() && !busy_) || !worker_.joinable(); });
  }

  bool OnThread() const { return std::this_thread::get_id() == worker_id_.load(); }

 private:
  void Run() {
    worker_id_ = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      cv_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) break;  // stopping, and everything delivered
      std::function<void()> task = std::move(queue_.front());
      queue_.pop_front();
      busy_ = true;
      lock.unlock();
      task();
      lock.lock();
      busy_ = false;
      if (queue_.empty()) idle_cv_.notify_all();
    }
    worker_id_ = std::thread::id();
    idle_cv_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  std::condition_variable idle_cv_;
  std::deque<std::function<void()>> queue_;
  std::thread worker_;
  std::atomic<std::thread::id> worker_id_{};
  bool stopping_ = false;
  bool busy_ = false;
};

// The export calls, oldest first, for tests to read back. Kept only while a test has
// asked for them (the tests' shared main sets KMV_SIM_RECORD_CALLS; a test may switch
// it), and then only the latest kMaxCalls: a program run keeps nothing.
class CallLog {
 public:
  static constexpr size_t kMaxCalls = 4096;

  CallLog() : recording_(std::getenv("KMV_SIM_RECORD_CALLS") != nullptr) {}

  void Record(const char* fn, Json::Value args) {
    if (!recording_.load()) return;
    Json::Value call;
    call["fn"] = fn;
    call["args"] = std::move(args);
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(std::move(call));
    if (calls_.size() > kMaxCalls) calls_.pop_front();
  }

  // Switching off forgets what was kept.
  void SetRecording(bool on) {
    recording_ = on;
    if (on) return;
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
  }

  // The calls so far as a JSON array, forgetting them.
  std::string Take() {
    std::deque<Json::Value> taken;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      taken.swap(calls_);
    }
    Json::Value out(Json::arrayValue);
    for (Json::Value& call : taken) out.append(std::move(call));
    return Compact(out);
  }

 private:
  std::atomic<bool> recording_;
  std::mutex mutex_;
  std::deque<Json::Value> calls_;
};

// Argument recording: texts as strings (null as null), numbers as numbers, pointers
// as whether they were given.
inline Json::Value A(const char* s) { return s ? Json::Value(s) : Json::Value(); }
inline Json::Value A(bool v) { return Json::Value(v); }
inline Json::Value A(int v) { return Json::Value(v); }
inline Json::Value A(unsigned v) { return Json::Value(v); }
inline Json::Value A(int64_t v) { return Json::Value(static_cast<Json::Int64>(v)); }
inline Json::Value A(uint64_t v) { return Json::Value(static_cast<Json::UInt64>(v)); }
inline Json::Value A(unsigned char v) { return Json::Value(static_cast<unsigned>(v)); }
inline Json::Value A(double v) { return Json::Value(v); }
inline Json::Value A(const void* p) { return Json::Value(p != nullptr); }
template <typename R, typename... P>
Json::Value A(R (*p)(P...)) {
  return Json::Value(p != nullptr);
}

template <typename... T>
Json::Value Args(T... args) {
  Json::Value list(Json::arrayValue);
  (list.append(A(args)), ...);
  return list;
}

}  // namespace nim_sim
