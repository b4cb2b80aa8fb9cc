// The Agora chat channel against the RTC stand-in: joins and their reports, devices,
// volumes, recording and video in the native windows of Qt widgets.
#include <gtest/gtest.h>

#include <QWidget>

#include "agora/ag_engine.h"
#include "agora/agora_device_manager.h"
#include "channel/channel_kind.h"
#include "channel/lesson_channel_holder.h"
#include "channel_test_support.h"

namespace {

using agoratest::Recorder;
using Lines = std::vector<std::string>;

// Each test gets a channel made by the holder against simulated devices: two speakers, two
// microphones and one camera. The device lists are not open yet at that point, which some tests
// rely on before they call OpenDevices.
class AgoraChatChannelTest : public agoratest::RtcTest {
 protected:
  void SetUp() override {
    RtcTest::SetUp();
    agora_rtc_sim::SetDevices(agora_rtc_sim::kPlayback,
                              {{"Speakers", "spk-0"}, {"Headphones", "spk-1"}});
    agora_rtc_sim::SetDevices(agora_rtc_sim::kRecording, {{"Mic A", "mic-0"}, {"Mic B", "mic-1"}});
    agora_rtc_sim::SetDevices(agora_rtc_sim::kCamera, {{"Front camera", "/dev/video0"}});
    AgoraDeviceManager::GetInstance()->SetEngineMode(1);
    channel_ = LessonChannelHolder::GetInstance()->CreateChatChannel(kChatChannelAgora, 0);
    ASSERT_TRUE(channel_);
    // Drops the engine calls made while the channel was created, so the tests count and index just
    // their own.
    agora_rtc_sim::ClearCalls();
  }
  void TearDown() override {
    // The test's own reference goes first; otherwise it would keep the channel alive past the
    // holder's release and into the base class's tear-down.
    channel_.reset();
    LessonChannelHolder::GetInstance()->ReleaseChatChannel();
    RtcTest::TearDown();
  }

  // Flattens a report into "code|channel|uid|extra", so a successful join with no extra text reads
  // "200|room|5|". The callback keeps a bare pointer: the recorder must outlive any report that
  // can still arrive.
  ChatJoinCallback Recording(Recorder<std::string>* reports) {
    return [reports](int32_t code, std::string channel, uint32_t uid, std::string extra) {
      reports->Add(std::to_string(code) + "|" + channel + "|" + std::to_string(uid) + "|" +
                   extra);
    };
  }
  static std::string Current(agora_rtc_sim::DeviceKind kind) {
    return agora_rtc_sim::CurrentDevice(kind);
  }
  // The values the engine was given under `key`, oldest first.
  static Lines StringParameters(const std::string& key) {
    Lines values;
    for (const agora_rtc_sim::Call& call : EngineCalls())
      if (call.op == "setString" && call.args.size() == 2 && call.args[0] == key)
        values.push_back(call.args[1]);
    return values;
  }

  std::shared_ptr<BaseChatChannel> channel_;
};

TEST_F(AgoraChatChannelTest, JoinIsReportedOncePerSuccessToTheLatestCallback) {
  Recorder<std::string> first;
  Recorder<std::string> second;
  // Only the low 32 bits of the uid reach the engine.
  const int64_t uid = (int64_t{1} << 32) | 5;
  // The uid passed is 4294967301, that is 2^32 + 5, and both the report and the engine show 5.
  EXPECT_TRUE(channel_->JoinChannel(Recording(&first), uid, "room", "media-key"));
  ASSERT_TRUE(first.WaitFor(1));
  EXPECT_EQ(first.Items(), Lines({"200|room|5|"}));
  EXPECT_TRUE(first.AllOnThread3());
  EXPECT_EQ(channel_->GetChannelId(), "room");
  // The engine leaves whatever channel it was in, then joins.
  const std::vector<agora_rtc_sim::Call> calls = EngineCalls();
  // Guards the index size() - 2 below, which would wrap around on a shorter list.
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[calls.size() - 2].op, "leaveChannel");
  ASSERT_EQ(calls.back().op, "joinChannel");
  ASSERT_GE(calls.back().args.size(), 2u);
  EXPECT_EQ(calls.back().args[0], "media-key");
  EXPECT_EQ(calls.back().args[1], "room");
  EXPECT_EQ(agora_rtc_sim::LocalUid(), 5u);
  ASSERT_TRUE(agoratest::FlushThread3());
  EXPECT_EQ(log_.Lines("AgoraChatChannel::OnJoinMediaChannelSuccess ChannelId: room,current "
                       "userId 5")
                .size(),
            1u);

  // A second join without leaving: one report per success, to the new callback only.
  EXPECT_TRUE(channel_->JoinChannel(Recording(&second), 6, "room2", ""));
  ASSERT_TRUE(second.WaitFor(1));
  // WaitFor returns as soon as one report is there. Settling afterwards gives a surplus report
  // time to arrive, without which the exact counts below could pass too early.
  ASSERT_TRUE(agoratest::Settle());
  EXPECT_EQ(second.Items(), Lines({"200|room2|6|"}));
  EXPECT_EQ(first.size(), 1u);

  // Left: later successes of the engine reach nobody.
  channel_->LeaveChannel();
  EXPECT_EQ(agora_rtc_sim::Channel(), "");
  // Joins through the engine itself, past the channel object, to raise a success event after the
  // channel has left.
  ASSERT_TRUE(AGEngine::Instance(agoratest::kAppId)->JoinChannel(L"", L"room3", 7));
  ASSERT_TRUE(agoratest::Settle());
  EXPECT_EQ(second.size(), 1u);
}

