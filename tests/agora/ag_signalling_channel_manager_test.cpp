/*
 * Exercises the signalling channel manager against the simulated signalling SDK. The fixture logs
 * in as "teacher" and registers observers that record channel and message events; a test then
 * gives a command through the manager or lets a simulated peer act, and the outcome returns to
 * those observers on thread 3. Since outcomes arrive later than the command, a test waits for a
 * count in a Recorder before reading its items. Claims that something did not happen are checked
 * after Settle, a flush or a wait for another event.
 */
#include "agora/ag_signalling_channel_manager.h"

#include <gtest/gtest.h>

#include "agora_test_support.h"
#include "sdk/agora/agora_sig_sdk.h"

using agoratest::AgoraTest;
using agoratest::Recorder;

namespace {

// A received message in a form that can be compared whole. Instant messages belong to no channel,
// so their observer leaves that field empty.
struct Message {
  std::string channel, account;
  uint32_t uid;
  std::string text;
  bool operator==(const Message& o) const {
    return channel == o.channel && account == o.account && uid == o.uid && text == o.text;
  }
};

class ChannelTest : public AgoraTest {
 protected:
  void SetUp() override {
    AgoraTest::SetUp();
    // Joins and sends are refused without a login, so it comes first. The uid is kept because the
    // teacher's own messages come back carrying it.
    uid_ = LogIn("teacher");
    auto* m = manager();
    keep_.push_back(m->RegChannelJoinedCb([this](std::string ch) { joined_.Add(ch); }));
    keep_.push_back(m->RegChannelJoinFailedCb(
        [this](std::string ch, int32_t code) { join_failed_.Add({ch, code}); }));
    keep_.push_back(m->RegChannelLeavedCb(
        [this](std::string ch, int32_t code) { left_.Add({ch, code}); }));
    // Widening the uid to int64_t keeps values above 2147483647 positive in the recorded pair.
    keep_.push_back(m->RegChannelUserJoinedCb(
        [this](std::string acc, uint32_t uid) { user_joined_.Add({acc, int64_t(uid)}); }));
    keep_.push_back(m->RegChannelUserLeavedCb(
        [this](std::string acc, uint32_t uid) { user_left_.Add({acc, int64_t(uid)}); }));
    keep_.push_back(m->RegMessageChannelReceiveCb(
        [this](std::string ch, std::string acc, uint32_t uid, std::string text) {
          channel_messages_.Add({ch, acc, uid, text});
        }));
    keep_.push_back(m->RegMessageInstantReceiveCb(
        [this](std::string acc, uint32_t uid, std::string text) {
          instant_messages_.Add({"", acc, uid, text});
        }));
    keep_.push_back(m->RegMessageSendErrorCb(
        [this](std::string id, int32_t code) { send_errors_.Add({id, code}); }));
    keep_.push_back(m->RegMessageSendSuccessCb([this](std::string id) { sent_.Add(id); }));
  }
  void TearDown() override {
    // The observers hold a pointer to this fixture, so they go before its Recorders are destroyed
    // and before the base class takes down what it set up.
    for (auto& unregister : keep_) unregister();
    AgoraTest::TearDown();
  }
  static AGSignallingChannelManager* manager() { return AGSignallingChannelManager::GetInstance(); }
  void Join(const std::string& channel) {
    // The count is read before the command because the answer may arrive before the wait begins. A
    // second Join in the same test thus waits for two entries instead of being satisfied by the
    // first. A failed ASSERT here leaves only this helper, not the calling test.
    const size_t before = joined_.size();
    manager()->ChannelJoin(channel);
    ASSERT_TRUE(joined_.WaitFor(before + 1));
  }

