// The billing heartbeat, the balance and price beside the video, and the audition
// lesson's end check, against the service double's lessons.

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>

#include "lesson/forms/change_price_form.h"
#include "lesson/forms/class_online_msg_box.h"
#include "records/one2one_course_api.h"
#include "lesson/forms/class_online_msg_box_muteable_form_ex.h"
#include "tests/lesson/class_online_window_fixture.h"

namespace lessontest {
namespace {

// Adds to the lesson window fixture a way to reach a running, confirmed lesson and to find the
// price dialog. The tests count the check requests that reach the service and read the window's
// own billing fields.
class BillingTest : public LessonWindowTest {
 protected:
  // The change-price dialog, wherever it was opened.
  static ChangePriceForm* OpenPriceForm(QWidget* window) {
    // The dialog may be a window of its own or a child of the lesson window, so both places are
    // searched. Null means that it is not open.
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* found = qobject_cast<ChangePriceForm*>(top)) return found;
    return window->findChild<ChangePriceForm*>();
  }

  static constexpr const char* kCheckPath = "/course/external/online/check";

  // A running lesson: started and confirmed; the first check has been answered.
  RecordingLessonWindow* Running(int lesson_kind = 0) {
    RecordingLessonWindow* window = Open(Call(kGo, 2, lesson_kind));
    // The peer's version has to be known before the start is requested, so it is handed over by
    // hand here.
    window->SlotExchangePeerVersion(14);
    // Both spies are set up before the request, so that a quick reply cannot be missed.
    QSignalSpy replied(window, &ClassOnlineWindow::SignalStartCourse);
    QSignalSpy balance(window, &ClassOnlineWindow::OnNotifyBalanceInfo);
    window->OnReceivePostStartCourse();
    // Waiting for the start reply and the first balance together means that the first check is
    // over. Tests can then count later checks from one.
    EXPECT_TRUE(testenv::SpinUntil([&] { return replied.count() == 1 && balance.count() == 1; }));
    // The student's confirmation turns the pending course into the running one, which is what
    // gives course_id_ its value.
    window->ReceiveStuStartCourse(window->pending_course_id_);
    EXPECT_NE(window->course_id_, 0u);
    return window;
  }
};

TEST_F(BillingTest, AGoodCheckShowsTheBalanceAndSetsTheClock) {
  RecordingLessonWindow* window = Running();
  EXPECT_EQ(LastFields(kCheckPath)["courseId"].asString(), std::to_string(window->course_id_));
  ASSERT_EQ(Service().Fetch("POST", "/__test/lesson?action=pin").status, 200);
  ASSERT_EQ(Service().Fetch("POST", "/__test/lesson?action=advance&seconds=125").status, 200);

  std::vector<OnlineBalanceInfo> shown;
  // Collects whole structs through a lambda, so the fields can be read without unpacking signal
  // arguments.
  QObject::connect(window, &ClassOnlineWindow::OnNotifyBalanceInfo, window,
                   [&shown](OnlineBalanceInfo info) { shown.push_back(info); });
  window->ApiHeartCheckCourse();
  ASSERT_TRUE(testenv::SpinUntil([&shown] { return shown.size() == 1; }));
  const OnlineBalanceInfo info = shown[0];
  EXPECT_EQ(info.price, "1.5");
  // Three begun minutes at 1.5.
  EXPECT_EQ(info.cost, "4.50");
  EXPECT_EQ(info.relBalance, "352.00");
  // The lesson may already have run for a moment before the clock was pinned, so the seconds are
  // checked as a range starting at 125, not as one value.
  EXPECT_GE(window->lesson_seconds_, 125);
  EXPECT_LT(window->lesson_seconds_, 185);
  EXPECT_DOUBLE_EQ(window->price_, 1.5);
  EXPECT_EQ(window->heartbeat_fail_count_, 0);
}

TEST_F(BillingTest, FailedChecksAreCountedByTheirCode) {
  RecordingLessonWindow* window = Running();
  QSignalSpy low(window, &ClassOnlineWindow::SignalBalanceNotEnough);
  QSignalSpy broken(window, &ClassOnlineWindow::SignalHeartError);
  // The expected numbers are running totals, since all steps use the same window: low is the count
  // of low-balance signals so far, and fails is the current row of failures.
  struct Step {
    int code;
    int fails;
    int low;
    std::vector<bool> broken;  // every SignalHeartError so far
  };
  // -337 reports a low balance and counts as a failure; -207 and -1012 also report a heart error
  // with false. Both 0 and -1010 set the row back to zero. From the fourth failure in a row on, a
  // heart error with true is added, which is why the last two steps each append one.
  const Step steps[] = {
      {-337, 1, 1, {}},
      {-1010, 0, 1, {}},  // the audition's used-up time only resets the count
      {-207, 1, 1, {false}},
      {0, 0, 1, {false}},
      {-1012, 1, 1, {false, false}},
      {-337, 2, 2, {false, false}},
      {-1010, 0, 2, {false, false}},
      {-337, 1, 3, {false, false}},
      {-337, 2, 4, {false, false}},
      {-1012, 3, 4, {false, false, false}},
      // The fourth failure in a row: the student's loss, then the teacher's own.
      {-207, 4, 4, {false, false, false, false, true}},
      // Any other failure counts too, and every further one reports again.
      {-500, 5, 4, {false, false, false, false, true, true}},
  };
  for (const Step& step : steps) {
    // This failure is made by the service as a server error instead of a scripted result code, so
    // it tests the path on which no usable answer arrives.
    if (step.code == -500) {
      ASSERT_EQ(Service()
                    .Fetch("POST", std::string("/__test/fault?path=") + kCheckPath +
                                       "&kind=server_error")
                    .status,
                200);
    } else {
      ScriptCheckCodes(std::to_string(step.code));
    }
    const int before = RequestCount(kCheckPath);
    QSignalSpy balance(window, &ClassOnlineWindow::OnNotifyBalanceInfo);
    const int fails_before = window->heartbeat_fail_count_;
    window->ApiHeartCheckCourse();
    // The request is counted when it reaches the service, which is before the window has handled
    // the reply. The wait therefore also needs a visible effect: a balance after a good check, or
    // a changed failure count after any of the others.
    ASSERT_TRUE(testenv::SpinUntil([&] {
      return RequestCount(kCheckPath) == before + 1 &&
             (balance.count() == 1 || window->heartbeat_fail_count_ != fails_before);
    })) << step.code;
    // Delivers signals that are still queued, so the spies are complete before they are read.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(window->heartbeat_fail_count_, step.fails) << step.code;
    EXPECT_EQ(low.count(), step.low) << step.code;
    std::vector<bool> seen;
    for (const auto& args : broken) seen.push_back(args[0].toBool());
    EXPECT_EQ(seen, step.broken) << step.code;
  }
}

// The first check belongs to the start of the lesson. Stopping at 14 seconds and then adding one
// pins the period to exactly 15.
TEST_F(BillingTest, TheHeartbeatRunsEveryFifteenSecondsAndARestartDoesNotDoubleIt) {
  RecordingLessonWindow* window = Running();
  ASSERT_EQ(RequestCount(kCheckPath), 1);
  AdvanceSeconds(14);
  EXPECT_EQ(RequestCount(kCheckPath), 1);
  AdvanceSeconds(1);
  EXPECT_TRUE(testenv::SpinUntil([] { return RequestCount(kCheckPath) == 2; }));

  window->StartServerHeartbeat();  // one check at once, then the period starts again
  EXPECT_TRUE(testenv::SpinUntil([] { return RequestCount(kCheckPath) == 3; }));
  AdvanceSeconds(15);
  EXPECT_TRUE(testenv::SpinUntil([] { return RequestCount(kCheckPath) == 4; }));
  // If the old timer had survived the restart, an extra check would have been sent by now and the
  // count would be above 4.
  AdvanceSeconds(14);
  EXPECT_EQ(RequestCount(kCheckPath), 4);

  window->StopServerHeartbeat();
  AdvanceSeconds(16);
  EXPECT_EQ(RequestCount(kCheckPath), 4);
}

// The course number in the check has stages: "0" before any start, then the pending number once
// the start was answered, although the student has not confirmed yet.
TEST_F(BillingTest, BeforeTheConfirmationTheCheckCarriesThePendingCourse) {
  RecordingLessonWindow* window = Open(Call());
  window->ApiHeartCheckCourse();
  ASSERT_TRUE(testenv::SpinUntil([] { return RequestCount(kCheckPath) == 1; }));
  EXPECT_EQ(LastFields(kCheckPath)["courseId"].asString(), "0");
  window->SlotExchangePeerVersion(14);
  QSignalSpy replied(window, &ClassOnlineWindow::SignalStartCourse);
  window->OnReceivePostStartCourse();
  ASSERT_TRUE(testenv::SpinUntil([&] { return RequestCount(kCheckPath) == 2; }));
  EXPECT_EQ(LastFields(kCheckPath)["courseId"].asString(),
            std::to_string(window->pending_course_id_));
}

TEST_F(BillingTest, AHeartErrorEndsTheLessonOnceAndThenOnlyClears) {
  // Each expected end is a pair of flags as the recording window notes them: the first repeats
  // is_tea, and the second is true for an end caused by a heart error.
  struct Case {
    bool is_tea;
    std::vector<std::pair<bool, bool>> ends;
  };
  const Case cases[] = {{true, {{true, true}}}, {false, {{false, true}}}};
  for (const Case& c : cases) {
    RecordingLessonWindow* window = Open(Call());
    window->SlotHeartError(c.is_tea);
    EXPECT_EQ(window->ends, c.ends);
    EXPECT_EQ(window->heart_error_self_, c.is_tea);
    EXPECT_EQ(window->heart_error_peer_, !c.is_tea);
    EXPECT_EQ(window->findChildren<ClassOnlineMsgBox*>().size(), 1);

    // Once an error has ended the lesson, further ones from either side add neither an end nor
    // another box.
    window->SlotHeartError(true);
    window->SlotHeartError(false);
    EXPECT_EQ(window->ends, c.ends);
    EXPECT_EQ(window->findChildren<ClassOnlineMsgBox*>().size(), 1);
    // A fresh window is needed for the next case, and the fixture's pointer is cleared so that it
    // does not keep the deleted one.
    delete window_;
    window_ = nullptr;
  }
}

TEST_F(BillingTest, TheHeartErrorBoxAndTheDelayedCloseBothHaveToCome) {
  RecordingLessonWindow* window = Open(Call());
  window->SlotHeartError(true);
  auto boxes = window->findChildren<ClassOnlineMsgBox*>();
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_FALSE(window->close_pending_);
  boxes[0]->SlotOnClose();  // the teacher answers first: the latch waits for the delayed close
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(window->close_pending_);
  EXPECT_TRUE(window->isVisible());
}

// An ordinary lesson (kind 0) ends with the second flag false, unlike a heart error. An audition
// (kind 2) records no end here, because its own end check decides about closing.
TEST_F(BillingTest, AutomaticEndFollowsTheLessonKind) {
  for (int kind : {0, 2}) {
    RecordingLessonWindow* window = Open(Call(kGo, 2, kind));
    window->SlotAutoEnd();
    const std::vector<std::pair<bool, bool>> expected =
        kind == 2 ? std::vector<std::pair<bool, bool>>{}
                  : std::vector<std::pair<bool, bool>>{{true, false}};
    EXPECT_EQ(window->ends, expected) << kind;
    delete window_;
    window_ = nullptr;
  }
}

// Without a confirmed course there is nothing to check, so the balance arrives without a single
// check request.
TEST_F(BillingTest, BeforeTheConfirmationTheBalanceComesFromTheCallAndTheAccount) {
  RecordingLessonWindow* window = Open(Call());
  std::vector<std::string> shown;
  QObject::connect(window, &ClassOnlineWindow::SignalUpdateStuBalance, window,
                   [&shown](std::string balance) { shown.push_back(balance); });
  window->SlotStuChangeBalance();
  ASSERT_TRUE(testenv::SpinUntil([&shown] { return shown.size() == 1; }));
  EXPECT_EQ(shown[0], "356.5");
  EXPECT_EQ(RequestCount(kCheckPath), 0);
}

// Both slots lead to a check of their own, hence two more requests, and the account is not asked
// separately.
TEST_F(BillingTest, ARunningLessonRefreshesItsBalanceThroughTheCheck) {
  RecordingLessonWindow* window = Running();
  const int before = RequestCount(kCheckPath);
  window->SlotStuChangeBalance();
  window->SlotCommandRefreshBalance();
  EXPECT_TRUE(testenv::SpinUntil([before] { return RequestCount(kCheckPath) == before + 2; }));
  EXPECT_EQ(RequestCount("/trade/external/account/rel"), 0);
}

TEST_F(BillingTest, APriceAcceptedBeforeTheStartGoesToTheStudentAndTheBar) {
  // Routes the dialog's request to the service double. The route is shared by the program, so it
  // is taken out again at the end of the test.
  SetChangePriceRequest([](int64_t student, const std::string& price,
                           std::function<void(int, std::wstring)> reply) {
    One2OneCourseApi::ChangePrice(static_cast<uint64_t>(student), price,
                                  [reply](int code, const std::wstring& msg) { reply(code, msg); });
  });
  RecordingLessonWindow* window = Open(Call());
  window->OnModifyPrice();
  ChangePriceForm* form = OpenPriceForm(window);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->student_id(), kStudent);
  form->price_edit()->setText("2.5");
  form->SlotClickChangePrice();
  // An accepted price shows up in three places: command 9 to the student, the price in the call
  // data and the price kept by the service. The command is awaited, since it is sent only after
  // the reply.
  ASSERT_TRUE(testenv::SpinUntil([] { return !PendingWithCode(9).empty(); }));
  EXPECT_EQ(PendingWithCode(9)[0].args, CommandArgList{CommandArg::Text("2.5")});
  EXPECT_DOUBLE_EQ(window->call_info_.price, 2.5);
  EXPECT_EQ(FetchJson("/__test/prices")["2001"].asString(), "2.5");
  SetChangePriceRequest(nullptr);
  delete form;
}

