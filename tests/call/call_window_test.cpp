/*
 * Drives the call window through its buttons, its slots and the delegate's signals, and compares
 * what it asked for, showed and played with exact lists. A test opens a window with Open, acts on
 * it, then reads the recorded lines with Take and the ring types with Sounds; both empty their
 * record, so a check sees only what came since the last look. Time moves only through Step, which
 * also runs the queued UI work. Most single outcomes are rows of one table run by a parameterised
 * test; timing, wording and session observers have tests of their own. A window must be gone
 * before the next one is opened, because ShowCallWindow hands back one that is still open.
 */
#include "call/call_window.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <functional>
#include <string>
#include <vector>

#include "call/call_header.h"
#include "call/call_test_support.h"
#include "call/missed_call_form.h"
#include "support/window_shape_check.h"
#include "ui/window_compositing.h"
#include "ui_call_header.h"
#include "ui_call_window.h"
#include "ui_missed_call_form.h"

namespace {

// Both ids turn up again in the recorded lines, as in "AcceptIm 42 7001", so changing one means
// changing the expected lists too.
constexpr int64_t kImId = 42;
constexpr int64_t kPeerId = 7001;

// The window's visible buttons, in the layout's order.
std::vector<std::string> VisibleButtons(CallWindow* w) {
  std::vector<std::string> names;
  // The order here, not the order on screen, fixes the order of the result, so expected lists must
  // name reject before accept.
  const std::pair<QPushButton*, const char*> buttons[] = {{w->ui()->btn_reject, "reject"},
                                                          {w->ui()->btn_accept, "accept"},
                                                          {w->ui()->btn_cancel, "cancel"},
                                                          {w->ui()->btn_confirm, "confirm"}};
  // isHidden tells whether the button itself was hidden; isVisible would also be false when a
  // parent is not shown.
  for (const auto& [button, name] : buttons)
    if (!button->isHidden()) names.push_back(name);
  return names;
}

std::string Tips1(CallWindow* w) {
  return w->GetHeader()->ui()->lb_call_tips1->text().toStdString();
}
// In a plain call this line carries the countdown; in a trial call it carries the remaining trial
// time.
std::string Tips2(CallWindow* w) {
  return w->GetHeader()->ui()->lb_call_tips2->text().toStdString();
}

}  // namespace

class CallWindowTest : public CallUiTest {
 protected:
  // The caller flag picks the outgoing or the incoming form of the window. The trial balance is
  // filled in either way, but the tests look for it only with audition set.
  CallWindow* Open(bool caller, bool audition = false) {
    CallWindowInfo info;
    info.isCaller = caller;
    info.peerName = "王小明";
    info.peerHeadUrl = "https://img.example/head/7001.png";
    info.peerId = kPeerId;
    info.isAudition = audition;
    info.trialBalance = 25;
    CallWindow* w = ShowCallWindow(info);
    // The id is set after the window opens, so lines such as "ActionIm 42 0 busy" carry it only
    // for what happens from here on.
    w->SetImId(kImId);
    // Drops what the window asked for while opening, so expected lists start with the test's own
    // action. The opening sound is left in the ring for the test to check or discard.
    fake_->Take();
    return w;
  }
  // The ring types the window opened since the last look.
  std::vector<int> Sounds() {
    // The types are copied out before Clear, which empties the ring's event list as well; read
    // ring_.events() first if both are needed.
    std::vector<int> sounds = ring_.types();
    ring_.Clear();
    return sounds;
  }
};

// One outcome of a call: what the window asked of the manager, the API and the reports,
// the outcome code, the header and buttons it shows, and the sounds it played.
struct OutcomeCase {
  // Also becomes part of the test's name, so it must be unique in the table and hold only letters,
  // digits and underscores.
  const char* name;
  bool caller;
  // Gets the fixture to step the clock, the window to click, and the delegate to emit as the
  // manager.
  std::function<void(CallWindowTest&, CallWindow*, FakeCallWindowDelegate*)> act;
  std::vector<std::string> ops;
  // Stays -1 where no end code was set, which can happen even though the window is closing, as in
  // IncomingFailed.
  int endStatus;
  // Picks the second half of the test: true expects the window gone after 4000 ms, false expects
  // it still open then.
  bool closing;
  int headerState;
  std::vector<std::string> buttons;
  std::vector<int> sounds;
};

