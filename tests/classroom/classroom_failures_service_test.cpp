// The classroom window when the lesson goes wrong, with the local service double, the
// stand-in IM and RTC libraries and the task threads on a hand-moved clock: the lesson
// heartbeat failing, the leave request refused, and the lesson socket that does not come
// back within the 60 s of the reconnection countdown. And the teacher's own camera,
// which the window shows in the right bar once the channels are joined.
#include "classroom_cut_fixture.h"
#include "support/wait_for.h"
#include "lesson/class_online_agora_out_toast.h"

namespace {

// Once the channels are joined, the right bar shows the teacher's own camera: the RTC
// engine draws the local picture into the bar's camera view.
TEST_F(ClassroomFailuresTest, TheTeachersOwnCameraIsShownAfterTheJoin) {
  SocketStudent* peer = nullptr;
  FailureWindow* window = EnterAndStart(&peer);
  std::unique_ptr<SocketStudent> owned(peer);
  ASSERT_NE(window, nullptr);
  // The view the teacher looks at is the bar's view as it stands when the canvas is
  // checked: a view made again after the join must get the picture again.
  uintptr_t view = 0;
  uintptr_t canvas = 0;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        view = static_cast<uintptr_t>(window->rightBar->GetCameraWinId());
        const auto canvases = agora_rtc_sim::Canvases();
        auto local = canvases.find(0);
        canvas = local != canvases.end() ? local->second : 0;
        return canvas != 0 && canvas == view;
      },
      20000))
      << "the local canvas " << canvas << ", the bar's view " << view;
  EXPECT_TRUE(QTest::qWaitFor([&] { return agora_rtc_sim::RenderedFrames(view) > 0; }, 20000));
  QWidget* camera = window->rightBar->camera_form();
  EXPECT_TRUE(camera->isVisible());
  EXPECT_EQ(camera->size(), QSize(160, 126));
}

// A lesson heartbeat that fails closes the room: a code that ends the lesson at once, or
// the thirteenth failure in a row (twelve are borne, one every 30 s).
class ClassroomHeartbeatFailureTest : public ClassroomFailuresTest {
 protected:
  // Scripts the service's heartbeat replies, starts the lesson (whose first heartbeat goes
  // at once), and lets `beatsBeforeClose` further heartbeats fail before the room closes.
  void ExpectClosedAfter(const std::string& steps, int beatsBeforeClose) {
    ASSERT_EQ(Service().Fetch("POST", "/__test/classroom?action=script&steps=" + steps).status, 200);
    SocketStudent* peer = nullptr;
    FailureWindow* window = EnterAndStart(&peer);
    std::unique_ptr<SocketStudent> owned(peer);
    ASSERT_NE(window, nullptr);
    for (int beat = 0; beat < beatsBeforeClose; ++beat) {
      // The window has taken the reply of this heartbeat: one failure more, borne.
      ASSERT_TRUE(QTest::qWaitFor([&] { return window->heartbeat.failures() == beat + 1; }, 20000))
          << "failures " << window->heartbeat.failures();
      ASSERT_FALSE(ClassRoomWindow::s_classRoomClosing) << "after " << beat + 1 << " failures";
      Advance(nbase::TimeDelta::FromSeconds(30));
    }
    ASSERT_TRUE(QTest::qWaitFor([] { return ClassRoomWindow::s_classRoomClosing; }, 20000))
        << "failures " << window->heartbeat.failures() << " "
        << FetchJson("/__test/classroom").toStyledString();
    EXPECT_EQ(OpenWindow(), window) << "the window closes a second later";
    // The room is left: the chat room's members are emptied and the window goes.
    EXPECT_TRUE(ChatRoomModule::GetInstance()->GetMembers().empty());
    Advance(nbase::TimeDelta::FromSeconds(1));
    EXPECT_TRUE(QTest::qWaitFor([] { return FindClassRoomWindow() == nullptr; }, 10000));
  }
};

TEST_F(ClassroomHeartbeatFailureTest, AnEndedLessonClosesTheRoomAtOnce) {
  ExpectClosedAfter("-207", 0);
}

TEST_F(ClassroomHeartbeatFailureTest, TheThirteenthFailureInARowClosesTheRoom) {
  // More failing answers than the window needs: what the window counts is what it took,
  // and a heartbeat of the room that reached no window (one of an earlier test's, on its
  // way when that window went) takes an answer too.
  std::string steps = "500";
  for (int i = 1; i < 20; ++i) steps += ",500";
  ExpectClosedAfter(steps, 12);
}

// A refused leave leaves the teacher in the open room with the service's reason, and a
// second try that the service accepts closes it.
TEST_F(ClassroomFailuresTest, ARefusedLeaveKeepsTheRoomOpenUntilALeaveIsAccepted) {
  ASSERT_EQ(Service().Fetch("POST", "/__test/classroom?action=config&leaveCode=30010").status, 200);
  SocketStudent* peer = nullptr;
  FailureWindow* window = EnterAndStart(&peer);
  std::unique_ptr<SocketStudent> owned(peer);
  ASSERT_NE(window, nullptr);
  auto* end = window->findChild<QAbstractButton*>("btn_endclassroom");
  ASSERT_NE(end, nullptr);

  ASSERT_NO_FATAL_FAILURE(ClickWhereShown(end));
  ASSERT_TRUE(QTest::qWaitFor(
      [] { return AnswerMsgBox(QStringLiteral("确认要结束课程吗？"), QStringLiteral("确认")); },
      10000));
  ASSERT_TRUE(QTest::qWaitFor([] { return OpenMsgBox(QStringLiteral("离开教室失败")) != nullptr; },
                              20000))
      << VisibleLabelTexts().join("|").toStdString();
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
  Advance(nbase::TimeDelta::FromSeconds(5));
  EXPECT_EQ(OpenWindow(), window);
  EXPECT_TRUE(window->IsCourseStarted());
  EXPECT_EQ(LeaveEvents(), 0);
  EXPECT_EQ(pageRefreshes_, 0);

  ASSERT_EQ(Service().Fetch("POST", "/__test/classroom?action=config&leaveCode=0").status, 200);
  ASSERT_NO_FATAL_FAILURE(ClickWhereShown(end));
  ASSERT_TRUE(QTest::qWaitFor(
      [] { return AnswerMsgBox(QStringLiteral("确认要结束课程吗？"), QStringLiteral("确认")); },
      10000));
  ASSERT_TRUE(QTest::qWaitFor([] { return ClassRoomWindow::s_classRoomClosing; }, 20000));
  EXPECT_EQ(LeaveEvents(), 1);
  Advance(nbase::TimeDelta::FromSeconds(1));
  EXPECT_TRUE(QTest::qWaitFor([] { return FindClassRoomWindow() == nullptr; }, 10000));
  // The main window's page is brought up to date once the room has closed.
  EXPECT_EQ(pageRefreshes_, 1);
}

// A lesson socket that stays down: the loss toast counts 60 s down, a tick a second from
// a second after the loss, and the tick after the one that shows 1 leaves the room and
// tells the teacher so; his answer closes the window a second later.
TEST_F(ClassroomFailuresTest, TheReconnectionGivesUpAfterSixtySeconds) {
  SocketStudent* peer = nullptr;
  FailureWindow* window = EnterAndStart(&peer);
  std::unique_ptr<SocketStudent> owned(peer);
  ASSERT_NE(window, nullptr);
  const std::string room = window->Info().dataChannelName;
  ASSERT_EQ(Service()
                .Fetch("POST", "/__test/socket?action=block&room=" + room + "&user=" +
                                   std::to_string(kTeacherId))
                .status,
            200);
  const QString lost = QStringLiteral("已断线，正在尝试重新连接...");
  ASSERT_TRUE(AdvanceUntil([&] { return VisibleLabelTexts().contains(lost); }, nbase::TimeDelta::FromSeconds(10)))
      << VisibleLabelTexts().join("|").toStdString();
  // The countdown's first tick comes a second after the loss and shows 60; 59 more
  // seconds: still counting, still in the room.
  ASSERT_TRUE(CountsDownToOne());
  EXPECT_EQ(LeaveEvents(), 0);

  // The tick after the one that showed 1 gives up.
  Advance(nbase::TimeDelta::FromSeconds(1));
  const QString gaveUp = QStringLiteral("重新连接失败，即将离开教室");
  ASSERT_TRUE(QTest::qWaitFor([&] { return OpenMsgBox(gaveUp) != nullptr; }, 10000));
  EXPECT_TRUE(ClassRoomWindow::s_classRoomClosing);
  EXPECT_FALSE(VisibleLabelTexts().contains(lost));
  EXPECT_TRUE(QTest::qWaitFor([this] { return LeaveEvents() == 1; }, 20000));
  // The window waits for the teacher's answer, then closes a second later.
  Advance(nbase::TimeDelta::FromSeconds(5));
  EXPECT_EQ(OpenWindow(), window);
  EXPECT_EQ(pageRefreshes_, 0);
  ASSERT_TRUE(AnswerMsgBox(gaveUp, QStringLiteral("我知道了")));
  Advance(nbase::TimeDelta::FromSeconds(1));
  EXPECT_TRUE(QTest::qWaitFor([] { return FindClassRoomWindow() == nullptr; }, 10000));
  EXPECT_EQ(pageRefreshes_, 1);
}

// ---- the rebuild after the teacher's connection came back ----

// One room's lesson through a cut of the teacher's connection: a student on the socket
// sends, in one timing or another, what the teacher's window refuses; the window rebuilds
// from the channel record the service keeps; the teacher's board is what it was.
struct RebuildRow {
  const char* name;
  enum Timing {
    kHeard,    // while the teacher is connected, before the cut
    kInGap,    // while the teacher is away: the window never hears it
    kWhileSyncing,  // the first thing the window hears when it is back, before the record
  } timing;
  std::vector<std::string> texts;  // what the student sends, as the socket carries it
  size_t refusedLive;              // commands the window refuses of them live
};

void PrintTo(const RebuildRow& row, std::ostream* out) { *out << row.name; }

// The network is down as the teacher enters: the room's server cannot be reached. He is
// told once, and the window joins again every few seconds; once the network is back it
// reaches the room, syncs and the lesson can start. (The first connection's failure ended
// the join for good: the room stayed under its sync toast without a lesson.)
TEST_F(ClassroomCutTest, AnEntryWhileTheNetworkIsDownJoinsOnceItIsBack) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  ASSERT_TRUE(peer.WaitConnected());
  Socket("block");
  ClassroomManager::GetInstance()->EnterRoom(kCourse);
  ASSERT_TRUE(AdvanceUntil([] { return FindClassRoomWindow() != nullptr; },
                           nbase::TimeDelta::FromSeconds(20)));
  auto* window = qobject_cast<ClassRoomWindow*>(FindClassRoomWindow());
  ASSERT_NE(window, nullptr);
  // As the program words it ("加入教室数据通道失败" where its translations are installed).
  const QString failed = ClassroomManager::tr("CLASSROOM_JOIN_DATA_FAIL");
  ASSERT_TRUE(AdvanceUntil([&] { return VisibleLabelTexts().contains(failed); },
                           nbase::TimeDelta::FromSeconds(30)));
  // Retries while it is down tell nothing more.
  Advance(nbase::TimeDelta::FromSeconds(10));
  ASSERT_TRUE(AdvanceUntil([&] { return !VisibleLabelTexts().contains(failed); },
                           nbase::TimeDelta::FromSeconds(10)));
  Advance(nbase::TimeDelta::FromSeconds(10));
  EXPECT_FALSE(VisibleLabelTexts().contains(failed));
  EXPECT_FALSE(TeacherOnSocket());

  Back();
  peer.SendText("{\"type\":1,\"userId\":\"88\",\"msg\":\"hello\"}");
  ASSERT_TRUE(AdvanceUntil([&] { return !window->IsSyncing(); }, nbase::TimeDelta::FromSeconds(30)));
  auto* start = window->findChild<QAbstractButton*>("btn_startclassroom");
  ASSERT_NE(start, nullptr);
  EXPECT_TRUE(QTest::qWaitFor([&] { return start->isEnabled() && start->isVisible(); }, 10000));
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
  // The countdown the failed join started ended with the join: the room stays.
  Advance(nbase::TimeDelta::FromSeconds(70));
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
  EXPECT_EQ(OpenMsgBox(QStringLiteral("重新连接失败，即将离开教室")), nullptr);
}

// A record download cut short that the client took for whole (its length said so) is a
// record not downloaded: it is asked for again, and the boards are rebuilt from the whole
// record, never from a part of it or from nothing.
TEST_F(ClassroomCutTest, ARecordCutShortIsAskedForAgain) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  ClassRoomWindow* window = EnterTheLesson(&peer);
  ASSERT_NE(window, nullptr);
  AStoneTakenLive(&peer, window);
  // The moves of the board shown, as the log holds them.
  auto moves = [] {
    ChessCommandManager* log = ChessCommandManager::GetInstance();
    std::vector<std::pair<int, int>> points;
    if (const ChessCmdInfoVector* board = log->FindBoard(log->GetCurrentKind()))
      for (const ChessCmdInfo& c : board->cmds)
        if (c.code == 46 || c.code == 51) points.push_back({c.param5, c.param6});
    return points;
  };
  const std::vector<std::pair<int, int>> before = moves();
  ASSERT_EQ(before.size(), 2u) << "the start's stone and the student's";
  Cut();
  ASSERT_EQ(Service().Fetch("POST", "/__test/socket?action=cutrecord&room=" + Room() + "&count=1").status, 200);
  Back();
  Hello(&peer);
  Rebuilt(window);
  TheStoneTakenLiveStays(window, nullptr);
  EXPECT_EQ(moves(), before);
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

// An entry whose network never comes back: the failed join is told, the window counts down
// as for a lost connection while it joins again, and leaves the room when the countdown
// ends.
TEST_F(ClassroomCutTest, AnEntryWhoseNetworkStaysDownLeavesWhenTheCountdownEnds) {
  Socket("block");
  ClassroomManager::GetInstance()->EnterRoom(kCourse);
  ASSERT_TRUE(AdvanceUntil([] { return FindClassRoomWindow() != nullptr; },
                           nbase::TimeDelta::FromSeconds(20)));
  const QString failed = ClassroomManager::tr("CLASSROOM_JOIN_DATA_FAIL");
  ASSERT_TRUE(AdvanceUntil([&] { return VisibleLabelTexts().contains(failed); },
                           nbase::TimeDelta::FromSeconds(30)));
  const QString lost = QStringLiteral("已断线，正在尝试重新连接...");
  EXPECT_TRUE(VisibleLabelTexts().contains(lost)) << VisibleLabelTexts().join("|").toStdString();
  // A second at a time: the room stays through the countdown (the wait for the failure may
  // have stepped the clock a little into it), the joins again every few seconds changing
  // nothing of it; then it leaves.
  for (int s = 1; s <= 58; ++s) {
    Advance(nbase::TimeDelta::FromSeconds(1));
    ASSERT_FALSE(ClassRoomWindow::s_classRoomClosing) << "after " << s << " s";
    if (s == 30) {
      EXPECT_TRUE(QTest::qWaitFor(
          [] {
            const QStringList texts = VisibleLabelTexts();
            return texts.contains("29s") || texts.contains("30s") || texts.contains("31s");
          },
          5000))
          << VisibleLabelTexts().join("|").toStdString();
    }
  }
  EXPECT_TRUE(VisibleLabelTexts().contains(lost));
  EXPECT_FALSE(TeacherOnSocket());
  const QString gaveUp = QStringLiteral("重新连接失败，即将离开教室");
  ASSERT_TRUE(AdvanceUntil([&] { return OpenMsgBox(gaveUp) != nullptr; }, nbase::TimeDelta::FromSeconds(4)));
  EXPECT_TRUE(ClassRoomWindow::s_classRoomClosing);
  ASSERT_TRUE(AnswerMsgBox(gaveUp, QStringLiteral("我知道了")));
  Advance(nbase::TimeDelta::FromSeconds(1));
  EXPECT_TRUE(QTest::qWaitFor([] { return FindClassRoomWindow() == nullptr; }, 10000));
}

// A speaking right the teacher gives again, the same command as he gave it earlier in the
// lesson, into a cut his window has not noticed yet (the socket silent: nothing he sends
// is kept or relayed) reaches the room once the connection is back: what the record holds
// from before the cut is no proof that it was recorded. copyInGap: a member sends, into
// the cut's gap, a byte copy of the teacher's first message that gave the right, which the
// record then holds where the teacher's own would stand; the teacher's is sent again all
// the same.
void ClassroomCutTest::GiveTheRightAgainIntoAnUnnoticedCut(bool copyInGap) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  FailureWindow* window = FailureWindow::Of(EnterTheLesson(&peer));
  ASSERT_NE(window, nullptr);
  // The teacher seats the student on the top seat from the student list.
  SeatFromTheList(&peer, window, true);
  if (HasFatalFailure()) return;
  QPushButton* speak = window->goSeatPanel->speak_button(true);
  ASSERT_TRUE(speak->isVisible());

  // The right given and taken back, each a message of its own, heard back by the teacher
  // and by the student.
  std::string firstGiven;
  for (long i = 1; i <= 2; ++i) {
    ASSERT_NO_FATAL_FAILURE(ClickWhereShown(speak));
    ASSERT_TRUE(AdvanceUntil([&] { return Heard(peer, 63) == i && OwnAllEchoed(); },
                             nbase::TimeDelta::FromSeconds(10)))
        << "click " << i << ": the student heard " << Heard(peer, 63) << ", unechoed "
        << CommandManager::GetInstance()->UnechoedCount();
    if (i == 1) firstGiven = LastPayloadWith(peer, 63);
  }
  ASSERT_FALSE(firstGiven.empty());
  // The connection goes silent; before the window notices, the right is given again.
  Socket("silent");
  ASSERT_NO_FATAL_FAILURE(ClickWhereShown(speak));
  ASSERT_TRUE(AdvanceUntil(
      [] {
        CommandManager* commands = CommandManager::GetInstance();
        return commands->GetPendingSend().empty() && commands->UnechoedCount() == 1;
      },
      nbase::TimeDelta::FromSeconds(10)));
  long rights = 3;
  if (copyInGap) {
    peer.SendText(Lesson("88", firstGiven));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Heard(peer, 63) == 3; }, 20000));
    ++rights;
  }
  ASSERT_TRUE(AdvanceUntil(
      [] { return VisibleLabelTexts().contains(QStringLiteral("已断线，正在尝试重新连接...")); },
      nbase::TimeDelta::FromSeconds(20)));
  Rebuilt(window->Window());
  EXPECT_TRUE(AdvanceUntil([&] { return Heard(peer, 63) == rights && OwnAllEchoed(); },
                           nbase::TimeDelta::FromSeconds(10)))
      << "the student heard " << Heard(peer, 63) << " of the " << rights << " speaking rights";
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

TEST_F(ClassroomCutTest, ARightGivenAgainIntoAnUnnoticedCutReachesTheRoomAfterIt) {
  GiveTheRightAgainIntoAnUnnoticedCut(false);
}

TEST_F(ClassroomCutTest, AMembersCopyOfTheTeachersRightInTheGapLeavesHisOwnToBeSentAgain) {
  GiveTheRightAgainIntoAnUnnoticedCut(true);
}

class ClassroomRebuildTest : public ClassroomCutTest,
                             public ::testing::WithParamInterface<RebuildRow> {};

