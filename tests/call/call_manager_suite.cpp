// The call manager's own decisions: the busy check, the busy answer and the late
// missed-call notice, the error boxes before an invitation, the hand-over to the lesson,
// the end message and the missed-call notice of the current call, and every call event
// handler, driven through the call session the way the stand-ins deliver them.
#include <gtest/gtest.h>
#include <json/json.h>

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <functional>

#include "call_manager_test_support.h"
#include "common/app_data_folder.h"
#include "common/json_util.h"

namespace {

using calltest::CallManagerTest;

// The busy answer as the peers receive it (the styled writer's layout).
const char kBusyAnswer[] = "{\n   \"code\" : 1,\n   \"ver\" : \"1\"\n}\n";

// An outgoing Agora call in progress: channel "ch-1" to the student's mobile account
// "stu_m" and PC account "stu_pc", with the session holding its invitation.
One2OneCallInfo OutgoingAgoraCall() {
  One2OneCallInfo info;
  info.is_caller = true;
  info.invite_method = 1;
  info.channel_name = "ch-1";
  info.peer_agora_user = "stu_m";
  info.peer_agora_user2 = "stu_pc";
  info.peer_accid = "stu_nim";
  info.peer_uid = 880011;
  info.parent_name = "小明";
  info.peer_head_url = "https://example.invalid/h.png";
  info.invite_extra = "{\"x\":1}";
  info.im_id = 5001;
  return info;
}

// invite_method 0 marks a NIM call, and the NIM handlers compare the session they are given with
// rts_session_id "s1". StartSessionWith joins channels only for method 1 with the teacher as
// caller, so this record starts a session without joining any.
One2OneCallInfo OutgoingNimCall() {
  One2OneCallInfo info = OutgoingAgoraCall();
  info.invite_method = 0;
  info.rts_session_id = "s1";
  return info;
}

// --- busy check ---------------------------------------------------------------------

TEST_F(CallManagerTest, ABusyTeacherSeesWhyForThreeSecondsAndNoCallStarts) {
  // The rows overlap on purpose to fix the order of the checks. With all three windows open only
  // the call window's text may appear, and with lesson and classroom open the lesson wins. Rows
  // with a single flag each would pass whatever the order.
  struct Case {
    bool callWindow, lesson, classroom;
    const char* text;
  } cases[] = {
      {true, true, true, "您正在进行另一个语音呼叫"},
      {false, true, true, "您正在进行一对一在线辅导"},
      {false, false, true, "您正在上班课"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    windows_.callWindowOpen = c.callWindow;
    windows_.lessonOpen = c.lesson;
    windows_.classroomOpen = c.classroom;
    Manager()->CallStudent(OutgoingAgoraCall());
    EXPECT_TRUE(BoxSays(QString::fromUtf8(c.text)));
    EXPECT_EQ(OpenBoxCount(), 1);
    // Box time runs on the manual clock: 2990 ms leaves the box up, and the next 10 ms reach the
    // 3000 ms limit. The closing itself is waited for, since it may need further turns of the
    // event loop.
    Step(2990);
    EXPECT_EQ(OpenBoxCount(), 1);
    Step(10);
    EXPECT_TRUE(testenv::SpinUntil([] { return OpenBoxCount() == 0; }));
  }
  // Checked once after all three refusals: no window shown, no command reset, no prepare request,
  // and a record still as empty as SetUp left it.
  EXPECT_TRUE(windows_.shownCallWindows.empty());
  EXPECT_EQ(windows_.commandResets, 0);
  EXPECT_EQ(Manager()->GetCallInfo().channel_name, "");
  EXPECT_EQ(RequestCount("/im/external/im/prepare-im"), 0u);
}

TEST_F(CallManagerTest, AStudentCallingABusyTeacherHearsBusyAndIsMissedOneSecondLater) {
  windows_.lessonOpen = true;
  // The running call gets a channel name of its own, so that the last checks would notice if the
  // incoming "ch-7" had replaced the record.
  One2OneCallInfo current = OutgoingAgoraCall();
  current.channel_name = "current";
  Manager()->SetCallInfoForTesting(current);

  // Wall-clock time, unlike the manual clock that drives the one-second delay. The notice carries
  // a wall-clock moment, so it can be compared with this lower bound.
  const int64_t before = QDateTime::currentMSecsSinceEpoch();
  Manager()->OnSignallingInviteReceived("ch-7", "stu_caller", 4321, "");
  EXPECT_TRUE(BoxSays(QStringLiteral("您正在进行一对一在线辅导")));
  ASSERT_TRUE(testenv::SpinUntil([] { return !SigCalls("messageInstantSend").empty(); }));
  EXPECT_EQ(SigCalls("messageInstantSend")[0], std::string("stu_caller|4321|") + kBusyAnswer + "|");

  Step(990);
  EXPECT_TRUE(windows_.missedCalls.empty());
  Step(10);
  ASSERT_TRUE(testenv::SpinUntil([this] { return windows_.missedCalls.size() == 1; }));
  EXPECT_GE(windows_.missedCalls[0].second, before);
  // The call that goes on is untouched; no call window for the missed one.
  EXPECT_EQ(Manager()->GetCallInfo().channel_name, "current");
  EXPECT_TRUE(windows_.shownCallWindows.empty());
}

// A one-to-one lesson cannot run over the lesson socket (a call gives it no address): a
// call that names it is refused with a box, whichever side calls. The calling student
// hears busy; the teacher's own call ends before any invitation.
TEST_F(CallManagerTest, ACallOverTheLessonSocketIsRefusedWithABox) {
  const QString text = QString::fromWCharArray(CallManager::kUnsupportedDataServiceText);
  // No window is marked open here, so the refusal can come only from the value 2 of dataService in
  // the invitation's JSON.
  Manager()->OnSignallingInviteReceived("ch-8", "stu_caller", 4322, "{\"dataService\":2}");
  EXPECT_TRUE(BoxSays(text));
  ASSERT_TRUE(testenv::SpinUntil([] { return !SigCalls("messageInstantSend").empty(); }));
  EXPECT_EQ(SigCalls("messageInstantSend")[0], std::string("stu_caller|4322|") + kBusyAnswer + "|");
  EXPECT_TRUE(windows_.shownCallWindows.empty());
  // The first box has to be gone before the second half. It shows the same text, and BoxSays would
  // otherwise find the old box and pass without a new one.
  Step(3000);
  ASSERT_TRUE(testenv::SpinUntil([] { return OpenBoxCount() == 0; }));

  // The session needs a live invitation first; without one the closing HasInvite check would hold
  // even if the refusal dropped nothing.
  StartSessionWith(OutgoingAgoraCall());
  QSignalSpy failed(Manager(), &CallManager::SignalFailCall);
  QSignalSpy started(Manager(), &CallManager::SignalStartImSuccess);
  One2OneCallInfo prepared = OutgoingAgoraCall();
  prepared.data_service = 2;
  // Code 0 with a reply is a successful prepare result, so data_service 2 is the sole reason for
  // this call to fail. SignalStartImSuccess must therefore stay silent.
  Manager()->OnPrepareImResult(0, L"", prepared, true);
  EXPECT_EQ(failed.count(), 1);
  EXPECT_EQ(started.count(), 0);
  EXPECT_TRUE(BoxSays(text));
  EXPECT_FALSE(CallSession::GetInstance()->HasInvite());
}

TEST_F(CallManagerTest, ANimCallToABusyTeacherIsAlsoMissedAfterOneSecond) {
  windows_.callWindowOpen = true;
  // The NIM route has its own entry point but shares the delay: nothing is shown at 999 ms, and
  // the notice comes with the last millisecond.
  Manager()->OnRtsStartNotify("sess-9", 2, "555", "", "chan-9");
  EXPECT_TRUE(BoxSays(QStringLiteral("您正在进行另一个语音呼叫")));
  Step(999);
  EXPECT_TRUE(windows_.missedCalls.empty());
  Step(1);
  EXPECT_TRUE(testenv::SpinUntil([this] { return windows_.missedCalls.size() == 1; }));
}

TEST_F(CallManagerTest, TheLessonCheckOfTheCallWindowOnlyRefusesAnOpenLesson) {
  // With no window open the check passes silently. A refusal both returns false and opens the box,
  // so a caller need not show one itself.
  EXPECT_TRUE(Manager()->CheckNoLessonWindow());
  EXPECT_EQ(OpenBoxCount(), 0);
  windows_.lessonOpen = true;
  EXPECT_FALSE(Manager()->CheckNoLessonWindow());
  EXPECT_EQ(OpenBoxCount(), 1);
}

// --- errors before the invitation ---------------------------------------------------

TEST_F(CallManagerTest, AFailedStepBeforeTheInvitationEndsTheCallWithItsText) {
  const std::wstring offline = L"对方不在线，请打开手机端“青枰阁”电话联系您的学生，约定上课时间！";
  // Each row runs one handler with a failing result and names the text the box must show. Code
  // 1014 replaces the server's "离线" with the fixed offline text, while code 500 shows the server's
  // own words. With the last argument false there was no reply, so code 0 and "ignored" do not
  // count and the general text appears.
  struct Case {
    const char* name;
    std::function<void()> fail;
    std::wstring text;
  } cases[] = {
      {"offline", [] { Manager()->OnPrepareImResult(1014, L"离线", {}, true); }, offline},
      {"server", [] { Manager()->OnPrepareImResult(500, L"服务器忙", {}, true); }, L"服务器忙"},
      {"unreplied", [] { Manager()->OnPrepareImResult(0, L"ignored", {}, false); },
       L"获取异常,请重试！"},
      {"token", [] { Manager()->OnGetThirtyLoginInfo(7, L"令牌失败", {}); }, L"令牌失败"},
      {"agora login", [] { Manager()->OnLoginAgoraResult(101, L"登录失败", 0); }, L"登录失败"},
      {"nim login", [] { Manager()->OnNetEaseLoginResult(302, L"密码错误"); }, L"密码错误"},
      {"channel key", [] { Manager()->OnGetAgoraChatChannelKey(3, L"无密钥", {}); }, L"无密钥"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every round needs a new session, because the failing step of the round before has dropped
    // the invitation. The spy is new as well, so its count starts at zero.
    StartSessionWith(OutgoingAgoraCall());
    QSignalSpy failed(Manager(), &CallManager::SignalFailCall);
    c.fail();
    EXPECT_EQ(failed.count(), 1);
    EXPECT_TRUE(BoxSays(QString::fromStdWString(c.text)));
    EXPECT_FALSE(CallSession::GetInstance()->HasInvite());
    EXPECT_EQ(Manager()->GetStartAttemptsForTesting(), 0);
    // Lets this round's box close, so that the next round's text is not looked for among old
    // boxes.
    Step(3000);
    ASSERT_TRUE(testenv::SpinUntil([] { return OpenBoxCount() == 0; }));
  }
}

TEST_F(CallManagerTest, SuccessfulResultsMoveTheCallOnWithoutABox) {
  QSignalSpy key(Manager(), &CallManager::SignalGetAgoraChatChannelKey);
  QSignalSpy afterLogin(Manager(), &CallManager::SignalInviteAfterLogin);
  AgoraNimAccount a;
  a.agora_user = "tea_sig";
  // The record the slots act on names no service, so no session starts.
  One2OneCallInfo info;
  info.is_caller = false;
  info.invite_method = 2;
  Manager()->SetCallInfoForTesting(info);
  Manager()->OnGetAgoraChatChannelKey(0, L"", a);
  // The IM login reports success as 200.
  Manager()->OnNetEaseLoginResult(200, L"");
  Manager()->OnLoginAgoraResult(0, L"", 77);
  EXPECT_EQ(key.count(), 1);
  // Both sign-ins lead to the same signal: the NIM result emits it first and the Agora result
  // second. Index 1 is therefore the Agora one, which must pass on the uid 77 it was given.
  ASSERT_EQ(afterLogin.count(), 2);
  EXPECT_EQ(afterLogin[1][0].toUInt(), 77u);
  EXPECT_EQ(OpenBoxCount(), 0);
}

// --- Agora signalling events --------------------------------------------------------

TEST_F(CallManagerTest, OnlyTheStudentsOwnAccountsAcceptingTheCurrentCallCount) {
  // The first three rows each break one condition: wrong channel, unknown account, or a call the
  // teacher did not place. The last two meet all of them. If the PC account accepts, it becomes
  // peer_agora_user, and the invitation to the mobile account is the one that ends.
  struct Case {
    const char* channel;
    const char* account;
    bool caller;
    bool accepted;
    const char* peerUser;   // peer_agora_user afterwards
    const char* droppedTo;  // the invitation ended for this account ("" none)
  } cases[] = {
      {"ch-2", "stu_m", true, false, "stu_m", ""},
      {"ch-1", "stranger", true, false, "stu_m", ""},
      {"ch-1", "stu_m", false, false, "stu_m", ""},
      {"ch-1", "stu_m", true, true, "stu_m", "stu_pc"},
      {"ch-1", "stu_pc", true, true, "stu_pc", "stu_m"},
  };
  std::vector<std::string> wantEnds;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.channel) + " " + c.account);
    One2OneCallInfo info = OutgoingAgoraCall();
    info.is_caller = c.caller;
    StartSessionWith(info);
    QSignalSpy accepted(Manager(), &CallManager::SignalAcceptByPeer);
    Manager()->OnSignallingAcceptCallback(c.channel, c.account, 99, "");
    EXPECT_EQ(accepted.count(), c.accepted ? 1 : 0);
    EXPECT_EQ(Manager()->GetCallInfo().peer_agora_user, c.peerUser);
    // The accepting peer's uid is stored only when the acceptance counts. An ignored one leaves
    // the 0 of the freshly set record.
    EXPECT_EQ(Manager()->GetCallInfo().peer_signal_uid, c.accepted ? 99u : 0u);
    if (*c.droppedTo) {
      wantEnds.push_back(std::string("ch-1|") + c.droppedTo + "|0");
      EXPECT_TRUE(testenv::SpinUntil(
          [&] { return SigCalls("channelInviteEnd").size() == wantEnds.size(); }));
    }
  }
  // Comparing the whole list also shows an end sent for one of the ignored rows, which the waits
  // inside the loop do not look for.
  EXPECT_EQ(SigCalls("channelInviteEnd"), wantEnds);
}

