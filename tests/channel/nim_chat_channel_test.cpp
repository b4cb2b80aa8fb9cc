// The NIM chat channel against the stand-in libnim.so: room creation and joins with
// their reports, the join retries on the replaceable clock, devices and windows.
#include <gtest/gtest.h>

#include <QWidget>

#include <algorithm>

#include "base/time.h"
#include "channel/channel_kind.h"
#include "channel/lesson_channel_holder.h"
#include "channel/nim_chat_channel.h"
#include "nim/manager/vchat_manager.h"
#include "nim/nim_sdk_fixture.h"

namespace {

using nimtest::Results;
using nimtest::Sim;
using Lines = std::vector<std::string>;

class NimChatChannelTest : public nimtest::NimSdkTest {
 protected:
  void SetUp() override {
    NimSdkTest::SetUp();
    channel_ = LessonChannelHolder::GetInstance()->CreateChatChannel(kChatChannelNim, 0);
    ASSERT_TRUE(channel_);
    // Made before the test looks at the calls: its first use registers with the SDK.
    nim_comp::VChatManager::GetInstance();
    Sim::TakeCalls();
  }
  void TearDown() override {
    channel_.reset();
    LessonChannelHolder::GetInstance()->ReleaseChatChannel();
    Sim::Drain();
    nbase::TimeTicks::SetClockForTesting(nullptr);
    NimSdkTest::TearDown();
  }

  ChatJoinCallback Recording(Results<std::string>* reports) {
    return [reports](int32_t code, std::string room, uint32_t uid, std::string extra) {
      reports->Add(std::to_string(code) + "|" + room + "|" + std::to_string(uid) + "|" + extra);
    };
  }
  // Takes the stand-in's calls into calls_; true once `fn` was called `n` times in all.
  // Task thread 3 runs what is due between two looks, so a retry that fell due is seen.
  bool WaitForCalls(const std::string& fn, size_t n) {
    for (int look = 0; look < 2000; ++look) {
      for (const Json::Value& call : Sim::TakeCalls()) calls_.push_back(call);
      if (Count(fn) >= n) return true;
      nimtest::WaitForUiHelper();
    }
    return false;
  }
  size_t Count(const std::string& fn) const {
    return std::count_if(calls_.begin(), calls_.end(),
                         [&](const Json::Value& c) { return c["fn"].asString() == fn; });
  }
  Lines Names() {
    for (const Json::Value& call : Sim::TakeCalls()) calls_.push_back(call);
    Lines names;
    for (const Json::Value& call : calls_) names.push_back(call["fn"].asString());
    calls_.clear();
    return names;
  }
  Json::Value LastArgs(const std::string& fn) {
    for (const Json::Value& call : Sim::TakeCalls()) calls_.push_back(call);
    Json::Value found;
    for (const Json::Value& call : calls_)
      if (call["fn"].asString() == fn) found = call["args"];
    return found;
  }

