/*
 * Tests the device manager and the wrappers for speaker, microphone and camera on a simulated
 * engine with a fixed set of devices. SetEngineMode creates the engine that belongs to a mode;
 * CreateDevices then gives a holder whose wrappers list, select and adjust devices through that
 * engine. Mode 0 has no devices, so a test that needs them sets another mode first. The remaining
 * tests follow microphone volumes to their observer on thread 3 and check the video views and the
 * client role on the same manager's engine.
 */
#include "agora/agora_device_manager.h"

#include <gtest/gtest.h>

#include "agora/ag_device_cb_manager.h"
#include "agora/ag_engine.h"
#include "agora/agora_video.h"
#include "agora_test_support.h"

using agoratest::Recorder;
using agoratest::RtcTest;
using agora_rtc_sim::Device;

namespace {

class DeviceTest : public RtcTest {
 protected:
  void SetUp() override {
    RtcTest::SetUp();
    // A wrapper goes on reporting the count it has until it is refreshed, so the lists are in
    // place before a test creates its wrappers.
    agora_rtc_sim::SetDevices(agora_rtc_sim::kPlayback,
                              {{"Speakers", "spk-0"}, {"Headphones", "spk-1"}});
    agora_rtc_sim::SetDevices(agora_rtc_sim::kRecording,
                              {{"Mic A", "mic-0"}, {"Mic B", "mic-1"}, {"Mic C", long_id_}});
    agora_rtc_sim::SetDevices(agora_rtc_sim::kCamera, {{"Front camera", "/dev/video0"}});
  }
  static AgoraDeviceManager* manager() { return AgoraDeviceManager::GetInstance(); }

