#include "channel/own_data_channel.h"

#include <gtest/gtest.h>

#include <json/json.h>

#include "api/https_client.h"
#include "base/base_thread_manager.h"
#include "base/thread_test_support.h"
#include "base/time.h"
#include "channel/channel_kind.h"
#include "channel/lesson_channel_holder.h"
#include "channel/ws_service.h"
#include "testing/service/launcher/service_launcher.h"
#include "ws_test_server.h"

using nbase::TimeDelta;
using wstest::EventLog;
using wstest::ScriptedServer;
using Entries = std::vector<std::string>;

namespace {

// The task threads on a manual clock, a WebSocket service of the test's own and a
// scripted server; the channel's callbacks are written to one log.
class OwnDataChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    nbase::TimeTicks::SetClockForTesting(&clock_);
    BaseThreadManager::GetInstance().StartThreads();
    channel_ = std::make_shared<OwnDataChannel>(1, &service_);
    channel_->SetStateCallback([this](int32_t c) { log_.Add("state:" + std::to_string(c)); });
    channel_->SetReceiveCallback([this](std::string text) { log_.Add("recv:" + text); });
    service_.AddCloseCallback([this] { runs_.Add("ended"); });
  }
  void TearDown() override {
    channel_->LeaveChannel("", "", nullptr);
    channel_.reset();
    service_.Stop();
    BaseThreadManager::GetInstance().StopThreads();
    nbase::TimeTicks::SetClockForTesting(nullptr);
  }

  void Join(const std::string& url) {
    channel_->JoinChannel("room-1", [this](std::string name, int32_t code) {
      log_.Add("join:" + name + ":" + std::to_string(code));
    }, url);
  }
  // Joins and waits for the join result of the server's first message.
  void Connect() {
    Join(server_.Url());
    ASSERT_TRUE(server_.AcceptAndUpgrade());
    ASSERT_TRUE(server_.SendFrame(0x81, "welcome"));
    ASSERT_TRUE(log_.WaitFor(2));
    ASSERT_EQ(log_.entries(), (Entries{"join:room-1:0", "recv:welcome"}));
  }
  static bool Flush(int id) {
    return threadtest::Flush(QThreadManager::GetMessageLoopProxy(id));
  }
  // One heartbeat period on thread 4.
  bool Tick() {
    clock_.Advance(TimeDelta::FromSeconds(2));
    return Flush(kThreadMoreTaskHelper);
  }
  // The server answers the last ping; a text behind the pong shows it was taken.
  void AnswerPing(const std::string& mark) {
    const size_t before = log_.entries().size();
    ASSERT_EQ(server_.ReadFrame().opcode, 9);
    ASSERT_TRUE(server_.SendFrame(0x8A, ""));
    ASSERT_TRUE(server_.SendFrame(0x81, mark));
    ASSERT_TRUE(log_.WaitFor(before + 1));
  }

  nbase::ManualTickClock clock_;
  ScriptedServer server_;
  WsService service_;
  EventLog log_;
  EventLog runs_;  // one entry per run of the service that ended
  std::shared_ptr<OwnDataChannel> channel_;
};

}  // namespace

TEST_F(OwnDataChannelTest, JoinsOnceOnTheFirstMessageAndPongIsNotDelivered) {
  EXPECT_FALSE(channel_->SendData("room-1", "too early"));
  Connect();
  ASSERT_TRUE(server_.SendFrame(0x81, "pong"));
  ASSERT_TRUE(server_.SendFrame(0x81, "Pong"));
  ASSERT_TRUE(server_.SendFrame(0x81, "pong "));
  ASSERT_TRUE(log_.WaitFor(4));
  EXPECT_EQ(log_.entries(),
            (Entries{"join:room-1:0", "recv:welcome", "recv:Pong", "recv:pong "}));
  EXPECT_TRUE(channel_->SendData("ignored name", "board 1"));
  EXPECT_EQ(server_.ReadFrame().payload, "board 1");
  DataChannelState state;
  channel_->CopyStateTo(&state);
  EXPECT_TRUE(state.connected);
}