// What the teacher's window refused, or would refuse, never reaches its board again,
// whatever the envelope, the timing or the number of refusals.
TEST_P(ClassroomRebuildTest, WhatTheWindowRefusesStaysOffTheBoardAfterTheRebuild) {
  const RebuildRow& row = GetParam();
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  ClassRoomWindow* window = EnterTheLesson(&peer);
  ASSERT_NE(window, nullptr);
  Student88();
  ClassOnlineGoBoardFormEx* board = Board(window);
  ASSERT_NE(board, nullptr);
  ASSERT_EQ(board->GoStoneColourAt(3, 3), 0);
  ChessCommandManager* log = ChessCommandManager::GetInstance();
  const std::vector<int> kinds = log->GetBoardKinds();
  CommandManager* commands = CommandManager::GetInstance();
  const size_t refused = commands->RefusedPeerCommands();
  switch (row.timing) {
    case RebuildRow::kHeard:
      Send(&peer, row.texts);
      ASSERT_TRUE(AdvanceUntil(
          [&] { return commands->RefusedPeerCommands() >= refused + row.refusedLive; },
          nbase::TimeDelta::FromSeconds(30)));
      EXPECT_EQ(board->GoStoneColourAt(3, 3), 0) << "refused live";
      // He seats the student as a teacher does, with the seat panel and the list: what
      // the student sent before (his own hand among it) names him to the room unseated.
      ASSERT_NO_FATAL_FAILURE(SeatFromTheList(&peer, FailureWindow::Of(window), false));
      AStoneTakenLive(&peer, window);
      Cut();
      Back();
      Hello(&peer);
      break;
    case RebuildRow::kInGap: {
      Cut();
      const size_t heard = peer.ReceivedCodes().size();
      Send(&peer, row.texts);
      // The service relays to the sender what it recorded.
      ASSERT_TRUE(QTest::qWaitFor([&] { return peer.ReceivedCodes().size() >= heard + row.texts.size(); },
                                  20000));
      Back();
      Hello(&peer);
      break;
    }
    case RebuildRow::kWhileSyncing:
      Cut();
      Back();
      Send(&peer, row.texts);
      break;
  }
  Rebuilt(window);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return commands->RefusedPeerCommands() >= refused + row.refusedLive; }, 10000));
  EXPECT_EQ(board->GoStoneColourAt(3, 3), 0);
  EXPECT_EQ(board->GoStoneColourAt(15, 15), -1);
  EXPECT_EQ(log->GetCurrentKind(), 2);
  EXPECT_EQ(log->GetBoardKinds(), kinds);
  // What the window heard only after the cut gets its stone at the next rebuild.
  if (row.timing == RebuildRow::kHeard)
    TheStoneTakenLiveStays(window, nullptr);
  else
    AStoneTakenLiveStaysAtTheNextRebuild(&peer, window);
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

const std::string kBigRefusal =
    Student({{59, {I(2), CommandArg::Text(std::string(1000000, 'x'))}}});

INSTANTIATE_TEST_SUITE_P(
    Rows, ClassroomRebuildTest,
    ::testing::Values(
        RebuildRow{"a clear, a step back, a new board, a stone and a manual in the gap",
                   RebuildRow::kInGap,
                   {Student({kClear}), Student({{70, {I(1), I(5)}}}),
                    Student({{52, {I(0), CommandArg::Text("第9局")}}}),
                    Student({{51, {I(0), I(-1), I(-1), I(15), I(15)}}}),
                    Student({{71, {CommandArg::Text("https://127.0.0.1:9/forged.gz")}}})},
                   0},
        RebuildRow{"an empty message before a refused clear", RebuildRow::kHeard,
                   {Lesson("88", ""), Student({kClear})}, 1},
        RebuildRow{"a message with no type before a refused clear", RebuildRow::kHeard,
                   {"{\"userId\":\"88\",\"msg\":\"" + kHarmless + "\"}", Student({kClear})}, 1},
        RebuildRow{"a type given as text before a refused clear", RebuildRow::kHeard,
                   {"{\"type\":\"0\",\"userId\":\"88\",\"msg\":\"" + kHarmless + "\"}",
                    Student({kClear})},
                   1},
        RebuildRow{"a message that is a number before a refused clear", RebuildRow::kHeard,
                   {"{\"type\":0,\"userId\":\"88\",\"msg\":5}", Student({kClear})}, 1},
        RebuildRow{"a clear held while the window syncs", RebuildRow::kWhileSyncing,
                   {Student({kClear})}, 1},
        RebuildRow{"his own hand and a clear in one message", RebuildRow::kHeard,
                   {Student({{62, {CommandArg::Text("stu88"), I(1)}}, kClear})}, 1},
        RebuildRow{"a clear, then 4,096 refusals more", RebuildRow::kHeard,
                   Repeated({}, Student({kClear}), 4097), 4097},
        RebuildRow{"a clear, then 8 MiB of refusals", RebuildRow::kHeard,
                   Repeated({Student({kClear})}, kBigRefusal, 8), 9}),
    [](const ::testing::TestParamInfo<RebuildRow>& info) {
      std::string name;
      for (const char* c = info.param.name; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
      return name;
    });

// A message the window held while it synced holds its place: a seated student's stone it
// took after it is his at the next rebuild too. The student's message may reach the
// window before or after the record came down, and the record may hold it or not: in
// every order it is taken once, at its place.
TEST_F(ClassroomCutTest, AStoneTakenAfterAMessageHeldWhileSyncingStaysAtTheNextRebuild) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  ClassRoomWindow* window = EnterTheLesson(&peer);
  ASSERT_NE(window, nullptr);
  ASSERT_NO_FATAL_FAILURE(Seat88(&peer, window));
  Cut();
  Back();
  Send(&peer, {Lesson("88", kHarmless)});
  Rebuilt(window);
  AStoneTakenLiveStaysAtTheNextRebuild(&peer, window);
}

// ---- the sync: its marks, two drops close together, a first record that did not come ----

// The students' heartbeats, one a second from each, are all the same bytes; they run
// through every sync, before and after its mark, and through the cuts. The seated
// student's stones taken live stay his at every rebuild: the window finds its places by
// its own marks, never by the likeness of what it heard.
TEST_F(ClassroomCutTest, TheStudentsHeartbeatsThroughEverySyncKeepEveryStone) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  ClassRoomWindow* window = EnterTheLesson(&peer);
  ASSERT_NE(window, nullptr);
  const std::string beat = Student({{57, {I(1)}}});
  auto beats = [&] { Send(&peer, {beat, beat, beat}); };
  beats();
  AStoneTakenLive(&peer, window);
  beats();
  Cut();
  beats();
  Back();
  beats();
  Hello(&peer);
  beats();
  Rebuilt(window);
  beats();
  ClassOnlineGoBoardFormEx* board = Board(window);
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(board->GoStoneColourAt(16, 16), 0);
  peer.SendFrames({{51, {I(0), I(-1), I(-1), I(14), I(14)}}});
  ASSERT_TRUE(AdvanceUntil([&] { return board->GoStoneColourAt(14, 14) == 0; },
                           nbase::TimeDelta::FromSeconds(10)));
  const std::string chain = ChessCommandManager::GetInstance()->GetMd5Chain();
  beats();
  Cut();
  beats();
  Back();
  beats();
  Hello(&peer);
  beats();
  Rebuilt(window);
  EXPECT_EQ(board->GoStoneColourAt(14, 14), 0);
  TheStoneTakenLiveStays(window, &chain);
}

// The data channel as the lesson socket runs it, save that it loses the teacher's
// heartbeats (and with them a sync's mark) while a test asks it to.
class MarkLosingChannel : public OwnDataChannel {
 public:
  using OwnDataChannel::OwnDataChannel;
  static std::atomic<bool> losing;
  static std::vector<std::string> Lost() {
    std::lock_guard<std::mutex> guard(lock_);
    return lost_;
  }
  static void Reset() {
    losing = false;
    std::lock_guard<std::mutex> guard(lock_);
    lost_.clear();
  }
  bool SendData(std::string channelName, std::string text) override {
    if (losing && IsHeartbeat(text)) {
      std::lock_guard<std::mutex> guard(lock_);
      lost_.push_back(text);
      return true;
    }
    return OwnDataChannel::SendData(std::move(channelName), std::move(text));
  }

 private:
  static bool IsHeartbeat(const std::string& text) {
    Json::Value message;
    std::string frames;
    LessonCommandList commands;
    if (!json_util::ParseJson(text, message) || !message.isObject() ||
        !Base64Decode(json_util::GetString(message, "msg"), &frames) ||
        !ParseFrameBytes(frames, &commands) || commands.empty())
      return false;
    for (const LessonCommand& command : commands)
      if (command.code != kHeartbeatCode) return false;
    return true;
  }
  static std::mutex lock_;
  static std::vector<std::string> lost_;
};
std::atomic<bool> MarkLosingChannel::losing{false};
std::mutex MarkLosingChannel::lock_;
std::vector<std::string> MarkLosingChannel::lost_;

// The teacher's lesson channels lose his heartbeats on their way while
// MarkLosingChannel::losing is set (on), or are the ordinary ones again (off).
void UseMarkLosingChannels(bool on) {
  MarkLosingChannel::Reset();
  if (!on) {
    LessonChannelHolder::GetInstance()->SetMakersForTesting(nullptr, nullptr);
    return;
  }
  LessonChannelHolder::GetInstance()->SetMakersForTesting(
      [](int32_t, int32_t caller) -> std::shared_ptr<BaseDataChannel> {
        return std::make_shared<MarkLosingChannel>(caller);
      },
      nullptr);
}

class ClassroomSyncMarkTest : public ClassroomCutTest {
 protected:
  void SetUp() override {
    ClassroomCutTest::SetUp();
    UseMarkLosingChannels(true);
  }
  void TearDown() override {
    ClassroomCutTest::TearDown();
    UseMarkLosingChannels(false);
  }
  // The teacher is cut and comes back; the sync's mark is lost on its way.
  std::string CutAndBackLosingTheMark(SocketStudent* peer) {
    MarkLosingChannel::losing = true;
    Cut();
    Back();
    Hello(peer);
    EXPECT_TRUE(AdvanceUntil([] { return !MarkLosingChannel::Lost().empty(); },
                             nbase::TimeDelta::FromSeconds(10)));
    const std::vector<std::string> lost = MarkLosingChannel::Lost();
    return lost.empty() ? std::string() : lost.back();
  }
};

// The student draws `count` strokes across the whiteboard (a stroke is three frames).
void DrawStrokes(SocketStudent* peer, int count) {
  auto F = [](double v) { return CommandArg::Float(static_cast<float>(v)); };
  for (int i = 0; i < count; ++i) {
    const double y = 0.2 + 0.2 * i;
    peer->SendFrames({{25, {F(0.2), F(y)}}, {26, {F(0.5), F(y)}}, {27, {F(0.8), F(y)}}});
  }
}

// A sync whose mark never comes back waits for it a bounded time, then fetches the record
// without it and ends in the room as it was: no sync toast for ever. What the window held
// while it waited (the student takes his last stroke back) lies in that record too, and
// acts once.
TEST_F(ClassroomSyncMarkTest, ASyncWhoseMarkNeverComesBackEndsWithinItsBound) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  FailureWindow* window = FailureWindow::Of(EnterTheLesson(&peer));
  ASSERT_NE(window, nullptr);
  ASSERT_NE(window->goDrawBoard, nullptr);
  PaintWidget* layer = window->goDrawBoard->GetLayer();
  auto strokes = [layer] { return layer->GetLoad().strokes; };
  AStoneTakenLive(&peer, window->Window());
  DrawStrokes(&peer, 2);
  ASSERT_TRUE(AdvanceUntil([&] { return strokes() == 2; }, nbase::TimeDelta::FromSeconds(10)))
      << strokes();
  ASSERT_FALSE(CutAndBackLosingTheMark(&peer).empty());
  const size_t held = window->sync.HeldCount();
  peer.SendFrames({{15, {}}});
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->sync.HeldCount() > held; }, 20000));
  Advance(nbase::TimeDelta::FromSeconds(ClassRoomWindow::kSyncMarkWaitSeconds - 2));
  QCoreApplication::processEvents();
  EXPECT_TRUE(window->IsSyncing()) << "the mark still has its time";
  EXPECT_EQ(window->sync.state(), ClassroomSync::State::kWaitingForMark);
  ASSERT_TRUE(AdvanceUntil([&] { return !window->IsSyncing(); }, nbase::TimeDelta::FromSeconds(5)));
  EXPECT_TRUE(VisibleLabelTexts().contains(QStringLiteral("数据同步成功，可以继续上课啦")));
  TheStoneTakenLiveStays(window->Window(), nullptr);
  QCoreApplication::processEvents();
  EXPECT_EQ(strokes(), 1) << "the undo held while the mark was awaited";
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

// The sync's mark is lost on its way, but the next mark of the same connection, sent a
// couple of seconds later, comes back: that ends the wait, long before its bound, and what
// the window held while it waited (the student takes his last stroke back) acts once.
TEST_F(ClassroomSyncMarkTest, ALaterMarkOfTheConnectionHeardBackEndsTheWait) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  FailureWindow* window = FailureWindow::Of(EnterTheLesson(&peer));
  ASSERT_NE(window, nullptr);
  PaintWidget* layer = window->goDrawBoard->GetLayer();
  auto strokes = [layer] { return layer->GetLoad().strokes; };
  AStoneTakenLive(&peer, window->Window());
  DrawStrokes(&peer, 2);
  ASSERT_TRUE(AdvanceUntil([&] { return strokes() == 2; }, nbase::TimeDelta::FromSeconds(10)));
  ASSERT_FALSE(CutAndBackLosingTheMark(&peer).empty());
  MarkLosingChannel::losing = false;  // the marks sent from now on reach the room
  const size_t held = window->sync.HeldCount();
  peer.SendFrames({{15, {}}});
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->sync.HeldCount() > held; }, 20000));
  EXPECT_EQ(window->sync.state(), ClassroomSync::State::kWaitingForMark);
  ASSERT_TRUE(AdvanceUntil(
      [&] { return !window->IsSyncing(); },
      nbase::TimeDelta::FromSeconds(ClassRoomWindow::kSyncMarkWaitSeconds -
                                    ClassRoomWindow::kMarkResendSeconds - 1)))
      << "the sync waited for the lost mark's bound";
  EXPECT_EQ(MarkLosingChannel::Lost().size(), 1u);
  TheStoneTakenLiveStays(window->Window(), nullptr);
  QCoreApplication::processEvents();
  EXPECT_EQ(strokes(), 1) << "the undo held while the mark was awaited";
  // The mark heard anchors the connection: the next rebuild keeps the lesson as it stands.
  TheLessonStandsThroughACut(&peer, window->Window());
  EXPECT_EQ(strokes(), 1);
}

// Only the teacher's own mark ends the wait, heard under his user id with its exact bytes:
// a student's heartbeat under the teacher's id does not, nor the mark's bytes under the
// student's own; the mark as the room relays it does.
TEST_F(ClassroomSyncMarkTest, OnlyTheTeachersOwnMarkEndsTheWait) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  FailureWindow* window = FailureWindow::Of(EnterTheLesson(&peer));
  ASSERT_NE(window, nullptr);
  AStoneTakenLive(&peer, window->Window());
  const std::string mark = CutAndBackLosingTheMark(&peer);
  ASSERT_FALSE(mark.empty());
  const int64_t heard = window->sync.HeardCount();
  Json::Value relayed;
  ASSERT_TRUE(json_util::ParseJson(mark, relayed));
  const std::string teacher = std::to_string(kTeacherId);
  EXPECT_EQ(json_util::GetString(relayed, "userId"), teacher);
  peer.SendText(Lesson(teacher, lesson_traffic::Payload({{57, {I(0)}}})));
  peer.SendText(Lesson("88", json_util::GetString(relayed, "msg")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->sync.HeardCount() == heard + 2; }, 20000));
  EXPECT_TRUE(window->IsSyncing());
  EXPECT_EQ(window->sync.state(), ClassroomSync::State::kWaitingForMark);
  // The mark itself, as the room hands it back: the record is fetched now, well within
  // the mark's time.
  peer.SendText(mark);
  ASSERT_TRUE(AdvanceUntil([&] { return !window->IsSyncing(); }, nbase::TimeDelta::FromSeconds(3)));
  TheStoneTakenLiveStays(window->Window(), nullptr);
}

// A cut that ends a few seconds before the countdown would give up, and a sync whose mark
// never comes back: the countdown ends with the connection's return (its seconds no longer
// shown while the window syncs), so the mark's wait and the rebuild after it run past the
// 60 s and the room stays, its stone kept.
TEST_F(ClassroomSyncMarkTest, ASyncAfterACutOfNearlySixtySecondsOutlastsTheCountdown) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  FailureWindow* window = FailureWindow::Of(EnterTheLesson(&peer));
  ASSERT_NE(window, nullptr);
  AStoneTakenLive(&peer, window->Window());
  MarkLosingChannel::losing = true;
  Cut();
  Advance(nbase::TimeDelta::FromSeconds(52));
  ASSERT_FALSE(ClassRoomWindow::s_classRoomClosing);
  Back();
  Hello(&peer);
  ASSERT_TRUE(AdvanceUntil([] { return !MarkLosingChannel::Lost().empty(); },
                           nbase::TimeDelta::FromSeconds(5)));
  EXPECT_TRUE(window->IsSyncing());
  auto countdownShown = [] {
    for (const QString& text : VisibleLabelTexts()) {
      // "0s" stands while the countdown is stopped; a running one shows its seconds left.
      if (text.endsWith('s') && text.chopped(1).toInt() > 0) return true;
    }
    return false;
  };
  for (int s = 0; s < 5; ++s) {
    Advance(nbase::TimeDelta::FromSeconds(1));
    QCoreApplication::processEvents();
    EXPECT_FALSE(countdownShown()) << VisibleLabelTexts().join("|").toStdString();
  }
  Rebuilt(window->Window());
  Advance(nbase::TimeDelta::FromSeconds(10));
  QCoreApplication::processEvents();
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
  EXPECT_EQ(OpenMsgBox(QStringLiteral("重新连接失败，即将离开教室")), nullptr);
  TheStoneTakenLiveStays(window->Window(), nullptr);
}

// ---- a sync whose mark the record does not hold where the window heard it ----

// How the sync's mark fails to stand in the record where the window heard it.
struct MissingMarkRow {
  const char* name;
  enum Way {
    kEchoAfterTheWait,   // the teacher's uplink lags: the mark reaches the room after the wait
    kNeverEchoed,        // the room keeps the mark, but its echo never comes back
    kRecordBeforeIt,     // the mark comes back, but the record served lags behind it
  } way;
};
void PrintTo(const MissingMarkRow& row, std::ostream* out) { *out << row.name; }

class ClassroomMissingMarkTest : public ClassroomCutTest,
                                 public ::testing::WithParamInterface<MissingMarkRow> {};

// The student draws three strokes the window takes live; the teacher is cut and comes
// back; while the window syncs the student takes his last stroke back, and the window holds
// that. The record is applied without the sync's mark where the window heard it: the
// undo, which the record holds too, acts once (two strokes stay), and stays once through
// the next rebuild.
TEST_P(ClassroomMissingMarkTest, AMessageHeldWhileSyncingActsOnce) {
  const MissingMarkRow row = GetParam();
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  FailureWindow* window = FailureWindow::Of(EnterTheLesson(&peer));
  ASSERT_NE(window, nullptr);
  ASSERT_NE(window->goDrawBoard, nullptr);
  PaintWidget* layer = window->goDrawBoard->GetLayer();
  auto strokes = [layer] { return layer->GetLoad().strokes; };
  DrawStrokes(&peer, 3);
  ASSERT_TRUE(AdvanceUntil([&] { return strokes() == 3; }, nbase::TimeDelta::FromSeconds(10)))
      << strokes();
  Cut();
  Socket(row.way == MissingMarkRow::kNeverEchoed ? "noecho" : "holdsend");
  Back();
  Hello(&peer);
  const size_t held = window->sync.HeldCount();
  peer.SendFrames({{15, {}}});
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->sync.HeldCount() > held; }, 20000));
  EXPECT_TRUE(window->IsSyncing());
  if (row.way == MissingMarkRow::kRecordBeforeIt) {
    // The record served stands as the room stood before the mark reached it.
    ASSERT_EQ(RecordsAction("lagrecord"), 1);
    Socket("releasesend");
  } else {
    Advance(nbase::TimeDelta::FromSeconds(ClassRoomWindow::kSyncMarkWaitSeconds));
  }
  Rebuilt(window->Window());
  // The mark reaches the room now, and its echo the window, after the rebuild.
  if (row.way == MissingMarkRow::kEchoAfterTheWait) Socket("releasesend");
  QCoreApplication::processEvents();
  EXPECT_EQ(strokes(), 2) << "the undo held while syncing";
  Socket("echo");
  Socket("releasesend");
  RecordsAction("freshrecord");
  Cut();
  Back();
  Hello(&peer);
  Rebuilt(window->Window());
  EXPECT_EQ(strokes(), 2) << "at the next rebuild";
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

