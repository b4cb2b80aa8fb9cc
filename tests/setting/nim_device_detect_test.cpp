#include "setting/nim_device_detect.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "common/global_setting.h"
#include "device_popup_driver.h"
#include "nim/manager/vchat_manager.h"
#include "nim/nim_sdk_fixture.h"
#include "nim/nim_vchat.h"
#include "sdk/nim/nim_device_sim.h"
#include "sdk/nim/nim_vchat_media_sim.h"
#include "setting/audio_backend.h"
#include "setting/client_contact_tel.h"
#include "setting/main_device_setting_form_ex.h"
#include "setting/nim_micro_backend.h"
#include "setting/vol_controller.h"
#include "support/test_env.h"
#include "setting/video_setting_form_ex.h"
#include "ui/widget_test_util.h"

namespace {

using nim_comp::VChatManager;
using nimtest::Sim;

std::string Setting(const char* key) { return GetGlobalSettingValue(GetGlobalSetting(), key); }

std::vector<std::string> Ids(const std::vector<DeviceEntry>& list) {
  std::vector<std::string> ids;
  for (const DeviceEntry& entry : list) ids.push_back(entry.id);
  return ids;
}

class RecordingVolume : public SystemVolume {
 public:
  explicit RecordingVolume(std::vector<double>* levels) : levels_(levels) {}
  bool SetMasterLevel(double level) override {
    levels_->push_back(level);
    return true;
  }
  double GetMasterLevel() override { return -1; }
  std::string LastError() const override { return ""; }

 private:
  std::vector<double>* levels_;
};

class NimDetectTest : public nimtest::NimSdkTest {
 protected:
  void SetUp() override {
    NimSdkTest::SetUp();
    // What NIM start-up installs.
    NimVChat::SetAudioDataCb(true, &nim_comp::VChatCallback::OnAudioData);
    SetDevices(0, R"([{"name":"Mic 0","path":"m0"},{"name":"Mic 1","path":"m1"}])");
    SetDevices(1, R"([{"name":"Speaker 0","path":"s0"},{"name":"Speaker 1","path":"s1"}])");
    SetDevices(3, R"([{"name":"Cam 0","path":"c0"},{"name":"Cam 1","path":"c1"},{"name":"Cam 2","path":"c2"}])");
    for (const char* key : {kSettingAgoraMicphonePath, kSettingAgoraSpeakerPath, kSettingAgoraCameraPath,
                            kSettingMicphonePath, kSettingSpeakerPath, kSettingCameraPath})
      SetGlobalSettingValue(GetGlobalSetting(), key, "");
    for (int type : {0, 1, 3}) manager()->SetDevicePath(type, "");
    CVolController::SetSystemVolume(std::make_unique<RecordingVolume>(&levels_));
  }
  void TearDown() override {
    for (int type : {0, 1, 3}) {
      manager()->EndDevice(type, nim_comp::kOwnerDeviceCheck | nim_comp::kOwnerLessonChannel, true);
      SetDevices(type, nullptr);
    }
    manager()->SetAudioDataCb(nullptr);
    CVolController::SetSystemVolume(nullptr);
    NimSdkTest::TearDown();
  }
  static void SetDevices(int type, const char* json) {
    Sim::Get<decltype(&nim_sim_set_devices)>("nim_sim_set_devices")(type, json);
  }
  static VChatManager* manager() { return VChatManager::GetInstance(); }