TEST_F(CallManagerTest, ARefusalFromTheStudentsAccountsEndsTheCurrentCall) {
  // One refusal is enough: whichever account declines, the invitation to the other is ended too.
  // The refusing peer's uid is still written to the record although the call is over.
  struct Case {
    const char* channel;
    const char* account;
    bool refused;
    const char* droppedTo;
  } cases[] = {
      {"ch-2", "stu_m", false, ""},
      {"ch-1", "stranger", false, ""},
      {"ch-1", "stu_m", true, "stu_pc"},
      {"ch-1", "stu_pc", true, "stu_m"},
  };
  std::vector<std::string> wantEnds;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.channel) + " " + c.account);
    StartSessionWith(OutgoingAgoraCall());
    QSignalSpy rejected(Manager(), &CallManager::SignalRejectByPeer);
    Manager()->OnSignallingRefusedCallback(c.channel, c.account, 42, "{}");
    EXPECT_EQ(rejected.count(), c.refused ? 1 : 0);
    // The session is reset on a refusal: no invitation is left.
    EXPECT_EQ(CallSession::GetInstance()->HasInvite(), !c.refused);
    EXPECT_EQ(Manager()->GetCallInfo().peer_signal_uid, c.refused ? 42u : 0u);
    if (*c.droppedTo) {
      wantEnds.push_back(std::string("ch-1|") + c.droppedTo + "|0");
      EXPECT_TRUE(testenv::SpinUntil(
          [&] { return SigCalls("channelInviteEnd").size() == wantEnds.size(); }));
    }
  }
  EXPECT_EQ(SigCalls("channelInviteEnd"), wantEnds);
}

