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
#include "support/answer.h"
#include "support/service_suite.h"

namespace cctest {

using testenv::Answer;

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