// The case's name in test listings, in place of its bytes.
void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }

// The common tail of an incoming call that ended unanswered. It differs from the outgoing tail by
// the TeaImMiss report and ShowMissedCall, which come before CloseCall.
const std::vector<std::string> kIncomingMissed = {
    "MarkCallFinished", "ActionIm 42 0 scholar_decline", "UploadLogs",
    "Report Im TeaImMiss Agora", "ShowMissedCall", "CloseCall"};
const std::vector<std::string> kOutgoingUnanswered = {
    "MarkCallFinished", "ActionIm 42 0 scholar_decline", "UploadLogs", "CloseCall"};

// Puts the lines peculiar to one ending before the common tail. The first list is taken by value,
// so the shared tails are never altered.
std::vector<std::string> Then(std::vector<std::string> first, const std::vector<std::string>& end) {
  first.insert(first.end(), end.begin(), end.end());
  return first;
}

const std::vector<OutcomeCase>& OutcomeCases() {
  // Built on the first call and kept for the rest of the run, so the returned reference stays
  // valid.
  static const std::vector<OutcomeCase> cases = {
      {"IncomingAcceptedThenConnected", false,
       [](CallWindowTest&, CallWindow* w, FakeCallWindowDelegate* f) {
         // The click accounts for the first five lines and the signal for the last four. The
         // lesson check appears twice because each of the two steps asks for itself.
         w->ui()->btn_accept->click();
         emit f->SignalAcceptByPeer();
       },
       {"CheckNoLessonWindow", "AcceptCall", "ActionIm 42 1 scholar_accept", "AcceptIm 42 7001",
        "Report Im TeaImAccept Agora", "CheckNoLessonWindow", "OnEnterOnlineClass",
        "Report Im StuImAccepted Agora", "MarkCallFinished"},
       4, true, CallGifHeadFormEx::kConnecting, {"confirm"}, {}},
      {"IncomingAcceptedWaitsForTheOutcome", false,
       [](CallWindowTest&, CallWindow* w, FakeCallWindowDelegate*) { w->ui()->btn_accept->click(); },
       {"CheckNoLessonWindow", "AcceptCall", "ActionIm 42 1 scholar_accept", "AcceptIm 42 7001",
        "Report Im TeaImAccept Agora"},
       4, false, CallGifHeadFormEx::kIncoming, {"reject", "accept"}, {}},
      {"IncomingNimAcceptSucceeded", false,
       [](CallWindowTest&, CallWindow* w, FakeCallWindowDelegate* f) {
         w->ui()->btn_accept->click();
         // Drops the five lines of the acceptance, so the row lists only what the later signal
         // causes.
         f->Take();
         emit f->SignalNimAcceptSucc();
       },
       {"CheckNoLessonWindow", "OnEnterOnlineClass", "MarkCallFinished"}, 4, true,
       CallGifHeadFormEx::kConnecting, {"confirm"}, {}},
      {"IncomingAcceptedButHungUpBeforeTheSession", false,
       [](CallWindowTest&, CallWindow* w, FakeCallWindowDelegate* f) {
         w->ui()->btn_accept->click();
         f->Take();
         // This is the window's own signal, not one of the delegate's. It replaces the end code 4
         // of the acceptance with 1, and as the call was already accepted no decline is sent.
         emit w->SignalHangupByPeer();
         emit f->SignalNimAcceptSucc();  // late: opens no lesson
       },
       {"Report Im StuImHanguped Agora", "MarkCallFinished", "CheckNoLessonWindow"}, 1, true,
       CallGifHeadFormEx::kHungUp, {"confirm"}, {}},
      {"IncomingNimAcceptFailed", false,
       [](CallWindowTest&, CallWindow* w, FakeCallWindowDelegate* f) {
         w->ui()->btn_accept->click();
         f->Take();
         // The end code stays 4 and the header and buttons stay as they were, yet the window is
         // closing.
         emit f->SignalNimAcceptFail();
       },
       // Accepted by the teacher: no decline and no missed call.
       {"Report ImFail NeteaseImError Netease", "MarkCallFinished"}, 4, true,
       CallGifHeadFormEx::kIncoming, {"reject", "accept"}, {}},
      {"IncomingRefused", false,
       [](CallWindowTest&, CallWindow* w, FakeCallWindowDelegate*) { w->ui()->btn_reject->click(); },
       Then({"RejectCall", "Report Im TeaImReject Agora", "ActionIm 42 0 scholar_cancel",
             "RejectIm 42 7001 3"},
            kIncomingMissed),
       3, true, CallGifHeadFormEx::kIncoming, {"reject", "accept"}, {}},
      {"IncomingCancelOnlyDisablesTheButtons", false,
       [](CallWindowTest&, CallWindow* w, FakeCallWindowDelegate*) { w->SlotOnCancel(); },
       {}, -1, false, CallGifHeadFormEx::kIncoming, {"reject", "accept"}, {}},
      {"IncomingTimedOut", false,
       [](CallWindowTest& t, CallWindow*, FakeCallWindowDelegate*) { t.Step(60000); },
       Then({"ActionIm 42 0 scholar_wait_timeout", "ResetCall"}, kIncomingMissed), 5, true,
       CallGifHeadFormEx::kIncoming, {"reject", "accept"}, {nim_comp::kRingNewMessage}},
      {"IncomingBusy", false,
       [](CallWindowTest&, CallWindow*, FakeCallWindowDelegate* f) {
         emit f->SignalNimContorlBusy();
       },
       Then({"ActionIm 42 0 busy"}, kIncomingMissed), 6, true, CallGifHeadFormEx::kBusy,
       {"confirm"}, {nim_comp::kRingVoipPeerBusy}},
      {"IncomingFailed", false,
       [](CallWindowTest&, CallWindow*, FakeCallWindowDelegate* f) { emit f->SignalFailCall(); },
       kIncomingMissed, -1, true, CallGifHeadFormEx::kHungUp, {"confirm"},
       {nim_comp::kRingNewMessage}},
      {"OutgoingAcceptedByTheStudent", true,
       [](CallWindowTest&, CallWindow*, FakeCallWindowDelegate* f) { emit f->SignalAcceptByPeer(); },
       {"CheckNoLessonWindow", "OnEnterOnlineClass", "Report Im StuImAccepted Agora",
        "MarkCallFinished"},
       4, true, CallGifHeadFormEx::kConnecting, {"confirm"}, {}},
      {"OutgoingCancelled", true,
       [](CallWindowTest&, CallWindow* w, FakeCallWindowDelegate*) { w->ui()->btn_cancel->click(); },
       Then({"ActionIm 42 0 scholar_cancel", "Report Im TeaLanuchCancel Agora", "CancelCall",
             "SendCallEndMessage 2"},
            kOutgoingUnanswered),
       2, true, CallGifHeadFormEx::kCalling, {"cancel"}, {}},
      {"OutgoingTimedOut", true,
       [](CallWindowTest& t, CallWindow*, FakeCallWindowDelegate*) {
         // The steps add up to the 60000 ms of the time-out. The first gives the ring due at 3000
         // ms a step of its own, so the row sees it before the no-answer sound.
         t.Step(3000);  // the looping ring starts
         t.Step(57000);
       },
       Then({"ActionIm 42 0 scholar_wait_timeout", "Report Im TeaLanuchTimeOut Agora",
             "HangupCall", "SendCallEndMessage 5"},
            kOutgoingUnanswered),
       5, true, CallGifHeadFormEx::kNoAnswer, {"confirm"},
       {nim_comp::kRingVoipRing, nim_comp::kRingVoipNoResponse}},
      {"OutgoingBusy", true,
       [](CallWindowTest&, CallWindow*, FakeCallWindowDelegate* f) {
         emit f->SignalAgoraInviteBusy();
       },
       Then({"ActionIm 42 0 busy"}, kOutgoingUnanswered), 6, true, CallGifHeadFormEx::kBusy,
       {"confirm"}, {nim_comp::kRingVoipPeerBusy}},
      {"OutgoingRefusedByTheStudent", true,
       [](CallWindowTest&, CallWindow*, FakeCallWindowDelegate* f) { emit f->SignalRejectByPeer(); },
       Then({"Report Im StuImRejected Agora", "SendCallEndMessage 3"}, kOutgoingUnanswered), 3,
       true, CallGifHeadFormEx::kBusy, {"confirm"}, {nim_comp::kRingVoipPeerReject}},
      {"OutgoingFailed", true,
       [](CallWindowTest&, CallWindow*, FakeCallWindowDelegate* f) { emit f->SignalFailCall(); },
       kOutgoingUnanswered, -1, true, CallGifHeadFormEx::kHungUp, {"confirm"},
       {nim_comp::kRingNewMessage}},
      {"OutgoingNimStartFailed", true,
       [](CallWindowTest&, CallWindow*, FakeCallWindowDelegate* f) {
         // The code is cast from a plain number so that it can be recognised at the end of the
         // report line, "Netease 408".
         emit f->SignalNimFailCall(static_cast<nim::NIMResCode>(408));
       },
       Then({"Report ImFail NeteaseImError Netease 408"}, kOutgoingUnanswered), -1, true,
       CallGifHeadFormEx::kCalling, {"cancel"}, {nim_comp::kRingVoipNoResponse}},
      {"OutgoingHeaderClosed", true,
       [](CallWindowTest&, CallWindow* w, FakeCallWindowDelegate*) {
         // Closing from the header hangs up without setting an end code, unlike the cancel button,
         // which sets 2 and sends an end message.
         w->GetHeader()->ui()->btn_close->click();
       },
       Then({"HangupCall"}, kOutgoingUnanswered), -1, true, CallGifHeadFormEx::kCalling,
       {"cancel"}, {}},
  };
  return cases;
}

