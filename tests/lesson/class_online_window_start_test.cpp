// The lesson start: the request, the start command, the student's confirmation and the
// confirmation's deadline.

#include <QLabel>
#include <QSignalSpy>

#include "base/utf_util.h"
#include "lesson/forms/class_online_mask_form_ex.h"
#include "tests/lesson/class_online_window_fixture.h"

namespace lessontest {
namespace {

// Works against the service double and checks three things: the request's fields, the start
// command waiting to be sent, and the window's own state. A start first fills pending_course_id_;
// course_id_ follows only with the student's confirmation.
class StartTest : public LessonWindowTest {
 protected:
  // Every label text shown in the window's own boxes.
  static QStringList LabelTexts(QWidget* window) {
    QStringList texts;
    // The search covers the whole widget tree and skips only empty texts, so labels in hidden
    // boxes are listed too.
    for (QLabel* label : window->findChildren<QLabel*>())
      if (!label->text().isEmpty()) texts << label->text();
    return texts;
  }

  static constexpr const char* kStartPath = "/course/external/online/start";

  // Presses start and waits for the reply to be handled.
  void Start(RecordingLessonWindow* window) {
    // The spy must exist before the press, or the reply's signal could be missed. It is new for
    // each call, so a count of 1 means this start's reply, whether accepted or refused.
    QSignalSpy replied(window, &ClassOnlineWindow::SignalStartCourse);
    window->OnReceivePostStartCourse();
    ASSERT_TRUE(testenv::SpinUntil([&replied] { return replied.count() == 1; }));
  }
};

TEST_F(StartTest, AnAcceptedStartSendsTheStartCommandAndFreesTheBoard) {
  // The service's lesson clock stands still, so the first check sets the clock to 0.
  ASSERT_EQ(Service().Fetch("POST", "/__test/lesson?action=pin").status, 200);
  RecordingLessonWindow* window = Open(Call());
  QSignalSpy clock(window, &ClassOnlineWindow::OnNotifyOnlineTime);
  int checks = 0;
  QObject::connect(window, &ClassOnlineWindow::OnNotifyBalanceInfo, window,
                   [&checks](OnlineBalanceInfo) { ++checks; });
  window->OnReceivePostStartCourse();
  // The second press must not send another request; the count of 1 below checks that.
  window->OnReceivePostStartCourse();  // a second click while the request is out
  ASSERT_TRUE(testenv::SpinUntil([window] { return window->pending_course_id_ != 0; }));
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(RequestCount(kStartPath), 1);

  const Json::Value fields = LastFields(kStartPath);
  EXPECT_EQ(fields["parentId"].asString(), "2001");
  EXPECT_EQ(fields["imId"].asString(), "7001");
  EXPECT_EQ(fields["channelName"].asString(), "lesson-room-1");
  EXPECT_EQ(fields["type"].asString(), "balance");

  // The double's course ids need more than 32 bits.
  EXPECT_GT(window->pending_course_id_, 0xFFFFFFFFull);
  // The accepted reply alone does not make the lesson run: the id stays pending until the student
  // confirms it.
  EXPECT_EQ(window->course_id_, 0u);
  const auto starts = PendingWithCode(7);
  ASSERT_EQ(starts.size(), 1u);
  ASSERT_EQ(starts[0].args.size(), 2u);
  EXPECT_EQ(starts[0].args[0], CommandArg::Text(std::to_string(window->pending_course_id_)));
  ASSERT_EQ(starts[0].args[1].type, 3);
  const std::string begin_ms = starts[0].args[1].text;
  ASSERT_GT(begin_ms.size(), 3u);
  // The start time travels as text in milliseconds but holds whole seconds, hence the three zeros.
  // Divided by 1000 it must lie within 60 s of the server time.
  EXPECT_EQ(begin_ms.substr(begin_ms.size() - 3), "000");
  EXPECT_NEAR(std::stod(begin_ms) / 1000, static_cast<double>(window->server_time_), 60);

  EXPECT_FALSE(window->lock_cover_->isVisible());
  EXPECT_FALSE(window->mask_form_->isVisible());
  EXPECT_FALSE(window->start_enabled_);
  EXPECT_TRUE(LabelTexts(window).contains(QString::fromUtf8(
      "正式开始上课啦，本次课程价格为1.5元/分钟，\n请开始您的教学吧~")))
      << LabelTexts(window).join("|").toStdString();

  // The clock starts one second later with the value before the tick.
  ASSERT_TRUE(testenv::SpinUntil([&checks] { return checks == 1; }));
  AdvanceSeconds(2);
  ASSERT_GE(clock.count(), 2);
  EXPECT_EQ(clock[0][0].toString(), "00:00:00");
  EXPECT_EQ(clock[1][0].toString(), "00:00:01");
}

TEST_F(StartTest, ARefusedStartCanBeTriedAgain) {
  One2OneCallInfo call = Call();
  call.peer_uid = 9999;  // unknown to the service
  RecordingLessonWindow* window = Open(call);
  // Reported up front so that the wait for the student's version cannot end the lesson during the
  // 12 s below.
  window->SlotExchangePeerVersion(14);
  QSignalSpy reset(window, &ClassOnlineWindow::SignalResetStartBtn);
  QSignalSpy clock(window, &ClassOnlineWindow::OnNotifyOnlineTime);
  Start(window);
  QCoreApplication::sendPostedEvents();

  EXPECT_EQ(reset.count(), 1);
  EXPECT_TRUE(window->start_enabled_);
  EXPECT_EQ(window->course_id_, 0u);
  EXPECT_EQ(window->pending_course_id_, 0u);
  EXPECT_TRUE(PendingWithCode(7).empty());
  EXPECT_TRUE(window->lock_cover_->isVisible());
  // 12 s is past the eleventh check, so a confirmation deadline wrongly started by the refused
  // request would show up in ends, and a running clock in the spy.
  AdvanceSeconds(12);
  EXPECT_EQ(clock.count(), 0);
  EXPECT_TRUE(window->ends.empty());

  Start(window);
  // The second request proves that the refusal cleared the guard against repeated presses.
  EXPECT_EQ(RequestCount(kStartPath), 2);
}

TEST_F(StartTest, AnAuditionAsksForATrialLesson) {
  // The third argument makes the call an audition; the default call in the first test asks for
  // "balance" instead.
  RecordingLessonWindow* window = Open(Call(kGo, 2, 2));
  Start(window);
  EXPECT_EQ(LastFields(kStartPath)["type"].asString(), "trial-lesson");
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(LabelTexts(window).contains(QString::fromUtf8("免费试听课已经开始啦，剩余时间30分钟")))
      << LabelTexts(window).join("|").toStdString();
}

TEST_F(StartTest, TheStudentsConfirmationMakesTheLessonRun) {
  RecordingLessonWindow* window = Open(Call());
  window->SlotExchangePeerVersion(14);
  Start(window);
  const uint64_t course = window->pending_course_id_;
  ASSERT_NE(course, 0u);

  // An id that differs from the pending one must leave both the id and the confirmation mark
  // untouched.
  window->ReceiveStuStartCourse(course + 1);  // another lesson's id
  EXPECT_EQ(window->course_id_, 0u);
  EXPECT_FALSE(window->student_confirmed_start_);

  AdvanceSeconds(5);
  window->ReceiveStuStartCourse(course);
  EXPECT_EQ(window->course_id_, course);
  EXPECT_EQ(window->pending_course_id_, 0u);
  EXPECT_TRUE(window->student_confirmed_start_);

  window->ReceiveStuStartCourse(course);  // a second confirmation changes nothing
  EXPECT_EQ(window->course_id_, course);

  // 5 s before the confirmation and 10 s after it make 15 s, beyond the eleventh check, so an
  // empty list shows that the confirmation stopped the deadline.
  AdvanceSeconds(10);
  EXPECT_TRUE(window->ends.empty());
  // Had the count gone on from the seconds before the confirmation, it would be well above 1.
  EXPECT_LE(window->start_check_count_, 1);
}

TEST_F(StartTest, NoConfirmationEndsTheLessonOnTheEleventhCheck) {
  RecordingLessonWindow* window = Open(Call());
  window->SlotExchangePeerVersion(14);  // the version wait is not what ends it here
  Start(window);
  // A confirmation for another lesson must not stop the deadline.
  window->ReceiveStuStartCourse(window->pending_course_id_ + 1);
  // Ten checks pass without effect and the eleventh, one second later, ends the lesson. The
  // further 3 s show that it is ended once only.
  AdvanceSeconds(10);
  EXPECT_TRUE(window->ends.empty());
  AdvanceSeconds(1);
  EXPECT_EQ(window->ends, (std::vector<std::pair<bool, bool>>{{true, false}}));
  AdvanceSeconds(3);
  EXPECT_EQ(window->ends.size(), 1u);
}

}  // namespace
}  // namespace lessontest
