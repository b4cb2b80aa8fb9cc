/*
 * Plays a classroom join against scripted channels and checks both the calls made and the outcomes
 * reported. A test sends a request through the manager, then answers by hand: the data channel's
 * success starts the media join, and the chat channel's answer settles the outcome. The holder
 * collects the calls of both channels as text lines in one list, so their relative order can be
 * compared. Tests clear that list between steps to see what a single answer caused. The role tests
 * repeat the join with an engine running and read the engine's own call log.
 */
#include "channel/classroom_channel_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agora/ag_engine.h"
#include "agora/agora_device_manager.h"
#include "base/base_thread_manager.h"
#include "scripted_channels.h"
#include "sdk/agora/agora_rtc_sim_control.h"
#include "channel_test_support.h"

namespace {

constexpr char kUrl[] = "wss://host/tablet/socket/channel/room/9";

// Kind 2 is the data channel kind that is expected to get the state and receive callbacks; the
// loop over kinds 0 and 1 further down relies on that difference.
ClassroomChannelInfo Request(const std::string& name, int dataKind = 2) {
  ClassroomChannelInfo info;
  info.dataChannelType = dataKind;
  info.chatChannelType = 1;
  info.stateCallback = [](int32_t) {};
  info.receiveCallback = [](std::string) {};
  info.isBroadcaster = true;
  info.channelName = name;
  info.uid = 42;
  info.chatChannelKey = "token";
  info.socketUrl = kUrl;
  return info;
}

class ClassroomChannelManagerTest : public ::testing::Test {
 protected:
  ClassroomChannelManager* Manager() { return ClassroomChannelManager::GetInstance(); }

  // Success and failure go into one list, so a single comparison also catches a repeated outcome
  // or one of the wrong sort. The callbacks capture the fixture, so answers have to be played
  // while the test is still running.
  void Join(const ClassroomChannelInfo& info) {
    Manager()->JoinChannels(
        [this](std::string name, uint32_t uid) {
          outcomes_.push_back("joined " + name + " " + std::to_string(uid));
        },
        [this](int which, int code) {
          outcomes_.push_back("failed " + std::to_string(which) + " " + std::to_string(code));
        },
        info);
  }

