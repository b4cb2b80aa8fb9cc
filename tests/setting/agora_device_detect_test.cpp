#include "setting/agora_device_detect.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <memory>

#include "agora/ag_engine.h"
#include "agora/agora_device_manager.h"
#include "agora/agora_video.h"
#include "agora_test_support.h"
#include "channel/agora_chat_channel.h"
#include "common/global_setting.h"
#include "device_popup_driver.h"
#include "setting/agora_micro_backend.h"
#include "setting/agora_micro_setting_form_ex.h"
#include "setting/audio_backend.h"
#include "setting/audio_setting_form_ex.h"
#include "setting/client_contact_tel.h"
#include "setting/main_device_setting_form_ex.h"
#include "setting/video_setting_form_ex.h"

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
    CloseDeviceDetectPopForm();
    SetClientContactTelRequesterForTesting(nullptr);
    AgoraDeviceDetect::SetLessonOpenQuery(nullptr);
    AgoraDeviceManager::GetInstance()->ReleaseDevices();
    RtcTest::TearDown();
  }
  // The device pages without the service number's request.
  static void NoServiceNumber() {
    SetClientContactTelRequesterForTesting([](const ClientContactTelCallback&) {});
  }
  static void ClickTab(MainDeviceSettingFormEx& page, int index) {
    QTest::mouseClick(page.tab_button(index), Qt::LeftButton);
  }
  // The last value the engine received for a volume setter.
  static std::string LastVolume(const char* op) {
    std::string last;
    for (const auto& call : agora_rtc_sim::Calls())
      if (call.op == op && !call.args.empty()) last = call.args[0];
    return last;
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

// The settings page's check made the set; a lesson that opens its devices meanwhile
// deletes that set and makes its own. Every later tab click, device choice and slider
// move works on the lesson's set, and the check's stop leaves that set to the lesson.
TEST_F(AgoraDetectTest, ASettingsCheckGoesOnOverTheSetALessonMakesMeanwhile) {
  NoServiceNumber();
  bool lesson_open = false;
  AgoraDeviceDetect::SetLessonOpenQuery([&] { return lesson_open; });
  MainDeviceSettingFormEx page(nullptr, kCheckInSettings, kDeviceEngineAgora);
  page.show();
  page.StartDetect();
  page.RestartPageTest();
  ASSERT_NE(manager()->GetDevices(), nullptr);
  const uint64_t check_set = manager()->devices_serial();
  ASSERT_TRUE(agora_rtc_sim::RecordingTestRunning()) << "the microphone page tests at once";

  // The lesson opens its devices the way every lesson does.
  lesson_open = true;
  AgoraChatChannel lesson(0);
  lesson.OpenDevices(0, "spk-1", "mic-1");
  ASSERT_NE(manager()->devices_serial(), check_set);
  const uint64_t lesson_set = manager()->devices_serial();
  // The check reads the lesson's set, not the one it made: the two never share an
  // address, so a kept pointer to the freed set shows here without a sanitizer.
  auto* check = dynamic_cast<AgoraDeviceDetect*>(page.detect());
  ASSERT_NE(check, nullptr);
  auto reads_lesson_set = [&] { return check->Devices() == manager()->GetDevices(); };
  EXPECT_TRUE(reads_lesson_set());

  ClickTab(page, 1);
  QComboBox* speakers = page.audio_page()->combo();
  ASSERT_EQ(speakers->count(), 2);
  EXPECT_EQ(speakers->currentIndex(), 1) << "the lesson's speaker is the current one";
  speakers->setFocus();
  QTest::keyClick(speakers, Qt::Key_Up);
  EXPECT_EQ(agora_rtc_sim::CurrentDevice(agora_rtc_sim::kPlayback), "spk-0");
  QSlider* volume = page.audio_page()->volume_slider();
  QTest::keyClick(volume, Qt::Key_End);
  EXPECT_EQ(LastVolume("setPlaybackDeviceVolume"), std::to_string(volume->maximum()));
  EXPECT_TRUE(reads_lesson_set());

  ClickTab(page, 0);
  QComboBox* microphones = page.agora_micro_page()->combo();
  ASSERT_EQ(microphones->count(), 2);
  QTest::keyClick(microphones, Qt::Key_Up);
  EXPECT_EQ(agora_rtc_sim::CurrentDevice(agora_rtc_sim::kRecording), "mic-0");
  QTest::keyClick(page.agora_micro_page()->volume_slider(), Qt::Key_Home);
  EXPECT_EQ(LastVolume("setRecordingDeviceVolume"), "0");
  EXPECT_TRUE(reads_lesson_set());

  ClickTab(page, 2);
  EXPECT_EQ(page.video_page()->combo()->count(), 1);
  EXPECT_EQ(agora_rtc_sim::Canvases()[0], page.video_page()->preview()->winId());

  // The check ends what it started; the lesson keeps its set.
  page.StopDeviceCheck();
  EXPECT_FALSE(agora_rtc_sim::RecordingTestRunning());
  EXPECT_FALSE(agora_rtc_sim::Previewing());
  ASSERT_NE(manager()->GetDevices(), nullptr);
  EXPECT_EQ(manager()->devices_serial(), lesson_set);

  // The lesson ends and takes its set along; the page shown again finds no devices.
  lesson_open = false;
  manager()->ReleaseDevices();
  page.StartDetect();
  page.RestartPageTest();
  const uint64_t second_check = manager()->devices_serial();
  EXPECT_NE(second_check, lesson_set) << "outside a lesson the check makes a set again";
  ClickTab(page, 1);
  EXPECT_EQ(page.audio_page()->combo()->count(), 2);
  page.StopDeviceCheck();
  EXPECT_EQ(manager()->GetDevices(), nullptr);
}

// The in-lesson popup, on its camera tab, closed with its close button: the check's
// microphone test ends, the lesson's picture goes back to the lesson's window, and the
// lesson's set stays.
TEST_F(AgoraDetectTest, ThePopupGivesTheLessonItsDevicesBackWhenItCloses) {
  NoServiceNumber();
  manager()->SetEngineMode(1);
  AgoraChatChannel lesson(0);
  lesson.OpenDevices(0, "spk-0", "mic-0");
  const uint64_t lesson_set = manager()->devices_serial();
  QWidget lesson_window;
  lesson_window.resize(160, 120);
  lesson_window.show();
  const WId lesson_video = lesson_window.winId();
  ASSERT_TRUE(lesson.ShowLocalVideo(lesson_video));
  ASSERT_EQ(agora_rtc_sim::Canvases()[0], lesson_video);

  for (const popupdriver::Tab& tab : popupdriver::kHoldingTabs) {
    SCOPED_TRACE(tab.name);
    int closed = 0;
    DeviceDetectPopFormEx* popup =
        popupdriver::Open(kDeviceEngineAgora, [&] { ++closed; }, &lesson_window);
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(agora_rtc_sim::RecordingTestRunning());
    popupdriver::ClickTab(popup, tab.index);
    if (tab.index == 2) {
      EXPECT_EQ(agora_rtc_sim::Canvases()[0], popup->dialog()->video_page()->preview()->winId());
    }
    ASSERT_TRUE(popupdriver::Close(popup));
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(agora_rtc_sim::RecordingTestRunning()) << "the check's test ended";
    EXPECT_EQ(agora_rtc_sim::Canvases()[0], lesson_video) << "the lesson's picture is back";
    EXPECT_TRUE(agora_rtc_sim::Previewing());
    EXPECT_EQ(manager()->devices_serial(), lesson_set);
    ASSERT_NE(manager()->GetDevices(), nullptr);
  }
}

// The settings page's camera tab takes the lesson's picture from the lesson's view; what
// the lesson does meanwhile decides where the picture goes when the tab is left. It goes
// back to the view while the view exists; a view that closed gets nothing, and with no one
// to show it the camera ends; a picture the lesson has taken into a view of its own again
// stays there. The engine never draws into a window that is gone.
TEST_F(AgoraDetectTest, TheCameraTabGivesThePictureBackOnlyToAViewThatStillExists) {
  NoServiceNumber();
  manager()->SetEngineMode(1);
  AgoraChatChannel lesson(0);
  lesson.OpenDevices(0, "spk-0", "mic-0");
  enum Meanwhile { kNothing, kTheViewCloses, kTheLessonShowsItInANewView };
  const struct {
    const char* name;
    Meanwhile meanwhile;
  } cases[] = {{"the view waits for it", kNothing},
               {"the view closes", kTheViewCloses},
               {"the lesson shows it in a new view", kTheLessonShowsItInANewView}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto view = std::make_unique<QWidget>();
    view->resize(160, 120);
    view->show();
    const WId first = view->winId();
    ASSERT_TRUE(lesson.ShowLocalVideo(first));
    MainDeviceSettingFormEx page(nullptr, kCheckInSettings, kDeviceEngineAgora);
    page.show();
    page.StartDetect();
    page.RestartPageTest();
    ClickTab(page, 2);
    ASSERT_EQ(agora_rtc_sim::Canvases()[0], page.video_page()->preview()->winId());

    QWidget other;
    other.resize(160, 120);
    other.show();
    if (c.meanwhile == kTheViewCloses) view.reset();
    if (c.meanwhile == kTheLessonShowsItInANewView) ASSERT_TRUE(lesson.ShowLocalVideo(other.winId()));
    ClickTab(page, 0);
    switch (c.meanwhile) {
      case kNothing:
        EXPECT_EQ(agora_rtc_sim::Canvases()[0], first);
        EXPECT_TRUE(agora_rtc_sim::Previewing());
        break;
      case kTheViewCloses:
        EXPECT_NE(agora_rtc_sim::Canvases()[0], first) << "the engine draws into the closed view";
        EXPECT_FALSE(agora_rtc_sim::Previewing()) << "no one shows the picture, yet the camera is on";
        break;
      case kTheLessonShowsItInANewView:
        EXPECT_EQ(agora_rtc_sim::Canvases()[0], other.winId()) << "the lesson's new view lost its picture";
        EXPECT_TRUE(agora_rtc_sim::Previewing());
        break;
    }
    page.StopDeviceCheck();
  }
}

// Waits until the stand-in has painted a newer frame into `view` than the `after`-th.
bool NewerFrame(QWidget* view, int after) {
  return testenv::SpinUntil(
      [&] { return agora_rtc_sim::RenderedFrames(view->winId()) > after; });
}

// The camera tab of the settings page shows the engine's moving picture in its preview,
// and the placeholder again once the check stops.
TEST_F(AgoraDetectTest, TheCameraTabShowsTheEnginesMovingPicture) {
  NoServiceNumber();
  MainDeviceSettingFormEx page(nullptr, kCheckInSettings, kDeviceEngineAgora);
  page.show();
  page.StartDetect();
  page.RestartPageTest();
  QLabel* preview = page.video_page()->preview();
  const QImage idle = preview->grab().toImage();

  ClickTab(page, 2);
  ASSERT_TRUE(NewerFrame(preview, 0));
  const QImage first = preview->grab().toImage();
  EXPECT_NE(first, idle);
  const int painted = agora_rtc_sim::RenderedFrames(preview->winId());
  ASSERT_TRUE(NewerFrame(preview, painted));
  const QImage later = preview->grab().toImage();
  EXPECT_NE(later, first) << "the picture moves";
  // A picture, not a fill: its corners differ.
  EXPECT_NE(later.pixel(0, 0), later.pixel(later.width() - 1, later.height() - 1));

  page.StopDeviceCheck();
  ASSERT_TRUE(testenv::SpinUntil([&] { return agora_rtc_sim::RenderedFrames(preview->winId()) == 0; }));
  EXPECT_EQ(preview->grab().toImage(), idle);
}

// The lesson's own window and the student's window, as the lesson's channel sets them up:
// the local picture while the preview runs, the student's while in the channel.
TEST_F(AgoraDetectTest, TheLessonsVideoWindowsShowTheEnginesPictures) {
  manager()->SetEngineMode(1);
  auto lesson = std::make_shared<AgoraChatChannel>(0);
  lesson->OpenDevices(0, "spk-0", "mic-0");
  QWidget own, student;
  for (QWidget* window : {&own, &student}) {
    window->resize(160, 120);
    window->show();
  }
  const QImage blank = student.grab().toImage();
  ASSERT_TRUE(lesson->ShowLocalVideo(own.winId()));
  lesson->ShowRemoteVideo(student.winId(), 4242);
  ASSERT_TRUE(NewerFrame(&own, 0));
  EXPECT_EQ(agora_rtc_sim::RenderedFrames(student.winId()), 0) << "not in a channel yet";

  lesson->JoinChannel(nullptr, 7, "lesson-1", "key");
  ASSERT_TRUE(NewerFrame(&student, 0));
  const QImage own_picture = own.grab().toImage();
  const QImage student_picture = student.grab().toImage();
  EXPECT_NE(student_picture, blank);
  EXPECT_NE(own_picture, student_picture) << "each user's picture is its own";

  // Leaving stops the preview too: both windows show their own content again.
  lesson->LeaveChannel();
  ASSERT_TRUE(testenv::SpinUntil([&] {
    return agora_rtc_sim::RenderedFrames(student.winId()) == 0 &&
           agora_rtc_sim::RenderedFrames(own.winId()) == 0;
  }));
  EXPECT_EQ(student.grab().toImage(), blank);
}

}  // namespace