TEST_F(CallManagerTest, DeliveryAndFailureOfTheInvitationConcernOnlyTheCurrentChannel) {
  StartSessionWith(OutgoingAgoraCall());
  // The uid doubles as the sign that a delivery was taken in: the foreign channel leaves it 0, the
  // call's own channel sets it to 6.
  Manager()->OnSignallingReceivedByPeerCallback("ch-9", "stu_m", 5);
  EXPECT_EQ(Manager()->GetCallInfo().peer_signal_uid, 0u);
  Manager()->OnSignallingReceivedByPeerCallback("ch-1", "stu_m", 6);
  EXPECT_EQ(Manager()->GetCallInfo().peer_signal_uid, 6u);

  // Puts all three flags at 1 so that a change can be seen. The failure on "ch-9" must leave
  // "111", while the one on "ch-1" clears the first flag because the invitation goes out again,
  // giving "011".
  CallSession::GetInstance()->MarkFinished();
  Manager()->OnSignallingInviteFailCb("ch-9", "stu_pc", 7, -5);
  EXPECT_EQ(CallSession::GetInstance()->FormatStatusFlags(), "111");
  // The failure re-sends the invitation to that account and is reported; the call
  // goes on.
  LogInToSignalling();
  agora_sig_sim::AddPeer("stu_pc");
  QSignalSpy failed(Manager(), &CallManager::SignalFailCall);
  Manager()->OnSignallingInviteFailCb("ch-1", "stu_pc", 7, -5);
  EXPECT_EQ(CallSession::GetInstance()->FormatStatusFlags(), "011");
  ASSERT_TRUE(testenv::SpinUntil([] { return !SigCalls("channelInviteUser2").empty(); }));
  EXPECT_EQ(SigCalls("channelInviteUser2"),
            std::vector<std::string>{"ch-1|stu_pc|" + OutgoingAgoraCall().invite_extra});
  // The four parts are type, content, source and bizId; the signalling error code -5 travels in
  // the last one.
  EXPECT_EQ(WaitForReports(1), std::vector<std::string>{"ImFail|AgoraInviteFail|Agora|-5"});
  EXPECT_EQ(failed.count(), 0);
  EXPECT_TRUE(CallSession::GetInstance()->HasInvite());
}

