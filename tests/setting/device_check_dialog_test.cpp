// The device-check dialog, its pages, the popup and the settings page over a recording
// detection: which device calls a check makes and in which order, what the lists show,
// and that nothing reaches a detection after it was replaced.

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "common/meta_types.h"
#include "recording_device_detect.h"
#include "setting/about_form_ex.h"
#include "setting/agora_micro_setting_form_ex.h"
#include "setting/audio_setting_form_ex.h"
#include "setting/client_contact_tel.h"
#include "setting/device_detect_pop_form_ex.h"
#include "setting/main_device_setting_form_ex.h"
#include "setting/main_setting_form_ex.h"
#include "setting/nim_micro_setting_form_ex.h"
#include "setting/video_setting_form_ex.h"
#include "ui/widget_test_util.h"
#include "ui/window_registry.h"

namespace {

// Fixture that makes dialogs build recording detections. All of them write to the one log, so the
// order of calls can be checked even across a replaced detection. The device lists and saved ids
// are copied when a detection is created, so a test has to change them before it builds the
// dialog.
class DeviceCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    uitest::SetUpUi();
    RegisterMetaTypes();
    MainDeviceSettingFormEx::SetDetectFactoryForTesting([this](int in_lesson, int engine) {
      auto* detect = new RecordingDeviceDetect(&log);
      detect->microphones = microphones;
      detect->speakers = speakers;
      detect->cameras = cameras;
      detect->saved_microphone = saved_microphone;
      detect->saved_speaker = saved_speaker;
      // Written as engine, then lesson state, the reverse of the factory's parameter order.
      log.push_back("new detect " + std::to_string(engine) + "/" + std::to_string(in_lesson));
      // These pointers don't own anything: a detection replaced by an engine change is already
      // destroyed, so use older entries only for counting.
      detects.push_back(detect);
      return detect;
    });
    // Keeps the callbacks instead of asking for the number, so a test decides when the reply comes
    // and what it says, even after the dialog is gone.
    SetClientContactTelRequesterForTesting(
        [this](const ClientContactTelCallback& callback) { tel_requests.push_back(callback); });
  }
  // The popup has to be gone before the fixture is, because its detection writes to the fixture's
  // log and both hooks capture the fixture. Closing finishes later, hence the wait for the
  // registry entry to disappear.
  void TearDown() override {
    CloseDeviceDetectPopForm();
    uitest::WaitUntil([] { return !FindPopup(); });
    MainDeviceSettingFormEx::SetDetectFactoryForTesting(nullptr);
    SetClientContactTelRequesterForTesting(nullptr);
  }

  static BaseWindow* FindPopup() {
    return WindowRegistry::GetInstance()->GetWindow(L"DeviceDetectPopFormEx",
                                                    L"DeviceDetectPopFormEx");
  }
  // The calls since `from`, for order checks.
  std::vector<std::string> Since(size_t from) const {
    // A mark beyond the end, as after the log was cleared, gives an empty list instead of an
    // invalid range.
    return std::vector<std::string>(log.begin() + std::min(from, log.size()), log.end());
  }
  // Returns calls.size() when the call is missing. "A before B" then also holds if B never
  // happened, so a test that needs B must check separately that its index is below the size.
  static size_t IndexOf(const std::vector<std::string>& calls, const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) - calls.begin();
  }
  // Matches at the start of an entry only, so "SetMicrophoneDevice" counts the call for whichever
  // device it names, and "Get" counts the listing and lookup calls together.
  static size_t Count(const std::vector<std::string>& calls, const std::string& prefix) {
    return std::count_if(calls.begin(), calls.end(),
                         [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
  }
  // Maps names to positions: btn_micro is 0, btn_audio is 1, and whatever else is passed,
  // including a mistyped name, is 2, the camera tab.
  static void ClickTab(MainDeviceSettingFormEx& dialog, const char* name) {
    const int index = std::string(name) == "btn_micro" ? 0 : std::string(name) == "btn_audio" ? 1 : 2;
    dialog.tab_button(index)->click();
  }

  std::vector<DeviceEntry> microphones{{"内置麦克风", "m1"}, {"USB 麦克风", "m2"}, {"耳麦", "m3"}};
  std::vector<DeviceEntry> speakers{{"扬声器", "s1"}, {"耳机", "s2"}};
  std::vector<DeviceEntry> cameras{{"摄像头", "c1"}};
  // Empty means that nothing was saved.
  std::string saved_microphone, saved_speaker;
  std::vector<std::string> log;
  std::vector<RecordingDeviceDetect*> detects;
  std::vector<ClientContactTelCallback> tel_requests;
};

TEST_F(DeviceCheckTest, TheEngineTypeChoosesTheMicrophonePageAndTheCameraTimer) {
  struct Case {
    int engine;
    // Exactly one of the two microphone pages exists for an engine type; the other accessor
    // returns null. The camera page paints itself only for type 1.
    bool agora_page, nim_page, painting;
  } cases[] = {{0, true, false, false}, {1, false, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.engine);
    log.clear();
    MainDeviceSettingFormEx dialog(nullptr, 0, c.engine);
    EXPECT_EQ(dialog.agora_micro_page() != nullptr, c.agora_page);
    EXPECT_EQ(dialog.nim_micro_page() != nullptr, c.nim_page);
    EXPECT_EQ(Count(log, "Get"), 0u) << "construction lists nothing";
    dialog.StartDetect();
    dialog.RestartPageTest();
    ClickTab(dialog, "btn_vedio");
    EXPECT_EQ(dialog.video_page()->IsPainting(), c.painting);
    dialog.StopDeviceCheck();
    EXPECT_FALSE(dialog.video_page()->IsPainting());
  }
}

// Filling a list neither chooses nor saves a device: only the backend's restore sets one.
TEST_F(DeviceCheckTest, FillingTheListAppliesOnlyTheRestoredDevice) {
  struct Case {
    // An id no longer in the list behaves like no saved id: nothing is selected and no device is
    // set.
    const char* saved;
    int index;
    size_t setter_calls;
  } cases[] = {{"m2", 1, 1}, {"", -1, 0}, {"gone", -1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.saved);
    saved_microphone = c.saved;
    log.clear();
    MainDeviceSettingFormEx dialog(nullptr, 0, 0);
    dialog.StartDetect();
    dialog.RestartPageTest();
    QComboBox* combo = dialog.agora_micro_page()->combo();
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentIndex(), c.index);
    // Each item carries its position in the device list as data, so the third entry holds 2.
    EXPECT_EQ(combo->itemData(2).toInt(), 2);
    EXPECT_EQ(Count(log, "SetMicrophoneDevice"), c.setter_calls);
    if (c.setter_calls) {
      EXPECT_LT(IndexOf(log, "SetMicrophoneDevice m2"), log.size());
    }
    // The teacher's own choice goes through.
    combo->setCurrentIndex(2);
    EXPECT_EQ(log.back(), "SetMicrophoneDevice m3");
  }
}