INSTANTIATE_TEST_SUITE_P(
    MissingMarks, ClassroomMissingMarkTest,
    ::testing::Values(MissingMarkRow{"EchoAfterTheWait", MissingMarkRow::kEchoAfterTheWait},
                      MissingMarkRow{"NeverEchoed", MissingMarkRow::kNeverEchoed},
                      MissingMarkRow{"RecordBeforeIt", MissingMarkRow::kRecordBeforeIt}),
    [](const ::testing::TestParamInfo<MissingMarkRow>& info) { return std::string(info.param.name); });

// ---- what the hold keeps of a flood while the window syncs ----

// Whose id a member's flood names while the window syncs.
struct FloodRow {
  const char* name;
  std::vector<std::string> ids;  // the ids the flood names, in turn
  size_t count;                  // messages under each
  std::string pad;               // bytes each message carries beyond a heartbeat
};
void PrintTo(const FloodRow& row, std::ostream* out) { *out << row.name; }

// The row's flood, each message of its own bytes, until the window heard all of it;
// then the seated student's black stone at (point, point), until the window heard it too.
void FloodThenStone(SocketStudent* flooder, SocketStudent* peer, FailureWindow* window,
                    const FloodRow& row, int point) {
  const int64_t before = window->sync.HeardCount();
  int64_t sent = 0;
  for (size_t i = 0; i < row.count; ++i)
    for (const std::string& id : row.ids) {
      flooder->SendText(FillerUnder(id, std::to_string(sent) + row.pad));
      ++sent;
    }
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->sync.HeardCount() >= before + sent; }, 60000))
      << window->sync.HeardCount() - before;
  peer->SendFrames({{51, {I(0), I(-1), I(-1), I(point), I(point)}}});
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->sync.HeardCount() > before + sent; }, 20000));
}

class ClassroomHoldFloodTest : public ClassroomCutTest,
                               public ::testing::WithParamInterface<FloodRow> {};

// A member floods while the teacher's window syncs, under ids of his choosing; the seated
// student then plays a stone. The hold keeps within its bound, the stone is held and on
// the teacher's board after the rebuild, and stays there through the next one.
TEST_P(ClassroomHoldFloodTest, AFloodLeavesTheSeatedStudentsStoneInTheHold) {
  const FloodRow row = GetParam();
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  FailureWindow* window = FailureWindow::Of(EnterTheLesson(&peer));
  ASSERT_NE(window, nullptr);
  SocketStudent flooder(Service().SocketHost(), Room(), "66");
  ASSERT_TRUE(flooder.WaitConnected());
  ASSERT_NO_FATAL_FAILURE(Seat88(&peer, window->Window()));
  ClassOnlineGoBoardFormEx* board = Board(window->Window());
  ASSERT_NE(board, nullptr);
  RecordsAction("holdrecords");
  Cut();
  Back();
  Hello(&peer);
  // The sync's mark came back and its record was asked for; the service holds it.
  ASSERT_TRUE(AdvanceUntil([&] { return RecordsAction("heldrecords") == 1; },
                           nbase::TimeDelta::FromSeconds(10)));
  ASSERT_NO_FATAL_FAILURE(FloodThenStone(&flooder, &peer, window, row, 16));
  EXPECT_LE(window->sync.HeldCount(), ClassroomSync::kMaxHeldMessages);
  EXPECT_LE(window->sync.HeldBytes(), CommandManager::kMaxHeldMessageBytes);
  ASSERT_EQ(RecordsAction("releaserecords"), 1);
  Rebuilt(window->Window());
  EXPECT_EQ(board->GoStoneColourAt(16, 16), 0) << "the seated student's stone held while syncing";
  EXPECT_EQ(board->GoStoneColourAt(3, 3), 0);
  Cut();
  Back();
  Hello(&peer);
  Rebuilt(window->Window());
  EXPECT_EQ(board->GoStoneColourAt(16, 16), 0) << "at the next rebuild";
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

INSTANTIATE_TEST_SUITE_P(
    HoldFloods, ClassroomHoldFloodTest,
    ::testing::Values(
        // Each id past a quarter of the hold: four of them would fill it.
        FloodRow{"FourMadeUpIds", {"9001", "9002", "9003", "9004"}, 1100, ""},
        FloodRow{"TheSeatedStudentsOwnId", {"88"}, 4200, ""},
        // 5,000 messages of 2 KiB under the teacher's id: past the bound in both.
        FloodRow{"TheTeachersId", {std::to_string(4294967297LL)}, 5000, std::string(2048, 'x')}),
    [](const ::testing::TestParamInfo<FloodRow>& info) { return std::string(info.param.name); });

// At the entry the member list knows the student but not his seat: the seats come from the
// record, whose rebuild is still to come. A member floods under the student's id while the
// entry's sync holds the room, then the student plays a stone: it is kept past the flood,
// on the teacher's board after the rebuild and through the next one. (His move had no room
// past his share then: the flood pushed it out for good.)
TEST_F(ClassroomCutTest, AFloodUnderTheSeatedStudentsIdAtTheEntryLeavesHisStoneInTheHold) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  SocketStudent flooder(Service().SocketHost(), Room(), "66");
  ASSERT_TRUE(flooder.WaitConnected());
  // The lesson so far seats him at the bottom: black.
  FailureWindow* window = EnterWhileTheRecordIsHeld(&peer);
  ASSERT_NE(window, nullptr);
  Student88();
  ASSERT_TRUE(AdvanceUntil(TeacherOnSocket, nbase::TimeDelta::FromSeconds(20)));
  Hello(&peer);
  ASSERT_TRUE(AdvanceUntil([&] { return RecordsAction("heldrecords") == 1; },
                           nbase::TimeDelta::FromSeconds(20)));
  ASSERT_TRUE(window->IsSyncing());
  EXPECT_EQ(ChatRoomModule::GetInstance()->GetMember("stu88").seat, -1) << "no seat known yet";
  ASSERT_NO_FATAL_FAILURE(FloodThenStone(&flooder, &peer, window, FloodRow{"", {"88"}, 1100, ""}, 16));
  EXPECT_LE(window->sync.HeldCount(), ClassroomSync::kMaxHeldMessages);
  ASSERT_EQ(RecordsAction("releaserecords"), 1);
  Rebuilt(window->Window());
  ClassOnlineGoBoardFormEx* board = Board(window->Window());
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(ChatRoomModule::GetInstance()->GetMember("stu88").seat, 1) << "seated by the record";
  EXPECT_EQ(board->GoStoneColourAt(16, 16), 0) << "his stone held by the entry's sync";
  EXPECT_EQ(board->GoStoneColourAt(3, 3), 0);
  ASSERT_TRUE(StartTheLesson(&peer, window->Window()));
  Cut();
  Back();
  Hello(&peer);
  Rebuilt(window->Window());
  EXPECT_EQ(board->GoStoneColourAt(16, 16), 0) << "at the next rebuild";
  EXPECT_EQ(StonesLoggedAt(16, 16), 1);
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

// Where a flood under the seated student's id fills his share of the hold: at the entry
// (the member list knows him, not his seat) or at his return; his hand before the sync and
// the hands he sets after the flood, in order.
struct HandFloodRow {
  const char* name;
  bool entry;
  bool raisedBefore;
  std::vector<int> hands;
  bool seated = true;  // at his return: seated from the list on the bottom seat, or on none
};
void PrintTo(const HandFloodRow& row, std::ostream* out) { *out << row.name; }

class ClassroomHandFloodTest : public ClassroomCutTest,
                               public ::testing::WithParamInterface<HandFloodRow> {};

// A member floods under the seated student's id (or, in two rows, a student's who sits
// nowhere) while the teacher's window syncs, past his share of the hold; then the student
// sets his hand, once or more. A hand names its student
// and harms no one: the teacher's window shows it as he last set it after the rebuild and
// through the next one. (His hand counted in his share and fell out with the flood: after
// the rebuild it showed as it was before the sync, at every later rebuild too.)
TEST_P(ClassroomHandFloodTest, AFloodUnderTheSeatedStudentsIdLeavesHisLastHandInTheHold) {
  const HandFloodRow row = GetParam();
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  SocketStudent flooder(Service().SocketHost(), Room(), "66");
  ASSERT_TRUE(flooder.WaitConnected());
  const auto hand = [](int raised) {
    return Student({{62, {CommandArg::Text("stu88"), I(raised)}}});
  };
  FailureWindow* window = nullptr;
  if (row.entry) {
    window = EnterWhileTheRecordIsHeld(&peer);
    ASSERT_NE(window, nullptr);
    Student88();
    ASSERT_TRUE(AdvanceUntil(TeacherOnSocket, nbase::TimeDelta::FromSeconds(20)));
    Hello(&peer);
  } else {
    window = FailureWindow::Of(EnterTheLesson(&peer));
    ASSERT_NE(window, nullptr);
    // He is seated as the teacher seats him, with the seat panel and the student list.
    if (row.seated) {
      ASSERT_NO_FATAL_FAILURE(SeatFromTheList(&peer, window, false));
    } else {
      Student88();
      ChatRoomModule::GetInstance()->NotifyMembersChanged();
    }
    if (row.raisedBefore) {
      Send(&peer, {hand(1)});
      ASSERT_TRUE(AdvanceUntil(
          [] { return ChatRoomModule::GetInstance()->GetMember("stu88").isHandsUp; },
          nbase::TimeDelta::FromSeconds(10)));
    }
    Cut();
  }
  // The sync's mark came back and its record was asked for; the service holds it.
  if (row.entry) {
    ASSERT_TRUE(AdvanceUntil([&] { return RecordsAction("heldrecords") == 1; },
                             nbase::TimeDelta::FromSeconds(20)));
  } else {
    ASSERT_NO_FATAL_FAILURE(BackWithTheRecordHeld(&peer));
  }
  ASSERT_TRUE(window->IsSyncing());
  const int64_t before = window->sync.HeardCount();
  const size_t flood = 1100;
  ASSERT_NO_FATAL_FAILURE(FloodUnderHisId(&flooder, window, flood));
  for (const int raised : row.hands) Send(&peer, {hand(raised)});
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return window->sync.HeardCount() >= before + int64_t(flood + row.hands.size()); }, 20000));
  EXPECT_LE(window->sync.HeldCount(), ClassroomSync::kMaxHeldMessages);
  ASSERT_EQ(RecordsAction("releaserecords"), 1);
  Rebuilt(window->Window());
  const bool raised = row.hands.back() != 0;
  {
    SCOPED_TRACE("after the sync that held the flood");
    ExpectHand(window->Window(), raised);
  }
  Cut();
  Back();
  Hello(&peer);
  Rebuilt(window->Window());
  {
    SCOPED_TRACE("at the next rebuild");
    ExpectHand(window->Window(), raised);
  }
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

INSTANTIATE_TEST_SUITE_P(
    HandFloods, ClassroomHandFloodTest,
    ::testing::Values(HandFloodRow{"AtTheEntryRaised", true, false, {1}},
                      HandFloodRow{"AtTheEntryRaisedLoweredRaised", true, false, {1, 0, 1}},
                      HandFloodRow{"AtHisReturnLowered", false, true, {0}},
                      HandFloodRow{"AtHisReturnRaisedLoweredRaised", false, false, {1, 0, 1}},
                      HandFloodRow{"AtHisReturnLoweredRaisedLowered", false, true, {0, 1, 0}},
                      // A student who sits nowhere: his hand harms no one either.
                      HandFloodRow{"AtHisReturnSeatedNowhereLoweredRaised", false, false, {0, 1}, false},
                      HandFloodRow{"AtHisReturnSeatedNowhereRaisedLowered", false, true, {1, 0}, false}),
    [](const ::testing::TestParamInfo<HandFloodRow>& info) { return std::string(info.param.name); });

// ---- what a flood under a student's id leaves out of the hold ----

// Where the hold that the flood fills stands: the sync at his return (its mark heard, its
// record held), the entry's sync, a sync a second cut ends before its record came (the next
// one's rebuild finds the first connection by its mark), and a sync whose connection no mark
// of his reached (the next one's rebuild finds that connection by what it heard).
struct LeftOutRow {
  enum Where { kHisReturn, kTheEntry, kASecondCut, kNoMarkReached };
  const char* name;
  Where where;
};
void PrintTo(const LeftOutRow& row, std::ostream* out) { *out << row.name; }

class ClassroomLeftOutTest : public ClassroomCutTest,
                             public ::testing::WithParamInterface<LeftOutRow> {};

// While the teacher's window syncs, a member floods 1,100 messages under the student 88's
// id, past his share of the hold; then 88 draws a stroke and turns his page (to the second
// page of the first courseware kind). The room relayed all of it and its record holds it:
// after the rebuild his board shows the stroke and his page is the one he turned to (save at
// the entry, whose end takes the students back to the board), and so at the next rebuild.
// (Left out past his share, his stroke and his page turn were lost for good: taken in
// nothing at their places, at every later rebuild too.)
TEST_P(ClassroomLeftOutTest, WhatAFloodUnderAStudentsIdLeftOutOfTheHoldIsHisAfterTheRebuild) {
  const LeftOutRow row = GetParam();
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  SocketStudent flooder(Service().SocketHost(), Room(), "66");
  ASSERT_TRUE(flooder.WaitConnected());
  FailureWindow* window = nullptr;
  if (row.where == LeftOutRow::kTheEntry) {
    window = EnterWhileTheRecordIsHeld(&peer);
    ASSERT_NE(window, nullptr);
    Student88();
    ASSERT_TRUE(AdvanceUntil(TeacherOnSocket, nbase::TimeDelta::FromSeconds(20)));
    Hello(&peer);
    ASSERT_TRUE(AdvanceUntil([&] { return RecordsAction("heldrecords") == 1; },
                             nbase::TimeDelta::FromSeconds(20)));
  } else {
    window = FailureWindow::Of(EnterTheLesson(&peer));
    ASSERT_NE(window, nullptr);
    Student88();
    ChatRoomModule::GetInstance()->NotifyMembersChanged();
    Cut();
    if (row.where == LeftOutRow::kNoMarkReached) {
      // Nothing his window sends on the next connection reaches the room.
      Socket("losesend");
      Back();
      ASSERT_TRUE(AdvanceUntil([&] { return window->sync.state() == ClassroomSync::State::kWaitingForMark; },
                               nbase::TimeDelta::FromSeconds(10)));
    } else {
      ASSERT_NO_FATAL_FAILURE(BackWithTheRecordHeld(&peer));
    }
  }
  ASSERT_TRUE(window->IsSyncing());
  const int64_t before = window->sync.HeardCount();
  const int64_t flood = 1100;
  ASSERT_NO_FATAL_FAILURE(FloodUnderHisId(&flooder, window, flood));
  const size_t held = window->sync.HeldCount();
  Send(&peer, {StrokeOf(0.1), Student({{24, {I(2)}}})});
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->sync.HeardCount() >= before + flood + 2; }, 20000));
  ASSERT_EQ(window->sync.HeldCount(), held) << "both past his share of the hold";
  if (row.where == LeftOutRow::kASecondCut || row.where == LeftOutRow::kNoMarkReached) {
    // A second cut ends that sync before any record came to it.
    Cut();
    Socket("keepsend");
    RecordsAction("releaserecords");
    BackAndRebuilt(&peer, window->Window());
  } else {
    ASSERT_EQ(RecordsAction("releaserecords"), 1);
    Rebuilt(window->Window());
  }
  StandsAtThisRebuildAndTheNext(&peer, window->Window(), [&] {
    EXPECT_TRUE(StrokeShown(window, 0.1)) << "his stroke";
    // (The entry's end takes the students back to the board with the teacher.)
    if (row.where != LeftOutRow::kTheEntry) {
      EXPECT_EQ(window->studentPageType, 1) << "his page turn";
      EXPECT_EQ(window->studentPage, 2);
    }
    EXPECT_EQ(Board(window->Window())->GoStoneColourAt(3, 3), 0) << "the lesson before the window";
  });
}

INSTANTIATE_TEST_SUITE_P(LeftOutFloods, ClassroomLeftOutTest,
                         ::testing::Values(LeftOutRow{"AtHisReturn", LeftOutRow::kHisReturn},
                                           LeftOutRow{"AtTheEntry", LeftOutRow::kTheEntry},
                                           LeftOutRow{"BeforeASecondCut", LeftOutRow::kASecondCut},
                                           LeftOutRow{"OnAConnectionNoMarkOfHisReached", LeftOutRow::kNoMarkReached}),
                         [](const ::testing::TestParamInfo<LeftOutRow>& info) {
                           return std::string(info.param.name);
                         });

// While the window syncs, a member sends clears under the teacher's id, which his window
// never sent: after the rebuild they are judged as an unknown member's, so the board keeps
// the seated student's stone taken live, and keeps it at the next rebuild too.
TEST_F(ClassroomCutTest, ClearsUnderTheTeachersIdHeldByASyncAreNotHis) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  FailureWindow* window = FailureWindow::Of(EnterTheLesson(&peer));
  ASSERT_NE(window, nullptr);
  SocketStudent flooder(Service().SocketHost(), Room(), "66");
  ASSERT_TRUE(flooder.WaitConnected());
  AStoneTakenLive(&peer, window->Window());
  RecordsAction("holdrecords");
  Cut();
  Back();
  Hello(&peer);
  ASSERT_TRUE(AdvanceUntil([&] { return RecordsAction("heldrecords") == 1; },
                           nbase::TimeDelta::FromSeconds(10)));
  const int64_t before = window->sync.HeardCount();
  for (int i = 0; i < 3; ++i)
    flooder.SendText(Lesson(std::to_string(kTeacherId), lesson_traffic::Payload({{59, {I(2)}}})));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->sync.HeardCount() >= before + 3; }, 20000));
  ASSERT_EQ(RecordsAction("releaserecords"), 1);
  Rebuilt(window->Window());
  TheStoneTakenLiveStays(window->Window(), nullptr);
  TheLessonStandsThroughACut(&peer, window->Window());
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

// Two drops close together: the first reconnection's record, still on its way when the
// connection goes again, is not applied while the teacher is away; the countdown goes on;
// the next reconnection syncs and rebuilds the room once.
TEST_F(ClassroomCutTest, ARecordThatComesWhileTheConnectionIsDownAgainIsNotApplied) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  FailureWindow* window = FailureWindow::Of(EnterTheLesson(&peer));
  ASSERT_NE(window, nullptr);
  AStoneTakenLive(&peer, window->Window());
  RecordsAction("holdrecords");
  Cut();
  Back();
  Hello(&peer);
  // The sync's mark came back and its record was asked for; the service holds it.
  ASSERT_TRUE(AdvanceUntil([&] { return RecordsAction("heldrecords") == 1; }, nbase::TimeDelta::FromSeconds(10)));
  EXPECT_EQ(window->sync.state(), ClassroomSync::State::kFetching);
  Socket("block");
  ASSERT_TRUE(AdvanceUntil([&] { return window->sync.state() == ClassroomSync::State::kLost; },
                           nbase::TimeDelta::FromSeconds(20)));
  const size_t stale = window->staleRecords;
  ASSERT_EQ(RecordsAction("releaserecords"), 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->staleRecords == stale + 1; }, 20000));
  EXPECT_TRUE(window->IsSyncing());
  EXPECT_FALSE(VisibleLabelTexts().contains(QStringLiteral("数据同步成功，可以继续上课啦")));
  // The countdown runs on while the connection is down.
  for (int s = 0; s < 4; ++s) Advance(nbase::TimeDelta::FromSeconds(1));
  ASSERT_TRUE(QTest::qWaitFor(
      [] {
        for (const QString& text : VisibleLabelTexts())
          if (text.endsWith("s") && text.chopped(1).toInt() > 0 && text.chopped(1).toInt() < 60)
            return true;
        return false;
      },
      5000))
      << VisibleLabelTexts().join("|").toStdString();
  Socket("unblock");
  ASSERT_TRUE(AdvanceUntil(TeacherOnSocket, nbase::TimeDelta::FromSeconds(30)));
  Hello(&peer);
  ASSERT_TRUE(AdvanceUntil(
      [] { return VisibleLabelTexts().contains(QStringLiteral("数据同步成功，可以继续上课啦")); },
      nbase::TimeDelta::FromSeconds(30)));
  EXPECT_FALSE(window->IsSyncing());
  TheStoneTakenLiveStays(window->Window(), nullptr);
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