TEST_F(CallManagerTest, AnInvitationThatKeepsFailingIsSentAgainFiveTimesAtMost) {
  // Not signed in to signalling: every invitation fails.
  StartSessionWith(OutgoingAgoraCall());
  Manager()->OnSignallingInviteFailCb("ch-1", "stu_pc", 7, -5);
  // The failure delivered by hand is reported and triggers the first repeat. Each of the five
  // repeats then fails and is reported too, so there are 1 + 5 = 6 reports for 5 invitations sent.
  ASSERT_TRUE(testenv::SpinUntil([] { return Reports().size() == 6; }));
  EXPECT_EQ(SigCalls("channelInviteUser2").size(), 5u);
}

TEST_F(CallManagerTest, OnlyAnIntegerCodeOfOneIsABusyAnswer) {
  // The value has to be a number equal to 1, so 1.0 passes while true, "1" and 1.5 do not.
  // 18446744073709551617 is 2^64 + 1 and would become 1 if cut to 64 bits. The 100000 open
  // brackets probe very deep nesting, and the last row takes just nine characters, which leaves
  // out the closing brace.
  struct Case {
    std::string text;
    bool busy;
  } cases[] = {
      {kBusyAnswer, true},
      {"{\"code\":1}", true},
      {"{\"code\":1.0}", true},
      {"{\"code\":2,\"ver\":\"1\"}", false},
      {"{\"code\":\"1\"}", false},
      {"{\"code\":true}", false},
      {"{\"code\":1.5}", false},
      {"{\"code\":{\"code\":1}}", false},
      {"{\"code\":18446744073709551617}", false},
      {"[1]", false},
      {"1", false},
      {"not json", false},
      {"", false},
      {std::string(100000, '['), false},
      {std::string("{\"code\":1", 9), false},
  };
  for (const Case& c : cases) {
    // Shortened so that a failure does not print the row of 100000 brackets in full.
    SCOPED_TRACE(c.text.substr(0, 40));
    QSignalSpy agoraBusy(Manager(), &CallManager::SignalAgoraInviteBusy);
    QSignalSpy nimBusy(Manager(), &CallManager::SignalNimContorlBusy);
    // Every text goes through both services, which must judge it alike. No call has been set up
    // and the session id belongs to none, yet a valid busy answer is still signalled.
    Manager()->OnSignallingMessageInstantReceive("stu_m", 3, c.text);
    Manager()->OnControlNotify("another-session", "stu_nim", c.text);
    EXPECT_EQ(agoraBusy.count(), c.busy ? 1 : 0);
    EXPECT_EQ(nimBusy.count(), c.busy ? 1 : 0);
  }
}