  uint32_t uid_ = 0;
  std::vector<AgUnregisterCallback> keep_;
  Recorder<std::string> joined_;
  Recorder<std::pair<std::string, int32_t>> join_failed_, left_, send_errors_;
  Recorder<std::pair<std::string, int64_t>> user_joined_, user_left_;
  Recorder<Message> channel_messages_, instant_messages_;
  Recorder<std::string> sent_;
};

TEST_F(ChannelTest, JoinAndLeaveCarryTheChannelByteForByteAndAreLogged) {
  // Multi-byte characters, a hyphen and a space show that the name is measured in bytes and passed
  // on unchanged.
  const std::string channel = "课堂-42 room";
  Join(channel);
  EXPECT_EQ(channel, joined_.Items()[0]);
  manager()->ChannelLeave(channel);
  ASSERT_TRUE(left_.WaitFor(1));
  EXPECT_EQ(std::make_pair(channel, 0), left_.Items()[0]);
  EXPECT_TRUE(joined_.AllOnThread3() && left_.AllOnThread3());
  // The log is read only after thread 3 has finished handling both events.
  ASSERT_TRUE(agoratest::FlushThread3());

  auto joined_lines = log_.Lines("AGSignallingChannelCallback::OnChannelJoined channelId: " + channel);
  ASSERT_EQ(1u, joined_lines.size());
  EXPECT_NE(std::string::npos, joined_lines[0].find("agora_signalling_channel_callback.cpp:"));
  EXPECT_NE(std::string::npos, joined_lines[0].find("CLT_O2O] "));
  EXPECT_EQ(1u, log_.Lines("AGSignallingChannelCallback::OnChannelLeaved user channel_id: " +
                           channel + ",error code: 0").size());
  // The teacher's own leaving is reported as a channel left, not as a user who left.
  EXPECT_EQ(0u, user_left_.size());
}

TEST_F(ChannelTest, AFailedJoinReachesOnlyTheJoinFailedObserversWithItsCode) {
  // This has to precede ChannelJoin, since it makes the next join fail.
  agora_sig_sim::FailNextJoin(-5);
  manager()->ChannelJoin("room");
  ASSERT_TRUE(join_failed_.WaitFor(1));
  EXPECT_EQ(std::make_pair(std::string("room"), -5), join_failed_.Items()[0]);
  // A stray joined or send-error event gets time to arrive before the counts are expected to be
  // zero.
  ASSERT_TRUE(agoratest::Settle());
  EXPECT_EQ(0u, joined_.size());
  EXPECT_EQ(0u, send_errors_.size());
  // A negative code is logged with its sign.
  EXPECT_EQ(1u, log_.Lines("OnChannelJoinFailed channelId: room,error code: -5").size());
}

TEST_F(ChannelTest, AChannelMessageComesBackToTheSenderAndReachesThePeer) {
  agora_sig_sim::AddPeer("student", 31);
  // The peer is in the room before the teacher sends, so that the message can reach its inbox.
  ASSERT_TRUE(agora_sig_sim::PeerJoin("student", "room"));
  Join("room");
  manager()->MessageChannelSend("room", "AAAABjwA", "");
  ASSERT_TRUE(channel_messages_.WaitFor(1));
  ASSERT_TRUE(sent_.WaitFor(1));
  EXPECT_EQ((Message{"room", "teacher", uid_, "AAAABjwA"}), channel_messages_.Items()[0]);
  EXPECT_EQ("", sent_.Items()[0]);
  const auto inbox = agora_sig_sim::PeerInbox("student");
  // back() on an empty vector is undefined, so the test stops here if nothing arrived.
  ASSERT_FALSE(inbox.empty());
  EXPECT_EQ("channel", inbox.back().kind);
  EXPECT_EQ("AAAABjwA", inbox.back().text);

  ASSERT_TRUE(agora_sig_sim::PeerSendChannel("student", "room", "AAAACzkBAAAAAAA="));
  ASSERT_TRUE(channel_messages_.WaitFor(2));
  EXPECT_EQ((Message{"room", "student", 31, "AAAACzkBAAAAAAA="}), channel_messages_.Items()[1]);
  // Message events write no log line.
  ASSERT_TRUE(agoratest::FlushThread3());
  EXPECT_TRUE(log_.Lines("AAAABjwA").empty());
}

TEST_F(ChannelTest, PeersJoiningAndLeavingAreReportedWithTheirUidsLoggedUnsigned) {
  Join("room");
  // 0x80000001 is 2147483649 unsigned but would print as -2147483647 if it passed through a signed
  // type, which the log checks below would catch.
  agora_sig_sim::AddPeer("student", 0x80000001u);
  ASSERT_TRUE(agora_sig_sim::PeerJoin("student", "room"));
  ASSERT_TRUE(user_joined_.WaitFor(1));
  EXPECT_EQ(std::make_pair(std::string("student"), int64_t(0x80000001u)), user_joined_.Items()[0]);
  ASSERT_TRUE(agora_sig_sim::PeerLeave("student", "room"));
  ASSERT_TRUE(user_left_.WaitFor(1));
  ASSERT_TRUE(agoratest::FlushThread3());
  EXPECT_EQ(1u, log_.Lines("OnChannelUserJoined user account: student,uid: 2147483649").size());
  EXPECT_EQ(1u, log_.Lines("OnChannelUserLeaved user account: student,uid: 2147483649").size());
  EXPECT_EQ(0u, left_.size());
}

TEST_F(ChannelTest, InstantMessagesGoBothWays) {
  agora_sig_sim::AddPeer("student", 8);
  // The uid argument is 0 although the peer's uid is 8, so the account name is enough to find the
  // receiver.
  manager()->MessageInstantSend("student", 0, "{\"cmd\":1}", "");
  ASSERT_TRUE(sent_.WaitFor(1));
  const auto inbox = agora_sig_sim::PeerInbox("student");
  ASSERT_EQ(1u, inbox.size());
  EXPECT_EQ("instant", inbox[0].kind);
  EXPECT_EQ("{\"cmd\":1}", inbox[0].text);
  EXPECT_EQ("teacher", inbox[0].from);

  ASSERT_TRUE(agora_sig_sim::PeerSendInstant("student", "reply"));
  ASSERT_TRUE(instant_messages_.WaitFor(1));
  EXPECT_EQ((Message{"", "student", 8, "reply"}), instant_messages_.Items()[0]);
}

// Send failures: injected, to a channel not joined, to an account that is offline. Each
// reaches the send-error observers (with the empty id every send of this system gives) and
// the lesson log.
TEST_F(ChannelTest, SendErrorsReachTheirObserversAndTheLog) {
  Join("room");
  // The injected failure hits the next send alone, so the first message gets 201 although its room
  // is joined. The other two fail on their own grounds, and the errors are expected in the order
  // of the sends.
  agora_sig_sim::FailNextSend(201);
  manager()->MessageChannelSend("room", "text", "");
  manager()->MessageChannelSend("other-room", "text", "");
  manager()->MessageInstantSend("nobody", 0, "text", "");
  ASSERT_TRUE(send_errors_.WaitFor(3));
  EXPECT_EQ((std::vector<std::pair<std::string, int32_t>>{
                {"", 201}, {"", agora_sdk_win::kSigNotInChannel}, {"", agora_sdk_win::kSigPeerOffline}}),
            send_errors_.Items());
  ASSERT_TRUE(agoratest::Settle());
  EXPECT_EQ(0u, channel_messages_.size());
  // The searched text stops before the code, so it matches the lines of all three failures.
  EXPECT_EQ(3u, log_.Lines("AGSignallingChannelCallback::OnMessageSendError message_id: ,error code: ").size());
}

// The manager filters nothing: an observer of one channel hears about every channel.
TEST_F(ChannelTest, EventsOfOtherChannelsReachEveryObserver) {
  Join("room-a");
  Join("room-b");
  EXPECT_EQ((std::vector<std::string>{"room-a", "room-b"}), joined_.Items());
}

// The data channel's pattern: it leaves, unregistering its two observers, and joins again
// from inside the joined notification; the walk stays valid and the new entries hear the
// next join only.
TEST_F(ChannelTest, RejoiningFromInsideTheJoinedNotificationIsSafe) {
  Recorder<std::string> rejoined;
  // Declared ahead of the observer, which captures them by reference and replaces them while it
  // runs.
  AgUnregisterCallback joined_unreg, failed_unreg;
  bool rejoin_done = false;
  joined_unreg = manager()->RegChannelJoinedCb([&](std::string ch) {
    if (rejoin_done) return;
    rejoin_done = true;
    // This removes the very entry whose function is running now.
    joined_unreg();
    failed_unreg();
    // Storing the new function in the same variable makes the cleanup at the end remove the new
    // entry.
    joined_unreg = manager()->RegChannelJoinedCb([&](std::string again) { rejoined.Add(again); });
    failed_unreg = manager()->RegChannelJoinFailedCb([](std::string, int32_t) {});
    manager()->ChannelJoin(ch);
  });
  failed_unreg = manager()->RegChannelJoinFailedCb([](std::string, int32_t) {});
  manager()->ChannelJoin("room");
  ASSERT_TRUE(rejoined.WaitFor(1));
  EXPECT_EQ(std::vector<std::string>{"room"}, rejoined.Items());
  // Had the new entry also heard the first join, a second "room" would turn up by now and the size
  // check at the end would find 2.
  ASSERT_TRUE(agoratest::Settle());
  joined_unreg();
  failed_unreg();
  joined_unreg();  // the second run of a leave: nothing left to remove
  EXPECT_EQ(1u, rejoined.size());
}

TEST_F(ChannelTest, WithoutLoginAJoinFailsAndASendErrs) {
  AGLoginManager::GetInstance()->Logout();
  // The logout must have taken effect before the commands go out, or they could still be handled
  // as logged in.
  ASSERT_TRUE(agoratest::Settle());
  manager()->ChannelJoin("room");
  manager()->MessageChannelSend("room", "text", "");
  ASSERT_TRUE(join_failed_.WaitFor(1));
  ASSERT_TRUE(send_errors_.WaitFor(1));
  EXPECT_EQ(agora_sdk_win::kSigNotLoggedIn, join_failed_.Items()[0].second);
  EXPECT_EQ(agora_sdk_win::kSigNotLoggedIn, send_errors_.Items()[0].second);
}

}  // namespace