TEST_F(AgoraChatChannelTest, DevicesAreSelectedOnlyByAListedIdThatDiffersFromTheCurrent) {
  // Before the lists exist nothing reaches a device.
  EXPECT_EQ(channel_->GetSpeakerVolume(), 0);
  EXPECT_EQ(channel_->GetMicVolume(), 0);
  channel_->SetSpeakerDevice("spk-1");
  EXPECT_NE(Current(agora_rtc_sim::kPlayback), "spk-1");

  channel_->OpenDevices(1, "spk-1", "mic-1");
  EXPECT_EQ(Current(agora_rtc_sim::kPlayback), "spk-1");
  EXPECT_EQ(Current(agora_rtc_sim::kRecording), "mic-1");

  struct Case {
    const char* id;
    const char* current;
  };
  const Case speakers[] = {{"", "spk-1"}, {"spk-9", "spk-1"}, {"spk-1", "spk-1"},
                           {"spk-0", "spk-0"}};
  // The rows share one device and run in order. An empty id, an unlisted id and the current id
  // each leave spk-1 in place, and then the last row moves to spk-0.
  for (const Case& c : speakers) {
    channel_->SetSpeakerDevice(c.id);
    EXPECT_EQ(Current(agora_rtc_sim::kPlayback), c.current) << c.id;
  }
  channel_->SetMicDevice("mic-0");
  EXPECT_EQ(Current(agora_rtc_sim::kRecording), "mic-0");

  channel_->SetSpeakerVolume(180);
  channel_->SetMicVolume(40);
  EXPECT_EQ(channel_->GetSpeakerVolume(), 180);
  EXPECT_EQ(channel_->GetMicVolume(), 40);
  // The volumes were just read back as 180 and 40, so the zeros below come from closing the
  // devices and not from a value that was 0 all along.
  channel_->CloseSpeaker();
  channel_->CloseMicrophone();
  EXPECT_EQ(channel_->GetSpeakerVolume(), 0);
  EXPECT_EQ(channel_->GetMicVolume(), 0);
}

TEST_F(AgoraChatChannelTest, RecordingUsesTheLastKey) {
  EXPECT_EQ(channel_->GetRecordingKey(), "");
  channel_->StopRecording();
  channel_->StartRecording("rec-1");
  EXPECT_EQ(channel_->GetRecordingKey(), "rec-1");
  channel_->StopRecording();
  // Stopping before any start still sends a request, with an empty key; the second stop carries
  // the key of the recording started in between.
  EXPECT_EQ(StringParameters("rtc.api.stop_recording_service"), Lines({"", "rec-1"}));
  EXPECT_EQ(StringParameters("rtc.api.start_recording_service"), Lines({"rec-1"}));
  EXPECT_EQ(channel_->SetClientRole(1, ""), 0);
  EXPECT_EQ(agora_rtc_sim::ClientRole(), 1);
  EXPECT_EQ(channel_->GetType(), kChatChannelAgora);
}

TEST_F(AgoraChatChannelTest, VideoGoesIntoTheWidgetsNativeWindows) {
  QWidget local;
  QWidget remote;
  // Asking for winId makes Qt create the native window without showing the widget, so the channel
  // gets a valid handle while the widget is still hidden.
  const WId localId = local.winId();
  const WId remoteId = remote.winId();
  ASSERT_FALSE(local.isVisible());

  // No lists yet: the window is shown, but there is no camera to show in it.
  EXPECT_FALSE(channel_->ShowLocalVideo(localId));
  EXPECT_TRUE(local.isVisible());
  local.hide();

  // Empty ids pick no speaker or microphone, but the call still opens the device lists, after
  // which the camera is found.
  channel_->OpenDevices(1, "", "");
  EXPECT_TRUE(channel_->ShowLocalVideo(localId));
  EXPECT_TRUE(local.isVisible());
  EXPECT_TRUE(agora_rtc_sim::Previewing());
  // Canvases are keyed by uid, with 0 for the local picture; the remote one is found under its own
  // uid, 1234.
  EXPECT_EQ(agora_rtc_sim::Canvases()[0], static_cast<uintptr_t>(localId));

  channel_->ShowRemoteVideo(remoteId, 1234);
  EXPECT_TRUE(remote.isVisible());
  EXPECT_EQ(agora_rtc_sim::Canvases()[1234], static_cast<uintptr_t>(remoteId));

  // Clears the call that attached the remote window, so the list below holds just what CloseVideo
  // does.
  agora_rtc_sim::ClearCalls();
  channel_->CloseVideo(remoteId, 1234);
  EXPECT_FALSE(agora_rtc_sim::Previewing());
  Lines detached;
  // An argument of "0" is the null window, which detaches the engine from the widget before the
  // widget can go away.
  for (const agora_rtc_sim::Call& call : EngineCalls())
    if (call.op == "setupRemoteVideo" && !call.args.empty()) detached.push_back(call.args[0]);
  EXPECT_EQ(detached, Lines({"0"})) << "the remote window is let go";

  // A machine without cameras.
  agora_rtc_sim::SetDevices(agora_rtc_sim::kCamera, {});
  channel_->OpenDevices(1, "", "");
  local.hide();
  // A false result speaks of the camera, not of the window: the widget is shown in either case.
  EXPECT_FALSE(channel_->ShowLocalVideo(localId));
  EXPECT_TRUE(local.isVisible());
}

}  // namespace
