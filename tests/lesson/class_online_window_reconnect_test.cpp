// Reconnection of a lesson and the channel events: the cover and the countdown panel
// while a side is lost, the recovery exchange, the data channel's rejoin every 5 s, the
// failure path (once), and what the hub's events do to the lesson.
#include <QFrame>

#include "lesson/class_online_agora_out_toast.h"
#include "lesson_window_fixture.h"

namespace {

using nbase::TimeDelta;

// The tests compare these texts whole with the toast's tip, so a change of wording in the window
// has to be repeated here.
const QString kSelfLost = QStringLiteral("已断线，正在尝试重新连接...");
const QString kPeerLost = QStringLiteral("学生已断线，正在尝试重新连接...");

// Calls the window's slots directly, as the hub and the command store would, and reads the outcome
// from the toast, the cover, the notices and the recorded calls. Time moves only when a test
// advances it.
class LessonReconnectTest : public LessonWindowFixture {
 protected:
  // Only the cover is hidden: no start request is made and no confirmation arrives. A test that
  // needs a lesson id has to set course_id_ itself.
  void OpenStartedLesson(int subject = kGo) {
    OpenWindow(subject);
    window_->lock_cover_->hide();  // as after the start
  }
  ClassOnlineAgoraOutToast* Toast() const { return window_->disconnect_toast_; }
  bool Covered() const { return window_->lock_cover_->isVisible(); }
  // The record is emptied by reading it: the rejoin test sees 1 after each of two joins, not 1 and
  // then 2. A count therefore covers only the time since the previous Calls() or Count().
  size_t Count(const std::string& call) {
    const std::vector<std::string> calls = Calls();
    return static_cast<size_t>(std::count(calls.begin(), calls.end(), call));
  }
};

TEST_F(LessonReconnectTest, ALostSideCoversTheBoardWithItsMessage) {
  struct Case {
    DisconnectUser side;
    bool joined;
    bool shown;
    QString text;
    bool self_lost;
  };
  // For a lost student the state of our own data channel decides whether anything is shown; for
  // our own loss it makes no difference, so both of those rows expect the same.
  const Case cases[] = {
      {kDisconnectPeer, false, false, QString(), false},  // our own channel is down: log only
      {kDisconnectPeer, true, true, kPeerLost, false},
      {kDisconnectSelf, false, true, kSelfLost, true},
      {kDisconnectSelf, true, true, kSelfLost, true},
  };
  for (const Case& c : cases) {
    OpenStartedLesson();
    // The channel state has to be set before the slot runs, because the slot's decision depends on
    // it.
    data_->Preset(c.joined);
    window_->SlotUserDisconnect(c.side);
    EXPECT_EQ(Toast()->isVisible(), c.shown) << c.side << c.joined;
    EXPECT_EQ(Covered(), c.shown) << c.side << c.joined;
    EXPECT_EQ(window_->self_disconnected_, c.self_lost) << c.side << c.joined;
    if (c.shown) {
      EXPECT_EQ(Toast()->TipText(), c.text);
      EXPECT_EQ(Toast()->CountDownText(), QStringLiteral("60s"));
    }
    // Each row gets a new window, so a toast or a self_disconnected_ mark left by one row cannot
    // satisfy the next.
    delete window_.data();
  }
}

TEST_F(LessonReconnectTest, BothSidesLostShowTheLastMessageAndTheStoresCountdown) {
  OpenStartedLesson();
  window_->SlotUserDisconnect(kDisconnectSelf);
  // The later loss replaces the text on the panel, while the mark for our own side stays set until
  // that side returns.
  window_->SlotUserDisconnect(kDisconnectPeer);
  EXPECT_EQ(Toast()->TipText(), kPeerLost);
  window_->SlotUpdateReconnectCountdown(45);
  EXPECT_EQ(Toast()->CountDownText(), QStringLiteral("45s"));
  // A return only clears the mark: the cover stays until the data is synchronised.
  window_->SlotUserReconnectSuccess(kDisconnectSelf);
  EXPECT_FALSE(window_->self_disconnected_);
  EXPECT_TRUE(Toast()->isVisible());
  EXPECT_TRUE(Covered());
}

TEST_F(LessonReconnectTest, RecoveryExchangeLiftsTheCoverAndTellsTheTeacher) {
  OpenStartedLesson();
  window_->SlotUserDisconnect(kDisconnectPeer);
  // The synchronising phase has its own text and starts a shorter countdown, 30 s in place of 60
  // s, under the same cover.
  window_->SlotReconnectStartSendData();
  EXPECT_EQ(Toast()->TipText(), QStringLiteral("已重新连接，正在同步数据..."));
  EXPECT_EQ(Toast()->CountDownText(), QStringLiteral("30s"));
  EXPECT_TRUE(Covered());
  // Only this success lifts the cover and hides the toast; the lesson then goes on, so the closing
  // mark must still be clear.
  window_->SlotReconnectSendDataSucc();
  EXPECT_FALSE(Toast()->isVisible());
  EXPECT_FALSE(Covered());
  EXPECT_EQ(Notices(), (std::vector<QString>{QStringLiteral("数据同步成功，可以继续上课啦")}));
  EXPECT_FALSE(ClassOnlineWindow::s_closing_);
}

TEST_F(LessonReconnectTest, FailureEndsTheLessonOnceWithTheTextOfTheLostSide) {
  struct Case {
    bool self_lost;
    QString text;
    std::vector<std::pair<int, std::string>> commands;
  };
  // When our own side was lost, command 8 with "0" is queued as well; when the student was lost,
  // nothing is queued.
  const Case cases[] = {
      {true, QStringLiteral("重新连接失败，课程自动结束"), {{8, "0"}}},
      {false, QStringLiteral("学生重新连接失败，课程自动结束"), {}},
  };
  for (const Case& c : cases) {
    OpenStartedLesson();
    // The command manager is shared by the rows, so it is emptied here; otherwise the command
    // queued by the first row would show up in the second, which expects none.
    CommandManager::GetInstance()->Reset();
    window_->SlotUserDisconnect(c.self_lost ? kDisconnectSelf : kDisconnectPeer);
    // Set by hand so that the later check has something to prove: the failure path must clear a
    // close that was waiting.
    window_->close_pending_ = true;
    window_->SlotReconnectTimeout();
    // A failed rejoin reported afterwards finds the failure handled.
    window_->SlotRejoinChannelFailed();
    // Two failures were reported, but the list holds exactly one notice, which shows that the
    // second report did nothing.
    EXPECT_EQ(Notices(), std::vector<QString>{c.text}) << c.self_lost;
    EXPECT_EQ(QueuedCommands(), c.commands) << c.self_lost;
    EXPECT_TRUE(ClassOnlineWindow::s_closing_);
    EXPECT_FALSE(window_->close_pending_);
    EXPECT_FALSE(Toast()->isVisible());
    EXPECT_EQ(Toast()->CountDownText(), QString());
    EXPECT_FALSE(Covered());
    delete window_.data();
    // The mark is static and outlives the deleted window. Left set, it would make the next row
    // start as already closing.
    ClassOnlineWindow::s_closing_ = false;
  }
}

// The text is chosen by self_disconnected_ at the moment of the timeout, not by which side was
// lost first. The return cleared that mark, so the student's text is used and no end command is
// queued.
TEST_F(LessonReconnectTest, OwnSideBackInTimeButNoRecoveryEndsAsTheStudentsFailure) {
  OpenStartedLesson();
  window_->SlotUserDisconnect(kDisconnectSelf);
  window_->SlotUserReconnectSuccess(kDisconnectSelf);
  window_->SlotReconnectTimeout();
  EXPECT_EQ(Notices(), std::vector<QString>{QStringLiteral("学生重新连接失败，课程自动结束")});
  EXPECT_TRUE(QueuedCommands().empty());
}

TEST_F(LessonReconnectTest, DataChannelIsRejoinedEveryFiveSecondsUntilItAnswers) {
  OpenStartedLesson();
  // Set directly, so that a successful rejoin has a mark to clear.
  window_->self_disconnected_ = true;
  data_->Preset(false);
  window_->StartChannelCheckTask();
  // 4900 ms and then 100 ms bracket the 5 s interval: no join just before it, one exactly on it.
  Advance(TimeDelta::FromMilliseconds(4900));
  EXPECT_EQ(Count("DoJoinChannel"), 0u);
  Advance(TimeDelta::FromMilliseconds(100));
  EXPECT_EQ(Count("DoJoinChannel"), 1u);
  Advance(TimeDelta::FromSeconds(5));  // no answer yet: asked again
  EXPECT_EQ(Count("DoJoinChannel"), 1u);
  data_->AnswerRejoin(0);
  Pump();
  EXPECT_EQ(Count("SetState 1"), 1u);
  EXPECT_FALSE(window_->self_disconnected_);
  // With the channel unjoined again, a check that was still running would ask twice in these 10 s.
  // A count of 0 proves that it stopped.
  data_->Preset(false);
  Advance(TimeDelta::FromSeconds(10));  // the first result ended the check
  EXPECT_EQ(Count("DoJoinChannel"), 0u);
}

// The first check would have been due 2 s after the restart. Nothing happens up to 4.9 s after it,
// and one join comes at 5 s, so the restart replaces the earlier check and does not add a second
// one.
TEST_F(LessonReconnectTest, RestartedCheckRunsFiveSecondsAfterTheRestart) {
  OpenStartedLesson();
  data_->Preset(false);
  window_->StartChannelCheckTask();
  Advance(TimeDelta::FromSeconds(3));
  window_->StartChannelCheckTask();
  Advance(TimeDelta::FromMilliseconds(4900));
  EXPECT_EQ(Count("DoJoinChannel"), 0u);
  Advance(TimeDelta::FromMilliseconds(100));
  EXPECT_EQ(Count("DoJoinChannel"), 1u);
}

// A refusal leads to the same ending as the timeout, without waiting for the countdown. The text
// is the one for our own side because SlotUserDisconnect set the mark first.
TEST_F(LessonReconnectTest, RefusedRejoinEndsTheLesson) {
  OpenStartedLesson();
  window_->SlotUserDisconnect(kDisconnectSelf);
  data_->Preset(false);
  window_->StartChannelCheckTask();
  Advance(TimeDelta::FromSeconds(5));
  data_->AnswerRejoin(-1);
  Pump();
  EXPECT_EQ(Notices(), std::vector<QString>{QStringLiteral("重新连接失败，课程自动结束")});
  EXPECT_TRUE(ClassOnlineWindow::s_closing_);
}

TEST_F(LessonReconnectTest, StudentLosingTheServiceEndsOnlyThisStartedLesson) {
  OpenStartedLesson();
  // No lesson id has been set at this point, and an id of 0 must not count as a match for it.
  window_->SlotStuDisconnectedWithServer(0);
  window_->course_id_ = 55;
  window_->SlotStuDisconnectedWithServer(56);
  EXPECT_FALSE(ClassOnlineWindow::s_closing_);
  window_->SlotStuDisconnectedWithServer(55);
  EXPECT_TRUE(ClassOnlineWindow::s_closing_);
  EXPECT_TRUE(window_->heart_error_peer_);
}

// Channel and account must both match: the first call has the wrong channel, the second the wrong
// account, and only the third ends the lesson. No end command is queued in answer.
TEST_F(LessonReconnectTest, InvitationEndedByTheStudentEndsTheLessonOnlyWhenItIsOurs) {
  OpenStartedLesson();
  window_->SlotAgoraSignallingChannelInviteEnd("other-channel", "student-agora", 1, "");
  window_->SlotAgoraSignallingChannelInviteEnd("lesson-channel-7", "someone-else", 1, "");
  EXPECT_FALSE(ClassOnlineWindow::s_closing_);
  window_->SlotAgoraSignallingChannelInviteEnd("lesson-channel-7", "student-agora", 1, "");
  EXPECT_TRUE(ClassOnlineWindow::s_closing_);
  EXPECT_TRUE(QueuedCommands().empty());
}

TEST_F(LessonReconnectTest, SignallingLogoutStartsTheOwnReconnectionAndEndsAfterSixtyOneSeconds) {
  OpenStartedLesson();
  window_->SlotAgoraSignallingLogout(103);
  const std::vector<std::string> calls = Calls();
  EXPECT_EQ(calls, (std::vector<std::string>{
                       "report Loss TeaAgoraDataError Agora 103",
                       "event ClientLogTeaAgoraDataDisconnect {\"class_type\":\"0\"}",
                       "SetState 0"}));
  EXPECT_TRUE(CommandManager::GetInstance()->IsLost(kDisconnectSelf));
  EXPECT_TRUE(Toast()->isVisible());
  EXPECT_EQ(Toast()->TipText(), kSelfLost);
  EXPECT_TRUE(Covered());

  // After 16 s the panel reads 45, not 44, so the display runs one second behind the clock. The
  // remaining 45 s bring the total to 61 s, when the lesson ends.
  Seconds(16);
  EXPECT_EQ(Toast()->CountDownText(), QStringLiteral("45s"));
  Seconds(45);
  EXPECT_EQ(Notices(), std::vector<QString>{QStringLiteral("重新连接失败，课程自动结束")});
  EXPECT_TRUE(ClassOnlineWindow::s_closing_);
}

// The channel state is set to 0 only if it was joined; here it already is not, so no SetState call
// may appear.
TEST_F(LessonReconnectTest, LogoutLeavesAChannelThatIsNotJoinedAsItIs) {
  OpenStartedLesson();
  data_->Preset(false);
  window_->SlotAgoraSignallingLogout(1);
  EXPECT_EQ(Count("SetState 0"), 0u);
}

TEST_F(LessonReconnectTest, LostMediaIsReportedAndTheLessonGoesOn) {
  OpenStartedLesson();
  window_->SlotAgoraMediaChannelLost();
  // The whole list is compared, so this also proves that losing the media leaves the data
  // channel's state alone.
  EXPECT_EQ(Calls(), (std::vector<std::string>{
                         "report Loss TeaAgoraVoiceError Agora ",
                         "event ClientLogTeaAgoraDisconnect {\"class_type\":\"0\"}"}));
  EXPECT_FALSE(Toast()->isVisible());
  EXPECT_FALSE(ClassOnlineWindow::s_closing_);
}

TEST_F(LessonReconnectTest, DataOfTheImSessionReachesTheCommandStore) {
  OpenStartedLesson();
  std::string frame;
  // This is the same command 8 with "0" that our own side queues when its reconnection fails, here
  // arriving from the student as raw frame bytes.
  EncodeFrame(8, {CommandArg::Text("0")}, &frame);
  window_->SlotNimRecDataCallback("rts-1", 2, "student-nim", frame);
  Pump();
  EXPECT_TRUE(ClassOnlineWindow::s_closing_);  // the student's end command was dispatched
}

}  // namespace