  NimDeviceDetect detect_;
  std::vector<double> levels_;
};

TEST_F(NimDetectTest, SpeakersAndCamerasAreListedLastToFirst) {
  EXPECT_EQ(Ids(detect_.GetMicrophoneList()), (std::vector<std::string>{"m0", "m1"}));
  EXPECT_EQ(Ids(detect_.GetSpeakerList()), (std::vector<std::string>{"s1", "s0"}));
  EXPECT_EQ(Ids(detect_.GetCameraList()), (std::vector<std::string>{"c2", "c1", "c0"}));
  EXPECT_EQ(detect_.GetSpeakerList()[1].name, "Speaker 0");
}

// Without a list of the test's own the stand-in lists the machine's devices, or one
// simulated device of each kind where the machine has none.
TEST_F(NimDetectTest, TheStandInListsTheMachinesDevicesOrAFixedOne) {
  for (int type : {0, 1, 3}) SetDevices(type, nullptr);
  for (const auto& list : {detect_.GetMicrophoneList(), detect_.GetSpeakerList(), detect_.GetCameraList()}) {
    ASSERT_FALSE(list.empty());
    for (const DeviceEntry& entry : list) {
      EXPECT_FALSE(entry.id.empty());
      EXPECT_FALSE(entry.name.empty());
    }
  }
  // A machine without speakers.
  SetDevices(1, "[]");
  EXPECT_TRUE(detect_.GetSpeakerList().empty());
  EXPECT_FALSE(detect_.SetSpeakerVolume(-5));
}

// The current device's index is its place in the list as returned, reversed or not.
TEST_F(NimDetectTest, TheCurrentDeviceIsFoundInTheReturnedList) {
  struct Case {
    int type;
    const char* remembered;
    int index;
    const char* id;
  };
  const Case cases[] = {
      {0, "", 0, "m0"}, {0, "m1", 1, "m1"},  {1, "", 1, "s0"},
      {1, "s1", 0, "s1"}, {3, "c0", 2, "c0"}, {3, "gone", 2, "c0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + c.remembered);
    manager()->SetDevicePath(c.type, c.remembered);
    const DeviceChoice choice = c.type == 0   ? detect_.GetDefaultMicrophone()
                                : c.type == 1 ? detect_.GetDefaultSpeaker()
                                              : detect_.GetDefaultCamera();
    EXPECT_EQ(choice.index, c.index);
    EXPECT_EQ(choice.id, c.id);
  }
  SetDevices(1, "[]");
  const DeviceChoice none = detect_.GetDefaultSpeaker();
  EXPECT_EQ(none.index, 0);
  EXPECT_EQ(none.id, "");
}

// Nothing saved, two speakers, the manager on the first: the speaker page restores it at
// its place in the reversed list and saves it.
TEST_F(NimDetectTest, TheSpeakerPageRestoresTheManagersDevice) {
  AudioBackend audio(&detect_);
  QSignalSpy lists(&audio, &AudioBackend::SignalAllDevices);
  audio.ReloadDevices(false);
  ASSERT_EQ(lists.size(), 1);
  EXPECT_EQ(lists[0][0].toStringList(), (QStringList{"Speaker 1", "Speaker 0"}));
  EXPECT_EQ(lists[0][1].toInt(), 1);
  EXPECT_EQ(Setting(kSettingSpeakerPath), "s0");
  EXPECT_EQ(Setting(kSettingAgoraSpeakerPath), "");
  audio.StopCheck();
}

TEST_F(NimDetectTest, TheCheckOwnsDevicesBesideACall) {
  ASSERT_TRUE(detect_.SetMicrophoneDevice({"Mic 1", "m1"}));
  EXPECT_EQ(Setting(kSettingMicphonePath), "m1");
  EXPECT_EQ(manager()->OwnerMask(0), uint32_t(nim_comp::kOwnerDeviceCheck));
  int index = -1;
  std::string path;
  ASSERT_TRUE(manager()->GetDefaultDevice(index, path, 0));
  EXPECT_EQ(path, "m1");
  detect_.StopMicrophone();
  EXPECT_EQ(manager()->OwnerMask(0), 0u);

  // A call holds the camera: the check's end leaves it running.
  manager()->StartDevice(3, "c1", nim_comp::kOwnerLessonChannel);
  ASSERT_TRUE(detect_.SetCameraDevice({"Cam 1", "c1"}, 0));
  detect_.StopCamera();
  EXPECT_EQ(manager()->OwnerMask(3), uint32_t(nim_comp::kOwnerLessonChannel));
  EXPECT_EQ(Setting(kSettingCameraPath), "c1");

  // An id the SDK does not know is still saved; an empty one is refused.
  EXPECT_TRUE(detect_.SetSpeakerDevice({"Old", "s-unplugged"}));
  EXPECT_EQ(detect_.GetSavedSpeaker(), "s-unplugged");
  detect_.StopSpeaker();
  for (bool ok : {detect_.SetMicrophoneDevice({"x", ""}), detect_.SetSpeakerDevice({"x", ""}),
                  detect_.SetCameraDevice({"x", ""}, 1)})
    EXPECT_FALSE(ok);
  EXPECT_EQ(Setting(kSettingMicphonePath), "m1");
  for (const char* key : {kSettingAgoraMicphonePath, kSettingAgoraSpeakerPath, kSettingAgoraCameraPath})
    EXPECT_EQ(Setting(key), "") << key;
}

TEST_F(NimDetectTest, VolumesGoToTheSdkAndTheSystem) {
  EXPECT_TRUE(detect_.SetMicrophoneVolume(200));
  EXPECT_EQ(detect_.GetMicrophoneVolume(), 200);
  EXPECT_EQ(detect_.GetSpeakerVolume(), 200);
  EXPECT_TRUE(detect_.SetMicrophoneVolume(300));  // the top, not 300 - 256
  EXPECT_EQ(detect_.GetMicrophoneVolume(), 255);
  EXPECT_FALSE(detect_.SetMicrophoneVolume(-1));
  EXPECT_EQ(detect_.GetMicrophoneVolume(), 255);

  // The speaker volume is the system's, in percent.
  EXPECT_TRUE(detect_.SetSpeakerVolume(57));
  EXPECT_TRUE(detect_.SetSpeakerVolume(120));
  EXPECT_FALSE(detect_.SetSpeakerVolume(-1));
  EXPECT_EQ(levels_, (std::vector<double>{0.57, 1.0}));
}

// The level of the captured audio reaches the microphone page on the UI thread.
TEST_F(NimDetectTest, TheMicrophoneLevelComesFromTheCapturedAudio) {
  // 16-bit samples of magnitude 99: mean 99, level 20·log10(100) = 40.
  std::string pcm;
  for (int i = 0; i < 160; ++i) {
    const int16_t sample = i % 2 ? 99 : -99;
    pcm.push_back(char(sample & 0xFF));
    pcm.push_back(char((sample >> 8) & 0xFF));
  }
  Sim::Get<decltype(&nim_sim_set_capture_pcm)>("nim_sim_set_capture_pcm")(pcm.data(),
                                                                          unsigned(pcm.size()));
  auto micro = std::make_unique<NimMicroBackend>(&detect_);
  QSignalSpy levels(micro.get(), &NimMicroBackend::SignalChangeMicroVolume);
  micro->ReloadDevices();
  ASSERT_TRUE(testenv::SpinUntil([&] { return levels.size() > 0; }));
  EXPECT_EQ(levels[0][0].toInt(), 40);
  micro->StopCheck();
  micro.reset();
  Sim::Get<decltype(&nim_sim_set_capture_pcm)>("nim_sim_set_capture_pcm")(nullptr, 0);
}

// The in-lesson popup holds the microphone (and, on its camera tab, the camera) beside the
// lesson; closing it with its close button ends only the check's holds, so the lesson's
// devices run on, and once the lesson ends its devices too nothing holds them.
TEST_F(NimDetectTest, ThePopupEndsOnlyItsOwnHoldsWhenItCloses) {
  SetClientContactTelRequesterForTesting([](const ClientContactTelCallback&) {});
  const uint32_t lesson = nim_comp::kOwnerLessonChannel;
  for (const popupdriver::Tab& tab : popupdriver::kHoldingTabs) {
    SCOPED_TRACE(tab.name);
    manager()->StartDevice(0, "m0", lesson);
    manager()->StartDevice(3, "c0", lesson);
    DeviceDetectPopFormEx* popup = popupdriver::Open(kDeviceEngineNim, nullptr, nullptr);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(manager()->OwnerMask(0), lesson | nim_comp::kOwnerDeviceCheck);
    popupdriver::ClickTab(popup, tab.index);
    if (tab.index == 2) {
      EXPECT_EQ(manager()->OwnerMask(3), lesson | nim_comp::kOwnerDeviceCheck);
    }
    ASSERT_TRUE(popupdriver::Close(popup));
    EXPECT_EQ(manager()->OwnerMask(0), lesson) << "the lesson's microphone survives";
    EXPECT_EQ(manager()->OwnerMask(3), lesson) << "the lesson's camera survives";

    // The lesson ends: nothing holds the devices any more.
    manager()->EndDevice(0, lesson, false);
    manager()->EndDevice(3, lesson, false);
    EXPECT_EQ(manager()->OwnerMask(0), 0u);
    EXPECT_EQ(manager()->OwnerMask(3), 0u);
  }
  SetClientContactTelRequesterForTesting(nullptr);
}

// The camera tab of the settings page paints the stand-in's moving camera picture into
// its preview at each paint tick of the replaceable clock.
// The camera page's idle preview is painted at the screen's density, its camera sign
// drawn at the pixels it covers (the binary runs at a scale of two as well).
TEST_F(NimDetectTest, TheCamerasIdlePreviewIsPaintedAtTheScreensDensity) {
  SetClientContactTelRequesterForTesting([](const ClientContactTelCallback&) {});
  MainDeviceSettingFormEx page(nullptr, kCheckInSettings, kDeviceEngineNim);
  page.show();
  QLabel* preview = page.video_page()->preview();
  const QPixmap idle = preview->pixmap(Qt::ReturnByValue);
  ASSERT_FALSE(idle.isNull());
  EXPECT_EQ(idle.devicePixelRatioF(), preview->devicePixelRatioF());
}

TEST_F(NimDetectTest, TheCameraTabPaintsTheCamerasMovingPicture) {
  SetClientContactTelRequesterForTesting([](const ClientContactTelCallback&) {});
  NimVChat::SetVideoDataCb(true, &nim_comp::VChatCallback::OnCaptureVideoData);
  uitest::ManualClock clock;
  manager()->frame_cache().Clear();
  {
    MainDeviceSettingFormEx page(nullptr, kCheckInSettings, kDeviceEngineNim);
    page.show();
    page.StartDetect();
    page.RestartPageTest();
    VideoSettingFormEx* camera = page.video_page();
    const QImage idle = camera->preview()->grab().toImage();
    QTest::mouseClick(page.tab_button(2), Qt::LeftButton);
    ASSERT_TRUE(camera->IsPainting());
    // A frame newer than `stamp` is in the cache (the camera sends on its own thread).
    auto newer_than = [&](int64_t stamp) {
      return testenv::SpinUntil([&] {
        std::vector<uint8_t> probe(64 * 64 * 4);
        int64_t seen = stamp;
        int w = 64, h = 64;
        return manager()->frame_cache().GetScaledFrame("", seen, probe.data(), probe.size(), w,
                                                       h, false, true);
      });
    };
    ASSERT_TRUE(newer_than(0));
    clock.Advance(VideoSettingFormEx::kPaintIntervalMs);
    const int64_t first_stamp = camera->last_frame_stamp();
    ASSERT_GT(first_stamp, 0);
    const QImage first = camera->preview()->grab().toImage();
    EXPECT_NE(first, idle);

    // Frames are stamped with the clock: past the painted one, later frames are newer.
    clock.Advance(1);
    ASSERT_TRUE(newer_than(first_stamp));
    clock.Advance(VideoSettingFormEx::kPaintIntervalMs);
    EXPECT_GT(camera->last_frame_stamp(), first_stamp);
    EXPECT_NE(camera->preview()->grab().toImage(), first) << "the picture moves";

    page.StopDeviceCheck();
    EXPECT_FALSE(camera->IsPainting());
    EXPECT_EQ(camera->preview()->grab().toImage(), idle);
    EXPECT_EQ(manager()->OwnerMask(3), 0u);
  }
  NimVChat::SetVideoDataCb(true, nullptr);
  manager()->frame_cache().Clear();
  SetClientContactTelRequesterForTesting(nullptr);
}

}  // namespace