TEST_F(CallManagerTest, TheJoinedMediaChannelInvitesForTheCallerAndAcceptsForTheCallee) {
  StartSessionWith(OutgoingAgoraCall());
  QSignalSpy accepted(Manager(), &CallManager::SignalAcceptByPeer);
  CallSession::GetInstance()->NotifyJoinMediaSuccess("ch-1", 12);
  ASSERT_TRUE(testenv::SpinUntil([] { return SigCalls("channelInviteUser2").size() == 2; }));
  // Both of the student's accounts are invited, mobile before PC, each with the record's
  // invite_extra unchanged.
  EXPECT_EQ(SigCalls("channelInviteUser2"),
            (std::vector<std::string>{"ch-1|stu_m|{\"x\":1}", "ch-1|stu_pc|{\"x\":1}"}));
  EXPECT_EQ(accepted.count(), 0);

  // Drops the caller's two invitations from the list, so that the final check for an empty list
  // speaks for the callee alone.
  agora_sig_sim::ClearCalls();
  One2OneCallInfo incoming = OutgoingAgoraCall();
  incoming.is_caller = false;
  StartSessionWith(incoming);
  // The first flag is cleared by hand so that the "111" below shows that accepting set it.
  CallSession::GetInstance()->SetInviteStatus(false);
  CallSession::GetInstance()->NotifyJoinMediaSuccess("ch-1", 12);
  EXPECT_EQ(accepted.count(), 1);
  EXPECT_EQ(CallSession::GetInstance()->FormatStatusFlags(), "111");
  ASSERT_TRUE(testenv::SpinUntil([] { return !SigCalls("channelInviteAccept").empty(); }));
  EXPECT_TRUE(SigCalls("channelInviteUser2").empty());
}