TEST_F(DeviceCheckTest, EmptyListsShowTheirPlaceholders) {
  // Has to come before the dialogs are built, since each detection gets its own copy of the lists.
  microphones.clear();
  speakers.clear();
  MainDeviceSettingFormEx agora(nullptr, 0, 0);
  agora.StartDetect();
  agora.RestartPageTest();
  QComboBox* combo = agora.agora_micro_page()->combo();
  // The placeholder is a real, selected entry at index 0. Selecting it must not count as choosing
  // device 0, which the check for setter calls at the end covers.
  ASSERT_EQ(combo->count(), 1);
  EXPECT_EQ(combo->currentText(), QStringLiteral("未检测到麦克风设备"));
  EXPECT_EQ(combo->currentIndex(), 0);

  MainDeviceSettingFormEx nim(nullptr, 0, 1);
  nim.StartDetect();
  nim.RestartPageTest();
  EXPECT_EQ(nim.nim_micro_page()->speaker_combo()->currentText(),
            QStringLiteral("NIM_MICRO_SETTING_CHECKED_SPEAKER_FAIL"));
  // Both dialogs write to the same log, so one sum covers the two engines.
  EXPECT_EQ(Count(log, "SetMicrophoneDevice") + Count(log, "SetSpeakerDevice"), 0u);
}

