/*
 * Exercises the login manager against a simulated signalling SDK, with one recorder for login
 * results and one for logout codes. A test arms a failure or forces a logout, acts through the
 * manager, and waits for the recorder to reach a count before it reads the items, because the
 * callbacks arrive on another thread. The recorders keep their items for the whole test, so counts
 * and indexes run on across its steps.
 */
#include "agora/ag_login_manager.h"

#include <gtest/gtest.h>

#include "agora_test_support.h"

using agoratest::AgoraTest;
using agoratest::kAppId;
using agoratest::Recorder;
using LoginResult = std::pair<uint32_t, int32_t>;

namespace {

class LoginTest : public AgoraTest {
 protected:
  void SetUp() override {
    AgoraTest::SetUp();
    unregister_.push_back(manager()->RegLoginResultCb(
        [this](uint32_t uid, int32_t code) { results_.Add({uid, code}); }));
    unregister_.push_back(manager()->RegLogoutCb([this](int32_t code) { logouts_.Add(code); }));
  }
  void TearDown() override {
    // The observers write to this fixture's recorders, so they are removed before those are
    // destroyed.
    for (auto& unregister : unregister_) unregister();
    AgoraTest::TearDown();
  }
  static AGLoginManager* manager() { return AGLoginManager::GetInstance(); }
  void Login(const std::string& account = "teacher", const std::string& token = "key") {
    manager()->Login(kAppId, account, token, 0, "");
  }

  Recorder<LoginResult> results_;
  Recorder<int32_t> logouts_;
  std::vector<AgUnregisterCallback> unregister_;
};

TEST_F(LoginTest, SuccessReachesObserversOnThread3WithCodeZeroAndTheSdkGotTheFiveArguments) {
  Login("agora_teacher_7", "signal-key");
  ASSERT_TRUE(results_.WaitFor(1));
  const uint32_t uid = agora_sig_sim::ClientUid();
  EXPECT_NE(0u, uid);
  EXPECT_EQ(LoginResult(uid, 0), results_.Items()[0]);
  EXPECT_TRUE(results_.AllOnThread3());
  EXPECT_TRUE(manager()->GetStatus());
  EXPECT_EQ(uid, manager()->GetUid());

  // The login call is searched for by name because other calls may be recorded around it. The
  // found flag keeps the test from passing when there is no login call at all.
  bool found = false;
  for (auto& call : agora_sig_sim::Calls()) {
    if (call.op != "login") continue;
    found = true;
    EXPECT_EQ((std::vector<std::string>{kAppId, "agora_teacher_7", "signal-key", "0", ""}),
              call.args);
  }
  EXPECT_TRUE(found);
}

// Each failure code reaches the observers unchanged, with the uid of the last success (0
// before any): network, logged in elsewhere, and any other code.
TEST_F(LoginTest, FailuresCarryTheirCodeAndTheUidOfTheLastSuccess) {
  for (int code : {201, 207, 9}) {
    SCOPED_TRACE(code);
    const size_t before = results_.size();
    agora_sig_sim::FailNextLogin(code);
    Login();
    ASSERT_TRUE(results_.WaitFor(before + 1));
    // Comparing with GetUid() instead of a literal 0 holds whatever uid the manager has at this
    // point.
    EXPECT_EQ(LoginResult(manager()->GetUid(), code), results_.Items().back());
    EXPECT_FALSE(manager()->GetStatus());
  }

  Login();
  // The loop left three results, so this success is the fourth, at index 3.
  ASSERT_TRUE(results_.WaitFor(4));
  const uint32_t uid = results_.Items()[3].first;
  ASSERT_NE(0u, uid);
  manager()->Logout();
  ASSERT_TRUE(logouts_.WaitFor(1));

  agora_sig_sim::FailNextLogin(207);
  Login();
  ASSERT_TRUE(results_.WaitFor(5));
  // The uid has to survive the logout in between, since the failed login reports it again.
  EXPECT_EQ(LoginResult(uid, 207), results_.Items()[4]);
  EXPECT_TRUE(results_.AllOnThread3());
}

// The logout codes: 0 asked for, 103 logged in elsewhere, 201 the network. Each leaves the
// SDK logged out and the uid as it was; a new login works again.
TEST_F(LoginTest, LogoutCodesReachObserversAndReloginSucceeds) {
  for (int code : {0, 103, 201}) {
    SCOPED_TRACE(code);
    // Counts are taken relative to the current size because both recorders keep the items of
    // earlier rounds.
    const size_t logins = results_.size();
    Login();
    ASSERT_TRUE(results_.WaitFor(logins + 1));
    ASSERT_EQ(0, results_.Items().back().second);
    const uint32_t uid = manager()->GetUid();

    const size_t before = logouts_.size();
    if (code == 0)
      manager()->Logout();
    else
      agora_sig_sim::Kick(code);
    ASSERT_TRUE(logouts_.WaitFor(before + 1));
    EXPECT_EQ(code, logouts_.Items().back());
    EXPECT_FALSE(manager()->GetStatus());
    EXPECT_EQ(uid, manager()->GetUid());
  }
  EXPECT_TRUE(logouts_.AllOnThread3());
}

TEST_F(LoginTest, EveryRegisteredObserverIsCalledAndAnUnregisteredOneNoMore) {
  Recorder<LoginResult> second;
  auto unregister = manager()->RegLoginResultCb(
      [&second](uint32_t uid, int32_t code) { second.Add({uid, code}); });
  Login();
  ASSERT_TRUE(results_.WaitFor(1));
  ASSERT_TRUE(second.WaitFor(1));

  // Must run before the local recorder goes out of scope, as the observer holds a reference to it.
  unregister();
  manager()->Logout();
  ASSERT_TRUE(logouts_.WaitFor(1));
  Login();
  ASSERT_TRUE(results_.WaitFor(2));
  // A missing call cannot be waited for: the second login is seen through the other observer, then
  // Settle() gives a late call time to show up.
  ASSERT_TRUE(agoratest::Settle());
  EXPECT_EQ(1u, second.size());
}

TEST_F(LoginTest, LogoutWithoutLoginProducesNoEvent) {
  manager()->Logout();
  // The login provides a result to wait for, so a logout event from the call before it would have
  // had time to arrive.
  Login();
  ASSERT_TRUE(results_.WaitFor(1));
  ASSERT_TRUE(agoratest::Settle());
  EXPECT_EQ(0u, logouts_.size());
}

}  // namespace