class CallWindowOutcomeTest : public CallWindowTest,
                              public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(CallWindowOutcomeTest, ReportsTheOutcomeOnceAndClosesFourSecondsAfterTheEnd) {
  const OutcomeCase& c = GetParam();
  CallWindow* w = Open(c.caller);
  // Discards the opening sound, so the last check covers only what the outcome played.
  Sounds();
  c.act(*this, w, fake_);

  EXPECT_EQ(fake_->Take(), c.ops);
  EXPECT_EQ(w->GetEndStatus(), c.endStatus);
  EXPECT_EQ(w->IsClosing(), c.closing);
  EXPECT_EQ(w->GetHeader()->GetState(), c.headerState);
  EXPECT_EQ(VisibleButtons(w), c.buttons);
  EXPECT_EQ(Sounds(), c.sounds);

  // Stepping the full 4000 ms proves that no close was scheduled: a window with a pending close
  // would be gone by then.
  if (!c.closing) {
    Step(4000);
    EXPECT_EQ(GetCallWindow(), w) << "no end, no close";
    return;
  }
  // After the end the buttons and a late time-out do nothing.
  w->SlotOnConfirm();
  w->SlotOnAccept();
  w->SlotInviteTimeOut();
  // The single line comes from SlotOnAccept, which asks for the lesson check before it does
  // anything else. Confirming and timing out add nothing, so the outcome is not reported twice.
  EXPECT_EQ(fake_->Take(), std::vector<std::string>{"CheckNoLessonWindow"});

  // Checks both sides of the limit: at 3999 ms the window is there, one millisecond later it is
  // deleted. From then on w dangles and must not be read.
  Step(3999);
  ASSERT_EQ(GetCallWindow(), w);
  Step(1);
  EXPECT_EQ(GetCallWindow(), nullptr);
  EXPECT_EQ(ring_.events().back(), "close") << "the ring stops when the window goes";
  // A late outcome from the manager reaches no window.
  emit fake_->SignalRejectByPeer();
  EXPECT_TRUE(fake_->Take().empty());
}

