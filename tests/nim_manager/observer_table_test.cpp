#include "nim/manager/observer_table.h"

#include <gtest/gtest.h>

#include <string>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace {

using Table = nim_comp::ObserverTable<std::function<void(int)>>;

TEST(ObserverTableTest, ObserversRunInIdOrderAndUnregisteringDuringTheWalkIsSafe) {
  Table table;
  std::vector<std::string> seen;
  std::vector<Table::UnregisterCallback> unregister(3);
  for (int i = 0; i < 3; ++i) {
    unregister[i] = table.Add([&, i](int v) {
      seen.push_back(std::to_string(i) + ":" + std::to_string(v));
      // Each observer removes itself and every other one: nobody after it runs.
      for (auto& u : unregister) u();
    });
  }
  table.Notify(7);
  ASSERT_EQ(1u, seen.size());
  EXPECT_EQ(0u, table.size());
  table.Notify(8);
  EXPECT_EQ(1u, seen.size());
}

// A closure run a second time must not remove an observer registered after its own was
// erased, even when the new entry's copy lands where the old one lived.
TEST(ObserverTableTest, StaleUnregisterRunAgainLeavesLaterObserversInPlace) {
  Table table;
  std::vector<std::string> seen;
  Table::UnregisterCallback a = table.Add([&](int) { seen.push_back("A"); });
  a();
  Table::UnregisterCallback b = table.Add([&](int) { seen.push_back("B"); });
  b();
  Table::UnregisterCallback c = table.Add([&](int) { seen.push_back("C"); });
  a();
  b();
  ASSERT_EQ(1u, table.size());
  table.Notify(1);
  EXPECT_EQ(seen, std::vector<std::string>{"C"});
  c();
  EXPECT_EQ(0u, table.size());
}

TEST(ObserverTableTest, ObserversRunInRegistrationOrder) {
  Table table;
  std::vector<int> seen;
  std::vector<Table::UnregisterCallback> unregister;
  for (int i = 0; i < 50; ++i) unregister.push_back(table.Add([&, i](int) { seen.push_back(i); }));
  for (int i = 0; i < 50; i += 2) unregister[i]();
  table.Notify(0);
  std::vector<int> expected;
  for (int i = 1; i < 50; i += 2) expected.push_back(i);
  EXPECT_EQ(seen, expected);
}

TEST(ObserverTableTest, ClosureOutlivingTheTableDoesNothing) {
  Table::UnregisterCallback unregister;
  {
    Table table;
    unregister = table.Add([](int) {});
  }
  unregister();  // must not touch freed memory (checked under the sanitizers)
}

TEST(ObserverTableTest, ObserverMayRegisterAnotherDuringTheWalk) {
  Table table;
  int added_runs = 0;
  table.Add([&](int) { table.Add([&](int) { ++added_runs; }); });
  table.Notify(1);  // the new one is not part of this walk
  EXPECT_EQ(0, added_runs);
  table.Notify(2);
  EXPECT_EQ(1, added_runs);
}

TEST(ObserverTableTest, TwoThreadsNotifyAndUnregisterTogether) {
  Table table;
  std::atomic<int> calls{0};
  std::vector<Table::UnregisterCallback> ids;
  for (int i = 0; i < 100; ++i) ids.push_back(table.Add([&](int) { ++calls; }));
  std::thread notifier([&] {
    for (int i = 0; i < 200; ++i) table.Notify(i);
  });
  for (auto& u : ids) u();
  notifier.join();
  EXPECT_EQ(0u, table.size());
  EXPECT_LE(calls.load(), 100 * 200);
}

}  // namespace
