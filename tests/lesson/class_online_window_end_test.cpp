// Ending a lesson: the end question, the one end sequence whoever starts it, the end
// request and IM end at the service double, the end notice, and the delayed close.
#include <QTest>

#include "lesson_window_fixture.h"
#include "ui/window_registry.h"

namespace {

using nbase::TimeDelta;

// Runs the real end sequence against the service double and checks its steps in order: the command
// to the student, the end request if there is a course, the IM end, the notice and the close two
// seconds later. The static closing flag lets the sequence run once, so a test that ends the same
// lesson repeatedly has to clear it. Tests needing a started lesson start it at the double and put
// its id into the window by hand. Recorded calls are matched by prefix, because some carry further
// text behind their name.
class LessonEndTest : public LessonWindowFixture {
 protected:
  static bool Has(const std::vector<std::string>& calls, const std::string& prefix) {
    for (const std::string& call : calls)
      if (call.compare(0, prefix.size(), prefix) == 0) return true;
    return false;
  }
  static std::string Field(const Json::Value& request, const char* name) {
    return request["fields"][name].isArray() ? request["fields"][name][0].asString()
                                             : request["fields"][name].asString();
  }
};

TEST_F(LessonEndTest, QuestionEndsOnlyOnOkAndOnlyOnce) {
  OpenWindow(kGo);
  // Two close requests before any answer put up two questions, so one can be cancelled and the
  // other accepted.
  window_->OnReceiveClose();
  window_->OnReceiveClose();
  std::vector<MsgBox*> boxes = OpenMsgBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_TRUE(BoxSays(boxes[0], QStringLiteral("确定结束上课吗？")));

  boxes[0]->SlotCancelOperate();
  Pump();
  EXPECT_FALSE(ClassOnlineWindow::s_closing_);
  EXPECT_TRUE(QueuedCommands().empty());

  // Accepting a question still works after the other one was cancelled.
  boxes[1]->SlotOkOperate();
  Pump();
  EXPECT_TRUE(ClassOnlineWindow::s_closing_);
  // Before the start the end command carries "0".
  EXPECT_EQ(QueuedCommands(), (std::vector<std::pair<int, std::string>>{{8, "0"}}));

  // Once the end runs, no further question is asked.
  window_->OnReceiveClose();
  // The second entry point to the question must respect the running end as well.
  window_->OnReceivePostEndCourse();
  EXPECT_TRUE(OpenMsgBoxes().empty());
}

TEST_F(LessonEndTest, UnstartedLessonSkipsTheEndRequestAndClosesTwoSecondsLater) {
  OpenWindow(kGo);
  window_->EndLesson(true, false);
  Pump();
  // The IM end goes out at once; the end request never does (no course).
  ASSERT_TRUE(WaitFor([] { return RequestsTo("/im/external/im/end-im/").size() == 1; }));
  EXPECT_EQ(Field(RequestsTo("/im/external/im/end-im/")[0], "imId"), "900001");
  EXPECT_EQ(Field(RequestsTo("/im/external/im/end-im/")[0], "peerId"), "2001");
  EXPECT_EQ(RequestsTo("/course/external/online/end").size(), 0u);

  // 1900 and 100 milliseconds make up the two seconds, which pins the close to the end of the
  // delay.
  Advance(TimeDelta::FromMilliseconds(1900));
  EXPECT_FALSE(window_.isNull());
  Advance(TimeDelta::FromMilliseconds(100));
  EXPECT_TRUE(window_.isNull());
  // Never started: no appraisal, and no end notice (nothing to report the time of).
  const std::vector<std::string> calls = Calls();
  EXPECT_FALSE(Has(calls, "appraisal"));
  EXPECT_FALSE(Has(calls, "notice"));
}

TEST_F(LessonEndTest, StartedLessonReportsTheEndThenEndsTheImAndSendsTheNotice) {
  OpenWindow(kChess);
  const uint64_t course = StartServiceLesson();
  ASSERT_NE(course, 0u);
  window_->course_id_ = course;
  // Reaches the service as autoEnd "1" in the request checked below.
  window_->auto_end_ = true;
  // Set before the end, so that the double's answer to the end request asks for an appraisal. The
  // window's flag then shows that this answer has been handled.
  ASSERT_EQ(Service().Fetch("POST", "/__test/lesson?action=appraise&value=1").status, 200);

  window_->EndLesson(true, false);
  EXPECT_EQ(QueuedCommands(),
            (std::vector<std::pair<int, std::string>>{{8, std::to_string(course)}}));
  ASSERT_TRUE(WaitFor([this] { return window_->force_appraise_; }));
  const Json::Value end = RequestsTo("/course/external/online/end")[0];
  EXPECT_EQ(Field(end, "courseId"), std::to_string(course));
  EXPECT_EQ(Field(end, "autoEnd"), "1");
  // endBy is "0" when the end starts on this side and "1" when it comes from the student.
  EXPECT_EQ(Field(end, "endBy"), "0");
  EXPECT_FALSE(Field(end, "gmtEnd").empty());

  // The IM end answers data 1: the notice carries it as the lesson's time span.
  ASSERT_TRUE(WaitFor([this] { return window_->lesson_seconds_ == 1; }));
  // Kept in a variable because the list is searched first and then walked for the attachment.
  const std::vector<std::string> calls = Calls();
  ASSERT_TRUE(Has(calls, "notice student-nim online course end\n"));
  for (const std::string& call : calls) {
    if (call.compare(0, 6, "notice") != 0) continue;
    Json::Value attachment;
    // The attachment is the JSON after the first line break of the recorded call; the title stands
    // before it.
    ASSERT_TRUE(Json::Reader().parse(call.substr(call.find('\n') + 1), attachment));
    EXPECT_EQ(attachment["type"].asInt(), 4);
    EXPECT_EQ(attachment["data"]["flag"].asInt(), 1);
    EXPECT_EQ(attachment["data"]["timespan"].asInt(), 1);
  }
  Advance(TimeDelta::FromSeconds(2));
  EXPECT_TRUE(window_.isNull());
  EXPECT_TRUE(Has(Calls(), "appraisal " + std::to_string(course)));
}

TEST_F(LessonEndTest, StudentsEndIsIgnoredBeforeInitialisationAndSendsNothingBack) {
  // The last argument leaves the window uninitialised, so the student's end arrives before
  // InitWindow has run.
  OpenWindow(kGo, 1, 1, false);
  window_->OnReceiveEndCourse(5);
  EXPECT_FALSE(ClassOnlineWindow::s_closing_);

  window_->InitWindow();
  window_->SlotExchangePeerVersion(14);
  const uint64_t course = StartServiceLesson();
  window_->course_id_ = course;
  emit CommandManager::GetInstance()->sendEndCourse(12345);  // another id: still this lesson
  EXPECT_TRUE(ClassOnlineWindow::s_closing_);
  // The end came from the student, so no end command may go back.
  EXPECT_TRUE(QueuedCommands().empty());
  bool told = false;
  for (MsgBox* box : OpenMsgBoxes()) told = told || BoxSays(box, QStringLiteral("学生结束上课！"));
  EXPECT_TRUE(told);
  ASSERT_TRUE(WaitFor([] { return RequestsTo("/course/external/online/end").size() == 1; }));
  EXPECT_EQ(Field(RequestsTo("/course/external/online/end")[0], "endBy"), "1");
  EXPECT_EQ(Field(RequestsTo("/course/external/online/end")[0], "autoEnd"), "0");

  // A second end from the student changes nothing.
  window_->OnReceiveEndCourse(course);
  Pump();
  EXPECT_EQ(RequestsTo("/course/external/online/end").size(), 1u);
}

TEST_F(LessonEndTest, EndCommandFollowsWhoEndsAndWhetherTheServiceWasLost) {
  struct Case {
    bool send_cmd;
    bool server_out;
    bool heart_error_self;
    int expected;  // 0: nothing sent
  };
  // A plain end sends 8. With the service lost, 58 goes out only if this side had the heart error;
  // otherwise nothing does. Without send_cmd nothing is sent, whatever the other two flags say.
  const Case cases[] = {
      {true, false, false, 8},  {true, true, true, 58},   {true, true, false, 0},
      {false, false, false, 0}, {false, true, true, 0},
  };
  OpenWindow(kGo);
  for (const Case& c : cases) {
    CommandManager::GetInstance()->Reset();
    // The previous case left the flag set, and EndLesson would do nothing while it is.
    ClassOnlineWindow::s_closing_ = false;
    window_->heart_error_self_ = c.heart_error_self;
    window_->EndLesson(c.send_cmd, c.server_out);
    const auto queued = QueuedCommands();
    if (c.expected == 0) {
      EXPECT_TRUE(queued.empty()) << c.send_cmd << c.server_out << c.heart_error_self;
    } else {
      // No lesson was started, so either command carries the course id "0".
      EXPECT_EQ(queued, (std::vector<std::pair<int, std::string>>{{c.expected, "0"}}))
          << c.send_cmd << c.server_out << c.heart_error_self;
    }
  }
}

TEST_F(LessonEndTest, FailedEndRequestStillEndsTheImAndCloses) {
  OpenWindow(kGo);
  // Any id other than 0 makes the window send the end request, so the refusal itself is exercised
  // and not the path that skips the request.
  window_->course_id_ = 424242;  // unknown to the service: the end is refused
  window_->EndLesson(true, false);
  ASSERT_TRUE(WaitFor([] { return RequestsTo("/im/external/im/end-im/").size() == 1; }));
  EXPECT_EQ(RequestsTo("/course/external/online/end").size(), 1u);
  // A refused end leaves the appraisal flag unset, yet the IM end and the close still follow.
  EXPECT_FALSE(window_->force_appraise_);
  Advance(TimeDelta::FromSeconds(2));
  EXPECT_TRUE(window_.isNull());
}

TEST_F(LessonEndTest, AuditionLessonChecksItsTimeBeforeEndingTheIm) {
  info_.course_type = 2;
  OpenWindow(kGo);
  window_->call_info_.course_type = 2;
  const uint64_t course = StartServiceLesson();
  window_->course_id_ = course;
  // Checks may already have been sent by now, so the test counts from here and expects exactly one
  // more.
  const size_t checks_before = RequestsTo("/course/external/online/check").size();
  window_->EndLesson(true, false);
  ASSERT_TRUE(WaitFor([&] {
    return RequestsTo("/course/external/online/check").size() == checks_before + 1;
  }));
  // The check of an ended lesson is refused (not -1010): the IM end follows.
  ASSERT_TRUE(WaitFor([] { return RequestsTo("/im/external/im/end-im/").size() == 1; }));
  Advance(TimeDelta::FromSeconds(2));
  EXPECT_TRUE(window_.isNull());
  // A started lesson would normally lead to an appraisal on closing; an audition does not, even
  // with a course id.
  EXPECT_FALSE(Has(Calls(), "appraisal"));
}

}  // namespace
