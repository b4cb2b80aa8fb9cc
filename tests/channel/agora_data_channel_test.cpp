// The Agora data channel against the signalling stand-in: joins and their reports,
// sends, leaving with invitations, and sends racing the holder's release.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "agora/ag_signalling_channel_manager.h"
#include "channel/channel_kind.h"
#include "channel/lesson_channel_holder.h"
#include "channel_test_support.h"

namespace {

using agoratest::Recorder;
using channeltest::Report;
using channeltest::SigCalls;
using Lines = std::vector<std::string>;

// Runs the channel against a signed-in signalling double that knows one peer, "student" with uid
// 77. Joins are asynchronous, so the tests wait for a report before they look at the connection
// state.
class AgoraDataChannelTest : public agoratest::AgoraTest {
 protected:
  void SetUp() override {
    AgoraTest::SetUp();
    LogIn("teacher");
    agora_sig_sim::AddPeer("student", 77);
    channel_ = holder()->CreateDataChannel(kDataChannelAgora, 1);
    ASSERT_TRUE(channel_);
  }
  void TearDown() override {
    // The test lets go first, so that the holder's release drops the last reference while the
    // signalling double is still set up.
    channel_.reset();
    holder()->ReleaseDataChannel();
    AgoraTest::TearDown();
  }
  static LessonChannelHolder* holder() { return LessonChannelHolder::GetInstance(); }
  static AGSignallingChannelManager* manager() {
    return AGSignallingChannelManager::GetInstance();
  }

  DataJoinCallback Recording(Recorder<std::string>* reports) {
    return [reports](std::string name, int32_t code) { reports->Add(Report(name, code)); };
  }
  // The state is read through a copy into a fresh struct, so each call sees the connection as it
  // is at that moment.
  bool Connected() {
    DataChannelState state;
    channel_->CopyStateTo(&state);
    return state.connected;
  }