TEST_F(OwnDataChannelTest, TwoUnansweredPingsLoseTheConnectionAndRejoinEveryThreeSeconds) {
  Connect();
  // Answered pings keep the connection.
  for (const char* mark : {"m1", "m2", "m3"}) {
    ASSERT_TRUE(Tick());
    AnswerPing(mark);
  }
  ASSERT_TRUE(Tick());
  EXPECT_EQ(server_.ReadFrame().opcode, 9);
  ASSERT_TRUE(Tick());
  EXPECT_EQ(server_.ReadFrame().opcode, 9);
  const size_t before = log_.entries().size();
  ASSERT_TRUE(Tick());  // the third tick without a pong
  ASSERT_TRUE(log_.WaitFor(before + 1));
  EXPECT_EQ(log_.entries().back(), "state:0");
  EXPECT_EQ(server_.ReadFrame().opcode, -1);  // dropped without a close frame
  EXPECT_FALSE(channel_->SendData("", "lost"));

  // The first attempt comes 3 s after the loss; the server is down for it.
  server_.CloseClient();
  ASSERT_TRUE(runs_.WaitFor(1));
  clock_.Advance(TimeDelta::FromSeconds(3));
  ASSERT_TRUE(server_.Accept());
  server_.CloseClient();  // refused: the attempt ends, nothing is reported
  // The next attempt is due 3 s after this one has returned.
  ASSERT_TRUE(runs_.WaitFor(2));
  ASSERT_TRUE(Flush(kThreadWebSocket));
  clock_.Advance(TimeDelta::FromSeconds(3));
  ASSERT_TRUE(server_.AcceptAndUpgrade());
  ASSERT_TRUE(server_.SendFrame(0x81, "back"));
  ASSERT_TRUE(log_.WaitFor(before + 3));
  const Entries entries = log_.entries();
  EXPECT_EQ(Entries(entries.begin() + long(before), entries.end()),
            (Entries{"state:0", "state:1", "recv:back"}));
  EXPECT_TRUE(channel_->SendData("", "again"));
  EXPECT_EQ(server_.ReadFrame().payload, "again");
}

TEST_F(OwnDataChannelTest, MarkLostMakesTheNextTickReportTheLoss) {
  Connect();
  channel_->MarkLost();
  ASSERT_TRUE(Tick());
  ASSERT_TRUE(log_.WaitFor(3));
  EXPECT_EQ(log_.entries()[2], "state:0");
  EXPECT_EQ(server_.ReadFrame().opcode, -1);
}

TEST_F(OwnDataChannelTest, ARunEndingBeforeAnyMessageFailsTheJoinWithoutRetrying) {
  Join(server_.Url());
  ASSERT_TRUE(server_.Accept());
  server_.CloseClient();
  ASSERT_TRUE(log_.WaitFor(1));
  EXPECT_EQ(log_.entries(), (Entries{"join:room-1:-1"}));
  clock_.Advance(TimeDelta::FromSeconds(3));
  // No attempt holds thread 5: a new run would wait for a reply that never comes.
  EXPECT_TRUE(Flush(kThreadWebSocket));
  EXPECT_EQ(log_.entries().size(), 1u);
}

TEST_F(OwnDataChannelTest, AnEmptyUrlConnectsNowhereAndReportsNothing) {
  Join("");
  EXPECT_TRUE(Flush(kThreadWebSocket));
  EXPECT_TRUE(log_.entries().empty());
  EXPECT_FALSE(channel_->SendData("", "x"));
}

TEST_F(OwnDataChannelTest, WhatTheChannelReportsOfItself) {
  Join("");
  EXPECT_EQ(channel_->GetType(), kDataChannelOwn);
  EXPECT_EQ(channel_->GetChannelName(), "room-1");
  channel_->SetChannelName("other");
  EXPECT_EQ(channel_->GetChannelName(), "room-1");
  DataChannelState state;
  state.nimSessionId = "kept";
  state.nimChannelId = "kept too";
  channel_->SetState(true);
  channel_->CopyStateTo(&state);
  EXPECT_EQ(state.channelName, "room-1");
  EXPECT_TRUE(state.connected);
  EXPECT_EQ(state.nimSessionId, "kept");
  EXPECT_EQ(state.nimChannelId, "kept too");
  EXPECT_FALSE(channel_->SendPeerData("peer", 1, "x"));
}

TEST_F(OwnDataChannelTest, JoiningTwiceDeliversEachMessageOnce) {
  Join("");
  Connect();
  ASSERT_TRUE(server_.SendFrame(0x81, "once"));
  ASSERT_TRUE(log_.WaitFor(3));
  ASSERT_TRUE(server_.SendFrame(0x81, "marker"));
  ASSERT_TRUE(log_.WaitFor(4));
  EXPECT_EQ(log_.entries(), (Entries{"join:room-1:0", "recv:welcome", "recv:once", "recv:marker"}));
}