INSTANTIATE_TEST_SUITE_P(Outcomes, CallWindowOutcomeTest, ::testing::ValuesIn(OutcomeCases()),
                         [](const ::testing::TestParamInfo<OutcomeCase>& info) {
                           // GoogleTest accepts only letters, digits and underscores here and
                           // needs each name to differ.
                           return std::string(info.param.name);
                         });

TEST_F(CallWindowTest, OutgoingWindowRingsCountsDownAndTimesOutAtSixtySeconds) {
  // Every check that the window still reads as expected is an ASSERT: a window that
  // closed or went early must not be read on.
  const QPointer<CallWindow> w = Open(true);
  ASSERT_TRUE(w);
  ASSERT_EQ(Sounds(), std::vector<int>{nim_comp::kRingVoipConnecting});
  ASSERT_EQ(VisibleButtons(w), std::vector<std::string>{"cancel"});
  ASSERT_EQ(Tips1(w), "正在呼叫学员，请稍候...");
  ASSERT_EQ(Tips2(w), "59秒");

  Step(1000);
  ASSERT_TRUE(w);
  // The first second leaves the text at 59. From there it reads 60 minus the seconds passed: 58
  // after 2000 ms and 1 after 59000 ms.
  ASSERT_EQ(Tips2(w), "59秒");
  Step(1000);
  ASSERT_TRUE(w);
  ASSERT_EQ(Tips2(w), "58秒");
  // Brings the clock to 2999 ms, the last instant without the looping ring; the next millisecond
  // starts it.
  Step(999);
  ASSERT_TRUE(Sounds().empty());
  Step(1);
  ASSERT_EQ(Sounds(), std::vector<int>{nim_comp::kRingVoipRing});
  // The ring loops: the sound that ends starts again.
  ring_.Clear();
  // Plays the end of the sound by hand. The events hold no "open", so the same sound is wound back
  // and played again.
  ring_.EndSound();
  ASSERT_EQ(ring_.events(), (std::vector<std::string>{"seek", "play"}));

  // The clock stands at 3000 ms here; 56 steps of one second take it to 59000 ms, with the call
  // still running after each.
  for (int second = 3; second < 59; ++second) {
    Step(1000);
    ASSERT_TRUE(w) << "second " << second;
    ASSERT_FALSE(w->IsClosing()) << "second " << second;
  }
  ASSERT_EQ(Tips2(w), "1秒");
  // Reaches 59999 ms, just short of the time-out, which the following step of 1 ms sets off.
  Step(999);
  ASSERT_TRUE(w);
  ASSERT_FALSE(w->IsClosing());
  Step(1);
  ASSERT_TRUE(w);
  ASSERT_TRUE(w->IsClosing());
  ASSERT_EQ(Tips1(w), "对方可能未在线，建议您发消息");
  ASSERT_EQ(Tips2(w), "联系您的学员约定上课时间");
  // The countdown stopped; the no-answer line stays.
  Step(1000);
  // Only 1000 ms have passed since the end, well inside the 4000 ms before the window goes.
  ASSERT_TRUE(w);
  EXPECT_EQ(Tips2(w), "联系您的学员约定上课时间");
}