TEST_F(CallManagerTest, MediaChannelErrorsAreReportedWithTheCallsService) {
  StartSessionWith(OutgoingAgoraCall());
  Manager()->OnMediaChannelError(1003, "engine failed");
  EXPECT_EQ(WaitForReports(1),
            std::vector<std::string>{"ImFail|AgoraMediaChannelError|Agora|1003"});
}

TEST_F(CallManagerTest, AnIncomingInvitationCarriesItsChannelAccountAndUid) {
  windows_.callWindowOpen = true;  // busy: the record is only looked at
  struct Received {
    NetworkServiceType type;
    One2OneCallInfo info;
    std::string text;
  };
  std::vector<Received> calls;
  // Declared after the vector and so destroyed before it. That ends the connection while the
  // captured reference is still valid; the manager is a singleton and outlives this test.
  QObject receiver;
  QObject::connect(Manager(), &CallManager::SignalReceiveCalling, &receiver,
                   [&calls](NetworkServiceType type, One2OneCallInfo info, std::string text) {
                     calls.push_back({type, info, text});
                   });
  Manager()->OnSignallingInviteReceived("ch-3", "stu_pc", 808, "{\"sId\":\"1\"}");
  Manager()->OnRtsStartNotify("sess-4", 2, "909", "{\"sId\":\"2\"}", "chan-4");
  Manager()->OnRtsStartNotify("sess-5", 2, "not-a-number", "", "");
  ASSERT_EQ(calls.size(), 3u);

  // The service numbers agree with invite_method: 1 for the Agora invitation, 0 for the NIM ones.
  EXPECT_EQ(static_cast<int>(calls[0].type), 1);
  EXPECT_EQ(calls[0].info.channel_name, "ch-3");
  EXPECT_EQ(calls[0].info.peer_agora_user, "stu_pc");
  EXPECT_EQ(calls[0].info.peer_signal_uid, 808u);
  EXPECT_EQ(calls[0].text, "{\"sId\":\"1\"}");

  EXPECT_EQ(static_cast<int>(calls[1].type), 0);
  EXPECT_EQ(calls[1].info.rts_session_id, "sess-4");
  // The NIM account arrives as text and is converted to the uid, "909" to 909. Text that is no
  // number gives 0, as the third call shows.
  EXPECT_EQ(calls[1].info.peer_signal_uid, 909u);
  EXPECT_EQ(calls[1].info.rts_notify_extra, "chan-4");
  EXPECT_EQ(calls[1].text, "{\"sId\":\"2\"}");

  EXPECT_EQ(calls[2].info.peer_signal_uid, 0u);
}

// --- NIM real-time-session events ---------------------------------------------------

TEST_F(CallManagerTest, TheResultOfTheTeachersNimAcceptanceOpensTheLessonOrHangsUp) {
  // A foreign session and a result for a refusal are both ignored, even with code 200. For an
  // acceptance of "s1", 200 opens the lesson and 408 takes the failure path.
  struct Case {
    const char* session;
    bool accepted;
    int code;
    int succ, fail;
  } cases[] = {
      {"s2", true, 200, 0, 0},
      {"s1", false, 200, 0, 0},
      {"s1", true, 200, 1, 0},
      {"s1", true, 408, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.session) + " " + std::to_string(c.code));
    StartSessionWith(OutgoingNimCall());
    // The session is a singleton and its flags outlast a round, so the first one is cleared before
    // each row to make a hang-up visible.
    CallSession::GetInstance()->SetInviteStatus(false);
    QSignalSpy succ(Manager(), &CallManager::SignalNimAcceptSucc);
    QSignalSpy fail(Manager(), &CallManager::SignalNimAcceptFail);
    // Sent through the session rather than straight to the manager, so the callbacks registered in
    // SetUp are tested along with the handler.
    CallSession::GetInstance()->NotifyAckResult(c.code, c.session, 2, c.accepted);
    EXPECT_EQ(succ.count(), c.succ);
    EXPECT_EQ(fail.count(), c.fail);
    // A failed acceptance hangs up, which sets the session's flags.
    EXPECT_EQ(CallSession::GetInstance()->FormatStatusFlags()[0], c.fail ? '1' : '0');
  }
}