// A seated student's stone heard while the window synced, held through a second drop
// before the sync ended: the rebuild after it takes the stone from its sender, and so does
// every rebuild after that one. unreadFirst: just before the stone, with no mark of the
// teacher's after them, a member sends a clear in an envelope the window reads as no
// lesson message and the service records as one.
void ClassroomCutTest::AStoneHeldThroughASecondDrop(bool unreadFirst) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  FailureWindow* window = FailureWindow::Of(EnterTheLesson(&peer));
  ASSERT_NE(window, nullptr);
  ASSERT_NO_FATAL_FAILURE(Seat88(&peer, window->Window()));
  RecordsAction("holdrecords");
  Cut();
  Back();
  Hello(&peer);
  ASSERT_TRUE(AdvanceUntil([&] { return RecordsAction("heldrecords") == 1; }, nbase::TimeDelta::FromSeconds(10)));
  // The stone comes while the record is on its way: the window holds it with its sender.
  // The clock stands, so that no mark of the teacher's comes after it.
  const size_t held = window->sync.HeldCount();
  if (unreadFirst) SentUnread(&peer);
  peer.SendFrames({{51, {I(0), I(-1), I(-1), I(16), I(16)}}});
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->sync.HeldCount() > held; }, 20000));
  Socket("block");
  ASSERT_TRUE(AdvanceUntil([&] { return window->sync.state() == ClassroomSync::State::kLost; },
                           nbase::TimeDelta::FromSeconds(20)));
  ASSERT_EQ(RecordsAction("releaserecords"), 1);
  Back();
  Hello(&peer);
  Rebuilt(window->Window());
  ClassOnlineGoBoardFormEx* board = Board(window->Window());
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(board->GoStoneColourAt(16, 16), 0) << "the stone held through the second drop";
  EXPECT_EQ(board->GoStoneColourAt(3, 3), 0) << "the clear stays out";
  const std::string chain = ChessCommandManager::GetInstance()->GetMd5Chain();
  for (int cut = 0; cut < 2; ++cut) {
    Cut();
    Back();
    Hello(&peer);
    Rebuilt(window->Window());
    EXPECT_EQ(board->GoStoneColourAt(16, 16), 0) << "after rebuild " << cut + 2;
    EXPECT_EQ(ChessCommandManager::GetInstance()->GetMd5Chain(), chain);
  }
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

TEST_F(ClassroomCutTest, AStoneHeldThroughASecondDropStaysThroughTheRebuildsAfterIt) {
  AStoneHeldThroughASecondDrop(false);
}

TEST_F(ClassroomCutTest, AStoneHeldAfterAnEnvelopeReadOtherwiseStaysThroughASecondDrop) {
  AStoneHeldThroughASecondDrop(true);
}

// A seated student's stone the window took live after an envelope it read as no lesson
// message, the service as one, and no mark of the teacher's after them before a cut: the
// rebuild finds the stone by its bytes and keeps it his, and the clear stays out.
TEST_F(ClassroomCutTest, AStoneTakenLiveAfterAnEnvelopeReadOtherwiseStaysAfterACut) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  ClassRoomWindow* window = EnterTheLesson(&peer);
  ASSERT_NE(window, nullptr);
  ASSERT_NO_FATAL_FAILURE(Seat88(&peer, window));
  ClassOnlineGoBoardFormEx* board = Board(window);
  ASSERT_NE(board, nullptr);
  // A rebuild first, so that the log stands as a replay makes it.
  Cut();
  Back();
  Hello(&peer);
  Rebuilt(window);
  SentUnread(&peer);
  peer.SendFrames({{51, {I(0), I(-1), I(-1), I(16), I(16)}}});
  // The clock stands, so that no mark of the teacher's comes after the stone.
  ASSERT_TRUE(QTest::qWaitFor([&] { return board->GoStoneColourAt(16, 16) == 0; }, 20000));
  const std::string chain = ChessCommandManager::GetInstance()->GetMd5Chain();
  Cut();
  Back();
  Hello(&peer);
  Rebuilt(window);
  TheStoneTakenLiveStays(window, &chain);
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

// A first record that does not come down is asked for again before the lesson is taken
// as empty; and when it never came, the lesson before the window's first connection comes
// back at the next rebuild, found before the first sync's mark.
class ClassroomFirstRecordTest : public ClassroomCutTest {
 protected:
  void EnterWhileTheRecordFails(int failures) {
    ASSERT_EQ(Service().Fetch("POST", "/__test/socket?action=failrecord&room=" + Room() +
                                          "&count=" + std::to_string(failures)).status,
              200);
    SocketStudent peer(Service().SocketHost(), Room(), "88");
    ClassRoomWindow* window = EnterTheLesson(&peer);
    ASSERT_NE(window, nullptr);
    ClassOnlineGoBoardFormEx* board = Board(window);
    ASSERT_NE(board, nullptr);
    const bool cameAtLast = failures < ClassRoomWindow::kMaxRecordFetches;
    EXPECT_EQ(board->GoStoneColourAt(3, 3), cameAtLast ? 0 : -1);
    Cut();
    Back();
    Hello(&peer);
    Rebuilt(window);
    EXPECT_EQ(board->GoStoneColourAt(3, 3), 0) << "the earlier lesson's stone";
    EXPECT_EQ(ChessCommandManager::GetInstance()->GetCurrentKind(), 2);
    EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
  }
};

TEST_F(ClassroomFirstRecordTest, AFirstRecordRefusedOnceIsFetchedAgain) {
  EnterWhileTheRecordFails(ClassRoomWindow::kMaxRecordFetches - 1);
}

TEST_F(ClassroomFirstRecordTest, ALessonWhoseFirstRecordNeverCameIsFoundAtTheNextRebuild) {
  EnterWhileTheRecordFails(ClassRoomWindow::kMaxRecordFetches);
}

// A stone the seated student plays on the teaching board while the teacher is away is on
// the teacher's board once he is back, as on every student's, and stays there, once,
// through the next cut: the record keeps no sender, but the student the teacher seated
// could have played it there. A stone of the same gap on the point the teacher's stone
// holds stays out.
TEST_F(ClassroomCutTest, ASeatedStudentsStoneSentWhileTheTeacherIsAwayIsOnHisBoardOnce) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  FailureWindow* window = EnterWithTheStudentSeated(&peer);
  ASSERT_NE(window, nullptr);
  ClassOnlineGoBoardFormEx* board = Board(window->Window());
  ASSERT_NE(board, nullptr);
  Cut();
  const size_t heard = peer.ReceivedCodes().size();
  const std::vector<std::string> gap = {
      Student({{51, {I(0), I(-1), I(-1), I(15), I(15)}}}),
      Student({{51, {I(1), I(-1), I(-1), I(3), I(3)}}}),  // on the teacher's stone
  };
  Send(&peer, gap);
  ASSERT_TRUE(QTest::qWaitFor([&] { return peer.ReceivedCodes().size() >= heard + gap.size(); },
                              20000));
  EXPECT_EQ(board->GoStoneColourAt(15, 15), -1) << "not heard while away";
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "the reconnection" : "the next cut");
    if (round == 1) Cut();
    BackAndRebuilt(&peer, window->Window());
    EXPECT_EQ(board->GoStoneColourAt(15, 15), 0) << "the seated student's stone sent into the gap";
    EXPECT_EQ(StonesLoggedAt(15, 15), 1);
    EXPECT_EQ(board->GoStoneColourAt(3, 3), 0);
    EXPECT_EQ(StonesLoggedAt(3, 3), 1);
  }
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

// A student's hand raised or lowered while the teacher is away is his: it names its
// student and harms no one, so the rebuild shows it as he last set it, through the lesson
// and every later rebuild. (A gap's hand from no one was refused: raised in the room, it
// showed lowered on the teacher's window; lowered there, it stayed raised.)
TEST_F(ClassroomCutTest, AHandSetWhileTheTeacherIsAwayShowsAsTheStudentLastSetIt) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  ClassRoomWindow* window = EnterTheLesson(&peer);
  ASSERT_NE(window, nullptr);
  Student88();
  ChatRoomModule::GetInstance()->NotifyMembersChanged();
  const auto hand = [](int raised) {
    return Student({{62, {CommandArg::Text("stu88"), I(raised)}}});
  };
  const struct Round {
    const char* name;
    std::vector<std::string> live;  // sent while the teacher is connected, before the cut
    std::vector<std::string> gap;   // sent while he is away
    bool raised;                    // as the student last set it
  } rounds[] = {
      {"raised in the gap", {}, {hand(1)}, true},
      {"nothing in the gap: as it was", {}, {}, true},
      {"lowered in the gap", {}, {hand(0)}, false},
      {"raised live, lowered in the gap", {hand(1)}, {hand(0)}, false},
      {"raised, lowered and raised again in the gap", {}, {hand(1), hand(0), hand(1)}, true},
  };
  for (const Round& round : rounds) {
    SCOPED_TRACE(round.name);
    if (!round.live.empty()) {
      Send(&peer, round.live);
      ASSERT_TRUE(AdvanceUntil(
          [] { return ChatRoomModule::GetInstance()->GetMember("stu88").isHandsUp; },
          nbase::TimeDelta::FromSeconds(10)));
    }
    Cut();
    const size_t heard = peer.ReceivedCodes().size();
    Send(&peer, round.gap);
    // The service relays to the sender what it recorded.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return peer.ReceivedCodes().size() >= heard + round.gap.size(); }, 20000));
    Back();
    Hello(&peer);
    Rebuilt(window);
    ExpectHand(window, round.raised);
  }
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

// The teacher hands the bottom seat over through a cut: he takes the student 88 off it with
// the seat panel and opens the student list as his link goes silent unnoticed, and seats 89
// there from the list, which stays open, once his window noticed the loss. After the rebuild
// his seat panel, his member list and what his window sends the room agree: 89 sits, 88
// does not, and so at the next rebuild too. (The rebuild set the panel and the member list
// from the record's seats: the panel showed 88 again, the member list seated both on one
// seat, and the echoes of his seat commands sent again reached neither.)
TEST_F(ClassroomCutTest, ASeatHandedOverWhileHisLinkIsDownStandsAfterTheRebuild) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  FailureWindow* window = EnterWithTheStudentSeated(&peer);
  ASSERT_NE(window, nullptr);
  Student89();
  ASSERT_EQ(window->goSeatPanel->bottom_seat().accId, "stu88");
  ASSERT_NO_FATAL_FAILURE(SilentWhileHeClicks([&] { FreeTheBottomSeatAndOpenItsList(window); }));
  Cut();
  ASSERT_NO_FATAL_FAILURE(ChooseInTheList(window, "stu89"));
  ASSERT_EQ(window->goSeatPanel->bottom_seat().accId, "stu89");
  // The last seat command the room heard for each account: 1 seated, 0 not, -1 none.
  const auto seatHeard = [&](const std::string& account) {
    int taken = -1;
    for (const std::string& text : peer.Heard()) {
      std::string frames;
      LessonCommandList commands;
      if (!Base64Decode(nim::StringToJsonValue(text)["msg"].asString(), &frames) ||
          !ParseFrameBytes(frames, &commands))
        continue;
      for (const LessonCommand& command : commands)
        if (command.code == 64 && command.args.size() >= 2 && command.args[0].text == account)
          taken = command.args[1].intValue;
    }
    return taken;
  };
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "the reconnection" : "the next cut");
    if (round == 1) Cut();
    BackAndRebuilt(&peer, window->Window());
    ASSERT_TRUE(AdvanceUntil([&] { return seatHeard("stu89") == 1 && OwnAllEchoed(); },
                             nbase::TimeDelta::FromSeconds(10)));
    EXPECT_EQ(seatHeard("stu88"), 0) << "the room heard him leave";
    EXPECT_EQ(window->goSeatPanel->bottom_seat().accId, "stu89");
    EXPECT_TRUE(window->goSeatPanel->top_seat().accId.empty());
    EXPECT_EQ(ChatRoomModule::GetInstance()->GetMember("stu89").seat, 1);
    EXPECT_EQ(ChatRoomModule::GetInstance()->GetMember("stu88").seat, -1);
    EXPECT_FALSE(ChatRoomModule::GetInstance()->GetMember("stu88").isPlayer);
  }
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

// The seated student's stone is the last message of the gap; the sync's mark reaches the
// room, but its echo does not come back; right after the reconnection another member sends
// a copy of the stone's bytes under his own id, the first lesson message the window hears
// on the new connection. The genuine stone stays the gap's, taken as the seated student's;
// the copy is the member's, refused. (The connection was taken to begin at the first place
// that read as the copy, the genuine stone's: it was taken as the held copy and dropped.)
TEST_F(ClassroomCutTest, AMembersCopyOfTheGapsLastStoneHeardFirstLeavesTheGenuineStone) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  FailureWindow* window = EnterWithTheStudentSeated(&peer);
  ASSERT_NE(window, nullptr);
  SocketStudent copier(Service().SocketHost(), Room(), "66");
  ASSERT_TRUE(copier.WaitConnected());
  ClassOnlineGoBoardFormEx* board = Board(window->Window());
  ASSERT_NE(board, nullptr);
  Cut();
  const std::string stone = lesson_traffic::Payload({{51, {I(0), I(-1), I(-1), I(15), I(15)}}});
  const size_t relayed = peer.ReceivedCodes().size();
  Send(&peer, {Lesson("88", stone)});
  ASSERT_TRUE(QTest::qWaitFor([&] { return peer.ReceivedCodes().size() > relayed; }, 20000));
  Socket("noecho");
  Back();
  Hello(&peer);
  const size_t held = window->sync.HeldCount();
  copier.SendText(Lesson("66", stone));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->sync.HeldCount() > held; }, 20000));
  Advance(nbase::TimeDelta::FromSeconds(ClassRoomWindow::kSyncMarkWaitSeconds));
  Rebuilt(window->Window());
  EXPECT_EQ(board->GoStoneColourAt(15, 15), 0) << "the seated student's stone of the gap";
  EXPECT_EQ(StonesLoggedAt(15, 15), 1);
  Socket("echo");
  Cut();
  BackAndRebuilt(&peer, window->Window());
  EXPECT_EQ(board->GoStoneColourAt(15, 15), 0) << "at the next rebuild";
  EXPECT_EQ(StonesLoggedAt(15, 15), 1);
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

// A cut within a second of a rebuild's end (its record applied, its held messages taken,
// the heartbeats started again) shows as any other: "已断线" and the mask over the board,
// and the room syncs again once the connection is back.
TEST_F(ClassroomCutTest, ACutJustAfterARebuildEndedShowsTheLoss) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  FailureWindow* window = EnterWithTheStudentSeated(&peer);
  ASSERT_NE(window, nullptr);
  for (const int afterMs : {0, 100, 500, 1000}) {
    SCOPED_TRACE(afterMs);
    Cut();
    BackAndRebuilt(&peer, window->Window());
    if (afterMs > 0) Advance(nbase::TimeDelta::FromMilliseconds(afterMs));
    ASSERT_NO_FATAL_FAILURE(Cut());
    EXPECT_TRUE(window->manualImportMask->isVisible());
    EXPECT_TRUE(window->IsSyncing());
    Advance(nbase::TimeDelta::FromSeconds(3));
    EXPECT_TRUE(VisibleLabelTexts().contains(QStringLiteral("已断线，正在尝试重新连接...")))
        << VisibleLabelTexts().join("|").toStdString();
    BackAndRebuilt(&peer, window->Window());
  }
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

// The record the window downloads after its return may be served from a copy of the room
// that the service has not brought up to date yet: it ends before the sync's mark, which
// the room relayed back to the window. Rebuilt from it, the teacher's board would miss
// the seated student's stone of the cut's gap for good; it is asked for again until it
// holds the mark, and within the mark's wait the room is rebuilt from what it has.
class ClassroomLaggingRecordTest : public ClassroomCutTest,
                                   public ::testing::WithParamInterface<bool> {};

TEST_P(ClassroomLaggingRecordTest, ARecordThatLagsBehindTheSyncsMarkIsAskedForAgain) {
  const bool comesUpToDate = GetParam();
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  FailureWindow* window = EnterWithTheStudentSeated(&peer);
  ASSERT_NE(window, nullptr);
  ClassOnlineGoBoardFormEx* board = Board(window->Window());
  ASSERT_NE(board, nullptr);
  Cut();
  // The record is served as it stands now, before the gap.
  ASSERT_EQ(RecordsAction("lagrecord"), 1);
  const size_t heard = peer.ReceivedCodes().size();
  Send(&peer, {Student({{51, {I(0), I(-1), I(-1), I(15), I(15)}}})});
  ASSERT_TRUE(QTest::qWaitFor([&] { return peer.ReceivedCodes().size() > heard; }, 20000));
  Back();
  Hello(&peer);
  ASSERT_TRUE(AdvanceUntil([&] { return window->laggingRecords > 0 || !window->IsSyncing(); },
                           nbase::TimeDelta::FromSeconds(30)));
  EXPECT_EQ(window->laggingRecords, 1) << "the lagging record was taken as it stood";
  if (comesUpToDate) RecordsAction("freshrecord");
  Rebuilt(window->Window());
  // A record that never comes up to date leaves the gap's stone out: the service gave
  // nothing else to rebuild from, and the room goes on.
  EXPECT_EQ(board->GoStoneColourAt(15, 15), comesUpToDate ? 0 : -1);
  EXPECT_LE(window->laggingRecords,
            ClassRoomWindow::kSyncMarkWaitSeconds / ClassRoomWindow::kLaggingRecordRetrySeconds);
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
  RecordsAction("freshrecord");
  // The next rebuild, from a record up to date, has it.
  Cut();
  Back();
  Hello(&peer);
  Rebuilt(window->Window());
  EXPECT_EQ(board->GoStoneColourAt(15, 15), 0) << "at the next rebuild";
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

INSTANTIATE_TEST_SUITE_P(LaggingRecords, ClassroomLaggingRecordTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "ComesUpToDate" : "LagsForGood");
                         });