TEST_F(BillingTest, ThePriceCannotChangeOnceTheLessonRuns) {
  RecordingLessonWindow* window = Running();
  window->OnModifyPrice();
  EXPECT_EQ(OpenPriceForm(window), nullptr);
}

// Result -1010 means that the free time is used up and brings the tip; a good check and another
// failure close the lesson without it.
TEST_F(BillingTest, TheAuditionEndCheckShowsTheTipOnlyWhenTheFreeTimeIsUsedUp) {
  struct Case {
    const char* codes;
    bool tip;
  };
  const Case cases[] = {{"-1010", true}, {"0", false}, {"-207", false}};
  for (const Case& c : cases) {
    RecordingLessonWindow* window = Running(2);
    ScriptCheckCodes(c.codes);
    QSignalSpy checked(window, &ClassOnlineWindow::SignalAuditionClassClose);
    window->RequestAuditionCheck();
    ASSERT_TRUE(testenv::SpinUntil([&checked] { return checked.count() == 1; }));
    QCoreApplication::sendPostedEvents();
    const auto tips = window->findChildren<ClassOnlineMsgBoxMuteableFormEx*>();
    // The start notice of an audition is one of these boxes too.
    const bool tip_shown = tips.size() == 2;
    EXPECT_EQ(tip_shown, c.tip) << c.codes;
    if (c.tip) {
      // While the tip is open no close is scheduled; closing the tip schedules it. Without a tip
      // the close is there at once, so all three cases end with the same single delayed close.
      EXPECT_TRUE(window->delayed_closes.empty());
      tips.back()->SlotClose();
      QCoreApplication::sendPostedEvents();
    }
    EXPECT_EQ(window->delayed_closes, std::vector<int>{2}) << c.codes;
    delete window_;
    window_ = nullptr;
  }
}

}  // namespace
}  // namespace lessontest
