#pragma once

// The call session between both signalling stand-ins, for the tests of the invitations
// and of the simulated student's calls: the signalling stand-in running with the client
// logged in as "teacher", the IM stand-in loaded and started with the client's real-time
// callbacks, the lesson's channels scripted by the test, the call session new, and the
// manual clock installed (the NIM start's re-send waits for Step).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <json/value.h>

#include "agora/agora_test_support.h"
#include "base/time.h"
#include "channel/call_session.h"
#include "channel/scripted_channels.h"
#include "nim/manager/rts_callback.h"
#include "nim/nim_sdk_fixture.h"
#include "support/signalling_start_thread.h"

class CallStandInsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    nbase::TimeTicks::SetClockForTesting(&clock_);
    agora_sig_sim::Reset();
    BaseThreadManager::GetInstance().StartThreads();
    AGLoginManager::GetInstance()->SetAppId(agoratest::kAppId);
    agoraThread_.Start();
    agoratest::Recorder<int32_t> login;
    auto unregister = AGLoginManager::GetInstance()->RegLoginResultCb(
        [&login](uint32_t, int32_t code) { login.Add(code); });
    AGLoginManager::GetInstance()->Login(agoratest::kAppId, "teacher", "key", 0, "");
    ASSERT_TRUE(login.WaitFor(1));
    unregister();

    NimClientConfig config;
    config.database_encrypt_key_ = "0123456789abcdefghijklmnopq";
    ASSERT_TRUE(NimClient::Init("app-key", "Kalmorvend_tea", "", config));
    RtsCallback::RegisterAll();
    nimtest::Sim::TakeCalls();

    CallSession::GetInstance()->ResetForTesting();
    holder_ = std::make_unique<ScriptedHolder>();
  }
  void TearDown() override {
    CallSession::GetInstance()->ResetForTesting();
    holder_.reset();
    Settle();
    NimClient::Cleanup("");
    agoraThread_.Stop();
    BaseThreadManager::GetInstance().StopThreads();
    nbase::TimeTicks::SetClockForTesting(nullptr);
  }

  static bool Settle() {
    nimtest::Sim::Drain();
    return agoratest::Settle() && agoratest::FlushThread3();
  }
  // Moves the clock and lets task thread 3 run what fell due.
  void Step(int64_t ms) {
    clock_.Advance(nbase::TimeDelta::FromMilliseconds(ms));
    agoratest::FlushThread3();
    agoratest::FlushThread3();
  }
  // The signalling operations the client made since the last look, as "op arg arg ...".
  static std::vector<std::string> SignallingOps(const std::string& prefix) {
    std::vector<std::string> ops;
    for (const agora_sig_sim::Call& call : agora_sig_sim::Calls()) {
      if (call.op.rfind(prefix, 0) != 0) continue;
      std::string line = call.op;
      for (const std::string& arg : call.args) line += " " + arg;
      ops.push_back(line);
    }
    agora_sig_sim::ClearCalls();
    return ops;
  }
  static int CountCalls(const Json::Value& calls, const std::string& fn) {
    int n = 0;
    for (const Json::Value& call : calls)
      if (call["fn"].asString() == fn) ++n;
    return n;
  }

  nbase::ManualTickClock clock_;
  std::unique_ptr<ScriptedHolder> holder_;

 private:
  testenv::SignallingStartThread agoraThread_;
};