TEST_F(CallWindowTest, TheLoopingRingNeverStartsAfterTheCallEndedOrWasAccepted) {
  // The last ending looks the window up when it runs, since each round opens a new one.
  const std::vector<std::function<void()>> endings = {
      [this] { emit fake_->SignalAcceptByPeer(); },
      [this] { emit fake_->SignalRejectByPeer(); },
      [this] { GetCallWindow()->ui()->btn_cancel->click(); },
  };
  for (size_t i = 0; i < endings.size(); ++i) {
    SCOPED_TRACE(i);
    Open(true);
    Step(1000);
    endings[i]();
    // Forgets the connecting sound and whatever the ending itself played, leaving only events from
    // the delayed ring's due time.
    ring_.Clear();
    Step(2000);  // the delayed ring falls due
    for (const std::string& event : ring_.events())
      EXPECT_NE(event, "open voip_ring.wav");
    Step(2000);
    // Ended at 1000 ms, the call has now had 2000 + 2000 ms to close. A window left open would be
    // handed back by the next round's Open.
    ASSERT_EQ(GetCallWindow(), nullptr);
  }
}

TEST_F(CallWindowTest, IncomingWindowRingsAtOnceAndAnAcceptedCallNeverTimesOut) {
  CallWindow* w = Open(false);
  EXPECT_EQ(Sounds(), std::vector<int>{nim_comp::kRingVoipRing});
  EXPECT_EQ(VisibleButtons(w), (std::vector<std::string>{"reject", "accept"}));
  EXPECT_EQ(Tips1(w), "正在向您发起呼叫，是否接受？");

  w->ui()->btn_accept->click();
  EXPECT_FALSE(w->ui()->btn_accept->isEnabled());
  EXPECT_FALSE(w->ui()->btn_reject->isEnabled());
  fake_->Take();
  const std::string before = Tips2(w);
  // Goes one second past the 60000 ms at which an unanswered call times out.
  for (int second = 0; second < 61; ++second) Step(1000);
  EXPECT_TRUE(fake_->Take().empty()) << "the time-out and the countdown were cancelled";
  EXPECT_FALSE(w->IsClosing());
  EXPECT_EQ(Tips2(w), before);
}