TEST_F(CallManagerTest, TheStudentsAnswerToANimInvitationConcernsOnlyTheCurrentSession) {
  struct Case {
    const char* session;
    bool accepted;
    int accept, reject;
  } cases[] = {
      {"other", true, 0, 0},
      {"s1", true, 1, 0},
      {"s1", false, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.session) + (c.accepted ? " accepted" : " refused"));
    StartSessionWith(OutgoingNimCall());
    CallSession::GetInstance()->SetInviteStatus(false);
    QSignalSpy accept(Manager(), &CallManager::SignalAcceptByPeer);
    QSignalSpy reject(Manager(), &CallManager::SignalRejectByPeer);
    Manager()->OnAckNotifyCallback(c.session, 2, c.accepted, "stu_nim");
    EXPECT_EQ(accept.count(), c.accept);
    EXPECT_EQ(reject.count(), c.reject);
    // A refusal hangs up and sets the first flag; an acceptance or a foreign session leaves it at
    // 0.
    EXPECT_EQ(CallSession::GetInstance()->FormatStatusFlags()[0], c.reject ? '1' : '0');
  }
}

TEST_F(CallManagerTest, AnAnswerOnTheTeachersOtherClientResetsTheCall) {
  // Both answers end the same way here, since the call has been dealt with on the other client.
  // Only the signal's argument tells them apart.
  for (bool accepted : {true, false}) {
    StartSessionWith(OutgoingNimCall());
    QSignalSpy sync(Manager(), &CallManager::SignalNimSyncAckNotify);
    Manager()->OnSyncAckNotifyCallback("other", 2, accepted);
    EXPECT_EQ(sync.count(), 0);
    EXPECT_TRUE(CallSession::GetInstance()->HasInvite());
    Manager()->OnSyncAckNotifyCallback("s1", 2, accepted);
    ASSERT_EQ(sync.count(), 1);
    EXPECT_EQ(sync[0][0].toBool(), accepted);
    EXPECT_FALSE(CallSession::GetInstance()->HasInvite());
    EXPECT_EQ(CallSession::GetInstance()->FormatStatusFlags(), "111");
  }
}

TEST_F(CallManagerTest, ConnectionReportsOfTheCurrentSessionFinishOrAreReported) {
  // Only types 1 and 4 have an effect. Type 1 finishes the invitation on code 200 and is reported
  // as a TCP error otherwise; type 4 is reported as a chat error unless the code is 200. The
  // foreign session and type 2 do nothing, so six rows give two reports.
  struct Case {
    const char* session;
    int type, code;
    bool finished;
  } cases[] = {
      {"other", 1, 500, false}, {"s1", 2, 500, false}, {"s1", 4, 200, false},
      {"s1", 1, 500, false},    {"s1", 4, 403, false}, {"s1", 1, 200, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.code));
    StartSessionWith(OutgoingNimCall());
    CallSession::GetInstance()->SetInviteStatus(false);
    Manager()->OnRtsConnectNotify(c.session, c.type, c.code, "{}");
    EXPECT_EQ(CallSession::GetInstance()->FormatStatusFlags()[0], c.finished ? '1' : '0');
  }
  // Two requests of their own: either may arrive first.
  std::vector<std::string> got = WaitForReports(2);
  std::sort(got.begin(), got.end());
  const std::vector<std::string> want = {"ImFail|NeteaseImChatError|Netease|403",
                                         "ImFail|NeteaseImTcpError|Netease|500"};
  EXPECT_EQ(got, want);
}

TEST_F(CallManagerTest, TheSessionsReportsReachTheManager) {
  StartSessionWith(OutgoingNimCall());
  // The id is set on the session alone, and the manager's record must follow from "s1" to
  // "started-7", because later NIM events are matched against that id.
  CallSession::GetInstance()->SetRtsSessionId("started-7");
  EXPECT_EQ(Manager()->GetCallInfo().rts_session_id, "started-7");

  std::vector<int> codes;
  QObject receiver;
  QObject::connect(Manager(), &CallManager::SignalNimFailCall, &receiver,
                   [&codes](nim::NIMResCode code) { codes.push_back(code); });
  CallSession::GetInstance()->NotifyStartResult(414);
  EXPECT_EQ(codes, std::vector<int>{414});

  // A manager that was reset no longer hears the session.
  Manager()->ResetForTesting();
  // The spy connection is still in place, so the missing 415 shows that the reset cut the link
  // between session and manager, not the one to this test.
  CallSession::GetInstance()->NotifyStartResult(415);
  EXPECT_EQ(codes, std::vector<int>{414});
}