// A duel goes on through a cut of the teacher's connection: the move of the side to move
// that the seated student sends while the teacher is away, legal on the board, is on the
// teacher's rebuilt board, so his board and the students' stay one and the duel's next
// move is taken. What the duel would not take there stays out: a move out of turn, and
// one on a point taken.
TEST_F(ClassroomCutTest, ADuelMoveSentWhileTheTeacherIsAwayIsTakenByTheDuel) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  // The duel's board the teacher opened with his black stone at 3-3; he seats the student on
  // both seats (he plays either side) and starts the duel there.
  FailureWindow* window = EnterWithTheStudentOnBothSeats(&peer, 1);
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(ChatRoomModule::GetInstance()->GetMember("stu88").seat, 2);
  ASSERT_NO_FATAL_FAILURE(StartTheDuelOnTheBoard(&peer, window));
  ClassOnlineGoBoardFormEx* board = Board(window->Window());
  ASSERT_NE(board, nullptr);
  ASSERT_EQ(board->GoStoneColourAt(3, 3), 0);
  ASSERT_TRUE(board->IsWhiteToMove());
  Cut();
  const size_t heard = peer.ReceivedCodes().size();
  const std::vector<std::string> gap = {
      Student({{51, {I(0), I(-1), I(-1), I(15), I(15)}}}),  // black, out of turn
      Student({{51, {I(1), I(-1), I(-1), I(16), I(16)}}}),  // white, the side to move
      Student({{51, {I(1), I(-1), I(-1), I(4), I(4)}}}),    // white again, out of turn
      Student({{51, {I(0), I(-1), I(-1), I(3), I(3)}}}),    // black, on the point taken
  };
  Send(&peer, gap);
  ASSERT_TRUE(QTest::qWaitFor([&] { return peer.ReceivedCodes().size() >= heard + gap.size(); },
                              20000));
  Back();
  Hello(&peer);
  Rebuilt(window->Window());
  EXPECT_EQ(board->GoStoneColourAt(16, 16), 1) << "the duel's move sent into the gap";
  EXPECT_EQ(board->GoStoneColourAt(15, 15), -1);
  EXPECT_EQ(board->GoStoneColourAt(4, 4), -1);
  EXPECT_EQ(board->GoStoneColourAt(3, 3), 0);
  // Black is to move: the seated student's next stone is taken live.
  peer.SendFrames({{51, {I(0), I(-1), I(-1), I(5), I(5)}}});
  EXPECT_TRUE(AdvanceUntil([&] { return board->GoStoneColourAt(5, 5) == 0; },
                           nbase::TimeDelta::FromSeconds(10)));
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

// The teacher starts a duel as his link is cut: the room has its board, and its echo on its
// way comes back on his next connection while his window syncs, held by the sync; but the
// record his window rebuilds from was copied before it (a service's record that lags). The rebuild sets his board's mode from that record, and
// then takes what it held: the duel's board. From then on his window judges the seats' moves
// by the duel's turns, as his board does: a move out of turn stays out of his log as well as
// off his board. (The window kept the board mode the record gave it, so such a move entered
// his log while his board refused it, and the duel's next moves were refused in turn.)
TEST_F(ClassroomCutTest, ADuelWhoseStartComesBackDuringASyncJudgesTheSeatsByItsTurnsOnceItsBoardIsTaken) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  // His duel's board with his black stone at 3-3; the student seated on both seats.
  FailureWindow* window = EnterWithTheStudentOnBothSeats(&peer, 1);
  ASSERT_NE(window, nullptr);
  ClassOnlineGoBoardFormEx* board = Board(window->Window());
  ASSERT_NE(board, nullptr);
  ASSERT_EQ(board->GoStoneColourAt(3, 3), 0);
  ASSERT_TRUE(AdvanceUntil(OwnAllEchoed, nbase::TimeDelta::FromSeconds(10)));
  // The record as it stands now is what the service will serve; his echoes wait.
  Socket("lagrecord");
  Socket("holdecho");
  const long starts = Heard(peer, 65);
  ASSERT_NO_FATAL_FAILURE(StartTheDuelOnTheBoard(&peer, window, false));
  ASSERT_TRUE(AdvanceUntil([&] { return Heard(peer, 65) == starts + 1; }, nbase::TimeDelta::FromSeconds(5)))
      << "the room relayed the duel's start";
  // Cut and back; the record's download waits at the service, his echo comes.
  ASSERT_EQ(RecordsAction("holdrecords"), 0);
  Cut();
  Back();
  const size_t held = window->sync.HeldCount();
  Socket("releaseecho");
  Hello(&peer);
  ASSERT_TRUE(AdvanceUntil([&] { return RecordsAction("heldrecords") == 1 && window->sync.HeldCount() > held; },
                           nbase::TimeDelta::FromSeconds(20)))
      << "the sync's mark came back, the record was asked for and the sync holds the duel's start";
  RecordsAction("releaserecords");
  Rebuilt(window->Window());
  Socket("freshrecord");
  ASSERT_TRUE(AdvanceUntil(OwnAllEchoed, nbase::TimeDelta::FromSeconds(10)));
  EXPECT_EQ(Heard(peer, 65), starts + 1) << "his one click";
  ASSERT_TRUE(board->IsWhiteToMove());
  // Black out of turn, then white, the side to move.
  peer.SendFrames({{51, {I(0), I(-1), I(-1), I(15), I(15)}}});
  peer.SendFrames({{51, {I(1), I(-1), I(-1), I(16), I(16)}}});
  ASSERT_TRUE(AdvanceUntil([&] { return board->GoStoneColourAt(16, 16) == 1; },
                           nbase::TimeDelta::FromSeconds(10)));
  EXPECT_EQ(board->GoStoneColourAt(15, 15), -1);
  EXPECT_EQ(MovesLogged(), (std::vector<std::pair<int, int>>{{3, 3}, {16, 16}}));
  // Black is to move: the duel's next move is taken.
  peer.SendFrames({{51, {I(0), I(-1), I(-1), I(5), I(5)}}});
  EXPECT_TRUE(AdvanceUntil([&] { return board->GoStoneColourAt(5, 5) == 0; },
                           nbase::TimeDelta::FromSeconds(10)));
  EXPECT_EQ(MovesLogged(), (std::vector<std::pair<int, int>>{{3, 3}, {16, 16}, {5, 5}}));
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

// A duel's board keeps its rules when the game is over: it takes turns, and a seated
// student's move of the side to move is taken live and when held while the window syncs;
// one out of turn is not, nor one sent into a cut's gap out of turn.
TEST_F(ClassroomCutTest, ADuelsBoardTakesTheSeatedStudentsMovesInTurnAfterTheGameIsOver) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  // In the teacher's earlier session the duel started on his board, white answered his
  // black at 3-3, and the duel ended.
  ClassRoomWindow* window = EnterTheLesson(
      &peer, 1, {{65, {I(3)}}, {51, {I(1), I(-1), I(-1), I(4), I(4)}}, {65, {I(2)}}});
  ASSERT_NE(window, nullptr);
  // The student on both seats plays either side.
  ASSERT_NO_FATAL_FAILURE(Seat88(&peer, window, 2));
  ClassOnlineGoBoardFormEx* board = Board(window);
  ASSERT_NE(board, nullptr);
  ASSERT_EQ(board->GoStoneColourAt(4, 4), 1);
  ASSERT_FALSE(board->IsWhiteToMove()) << "black is to move on the duel's board";
  Cut();
  const size_t heard = peer.ReceivedCodes().size();
  Send(&peer, {Student({{51, {I(1), I(-1), I(-1), I(15), I(15)}}})});  // white, out of turn
  ASSERT_TRUE(QTest::qWaitFor([&] { return peer.ReceivedCodes().size() > heard; }, 20000));
  Back();
  // Held while the window syncs: black's move, then black's again, out of turn.
  peer.SendFrames({{51, {I(0), I(-1), I(-1), I(14), I(14)}}});
  peer.SendFrames({{51, {I(0), I(-1), I(-1), I(13), I(13)}}});
  Hello(&peer);
  Rebuilt(window);
  ASSERT_EQ(board->GoStoneColourAt(4, 4), 1);
  EXPECT_EQ(board->GoStoneColourAt(15, 15), -1) << "a move sent into the gap";
  EXPECT_TRUE(AdvanceUntil([&] { return board->GoStoneColourAt(14, 14) == 0; },
                           nbase::TimeDelta::FromSeconds(10)))
      << "black's move held at the sync";
  // Live: black out of turn stays out, white's move is taken.
  peer.SendFrames({{51, {I(0), I(-1), I(-1), I(12), I(12)}}});
  peer.SendFrames({{51, {I(1), I(-1), I(-1), I(11), I(11)}}});
  EXPECT_TRUE(AdvanceUntil([&] { return board->GoStoneColourAt(11, 11) == 1; },
                           nbase::TimeDelta::FromSeconds(10)));
  // The log the next rebuild reads holds the same.
  const std::string chain = ChessCommandManager::GetInstance()->GetMd5Chain();
  Cut();
  Back();
  Hello(&peer);
  Rebuilt(window);
  EXPECT_EQ(ChessCommandManager::GetInstance()->GetMd5Chain(), chain);
  for (const auto& [col, colour] : std::vector<std::pair<int, int>>{
           {15, -1}, {14, 0}, {13, -1}, {12, -1}, {11, 1}})
    EXPECT_EQ(board->GoStoneColourAt(col, col), colour) << col;
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

// A duel's move sent into a cut's gap is taken from the seat of its side only: with the
// student on the top seat (white) alone, his answer to the teacher's black is taken, and
// black's next move, in turn on the board but not his to play, stays out; the duel waits
// for black after the rebuild, as on the students' boards, so black's move from his seat is
// refused live as well, and the next rebuild reads the same log. (A white move of his out
// of turn would prove the gap's white move not his: ClassroomGapTradeTest's trade.)
TEST_F(ClassroomCutTest, ADuelMoveInTurnSentIntoTheGapFromTheOtherSidesSeatStaysOut) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  // The duel's board the teacher opened with his black stone at 3-3; he seats the student
  // on the top seat.
  FailureWindow* access = FailureWindow::Of(EnterTheLesson(&peer, 1));
  ASSERT_NE(access, nullptr);
  SeatFromTheList(&peer, access, true);
  if (HasFatalFailure()) return;
  ClassRoomWindow* window = access->Window();
  ClassOnlineGoBoardFormEx* board = Board(window);
  ASSERT_NE(board, nullptr);
  ASSERT_EQ(board->GoStoneColourAt(3, 3), 0);
  ASSERT_TRUE(board->IsWhiteToMove());
  Cut();
  const size_t heard = peer.ReceivedCodes().size();
  const std::vector<std::string> gap = {
      Student({{51, {I(1), I(-1), I(-1), I(16), I(16)}}}),  // white, his side, in turn
      Student({{51, {I(0), I(-1), I(-1), I(4), I(4)}}}),    // black, in turn, not his side
  };
  Send(&peer, gap);
  ASSERT_TRUE(QTest::qWaitFor([&] { return peer.ReceivedCodes().size() >= heard + gap.size(); },
                              20000));
  Back();
  Hello(&peer);
  Rebuilt(window);
  EXPECT_EQ(board->GoStoneColourAt(16, 16), 1) << "his answer sent into the gap";
  EXPECT_EQ(board->GoStoneColourAt(4, 4), -1) << "black's move from the white seat";
  EXPECT_FALSE(board->IsWhiteToMove()) << "black is to move";
  // Live: black from the white seat is refused, and stays out through the next rebuild.
  const size_t refused = CommandManager::GetInstance()->Heard().TakenCount();
  peer.SendFrames({{51, {I(0), I(-1), I(-1), I(5), I(5)}}});
  EXPECT_TRUE(AdvanceUntil([&] { return CommandManager::GetInstance()->Heard().TakenCount() > refused; },
                           nbase::TimeDelta::FromSeconds(10)));
  const std::string chain = ChessCommandManager::GetInstance()->GetMd5Chain();
  Cut();
  Back();
  Hello(&peer);
  Rebuilt(window);
  EXPECT_EQ(ChessCommandManager::GetInstance()->GetMd5Chain(), chain);
  for (const auto& [col, colour] : std::vector<std::pair<int, int>>{{3, 0}, {16, 1}, {4, -1}, {5, -1}})
    EXPECT_EQ(board->GoStoneColourAt(col, col), colour) << col;
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

// ---- marks whose echo is lost ----

// The service keeps what the teacher's window sends and relays it to the room, but hands
// him nothing of it back (on his connections to come too) while a test has it lose his
// echoes.
class ClassroomLostEchoTest : public ClassroomCutTest {
 protected:
  void TearDown() override {
    Socket("echo");
    Socket("releaseecho");
    ClassroomCutTest::TearDown();
  }
  // The lesson so far, as EnterTheLesson has it in the record before the teacher enters;
  // then he enters, his echoes lost from his first connection on: the entry's mark never
  // comes back.
  // lostOnItsWay: the teacher's heartbeats, the entry's mark among them, never reach the
  // room (the record holds no mark of the entry), in place of echoes that never come back.
  FailureWindow* EnterLosingTheEcho(SocketStudent* peer, bool lostOnItsWay = false) {
    TheLessonSoFar(peer, 0);
    if (lostOnItsWay)
      MarkLosingChannel::losing = true;
    else
      Socket("noecho");
    ClassroomManager::GetInstance()->EnterRoom(kCourse);
    EXPECT_TRUE(AdvanceUntil([] { return FindClassRoomWindow() != nullptr; },
                             nbase::TimeDelta::FromSeconds(20)));
    EXPECT_TRUE(AdvanceUntil(TeacherOnSocket, nbase::TimeDelta::FromSeconds(20)));
    return OpenWindow();
  }
  // The teacher starts a duel on a new board (black opens) while the service loses his
  // echoes, the room hearing the start; the student on both seats sends `moves` (side,
  // column, row) in order; his echoes come back, a cut, and the rebuild.
  void PlayADuelWhileHisStartIsUnechoedThenCut(SocketStudent* peer, FailureWindow* window,
                                                const std::vector<std::array<int, 3>>& moves) {
    Socket("noecho");
    const long starts = Heard(*peer, 65);
    ASSERT_NO_FATAL_FAILURE(StartTheDuelOnTheBoard(peer, window, false, QStringLiteral("初始棋盘")));
    ASSERT_TRUE(AdvanceUntil([&] { return Heard(*peer, 65) == starts + 1; }, nbase::TimeDelta::FromSeconds(10)))
        << "the room has the duel's start";
    const size_t heard = window->sync.HeardCount();
    for (const auto& move : moves) peer->SendFrames({{51, {I(move[0]), I(-1), I(-1), I(move[1]), I(move[2])}}});
    ASSERT_TRUE(AdvanceUntil(
        [&] { return window->sync.HeardCount() >= static_cast<int64_t>(heard + moves.size()); },
        nbase::TimeDelta::FromSeconds(10)));
    Socket("echo");
    Cut();
    Back();
    Hello(peer);
    Rebuilt(window->Window());
    ASSERT_TRUE(AdvanceUntil(OwnAllEchoed, nbase::TimeDelta::FromSeconds(10)));
  }
  // The sync's mark does not come back: its wait runs out, in one step of the clock, and the
  // record comes without it.
  void WaitOutTheMark(FailureWindow* window) {
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window->sync.state() == ClassroomSync::State::kWaitingForMark; }, 20000));
    Advance(nbase::TimeDelta::FromSeconds(ClassRoomWindow::kSyncMarkWaitSeconds));
    Rebuilt(window->Window());
  }
  // A mark of the connection is heard within two of its resends; then the teacher starts
  // the lesson and clicks a stone, a seated student plays one, the window takes both live,
  // and both keep their places at the rebuild after a cut.
  void WhatIsTakenLiveOnceAMarkIsHeardStaysAfterACut(SocketStudent* peer, FailureWindow* window) {
    ClassOnlineGoBoardFormEx* board = Board(window->Window());
    ASSERT_NE(board, nullptr);
    EXPECT_TRUE(AdvanceUntil([&] { return window->sync.Anchored(); },
                             nbase::TimeDelta::FromSeconds(2 * ClassRoomWindow::kMarkResendSeconds)));
    ASSERT_TRUE(StartTheLesson(peer, window->Window()));
    (void)QTest::qWaitFor(
        [] { return AnswerMsgBox(QStringLiteral("是否将棋盘改为初始状态？"), QStringLiteral("否")); },
        2000);
    ASSERT_NO_FATAL_FAILURE(ClickWhereShown(window->toolBar->tool_group()->button(2)));
    ASSERT_NO_FATAL_FAILURE(HisStoneHeardByTheRoom(peer, window->Window(), 15, 3));
    ASSERT_TRUE(AdvanceUntil(OwnAllEchoed, nbase::TimeDelta::FromSeconds(10)));
    ASSERT_EQ(board->GoStoneColourAt(15, 3), 0) << "his stone";
    AStoneTakenLive(peer, window->Window());
    // The moves in their places. (Not the log's chain: the start's own board announcement
    // links it once more live than a replay of the record does.)
    const std::vector<std::pair<int, int>> moves = MovesLogged();
    ASSERT_EQ(moves, (std::vector<std::pair<int, int>>{{3, 3}, {15, 3}, {16, 16}}));
    Cut();
    Back();
    Hello(peer);
    Rebuilt(window->Window());
    EXPECT_EQ(board->GoStoneColourAt(15, 3), 0) << "his stone taken live";
    TheStoneTakenLiveStays(window->Window(), nullptr);
    EXPECT_EQ(MovesLogged(), moves);
    EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
  }
  // The teacher keeps the board as it is (the entry's question) and picks the stone tool.
  static void ChooseTheStoneTool(FailureWindow* access) {
    (void)QTest::qWaitFor(
        [] { return AnswerMsgBox(QStringLiteral("是否将棋盘改为初始状态？"), QStringLiteral("否")); },
        2000);
    ASSERT_NO_FATAL_FAILURE(ClickWhereShown(access->toolBar->tool_group()->button(2)));
  }
  // The teacher clicks the point (x, y) of the Go board with the stone tool chosen; the
  // room relays his stone (the student hears it).
  static void HisStoneHeardByTheRoom(SocketStudent* peer, ClassRoomWindow* window, int x, int y) {
    ClassOnlineGoBoardFormEx* board = Board(window);
    ASSERT_NE(board, nullptr);
    const long stones = Heard(*peer, 46);
    const QPoint at = board->mapTo(window, board->GridCentre(x, y));
    QTest::mousePress(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_TRUE(AdvanceUntil([&] { return Heard(*peer, 46) == stones + 1; },
                             nbase::TimeDelta::FromSeconds(10)));
  }
  // The last message the student heard, from the `from`th on, that is a heartbeat of the
  // teacher's and nothing else (a mark), as the socket carried it; "" none.
  static std::string MarkHeardSince(const SocketStudent& peer, size_t from) {
    const std::string teacher = std::to_string(kTeacherId);
    std::string found;
    for (size_t i = from; i < peer.Heard().size(); ++i) {
      const Json::Value message = nim::StringToJsonValue(peer.Heard()[i]);
      std::string frames;
      LessonCommandList commands;
      if (json_util::GetString(message, "userId") != teacher ||
          !Base64Decode(json_util::GetString(message, "msg"), &frames) ||
          !ParseFrameBytes(frames, &commands) || commands.empty())
        continue;
      bool heartbeat = true;
      for (const LessonCommand& command : commands)
        heartbeat = heartbeat && command.code == kHeartbeatCode;
      if (heartbeat) found = peer.Heard()[i];
    }
    return found;
  }
};

// While the teacher's window is live, a member writes the teacher's user id on a clear, a
// new board and a stone: his window sent none of them, so they are a member's whom the
// room does not know, and his board, its log and its boards stay as they were; the seated
// student's stone sent after them is taken. (Taken as his, the clear emptied his board and
// the new board replaced it.)
TEST_F(ClassroomCutTest, WhatAMemberSendsLiveUnderTheTeachersIdIsNotHis) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  FailureWindow* window = EnterWithTheStudentSeated(&peer);
  ASSERT_NE(window, nullptr);
  ClassOnlineGoBoardFormEx* board = Board(window->Window());
  ASSERT_NE(board, nullptr);
  ChessCommandManager* log = ChessCommandManager::GetInstance();
  const int boards = log->GetBoardCount();
  const std::string teacher = std::to_string(kTeacherId);
  const std::vector<std::string> underHisId = {
      Lesson(teacher, lesson_traffic::Payload({kClear})),
      Lesson(teacher, lesson_traffic::Payload(
                          {{67, {I(2), CommandArg::Text("新棋盘"), I(0), CommandArg::Text("{}")}}})),
      Lesson(teacher, lesson_traffic::Payload({{46, {I(0), I(-1), I(-1), I(9), I(9)}}})),
  };
  const size_t heard = peer.ReceivedCodes().size();
  Send(&peer, underHisId);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return peer.ReceivedCodes().size() >= heard + underHisId.size(); }, 20000));
  peer.SendFrames({{51, {I(0), I(-1), I(-1), I(16), I(16)}}});
  ASSERT_TRUE(AdvanceUntil([&] { return board->GoStoneColourAt(16, 16) == 0; },
                           nbase::TimeDelta::FromSeconds(10)))
      << "the seated student's stone after them";
  EXPECT_EQ(board->GoStoneColourAt(3, 3), 0) << "the clear under his id";
  EXPECT_EQ(StonesLoggedAt(3, 3), 1);
  EXPECT_EQ(board->GoStoneColourAt(9, 9), -1) << "the stone under his id";
  EXPECT_EQ(log->GetBoardCount(), boards) << "the new board under his id";
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