TEST_F(CallWindowTest, AnOpenLessonWindowRefusesTheAcceptanceAndTheCallRingsOn) {
  CallWindow* w = Open(false);
  // Makes the delegate's lesson check answer false. The click and both signals then each ask once,
  // and nothing beyond the three checks is recorded.
  fake_->lessonWindowOpen = true;
  w->ui()->btn_accept->click();
  emit fake_->SignalAcceptByPeer();
  emit fake_->SignalNimAcceptSucc();
  EXPECT_EQ(fake_->Take(), (std::vector<std::string>{"CheckNoLessonWindow", "CheckNoLessonWindow",
                                                     "CheckNoLessonWindow"}));
  EXPECT_FALSE(w->IsAccepted());
  EXPECT_TRUE(w->ui()->btn_accept->isEnabled());
  // Sixty steps reach the 60000 ms limit exactly, showing that the refused acceptance did not
  // cancel the time-out.
  for (int second = 0; second < 60; ++second) Step(1000);
  EXPECT_TRUE(w->IsClosing()) << "the time-out still ends the call";
  EXPECT_EQ(w->GetEndStatus(), CallWindow::kEndTimeout);
}

TEST_F(CallWindowTest, ASecondCallShowsTheOpenWindowAndKeepsItsCall) {
  CallWindow* w = Open(true);
  CallWindowInfo other;
  other.isCaller = false;
  other.peerName = "李华";
  // The second call's info is dropped: same window, still with the cancel button of an outgoing
  // call and the first name.
  EXPECT_EQ(ShowCallWindow(other), w);
  EXPECT_EQ(VisibleButtons(w), std::vector<std::string>{"cancel"});
  EXPECT_EQ(w->GetHeader()->ui()->lb_call_name->text().toStdString(), "王小明");
  // The name can still be changed on purpose, so the unchanged label above was not simply fixed.
  w->SetPeerName("王小明家长");
  EXPECT_EQ(w->GetHeader()->ui()->lb_call_name->text().toStdString(), "王小明家长");
}

