/*
 * Drives the process-wide call session through its public calls and checks its status flags, the
 * invitation made from a call record, the forwarding of results to observers, and how it leaves
 * its channels. Effects on the channels are read back as text lines from a scripted holder. Tests
 * that need an invitation set the call info first, and clear the recorded lines just before the
 * call under test.
 */
#include "channel/call_session.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "agora/ag_signalling_channel_manager.h"
#include "scripted_channels.h"

namespace {

CallSession* Session() { return CallSession::GetInstance(); }

// The session outlives each test, so it is reset on both sides. The holder is a member, destroyed
// only after TearDown, so the second reset still runs while it exists.
class CallSessionTest : public ::testing::Test {
 protected:
  void SetUp() override { Session()->ResetForTesting(); }
  void TearDown() override { Session()->ResetForTesting(); }
  ScriptedHolder holder_;
};

TEST_F(CallSessionTest, StatusFlags) {
  struct Step {
    std::function<void()> act;
    const char* flags;
  };
  // Each step starts from the flags the previous one left, so the order matters. The digits are
  // invite, data channel and media channel: from 111, clearing the data status gives 101, then
  // clearing the invite status gives 001.
  const std::vector<Step> steps = {
      {[] {}, "000"},
      {[] { Session()->MarkFinished(); }, "111"},
      {[] { Session()->SetDataChannelStatus(false); }, "101"},
      {[] { Session()->Close(); }, "101"},
      {[] { Session()->SetInviteStatus(false); }, "001"},
      {[] { Session()->SetMediaChannelStatus(false); }, "000"},
      {[] { Session()->Reset(); }, "111"},
      {[] { Session()->SetInviteStatus(false); }, "011"},
      {[] { Session()->Refuse(); }, "111"},
      {[] { Session()->SetMediaChannelStatus(false); }, "110"},
      {[] { Session()->NotifyJoinMediaSuccess("c", 1); }, "111"},
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    steps[i].act();
    EXPECT_EQ(Session()->FormatStatusFlags(), steps[i].flags) << "step " << i;
  }
}

TEST_F(CallSessionTest, TheRecordsMethodChoosesTheInvitation) {
  // Only 0 and 1 yield an invitation, while the extra text is kept for all four. Ending on -1
  // leaves no invitation for the calls after the loop.
  for (int method : {0, 1, 2, -1}) {
    One2OneCallInfo info;
    info.invite_method = method;
    info.invite_extra = "extra " + std::to_string(method);
    Session()->SetCallInfo(info);
    EXPECT_EQ(Session()->HasInvite(), method == 0 || method == 1) << method;
    EXPECT_EQ(Session()->GetInviteExtra(), info.invite_extra);
  }
  // Without an invitation the forwarding operations do nothing.
  Session()->SendInvite();
  Session()->JoinChannels();
  Session()->Accept();
  EXPECT_TRUE(holder_.Lines().empty());
  EXPECT_EQ(Session()->FormatStatusFlags(), "000");
}

TEST_F(CallSessionTest, JoinObserversRunInOrderWithTheSameValues) {
  std::vector<std::string> calls;
  Session()->AddJoinObserver([&calls](std::string channel, int uid) {
    calls.push_back("a " + channel + " " + std::to_string(uid));
  });
  Session()->AddJoinObserver([&calls](std::string channel, int uid) {
    calls.push_back("b " + channel + " " + std::to_string(uid));
  });
  Session()->NotifyJoinMediaSuccess("lesson", 12);
  EXPECT_EQ(calls, (std::vector<std::string>{"a lesson 12", "b lesson 12"}));
}

TEST_F(CallSessionTest, ResultCallbacksAreOptionalAndReplaced) {
  Session()->NotifyStartResult(408);  // no callback yet: nothing happens
  Session()->NotifyAckResult(200, "s", 5, true);
  std::vector<std::string> seen;
  Session()->SetResultCallback([&seen](int code) { seen.push_back("old " + std::to_string(code)); });
  // This replaces the first callback instead of joining it, so 408 is seen once, as "new".
  Session()->SetResultCallback([&seen](int code) { seen.push_back("new " + std::to_string(code)); });
  Session()->SetAckCallback([&seen](int code, std::string id, int type, bool accepted) {
    seen.push_back("ack " + std::to_string(code) + " " + id + " " + std::to_string(type) +
                   (accepted ? " yes" : " no"));
  });
  Session()->NotifyStartResult(408);
  Session()->NotifyAckResult(200, "s", 5, false);
  EXPECT_EQ(seen, (std::vector<std::string>{"new 408", "ack 200 s 5 no"}));
}

TEST_F(CallSessionTest, EachRegistrationIsKeptAndCalled) {
  // Earlier registrations may still be counted, so the test checks growth by two, not a total.
  const size_t before = Session()->RegistrationCount();
  // Registrations last as long as the process, beyond this test: the observer owns its
  // counter rather than pointing into this frame.
  auto calls = std::make_shared<int>(0);
  auto observer = [calls](std::string, uint32_t, std::string) { ++*calls; };
  Session()->RegMessageInstantReceiveCb(observer);
  // Registering an equal callable again is not merged, so one message raises the counter by 2.
  Session()->RegMessageInstantReceiveCb(observer);
  EXPECT_EQ(Session()->RegistrationCount(), before + 2);
  AGSignallingChannelManager::GetInstance()->NotifyMessageInstantReceive("stu", 1, "hi");
  EXPECT_EQ(*calls, 2);
}

TEST_F(CallSessionTest, CloseLeavesWithThePeersAccountsAndResetReleases) {
  One2OneCallInfo info;
  info.invite_method = 1;
  info.peer_agora_user = "stu_mobile";
  info.peer_agora_user2 = "stu_pc";
  Session()->SetCallInfo(info);
  holder_.Holder()->CreateDataChannel(2, 1)->SetChannelName("lesson");
  holder_.Holder()->CreateChatChannel(1, 1);
  // Drops whatever creating and naming the channels recorded, leaving only the lines of Close to
  // compare.
  holder_.ClearLines();
  Session()->Close();
  EXPECT_FALSE(Session()->HasInvite());
  EXPECT_EQ(holder_.Lines(),
            (std::vector<std::string>{"data:LeaveChannel lesson stu_mobile", "chat:LeaveChannel"}));

  // Close dropped the invitation, so the record is set again. Reset also leaves both channels, but
  // its data line carries no account after the channel name.
  Session()->SetCallInfo(info);
  holder_.Holder()->CreateDataChannel(2, 1)->SetChannelName("lesson");
  holder_.Holder()->CreateChatChannel(1, 1);
  holder_.ClearLines();
  Session()->Reset();
  EXPECT_FALSE(Session()->HasInvite());
  EXPECT_EQ(holder_.Lines(),
            (std::vector<std::string>{"data:LeaveChannel lesson ", "chat:LeaveChannel"}));
}

}  // namespace
