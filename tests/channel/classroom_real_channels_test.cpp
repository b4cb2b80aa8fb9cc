// The classroom's join over the client's real channels: the own server's data channel
// against a scripted WebSocket server, then the Agora chat channel against the RTC
// stand-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "agora/agora_device_manager.h"
#include "base/base_thread_manager.h"
#include "channel/classroom_channel_manager.h"
#include "channel/lesson_channel_holder.h"
#include "channel/ws_service.h"
#include "sdk/agora/agora_rtc_sim_control.h"
#include "channel_test_support.h"
#include "ws_test_server.h"

using wstest::EventLog;
using wstest::ScriptedServer;

namespace {

class ClassroomRealChannelsTest : public ::testing::Test {
 protected:
  void SetUp() override { channeltest::StartClassroomEngine(); }
  void TearDown() override {
    server_.CloseClient();  // the leave then needs no closing handshake
    LessonChannelHolder::GetInstance()->ReleaseDataChannel();
    LessonChannelHolder::GetInstance()->ReleaseChatChannel();
    WsService::GetInstance()->Stop();
    channeltest::StopClassroomEngine();
  }

  ScriptedServer server_;
  EventLog log_;
};

TEST_F(ClassroomRealChannelsTest, TheSocketJoinsFirstThenTheMediaAsBroadcaster) {
  ClassroomChannelInfo info;
  info.stateCallback = [this](int32_t connected) {
    log_.Add("state " + std::to_string(connected));
  };
  info.receiveCallback = [this](std::string text) { log_.Add("recv " + text); };
  info.isBroadcaster = true;
  info.channelName = "room-5";
  info.uid = 4242;
  info.chatChannelKey = "class-token";
  info.socketUrl = server_.Url();
  ClassroomChannelManager::GetInstance()->JoinChannels(
      [this](std::string name, uint32_t uid) {
        log_.Add("joined " + name + " " + std::to_string(uid));
      },
      [this](int which, int code) {
        log_.Add("failed " + std::to_string(which) + " " + std::to_string(code));
      },
      info);
  ASSERT_TRUE(server_.AcceptAndUpgrade());
  for (const agora_rtc_sim::Call& call : agora_rtc_sim::Calls())
    EXPECT_NE(call.op, "joinChannel") << "media before the data channel joined";

  ASSERT_TRUE(server_.SendFrame(0x81, "welcome"));
  // The first message joins the data channel, which starts the media join.
  // The text and the media result come on different threads: their order is open.
  ASSERT_TRUE(log_.WaitFor(2));
  std::vector<std::string> entries = log_.entries();
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"joined room-5 4242", "recv welcome"}));

  std::vector<std::string> media;
  for (const agora_rtc_sim::Call& call : agora_rtc_sim::Calls()) {
    if (call.op == "setChannelProfile" || call.op == "setClientRole")
      media.push_back(call.op + " " + call.args[0]);
    if (call.op == "joinChannel") media.push_back("join " + call.args[0] + " " + call.args[1]);
  }
  EXPECT_EQ(media, (std::vector<std::string>{"setChannelProfile 1", "setClientRole 1",
                                             "join class-token room-5"}));
}

}  // namespace
