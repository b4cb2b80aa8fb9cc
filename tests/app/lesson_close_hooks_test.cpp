// The close of a lesson window with the hooks start-up installs: the end notice reaches
// the student's chat through the IM stand-in when the IM end answers, and the delayed
// close then closes the device-check popup the teacher left open.
#include <list>
#include <string>
#include <vector>

#include "app/lesson_close_hooks.h"
#include "im_stand_in.h"
#include "lesson/lesson_window_fixture.h"
#include "setting/device_detect_pop_form_ex.h"
#include "setting/main_device_setting_form_ex.h"
#include "setting/recording_device_detect.h"
#include "ui/window_registry.h"

namespace {

class LessonCloseHooksTest : public LessonWindowFixture {
 protected:
  void SetUp() override {
    LessonWindowFixture::SetUp();
    ASSERT_TRUE(im_.Start());
    MainDeviceSettingFormEx::SetDetectFactoryForTesting(
        [this](int, int) { return new RecordingDeviceDetect(&device_log_); });
    InstallLessonCloseHooks();
  }
  void TearDown() override {
    CloseDeviceDetectPopForm();
    Pump();
    LessonWindowFixture::TearDown();
    MainDeviceSettingFormEx::SetDetectFactoryForTesting(nullptr);
    im_.Stop();
  }

  static bool DevicePopupOpen() {
    return WindowRegistry::GetInstance()->GetWindow(L"DeviceDetectPopFormEx",
                                                    L"DeviceDetectPopFormEx") != nullptr;
  }

  imtest::StandInIm im_;
  std::vector<std::string> device_log_;
};

TEST_F(LessonCloseHooksTest, TheNoticeReachesTheStudentThenTheDelayedCloseClosesTheDevicePopup) {
  OpenWindow(kGo);
  const uint64_t course = StartServiceLesson();
  ASSERT_NE(course, 0u);
  window_->course_id_ = course;
  window_->ShowDeviceCheck();
  ASSERT_TRUE(DevicePopupOpen());

  window_->EndLesson(true, false);
  // The IM end answers the lesson's time: the notice carries it into the student's chat.
  ASSERT_TRUE(WaitFor([this] { return window_->lesson_seconds_ == 1; }));
  const std::list<nim::IMMessage> chat = im_.History(info_.peer_accid);
  ASSERT_EQ(chat.size(), 1u);
  EXPECT_EQ(chat.front().type_, 100);
  EXPECT_EQ(chat.front().content_, "online course end");
  Json::Value attachment;
  ASSERT_TRUE(Json::Reader().parse(chat.front().attach_, attachment));
  EXPECT_EQ(attachment["type"].asInt(), 4);
  EXPECT_EQ(attachment["data"]["timespan"].asInt(), 1);
  EXPECT_TRUE(DevicePopupOpen()) << "the popup stays until the delayed close";

  Advance(nbase::TimeDelta::FromSeconds(2));
  EXPECT_TRUE(WaitFor([] { return !DevicePopupOpen(); }));
  EXPECT_TRUE(WaitFor([this] { return window_.isNull(); }));
  EXPECT_EQ(im_.History(info_.peer_accid).size(), 1u) << "one notice per lesson";
}

// A slow IM end answers after the delayed close has closed the window: the student still
// gets the notice.
TEST_F(LessonCloseHooksTest, TheNoticeReachesTheStudentWhenTheImEndAnswersAfterTheClose) {
  OpenWindow(kGo);
  const uint64_t course = StartServiceLesson();
  ASSERT_NE(course, 0u);
  window_->course_id_ = course;
  ASSERT_EQ(Service().Fetch("POST", "/__test/fault?path=/im/external/im/end-im/&kind=hold").status,
            200);

  window_->EndLesson(true, false);
  ASSERT_TRUE(WaitFor([] { return FetchJson("/__test/held")["held"].asInt() == 1; }));
  Advance(nbase::TimeDelta::FromSeconds(2));
  ASSERT_TRUE(WaitFor([this] { return window_.isNull(); }));
  EXPECT_TRUE(im_.History(info_.peer_accid).empty());

  ASSERT_EQ(Service().Fetch("POST", "/__test/release").status, 200);
  ASSERT_TRUE(WaitFor([this] { return !im_.History(info_.peer_accid).empty(); }));
  const std::list<nim::IMMessage> chat = im_.History(info_.peer_accid);
  ASSERT_EQ(chat.size(), 1u);
  EXPECT_EQ(chat.front().content_, "online course end");
}

// While a connection-lost box waits for the teacher, the delayed close leaves the window
// open: the popup, its child, must still be closed by the close sequence itself.
TEST_F(LessonCloseHooksTest, TheDevicePopupClosesWhileAConnectionLostBoxKeepsTheWindowOpen) {
  OpenWindow(kChess);
  window_->heart_error_peer_ = true;
  window_->ShowDeviceCheck();
  ASSERT_TRUE(DevicePopupOpen());

  window_->EndLesson(true, false);
  Advance(nbase::TimeDelta::FromSeconds(2));
  EXPECT_TRUE(WaitFor([] { return !DevicePopupOpen(); }));
  EXPECT_FALSE(window_.isNull());
  EXPECT_TRUE(window_->close_pending_) << "the window waits for the teacher's answer";
}

}  // namespace