TEST_F(DeviceCheckTest, SwitchingTabsStopsTheLeftPageBeforeStartingTheShownOne) {
  MainDeviceSettingFormEx dialog(nullptr, 0, 0);
  QSignalSpy switched(&dialog, &MainDeviceSettingFormEx::SignalCheckedButtonChanged);
  dialog.StartDetect();
  dialog.RestartPageTest();

  size_t mark = log.size();
  ClickTab(dialog, "btn_micro");
  EXPECT_EQ(switched.count(), 0) << "the selected tab again";
  EXPECT_TRUE(Since(mark).empty());

  ClickTab(dialog, "btn_vedio");
  ClickTab(dialog, "btn_micro");
  auto calls = Since(mark);
  // The old page releases its device before the new one lists. If GetCameraList were missing, its
  // index would be the size and this line would still pass.
  EXPECT_LT(IndexOf(calls, "StopMicrophone"), IndexOf(calls, "GetCameraList"));
  const size_t stop_camera = IndexOf(calls, "StopCamera");
  ASSERT_LT(stop_camera, calls.size());
  // Searches from StopCamera onwards, so only a microphone listing made after the camera stopped
  // can satisfy the check.
  const auto relist = std::find(calls.begin() + stop_camera, calls.end(), "GetMicrophoneList");
  EXPECT_NE(relist, calls.end()) << "the camera stops before the microphone lists again";
  // Three clicks, two signals: the click on the tab already selected isn't a change.
  EXPECT_EQ(switched.count(), 2);
  EXPECT_EQ(dialog.current_page_index(), 0);
  // The object name tells the selected tab (btn_text_3) from an unselected one (btn_text_4), so it
  // has to move along with the selection.
  EXPECT_EQ(dialog.tab_button(0)->objectName(), QString("btn_text_3"));
  EXPECT_EQ(dialog.tab_button(2)->objectName(), QString("btn_text_4"));
}

// Every stop ends the check's own tests; only outside a lesson does it end the detection
// too (inside one, the detection works on the lesson's devices).
TEST_F(DeviceCheckTest, StoppingEndsTheChecksTestsAndOutsideALessonTheDetection) {
  // 0 is outside a lesson; 1 and 2 both count as inside one.
  for (int in_lesson : {0, 1, 2}) {
    SCOPED_TRACE(in_lesson);
    MainDeviceSettingFormEx dialog(nullptr, in_lesson, 0);
    dialog.StartDetect();
    dialog.RestartPageTest();
    const size_t mark = log.size();
    dialog.StopDeviceCheck();
    auto calls = Since(mark);
    ASSERT_FALSE(calls.empty());
    EXPECT_LT(IndexOf(calls, "StopMicrophone"), IndexOf(calls, "StopCamera"));
    // Proves that StopCamera was really made. Together with the line above, StopMicrophone must
    // then be present too.
    EXPECT_LT(IndexOf(calls, "StopCamera"), calls.size());
    EXPECT_EQ(Count(calls, "StopDetect"), in_lesson == 0 ? 1u : 0u);
    if (in_lesson == 0) {
      // The detection ends last, after the pages have stopped their own tests on it.
      EXPECT_EQ(calls.back(), "StopDetect");
    }
  }
}

// Nothing may reach a detection after the engine changed: the pages and their backends
// are rebuilt over the new one.
TEST_F(DeviceCheckTest, ChangingTheEngineRebuildsThePagesOverTheNewDetection) {
  MainDeviceSettingFormEx dialog(nullptr, 1, 0);
  dialog.StartDetect();
  dialog.RestartPageTest();
  // QPointer turns null when its object is destroyed, so the checks below prove that the old pages
  // are deleted, not just replaced or hidden. No events are processed in between, so the deletion
  // has to happen inside SetEngineType.
  QPointer<AgoraMicroSettingFormEx> old_page = dialog.agora_micro_page();
  QPointer<AudioSettingFormEx> old_speaker = dialog.audio_page();

  dialog.SetEngineType(1, 1);
  EXPECT_TRUE(old_page.isNull());
  EXPECT_TRUE(old_speaker.isNull());
  ASSERT_NE(dialog.nim_micro_page(), nullptr);
  EXPECT_EQ(dialog.agora_micro_page(), nullptr);
  EXPECT_EQ(dialog.engine_type(), 1);
  // The detection logs this entry from its destructor, so finding it shows that the old one is
  // gone before the pages are used again.
  const size_t destroyed = IndexOf(log, "~detect");
  ASSERT_LT(destroyed, log.size());

  log.push_back("after");
  const size_t mark = log.size();
  // Visits the pages again over the new detection; a page or backend still holding the old pointer
  // would use a destroyed object here.
  dialog.StartDetect();
  dialog.RestartPageTest();
  ClickTab(dialog, "btn_audio");
  ClickTab(dialog, "btn_vedio");
  dialog.StopDeviceCheck();
  EXPECT_FALSE(Since(mark).empty());
  EXPECT_NE(dialog.detect(), nullptr);
  EXPECT_EQ(dialog.detect(), detects.back());

  // The same engine at the same place keeps detection and pages.
  QPointer<NimMicroSettingFormEx> nim_page = dialog.nim_micro_page();
  dialog.SetEngineType(1, 1);
  EXPECT_FALSE(nim_page.isNull());
  // One detection from the constructor and one from the change of engine; the repeated call adds
  // none.
  EXPECT_EQ(detects.size(), 2u);
}

