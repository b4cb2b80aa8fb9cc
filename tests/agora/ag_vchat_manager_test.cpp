/*
 * Injects events into the simulated voice and video engine and checks what the hub relays to its
 * observers and writes to the lesson log. The fixture's observers turn each notification into one
 * text, such as "network|12|1|6", and put it in a single Recorder, so values and order across the
 * tables can be compared together. Tests of relayed events join a room first, which makes the join
 * their first entry; what an injected event adds is looked for after it.
 */
#include "agora/ag_vchat_manager.h"

#include <gtest/gtest.h>

#include "agora_test_support.h"

using agoratest::Recorder;
using agoratest::RtcTest;

namespace {

// Every engine event the hub relays, as text, from observers of all nine tables.
class HubTest : public RtcTest {
 protected:
  void SetUp() override {
    RtcTest::SetUp();
    auto* hub = AGVchatManager::GetInstance();
    // Each observer below copies this helper, which holds the fixture's pointer, so the observers
    // must be unregistered before events_ goes away.
    auto add = [this](std::string text) { events_.Add(std::move(text)); };
    keep_.push_back(hub->RegJoinChannelSuccessCb([add](std::string ch, uint32_t uid, int32_t e) {
      add("join|" + ch + "|" + std::to_string(uid) + "|" + std::to_string(e));
    }));
    keep_.push_back(hub->RegRejoinChannelSuccessCb([add](std::string ch, uint32_t uid, int32_t e) {
      add("rejoin|" + ch + "|" + std::to_string(uid) + "|" + std::to_string(e));
    }));
    keep_.push_back(hub->RegErrorCb([add](int32_t code, std::string msg) {
      add("error|" + std::to_string(code) + "|" + msg);
    }));
    keep_.push_back(hub->RegUserJoinedCb([add](uint32_t uid, int32_t e) {
      add("user_joined|" + std::to_string(uid) + "|" + std::to_string(e));
    }));
    keep_.push_back(
        hub->RegUserOfflineCb([add](uint32_t uid) { add("offline|" + std::to_string(uid)); }));
    keep_.push_back(hub->RegConnectionLostCb([add] { add("lost"); }));
    keep_.push_back(hub->RegLeaveChannelCb([add] { add("leave"); }));
    // After the uid come quality, delay and lost, in the order the log line for this event also
    // uses.
    keep_.push_back(hub->RegAudioQualityCb([add](uint32_t uid, int32_t q, int32_t d, int32_t l) {
      add("audio|" + std::to_string(uid) + "|" + std::to_string(q) + "|" + std::to_string(d) +
          "|" + std::to_string(l));
    }));
    keep_.push_back(hub->RegNetworkQualityCb([add](uint32_t uid, int32_t tx, int32_t rx) {
      add("network|" + std::to_string(uid) + "|" + std::to_string(tx) + "|" + std::to_string(rx));
    }));
  }
  void TearDown() override {
    for (auto& unregister : keep_) unregister();
    RtcTest::TearDown();
  }
  static AGVchatManager* hub() { return AGVchatManager::GetInstance(); }
  // Joins "room" the way the chat channel does; the uid the engine gave.
  uint32_t JoinRoom() {
    // No channel is joined yet, so this leave produces no event and the join stays entry 0 of
    // events_.
    hub()->LeaveChannel();
    // EXPECT is used because a failed ASSERT returns without a value, which does not compile in a
    // function that returns one.
    EXPECT_TRUE(hub()->JoinChannel(L"", L"room", 0));
    // This waits properly for the first join of a test only. With an entry already recorded it
    // would return at once.
    EXPECT_TRUE(events_.WaitFor(1));
    return agora_rtc_sim::LocalUid();
  }

