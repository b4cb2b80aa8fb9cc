/*
 * Exercises the invitation manager against a simulated signalling SDK that also plays the other
 * party. Calls on the manager reach simulated peers, whose answers come back through the manager's
 * callbacks and are stored as one string per event, so a single comparison covers kind, channel,
 * account, uid and extra. Events add up over a whole test and are not cleared, so WaitFor(n) takes
 * the total so far, not the number of new events. What was sent is checked separately, through the
 * recorded SDK calls and the peers' inboxes.
 */
#include "agora/ag_invite_manager.h"

#include <gtest/gtest.h>

#include "agora/ag_signalling_channel_manager.h"
#include "agora_test_support.h"
#include "sdk/agora/agora_sig_sdk.h"

using agoratest::AgoraTest;
using agoratest::Recorder;

namespace {

// One invitation event as "kind|channel|account|uid[|code]|extra".
class InviteTest : public AgoraTest {
 protected:
  void SetUp() override {
    AgoraTest::SetUp();
    LogIn("teacher");
    auto* m = manager();
    // Builds an observer for events that carry an extra; "three" below does the same for those
    // without one. The kind is captured as a pointer, which stays valid because string literals
    // are passed.
    auto four = [this](const char* kind) {
      return [this, kind](std::string ch, std::string acc, uint32_t uid, std::string extra) {
        events_.Add(std::string(kind) + "|" + ch + "|" + acc + "|" + std::to_string(uid) + "|" +
                    extra);
      };
    };
    auto three = [this](const char* kind) {
      return [this, kind](std::string ch, std::string acc, uint32_t uid) {
        events_.Add(std::string(kind) + "|" + ch + "|" + acc + "|" + std::to_string(uid));
      };
    };
    // Each registration returns the closure that undoes it, so all of them are kept for TearDown.
    keep_.push_back(m->RegInviteReceivedCb(four("received")));
    keep_.push_back(m->RegInviteReceivedByPeerCb(three("received_by_peer")));
    keep_.push_back(m->RegInviteAcceptedByPeerCb(four("accepted")));
    keep_.push_back(m->RegInviteRefusedByPeerCb(four("refused")));
    keep_.push_back(m->RegInviteEndByPeerCb(four("end_by_peer")));
    keep_.push_back(m->RegInviteEndByMyselfCb(three("end_by_myself")));
    // A failure has a code between uid and extra, so it fits neither helper.
    keep_.push_back(m->RegInviteFailedCb(
        [this](std::string ch, std::string acc, uint32_t uid, int32_t code, std::string extra) {
          events_.Add("failed|" + ch + "|" + acc + "|" + std::to_string(uid) + "|" +
                      std::to_string(code) + "|" + extra);
        }));
  }
  void TearDown() override {
    // The observers capture this fixture while the manager is a shared instance, so they must be
    // removed before the fixture and its recorder are destroyed.
    for (auto& unregister : keep_) unregister();
    AgoraTest::TearDown();
  }
  static AGInviteManager* manager() { return AGInviteManager::GetInstance(); }
  // Matches by prefix, so a longer operation name that starts the same way is returned too. An
  // operation shorter than the prefix does not match.
  std::vector<agora_sig_sim::Call> CallsNamed(const std::string& prefix) {
    std::vector<agora_sig_sim::Call> found;
    for (auto& call : agora_sig_sim::Calls())
      if (call.op.compare(0, prefix.size(), prefix) == 0) found.push_back(call);
    return found;
  }

