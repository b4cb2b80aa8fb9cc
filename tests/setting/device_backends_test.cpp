/*
 * Runs the device backends over a fake detection and checks which device calls, signals and toasts
 * come out. Two table tests cover the listing functions on their own: which entry is restored, and
 * whether a reload found something new. The fixture tests then drive a backend, empty the fake's
 * call log with Take() and compare it as a whole sequence, so a missing, extra or reordered call
 * fails. Expected calls therefore depend on what earlier steps in the same test have already
 * taken. The last test uses real task threads to follow a volume level from the callback manager
 * to the backend's signal.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <memory>

#include "agora/ag_device_cb_manager.h"
#include "base/base_thread_manager.h"
#include "base/q_thread_manager.h"
#include "base/waitable_event.h"
#include "fake_device_detect.h"
#include "setting/agora_micro_backend.h"
#include "setting/audio_backend.h"
#include "setting/device_listing.h"
#include "setting/nim_micro_backend.h"
#include "setting/video_backend.h"
#include "ui/s_toast.h"
#include "widget_test_util.h"

namespace {

using settingtest::FakeDetect;
using Calls = std::vector<std::string>;

// Gives each id a different display name ("a" becomes "name of a"), so an expectation shows
// whether the code passed on the id or the name.
std::vector<DeviceEntry> Devices(std::initializer_list<const char*> ids) {
  std::vector<DeviceEntry> list;
  for (const char* id : ids) list.push_back({std::string("name of ") + id, id});
  return list;
}

TEST(DeviceListingTest, RestoresTheSavedDeviceElseTheEnginesCurrentOne) {
  struct Case {
    const char* name;
    std::vector<DeviceEntry> list;
    std::string saved;
    DeviceChoice current;
    int expected;
    // True when the saved id can't be used and the current device has to be asked for.
    bool asks_engine;
  };
  // A current device counts only if its index lies in the list and the entry there has its id: {1,
  // "b"} in a, b gives 1, while {0, "b"} gives -1 although b is listed. An empty id never matches,
  // even against an entry whose id is also empty.
  const Case cases[] = {
      {"saved", Devices({"a", "b", "c"}), "b", {0, "a"}, 1, false},
      {"duplicates: the last wins", Devices({"a", "b", "a"}), "a", {}, 2, false},
      {"saved gone: the current device", Devices({"a", "b"}), "gone", {1, "b"}, 1, true},
      {"nothing saved: the current device", Devices({"a", "b"}), "", {0, "a"}, 0, true},
      {"current at another index", Devices({"a", "b"}), "", {0, "b"}, -1, true},
      {"current past the list", Devices({"a", "b"}), "", {2, "b"}, -1, true},
      {"current negative", Devices({"a", "b"}), "", {-1, "a"}, -1, true},
      {"no current device", Devices({"a", "b"}), "", {0, ""}, -1, true},
      {"an empty id is never a saved choice", {{"nameless", ""}}, "", {0, ""}, -1, true},
      {"empty list", {}, "a", {0, "a"}, -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool asked = false;
    // The current device is passed as a callback, so a lookup that finds the saved id never has to
    // query the engine; the flag records whether the callback ran.
    EXPECT_EQ(FindRestoredDevice(c.list, c.saved,
                                 [&] {
                                   asked = true;
                                   return c.current;
                                 }),
              c.expected);
    EXPECT_EQ(asked, c.asks_engine);
  }
}

TEST(DeviceListingTest, OnlyADeviceThatWasNotThereBeforeIsNews) {
  struct Case {
    const char* name;
    std::vector<DeviceEntry> previous, loaded;
    bool news;
  };
  // Order doesn't matter and removal is no news. An unknown id is news even at equal length (a, b
  // to a, c), and so is a longer list without unknown ids (a to a, a).
  const Case cases[] = {
      {"same devices", Devices({"a", "b"}), Devices({"b", "a"}), false},
      {"plugged in", Devices({"a"}), Devices({"a", "b"}), true},
      {"swapped for another", Devices({"a", "b"}), Devices({"a", "c"}), true},
      {"unplugged", Devices({"a", "b"}), Devices({"a"}), false},
      {"first listing", {}, Devices({"a"}), true},
      {"nothing at all", {}, {}, false},
      {"one more entry with a known id", Devices({"a"}), Devices({"a", "a"}), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HasNewDevice(c.previous, c.loaded), c.news);
  }
}

class BackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    detect_.microphones = Devices({"m0", "m1"});
    detect_.speakers = Devices({"s0", "s1", "s2"});
    detect_.cameras = Devices({"c0"});
    // The toast is one shared instance, so one still showing from an earlier test would be read as
    // this test's message.
    if (SToast::Instance()->isVisible()) SToast::Instance()->fadeInAnimationFinished();
  }
  // Returns an empty string while no toast is visible, so isEmpty() in the tests means that
  // nothing was announced.
  static QString Toast() {
    return SToast::Instance()->isVisible() ? SToast::Instance()->message() : QString();
  }

  uitest::ManualClock clock_;
  FakeDetect detect_;
};

// The microphone pages of both engines: list, restore, apply the remembered volume.
TEST_F(BackendTest, MicrophoneBackendsRestoreTheSavedDeviceAndKeepTheirVolume) {
  detect_.saved_microphone = "m1";
  AgoraMicroBackend agora(&detect_);
  NimMicroBackend nim(&detect_);
  QSignalSpy agora_lists(&agora, &AgoraMicroBackend::SignalAllDevices);
  QSignalSpy nim_lists(&nim, &NimMicroBackend::SignalAllDevices);

  agora.ReloadDevices(false);
  // The order matters: the running check stops before the listing, and the volume follows the
  // device it is meant for. 120 is the volume in use until SlotSetMicroVolume changes it. Both
  // engines must produce this same sequence.
  const Calls listing{"StopMicrophone", "GetMicrophoneList", "GetSavedMicrophone",
                      "SetMicrophoneDevice:m1", "SetMicrophoneVolume:120"};
  EXPECT_EQ(detect_.Take(), listing);
  ASSERT_EQ(agora_lists.size(), 1);
  EXPECT_EQ(agora_lists[0][0].toStringList(), (QStringList{"name of m0", "name of m1"}));
  EXPECT_EQ(agora_lists[0][1].toInt(), 1);
  nim.ReloadDevices();
  EXPECT_EQ(detect_.Take(), listing);
  ASSERT_EQ(nim_lists.size(), 1);

  // Listed already: LoadDevices does nothing until the check stops.
  agora.LoadDevices(false);
  nim.LoadDevices();
  EXPECT_TRUE(detect_.Take().empty());
  agora.StopCheck();
  EXPECT_EQ(detect_.Take(), Calls{"StopMicrophone"});
  agora.LoadDevices(false);
  // The microphone was already stopped by StopCheck, so the same sequence is expected without its
  // first call.
  EXPECT_EQ(detect_.Take(), Calls(listing.begin() + 1, listing.end()));

  // The teacher's volume is applied after every device change and every listing.
  agora.SlotSetMicroVolume(80);
  agora.SlotOnComboMicroIndexChanged(0);
  // Two microphones are listed, so only 0 and 1 are valid. The other indexes must leave no trace,
  // not even a repeated volume call.
  for (int bad : {-1, 2, 100}) agora.SlotOnComboMicroIndexChanged(bad);
  EXPECT_EQ(detect_.Take(),
            (Calls{"SetMicrophoneVolume:80", "SetMicrophoneDevice:m0", "SetMicrophoneVolume:80"}));
  agora.ReloadDevices(false);
  EXPECT_EQ(detect_.Take().back(), "SetMicrophoneVolume:80");
}

TEST_F(BackendTest, NothingRestoredMeansMinusOneAndNoDeviceSet) {
  detect_.current_speaker = {5, "s0"};  // not at its index
  AudioBackend audio(&detect_);
  QSignalSpy lists(&audio, &AudioBackend::SignalAllDevices);
  audio.ReloadDevices(false);
  // Neither the saved nor the default speaker can be used, since index 5 is past the three
  // entries, so the sequence ends without a SetSpeakerDevice.
  EXPECT_EQ(detect_.Take(), (Calls{"StopTestSound", "StopSpeaker", "GetSpeakerList",
                                   "GetSavedSpeaker", "GetDefaultSpeaker"}));
  ASSERT_EQ(lists.size(), 1);
  EXPECT_EQ(lists[0][1].toInt(), -1);
  EXPECT_TRUE(audio.selected_device().id.empty());

  // The engine's current device at its index is restored, and becomes the test sound's.
  detect_.current_speaker = {2, "s2"};
  audio.ReloadDevices(false);
  EXPECT_EQ(detect_.Take().back(), "SetSpeakerDevice:s2");
  EXPECT_EQ(audio.selected_device().id, "s2");
  EXPECT_EQ(lists.last()[1].toInt(), 2);

  // A cleared combo box changes nothing.
  audio.SlotOnComboSpeakerIndexChanged(-1);
  EXPECT_TRUE(detect_.Take().empty());
  EXPECT_EQ(audio.selected_device().id, "s2");
  audio.SlotOnComboSpeakerIndexChanged(0);
  EXPECT_EQ(detect_.Take(), Calls{"SetSpeakerDevice:s0"});
  audio.PlayTestSound(7);
  // The record carries the 7 passed in and the name of the chosen speaker, not its id.
  EXPECT_EQ(detect_.Take(), Calls{"PlayTestSound:120@7:name of s0"});
}

// A reload the teacher asked for says whether it found a new device.
TEST_F(BackendTest, AReloadAnnouncesNewDevices) {
  VideoBackend video(&detect_);
  // Sets the list that the next reload is compared with; false keeps it silent.
  video.StartCheck(3, false);
  EXPECT_TRUE(Toast().isEmpty());
  video.StartCheck(3, true);
  EXPECT_EQ(Toast(), QString("未发现新的设备"));
  detect_.cameras = Devices({"c0", "c1"});
  video.StartCheck(3, true);
  EXPECT_EQ(Toast(), QString("重新加载成功"));
  detect_.cameras = Devices({"c1"});
  video.StartCheck(3, true);
  EXPECT_EQ(Toast(), QString("未发现新的设备"));
  // The camera gets the preview window.
  detect_.Take();
  // The latest listing holds only c1, so index 0 now means c1, and 3 is the window passed to
  // StartCheck.
  video.SlotOnComboCameraIndexChanged(0);
  EXPECT_EQ(detect_.Take(), Calls{"SetCameraDevice:c1@3"});
}

TEST_F(BackendTest, TheCameraCheckNeedsAPreviewWindow) {
  VideoBackend video(&detect_);
  QSignalSpy lists(&video, &VideoBackend::SignalAllDevices);
  // Window 0 ends the call before anything happens: no device call, no list signal and no toast,
  // although a reload was asked for.
  video.StartCheck(0, true);
  EXPECT_TRUE(detect_.Take().empty());
  EXPECT_EQ(lists.size(), 0);
  EXPECT_TRUE(Toast().isEmpty());
  detect_.saved_camera = "c0";
  video.StartCheck(9, false);
  EXPECT_EQ(detect_.Take(), (Calls{"StopCamera", "GetCameraList", "GetSavedCamera", "SetCameraDevice:c0@9"}));
  video.StopCheck();
  EXPECT_EQ(detect_.Take(), Calls{"StopCamera"});
}

// One restartable stop timer: a second play 4 s after the first plays its full 6 s.
TEST_F(BackendTest, TheTestSoundStopsSixSecondsAfterTheLatestPlay) {
  AudioBackend audio(&detect_);
  QSignalSpy stops(&audio, &AudioBackend::SignalStopPlayMusic);
  audio.PlayTestSound(1);
  clock_.Advance(4000);
  audio.PlayTestSound(1);
  clock_.Advance(2500);  // the first play's 6 s are over
  EXPECT_EQ(stops.size(), 0);
  // The clock stands at 4000 + 2500 + 3499 = 9999 ms. The second play began at 4000, so its stop
  // is due at 10000, one millisecond later.
  clock_.Advance(3499);
  EXPECT_EQ(stops.size(), 0);
  clock_.Advance(1);
  EXPECT_EQ(stops.size(), 1);
  // No speaker was chosen, so the name after the last colon is empty. Two plays lead to a single
  // stop.
  EXPECT_EQ(detect_.Take(), (Calls{"PlayTestSound:120@1:", "PlayTestSound:120@1:", "StopTestSound"}));
  clock_.Advance(10000);
  EXPECT_EQ(stops.size(), 1);

  // A stop by the teacher or by the end of the check is the only one.
  audio.PlayTestSound(1);
  audio.SlotOnStopMusic();
  audio.PlayTestSound(1);
  audio.StopCheck();
  clock_.Advance(7000);
  // One stop from the timer, one from SlotOnStopMusic and one from StopCheck. Both explicit stops
  // cancel the timer, or the 7 s advance would add a fourth.
  EXPECT_EQ(stops.size(), 3);
  EXPECT_FALSE(audio.IsTestSoundTimerActive());
}

TEST_F(BackendTest, WithoutADetectNothingReachesADevice) {
  AgoraMicroBackend agora(nullptr);
  NimMicroBackend nim(nullptr);
  AudioBackend audio(nullptr);
  VideoBackend video(nullptr);
  QSignalSpy lists(&agora, &AgoraMicroBackend::SignalAllDevices);
  QSignalSpy stops(&audio, &AudioBackend::SignalStopPlayMusic);
  agora.ReloadDevices(true);
  nim.ReloadDevices();
  agora.SlotOnComboMicroIndexChanged(0);
  video.StartCheck(4, true);
  audio.SlotSetSpeakerVolume(90);
  EXPECT_EQ(audio.volume(), 0);
  // The signal is still emitted without a detection, so a page waiting for the end of the sound
  // hears of it.
  audio.SlotOnStopMusic();
  EXPECT_EQ(stops.size(), 1);
  EXPECT_EQ(lists.size(), 0);
  EXPECT_TRUE(Toast().isEmpty());
}

// The Agora level arrives on task thread 3 and reaches the page on the UI thread, until
// the backend is gone.
TEST(MicroLevelTest, AgoraLevelsReachThePageUntilTheBackendIsGone) {
  BaseThreadManager::GetInstance().StartThreads();
  FakeDetect detect;
  detect.microphones = Devices({"m0"});
  auto backend = std::make_unique<AgoraMicroBackend>(&detect);
  backend->ReloadDevices(false);
  backend->ReloadDevices(false);  // registered once
  std::vector<int> levels;
  QObject::connect(backend.get(), &AgoraMicroBackend::SignalChangeMicroVolume,
                   [&](int level) { levels.push_back(level); });
  // Blocks until the notification has been made on the task thread. That keeps the levels in order
  // and keeps the captured locals alive while the task uses them.
  auto notify = [](int level) {
    WaitableEvent done(true, false);
    PostTask(kThreadUiHelper, [&] {
      AgDeviceCbManager::GetInstance()->NotifyAudioVolume(level);
      done.Signal();
    });
    done.Wait();
  };
  notify(77);
  notify(12);
  EXPECT_TRUE(uitest::WaitUntil([&] { return levels.size() >= 2; }));
  // A second registration by the repeated reload would show up here as a doubled 77.
  EXPECT_EQ(levels, (std::vector<int>{77, 12}));
  backend.reset();
  notify(5);
  // Gives a level queued for this thread the chance to arrive, so the unchanged count means it was
  // dropped and not merely late.
  QCoreApplication::processEvents();
  EXPECT_EQ(levels.size(), 2u);
  BaseThreadManager::GetInstance().StopThreads();
}

}  // namespace
