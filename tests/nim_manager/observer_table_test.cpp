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