// The teacher starts a duel on a new board while the service loses his echoes: the room has
// the duel and the students play it, black then white, but his window never hears its own
// start back, so it judges white's answer on the board before the duel's and refuses it. At the next
// rebuild the window judges that move again at its place in the room's order, where it is
// the duel's move in turn: his board and log hold both moves, as the students' do. (The
// rebuild kept what the live path refused: white's move was lost for good, and the duel's
// later moves were refused in turn on his board.)
TEST_F(ClassroomLostEchoTest, ADuelMoveRefusedBeforeHisStartCameBackIsJudgedAgainAtTheRebuild) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  FailureWindow* window = EnterWithTheStudentOnBothSeats(&peer, 0);
  ASSERT_NE(window, nullptr);
  ClassOnlineGoBoardFormEx* board = Board(window->Window());
  ASSERT_NE(board, nullptr);
  // Black opens, white answers: both in turn in the room.
  ASSERT_NO_FATAL_FAILURE(PlayADuelWhileHisStartIsUnechoedThenCut(&peer, window, {{0, 5, 5}, {1, 16, 16}}));
  EXPECT_EQ(board->GoStoneColourAt(5, 5), 0);
  EXPECT_EQ(board->GoStoneColourAt(16, 16), 1) << "white's answer";
  EXPECT_EQ(MovesLogged(), (std::vector<std::pair<int, int>>{{5, 5}, {16, 16}}));
  // Black is to move: the duel's next move is taken.
  peer.SendFrames({{51, {I(0), I(-1), I(-1), I(4), I(4)}}});
  EXPECT_TRUE(AdvanceUntil([&] { return board->GoStoneColourAt(4, 4) == 0; },
                           nbase::TimeDelta::FromSeconds(10)));
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

// As above, but black plays twice: the room's duel refuses the second move, out of turn,
// while his window, judging it on the board before the duel's, takes it. At the next
// rebuild the window judges it again at its place in the room's order and leaves it out:
// his board and log hold the duel's moves only, as the students' do. (The rebuild took it
// as the live path had: a stone on his board and in his log that no one else has.)
TEST_F(ClassroomLostEchoTest, ADuelMoveTakenBeforeHisStartCameBackIsJudgedAgainAtTheRebuild) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  FailureWindow* window = EnterWithTheStudentOnBothSeats(&peer, 0);
  ASSERT_NE(window, nullptr);
  ClassOnlineGoBoardFormEx* board = Board(window->Window());
  ASSERT_NE(board, nullptr);
  // Black opens, then plays again out of turn; white answers in turn.
  ASSERT_NO_FATAL_FAILURE(
      PlayADuelWhileHisStartIsUnechoedThenCut(&peer, window, {{0, 5, 5}, {0, 4, 4}, {1, 16, 16}}));
  EXPECT_EQ(board->GoStoneColourAt(5, 5), 0);
  EXPECT_EQ(board->GoStoneColourAt(4, 4), -1) << "black's move out of turn";
  EXPECT_EQ(board->GoStoneColourAt(16, 16), 1) << "white's answer";
  EXPECT_EQ(MovesLogged(), (std::vector<std::pair<int, int>>{{5, 5}, {16, 16}}));
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

// His stone reaches the room but its echo is lost; a cut follows. While his window syncs,
// a member sends the stone's bytes back under the teacher's id: his window, still waiting
// for that echo, holds it as his. The rebuild finds his stone in the record, where the
// room took it; the held copy is not his again, and the stone stays once on his board and
// in his log, through the next rebuild too.
TEST_F(ClassroomLostEchoTest, AHeldCopyOfHisStoneWhoseEchoWasLostIsNotHisAgain) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  FailureWindow* window = FailureWindow::Of(EnterTheLesson(&peer));
  ASSERT_NE(window, nullptr);
  ClassOnlineGoBoardFormEx* board = Board(window->Window());
  ASSERT_NE(board, nullptr);
  (void)QTest::qWaitFor(
      [] { return AnswerMsgBox(QStringLiteral("是否将棋盘改为初始状态？"), QStringLiteral("否")); },
      2000);
  ASSERT_NO_FATAL_FAILURE(ClickWhereShown(window->toolBar->tool_group()->button(2)));
  ASSERT_TRUE(AdvanceUntil([&] { return OwnAllEchoed(); }, nbase::TimeDelta::FromSeconds(20)));
  Socket("noecho");
  ASSERT_NO_FATAL_FAILURE(HisStoneHeardByTheRoom(&peer, window->Window(), 15, 3));
  const std::string copy = LastPayloadWith(peer, 46);
  ASSERT_FALSE(copy.empty());
  ASSERT_EQ(board->GoStoneColourAt(15, 3), 0);
  Cut();
  Socket("echo");
  // The sync's mark waits at the service while the copy comes.
  Socket("holdsend");
  Back();
  const size_t held = window->sync.HeldCount();
  peer.SendText(Lesson(std::to_string(kTeacherId), copy));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->sync.HeldCount() > held; }, 20000));
  Socket("releasesend");
  Hello(&peer);
  Rebuilt(window->Window());
  ASSERT_TRUE(AdvanceUntil([&] { return OwnAllEchoed(); }, nbase::TimeDelta::FromSeconds(20)));
  EXPECT_EQ(StonesLoggedAt(15, 3), 1) << "his stone and the held copy";
  EXPECT_EQ(board->GoStoneColourAt(15, 3), 0);
  Cut();
  Back();
  Hello(&peer);
  Rebuilt(window->Window());
  EXPECT_EQ(StonesLoggedAt(15, 3), 1) << "at the next rebuild";
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

// His echoes are lost while the room hears him and his connection stays up: a clear he
// clicks reaches the room and every student, but his board's log takes a clear only from
// its echo. The window does not wait for it for ever: once his oldest message has waited its
// time for its echo, the connection is given up and the sync after it brings his board the
// room's lesson, the clear once.
TEST_F(ClassroomLostEchoTest, AClearWhoseEchoIsLostReachesHisBoardThroughASync) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  FailureWindow* window = FailureWindow::Of(EnterTheLesson(&peer));
  ASSERT_NE(window, nullptr);
  ClassOnlineGoBoardFormEx* board = Board(window->Window());
  ASSERT_NE(board, nullptr);
  ASSERT_EQ(board->GoStoneColourAt(3, 3), 0);
  ASSERT_TRUE(AdvanceUntil([&] { return OwnAllEchoed(); }, nbase::TimeDelta::FromSeconds(20)));
  const long clears = Heard(peer, 59);
  Socket("noecho");
  auto* clear = window->toolBar->findChild<QAbstractButton*>("btn_clearchess");
  ASSERT_NE(clear, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return clear->isVisible() && clear->isEnabled(); }, 10000));
  ASSERT_NO_FATAL_FAILURE(ClickWhereShown(clear));
  ASSERT_TRUE(AdvanceUntil([&] { return Heard(peer, 59) == clears + 1; },
                           nbase::TimeDelta::FromSeconds(10)));
  auto loggedClears = [] {
    ChessCmdInfoVector current;
    ChessCommandManager::GetInstance()->PrependCurrentBoardCommands(&current);
    return std::count_if(current.cmds.begin(), current.cmds.end(),
                         [](const ChessCmdInfo& c) { return c.code == 59; });
  };
  Socket("echo");
  EXPECT_TRUE(AdvanceUntil(
      [&] { return window->echoLossReconnects == 1 && !window->IsSyncing() && OwnAllEchoed(); },
      nbase::TimeDelta::FromSeconds(60)));
  EXPECT_EQ(loggedClears(), 1) << "the room's clear in the log his history and rebuilds read";
  EXPECT_EQ(board->GoStoneColourAt(3, 3), -1) << "the room's clear";
  EXPECT_EQ(Heard(peer, 59), clears + 1) << "the clear the room took is not sent again";
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

// The teacher's heartbeat reaches the room and its echo is lost; his stone too, just before
// the cut. Back in the room, before any mark of his new connection came back, a student
// sends the heartbeat's bytes again under the teacher's user id. The heartbeat was sent on
// the connection that went: it tells nothing of where the new one lies in the record. His
// stone stays on his board and the room holds it once. (Taken as a mark, it anchored the
// new connection at the heartbeat's first copy, before the gap: his stone left the rebuild
// and was sent again.)
TEST_F(ClassroomLostEchoTest, AHeartbeatOfTheTeachersSentBackAfterACutAnchorsNothing) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  ClassRoomWindow* window = EnterTheLesson(&peer);
  ASSERT_NE(window, nullptr);
  FailureWindow* access = FailureWindow::Of(window);
  ClassOnlineGoBoardFormEx* board = Board(window);
  ASSERT_NE(board, nullptr);
  ChooseTheStoneTool(access);
  Socket("noecho");
  const size_t from = peer.Heard().size();
  std::string mark;
  ASSERT_TRUE(AdvanceUntil([&] { return !(mark = MarkHeardSince(peer, from)).empty(); },
                           nbase::TimeDelta::FromSeconds(5)));
  const long stones = Heard(peer, 46);
  ASSERT_NO_FATAL_FAILURE(HisStoneHeardByTheRoom(&peer, window, 15, 3));
  Cut();
  Back();
  const size_t held = access->sync.HeldCount();
  peer.SendText(mark);
  Hello(&peer);
  ASSERT_TRUE(QTest::qWaitFor([&] { return access->sync.HeldCount() > held; }, 20000));
  EXPECT_TRUE(access->IsSyncing());
  Socket("echo");
  WaitOutTheMark(access);
  EXPECT_EQ(board->GoStoneColourAt(15, 3), 0) << "his stone sent into the cut";
  EXPECT_EQ(board->GoStoneColourAt(3, 3), 0);
  EXPECT_TRUE(AdvanceUntil(OwnAllEchoed, nbase::TimeDelta::FromSeconds(10)));
  EXPECT_EQ(Heard(peer, 46), stones + 1) << "the room holds his stone once";
  EXPECT_EQ(board->GoStoneColourAt(15, 3), 0);
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

// The teacher's stone reaches the room and its echo is lost; the seated student's stone
// after it comes to the window, and then the cut. The rebuild finds his stone where the
// room has it, before the student's: the room holds it once and nothing is sent again,
// and so at the next rebuild. (Looked for in the cut's gap only, it was judged as an
// unknown member's stone, left out, and sent again after the student's; and a rebuild
// after the one that found it judged it so again.)
TEST_F(ClassroomLostEchoTest, HisStoneWhoseEchoWasLostBeforeTheCutStaysInItsPlace) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  ClassRoomWindow* window = EnterTheLesson(&peer);
  ASSERT_NE(window, nullptr);
  FailureWindow* access = FailureWindow::Of(window);
  ClassOnlineGoBoardFormEx* board = Board(window);
  ASSERT_NE(board, nullptr);
  (void)QTest::qWaitFor(
      [] { return AnswerMsgBox(QStringLiteral("是否将棋盘改为初始状态？"), QStringLiteral("否")); },
      2000);
  AStoneTakenLive(&peer, window);
  ASSERT_NO_FATAL_FAILURE(ClickWhereShown(access->toolBar->tool_group()->button(2)));
  Socket("noecho");
  const long stones = Heard(peer, 46);
  ASSERT_NO_FATAL_FAILURE(HisStoneHeardByTheRoom(&peer, window, 15, 3));
  peer.SendFrames({{51, {I(0), I(-1), I(-1), I(10), I(10)}}});
  ASSERT_TRUE(AdvanceUntil([&] { return board->GoStoneColourAt(10, 10) == 0; },
                           nbase::TimeDelta::FromSeconds(10)));
  Socket("echo");
  Cut();
  Back();
  Hello(&peer);
  Rebuilt(window);
  EXPECT_TRUE(AdvanceUntil(OwnAllEchoed, nbase::TimeDelta::FromSeconds(10)));
  EXPECT_EQ(Heard(peer, 46), stones + 1) << "the room holds his stone once";
  EXPECT_EQ(board->GoStoneColourAt(15, 3), 0) << "his stone";
  EXPECT_EQ(board->GoStoneColourAt(10, 10), 0) << "the student's stone after it";
  EXPECT_EQ(board->GoStoneColourAt(16, 16), 0);
  // The next rebuild still takes it as his, though it no longer waits for its echo.
  Cut();
  Back();
  Hello(&peer);
  Rebuilt(window);
  EXPECT_TRUE(AdvanceUntil(OwnAllEchoed, nbase::TimeDelta::FromSeconds(10)));
  EXPECT_EQ(Heard(peer, 46), stones + 1) << "at the next rebuild";
  EXPECT_EQ(board->GoStoneColourAt(15, 3), 0) << "his stone at the next rebuild";
  EXPECT_EQ(board->GoStoneColourAt(10, 10), 0);
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

// The teacher's stone reaches the room, its echo on its way to him as his link dies; the
// seated student's stone is the gap's last message; the echo comes late, on the new
// connection, before the sync's mark comes back. The record has his stone before the cut:
// the late echo holds no place of the new connection, and the student's stone stays the
// gap's, on the board, at this rebuild and the next. (The connection was counted one for
// one back from its mark, a place too early: the student's stone was taken as held, lost.)
TEST_F(ClassroomLostEchoTest, HisLateEchoOnTheNewConnectionLeavesTheGapsLastStoneInPlace) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  FailureWindow* access = EnterWithTheStudentSeated(&peer);
  ASSERT_NE(access, nullptr);
  ClassRoomWindow* window = access->Window();
  ClassOnlineGoBoardFormEx* board = Board(window);
  ASSERT_NE(board, nullptr);
  ChooseTheStoneTool(access);
  Socket("holdecho");
  const long stones = Heard(peer, 46);
  ASSERT_NO_FATAL_FAILURE(HisStoneHeardByTheRoom(&peer, window, 15, 3));
  Cut();
  const size_t relayed = peer.ReceivedCodes().size();
  peer.SendFrames({{51, {I(0), I(-1), I(-1), I(10), I(10)}}});
  ASSERT_TRUE(QTest::qWaitFor([&] { return peer.ReceivedCodes().size() > relayed; }, 20000));
  Back();
  Hello(&peer);
  ASSERT_TRUE(AdvanceUntil([&] { return access->sync.state() != ClassroomSync::State::kLost; },
                           nbase::TimeDelta::FromSeconds(10)));
  Socket("releaseecho");
  Rebuilt(window);
  EXPECT_TRUE(AdvanceUntil(OwnAllEchoed, nbase::TimeDelta::FromSeconds(10)));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "the reconnection" : "the next cut");
    if (round == 1) {
      Cut();
      BackAndRebuilt(&peer, window);
    }
    EXPECT_EQ(board->GoStoneColourAt(10, 10), 0) << "the seated student's stone of the gap";
    EXPECT_EQ(StonesLoggedAt(10, 10), 1);
    EXPECT_EQ(board->GoStoneColourAt(15, 3), 0) << "his stone";
    EXPECT_EQ(StonesLoggedAt(15, 3), 1);
    EXPECT_EQ(Heard(peer, 46), stones + 1) << "the room holds his stone once";
  }
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

// An entry whose mark never comes back: the first sync fetches the record without it once
// its time is over. An unseated student's clear sent meanwhile is in that record after
// the lesson the window found there; it is taken with its sender, as the window held it,
// and stays off the board. (Taken as it stood with the whole record, it emptied the
// teacher's board.)
TEST_F(ClassroomLostEchoTest, AClearSentWhileTheEntrysMarkIsLostStaysOffTheBoard) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  FailureWindow* window = EnterLosingTheEcho(&peer);
  ASSERT_NE(window, nullptr);
  Student88();
  peer.SendText(Student({kClear}));
  Hello(&peer);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->sync.HeldCount() >= 1; }, 20000));
  WaitOutTheMark(window);
  ClassOnlineGoBoardFormEx* board = Board(window->Window());
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(board->GoStoneColourAt(3, 3), 0) << "the clear stays out";
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

// The entry's mark never comes back and the lesson has not started (no heartbeat of the
// lesson's yet): once the room hands the teacher's messages back, a mark he sends again is
// heard, and what the window took live on that connection (the stone he clicks once he
// started the lesson, a seated student's stone) keeps its place at the rebuild after a cut. (Without a mark heard, every
// place of the connection was judged as from no known sender: both stones vanished.)
TEST_F(ClassroomLostEchoTest, WhatAConnectionWhoseEntryMarkWasLostTookLiveStaysAfterACut) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  FailureWindow* window = EnterLosingTheEcho(&peer);
  ASSERT_NE(window, nullptr);
  Hello(&peer);
  WaitOutTheMark(window);
  ASSERT_FALSE(window->IsCourseStarted());
  Socket("echo");
  WhatIsTakenLiveOnceAMarkIsHeardStaysAfterACut(&peer, window);
}

// The entry's mark never reaches the room (nor any heartbeat: the lesson has not started),
// so the record holds no mark of the connection; once the teacher's messages get through
// again, the window sends one more mark until one is heard, and what it takes live from
// then on keeps its place at the rebuild after a cut.
class ClassroomLostMarkTest : public ClassroomLostEchoTest {
 protected:
  void SetUp() override {
    ClassroomLostEchoTest::SetUp();
    UseMarkLosingChannels(true);
  }
  void TearDown() override {
    ClassroomLostEchoTest::TearDown();
    UseMarkLosingChannels(false);
  }
};

TEST_F(ClassroomLostMarkTest, AConnectionWhoseEntryMarkNeverReachedTheRoomIsAnchoredByAMarkSentAgain) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  FailureWindow* window = EnterLosingTheEcho(&peer, true);
  ASSERT_NE(window, nullptr);
  Hello(&peer);
  WaitOutTheMark(window);
  ASSERT_FALSE(window->IsCourseStarted());
  ASSERT_FALSE(MarkLosingChannel::Lost().empty()) << "the entry's mark went nowhere";
  MarkLosingChannel::losing = false;
  WhatIsTakenLiveOnceAMarkIsHeardStaysAfterACut(&peer, window);
}

// ---- the teacher's manuals at a rebuild ----

// A lesson of the teacher's manuals at the storage host: manual i is a board of its kind
// with a black and a white stone in column i + 1. The manuals come down as start-up has
// them come (the HTTP tools), and one host can be made to hold its answers.
class ClassroomManualsTest : public ClassroomCutTest {
 protected:
  struct Manual {
    std::string key;
    int kind;
  };
  using Stones = std::set<std::pair<int, int>>;
  // A board as the test compares it: its kind and its stones.
  using KindAndStones = std::pair<int, Stones>;
  static constexpr char kSilentKey[] = "silent.gz";
  // A second host that never answers.
  static constexpr char kQuietKey[] = "quiet.gz";