  // The non-ASCII name makes the equality checks also cover UTF-8 text passing through unchanged.
  const std::string extra_ = "{\"courseId\":12,\"name\":\"张三\"}";
  std::vector<AgUnregisterCallback> keep_;
  Recorder<std::string> events_;
};

// The call flow: the lesson's description goes to both of the student's accounts; one is
// online and accepts, the other cannot be reached.
TEST_F(InviteTest, AnInvitationToTwoAccountsIsReceivedAcceptedAndFailed) {
  // Only stu_app is made known to the simulator, and its answer is set before the invitation goes
  // out. stu_pc stays unknown, which is what makes its invitation fail.
  agora_sig_sim::AddPeer("stu_app", 21);
  agora_sig_sim::SetPeerAnswer("stu_app", agora_sig_sim::Answer::kAccept, "ok");
  manager()->ChannelInviteUser2("call-1", "stu_app", extra_);
  manager()->ChannelInviteUser2("call-1", "stu_pc", extra_);
  ASSERT_TRUE(events_.WaitFor(3));
  // The extras differ in origin: "ok" is the peer's answer, while the failure returns the
  // inviter's own extra. The unreachable account has uid 0.
  EXPECT_EQ((std::vector<std::string>{
                "received_by_peer|call-1|stu_app|21", "accepted|call-1|stu_app|21|ok",
                "failed|call-1|stu_pc|0|" + std::to_string(agora_sdk_win::kSigPeerOffline) + "|" +
                    extra_}),
            events_.Items());
  EXPECT_TRUE(events_.AllOnThread3());
  const auto inbox = agora_sig_sim::PeerInbox("stu_app");
  ASSERT_EQ(1u, inbox.size());
  EXPECT_EQ("invite", inbox[0].kind);
  EXPECT_EQ(extra_, inbox[0].text);
  const auto invites = CallsNamed("channelInviteUser2");
  ASSERT_EQ(2u, invites.size());
  EXPECT_EQ(invites[0].args[2], invites[1].args[2]);
}

TEST_F(InviteTest, ARefusalAndAnInjectedFailureCarryTheirExtraAndCode) {
  agora_sig_sim::AddPeer("student", 5);
  manager()->ChannelInviteUser2("call-2", "student", extra_);
  // The refusal needs an invitation that has already arrived, so the test waits for
  // received_by_peer first.
  ASSERT_TRUE(events_.WaitFor(1));
  ASSERT_TRUE(agora_sig_sim::PeerRefuse("student", "call-2", "busy"));
  ASSERT_TRUE(events_.WaitFor(2));
  EXPECT_EQ("refused|call-2|student|5|busy", events_.Items()[1]);

  agora_sig_sim::FailNextInvite(-17);
  manager()->ChannelInviteUser2("call-3", "student", extra_);
  ASSERT_TRUE(events_.WaitFor(3));
  // The failure carries uid 0 even though this peer is known with uid 5.
  EXPECT_EQ("failed|call-3|student|0|-17|" + extra_, events_.Items()[2]);
}

// A student's call: accepted with an empty extra whatever the invitation carried, or
// refused; the student hangs up.
TEST_F(InviteTest, ReceivedInvitationsAreAcceptedWithAnEmptyExtraOrRefused) {
  agora_sig_sim::AddPeer("student", 9);
  ASSERT_TRUE(agora_sig_sim::PeerInvite("student", "call-4", extra_));
  ASSERT_TRUE(events_.WaitFor(1));
  EXPECT_EQ("received|call-4|student|9|" + extra_, events_.Items()[0]);

  manager()->ChannelInviteAccept("call-4", "student", 0);
  ASSERT_TRUE(agora_sig_sim::PeerEnd("student", "call-4", "bye"));
  // Accepting raises no event here: the second event is already the student's hang-up.
  ASSERT_TRUE(events_.WaitFor(2));
  EXPECT_EQ("end_by_peer|call-4|student|9|bye", events_.Items()[1]);
  const auto accept = CallsNamed("channelInviteAccept");
  ASSERT_EQ(1u, accept.size());
  EXPECT_EQ((std::vector<std::string>{"call-4", "student", "0", ""}), accept[0].args);

  ASSERT_TRUE(agora_sig_sim::PeerInvite("student", "call-5", extra_));
  ASSERT_TRUE(events_.WaitFor(3));
  manager()->ChannelInviteRefuse("call-5", "student", 0, "");
  // A refusal gives this side no event to wait for, so Settle() takes the place of WaitFor()
  // before the inbox is read.
  ASSERT_TRUE(agoratest::Settle());
  const auto inbox = agora_sig_sim::PeerInbox("student");
  ASSERT_EQ(2u, inbox.size());
  EXPECT_EQ("accept", inbox[0].kind);
  EXPECT_EQ("", inbox[0].text);
  EXPECT_EQ("refuse", inbox[1].kind);
}

// Hanging up: the signalling channel is left first, then the invitations to both accounts
// are ended in order; each end is confirmed to this client.
TEST_F(InviteTest, HangingUpLeavesTheChannelThenEndsBothInvitations) {
  agora_sig_sim::AddPeer("stu_app", 21);
  agora_sig_sim::AddPeer("stu_pc", 22);
  manager()->ChannelInviteUser2("call-6", "stu_app", extra_);
  manager()->ChannelInviteUser2("call-6", "stu_pc", extra_);
  // No answer is set for these peers, so each invitation yields one received_by_peer event. Two
  // invitations make 2 events and the two ends below bring the total to 4.
  ASSERT_TRUE(events_.WaitFor(2));
  // Drops the login and invitation calls, so that the list compared below starts with the hang-up.
  agora_sig_sim::ClearCalls();

  AGSignallingChannelManager::GetInstance()->ChannelLeave("call-6");
  manager()->ChannelInviteEnd("call-6", "stu_app", 0);
  manager()->ChannelInviteEnd("call-6", "stu_pc", 0);
  ASSERT_TRUE(events_.WaitFor(4));
  // The uid is 0, as passed to ChannelInviteEnd, and not the peer's 21.
  EXPECT_EQ("end_by_myself|call-6|stu_app|0", events_.Items()[2]);
  EXPECT_EQ("end_by_myself|call-6|stu_pc|0", events_.Items()[3]);
  std::vector<std::string> ops;
  for (auto& call : agora_sig_sim::Calls()) ops.push_back(call.op + ":" + call.args[0]);
  EXPECT_EQ((std::vector<std::string>{"channelLeave:call-6", "channelInviteEnd:call-6",
                                      "channelInviteEnd:call-6"}),
            ops);
  EXPECT_EQ("end", agora_sig_sim::PeerInbox("stu_pc").back().kind);
}

}  // namespace
