#pragma once

// The team manager's tests: the stand-in started with the user logged in, its team
// controls, and observers that unregister when the test ends (the manager outlives it).

#include <functional>
#include <string>
#include <vector>

#include "nim/manager/team_manager.h"
#include "nim/nim_sdk_fixture.h"
#include "sdk/nim/nim_team_sim.h"

namespace teamtest {

class TeamManagerTest : public nimtest::NimSdkTest {
 protected:
  void SetUp() override {
    NimSdkTest::SetUp();
    nim_comp::TeamManager::GetInstance()->ResetCacheForTesting();
    LogIn("teacher1");
  }
  void TearDown() override {
    for (auto& unregister : unregister_) unregister();
    NimSdkTest::TearDown();
  }

  // Keeps an unregister closure for the end of the test.
  void Keep(std::function<void()> unregister) { unregister_.push_back(std::move(unregister)); }

  static void PutTeam(const std::string& team, const std::string& members) {
    ASSERT_TRUE(nimtest::Sim::Get<decltype(&nim_sim_team_put)>("nim_sim_team_put")(
        team.c_str(), members.c_str()));
  }
  static bool Notify(int code, int id, const char* tid, const char* text) {
    return nimtest::Sim::Get<decltype(&nim_sim_team_notify)>("nim_sim_team_notify")(code, id, tid,
                                                                                     text);
  }
  // How often `fn` was called since the last look.
  static int Count(const std::string& fn) {
    int n = 0;
    for (const Json::Value& call : nimtest::Sim::TakeCalls()) n += call["fn"].asString() == fn;
    return n;
  }
  // A cache fetch takes three hops through task thread 3 (online check, local query,
  // the merge posted again): each drain lets one more run.
  static void DrainFetch() {
    for (int i = 0; i < 3; ++i) nimtest::Sim::Drain();
  }

 private:
  std::vector<std::function<void()>> unregister_;
};

}  // namespace teamtest
