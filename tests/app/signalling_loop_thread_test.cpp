// The signalling SDK's loop thread: every stop ends the loop and joins its thread, also
// one asked for before the loop has begun.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "agora/ag_login_manager.h"
#include "app/signalling_loop_thread.h"
#include "sdk/agora/agora_sig_sim_control.h"

namespace {

std::vector<std::string> Ops() {
  std::vector<std::string> ops;
  for (const agora_sig_sim::Call& call : agora_sig_sim::Calls()) ops.push_back(call.op);
  return ops;
}

TEST(SignallingLoopThreadTest, StopEndsAndJoinsTheLoopHoweverSoonItFollowsTheStart) {
  AGLoginManager::GetInstance()->SetAppId("0123456789abcdef0123456789abcdef");
  SignallingLoopThread& loop = SignallingLoopThread::GetInstance();
  loop.Stop();  // none started
  EXPECT_FALSE(loop.IsStarted());

  // The stop often reaches the SDK before the new thread has entered the loop: a hang
  // here is a stop that the loop forgot.
  for (int round = 0; round < 50; ++round) {
    SCOPED_TRACE(round);
    agora_sig_sim::ClearCalls();
    loop.Start();
    loop.Start();  // running already: still one loop
    EXPECT_TRUE(loop.IsStarted());
    loop.Stop();
    EXPECT_FALSE(loop.IsStarted());
    const std::vector<std::string> ops = Ops();
    EXPECT_EQ(std::count(ops.begin(), ops.end(), "start"), 1);
    ASSERT_FALSE(ops.empty());
    EXPECT_EQ(ops.back(), "stop");
  }
  const size_t calls = Ops().size();
  loop.Stop();  // twice: the SDK hears nothing more
  EXPECT_EQ(Ops().size(), calls);
}

}  // namespace
