// Closing the lesson window: the close request during a lesson, the close once the end
// runs, the order of the delayed close's releases and the close latch with a
// connection-lost box.
#include <QPushButton>

#include <algorithm>

#include "lesson/class_online_manager.h"
#include "lesson_window_fixture.h"

namespace {

using nbase::TimeDelta;

class LessonCloseTest : public LessonWindowFixture {
 protected:
  // The calls since the last look, without the channels' own release lines.
  std::vector<std::string> ReleaseCalls() {
    std::vector<std::string> calls = Calls();
    calls.erase(std::remove_if(calls.begin(), calls.end(),
                               [](const std::string& c) {
                                 return c == "Released" || c.compare(0, 12, "LeaveChannel") == 0;
                               }),
                calls.end());
    return calls;
  }
  void AnswerNotice() {
    for (ClassOnlineMsgBox* box : window_->findChildren<ClassOnlineMsgBox*>()) {
      if (auto* button = box->findChild<QPushButton*>(QStringLiteral("btn_out_end_course")))
        button->click();
    }
    Pump();
  }
};

TEST_F(LessonCloseTest, CloseDuringTheLessonAsksAndStaysOpen) {
  OpenWindow(kGo);
  EXPECT_FALSE(window_->close());
  Pump();
  ASSERT_FALSE(window_.isNull());
  EXPECT_TRUE(window_->isVisible());
  EXPECT_EQ(ClassOnlineManager::GetClassOnlineWindow(), window_.data());
  ASSERT_EQ(OpenMsgBoxes().size(), 1u);
  EXPECT_TRUE(BoxSays(OpenMsgBoxes()[0], QStringLiteral("确定结束上课吗？")));
}

TEST_F(LessonCloseTest, CloseOnceEndingIsAcceptedAndTheLaterDelayedCloseDoesNothing) {
  OpenWindow(kGo);
  window_->EndLesson(false, false);
  EXPECT_TRUE(window_->close());
  EXPECT_EQ(ClassOnlineManager::GetClassOnlineWindow(), nullptr);
  Pump();
  EXPECT_TRUE(window_.isNull());
  Calls();
  Advance(TimeDelta::FromSeconds(2));
  EXPECT_TRUE(ReleaseCalls().empty());
}

TEST_F(LessonCloseTest, DelayedCloseReleasesInOrderThenCloses) {
  struct Case {
    const char* name;
    int chat_kind;  // 1 Agora, 0 NIM, -1 none
    int lesson_kind;
    uint64_t course;
    std::vector<std::string> expected;
  };
  const std::vector<std::string> shell = {"close device check", "main page"};
  auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const std::vector<std::string> media = {"CloseMicrophone", "CloseSpeaker", "CloseVideo 4242"};
  const Case cases[] = {
      {"agora", 1, 0, 77, with(with(with({"appraisal 77"}, shell), media), {"StopRecording"})},
      {"nim: no recording", 0, 0, 77, with(with({"appraisal 77"}, shell), media)},
      {"no chat channel", -1, 0, 77, with({"appraisal 77"}, shell)},
      {"audition: no appraisal", 1, 2, 77, with(with(shell, media), {"StopRecording"})},
      {"never started", 1, 0, 0, with(with(shell, media), {"StopRecording"})},
  };
  for (const Case& c : cases) {
    OpenWindow(kChess, 1, c.chat_kind);
    window_->call_info_.course_type = c.lesson_kind;
    window_->course_id_ = c.course;
    ClassOnlineWindow::s_closing_ = true;  // as the end sequence leaves it
    window_->SlotOnDelayClose();
    EXPECT_EQ(ReleaseCalls(), c.expected) << c.name;
    Pump();
    EXPECT_TRUE(window_.isNull()) << c.name;
    // The call session left the lesson's channels.
    EXPECT_EQ(LessonChannelHolder::GetInstance()->GetChatChannel(), nullptr) << c.name;
    delete window_.data();
  }
}

TEST_F(LessonCloseTest, ConnectionLostBoxAndDelayedCloseCloseTogetherWhicheverComesSecond) {
  for (bool answer_first : {true, false}) {
    OpenWindow(kGo);
    window_->SlotReconnectTimeout();  // the student's reconnection failed: box and end
    window_->heart_error_peer_ = true;  // a heart-error box was shown as well
    if (answer_first) {
      AnswerNotice();
      EXPECT_FALSE(window_.isNull());
      Advance(TimeDelta::FromSeconds(2));
      EXPECT_TRUE(window_.isNull()) << "answer first";
    } else {
      Advance(TimeDelta::FromSeconds(2));
      ASSERT_FALSE(window_.isNull());  // released, waiting for the teacher's answer
      EXPECT_TRUE(window_->close_pending_);
      AnswerNotice();
      EXPECT_TRUE(window_.isNull()) << "close first";
    }
    ClassOnlineWindow::s_closing_ = false;
  }
}

}  // namespace