  ScriptedHolder holder_;
  std::vector<std::string> outcomes_;
};

TEST_F(ClassroomChannelManagerTest, DataChannelFirstThenMediaWithTheStoredRequest) {
  Join(Request("room"));
  EXPECT_EQ(holder_.Lines(), (std::vector<std::string>{
                                 "data:Create 2 0", "chat:Create 1 0",
                                 "data:SetStateCallback set", "data:SetReceiveCallback set",
                                 std::string("data:JoinChannel room ") + kUrl}));
  EXPECT_TRUE(outcomes_.empty());
  holder_.ClearLines();

  holder_.Data()->Answer("room", 0);
  EXPECT_EQ(holder_.Lines(), (std::vector<std::string>{"chat:JoinChannel room 42 token"}));
  EXPECT_TRUE(outcomes_.empty());

  // The answer carries 4242 although the request asked for 42, which shows that the reported uid
  // comes from the chat channel's answer and not from the request.
  holder_.Chat()->Answer(200, "room", 4242);
  EXPECT_EQ(outcomes_, (std::vector<std::string>{"joined room 4242"}));
}

TEST_F(ClassroomChannelManagerTest, OutcomeOfEachJoinResult) {
  struct Case {
    int dataCode;
    int chatCode;  // unused when the data join fails
    const char* outcome;
    bool mediaJoined;
  };
  // Success is 0 for a data channel and 200 for a chat channel, nothing else: a NIM
  // service code such as 417 or 408 is a failure, not a join.
  const std::vector<Case> cases = {
      {0, 200, "joined room 7", true},   {-1, 200, "failed 0 -1", false},
      {417, 200, "failed 0 417", false}, {1, 200, "failed 0 1", false},
      {0, -1, "failed 1 -1", true},      {0, 408, "failed 1 408", true},
      {0, 0, "failed 1 0", true},
  };
  // Channels are fetched from the holder after each Join, because a new join replaces them. For
  // {0, 408} the data answer records a chat join and the 408 then gives "failed 1 408"; for {417,
  // 200} nothing is recorded, the 200 is not played, and the outcome is "failed 0 417".
  for (const Case& c : cases) {
    outcomes_.clear();
    Join(Request("room"));
    holder_.ClearLines();
    holder_.Data()->Answer("room", c.dataCode);
    const bool joinedMedia = !holder_.Lines().empty();
    EXPECT_EQ(joinedMedia, c.mediaJoined) << c.dataCode;
    if (joinedMedia) holder_.Chat()->Answer(c.chatCode, "room", 7);
    EXPECT_EQ(outcomes_, (std::vector<std::string>{c.outcome}))
        << c.dataCode << " " << c.chatCode;
  }
}

TEST_F(ClassroomChannelManagerTest, ResultsForAnotherChannelChangeNothing) {
  Join(Request("room"));
  holder_.ClearLines();
  // Both a success and a failure are tried, since either could wrongly move the join on if the
  // name were not compared.
  holder_.Data()->Answer("other", 0);
  holder_.Data()->Answer("other", -1);
  EXPECT_TRUE(holder_.Lines().empty());
  EXPECT_TRUE(outcomes_.empty());

  holder_.Data()->Answer("room", 0);
  holder_.Chat()->Answer(200, "other", 1);
  holder_.Chat()->Answer(-1, "other", 1);
  EXPECT_TRUE(outcomes_.empty());
  // The matching answer still completes the join, so the answers for the other channel did not use
  // up the pending request.
  holder_.Chat()->Answer(200, "room", 1);
  EXPECT_EQ(outcomes_, (std::vector<std::string>{"joined room 1"}));
}

TEST_F(ClassroomChannelManagerTest, OnlyTheOwnServerChannelGetsStateAndReceiveCallbacks) {
  for (int kind : {0, 1}) {
    holder_.ClearLines();
    Join(Request("room", kind));
    for (const std::string& line : holder_.Lines()) {
      EXPECT_EQ(line.find("SetStateCallback"), std::string::npos) << kind;
      EXPECT_EQ(line.find("SetReceiveCallback"), std::string::npos) << kind;
    }
    // This also guards the loop above, which would pass without checking anything if no line had
    // been recorded.
    EXPECT_EQ(holder_.Lines().front(), "data:Create " + std::to_string(kind) + " 0");
  }
}

TEST_F(ClassroomChannelManagerTest, ASecondJoinReplacesTheFirstAndReportsOnlyForItself) {
  Join(Request("first"));
  // Keeping this pointer lets the test play a late answer on the first channel after the holder
  // has moved on to the second.
  std::shared_ptr<ScriptedDataChannel> firstData = holder_.Data();
  Join(Request("second"));
  ASSERT_NE(holder_.Data(), firstData);
  EXPECT_TRUE(firstData->IsReleased());

  // The replaced channel's late result names the first classroom: ignored.
  firstData->Answer("first", 0);
  EXPECT_TRUE(outcomes_.empty());
  holder_.Data()->Answer("second", 0);
  holder_.Chat()->Answer(200, "second", 3);
  EXPECT_EQ(outcomes_, (std::vector<std::string>{"joined second 3"}));
}

TEST_F(ClassroomChannelManagerTest, WithoutAChatChannelTheMediaJoinNeverReports) {
  ClassroomChannelInfo info = Request("room");
  // Type 5 yields no chat channel, so after the data channel's success neither a joined nor a
  // failed outcome is reported.
  info.chatChannelType = 5;
  Join(info);
  EXPECT_EQ(holder_.Chat(), nullptr);
  holder_.Data()->Answer("room", 0);
  EXPECT_TRUE(outcomes_.empty());
}

TEST_F(ClassroomChannelManagerTest, LeaveReleasesDataThenChat) {
  Join(Request("room"));
  holder_.ClearLines();
  Manager()->LeaveChannels();
  EXPECT_EQ(holder_.Lines(),
            (std::vector<std::string>{"data:LeaveChannel room ", "chat:LeaveChannel"}));
  EXPECT_EQ(holder_.Holder()->GetDataChannel(), nullptr);
  EXPECT_EQ(holder_.Holder()->GetChatChannel(), nullptr);
}

// With an engine, the media join is live broadcasting in the requested role.
class ClassroomRoleTest : public ClassroomChannelManagerTest {
 protected:
  // The engine starts after the fixture's members are built and stops before they are destroyed,
  // so the scripted holder is in place for the engine's whole run.
  void SetUp() override { channeltest::StartClassroomEngine(); }
  void TearDown() override { channeltest::StopClassroomEngine(); }

  // The profile and role calls the engine received, as "op arg".
  static std::vector<std::string> RoleCalls() {
    std::vector<std::string> calls;
    for (const agora_rtc_sim::Call& call : agora_rtc_sim::Calls()) {
      if (call.op != "setChannelProfile" && call.op != "setClientRole") continue;
      calls.push_back(call.op + " " + (call.args.empty() ? "" : call.args[0]));
    }
    return calls;
  }
};

TEST_F(ClassroomRoleTest, BroadcasterOrAudience) {
  for (bool broadcaster : {true, false}) {
    // Both roles share one call log, so it is emptied for each round; otherwise the audience round
    // would also see the broadcaster's calls. The profile is 1 in both rounds and only the role
    // differs: 1 for a broadcaster, 2 for the audience.
    agora_rtc_sim::ClearCalls();
    ClassroomChannelInfo info = Request("room");
    info.isBroadcaster = broadcaster;
    Join(info);
    EXPECT_TRUE(RoleCalls().empty()) << "no role before the data channel joined";
    holder_.Data()->Answer("room", 0);
    EXPECT_EQ(RoleCalls(),
              (std::vector<std::string>{"setChannelProfile 1",
                                        broadcaster ? "setClientRole 1" : "setClientRole 2"}));
  }
}

}  // namespace
