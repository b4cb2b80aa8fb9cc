#include "setting/agora_device_detect.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "agora/agora_device_manager.h"
#include "agora_test_support.h"
#include "common/global_setting.h"
#include "setting/agora_micro_backend.h"
#include "setting/audio_backend.h"

namespace {

using agoratest::RtcTest;

std::string Setting(const char* key) { return GetGlobalSettingValue(GetGlobalSetting(), key); }

class AgoraDetectTest : public RtcTest {
 protected:
  void SetUp() override {
    RtcTest::SetUp();
    agora_rtc_sim::SetDevices(agora_rtc_sim::kPlayback, {{"Speakers", "spk-0"}, {"Headphones", "spk-1"}});
    agora_rtc_sim::SetDevices(agora_rtc_sim::kRecording, {{"Mic A", "mic-0"}, {"Mic B", "mic-1"}});
    agora_rtc_sim::SetDevices(agora_rtc_sim::kCamera, {{"Front camera", "/dev/video0"}});
    for (const char* key : {kSettingAgoraMicphonePath, kSettingAgoraSpeakerPath, kSettingAgoraCameraPath,
                            kSettingMicphonePath, kSettingSpeakerPath, kSettingCameraPath})
      SetGlobalSettingValue(GetGlobalSetting(), key, "");
  }
  void TearDown() override {
    AgoraDeviceDetect::SetLessonOpenQuery(nullptr);
    AgoraDeviceManager::GetInstance()->ReleaseDevices();
    RtcTest::TearDown();
  }
  static AgoraDeviceManager* manager() { return AgoraDeviceManager::GetInstance(); }
};

// The settings page with no engine yet makes the engine and the device set, and releases
// the set when it ends.
TEST_F(AgoraDetectTest, OutsideALessonTheCheckMakesAndReleasesItsOwnSet) {
  ASSERT_EQ(manager()->GetEngineMode(), 0);
  AgoraDeviceDetect detect(kCheckInSettings);
  detect.StartDetect();
  EXPECT_EQ(manager()->GetEngineMode(), 1);
  ASSERT_NE(manager()->GetDevices(), nullptr);
  EXPECT_TRUE(detect.created_by_check());
  EXPECT_EQ(detect.GetMicrophoneList().size(), 2u);
  detect.StopDetect();
  EXPECT_EQ(manager()->GetDevices(), nullptr);
  EXPECT_TRUE(detect.GetMicrophoneList().empty());
}

TEST_F(AgoraDetectTest, ASetThatALessonHoldsIsNeverReleasedByTheCheck) {
  struct Case {
    const char* name;
    int place;
    bool set_before;       // the lesson made the set before the check started
    bool lesson_opens;     // a lesson window opens while the check runs
  };
  const Case cases[] = {
      {"settings page, lesson's set", kCheckInSettings, true, false},
      {"settings page, lesson opened meanwhile", kCheckInSettings, false, true},
      {"in a lesson", kCheckInOneToOneLesson, true, false},
      {"in a classroom", kCheckInClassroom, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    manager()->SetEngineMode(1);
    if (c.set_before) manager()->CreateDevices();
    AgoraDeviceDetect detect(c.place);
    detect.StartDetect();
    AgoraDeviceHolder* set = manager()->GetDevices();
    ASSERT_NE(set, nullptr);
    bool open = false;
    AgoraDeviceDetect::SetLessonOpenQuery([&] { return open; });
    open = c.lesson_opens;
    detect.StopDetect();
    EXPECT_EQ(manager()->GetDevices(), set);
    manager()->ReleaseDevices();
  }
  // Inside a lesson without a set, nothing is made and every device operation fails.
  AgoraDeviceDetect in_lesson(kCheckInOneToOneLesson);
  in_lesson.StartDetect();
  EXPECT_EQ(manager()->GetDevices(), nullptr);
  EXPECT_TRUE(in_lesson.GetSpeakerList().empty());
  EXPECT_FALSE(in_lesson.SetSpeakerDevice({"Speakers", "spk-0"}));
  EXPECT_FALSE(in_lesson.SetMicrophoneVolume(10));
  EXPECT_EQ(Setting(kSettingAgoraSpeakerPath), "");
}

TEST_F(AgoraDetectTest, DevicesAreSetSavedAndLoggedUnderTheAgoraKeys) {
  AgoraDeviceDetect detect(kCheckInSettings);
  detect.StartDetect();
  // The current device is looked up in the list of the last listing.
  EXPECT_EQ(detect.GetDefaultMicrophone().id, "");
  ASSERT_EQ(detect.GetMicrophoneList().size(), 2u);
  ASSERT_TRUE(detect.SetMicrophoneDevice({"Mic B", "mic-1"}));
  EXPECT_EQ(agora_rtc_sim::CurrentDevice(agora_rtc_sim::kRecording), "mic-1");
  EXPECT_TRUE(agora_rtc_sim::RecordingTestRunning());
  EXPECT_EQ(Setting(kSettingAgoraMicphonePath), "mic-1");
  const DeviceChoice current = detect.GetDefaultMicrophone();
  EXPECT_EQ(current.index, 1);
  EXPECT_EQ(current.id, "mic-1");
  EXPECT_EQ(log_.Lines("AgoraDeviceDetect::SetMicrophoneDevice strCurID: mic-1").size(), 1u);
  EXPECT_EQ(log_.Lines("AgoraDeviceDetect::GetDefaultMicrophone strCurID: mic-1").size(), 1u);
  detect.StopMicrophone();
  EXPECT_FALSE(agora_rtc_sim::RecordingTestRunning());

  // Refused: an empty id, a negative volume. Volumes read as 255.
  EXPECT_FALSE(detect.SetMicrophoneDevice({"nameless", ""}));
  EXPECT_FALSE(detect.SetSpeakerDevice({"nameless", ""}));
  EXPECT_FALSE(detect.SetCameraDevice({"nameless", ""}, 5));
  EXPECT_FALSE(detect.SetMicrophoneVolume(-1));
  EXPECT_TRUE(detect.SetMicrophoneVolume(0));
  EXPECT_TRUE(detect.SetSpeakerVolume(200));
  EXPECT_EQ(detect.GetMicrophoneVolume(), 255);
  EXPECT_EQ(detect.GetSpeakerVolume(), 255);

  ASSERT_EQ(detect.GetSpeakerList().size(), 2u);
  EXPECT_TRUE(detect.SetSpeakerDevice({"Headphones", "spk-1"}));
  EXPECT_EQ(agora_rtc_sim::CurrentDevice(agora_rtc_sim::kPlayback), "spk-1");
  EXPECT_EQ(detect.GetSavedSpeaker(), "spk-1");

  // The camera shows its picture in the window, and the stop hides it.
  ASSERT_EQ(detect.GetCameraList().size(), 1u);
  EXPECT_TRUE(detect.SetCameraDevice({"Front camera", "/dev/video0"}, 42));
  EXPECT_EQ(Setting(kSettingAgoraCameraPath), "/dev/video0");
  EXPECT_EQ(agora_rtc_sim::Canvases()[0], 42u);
  EXPECT_TRUE(agora_rtc_sim::Previewing());
  detect.StopCamera();
  EXPECT_FALSE(agora_rtc_sim::Previewing());

  // The NIM keys are not touched by an Agora check.
  for (const char* key : {kSettingMicphonePath, kSettingSpeakerPath, kSettingCameraPath})
    EXPECT_EQ(Setting(key), "") << key;
  detect.StopDetect();
}

// A first run restores the engine's current device and saves it; a saved device that is
// gone falls back to the current one.
TEST_F(AgoraDetectTest, TheBackendsRestoreThroughTheEngine) {
  AgoraDeviceDetect detect(kCheckInSettings);
  detect.StartDetect();
  agora_rtc_sim::SetTestVolume(99);
  AgoraMicroBackend micro(&detect);
  QSignalSpy lists(&micro, &AgoraMicroBackend::SignalAllDevices);
  QSignalSpy levels(&micro, &AgoraMicroBackend::SignalChangeMicroVolume);
  micro.ReloadDevices(false);
  ASSERT_EQ(lists.size(), 1);
  EXPECT_EQ(lists[0][1].toInt(), 0);  // the engine's current device is the first
  EXPECT_EQ(Setting(kSettingAgoraMicphonePath), "mic-0");

  SetAgoraSpeakerPath("spk-gone");
  AudioBackend audio(&detect);
  QSignalSpy speaker_lists(&audio, &AudioBackend::SignalAllDevices);
  audio.ReloadDevices(false);
  ASSERT_EQ(speaker_lists.size(), 1);
  EXPECT_EQ(speaker_lists[0][0].toStringList(), (QStringList{"Speakers", "Headphones"}));
  EXPECT_EQ(speaker_lists[0][1].toInt(), 0);
  EXPECT_EQ(Setting(kSettingAgoraSpeakerPath), "spk-0");
  EXPECT_EQ(audio.selected_device().name, "Speakers");

  // The recording test's level reaches the page.
  ASSERT_TRUE(testenv::SpinUntil([&] { return levels.size() > 0; }));
  EXPECT_EQ(levels[0][0].toInt(), 99);
  micro.StopCheck();
  detect.StopDetect();
}

}  // namespace