  // With 4 + 200 = 204 characters, an id cut short on its way to or from the engine would no
  // longer match.
  const std::string long_id_ = "usb-" + std::string(200, 'x');
};

struct ModeCase {
  int mode;
  bool new_engine;
  // Mode 1 goes with profile 0 and mode 2 with profile 1. In mode 0 the simulator reports -1.
  int profile;
};

// Each change of mode makes a fresh, initialized engine with video on and the mode's
// profile; the same mode again makes nothing.
TEST_F(DeviceTest, AChangeOfModeRecreatesTheEngineWithTheModesProfile) {
  // The rows depend on each other, as each starts in the mode the previous one left. The second
  // repeats mode 1 and must create nothing, while the last comes back to mode 1 from mode 0 and
  // must create an engine again.
  const ModeCase cases[] = {{1, true, 0}, {1, false, 0}, {2, true, 1}, {0, true, -1}, {1, true, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    const int created = agora_rtc_sim::EnginesCreated();
    manager()->SetEngineMode(c.mode);
    EXPECT_EQ(c.mode, manager()->GetEngineMode());
    EXPECT_EQ(created + (c.new_engine ? 1 : 0), agora_rtc_sim::EnginesCreated());
    ASSERT_NE(nullptr, manager()->GetEngine());
    // The count stays 1 in each row because it concerns the current engine: a new one is
    // initialized once, and a kept one is not initialized again.
    EXPECT_EQ(1, agora_rtc_sim::InitializeCount());
    EXPECT_EQ(agoratest::kAppId, agora_rtc_sim::AppId());
    EXPECT_TRUE(agora_rtc_sim::VideoEnabled());
    EXPECT_EQ(c.profile, agora_rtc_sim::ChannelProfile());
  }
}

TEST_F(DeviceTest, NoDevicesInModeZeroAndEachKindListedOtherwise) {
  // No mode has been set yet, so the manager is still in mode 0 and gives no holder.
  EXPECT_EQ(nullptr, manager()->CreateDevices());
  manager()->SetEngineMode(1);
  AgoraDeviceHolder* devices = manager()->CreateDevices();
  ASSERT_NE(nullptr, devices);
  EXPECT_EQ(devices, manager()->GetDevices());
  EXPECT_EQ(2, devices->speaker->GetDeviceCount());
  EXPECT_EQ(3, devices->mic->GetDeviceCount());
  EXPECT_EQ(1, devices->camera->GetDeviceCount());

  std::string name = "unchanged", id = "unchanged";
  EXPECT_TRUE(devices->speaker->GetDevice(1, name, id));
  EXPECT_EQ("Headphones", name);
  EXPECT_EQ("spk-1", id);
  // Two speakers make 0 and 1 the valid indexes, so 2 is the first one past the end. A refused
  // index must leave both output strings as they were.
  for (int bad : {2, -1, 1000}) {
    name = id = "unchanged";
    EXPECT_FALSE(devices->speaker->GetDevice(bad, name, id)) << bad;
    EXPECT_EQ("unchanged", name);
    EXPECT_EQ("unchanged", id);
  }

  // A device plugged in later shows after a refresh.
  agora_rtc_sim::SetDevices(agora_rtc_sim::kCamera, {{"Front", "/dev/video0"}, {"USB", "/dev/video2"}});
  // The old count of 1 remains although two cameras now exist. Code that wants to see a new device
  // has to refresh first.
  EXPECT_EQ(1, devices->camera->GetDeviceCount());
  EXPECT_EQ(2, devices->camera->RefreshDeviceCount());
  EXPECT_TRUE(devices->camera->GetDevice(1, name, id));
  EXPECT_EQ("/dev/video2", id);
}

TEST_F(DeviceTest, SelectionUsesWholeIdsAndRefusesUnknownOnes) {
  manager()->SetEngineMode(1);
  AgoraDeviceHolder* devices = manager()->CreateDevices();
  ASSERT_NE(nullptr, devices);
  // Selection takes a wide string while the current id is returned in UTF-8, so this passes
  // through the conversion both ways.
  EXPECT_TRUE(devices->mic->SetCurDevice(UTF8ToUTF16(long_id_)));
  EXPECT_EQ(long_id_, devices->mic->GetCurDeviceID());
  EXPECT_EQ(long_id_, agora_rtc_sim::CurrentDevice(agora_rtc_sim::kRecording));
  EXPECT_TRUE(devices->speaker->SetCurDevice(L"spk-1"));
  EXPECT_EQ("spk-1", devices->speaker->GetCurDeviceID());
  EXPECT_TRUE(devices->camera->SetCurDevice(L"/dev/video0"));
  EXPECT_EQ("/dev/video0", devices->camera->GetCurDeviceID());
  // A refused id must not disturb the earlier choice, which is why "spk-1" is still expected
  // afterwards.
  EXPECT_FALSE(devices->speaker->SetCurDevice(L"spk-9"));
  EXPECT_EQ("spk-1", devices->speaker->GetCurDeviceID());

  EXPECT_TRUE(devices->speaker->SetVolume(180));
  EXPECT_EQ(180, devices->speaker->GetVolume());
  // Zero is a valid volume and must not be mistaken for a missing one, whereas 256 is out of range
  // and refused.
  EXPECT_TRUE(devices->mic->SetVolume(0));
  EXPECT_EQ(0, devices->mic->GetVolume());
  EXPECT_FALSE(devices->mic->SetVolume(256));
}

// An engine that refuses a device manager leaves its wrapper empty: every answer is false,
// 0 or "".
TEST_F(DeviceTest, AWrapperWithoutItsDeviceManagerAnswersEmpty) {
  manager()->SetEngineMode(1);
  // The refusal is in place before the wrappers are made and concerns the video interface alone,
  // so the microphone still counts its three devices at the end.
  agora_rtc_sim::RefuseInterface(agora::rtc::kVideoDeviceManagerId, true);
  AgoraDeviceHolder* devices = manager()->CreateDevices();
  ASSERT_NE(nullptr, devices);
  ASSERT_NE(nullptr, devices->camera);
  std::string name, id;
  EXPECT_EQ(0, devices->camera->GetDeviceCount());
  EXPECT_EQ(0, devices->camera->RefreshDeviceCount());
  EXPECT_FALSE(devices->camera->GetDevice(0, name, id));
  EXPECT_EQ("", devices->camera->GetCurDeviceID());
  EXPECT_FALSE(devices->camera->SetCurDevice(L"/dev/video0"));
  EXPECT_EQ(3, devices->mic->GetDeviceCount());
}

TEST_F(DeviceTest, TheMicrophoneTestReportsVolumesOnThread3UntilSwitchedOff) {
  manager()->SetEngineMode(1);
  AgoraDeviceHolder* devices = manager()->CreateDevices();
  ASSERT_NE(nullptr, devices);
  Recorder<int32_t> volumes;
  auto unregister = AgDeviceCbManager::GetInstance()->RegAudioVolumeCb(
      [&volumes](int32_t volume) { volumes.Add(volume); });
  agora_rtc_sim::SetTestVolume(87);
  // Calls made while the engine and wrappers were set up are dropped, so the list read below holds
  // just those of the microphone test.
  agora_rtc_sim::ClearCalls();

  devices->mic->TestMicrophone(true);
  // Switching on twice must start one test: the two calls expected below are the volume setup and
  // the start, in that order and with the same interval of 300.
  devices->mic->TestMicrophone(true);
  ASSERT_TRUE(volumes.WaitFor(1));
  EXPECT_EQ(87, volumes.Items()[0]);
  EXPECT_TRUE(volumes.AllOnThread3());
  const auto calls = EngineCalls();
  ASSERT_EQ(2u, calls.size());
  EXPECT_EQ("setObject", calls[0].op);
  EXPECT_EQ((std::vector<std::string>{"che.audio.volume_indication",
                                      "{\"interval\":300,\"smooth\":3}"}),
            calls[0].args);
  EXPECT_EQ("startRecordingDeviceTest", calls[1].op);
  EXPECT_EQ(std::vector<std::string>{"300"}, calls[1].args);

  devices->mic->TestMicrophone(false);
  EXPECT_FALSE(agora_rtc_sim::RecordingTestRunning());
  agora_rtc_sim::ClearCalls();
  // The test is already off, so this must not reach the engine at all.
  devices->mic->TestMicrophone(false);
  EXPECT_TRUE(EngineCalls().empty());
  // The observer refers to the local Recorder, so it is removed before that goes out of scope.
  unregister();
}

TEST_F(DeviceTest, ReleasingTheDevicesHidesTheLocalVideo) {
  manager()->SetEngineMode(1);
  ASSERT_NE(nullptr, manager()->CreateDevices());
  ASSERT_TRUE(ShowAgoraLocalVideo(0x51, true, false));
  // The local view is kept under uid 0, while a remote view is kept under its user's uid.
  EXPECT_EQ(0x51u, agora_rtc_sim::Canvases()[0]);
  manager()->ReleaseDevices();
  EXPECT_EQ(nullptr, manager()->GetDevices());
  EXPECT_FALSE(agora_rtc_sim::Previewing());
  manager()->ReleaseDevices();  // nothing held: nothing happens
}

TEST_F(DeviceTest, RemoteVideoAttachesByUidAndDetachesWithUidZero) {
  manager()->SetEngineMode(2);
  ASSERT_TRUE(ShowAgoraRemoteVideo(0x77, 1234, true));
  EXPECT_EQ(0x77u, agora_rtc_sim::Canvases()[1234]);
  // Cleared so that the first recorded call is the detaching one, which must carry neither the
  // view 0x77 nor the uid 1234.
  agora_rtc_sim::ClearCalls();
  ASSERT_TRUE(ShowAgoraRemoteVideo(0x77, 1234, false));
  EXPECT_EQ((std::vector<std::string>{"0", "1", "0"}), EngineCalls()[0].args);
}

TEST_F(DeviceTest, TheClientRoleNeedsAnEngine) {
  // Without a mode there is no engine to pass the role to, and the answer is -1.
  EXPECT_EQ(-1, manager()->SetClientRole(2, "perm"));
  manager()->SetEngineMode(2);
  EXPECT_EQ(0, manager()->SetClientRole(2, "perm"));
  EXPECT_EQ(2, agora_rtc_sim::ClientRole());
}

// The machine's own devices: what Qt Multimedia finds, or a fixed list where it finds none.
TEST_F(DeviceTest, TheMachinesDevicesAreListed) {
  // Replaces the fixture's fixed lists, so it too comes before the wrappers are made.
  agora_rtc_sim::UseMachineDevices();
  manager()->SetEngineMode(1);
  AgoraDeviceHolder* devices = manager()->CreateDevices();
  ASSERT_NE(nullptr, devices);
  // The raw pointers are borrowed for the loop; the holder goes on owning the wrappers.
  for (auto* wrapper : std::vector<AgoraDevices*>{devices->camera.get(), devices->speaker.get(),
                                                  devices->mic.get()}) {
    ASSERT_GE(wrapper->GetDeviceCount(), 1);
    std::string name, id;
    EXPECT_TRUE(wrapper->GetDevice(0, name, id));
    EXPECT_FALSE(id.empty());
    // An id that was listed must be accepted back, even after its conversion to a wide string.
    EXPECT_TRUE(wrapper->SetCurDevice(UTF8ToUTF16(id)));
  }
}

}  // namespace