TEST_F(DeviceCheckTest, TheServiceNumberIsShownWithEveryDigit) {
  // Long plain numbers are split into four digits, three digits and the rest, so 13812345678
  // becomes 1381-234-5678 and keeps its eleventh digit. A short number or one that already has
  // dashes stays as it is. With a code other than 0 the number is ignored and only the prefix is
  // shown.
  struct Case {
    int code;
    const char* tel;
    const char* shown;
  } cases[] = {
      {0, "4008123456", "客服：4008-123-456"},
      {0, "13812345678", "客服：1381-234-5678"},
      {0, "12345", "客服：12345"},
      {0, "400-812-3456", "客服：400-812-3456"},
      {0, "", "客服："},
      {1, "4008123456", "客服："},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tel);
    tel_requests.clear();
    MainDeviceSettingFormEx dialog(nullptr, 0, 0);
    ASSERT_EQ(tel_requests.size(), 1u);
    tel_requests[0](c.code, L"", c.tel, "");
    // The reply reaches the labels through a posted event, so without this the old text would
    // still be there.
    QCoreApplication::sendPostedEvents();
    for (QLabel* label : dialog.findChildren<QLabel*>("lb_service"))
      EXPECT_EQ(label->text(), QString::fromUtf8(c.shown));
    // Guards the loop above, which would pass without checking anything if no label were found.
    EXPECT_EQ(dialog.findChildren<QLabel*>("lb_service").size(), 3);
  }
  // A reply after the dialog is gone is dropped.
  tel_requests.clear();
  { MainDeviceSettingFormEx dialog(nullptr, 0, 0); }
  ASSERT_EQ(tel_requests.size(), 1u);
  // The callback outlives its dialog. There is nothing left to compare, so the test passes if the
  // reply and the event delivery touch no destroyed object.
  tel_requests[0](0, L"", "4008123456", "");
  QCoreApplication::sendPostedEvents();
}

TEST_F(DeviceCheckTest, TheTestSoundEndsAfterSixSecondsAndOnAnotherSpeaker) {
  // Declared before the dialog, so it is in place when the timer is made and is destroyed after
  // the dialog.
  uitest::ManualClock clock;
  // Set before the dialog is built so that the restore picks s1, whose name the play call below
  // records.
  saved_speaker = "s1";
  MainDeviceSettingFormEx dialog(nullptr, 0, 0);
  dialog.StartDetect();
  ClickTab(dialog, "btn_audio");
  AudioSettingFormEx* page = dialog.audio_page();
  page->play_button()->click();
  EXPECT_TRUE(page->IsPlaying());
  EXPECT_EQ(log.back(), "PlayTestSound 扬声器");
  clock.Advance(5999);
  EXPECT_TRUE(page->IsPlaying());
  clock.Advance(1);
  EXPECT_FALSE(page->IsPlaying());
  // The play button is back, so the sound can be started again, as the next step does.
  EXPECT_FALSE(page->play_button()->isHidden());

  page->play_button()->click();
  const size_t mark = log.size();
  page->combo()->setCurrentIndex(1);
  auto calls = Since(mark);
  EXPECT_FALSE(page->IsPlaying());
  // The sound ends on the old speaker before the device changes. The line after it proves that the
  // change was really made, because a missing call would pass this one.
  EXPECT_LT(IndexOf(calls, "StopTestSound"), IndexOf(calls, "SetSpeakerDevice s2"));
  EXPECT_LT(IndexOf(calls, "SetSpeakerDevice s2"), calls.size());
}

TEST_F(DeviceCheckTest, PopupModeShowsOkAndNumberNormalModeHidesThem) {
  MainDeviceSettingFormEx dialog(nullptr, 0, 0);
  // Counts with isHidden() because the dialog is never shown here: isVisible() would be false for
  // each widget, while isHidden() reflects only what was hidden explicitly.
  auto visible = [&](const char* name) {
    int shown = 0;
    for (QWidget* w : dialog.findChildren<QWidget*>(QLatin1String(name)))
      shown += !w->isHidden();
    return shown;
  };
  EXPECT_EQ(visible("lb_service"), 0);
  dialog.SetPopupMode(true);
  // One number label for each of the three pages.
  EXPECT_EQ(visible("lb_service"), 3);
  EXPECT_EQ(dialog.findChildren<QPushButton*>("btn_1001").size(), 3);
  dialog.SetPopupMode(false);
  EXPECT_EQ(visible("lb_service"), 0);
}

