#include "agora/ag_observer_table.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// A manager of one table of (text, number) observers, as the Agora managers keep them.
class TestManager : public AgObserverManager {
 public:
  using Callback = std::function<void(std::string, int32_t)>;
  AgUnregisterCallback Reg(const Callback& callback) { return Register(table_, callback); }
  void Notify(std::string text, int32_t number) { table_.Notify(text, number); }
  size_t size() const { return table_.size(); }

 private:
  AgObserverTable<std::string, int32_t> table_;
};

TEST(AgObserverTableTest, ObserversRunInRegistrationOrderEachWithItsOwnCopies) {
  TestManager manager;
  std::vector<std::string> seen;
  manager.Reg([&](std::string text, int32_t number) {
    seen.push_back("a:" + text + std::to_string(number));
    text = "changed";  // the next observer must not see this
  });
  manager.Reg([&](std::string text, int32_t number) {
    seen.push_back("b:" + text + std::to_string(number));
  });
  manager.Notify("x", -3);
  EXPECT_EQ((std::vector<std::string>{"a:x-3", "b:x-3"}), seen);
}

TEST(AgObserverTableTest, RegisteringTwiceRunsTwiceAndEachUnregisterRemovesOnlyItsEntry) {
  TestManager manager;
  int calls = 0;
  auto observer = [&](std::string, int32_t) { ++calls; };
  auto first = manager.Reg(observer);
  auto second = manager.Reg(observer);
  manager.Notify("", 0);
  EXPECT_EQ(2, calls);

  // Copies of one closure remove its entry once; repeated calls do nothing more.
  AgUnregisterCallback copy = first;
  first();
  copy();
  first();
  EXPECT_EQ(1u, manager.size());
  manager.Notify("", 0);
  EXPECT_EQ(3, calls);
  second();
  EXPECT_EQ(0u, manager.size());
}

TEST(AgObserverTableTest, AStaleUnregisterNeverRemovesALaterEntry) {
  TestManager manager;
  int later_calls = 0;
  for (int round = 0; round < 50; ++round) {
    auto stale = manager.Reg([](std::string, int32_t) {});
    stale();
    auto later = manager.Reg([&](std::string, int32_t) { ++later_calls; });
    stale();  // the leave's second run, after a new join registered
    manager.Notify("", 0);
    later();
  }
  EXPECT_EQ(50, later_calls);
}

TEST(AgObserverTableTest, AnEmptyCallbackIsRefusedAndItsClosureDoesNothing) {
  TestManager manager;
  auto unregister = manager.Reg(TestManager::Callback());
  EXPECT_EQ(0u, manager.size());
  manager.Notify("", 0);  // nothing to call, nothing thrown
  unregister();
}

TEST(AgObserverTableTest, UnregisterAfterTheManagerIsGoneDoesNothing) {
  AgUnregisterCallback unregister;
  {
    TestManager manager;
    unregister = manager.Reg([](std::string, int32_t) {});
  }
  unregister();  // must not touch the freed table
}

TEST(AgObserverTableTest, ObserversMayUnregisterAndRegisterFromInsideANotification) {
  TestManager manager;
  std::vector<std::string> seen;
  AgUnregisterCallback self, other, added;
  self = manager.Reg([&](std::string, int32_t) {
    seen.push_back("self");
    self();   // removes itself
    other();  // and the one after it, which must not run any more
    added = manager.Reg([&](std::string, int32_t) { seen.push_back("added"); });
  });
  other = manager.Reg([&](std::string, int32_t) { seen.push_back("other"); });
  manager.Notify("", 0);
  EXPECT_EQ(std::vector<std::string>{"self"}, seen);
  manager.Notify("", 0);
  EXPECT_EQ((std::vector<std::string>{"self", "added"}), seen);
}

// Registrations on one thread while another walks the table: every walk stays valid.
TEST(AgObserverTableTest, RegistrationsRaceWithNotificationsSafely) {
  TestManager manager;
  std::atomic<bool> stop{false};
  std::atomic<int> calls{0};
  std::thread notifier([&] {
    while (!stop) manager.Notify("text", 1);
  });
  for (int i = 0; i < 2000; ++i) {
    auto unregister = manager.Reg([&](std::string text, int32_t) {
      if (text == "text") ++calls;
    });
    unregister();
  }
  auto kept = manager.Reg([&](std::string, int32_t) { stop = true; });
  notifier.join();
  kept();
  EXPECT_EQ(0u, manager.size());
}

}  // namespace