  void SetUp() override {
    ClassroomCutTest::SetUp();
    // A manual of its own for each live load: the program keeps every manual it loaded
    // for the life of the process (a later load of the same URL takes no download), so a
    // key an earlier test loaded, in any order or repeat, would never reach the host. Its
    // file is not left from an earlier run either, so that its arrival is this test's.
    static int loads = 0;
    liveKey_ = "live" + std::to_string(++loads) + ".gz";
    QFile::remove(QString::fromStdWString(GetLessonTempFolder()) +
                  QString::fromStdString(liveKey_));
  }
  void TearDown() override {
    // However the test ends, the answers held go before the window does.
    for (const std::string& key : {std::string(kSilentKey), std::string(kQuietKey), liveKey_}) {
      Service().Fetch("POST", "/__test/fault?path=" + ObjectPath(key) + "&kind=none");
      Service().Fetch("POST", "/__test/release?path=" + ObjectPath(key));
    }
    ClassroomCutTest::TearDown();
  }

  static std::string ObjectPath(const std::string& key) { return "/storage/objects/" + key; }
  static Stones StonesOf(size_t manual) {
    return {{int(manual) + 1, 2}, {int(manual) + 1, 3}};
  }
  static Stones StonesIn(const ChessCmdInfoVector& list) {
    Stones points;
    for (const ChessCmdInfo& c : list.cmds)
      if (c.code == 46) points.insert({c.param5, c.param6});
    return points;
  }
  // The boards of the lesson's history, oldest first.
  static std::vector<KindAndStones> History() {
    ChessCommandManager* log = ChessCommandManager::GetInstance();
    std::vector<KindAndStones> boards;
    for (int i = 0; i < log->GetBoardCount(); ++i) {
      const ChessCmdInfoVector list = log->GetBoardCommands(i);
      boards.push_back({ChessCommandManager::GetBoardKind(list), StonesIn(list)});
    }
    return boards;
  }
  // Stores manual i at the storage host as the library's upload does; its URL.
  std::string Store(const Manual& manual, size_t i, const QTemporaryDir& dir) {
    return StoreManual(manual.key,
                       {{52, {I(manual.kind), CommandArg::Text("谱" + std::to_string(i))}},
                        {46, {I(0), I(-1), I(-1), I(int(i) + 1), I(2)}},
                        {46, {I(1), I(-1), I(-1), I(int(i) + 1), I(3)}}},
                       dir);
  }
  // The manuals' downloads the storage host answered, in order ("/storage/objects/" taken
  // off); a held one is there once it is answered.
  static std::vector<std::string> AnsweredDownloads() {
    std::vector<std::string> keys;
    for (const Json::Value& request : Service().Requests())
      if (request["path"].asString().rfind(ObjectPath(""), 0) == 0)
        keys.push_back(request["path"].asString().substr(ObjectPath("").size()));
    return keys;
  }
  static int HeldDownloads(const std::string& key) {
    return FetchJson("/__test/held?path=" + ObjectPath(key))["held"].asInt();
  }
  // The lesson entered with the student 88 seated, and a manual (a 9-line board) loaded
  // live with the tool bar from a host that holds its answer: the load is sent, comes back
  // and is fetched, and the room's messages wait for it.
  ClassRoomWindow* LoadLiveFromASilentHost(SocketStudent* peer, const QTemporaryDir& dir) {
    const std::string url = Store({liveKey_, 0}, 0, dir);
    if (HasFailure()) return nullptr;
    SetFault(ObjectPath(liveKey_), "hold");
    ClassRoomWindow* window = EnterTheLesson(peer);
    if (!window) return nullptr;
    Seat88(peer, window);
    if (HasFatalFailure()) return nullptr;
    CommandManager* commands = CommandManager::GetInstance();
    ChessCommandManager* log = ChessCommandManager::GetInstance();
    // What the start sent has gone out and come back.
    EXPECT_TRUE(AdvanceUntil(
        [&] { return log->IsCommandQueueEmpty() && commands->UnechoedCount() == 0; },
        nbase::TimeDelta::FromSeconds(20)));
    // The library's dialog, which start-up installs, is stood in for by one that confirms
    // the manual at once.
    SetManualLoadDialogOpener([url](bool, ManualLoadedCallback done, QWidget*) {
      done(L"谱0", url, 0, 1, 1);
    });
    auto* load = window->findChild<QAbstractButton*>("btn_loadchess");
    EXPECT_NE(load, nullptr);
    if (!load) return nullptr;
    EXPECT_TRUE(QTest::qWaitFor([&] { return load->isVisible() && load->isEnabled(); }, 10000));
    ClickWhereShown(load);
    SetManualLoadDialogOpener(nullptr);
    if (HasFatalFailure()) return nullptr;
    EXPECT_TRUE(AdvanceUntil([this] { return HeldDownloads(liveKey_) == 1; },
                             nbase::TimeDelta::FromSeconds(5)))
        << "unechoed " << commands->UnechoedCount() << " holding " << commands->IsHoldingIncoming()
        << " syncing " << IsSyncingNow(window) << " kept " << log->HasCachedManual(url)
        << " peer version " << commands->GetPeerExchangeVersion() << " answered "
        << ::testing::PrintToString(AnsweredDownloads());
    EXPECT_TRUE(commands->IsHoldingIncoming());
    return HasFailure() ? nullptr : window;
  }
  // The lesson loaded a manual before his entry (of this test's own: the program keeps
  // every manual it loaded for the life of the process) whose host fails at the entry: his
  // board stays as it was. The room entered; nullptr when something failed.
  ClassRoomWindow* EnterAfterALoadWhoseHostFails(SocketStudent* peer, const QTemporaryDir& dir) {
    const std::string url = Store({liveKey_, 2}, 0, dir);
    if (HasFailure()) return nullptr;
    SetFault(ObjectPath(liveKey_), "server_error");
    EXPECT_TRUE(peer->WaitConnected());
    peer->SendText(Lesson(std::to_string(kTeacherId), lesson_traffic::Payload({{71, {CommandArg::Text(url)}}})));
    EXPECT_TRUE(QTest::qWaitFor([&] { return peer->ReceivedCodes().size() >= 1; }, 20000));
    return HasFailure() ? nullptr : EnterTheLesson(peer);
  }
  static bool IsSyncingNow(ClassRoomWindow* window) { return FailureWindow::Of(window)->IsSyncing(); }
  // This test's manual for a live load (see SetUp).
  std::string liveKey_;
};

constexpr char ClassroomManualsTest::kSilentKey[];
constexpr char ClassroomManualsTest::kQuietKey[];

// The manuals a lesson loaded come back with it, on a fresh entry and after a reconnect:
// each manual the program does not keep is fetched once however often it was loaded, all
// side by side, the latest loads asked first, under one 20 s bound on the clock for them
// all. Twelve loads over the three Go board sizes, duplicates among them, two on hosts
// that never answer (one of them loaded twice): every board of the lesson holds again the
// manual it showed, the silent hosts cost their own manuals, one bound (not one each) and
// "导入棋谱失败", and a reconnect fetches only the manuals that did not come.
TEST_F(ClassroomManualsTest, EachBoardGetsBackTheManualItShowedAtARebuild) {
  const std::vector<Manual> manuals = {{"m0.gz", 2}, {"m1.gz", 2}, {"m2.gz", 0},
                                       {"m3.gz", 1}, {"m4.gz", 2}, {"m5.gz", 0},
                                       {kSilentKey, 2}, {kQuietKey, 1}};
  const size_t silent = 6;
  const size_t quiet = 7;
  QTemporaryDir dir;
  std::vector<std::string> urls;
  for (size_t i = 0; i < manuals.size(); ++i) urls.push_back(Store(manuals[i], i, dir));
  ASSERT_FALSE(HasFailure());
  SetFault(ObjectPath(kSilentKey), "hold");
  SetFault(ObjectPath(kQuietKey), "hold");

  // What the teacher's program sent in this lesson before it was started afresh: twelve
  // loads, the last one on the 19-line board, and a stone after it.
  const std::vector<size_t> loads = {0, 1, silent, 2, 3, quiet, silent, 4, 1, 5, 3, 4};
  const std::string teacher = std::to_string(kTeacherId);
  {
    SocketStudent earlier(Service().SocketHost(), Room(), teacher);
    ASSERT_TRUE(earlier.WaitConnected());
    earlier.SendText(Lesson(teacher, lesson_traffic::Payload({{40, {I(2)}}})));
    for (size_t i : loads)
      earlier.SendText(Lesson(teacher, lesson_traffic::Payload({{71, {CommandArg::Text(urls[i])}}})));
    earlier.SendText(
        Lesson(teacher, lesson_traffic::Payload({{46, {I(0), I(-1), I(-1), I(10), I(10)}}})));
    ASSERT_TRUE(QTest::qWaitFor([&] { return earlier.ReceivedCodes().size() == loads.size() + 2; },
                                20000));
  }
  ASSERT_TRUE(QTest::qWaitFor([] { return !TeacherOnSocket(); }, 20000));
  // The lesson's boards as the teacher left them: each load put the board before it, of
  // whatever size, into the history (no board of another size stays beside the one
  // shown); the last manual, with the stone, is the board shown.
  auto historyOf = [&](bool withSilent) {
    std::vector<KindAndStones> boards;
    for (size_t k = 0; k + 1 < loads.size(); ++k)
      if (withSilent || (loads[k] != silent && loads[k] != quiet))
        boards.push_back({manuals[loads[k]].kind, StonesOf(loads[k])});
    return boards;
  };
  Stones shown = StonesOf(4);
  shown.insert({10, 10});
  auto expectShown = [&](ClassRoomWindow* window) {
    ChessCommandManager* log = ChessCommandManager::GetInstance();
    EXPECT_EQ(log->GetCurrentKind(), 2);
    const ChessCmdInfoVector* current = log->FindBoard(2);
    EXPECT_EQ(current ? StonesIn(*current) : Stones(), shown);
    ClassOnlineGoBoardFormEx* board = Board(window);
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(FailureWindow::Of(window)->boardSize, 19);
    for (int column = 0; column < 19; ++column)
      for (int row = 0; row < 19; ++row)
        EXPECT_EQ(board->GoStoneColourAt(column, row) >= 0, shown.count({column, row}) == 1)
            << column << "," << row;
  };
  auto sorted = [](std::vector<std::string> keys) {
    std::sort(keys.begin(), keys.end());
    return keys;
  };
  const QString failed = QStringLiteral("导入棋谱失败");

  // The fresh entry: every manual is asked for at once; the answering hosts' six come
  // while the silent ones say nothing, each asked once.
  ClassroomManager::GetInstance()->EnterRoom(kCourse);
  ASSERT_TRUE(AdvanceUntil([] { return FindClassRoomWindow() != nullptr; },
                           nbase::TimeDelta::FromSeconds(20)));
  auto* window = qobject_cast<ClassRoomWindow*>(FindClassRoomWindow());
  ASSERT_NE(window, nullptr);
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  ASSERT_TRUE(peer.WaitConnected());
  ASSERT_TRUE(AdvanceUntil(TeacherOnSocket, nbase::TimeDelta::FromSeconds(20)));
  // The teacher's channel counts as joined with the first message it hears. From here the
  // clock stands until the test moves it.
  Hello(&peer);
  const std::vector<std::string> answering = {"m0.gz", "m1.gz", "m2.gz",
                                              "m3.gz", "m4.gz", "m5.gz"};
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return HeldDownloads(kSilentKey) == 1 && HeldDownloads(kQuietKey) == 1 &&
               sorted(AnsweredDownloads()) == answering;
      },
      30000))
      << ::testing::PrintToString(AnsweredDownloads());
  EXPECT_TRUE(window->IsSyncing());
  Advance(nbase::TimeDelta::FromSeconds(CommandManager::kRebuildManualSeconds - 1));
  EXPECT_TRUE(window->IsSyncing()) << "the silent hosts still have the sync's time";
  EXPECT_EQ(HeldDownloads(kSilentKey), 1) << "a manual loaded twice is asked for once";
  EXPECT_EQ(HeldDownloads(kQuietKey), 1);
  // The one bound spent, both silent hosts are given up together and the room is usable.
  Advance(nbase::TimeDelta::FromSeconds(1));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->IsSyncing(); }, 30000))
      << ::testing::PrintToString(AnsweredDownloads());
  EXPECT_EQ(sorted(AnsweredDownloads()), answering);
  EXPECT_EQ(SToast::Instance()->message(), failed);
  expectShown(window);
  EXPECT_EQ(History(), historyOf(false)) << "every board but the silent hosts'";
  // The board holds a stone: the first sync asks whether to start afresh; the teacher
  // keeps it.
  ASSERT_TRUE(QTest::qWaitFor(
      [] { return AnswerMsgBox(QStringLiteral("是否将棋盘改为初始状态？"), QStringLiteral("否")); },
      10000));

  // The hosts answer again, too late for the rebuild that gave them up, which does not
  // take them. Then the teacher's connection is cut and comes back: only the manuals that
  // did not come are fetched, nothing failed, and their boards are back in the history.
  for (const char* key : {kSilentKey, kQuietKey}) {
    SetFault(ObjectPath(key), "none");
    ASSERT_EQ(Service().Fetch("POST", "/__test/release?path=" + ObjectPath(key)).status, 200);
  }
  ASSERT_TRUE(QTest::qWaitFor([] { return AnsweredDownloads().size() == 8; }, 20000));
  SToast::Instance()->setMessageVDuration(QString(), 0);
  Cut();
  Back();
  Hello(&peer);
  ASSERT_TRUE(AdvanceUntil(
      [] { return VisibleLabelTexts().contains(QStringLiteral("数据同步成功，可以继续上课啦")); },
      nbase::TimeDelta::FromSeconds(30)))
      << VisibleLabelTexts().join("|").toStdString();
  EXPECT_FALSE(window->IsSyncing());
  std::vector<std::string> answered = AnsweredDownloads();
  EXPECT_EQ(std::count(answered.begin(), answered.end(), kSilentKey), 2);
  EXPECT_EQ(std::count(answered.begin(), answered.end(), kQuietKey), 2);
  answered.erase(std::remove(answered.begin(), answered.end(), kSilentKey), answered.end());
  answered.erase(std::remove(answered.begin(), answered.end(), kQuietKey), answered.end());
  EXPECT_EQ(answered.size(), 6u) << "each kept manual is not fetched again";
  EXPECT_NE(SToast::Instance()->message(), failed);
  expectShown(window);
  EXPECT_EQ(History(), historyOf(true));
  EXPECT_EQ(FindClassRoomWindow(), window);
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

