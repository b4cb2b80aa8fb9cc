/*
 * Checks exit callbacks, which go to the innermost live AtExitManager and run, last registered
 * first, when it is destroyed. Managers nest by scope, so each test closes its inner block before
 * it reads the recorded order.
 */
#include "base/at_exit.h"

#include <gtest/gtest.h>

#include <string>

TEST(AtExitManagerTest, NoManagerDropsRegistrations) {
  int runs = 0;
  AtExitManager::RegisterTask([&] { ++runs; });
  AtExitManager::ProcessCallbacksNow();
  { AtExitManager manager; }
  EXPECT_EQ(runs, 0);
}

TEST(AtExitManagerTest, RunsInReverseOrderAndRestoresTheShadowedManager) {
  std::string order;
  {
    AtExitManager outer;
    AtExitManager::RegisterTask([&] { order += "outer;"; });
    {
      AtExitManager inner;
      for (char c : std::string("ABC"))
        AtExitManager::RegisterTask([&order, c] { order += c; });
    }
    EXPECT_EQ(order, "CBA");
    AtExitManager::RegisterCallback([](void* p) { *static_cast<std::string*>(p) += "cb;"; },
                                    &order);
  }
  EXPECT_EQ(order, "CBAcb;outer;");
}

TEST(AtExitManagerTest, ClosureRegisteredWhileProcessingRunsAndNothingIsLost) {
  std::string order;
  {
    AtExitManager manager;
    AtExitManager::RegisterTask([&] { order += "A"; });
    AtExitManager::RegisterTask([&] {
      order += "B";
      // B runs first because it was registered last; N then runs ahead of the waiting A, giving
      // BNA.
      AtExitManager::RegisterTask([&] { order += "N"; });
    });
  }
  EXPECT_EQ(order, "BNA");
}