TEST_F(CallWindowTest, TrialCallShowsTheTrialTimeAndCountsDownInItsOwnLine) {
  CallWindow* w = Open(true, true);
  CallGifHeadFormEx* header = w->GetHeader();
  EXPECT_EQ(Tips1(w), "正在邀请学员参加免费试听课，请稍候...");
  EXPECT_EQ(Tips2(w), "试听课剩余时间：25分钟");
  EXPECT_EQ(header->ui()->lb_call_tips2->objectName().toStdString(), "lb_text_1");
  EXPECT_FALSE(header->ui()->fr_time->isHidden());
  EXPECT_EQ(header->ui()->lb_time->text().toStdString(), "59秒");
  Step(1000);
  // Here the count already reads 58 after the first second, where the plain outgoing window still
  // reads 59.
  EXPECT_EQ(header->ui()->lb_time->text().toStdString(), "58秒");
  EXPECT_EQ(Tips2(w), "试听课剩余时间：25分钟");
  // After "no answer" a trial call's countdown goes on in its own line.
  header->SetState(CallGifHeadFormEx::kNoAnswer);
  // Only the header was put in this state; the call itself has not ended, so the window is not on
  // its way to closing.
  Step(1000);
  EXPECT_EQ(header->ui()->lb_time->text().toStdString(), "57秒");
}

TEST_F(CallWindowTest, AgoraInvitationEndedByTheStudentDropsTheOtherAccount) {
  struct Case {
    const char* channel;
    const char* account;
    std::vector<std::string> ops;
  };
  // The channel must match the current call, or the callback is ignored. If the account is one of
  // the peer's two, the invitation to the other is dropped; an unknown account drops none but
  // still ends the call.
  const std::vector<Case> cases = {
      {"other-channel", "stu_mobile", {}},
      {"lesson-9", "stu_mobile",
       {"DropInvite stu_pc", "SessionReset", "MarkCallFinished", "ActionIm 42 0 scholar_decline",
        "UploadLogs", "CloseCall"}},
      {"lesson-9", "stu_pc",
       {"DropInvite stu_mobile", "SessionReset", "MarkCallFinished",
        "ActionIm 42 0 scholar_decline", "UploadLogs", "CloseCall"}},
      {"lesson-9", "someone_else",
       {"SessionReset", "MarkCallFinished", "ActionIm 42 0 scholar_decline", "UploadLogs",
        "CloseCall"}},
  };
  // Set before the window opens, so it finds the same call info whenever it asks the delegate.
  fake_->callInfo.is_caller = true;
  fake_->callInfo.channel_name = "lesson-9";
  fake_->callInfo.peer_agora_user = "stu_mobile";
  fake_->callInfo.peer_agora_user2 = "stu_pc";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.channel) + " " + c.account);
    CallWindow* w = Open(true);
    Sounds();
    // The session calls its observers on task thread 3.
    AGInviteManager::InviteCallback cb = fake_->inviteEnd;
    const std::string channel = c.channel;
    const std::string account = c.account;
    // The task takes its own copies because it runs on another thread. Step(0) then waits for it
    // without moving time and delivers what it handed to the UI thread.
    ASSERT_TRUE(PostTask(kThreadUiHelper, [cb, channel, account] { cb(channel, account, 9, "{}"); }));
    Step(0);
    EXPECT_EQ(fake_->Take(), c.ops);
    if (c.ops.empty()) {
      EXPECT_FALSE(w->IsClosing());
      // The ignored callback left this window open, so it is closed here to let the next round
      // start afresh.
      w->SlotOnClose();
    } else {
      EXPECT_EQ(w->GetHeader()->GetState(), CallGifHeadFormEx::kHungUp);
      EXPECT_EQ(Sounds(), std::vector<int>{nim_comp::kRingNewMessage});
    }
    Step(4000);
    ASSERT_EQ(GetCallWindow(), nullptr);
  }
}