// A rebuild that a second loss interrupts while its manuals come ends nothing: when the
// next sync's record does not come down either, the room goes on with the boards it had
// before the first loss, his log and his board alike.
TEST_F(ClassroomManualsTest, ARebuildALossInterruptsLeavesTheBoardsAsTheyWere) {
  QTemporaryDir dir;
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  // The manual's host then never answers: the rebuild after the cut waits for it.
  ClassRoomWindow* window = EnterAfterALoadWhoseHostFails(&peer, dir);
  ASSERT_NE(window, nullptr);
  const std::string chain = AStoneTakenLive(&peer, window);
  SetFault(ObjectPath(liveKey_), "hold");
  Cut();
  Back();
  Hello(&peer);
  // The record came and its rebuild waits for the silent host's manual.
  ASSERT_TRUE(AdvanceUntil([this] { return HeldDownloads(liveKey_) >= 1; }, nbase::TimeDelta::FromSeconds(20)));
  ASSERT_TRUE(FailureWindow::Of(window)->IsSyncing());
  Socket("block");
  ASSERT_TRUE(AdvanceUntil(
      [&] { return FailureWindow::Of(window)->sync.state() == ClassroomSync::State::kLost; },
      nbase::TimeDelta::FromSeconds(20)));
  // The manual's time runs out while the connection is down.
  Advance(nbase::TimeDelta::FromSeconds(CommandManager::kRebuildManualSeconds + 1));
  // The next sync's record does not come down, however often it is asked for.
  ASSERT_EQ(Service().Fetch("POST", "/__test/socket?action=failrecord&room=" + Room() + "&count=" +
                                        std::to_string(ClassRoomWindow::kMaxRecordFetches)).status,
            200);
  Back();
  Hello(&peer);
  Rebuilt(window);
  TheStoneTakenLiveStays(window, &chain);
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

// His stone goes into a link that drops what he sends while its socket stays up; his window
// gives the connection up and its rebuild sends the stone again. Its echo comes while the
// rebuild waits for a manual of the lesson, and a member's copy of its bytes under his id
// right after it: both are held. The stone is his once, on his board and in his log.
// (The copy was taken as his too: his stone twice in his log; a manual he loaded, loaded
// twice, a board more in his history.)
TEST_F(ClassroomManualsTest, ACopyOfHisMessageHeldWithItsEchoIsNotHisAgain) {
  QTemporaryDir dir;
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  ClassRoomWindow* window = EnterAfterALoadWhoseHostFails(&peer, dir);
  ASSERT_NE(window, nullptr);
  ClassOnlineGoBoardFormEx* board = Board(window);
  ASSERT_NE(board, nullptr);
  (void)QTest::qWaitFor(
      [] { return AnswerMsgBox(QStringLiteral("是否将棋盘改为初始状态？"), QStringLiteral("否")); },
      2000);
  ASSERT_NO_FATAL_FAILURE(ClickWhereShown(FailureWindow::Of(window)->toolBar->tool_group()->button(2)));
  ASSERT_TRUE(AdvanceUntil([&] { return OwnAllEchoed(); }, nbase::TimeDelta::FromSeconds(20)));
  // The next rebuild waits for the manual.
  SetFault(ObjectPath(liveKey_), "hold");
  Socket("silent");
  const long stones = Heard(peer, 46);
  const QPoint at = board->mapTo(window, board->GridCentre(15, 3));
  QTest::mousePress(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
  ASSERT_TRUE(AdvanceUntil(
      [] {
        CommandManager* commands = CommandManager::GetInstance();
        return commands->GetPendingSend().empty() && commands->UnechoedCount() == 1;
      },
      nbase::TimeDelta::FromSeconds(10)));
  ASSERT_EQ(Heard(peer, 46), stones) << "the silent link dropped it";
  // Given up for its missing echo, the connection comes back; the rebuild waits for the
  // manual and sends the stone again meanwhile.
  ASSERT_TRUE(AdvanceUntil([this] { return HeldDownloads(liveKey_) >= 1; }, nbase::TimeDelta::FromSeconds(40)));
  Socket("unblock");
  ASSERT_TRUE(AdvanceUntil([&] { return Heard(peer, 46) == stones + 1; }, nbase::TimeDelta::FromSeconds(20)));
  ASSERT_TRUE(IsSyncingNow(window));
  const std::string copy = LastPayloadWith(peer, 46);
  ASSERT_FALSE(copy.empty());
  const size_t held = FailureWindow::Of(window)->sync.HeldCount();
  peer.SendText(Lesson(std::to_string(kTeacherId), copy));
  ASSERT_TRUE(QTest::qWaitFor([&] { return FailureWindow::Of(window)->sync.HeldCount() >= held + 1; }, 20000));
  // The manual's time runs out; the rebuild ends and takes what it held.
  Advance(nbase::TimeDelta::FromSeconds(CommandManager::kRebuildManualSeconds + 1));
  Rebuilt(window);
  EXPECT_EQ(StonesLoggedAt(15, 3), 1) << "his stone and the held copy";
  EXPECT_EQ(board->GoStoneColourAt(15, 3), 0);
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

// The teacher loads a manual whose host never answers, and the room relays his load but
// its echo is lost, so his window never starts the load; then his connection is cut. The
// rebuild fetches the manual with its batch and gives it up when its time is spent: the
// board stays as it was, as on every student's board whose load failed, and no empty
// board takes its place.
TEST_F(ClassroomManualsTest, ALoadWhoseEchoWasLostAndWhoseHostNeverAnswersLeavesTheBoard) {
  QTemporaryDir dir;
  const std::string url = Store({liveKey_, 0}, 0, dir);
  ASSERT_FALSE(HasFailure());
  SetFault(ObjectPath(liveKey_), "hold");
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  ClassRoomWindow* window = EnterTheLesson(&peer);
  ASSERT_NE(window, nullptr);
  ChessCommandManager* log = ChessCommandManager::GetInstance();
  const std::vector<int> kinds = log->GetBoardKinds();
  const int boards = log->GetBoardCount();
  ASSERT_TRUE(AdvanceUntil([&] { return OwnAllEchoed(); }, nbase::TimeDelta::FromSeconds(20)));
  const long loads = Heard(peer, 71);
  Socket("noecho");
  ASSERT_NO_FATAL_FAILURE(ClickLoad(window, url));
  ASSERT_TRUE(AdvanceUntil([&] { return Heard(peer, 71) == loads + 1; },
                           nbase::TimeDelta::FromSeconds(10)));
  Cut();
  Socket("echo");
  Back();
  Hello(&peer);
  // The rebuild asks for the manual and waits its time.
  ASSERT_TRUE(AdvanceUntil([this] { return HeldDownloads(liveKey_) >= 1; },
                           nbase::TimeDelta::FromSeconds(20)));
  Advance(nbase::TimeDelta::FromSeconds(CommandManager::kRebuildManualSeconds + 1));
  Rebuilt(window);
  EXPECT_EQ(log->GetBoardKinds(), kinds);
  EXPECT_EQ(log->GetBoardCount(), boards) << "an empty board took the failed manual's place";
  EXPECT_EQ(log->GetCurrentKind(), 2);
  ClassOnlineGoBoardFormEx* board = Board(window);
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(board->GoStoneColourAt(3, 3), 0) << "the board the lesson had";
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

// A manual loaded live from a host that never answers holds the room's messages for its
// own 20 s on the clock and no longer: then they go on in the order they came, and the
// host's late answer makes no board.
TEST_F(ClassroomManualsTest, ALiveLoadFromASilentHostHoldsTheRoomForItsTimeOnly) {
  QTemporaryDir dir;
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  ClassRoomWindow* window = LoadLiveFromASilentHost(&peer, dir);
  ASSERT_NE(window, nullptr);
  ClassOnlineGoBoardFormEx* board = Board(window);
  ASSERT_NE(board, nullptr);
  CommandManager* commands = CommandManager::GetInstance();
  ChessCommandManager* log = ChessCommandManager::GetInstance();
  const std::vector<int> kinds = log->GetBoardKinds();
  // The seated student's two stones wait for the manual.
  peer.SendFrames({{51, {I(0), I(-1), I(-1), I(15), I(15)}}});
  peer.SendFrames({{51, {I(1), I(-1), I(-1), I(16), I(16)}}});
  ASSERT_TRUE(QTest::qWaitFor([&] { return commands->HeldMessageCount() == 2; }, 20000));
  Advance(nbase::TimeDelta::FromSeconds(CommandManager::kRebuildManualSeconds - 1));
  EXPECT_TRUE(commands->IsHoldingIncoming()) << "the host still has its time";
  EXPECT_EQ(board->GoStoneColourAt(15, 15), -1);

  // Its time spent, the load fails and the room goes on, in order.
  Advance(nbase::TimeDelta::FromSeconds(1));
  ASSERT_TRUE(QTest::qWaitFor([&] { return board->GoStoneColourAt(16, 16) == 1; }, 10000));
  EXPECT_EQ(board->GoStoneColourAt(15, 15), 0);
  EXPECT_FALSE(commands->IsHoldingIncoming());
  EXPECT_EQ(commands->HeldMessageCount(), 0u);
  EXPECT_EQ(log->GetCurrentKind(), 2);

  // The host answers at last: the file comes, and is taken by nobody.
  SetFault(ObjectPath(liveKey_), "none");
  ASSERT_EQ(Service().Fetch("POST", "/__test/release?path=" + ObjectPath(liveKey_)).status, 200);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return QFile::exists(QString::fromStdWString(GetLessonTempFolder()) +
                             QString::fromStdString(liveKey_));
      },
      20000));
  Advance(nbase::TimeDelta::FromMilliseconds(100));
  QCoreApplication::processEvents();
  EXPECT_EQ(log->GetCurrentKind(), 2);
  EXPECT_EQ(log->GetBoardKinds(), kinds);
  EXPECT_EQ(board->GoStoneColourAt(3, 3), 0);
  EXPECT_EQ(board->GoStoneColourAt(16, 16), 1);
  EXPECT_FALSE(commands->IsHoldingIncoming());
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

// A member floods the room while a live load holds it: his messages past his share of the
// hold are left out, and the seated student's stone after the flood still waits for the
// manual and comes once its time is spent. (The flood filled the hold for everyone: the
// stone was lost on the teacher's board while every student had it.)
TEST_F(ClassroomManualsTest, AFloodDuringALiveLoadLeavesTheSeatedStudentHisRoomInTheHold) {
  QTemporaryDir dir;
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  SocketStudent flooder(Service().SocketHost(), Room(), "90");
  ASSERT_TRUE(flooder.WaitConnected());
  ClassRoomWindow* window = LoadLiveFromASilentHost(&peer, dir);
  ASSERT_NE(window, nullptr);
  ClassOnlineGoBoardFormEx* board = Board(window);
  ASSERT_NE(board, nullptr);
  CommandManager* commands = CommandManager::GetInstance();
  const std::string clear = Lesson("90", lesson_traffic::Payload({kClear}));
  for (size_t i = 0; i <= CommandManager::kMaxHeldMessages; ++i) flooder.SendText(clear);
  peer.SendFrames({{51, {I(0), I(-1), I(-1), I(15), I(15)}}});
  const size_t share = CommandManager::kMaxHeldMessages / HeldShares::kShares;
  ASSERT_TRUE(QTest::qWaitFor([&] { return commands->HeldMessageCount() == share + 1; }, 120000))
      << "held " << commands->HeldMessageCount();
  EXPECT_EQ(board->GoStoneColourAt(15, 15), -1) << "the stone waits for the manual";
  Advance(nbase::TimeDelta::FromSeconds(CommandManager::kRebuildManualSeconds));
  ASSERT_TRUE(QTest::qWaitFor([&] { return board->GoStoneColourAt(15, 15) == 0; }, 20000));
  EXPECT_EQ(board->GoStoneColourAt(3, 3), 0) << "the flood's clears stay out";
  EXPECT_FALSE(commands->IsHoldingIncoming());
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

// A flood during a live load under ids of the flooder's choosing (four the room does not
// know, or the seated student's own): the seated student's stone after it keeps its room
// in the hold and is on the board once the load ends.
class ClassroomLiveLoadFloodTest : public ClassroomManualsTest,
                                   public ::testing::WithParamInterface<FloodRow> {};

TEST_P(ClassroomLiveLoadFloodTest, AFloodUnderIdsOfItsChoosingLeavesTheSeatedStudentsStone) {
  const FloodRow row = GetParam();
  QTemporaryDir dir;
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  SocketStudent flooder(Service().SocketHost(), Room(), "66");
  ASSERT_TRUE(flooder.WaitConnected());
  FailureWindow* window = FailureWindow::Of(LoadLiveFromASilentHost(&peer, dir));
  ASSERT_NE(window, nullptr);
  ClassOnlineGoBoardFormEx* board = Board(window->Window());
  ASSERT_NE(board, nullptr);
  CommandManager* commands = CommandManager::GetInstance();
  ASSERT_NO_FATAL_FAILURE(FloodThenStone(&flooder, &peer, window, row, 15));
  EXPECT_LE(commands->HeldMessageCount(), CommandManager::kMaxHeldMessages);
  EXPECT_EQ(board->GoStoneColourAt(15, 15), -1) << "the stone waits for the manual";
  Advance(nbase::TimeDelta::FromSeconds(CommandManager::kRebuildManualSeconds));
  EXPECT_TRUE(QTest::qWaitFor([&] { return board->GoStoneColourAt(15, 15) == 0; }, 20000))
      << "the seated student's stone held through the load";
  EXPECT_FALSE(commands->IsHoldingIncoming());
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

INSTANTIATE_TEST_SUITE_P(
    LiveLoadFloods, ClassroomLiveLoadFloodTest,
    ::testing::Values(FloodRow{"FourMadeUpIds", {"9001", "9002", "9003", "9004"}, 1100, ""},
                      FloodRow{"TheSeatedStudentsOwnId", {"88"}, 4200, ""}),
    [](const ::testing::TestParamInfo<FloodRow>& info) { return std::string(info.param.name); });

// The teacher clicks a stone and, within the board's double-click time, loads a manual:
// the stone goes to the board it was clicked on, and ahead of the load in the room, so
// that the students' boards and his agree on where it is. (Left to its timer, the click
// landed on the old board after the load had gone out, and every student put it on the
// manual's board.)
TEST_F(ClassroomManualsTest, AStoneClickedJustBeforeALoadGoesToItsBoardAheadOfTheLoad) {
  QTemporaryDir dir;
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  const std::string url = Store({liveKey_, 2}, 0, dir);
  ClassRoomWindow* window = EnterTheLesson(&peer);
  ASSERT_NE(window, nullptr);
  ClassOnlineGoBoardFormEx* board = Board(window);
  ASSERT_NE(board, nullptr);
  ChessCommandManager* log = ChessCommandManager::GetInstance();
  // The start asks whether the board goes back to its first state: it stays.
  (void)QTest::qWaitFor(
      [] { return AnswerMsgBox(QStringLiteral("是否将棋盘改为初始状态？"), QStringLiteral("否")); },
      2000);
  ASSERT_NO_FATAL_FAILURE(ClickWhereShown(FailureWindow::Of(window)->toolBar->tool_group()->button(2)));
  const QPoint at = board->mapTo(window, board->GridCentre(9, 9));
  QTest::mousePress(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
  ASSERT_TRUE(board->clickTimerRunning()) << "the click waits for a second one";
  SetManualLoadDialogOpener([url](bool, ManualLoadedCallback done, QWidget*) {
    done(L"谱0", url, 0, 1, 1);
  });
  auto* load = window->findChild<QAbstractButton*>("btn_loadchess");
  ASSERT_NE(load, nullptr);
  ASSERT_NO_FATAL_FAILURE(ClickWhereShown(load));
  SetManualLoadDialogOpener(nullptr);
  ASSERT_TRUE(AdvanceUntil([&] { return Heard(peer, 71) == 1 && Heard(peer, 46) >= 2 && OwnAllEchoed(); },
                           nbase::TimeDelta::FromSeconds(20)))
      << ::testing::PrintToString(peer.ReceivedCodes());
  ASSERT_TRUE(AdvanceUntil([&] { return board->GoStoneColourAt(1, 2) == 0; },
                           nbase::TimeDelta::FromSeconds(20)));
  const std::vector<int> codes = peer.ReceivedCodes();
  const auto stone = std::find(codes.rbegin(), codes.rend(), 46);
  const auto manual = std::find(codes.rbegin(), codes.rend(), 71);
  EXPECT_TRUE(stone > manual) << "the stone reached the room ahead of the load";
  EXPECT_EQ(board->GoStoneColourAt(9, 9), -1) << "the manual's board has no stone of his";
  const std::vector<KindAndStones> history = History();
  ASSERT_GE(history.size(), 1u);
  EXPECT_EQ(history.back().second, (Stones{{3, 3}, {9, 9}})) << "the board it was clicked on";
  const ChessCmdInfoVector* current = log->FindBoard(2);
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(StonesIn(*current), StonesOf(0));
}

// A manual the teacher loads cannot be had (its host refuses it): the lesson goes on on the
// board it had, a student's stroke and his mark on it with it, and so after a rebuild,
// whose record holds the load.
TEST_F(ClassroomManualsTest, TheDrawingsOnTheBoardAFailedLoadLeftStandThroughRebuilds) {
  QTemporaryDir dir;
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  const std::string url = Store({liveKey_, 2}, 0, dir);
  SetFault(ObjectPath(liveKey_), "server_error");
  FailureWindow* window = FailureWindow::Of(EnterTheLesson(&peer));
  ASSERT_NE(window, nullptr);
  (void)QTest::qWaitFor(
      [] { return AnswerMsgBox(QStringLiteral("是否将棋盘改为初始状态？"), QStringLiteral("否")); }, 2000);
  PaintWidget* layer = window->goDrawBoard->GetLayer();
  auto F = [](double v) { return CommandArg::Float(static_cast<float>(v)); };
  peer.SendFrames({{25, {F(0.2), F(0.3)}}, {26, {F(0.5), F(0.3)}}, {27, {F(0.8), F(0.3)}}});
  ASSERT_TRUE(AdvanceUntil([&] { return layer->GetLoad().strokes == 1; }, nbase::TimeDelta::FromSeconds(10)));
  // His cross on the point 5-5, with the mark tool.
  ASSERT_NO_FATAL_FAILURE(ClickWhereShown(window->toolBar->tool_group()->button(9)));
  const QPoint at = window->goMarkForm->mapTo(window->Window(), window->goMarkForm->Intersection(5, 5));
  QTest::mouseClick(window->Window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
  auto marked = [&] {
    MarkLabel* label = window->goMarkForm->FindMarkLabel(5, 5);
    return label && label->isVisibleTo(window->goMarkForm);
  };
  ASSERT_TRUE(marked());
  ASSERT_TRUE(AdvanceUntil([&] { return Heard(peer, 72) == 1 && OwnAllEchoed(); }, nbase::TimeDelta::FromSeconds(10)));
  SetManualLoadDialogOpener([url](bool, ManualLoadedCallback done, QWidget*) { done(L"谱0", url, 0, 1, 1); });
  auto* load = window->findChild<QAbstractButton*>("btn_loadchess");
  ASSERT_NE(load, nullptr);
  ASSERT_NO_FATAL_FAILURE(ClickWhereShown(load));
  SetManualLoadDialogOpener(nullptr);
  ASSERT_TRUE(AdvanceUntil([&] { return Heard(peer, 71) == 1 && OwnAllEchoed() && !window->manualImportMask->isVisible(); },
                           nbase::TimeDelta::FromSeconds(30)));
  ASSERT_TRUE(marked() && layer->GetLoad().strokes == 1) << "the failed load leaves the board as it was";
  StandsAtThisRebuildAndTheNext(&peer, window->Window(), [&] {
    EXPECT_TRUE(marked());
    EXPECT_EQ(layer->GetLoad().strokes, 1);
  });
}

// A manual he loads while his link is down unnoticed goes out again after the rebuild, and that load
// shows what a clicked one shows: the import wait and the mask while the room's messages
// wait for its manual, and the seated student's stone at once when the load ends. (The
// load sent again held the room with nothing shown: from a host that never answered, his
// board took the stone 19 s late without a word.)
TEST_F(ClassroomManualsTest, ALoadClickedIntoACutShowsItsWaitWhenItGoesOutAgain) {
  QTemporaryDir dir;
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  const std::string url = Store({liveKey_, 0}, 0, dir);
  SetFault(ObjectPath(liveKey_), "hold");
  FailureWindow* window = EnterWithTheStudentSeated(&peer);
  ASSERT_NE(window, nullptr);
  ClassOnlineGoBoardFormEx* board = Board(window->Window());
  ASSERT_NE(board, nullptr);
  CommandManager* commands = CommandManager::GetInstance();
  const long loads = Heard(peer, 71);
  auto waitShown = [&] {
    return window->importToast->isVisible() && window->manualImportMask->isVisible() &&
           VisibleLabelTexts().contains(QStringLiteral("正在导入棋谱数据..."));
  };

  // His link goes silent unnoticed: the load he clicks goes out into it, and the loss
  // shows only later.
  ASSERT_NO_FATAL_FAILURE(SilentWhileHeClicks([&] { ClickLoad(window->Window(), url); }));
  EXPECT_TRUE(waitShown()) << "the click shows its wait";
  ASSERT_NO_FATAL_FAILURE(Cut());
  ASSERT_NO_FATAL_FAILURE(BackAndRebuilt(&peer, window->Window()));
  EXPECT_TRUE(waitShown()) << "the load goes out again: its wait shows from the rebuild's end";
  ASSERT_TRUE(AdvanceUntil([&] { return Heard(peer, 71) == loads + 1 && HeldDownloads(liveKey_) == 1; },
                           nbase::TimeDelta::FromSeconds(10)))
      << "the room heard the load again and his window asked for its manual";
  ASSERT_TRUE(commands->IsHoldingIncoming());
  EXPECT_TRUE(waitShown()) << "the room's messages wait for the manual: the wait shows";

  peer.SendFrames({{51, {I(0), I(-1), I(-1), I(5), I(5)}}});
  ASSERT_WAIT_TRUE(commands->HeldMessageCount() >= 1, 20000);
  EXPECT_EQ(board->GoStoneColourAt(5, 5), -1) << "the stone waits for the manual";
  Advance(nbase::TimeDelta::FromSeconds(CommandManager::kRebuildManualSeconds));
  // The host's time spent: the load fails as a clicked one does, and the stone is there.
  ASSERT_WAIT_TRUE(!commands->IsHoldingIncoming(), 10000);
  EXPECT_EQ(board->GoStoneColourAt(5, 5), 0) << "the stone at the load's end";
  EXPECT_FALSE(waitShown());
  EXPECT_FALSE(window->manualImportMask->isVisible());
  EXPECT_EQ(Heard(peer, 71), loads + 1) << "the load reached the room once";
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

// A cut while a manual loads live: the rebuild takes the load over. The messages the load
// held have their places in the record but no verdict yet; each is judged once, with its
// sender: a student's clear stays off the rebuilt board, the seated student's stone is on
// it once, and nothing held is let go a second time when the load's time has passed or
// its host answers at last.
TEST_F(ClassroomManualsTest, ARebuildDuringALiveLoadJudgesEachHeldMessageOnce) {
  QTemporaryDir dir;
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  ClassRoomWindow* window = LoadLiveFromASilentHost(&peer, dir);
  ASSERT_NE(window, nullptr);
  ClassOnlineGoBoardFormEx* board = Board(window);
  ASSERT_NE(board, nullptr);
  CommandManager* commands = CommandManager::GetInstance();
  ChessCommandManager* log = ChessCommandManager::GetInstance();
  // A clear the students may not send, and the seated student's stone on the 9-line board
  // the manual brings: both wait for the manual.
  Send(&peer, {Student({kClear}), Student({{51, {I(0), I(-1), I(-1), I(5), I(5)}}})});
  ASSERT_TRUE(QTest::qWaitFor([&] { return commands->HeldMessageCount() >= 2; }, 20000));
  // The host answers the next asking; the live load's own request stays unanswered.
  SetFault(ObjectPath(liveKey_), "none");

  Cut();
  Back();
  ASSERT_TRUE(commands->IsHoldingIncoming()) << "the load still runs when the rebuild comes";
  Hello(&peer);
  Rebuilt(window);
  auto stonesAt55 = [&] {
    const ChessCmdInfoVector* current = log->FindBoard(0);
    int count = 0;
    if (current)
      for (const ChessCmdInfo& c : current->cmds)
        if ((c.code == 46 || c.code == 51) && c.param5 == 5 && c.param6 == 5) ++count;
    return count;
  };
  auto expectRebuilt = [&] {
    EXPECT_EQ(log->GetCurrentKind(), 0) << "the manual's board, brought by the rebuild";
    EXPECT_EQ(board->GoStoneColourAt(1, 2), 0) << "the clear stays off the board";
    EXPECT_EQ(board->GoStoneColourAt(1, 3), 1);
    EXPECT_EQ(board->GoStoneColourAt(5, 5), 0) << "the seated student's stone";
    EXPECT_EQ(stonesAt55(), 1) << "taken once";
    EXPECT_FALSE(commands->IsHoldingIncoming());
    EXPECT_EQ(commands->HeldMessageCount(), 0u);
  };
  expectRebuilt();

  // The live load's time passes and its host answers at last: nothing comes twice.
  Advance(nbase::TimeDelta::FromSeconds(CommandManager::kRebuildManualSeconds + 1));
  ASSERT_EQ(Service().Fetch("POST", "/__test/release?path=" + ObjectPath(liveKey_)).status, 200);
  Advance(nbase::TimeDelta::FromSeconds(1));
  QCoreApplication::processEvents();
  expectRebuilt();
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

}  // namespace
