// The call window, the settings' camera and sound pages and the device check on an X
// server, clicked as a person clicks them: through the server at the controls' screen
// points. Every button and input takes a press there, and a click does its work: the call
// is accepted, a tab shows its page, the speaker test plays, the check closes. The camera
// pages hold the camera's own native window.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

#include "call/call_test_support.h"
#include "screen_clicks/screen_probe.h"
#include "setting/audio_setting_form_ex.h"
#include "setting/client_contact_tel.h"
#include "setting/device_detect_pop_form_ex.h"
#include "setting/main_device_setting_form_ex.h"
#include "setting/main_setting_form_ex.h"
#include "setting/recording_device_detect.h"
#include "setting/video_setting_form_ex.h"
#include "testing/app/x_input.h"
#include "ui/window_registry.h"

namespace {

using screen_probe::Lines;
using screen_probe::Unreachable;

class CallScreenClicksTest : public CallUiTest {};

TEST_F(CallScreenClicksTest, AnIncomingCallIsAcceptedByAClickOnItsButton) {
  ASSERT_TRUE(x_input::Available()) << "no X server with XTest: run under xvfb-run";
  CallWindowInfo info;
  info.isCaller = false;
  info.peerName = "王小明";
  info.peerId = 7001;
  CallWindow* window = ShowCallWindow(info);
  ASSERT_NE(window, nullptr);
  window->SetImId(42);
  fake_->Take();
  ASSERT_TRUE(x_input::WaitPlaced(window, 10000));
  EXPECT_EQ(Lines(Unreachable(window, 2)), "");

  QPushButton* accept = nullptr;
  for (QPushButton* button : window->findChildren<QPushButton*>())
    if (button->isVisible() && button->text() == QStringLiteral("接受")) accept = button;
  ASSERT_NE(accept, nullptr);
  ASSERT_TRUE(x_input::ClickWidget(accept));
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        const auto& ops = fake_->ops;
        return std::find(ops.begin(), ops.end(), "AcceptCall") != ops.end();
      },
      5000));
}

class SettingScreenClicksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    uitest::SetUpUi();
    ASSERT_TRUE(x_input::Available()) << "no X server with XTest: run under xvfb-run";
    MainDeviceSettingFormEx::SetDetectFactoryForTesting([this](int, int) {
      auto* detect = new RecordingDeviceDetect(&log_);
      detect->microphones = {{"内置麦克风", "m1"}};
      detect->speakers = {{"扬声器", "s1"}, {"耳机", "s2"}};
      detect->cameras = {{"摄像头", "c1"}};
      return detect;
    });
    SetClientContactTelRequesterForTesting([](const ClientContactTelCallback&) {});
  }
  void TearDown() override {
    CloseDeviceDetectPopForm();
    uitest::WaitUntil([] { return !Popup(); });
    MainDeviceSettingFormEx::SetDetectFactoryForTesting(nullptr);
    SetClientContactTelRequesterForTesting(nullptr);
  }

  static DeviceDetectPopFormEx* Popup() {
    return dynamic_cast<DeviceDetectPopFormEx*>(WindowRegistry::GetInstance()->GetWindow(
        L"DeviceDetectPopFormEx", L"DeviceDetectPopFormEx"));
  }
  bool Logged(const std::string& call) const {
    return std::find(log_.begin(), log_.end(), call) != log_.end();
  }

  // The tab at `index` clicked at its screen point shows its page.
  static bool ClickTab(MainDeviceSettingFormEx* dialog, int index) {
    return x_input::ClickWidget(dialog->tab_button(index)) &&
           QTest::qWaitFor([&] { return dialog->current_page_index() == index; }, 5000);
  }

  std::vector<std::string> log_;
};

TEST_F(SettingScreenClicksTest, TheCameraAndSoundPagesOfTheSettingsTakeClicks) {
  MainSettingFormEx page;
  page.show();
  page.StartDeviceCheck();
  ASSERT_TRUE(x_input::WaitPlaced(&page, 10000));
  MainDeviceSettingFormEx* dialog = page.device_dialog();

  // The camera page: its view is a native window of its own once the check runs.
  ASSERT_TRUE(ClickTab(dialog, 2));
  auto* view = page.findChild<VideoSettingFormEx*>()->findChild<QLabel*>("lb_camera");
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->internalWinId() != 0; }, 5000));
  EXPECT_EQ(screen_probe::MisplacedNativeWindows(&page), "");
  EXPECT_EQ(Lines(Unreachable(&page, 4)), "");

  // The sound page, and its speaker test.
  ASSERT_TRUE(ClickTab(dialog, 1));
  EXPECT_EQ(Lines(Unreachable(&page, 4)), "");
  QPushButton* play = dialog->audio_page()->play_button();
  ASSERT_NE(play, nullptr);
  ASSERT_TRUE(x_input::ClickWidget(play));
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        return std::any_of(log_.begin(), log_.end(),
                           [](const std::string& c) { return c.rfind("PlayTestSound", 0) == 0; });
      },
      5000));
  page.StopDeviceCheck();
}

TEST_F(SettingScreenClicksTest, TheDeviceCheckTakesClicksOnEveryPageAndClosesByItsButton) {
  int closed = 0;
  ShowDeviceDetectPopForm(kCheckInOneToOneLesson, 0, [&] { ++closed; }, nullptr);
  DeviceDetectPopFormEx* popup = Popup();
  ASSERT_NE(popup, nullptr);
  ASSERT_TRUE(x_input::WaitPlaced(popup, 10000));
  for (int index : {2, 1, 0}) {
    ASSERT_TRUE(ClickTab(popup->dialog(), index)) << "tab " << index;
    EXPECT_EQ(Lines(Unreachable(popup, 4)), "") << "page " << index;
  }
  auto* close = popup->findChild<QPushButton*>(QStringLiteral("btn_close_type_1"));
  ASSERT_NE(close, nullptr);
  ASSERT_TRUE(x_input::ClickWidget(close));
  EXPECT_TRUE(QTest::qWaitFor([&] { return closed == 1; }, 5000));
}

}  // namespace