TEST_F(OwnDataChannelTest, AReleasedChannelSendsNothingAndItsCallbacksStop) {
  Connect();
  channel_->MarkReleased();
  EXPECT_FALSE(channel_->SendData("", "after release"));
  ASSERT_TRUE(server_.SendFrame(0x81, "unheard"));
  service_.Send("direct");  // the connection itself still runs
  EXPECT_EQ(server_.ReadFrame().payload, "direct");
  ASSERT_TRUE(Tick());  // no heartbeat any more: no ping follows
  service_.Send("next");
  EXPECT_EQ(server_.ReadFrame().payload, "next");
  EXPECT_EQ(log_.entries().size(), 2u);
}

TEST(OwnDataChannelHolderTest, TheHolderMakesKindTwo) {
  auto channel = LessonChannelHolder::GetInstance()->CreateDataChannel(kDataChannelOwn, 0);
  ASSERT_TRUE(channel);
  EXPECT_EQ(channel->GetType(), kDataChannelOwn);
  LessonChannelHolder::GetInstance()->ReleaseDataChannel();
}

// The channel on the service double's lesson socket: the echo of its own text, the
// silence of the socket seen by the heartbeat, and the rejoin.
TEST(OwnDataChannelDoubleTest, ASilentSocketIsLostAndTheChannelRejoins) {
  kmvtest::ServiceDoubleProcess double_;
  std::string error;
  ASSERT_TRUE(double_.Start(&error)) << error;
  CHttpClient::SetCaFile(double_.CaFile());
  nbase::ManualTickClock clock;
  nbase::TimeTicks::SetClockForTesting(&clock);
  BaseThreadManager::GetInstance().StartThreads();
  auto members = [&] {
    Json::Value list;
    Json::Reader().parse(double_.Fetch("GET", "/__test/socket").body, list);
    return list["501"].size();
  };
  auto waitForMembers = [&](Json::ArrayIndex n) {
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (members() != n && std::chrono::steady_clock::now() < guard) std::this_thread::yield();
    return members() == n;
  };
  auto tick = [&] {
    clock.Advance(TimeDelta::FromSeconds(2));
    return threadtest::Flush(QThreadManager::GetMessageLoopProxy(kThreadMoreTaskHelper));
  };

  WsService service;
  EventLog log;
  auto channel = std::make_shared<OwnDataChannel>(1, &service);
  channel->SetStateCallback([&](int32_t c) { log.Add("state:" + std::to_string(c)); });
  channel->SetReceiveCallback([&](std::string text) { log.Add("recv:" + text); });
  channel->JoinChannel("501", [&](std::string name, int32_t code) {
    log.Add("join:" + name + ":" + std::to_string(code));
  }, double_.LessonSocketUrl("501", "1001"));
  // Alone in the room, the channel is joined by the double's greeting.
  const std::string greeting = "recv:{\"msg\":\"kmv_1\",\"type\":1,\"userId\":\"1001\"}";
  ASSERT_TRUE(log.WaitFor(2));
  EXPECT_EQ(log.entries(), (Entries{"join:501:0", greeting}));

  // A student's text reaches it; the channel's own text comes back to it.
  easywsclient::OpenOptions options;
  options.caFile = double_.CaFile();
  auto student = easywsclient::WebSockets::openUrl(double_.LessonSocketUrl("501", "2002"), options,
                                                   &error);
  ASSERT_TRUE(student) << error;
  ASSERT_TRUE(waitForMembers(2));
  student->queueText("hello");
  student->flush();
  ASSERT_TRUE(log.WaitFor(3));
  EXPECT_TRUE(channel->SendData("501", "board"));
  ASSERT_TRUE(log.WaitFor(4));
  EXPECT_EQ(log.entries(), (Entries{"join:501:0", greeting, "recv:hello", "recv:board"}));

  // Silent: two pings go unanswered, the third tick reports the loss.
  double_.Fetch("POST", "/__test/socket?action=silent&room=501&user=1001");
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(tick());
  ASSERT_TRUE(log.WaitFor(5));
  EXPECT_EQ(log.entries()[4], "state:0");
  double_.Fetch("POST", "/__test/socket?action=drop&room=501&user=1001");
  ASSERT_TRUE(waitForMembers(1));

  // 3 s later the channel is back; the greeting of the new connection marks it connected
  // again, with no word from anyone else.
  clock.Advance(TimeDelta::FromSeconds(3));
  ASSERT_TRUE(waitForMembers(2));
  ASSERT_TRUE(log.WaitFor(7));
  EXPECT_EQ(log.entries()[5], "state:1");
  EXPECT_EQ(log.entries()[6], greeting);

  channel->LeaveChannel("501", "", nullptr);
  channel.reset();
  service.Stop();
  BaseThreadManager::GetInstance().StopThreads();
  nbase::TimeTicks::SetClockForTesting(nullptr);
  CHttpClient::SetCaFile("");
}
