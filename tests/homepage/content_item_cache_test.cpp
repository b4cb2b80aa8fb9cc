// The content-item cache's batch load against the service double.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "homepage/dictionary_manager.h"
#include "homepage_service_suite.h"

namespace {

// Exercises the shared dictionary cache by asking it for numbered content types and checking both
// what it stores and which requests reach the service double. A batch takes a list of types and
// one callback, which each test turns into an Outcome and polls until the expected number of calls
// has arrived. Faults are set on the double before a load to hold, break or empty its replies. The
// cache is one instance for the whole process, so the fixture empties it around every test.
constexpr char kContent[] = "/member/external/common-member/content-item/type";

// What the done callback reported. The callback writes all fields under the mutex in one go, so
// once Calls has returned the expected count, code and message from that call can be read without
// locking.
struct Outcome {
  std::mutex mutex;
  int calls = 0;
  int code = 0;
  std::wstring message;
};

class ContentItemCacheTest : public hometest::HomepageServiceSuite {
 protected:
  void SetUp() override {
    HomepageServiceSuite::SetUp();
    DictionaryManager::Instance().ClearForTesting();
  }
  void TearDown() override {
    DictionaryManager::Instance().ClearForTesting();
    HomepageServiceSuite::TearDown();
  }
  // The callback owns a share of the Outcome, so a reply that comes after the test body has ended
  // still writes to live memory.
  static DictionaryManager::DoneCallback Into(std::shared_ptr<Outcome> out) {
    return [out](int code, std::wstring message) {
      std::lock_guard<std::mutex> lock(out->mutex);
      ++out->calls;
      out->code = code;
      out->message = message;
    };
  }
  static int Calls(const std::shared_ptr<Outcome>& out) {
    std::lock_guard<std::mutex> lock(out->mutex);
    return out->calls;
  }
};

TEST_F(ContentItemCacheTest, TheLoginBatchEndsOnceWithEveryTypeCached) {
  DictionaryManager& cache = DictionaryManager::Instance();
  auto out = std::make_shared<Outcome>();
  ASSERT_TRUE(cache.RequestTypes({1, 7, 42, 43, 54}, Into(out)));
  ASSERT_TRUE(uitest::WaitUntil([&] { return Calls(out) == 1; }));
  EXPECT_EQ(out->code, 0);
  EXPECT_TRUE(out->message.empty());
  // (Another user of the cache may have a late request of its own on the way.)
  std::multiset<std::string> types;
  for (const Json::Value& r : Service().Requests(kContent)) types.insert(r["fields"]["type"].asString());
  // One request goes out per type, so these four appear exactly once; 54 below is only bounded
  // from under because another user may ask for it too.
  for (const char* type : {"1", "7", "42", "43"}) EXPECT_EQ(types.count(type), 1u) << type;
  EXPECT_GE(types.count("54"), 1u);
  EXPECT_FALSE(cache.IsEmpty());
  EXPECT_EQ(cache.GetItemContent(kContentProvince, 5), L"浙江");
  EXPECT_EQ(cache.GetItemContent(kContentAge, 6), L"6岁");
  ASSERT_NE(cache.FindSet(43), nullptr) << "an empty list is still a cached type";
  EXPECT_EQ(cache.FindSet(43)->Size(), 0u);

  // A new batch is accepted once the first has ended; an empty one never answers.
  auto none = std::make_shared<Outcome>();
  EXPECT_TRUE(cache.RequestTypes({}, Into(none)));
  // Reusing out makes its count go from 1 to 2. Waiting for that also gives the empty batch time
  // to answer before none is checked to be still at 0.
  EXPECT_TRUE(cache.RequestTypes({53}, Into(out)));
  ASSERT_TRUE(uitest::WaitUntil([&] { return Calls(out) == 2; }));
  EXPECT_EQ(Calls(none), 0);
}

TEST_F(ContentItemCacheTest, ABatchStillRunningRefusesAnother) {
  DictionaryManager& cache = DictionaryManager::Instance();
  Service().Fetch("POST", std::string("/__test/fault?path=") + kContent + "&kind=hold");
  auto first = std::make_shared<Outcome>();
  auto second = std::make_shared<Outcome>();
  ASSERT_TRUE(cache.RequestTypes({1, 7}, Into(first)));
  // Two held requests, one each for types 1 and 7, prove that the first batch is under way before
  // the second is tried.
  ASSERT_TRUE(uitest::WaitUntil([] {
    return FetchJson("/__test/held")["held"].asInt() == 2;
  }));
  // Refusal is reported by the return value alone: the callback is dropped without being called,
  // as the count of 0 at the end confirms.
  EXPECT_FALSE(cache.RequestTypes({42}, Into(second)));
  Service().Fetch("POST", "/__test/release");
  ASSERT_TRUE(uitest::WaitUntil([&] { return Calls(first) == 1; }));
  int refusedSent = 0;
  for (const Json::Value& r : Service().Requests(kContent))
    if (r["fields"]["type"].asString() == "42") ++refusedSent;
  EXPECT_EQ(refusedSent, 0) << "the refused batch sent nothing";
  EXPECT_EQ(Calls(second), 0);
}

TEST_F(ContentItemCacheTest, FailuresEndTheBatchWithACodeNeverZero) {
  struct Case {
    const char* fault;
    int code;  // 0: any non-zero code
  };
  const Case cases[] = {{"server_error", 0}, {"not_json", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    // Each case starts from a reset double and an empty cache, so a fault or a stored type from
    // the previous case cannot decide this one.
    ASSERT_TRUE(Service().Reset());
    DictionaryManager::Instance().ClearForTesting();
    Service().Fetch("POST", std::string("/__test/fault?path=") + kContent + "&kind=" + c.fault);
    auto out = std::make_shared<Outcome>();
    ASSERT_TRUE(DictionaryManager::Instance().RequestTypes({1, 7, 42}, Into(out)));
    // Three types are requested and fail, yet the callback runs once for the whole batch.
    ASSERT_TRUE(uitest::WaitUntil([&] { return Calls(out) == 1; }));
    EXPECT_NE(out->code, 0);
    if (c.code != 0) {
      EXPECT_EQ(out->code, c.code);
    }
    EXPECT_FALSE(out->message.empty());
    // (Other types may come in late from other users of the cache.)
    for (int type : {1, 7, 42}) EXPECT_EQ(DictionaryManager::Instance().FindSet(type), nullptr);
  }
  // A reply of code 0 without a list caches nothing and is no error.
  ASSERT_TRUE(Service().Reset());
  Service().Fetch("POST", std::string("/__test/fault?path=") + kContent + "&kind=missing_field");
  auto out = std::make_shared<Outcome>();
  ASSERT_TRUE(DictionaryManager::Instance().RequestTypes({1}, Into(out)));
  ASSERT_TRUE(uitest::WaitUntil([&] { return Calls(out) == 1; }));
  EXPECT_EQ(out->code, 0);
  EXPECT_EQ(DictionaryManager::Instance().FindSet(1), nullptr);
}

TEST_F(ContentItemCacheTest, ASingleTypeLoadStoresOnlyWhenAsked) {
  DictionaryManager& cache = DictionaryManager::Instance();
  std::atomic<int> replies{0};
  // With false as the last argument the reply reaches the callback but the type stays out of the
  // cache.
  cache.RequestTypeOnce(53, [&replies](ApiResult result) {
    EXPECT_TRUE(result.IsSuccess());
    ++replies;
  }, false);
  ASSERT_TRUE(uitest::WaitUntil([&] { return replies == 1; }));
  EXPECT_EQ(cache.FindSet(53), nullptr);
  // There is no callback here, so the stored set itself is the sign that the load has finished.
  cache.RequestTypeOnce(53, nullptr, true);
  ASSERT_TRUE(uitest::WaitUntil([&] { return cache.FindSet(53) != nullptr; }));
  EXPECT_EQ(cache.GetItemContent(53, 2), L"1-3年");
}

}  // namespace