TEST_F(CallWindowTest, NimHangupOfTheCurrentSessionEndsTheCall) {
  // Replaces the 1 given in SetUp; the report below then names Netease as its source instead of
  // Agora.
  fake_->callInfo.invite_method = 0;
  fake_->callInfo.rts_session_id = "rts-5";
  CallWindow* w = Open(true);
  Sounds();
  // Called straight from the test's thread, so Settle is enough to deliver what the observer
  // posted and the clock need not move.
  fake_->rtsHangup("rts-other", "stu1");
  Settle();
  EXPECT_TRUE(fake_->Take().empty());
  EXPECT_FALSE(w->IsClosing());

  fake_->rtsHangup("rts-5", "stu1");
  Settle();
  EXPECT_EQ(fake_->Take(), (std::vector<std::string>{
                               "SessionHangup", "Report Im StuImHanguped Netease",
                               "MarkCallFinished", "ActionIm 42 0 scholar_decline", "UploadLogs",
                               "CloseCall"}));
  EXPECT_EQ(w->GetEndStatus(), CallWindow::kEndHangupByPeer);
  EXPECT_EQ(w->GetHeader()->GetState(), CallGifHeadFormEx::kBusy);
  EXPECT_EQ(Sounds(), std::vector<int>{nim_comp::kRingVoipPeerBusy});
}

TEST_F(CallWindowTest, AnAnswerOnAnotherClientEndsTheCall) {
  struct Case {
    bool accepted;
    int state;
    std::vector<int> sounds;
  };
  // Both answers end the call and leave only the confirm button, but only the refusal plays a
  // sound.
  for (const Case& c : {Case{true, CallGifHeadFormEx::kAcceptedElsewhere, {}},
                        Case{false, CallGifHeadFormEx::kRefusedElsewhere,
                             {nim_comp::kRingVoipPeerReject}}}) {
    SCOPED_TRACE(c.accepted);
    CallWindow* w = Open(false);
    Sounds();
    emit fake_->SignalNimSyncAckNotify(c.accepted);
    EXPECT_EQ(w->GetHeader()->GetState(), c.state);
    EXPECT_EQ(Sounds(), c.sounds);
    EXPECT_EQ(VisibleButtons(w), std::vector<std::string>{"confirm"});
    EXPECT_TRUE(w->IsClosing());
    Step(4000);
    ASSERT_EQ(GetCallWindow(), nullptr);
  }
}

TEST_F(CallWindowTest, FailuresShowASelfClosingBox) {
  Open(false);
  emit fake_->SignalNimFailCall(static_cast<nim::NIMResCode>(509));
  MsgBox* box = nullptr;
  // Takes only a box that is on screen, as the call window and hidden boxes may be among the
  // top-level widgets too.
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* found = qobject_cast<MsgBox*>(top); found && found->isVisible()) box = found;
  ASSERT_NE(box, nullptr);
  bool found = false;
  for (QLabel* label : box->findChildren<QLabel*>())
    found = found || label->text() == QStringLiteral("邀请失败：509");
  EXPECT_TRUE(found);
  // The notice stays its three seconds on the clock, then closes and goes by itself.
  QPointer<MsgBox> shown(box);
  // The box is gone at 3000 ms, before the call window's own 4000 ms are up; TearDown closes that
  // window.
  Step(2999);
  ASSERT_FALSE(shown.isNull());
  EXPECT_TRUE(shown->isVisible());
  Step(1);
  EXPECT_TRUE(shown.isNull());
}

TEST_F(CallWindowTest, CardWindowsShowNoBlackMarginsWithOrWithoutCompositing) {
  for (bool composited : {true, false}) {
    SCOPED_TRACE(composited);
    // Installed before the windows are made, so both are built and shown under the same answer.
    SetWindowCompositingCheckForTesting([composited] { return composited; });
    CallWindow* w = Open(true);
    Settle();
    testenv::ExpectCardWindow(w, w->ui()->frame_call, composited, true);
    w->SlotOnClose();
    Step(4000);
    ASSERT_EQ(GetCallWindow(), nullptr);

    PeerCallBasicInfo caller;
    caller.peer_name = "王小明";
    ShowMissedCallsForm(caller, 0);
    MissedCallsFormEx* form = GetMissedCallsForm();
    ASSERT_NE(form, nullptr);
    Settle();
    testenv::ExpectCardWindow(form, form->ui()->widget, composited, true);
    // Deleted at once, so the next round builds a new form under the other compositing answer.
    delete form;
  }
  // TearDown does not reset this check, so the test does, or later tests would get its last
  // answer.
  SetWindowCompositingCheckForTesting(nullptr);
}