  std::shared_ptr<BaseDataChannel> channel_;
};

TEST_F(AgoraDataChannelTest, JoinReportsFollowEveryJoinEventUntilLeft) {
  Recorder<std::string> reports;
  channel_->JoinChannel("A", Recording(&reports), "ignored key");
  ASSERT_TRUE(reports.WaitFor(1));
  EXPECT_TRUE(Connected());
  EXPECT_EQ(channel_->GetChannelName(), "A");

  // Another signalling channel joined: this one counts as lost.
  manager()->ChannelJoin("B");
  ASSERT_TRUE(reports.WaitFor(2));
  EXPECT_FALSE(Connected());

  struct FailCase {
    std::string channel;
    int32_t code;
    bool reported;
  };
  const FailCase fails[] = {{"A", 0, false}, {"B", 9, false}, {"A", 9, true}};
  // The loss of A above left the channel disconnected; setting it back lets the rows show which
  // failure clears it. Code 0 for A and code 9 for B leave it connected, and code 9 for A does
  // not. That row has to be last because the flag is not set again between rows.
  channel_->SetState(true);
  for (const FailCase& f : fails) {
    channeltest::OnThread3([&] { manager()->NotifyChannelJoinFailed(f.channel, f.code); });
    EXPECT_EQ(Connected(), !f.reported) << f.channel << " " << f.code;
  }
  ASSERT_TRUE(agoratest::Settle());
  // The engine's own error code is not passed on: the failure with code 9 is reported as -1, the
  // same as the loss to channel B.
  EXPECT_EQ(reports.Items(), Lines({Report("A", 0), Report("A", -1), Report("A", -1)}));
  EXPECT_TRUE(reports.AllOnThread3());

  // After leaving, join events reach nobody.
  channel_->LeaveChannel("A", "", Recording(&reports));
  manager()->ChannelJoin("A");
  ASSERT_TRUE(agoratest::Settle());
  EXPECT_EQ(reports.size(), 3u);
  EXPECT_EQ(SigCalls("channelLeave"), Lines({"A"}));
  // The leave above was given an empty second argument, so there is no invitation to end.
  EXPECT_TRUE(SigCalls("channelInviteEnd").empty());
}

TEST_F(AgoraDataChannelTest, RejoinReplacesTheObserversAndAFailedJoinIsReported) {
  Recorder<std::string> first;
  Recorder<std::string> second;
  channel_->JoinChannel("A", Recording(&first), "");
  ASSERT_TRUE(first.WaitFor(1));

  agora_sig_sim::FailNextJoin(5);
  // Takes just a callback: the channel name "A" is the one kept from the earlier JoinChannel.
  channel_->DoJoinChannel(Recording(&second));
  ASSERT_TRUE(second.WaitFor(1));
  EXPECT_EQ(second.Items(), Lines({Report("A", -1)}));
  EXPECT_FALSE(Connected());

  channel_->DoJoinChannel(Recording(&second));
  ASSERT_TRUE(second.WaitFor(2));
  ASSERT_TRUE(agoratest::Settle());
  // The first callback keeps its single report, since the rejoin replaced it; neither the failure
  // nor the later success reaches it.
  EXPECT_EQ(first.Items(), Lines({Report("A", 0)}));
  EXPECT_EQ(second.Items(), Lines({Report("A", -1), Report("A", 0)}));
  EXPECT_TRUE(Connected());
}

TEST_F(AgoraDataChannelTest, SendsGoWhereTheCallerSaysAndStateFillsItsOwnFields) {
  Recorder<std::string> reports;
  // The peer must be in the channel before the send, or the message could not turn up in its
  // inbox.
  ASSERT_TRUE(agora_sig_sim::PeerJoin("student", "A"));
  channel_->JoinChannel("A", Recording(&reports), "");
  ASSERT_TRUE(reports.WaitFor(1));

  // The explicit length of 4 keeps the zero byte inside the command; built from a plain C string
  // it would end after "c". The target is a parameter, so the next send goes to "B" although the
  // channel joined "A".
  EXPECT_TRUE(channel_->SendData(channel_->GetChannelName(), std::string("c\0md", 4)));
  EXPECT_TRUE(channel_->SendData("B", "elsewhere"));
  EXPECT_TRUE(channel_->SendPeerData("student", 77, "direct"));
  ASSERT_TRUE(agoratest::Settle());
  EXPECT_EQ(SigCalls("messageChannelSend"),
            Lines({std::string("A|c\0md|", 7), "B|elsewhere|"}));
  EXPECT_EQ(SigCalls("messageInstantSend"), Lines({"student|77|direct|"}));
  bool sawChannel = false;
  // The inbox can hold other events as well, so the message is searched for and not expected at a
  // fixed place.
  for (const agora_sig_sim::PeerEvent& e : agora_sig_sim::PeerInbox("student"))
    if (e.kind == "channel" && e.text == std::string("c\0md", 4)) sawChannel = true;
  EXPECT_TRUE(sawChannel);

  DataChannelState state;
  // Filled in beforehand to show that CopyStateTo writes the name and the connected flag and
  // leaves these two fields as they were.
  state.nimSessionId = "kept";
  state.nimChannelId = "kept too";
  channel_->CopyStateTo(&state);
  EXPECT_EQ(state.channelName, "A");
  EXPECT_TRUE(state.connected);
  EXPECT_EQ(state.nimSessionId, "kept");
  EXPECT_EQ(state.nimChannelId, "kept too");
}

TEST_F(AgoraDataChannelTest, LeavingThroughTheHolderEndsBothInvitationsAndRefusesLateSends) {
  Recorder<std::string> reports;
  channel_->JoinChannel("A", Recording(&reports), "");
  ASSERT_TRUE(reports.WaitFor(1));
  // Drops the calls of the join, so the exact lists below describe the leave alone.
  agora_sig_sim::ClearCalls();

  // Ends one invitation for each of the two ids, then gives the channel up, so the holder returns
  // null afterwards.
  holder()->LeaveDataChannel("student", "student_ext");
  EXPECT_FALSE(holder()->GetDataChannel());
  EXPECT_EQ(SigCalls("channelLeave"), Lines({"A", "A"}));
  EXPECT_EQ(SigCalls("channelInviteEnd"), Lines({"A|student|0", "A|student_ext|0"}));

  // The test's own reference outlives the release: sends are refused, not sent, and a
  // late join event is dropped.
  EXPECT_FALSE(channel_->SendData("A", "late"));
  EXPECT_FALSE(channel_->SendPeerData("student", 77, "late"));
  manager()->ChannelJoin("A");
  ASSERT_TRUE(agoratest::Settle());
  EXPECT_TRUE(SigCalls("messageChannelSend").empty());
  EXPECT_TRUE(SigCalls("messageInstantSend").empty());
  EXPECT_EQ(reports.size(), 1u);
}

// Threads send through the holder's channel while another thread releases it: every
// send either reached the service or was refused, and none touched a destroyed channel.
TEST_F(AgoraDataChannelTest, ChannelReleasedWhileOtherThreadsSend) {
  Recorder<std::string> reports;
  channel_->JoinChannel("A", Recording(&reports), "");
  ASSERT_TRUE(reports.WaitFor(1));
  // Watches the channel's lifetime without extending it. The test's own reference is dropped on
  // the next line, as it would otherwise keep the channel alive after the release.
  std::weak_ptr<BaseDataChannel> watch = channel_;
  channel_.reset();
  agora_sig_sim::ClearCalls();

  constexpr int kThreads = 4;
  std::atomic<int> accepted{0};
  std::atomic<int> refused{0};
  std::atomic<int> started{0};
  std::vector<std::thread> senders;
  for (int i = 0; i < kThreads; ++i) {
    // The threads use the test's locals by reference, so they have to be joined before the
    // function ends.
    senders.emplace_back([&] {
      started.fetch_add(1);
      for (;;) {
        // Each round takes its own reference, which keeps the channel alive through the send even
        // if the holder releases it in between. A thread stops when the holder is empty or when a
        // send on a reference taken earlier is refused.
        std::shared_ptr<BaseDataChannel> channel = holder()->GetDataChannel();
        if (!channel) return;
        if (channel->SendData(channel->GetChannelName(), "cmd")) {
          accepted.fetch_add(1);
        } else {
          refused.fetch_add(1);
          return;
        }
      }
    });
  }
  while (started.load() < kThreads || accepted.load() < 50) std::this_thread::yield();
  // By now the threads have all started and at least 50 sends have succeeded, so the release falls
  // into running loops.
  holder()->ReleaseDataChannel();
  for (std::thread& t : senders) t.join();

  // Checked after the joins, when no thread can still hold a reference; a channel still alive here
  // would mean that something else kept one.
  EXPECT_TRUE(watch.expired());
  ASSERT_TRUE(agoratest::Settle());
  // Equal counts show that no accepted send was lost and that no refused one reached the service.
  EXPECT_EQ(SigCalls("messageChannelSend").size(), static_cast<size_t>(accepted.load()));
  EXPECT_EQ(SigCalls("channelLeave"), Lines({"A"}));
}

}  // namespace