  std::vector<AgUnregisterCallback> keep_;
  Recorder<std::string> events_;
};

TEST_F(HubTest, AJoinReachesTheJoinObserversOnThread3AndTheLessonLog) {
  const uint32_t uid = JoinRoom();
  // The join asked for uid 0, which leaves the choice to the engine, and the engine must answer
  // with a real one.
  ASSERT_NE(0u, uid);
  EXPECT_EQ("join|room|" + std::to_string(uid) + "|0", events_.Items()[0]);
  EXPECT_TRUE(events_.AllOnThread3());
  ASSERT_TRUE(agoratest::FlushThread3());
  const auto lines = log_.Lines("AGEngineEventHandler::onJoinChannelSuccess channelId: room,uid: " +
                                std::to_string(uid) + ",elapsed: 0");
  ASSERT_EQ(1u, lines.size());
  EXPECT_NE(std::string::npos, lines[0].find("engine_callback.cpp:"));
}

// One row of the event table: inject raises the event, and expected lists the texts it must add to
// events_, no more and no fewer.
struct EventCase {
  const char* name;
  std::function<void()> inject;
  std::vector<std::string> expected;  // relayed, in order
  std::string log;                    // a lesson-log line it writes ("" for none)
};

TEST_F(HubTest, EngineEventsReachTheirTablesWithTheirValues) {
  const uint32_t uid = JoinRoom();
  const std::string me = std::to_string(uid);
  // The rows run in sequence within one joined channel, so the leave, which ends it, stands last.
  // The values probe the edges: uid 0xFFFFFFFE must come out as 4294967294, the code -2 must keep
  // its sign, and a null error text must become an empty one.
  const EventCase cases[] = {
      {"rejoin", [] { agora_rtc_sim::Rejoin(1500); }, {"rejoin|room|" + me + "|1500"},
       "AGEngineEventHandler::onRejoinChannelSuccess channelId: room,uid: " + me + ",elapsed: 1500"},
      {"error without text", [] { agora_rtc_sim::Error(17, nullptr); }, {"error|17|"},
       "AGEngineEventHandler::OnError error code: 17"},
      {"error with text", [] { agora_rtc_sim::Error(-2, "bad"); }, {"error|-2|bad"},
       "AGEngineEventHandler::OnError error code: -2"},
      {"audio quality", [] { agora_rtc_sim::AudioQuality(0xFFFFFFFEu, 3, 65535, 7); },
       {"audio|4294967294|3|65535|7"},
       "AGEngineEventHandler::OnAudioQuality uid: 4294967294, quality: 3,delay: 65535,lost: 7"},
      {"network quality", [] { agora_rtc_sim::NetworkQuality(12, 1, 6); }, {"network|12|1|6"}, ""},
      {"user joined", [] { agora_rtc_sim::UserJoined(12, 40); }, {"user_joined|12|40"}, ""},
      {"user dropped", [] { agora_rtc_sim::UserOffline(12, 1); }, {"offline|12"}, ""},
      {"connection lost", [] { agora_rtc_sim::ConnectionLost(); }, {"lost"},
       "AGEngineEventHandler::onConnectionLost"},
      {"leave", [] { AGVchatManager::GetInstance()->LeaveChannel(); }, {"leave"},
       "AGEngineEventHandler::onLeaveChannel"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Entries from here on belong to this row. For the first row it is 1, as the join is already
    // recorded.
    const size_t before = events_.size();
    c.inject();
    ASSERT_TRUE(events_.WaitFor(before + c.expected.size()));
    // The wait ends once the expected count is there. Settling lets a surplus event arrive too,
    // and the comparison below would then fail.
    ASSERT_TRUE(agoratest::Settle());
    const auto items = events_.Items();
    EXPECT_EQ(c.expected, std::vector<std::string>(items.begin() + before, items.end()));
    if (!c.log.empty()) {
      // The count covers the log of the whole test, so a new row needs a log text that no other
      // row writes.
      EXPECT_EQ(1u, log_.Lines(c.log).size());
    }
  }
  EXPECT_TRUE(events_.AllOnThread3());
  // Error texts are not logged.
  EXPECT_TRUE(log_.Lines("bad").empty());
}

// A user who left on purpose (reason 0) and an interrupted connection reach no observer;
// the interruption is only logged.
TEST_F(HubTest, AUserWhoQuitAndAnInterruptionReachNoObserver) {
  JoinRoom();
  agora_rtc_sim::UserOffline(44, 0);
  agora_rtc_sim::ConnectionInterrupted();
  // Uid 45 leaves for another reason and acts as a marker sent last. Had uid 44 been relayed, it
  // would stand in second place instead.
  agora_rtc_sim::UserOffline(45, 2);
  ASSERT_TRUE(events_.WaitFor(2));
  ASSERT_TRUE(agoratest::Settle());
  // The join's text contains a uid picked by the engine, so it is taken over as it is and just the
  // entry after it is really compared.
  EXPECT_EQ((std::vector<std::string>{events_.Items()[0], "offline|45"}), events_.Items());
  EXPECT_EQ(1u, log_.Lines("AGEngineEventHandler::onConnectionInterrupted").size());
}

// The chat channel's pattern: after it unregistered its join observer and left, a later
// join no longer reaches it.
TEST_F(HubTest, AnUnregisteredJoinObserverHearsNoLaterJoin) {
  Recorder<std::string> channel_joins;
  // This function stays out of keep_ because the test runs it halfway through.
  auto unregister = hub()->RegJoinChannelSuccessCb(
      [&](std::string ch, uint32_t, int32_t) { channel_joins.Add(ch); });
  JoinRoom();
  ASSERT_TRUE(channel_joins.WaitFor(1));
  unregister();
  hub()->LeaveChannel();
  ASSERT_TRUE(hub()->JoinChannel(L"", L"room-2", 0));
  // The fixture's own observers see three events: the join, the leave and the join of "room-2".
  // Their third entry proves that the second join was relayed while the removed observer stayed
  // silent.
  ASSERT_TRUE(events_.WaitFor(3));
  ASSERT_TRUE(agoratest::Settle());
  EXPECT_EQ(std::vector<std::string>{"room"}, channel_joins.Items());
}

TEST_F(HubTest, CommandsReachTheEngine) {
  EXPECT_TRUE(hub()->EnableLocalVideo(true));
  EXPECT_EQ(0, hub()->StartRecordingService("key-1"));
  EXPECT_EQ(0, hub()->StopRecordingService("key-1"));
  // These two calls are judged by what the simulated engine holds afterwards, not by a return
  // value.
  hub()->SetChannelProfile(1);
  hub()->SetClientRole(2, "perm");
  EXPECT_EQ(1, agora_rtc_sim::ChannelProfile());
  EXPECT_EQ(2, agora_rtc_sim::ClientRole());
  EXPECT_EQ("", hub()->GetAppId());
}

}  // namespace