TEST_F(DeviceCheckTest, ThePopupIsReusedAndEveryClosePathRunsTheCallbackOnce) {
  int closed_first = 0, closed_second = 0;
  QWidget lesson_window;
  ShowDeviceDetectPopForm(1, 0, [&] { ++closed_first; }, &lesson_window);
  auto* popup = dynamic_cast<DeviceDetectPopFormEx*>(FindPopup());
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(popup->isWindow()) << "a window of its own over the lesson window";
  EXPECT_EQ(popup->size(), QSize(652, 522));
  EXPECT_GE(Count(log, "GetMicrophoneList"), 1u) << "the microphone page starts at once";

  const size_t mark = log.size();
  ShowDeviceDetectPopForm(1, 0, [&] { ++closed_second; }, nullptr);
  EXPECT_EQ(FindPopup(), popup) << "no second window";
  // Showing it again for the same engine only starts the detection; the running microphone page
  // isn't stopped or listed a second time.
  EXPECT_EQ(Since(mark), std::vector<std::string>{"StartDetect"});

  const size_t before_close = log.size();
  CloseDeviceDetectPopForm();
  // The callback has run by the time the close call returns, while the window itself leaves the
  // registry later, hence the wait below.
  EXPECT_EQ(closed_first, 1);
  EXPECT_EQ(closed_second, 0) << "the popup keeps its first callback";
  EXPECT_EQ(Count(Since(before_close), "StopDetect"), 0u) << "the lesson keeps its devices";
  EXPECT_EQ(Count(Since(before_close), "StopMicrophone"), 1u) << "the check's own test ends";
  EXPECT_TRUE(uitest::WaitUntil([] { return !FindPopup(); }));

  CloseDeviceDetectPopForm();  // none open: nothing
  EXPECT_EQ(closed_first, 1);

  // The OK button of a page closes through the same path.
  ShowDeviceDetectPopForm(2, 1, [&] { ++closed_second; }, nullptr);
  // Looked up again because the first popup is gone and its pointer must not be used any more.
  popup = dynamic_cast<DeviceDetectPopFormEx*>(FindPopup());
  ASSERT_NE(popup, nullptr);
  // Engine 1 was asked for, so the button belongs to the page of that engine.
  popup->dialog()->nim_micro_page()->frame().btn_ok->click();
  EXPECT_EQ(closed_second, 1);
  EXPECT_TRUE(uitest::WaitUntil([] { return !FindPopup(); }));
}

TEST_F(DeviceCheckTest, ThePopupShownForAnotherEngineListsOverTheNewDetection) {
  ShowDeviceDetectPopForm(1, 0, nullptr, nullptr);
  auto* popup = dynamic_cast<DeviceDetectPopFormEx*>(FindPopup());
  ASSERT_NE(popup, nullptr);
  ShowDeviceDetectPopForm(1, 1, nullptr, nullptr);
  MainDeviceSettingFormEx* dialog = popup->dialog();
  EXPECT_EQ(dialog->engine_type(), 1);
  ASSERT_NE(dialog->nim_micro_page(), nullptr);
  // The rebuilt page starts out empty, so three entries show that the popup restarted the page
  // test itself after the engine changed.
  EXPECT_EQ(dialog->nim_micro_page()->micro_combo()->count(), 3);
  EXPECT_EQ(detects.size(), 2u);
}

TEST_F(DeviceCheckTest, TheSettingsPageStartsAndStopsTheCheck) {
  MainSettingFormEx page;
  EXPECT_EQ(page.size(), QSize(800, 626));
  // No check has been started yet, so both requests come from construction alone.
  EXPECT_EQ(tel_requests.size(), 2u) << "the dialog's and the about page's, once each";
  EXPECT_EQ(page.device_dialog()->in_lesson(), 0);
  EXPECT_EQ(page.device_dialog()->engine_type(), 0);

  page.StartDeviceCheck();
  ASSERT_GE(log.size(), 2u);
  EXPECT_LT(IndexOf(log, "StartDetect"), IndexOf(log, "GetMicrophoneList"));
  const size_t mark = log.size();
  page.StopDeviceCheck();
  // The page's dialog counts as outside a lesson, so stopping it ends the detection as well, and
  // does so last.
  EXPECT_EQ(Since(mark).back(), "StopDetect");
  page.StartDeviceCheck();
  // The mark lies after the first listing and before the stop, so the one listing counted here
  // comes from the restart.
  EXPECT_EQ(Count(Since(mark), "GetMicrophoneList"), 1u) << "shown again: the check starts again";
}

}  // namespace