// --- the lesson, the end message, the missed-call notice ------------------------------

TEST_F(CallManagerTest, AnAcceptedCallOpensTheLessonWithItsRecord) {
  for (int method : {0, 1}) {
    SCOPED_TRACE(method);
    ScriptedHolder& holder = *holder_;
    // Holder lines and opened lessons are both emptied each round; otherwise the Agora round would
    // see the channels made in the NIM round.
    holder.ClearLines();
    One2OneCallInfo info = OutgoingAgoraCall();
    info.invite_method = method;
    // Differs from channel_name "ch-1", so the check on the data channel shows which of the two
    // fields gave it its name.
    info.rts_session_id = "rts-77";
    Manager()->SetCallInfoForTesting(info);
    windows_.openedLessons.clear();
    Manager()->OnEnterOnlineClass();
    ASSERT_EQ(windows_.openedLessons.size(), 1u);
    EXPECT_EQ(windows_.openedLessons[0].channel_name, "ch-1");
    EXPECT_EQ(windows_.openedLessons[0].invite_method, method);
    if (method == 0) {
      // A NIM lesson's channels are made now, the data channel named by the session.
      EXPECT_EQ(holder.Lines(), (std::vector<std::string>{"data:Create 0 1", "chat:Create 0 1"}));
      ASSERT_TRUE(holder.Data());
      EXPECT_EQ(holder.Data()->GetChannelName(), "rts-77");
    } else {
      EXPECT_TRUE(holder.Lines().empty());
    }
  }
}

TEST_F(CallManagerTest, TheEndMessageCarriesTheCallsStartInSecondsAndTheNoticeItsStart) {
  // An outgoing call whose prepare request stays unanswered: the start time is set.
  ASSERT_EQ(
      Service().Fetch("POST", "/__test/fault?path=/im/external/im/prepare-im&kind=hold").status,
      200);
  // Taken just before and just after CallStudent, the two times enclose the start time that the
  // call records.
  const int64_t before = QDateTime::currentMSecsSinceEpoch();
  Manager()->CallStudent(OutgoingAgoraCall());
  const int64_t after = QDateTime::currentMSecsSinceEpoch();
  ASSERT_EQ(windows_.shownCallWindows.size(), 1u);
  EXPECT_EQ(windows_.commandResets, 1);

  Manager()->SendCallEndMessage(4);
  ASSERT_EQ(windows_.customMessages.size(), 1u);
  EXPECT_EQ(windows_.customMessages[0][0], "stu_nim");
  EXPECT_EQ(windows_.customMessages[0][1], "online course end");
  Json::Value sent;
  ASSERT_TRUE(json_util::ParseJson(windows_.customMessages[0][2], sent));
  // The type must be a JSON integer and not text; the same value is repeated as the flag inside
  // data.
  EXPECT_TRUE(sent["type"].isInt());
  EXPECT_EQ(sent["type"].asInt(), 4);
  EXPECT_EQ(sent["data"]["flag"].asInt(), 4);
  const int64_t timespan = sent["data"]["timespan"].asInt64();
  // Both limits are cut to whole seconds like the value itself. A start at 1700000000950 ms is
  // sent as 1700000000, which would lie below an uncut lower limit of 1700000000.9.
  EXPECT_GE(timespan, before / 1000);
  EXPECT_LE(timespan, after / 1000);

  Manager()->ShowMissedCall();
  ASSERT_EQ(windows_.missedCalls.size(), 1u);
  const PeerCallBasicInfo& missed = windows_.missedCalls[0].first;
  EXPECT_EQ(missed.peer_accid, "stu_nim");
  EXPECT_EQ(missed.peer_uid, 880011);
  EXPECT_EQ(missed.peer_name, "小明");
  EXPECT_EQ(missed.peer_head_url, "https://example.invalid/h.png");
  // The notice keeps milliseconds while the message carries seconds. Dividing by 1000 shows that
  // both come from the same recorded start.
  EXPECT_EQ(windows_.missedCalls[0].second / 1000, timespan);

  // Without an IM chat installed the notice is not sent, and nothing pretends it was.
  windows_.chatInstalled = false;
  Manager()->SendCallEndMessage(2);
  // The double returns false before it records anything, so the count stays at the one message
  // sent earlier.
  EXPECT_EQ(windows_.customMessages.size(), 1u);
}

}  // namespace
