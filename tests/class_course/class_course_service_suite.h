#pragma once

// The class-course suites against the local service double: the demo teacher's session,
// answers handed from the completion thread to the test, the double's requests.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "common/meta_types.h"
#include "support/service_suite.h"

namespace cctest {

// One callback's arguments (copies), handed from the completion thread to the test.
template <typename... Values>
class Answer {
 public:
  std::function<void(const Values&...)> Callback() {
    return [this](const Values&... values) {
      std::lock_guard<std::mutex> lock(mutex_);
      ++calls_;
      values_ = std::make_tuple(values...);
      changed_.notify_all();
    };
  }
  std::tuple<Values...> Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!changed_.wait_for(lock, std::chrono::seconds(10), [this] { return calls_ > 0; }))
      ADD_FAILURE() << "no answer within the limit";
    return values_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int calls_ = 0;
  std::tuple<Values...> values_;
};

// A reply callback's answer with a copy of its record.
template <typename Record>
struct ReplyAnswer {
  Answer<bool, std::wstring, bool, Record> answer;
  std::function<void(bool, const std::wstring&, const Record*)> Callback() {
    auto inner = answer.Callback();
    return [inner](bool ok, const std::wstring& msg, const Record* record) {
      inner(ok, msg, record != nullptr, record ? *record : Record());
    };
  }
  std::tuple<bool, std::wstring, bool, Record> Wait() { return answer.Wait(); }
};

class ClassCourseServiceSuite : public testenv::ServiceDoubleSuite {
 protected:
  void SetUp() override {
    ServiceDoubleSuite::SetUp();
    PointClientAtServiceAsDemoTeacher();
  }
  // The program's meta types, registered once in the process as its start-up does.
  static void RegisterMetaTypesOnce() {
    static const bool registered = [] {
      RegisterMetaTypes();
      return true;
    }();
    (void)registered;
  }
  // The requests the double has seen at path, once there are `count` of them.
  static Json::Value RequestsAt(const std::string& path, unsigned count = 1) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    Json::Value requests;
    do {
      requests = Service().Requests(path);
      if (requests.size() >= count) break;
    } while (std::chrono::steady_clock::now() < deadline);
    return requests;
  }
  static void SetFault(const std::string& path, const std::string& kind) {
    ASSERT_EQ(Service().Fetch("POST", "/__test/fault?path=" + path + "&kind=" + kind).status,
              200);
  }
  // Held requests at the double, once there are `count`.
  static void WaitHeld(int count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      if (FetchJson("/__test/held")["held"].asInt() >= count) return;
    }
    ADD_FAILURE() << "requests not held";
  }
  static void Release() { ASSERT_EQ(Service().Fetch("POST", "/__test/release").status, 200); }
};

}  // namespace cctest