  std::shared_ptr<BaseChatChannel> channel_;
  std::vector<Json::Value> calls_;
};

TEST_F(NimChatChannelTest, RoomResultsAreReportedWithTheServicesCodeAndText) {
  struct Case {
    const char* what;
    int32_t callerFlag;
    const char* failure;  // the stand-in export that answers with 417
    Lines calls;
    int32_t code;
  };
  const Case cases[] = {
      {"caller", 1, nullptr, {"nim_vchat_create_room", "nim_vchat_join_room"}, 200},
      {"caller, room refused", 1, "nim_vchat_create_room", {"nim_vchat_create_room"}, 417},
      {"callee", 0, nullptr, {"nim_vchat_join_room"}, 200},
      {"callee, join answered 417", 0, "nim_vchat_join_room_result", {"nim_vchat_join_room"},
       417},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::shared_ptr<BaseChatChannel> channel =
        LessonChannelHolder::GetInstance()->CreateChatChannel(kChatChannelNim, c.callerFlag);
    channel->SetSessionId("session-1");
    if (c.failure) Sim::FailNext(c.failure, 417);
    Results<std::string> reports;
    EXPECT_TRUE(channel->JoinChannel(Recording(&reports), 99, "room-A", "ignored"));
    ASSERT_TRUE(reports.WaitFor(1));
    Sim::Drain();
    EXPECT_TRUE(reports.AllOnUiHelper());
    const std::string report = reports.at(0);
    EXPECT_EQ(report.substr(0, report.find('|')), std::to_string(c.code));
    EXPECT_EQ(Names(), c.calls);
    if (c.code == 200) {
      // The joined room's channel id, from the stand-in's text, replaces the room name.
      const std::string id = channel->GetChannelId();
      EXPECT_NE(id, "room-A");
      EXPECT_EQ(report, "200|room-A|0|{\"room\":\"room-A\"}");
      EXPECT_FALSE(id.empty());
      EXPECT_TRUE(std::all_of(id.begin(), id.end(), ::isdigit)) << id;
    } else {
      EXPECT_EQ(channel->GetChannelId(), "room-A");
    }
  }
}

TEST_F(NimChatChannelTest, CreateRoomCarriesTheCustomInformationAndJoinTheSession) {
  std::shared_ptr<BaseChatChannel> channel =
      LessonChannelHolder::GetInstance()->CreateChatChannel(kChatChannelNim, 1);
  channel->SetSessionId("session-9");
  Results<std::string> reports;
  channel->JoinChannel(Recording(&reports), 0, "room-B", "");
  ASSERT_TRUE(reports.WaitFor(1));
  Sim::Drain();
  const Json::Value create = LastArgs("nim_vchat_create_room");
  ASSERT_FALSE(create.isNull());
  EXPECT_EQ(create[0].asString(), "room-B");
  EXPECT_EQ(create[1].asString(), "vlmt-pc");
  calls_.clear();
  channel->LeaveChannel();
  const Json::Value end = LastArgs("nim_vchat_end");
  ASSERT_FALSE(end.isNull());
  EXPECT_EQ(end[0].asString(), "{\"session_id\":\"session-9\"}\n");
}

TEST_F(NimChatChannelTest, EmptyRoomIsRefusedAtOnce) {
  Results<std::string> reports;
  EXPECT_TRUE(channel_->JoinChannel(Recording(&reports), 0, "", ""));
  EXPECT_EQ(reports.values(), Lines({"-1||0|"}));
  Sim::Drain();
  EXPECT_TRUE(Names().empty());
}

// Refused join requests are retried every 2 s of the replaceable clock, six times per
// join; the seventh refusal is reported. A new join starts counting again.
TEST_F(NimChatChannelTest, RefusedJoinsAreRetriedEveryTwoSecondsSixTimes) {
  nbase::ManualTickClock clock;
  nbase::TimeTicks::SetClockForTesting(&clock);
  for (int i = 0; i <= NimChatChannel::kMaxJoinRetries; ++i)
    Sim::FailNext("nim_vchat_join_room", 1);
  Results<std::string> reports;
  channel_->JoinChannel(Recording(&reports), 0, "room-C", "");
  ASSERT_TRUE(WaitForCalls("nim_vchat_join_room", 1));

  for (size_t retry = 1; retry <= NimChatChannel::kMaxJoinRetries; ++retry) {
    SCOPED_TRACE(retry);
    clock.Advance(nbase::TimeDelta::FromMilliseconds(1999));
    nimtest::WaitForUiHelper();
    EXPECT_EQ(Count("nim_vchat_join_room"), retry) << "not due before 2 s";
    clock.Advance(nbase::TimeDelta::FromMilliseconds(1));
    ASSERT_TRUE(WaitForCalls("nim_vchat_join_room", retry + 1));
  }
  Sim::Drain();
  EXPECT_EQ(reports.values(), Lines({"-1|room-C|0|"}));
  Lines expected;
  for (int i = 0; i < NimChatChannel::kMaxJoinRetries; ++i) {
    expected.push_back("nim_vchat_join_room");
    expected.push_back("nim_vchat_end");
  }
  expected.push_back("nim_vchat_join_room");
  EXPECT_EQ(Names(), expected);

  // Nothing more is tried.
  clock.Advance(nbase::TimeDelta::FromSeconds(10));
  Sim::Drain();
  EXPECT_TRUE(Names().empty());

  // The next join on the same channel gets its own retries.
  Sim::FailNext("nim_vchat_join_room", 1);
  channel_->JoinChannel(Recording(&reports), 0, "room-C", "");
  ASSERT_TRUE(WaitForCalls("nim_vchat_join_room", 1));
  clock.Advance(nbase::TimeDelta::FromSeconds(2));
  ASSERT_TRUE(reports.WaitFor(2));
  EXPECT_EQ(reports.at(1), "200|room-C|0|{\"room\":\"room-C\"}");
}

// A retry of an earlier join does not run once the holder released the channel.
TEST_F(NimChatChannelTest, RetryAfterReleaseDoesNothing) {
  nbase::ManualTickClock clock;
  nbase::TimeTicks::SetClockForTesting(&clock);
  Sim::FailNext("nim_vchat_join_room", 1);
  Results<std::string> reports;
  channel_->JoinChannel(Recording(&reports), 0, "room-D", "");
  ASSERT_TRUE(WaitForCalls("nim_vchat_join_room", 1));
  LessonChannelHolder::GetInstance()->ReleaseChatChannel();
  clock.Advance(nbase::TimeDelta::FromSeconds(4));
  Sim::Drain();
  EXPECT_EQ(Count("nim_vchat_join_room"), 1u);
  EXPECT_EQ(reports.size(), 0u);
}

TEST_F(NimChatChannelTest, DevicesRunUnderTheChannelsOwnerBit) {
  using nim_comp::VChatManager;
  VChatManager* manager = VChatManager::GetInstance();
  // An empty path takes the remembered (or first) device of the type.
  channel_->OpenDevices(1, "", "");
  EXPECT_EQ(manager->OwnerMask(nim_comp::kDeviceCallSpeaker), 4u);
  EXPECT_EQ(manager->OwnerMask(nim_comp::kDeviceMicrophone), 4u);
  Lines started;
  for (const Json::Value& call : Sim::TakeCalls())
    if (call["fn"].asString() == "nim_vchat_start_device")
      started.push_back(call["args"][0].asString() + " " + call["args"][1].asString());
  ASSERT_EQ(started.size(), 2u);
  EXPECT_EQ(started[0].substr(0, 2), "2 ");
  EXPECT_NE(started[0], "2 ");
  EXPECT_EQ(started[1].substr(0, 2), "0 ");

  channel_->SetMicVolume(300);
  EXPECT_EQ(channel_->GetMicVolume(), 300 & 0xff);
  channel_->SetSpeakerVolume(77);
  EXPECT_EQ(channel_->GetSpeakerVolume(), 77);

  QWidget window;
  window.show();
  EXPECT_TRUE(channel_->ShowLocalVideo(window.winId()));
  EXPECT_FALSE(window.isVisible()) << "no NIM video is drawn into it";
  EXPECT_EQ(manager->OwnerMask(nim_comp::kDeviceCamera), 4u);
  window.show();
  channel_->ShowRemoteVideo(window.winId(), 5);
  EXPECT_FALSE(window.isVisible());

  channel_->CloseVideo(window.winId(), 5);
  channel_->CloseSpeaker();
  channel_->CloseMicrophone();
  for (int type : {nim_comp::kDeviceCamera, nim_comp::kDeviceCallSpeaker,
                   nim_comp::kDeviceMicrophone})
    EXPECT_EQ(manager->OwnerMask(type), 0u) << type;

  // No camera at all: the window is hidden and there is nothing to show.
  Sim::FailNext("nim_vchat_enum_device_devpath", 1);
  window.show();
  EXPECT_FALSE(channel_->ShowLocalVideo(window.winId()));
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(manager->OwnerMask(nim_comp::kDeviceCamera), 0u);
  EXPECT_EQ(channel_->SetClientRole(1, ""), 0);
  EXPECT_EQ(channel_->GetRecordingKey(), "");
}

}  // namespace
