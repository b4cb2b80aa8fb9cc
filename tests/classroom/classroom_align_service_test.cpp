// Where the teacher's window places what a connection heard among the channel record's
// places, through the service double's lesson socket and record download with the real
// window: messages the room hands twice, the second copy away from the first, heard on a
// new connection before its first mark comes back, hold no place and move no other.
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

#include "classroom_cut_fixture.h"
#include "lesson/forms/class_online_topbar_form_ex.h"

namespace {

class ClassroomAlignTest : public ClassroomCutTest {
 protected:
  // An action of the double's socket on the student 88's messages ("twice": his next one
  // is delivered twice, "againnow": the second copy now).
  void StudentsSocket(const std::string& action) {
    ASSERT_EQ(Service()
                  .Fetch("POST", "/__test/socket?action=" + action + "&room=" + Room() + "&user=88")
                  .status,
              200);
  }
  // The teacher enters, the double's socket doing `action` to what his window sends
  // ("holdsend": held until released, "losesend": lost until kept); the window, once he is
  // on the socket.
  FailureWindow* EnterWithHisSends(const std::string& action) {
    Socket(action);
    ClassroomManager::GetInstance()->EnterRoom(kCourse);
    EXPECT_TRUE(AdvanceUntil([] { return FindClassRoomWindow() != nullptr; },
                             nbase::TimeDelta::FromSeconds(20)));
    EXPECT_TRUE(AdvanceUntil(TeacherOnSocket, nbase::TimeDelta::FromSeconds(20)));
    return OpenWindow();
  }
  // The seated student plays (x, y) into the room; the student hears it back.
  static void HisStone(SocketStudent* peer, int x, int y) {
    const size_t relayed = peer->ReceivedCodes().size();
    peer->SendFrames({{51, {I(0), I(-1), I(-1), I(x), I(y)}}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer->ReceivedCodes().size() > relayed; }, 20000));
  }
  // The connection back, his echoes waiting at the service: his window waits for its mark.
  void BackWithHisEchoesHeld(FailureWindow* window) {
    Socket("holdecho");
    Back();
    ASSERT_TRUE(AdvanceUntil([&] { return window->sync.state() == ClassroomSync::State::kWaitingForMark; },
                             nbase::TimeDelta::FromSeconds(10)));
  }
  void InFlightAtTheCut(bool hands);
  enum Between { kHisSecondMark, kHisPageTurned };
  void ACopyAfterHisLostMarks(bool entry, Between between);
  enum AfterTheCopy { kAStoneOnItsWay, kAHeartbeatHeardBefore };
  void ACopyAheadOfTheLateMark(AfterTheCopy after);
  // What the double relays of the student 88 to the teacher waits on its way ("holdrelay"),
  // or goes on ("releaserelay": what waited, to his connection of that moment).
  void RelayToTheTeacher(const std::string& action) {
    ASSERT_EQ(Service()
                  .Fetch("POST", "/__test/socket?action=" + action + "&room=" + Room() +
                                     "&user=88&to=" + std::to_string(kTeacherId))
                  .status,
              200);
  }
  // The student 88 sends `commands`; he hears them back from the room.
  static void Says(SocketStudent* peer, const std::vector<std::pair<int, CommandArgList>>& commands) {
    const size_t relayed = peer->ReceivedCodes().size();
    peer->SendFrames(commands);
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer->ReceivedCodes().size() > relayed; }, 20000));
  }
  // A byte copy of `payload` from the student 89, under his own id; the room relays it to him.
  static void CopyOf(SocketStudent* stu89, const std::string& payload) {
    ASSERT_FALSE(payload.empty());
    const size_t heard = stu89->Heard().size();
    stu89->SendText(Lesson("89", payload));
    ASSERT_TRUE(QTest::qWaitFor([&] { return stu89->Heard().size() > heard; }, 20000));
  }
  // The lesson entered with 88 seated (EnterWithTheStudentSeated) and 89 in the room, seated
  // nowhere, on the socket too; null where any of it failed.
  FailureWindow* EnterWith89SeatedNowhere(SocketStudent* peer, SocketStudent* stu89) {
    FailureWindow* window = EnterWithTheStudentSeated(peer);
    if (!window || !stu89->WaitConnected()) return nullptr;
    Student89();
    return window;
  }
  // 89's stone at (8, 16), heard from a student seated nowhere, stays off the board and the
  // seated student's stone of the gap at (15, 15) is on it once, at the rebuild just made
  // and the next.
  void The89sStoneOffAndTheGapsLastStoneOnAtThisRebuildAndTheNext(SocketStudent* peer, FailureWindow* window) {
    ClassOnlineGoBoardFormEx* board = Board(window->Window());
    ASSERT_NE(board, nullptr);
    StandsAtThisRebuildAndTheNext(peer, window->Window(), [&] {
      EXPECT_EQ(board->GoStoneColourAt(8, 16), -1) << "89's stone, heard from a student seated nowhere";
      EXPECT_EQ(StonesLoggedAt(8, 16), 0);
      EXPECT_EQ(board->GoStoneColourAt(15, 15), 0) << "the gap's last stone";
      EXPECT_EQ(StonesLoggedAt(15, 15), 1);
    });
  }
  // The seated student's stone of the gap stands on the board once, at the rebuild just made
  // and again after one more cut and its rebuild (what the first rebuild placed, the next
  // takes from the record as it stands); `check` looks at whatever else must stand so.
  void TheGapsLastStoneStandsAtThisRebuildAndTheNext(SocketStudent* peer, FailureWindow* window,
                                                     const std::function<void()>& check = nullptr) {
    ClassOnlineGoBoardFormEx* board = Board(window->Window());
    ASSERT_NE(board, nullptr);
    StandsAtThisRebuildAndTheNext(peer, window->Window(), [&] {
      EXPECT_EQ(board->GoStoneColourAt(15, 15), 0) << "the seated student's stone of the gap";
      EXPECT_EQ(StonesLoggedAt(15, 15), 1);
      if (check) check();
    });
  }
};

// The seated student's stone is taken live; the room hands it to the teacher again on the
// connection after a cut, before the sync's mark comes back (his echoes late). The gap's
// last message, the student's next stone, stays the gap's: on the board once, at this
// rebuild and the next. (Counted one for one back from the mark, the copy took the gap
// stone's place: it was taken as held and lost.)
TEST_F(ClassroomAlignTest, AStoneHandedAgainAfterACutLeavesTheGapsLastStone) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  FailureWindow* window = EnterWithTheStudentSeated(&peer);
  ASSERT_NE(window, nullptr);
  ClassOnlineGoBoardFormEx* board = Board(window->Window());
  ASSERT_NE(board, nullptr);
  StudentsSocket("twice");
  peer.SendFrames({{51, {I(0), I(-1), I(-1), I(10), I(10)}}});
  ASSERT_TRUE(AdvanceUntil([&] { return board->GoStoneColourAt(10, 10) == 0; },
                           nbase::TimeDelta::FromSeconds(10)));
  Cut();
  ASSERT_NO_FATAL_FAILURE(HisStone(&peer, 15, 15));  // the gap's last
  ASSERT_NO_FATAL_FAILURE(BackWithHisEchoesHeld(window));
  const size_t held = window->sync.HeldCount();
  StudentsSocket("againnow");
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->sync.HeldCount() > held; }, 20000))
      << "the copy heard while the mark is on its way";
  Socket("releaseecho");
  Hello(&peer);
  Rebuilt(window->Window());
  TheGapsLastStoneStandsAtThisRebuildAndTheNext(&peer, window, [&] {
    EXPECT_EQ(board->GoStoneColourAt(10, 10), 0) << "the stone taken live";
    EXPECT_EQ(StonesLoggedAt(10, 10), 1);
  });
}

// The echo of the teacher's heartbeat that was on its way as his link died is handed to him
// late, on the new connection, before the sync mark's echo. The gap's last message, the
// seated student's stone, stays the gap's: on the board once, at this rebuild and the next.
// (A mark of the connection before, it was taken as someone else's under his id, and
// counted one for one back from the new mark it took the gap stone's place.)
TEST_F(ClassroomAlignTest, HisHeartbeatsEchoHandedLateAfterACutLeavesTheGapsLastStone) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  FailureWindow* window = EnterWithTheStudentSeated(&peer);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(AdvanceUntil(OwnAllEchoed, nbase::TimeDelta::FromSeconds(10)));
  Socket("holdecho");
  const long beats = Heard(peer, 57);
  ASSERT_TRUE(AdvanceUntil([&] { return Heard(peer, 57) > beats; }, nbase::TimeDelta::FromSeconds(10)))
      << "a heartbeat of his reached the room, its echo held";
  Cut();
  ASSERT_NO_FATAL_FAILURE(HisStone(&peer, 15, 15));  // the gap's last
  Back();
  ASSERT_TRUE(AdvanceUntil([&] { return window->sync.state() == ClassroomSync::State::kWaitingForMark; },
                           nbase::TimeDelta::FromSeconds(10)));
  Socket("releaseecho");
  Hello(&peer);
  Rebuilt(window->Window());
  TheGapsLastStoneStandsAtThisRebuildAndTheNext(&peer, window);
}

// At the entry, before the entry's mark reaches the room (his sends wait at the service),
// a student's message is handed to the teacher twice with another between. The lesson
// before the window, which ends with the teacher's own stone, is taken as it stands, and
// the student's stone after it once. (Counted one for one back from the mark, the window's
// first connection began a place too early: the lesson's last message was taken as the
// copy's, judged from no one, and his stone was gone.)
TEST_F(ClassroomAlignTest, AMessageHandedTwiceAtTheEntryLeavesTheLessonBeforeTheWindow) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  TheLessonSoFar(&peer, 0);
  FailureWindow* window = EnterWithHisSends("holdsend");
  ASSERT_NE(window, nullptr);
  const size_t before = peer.Heard().size();
  Hello(&peer);
  ASSERT_TRUE(AdvanceUntil([&] { return window->sync.state() == ClassroomSync::State::kWaitingForMark; },
                           nbase::TimeDelta::FromSeconds(10)));
  // The room has taken the greeting before the copy is asked for: "twice" doubles the
  // student's next message, which must be his stone.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const std::vector<std::string>& heard = peer.Heard();
        return std::any_of(heard.begin() + static_cast<std::ptrdiff_t>(before), heard.end(),
                           [](const std::string& text) { return text.find("hello again") != std::string::npos; });
      },
      20000));
  StudentsSocket("twice");
  ASSERT_NO_FATAL_FAILURE(HisStone(&peer, 10, 10));
  ASSERT_NO_FATAL_FAILURE(HisStone(&peer, 12, 12));
  StudentsSocket("againnow");
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->sync.HeldCount() >= 3; }, 20000));
  Socket("releasesend");
  Rebuilt(window->Window());
  ClassOnlineGoBoardFormEx* board = Board(window->Window());
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(board->GoStoneColourAt(3, 3), 0) << "his own stone before the window";
  EXPECT_EQ(StonesLoggedAt(3, 3), 1);
  EXPECT_EQ(StonesLoggedAt(10, 10), 0) << "no one is seated: the student's stones stay out";
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

// Every message the teacher's window sends on its first connection is lost at the service
// (the entry's mark and each mark after it), so no mark of that connection ever reaches the
// room; the first sync ends without one and the window goes live. The earlier session seated
// 88; his stone and the unseated 89's are heard live, 89's refused. A cut ends that
// connection, 88 plays into the gap, and the next connection's marks reach the room. Each
// stone heard live stays as the window took it, at this rebuild and the next, and the gap's
// stone is on the board once. (The places heard on the first connection were given no heard
// index: the rebuild judged them as the gap's by their commands, and 89's stone, refused
// live, was taken as one the seated student could have sent.)
TEST_F(ClassroomAlignTest, StonesHeardOnAConnectionNoMarkOfWhichReachedTheRoomStayAsTaken) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  SocketStudent stu89(Service().SocketHost(), Room(), "89");
  ASSERT_TRUE(stu89.WaitConnected());
  TheLessonSoFar(&peer, 0,
                 {{64, {CommandArg::Text("stu88"), I(1), I(1), CommandArg::Text("学生"),
                        CommandArg::Text("")}}});
  FailureWindow* window = EnterWithHisSends("losesend");
  ASSERT_NE(window, nullptr);
  Hello(&peer);
  ASSERT_TRUE(AdvanceUntil([&] { return !window->IsSyncing(); }, nbase::TimeDelta::FromSeconds(30)));
  ASSERT_FALSE(window->sync.Anchored());
  // Both in the chat room's member list; the seat is the record's.
  Student88();
  Student89();
  ClassOnlineGoBoardFormEx* board = Board(window->Window());
  ASSERT_NE(board, nullptr);
  const int64_t heard = window->sync.HeardCount();
  ASSERT_NO_FATAL_FAILURE(HisStone(&peer, 10, 10));
  ASSERT_NO_FATAL_FAILURE(StoneOf(&stu89, "89", 12, 12));
  ASSERT_TRUE(AdvanceUntil([&] { return window->sync.HeardCount() >= heard + 2; },
                           nbase::TimeDelta::FromSeconds(10)));
  ASSERT_EQ(board->GoStoneColourAt(10, 10), 0) << "88's stone, taken live";
  ASSERT_EQ(board->GoStoneColourAt(12, 12), -1) << "89's stone, refused live";
  // Two seconds on, the marks sent since are lost too.
  Advance(nbase::TimeDelta::FromSeconds(2));
  ASSERT_FALSE(window->sync.Anchored());
  Cut();
  Socket("keepsend");
  ASSERT_NO_FATAL_FAILURE(HisStone(&peer, 15, 15));  // the gap's last
  Back();
  Hello(&peer);
  Rebuilt(window->Window());
  TheGapsLastStoneStandsAtThisRebuildAndTheNext(&peer, window, [&] {
    EXPECT_EQ(board->GoStoneColourAt(10, 10), 0) << "88's stone heard live";
    EXPECT_EQ(StonesLoggedAt(10, 10), 1);
    EXPECT_EQ(board->GoStoneColourAt(12, 12), -1) << "89's stone, refused live";
    EXPECT_EQ(StonesLoggedAt(12, 12), 0);
    EXPECT_EQ(board->GoStoneColourAt(3, 3), 0) << "his own stone before the window";
  });
}

// A seated student's message is on its way to the teacher's window when his link dies: the
// room has it before the cut and hands it to him late, on the new connection, before the
// sync mark's echo comes back. The gap's last message, the student's next one, stays the
// gap's and the late one acts once, at its place: a stone of the gap on the board once, or a
// hand raised before the cut and lowered in the gap shown lowered, at this rebuild and the
// next. (The late message took the gap's last place: that one was lost with the held ones,
// and the late one acted twice, its place judged by its commands and itself taken after the
// rebuild.)
void ClassroomAlignTest::InFlightAtTheCut(bool hands) {
  const std::pair<int, CommandArgList> kRaised = {62, {CommandArg::Text("stu88"), I(1)}};
  const std::pair<int, CommandArgList> kLowered = {62, {CommandArg::Text("stu88"), I(0)}};
  {
    SocketStudent peer(Service().SocketHost(), Room(), "88");
    FailureWindow* window = EnterWithTheStudentSeated(&peer);
    ASSERT_NE(window, nullptr);
    ClassOnlineGoBoardFormEx* board = Board(window->Window());
    ASSERT_NE(board, nullptr);
    ASSERT_NO_FATAL_FAILURE(RelayToTheTeacher("holdrelay"));
    if (hands) {
      ASSERT_NO_FATAL_FAILURE(Says(&peer, {kRaised}));
    } else {
      ASSERT_NO_FATAL_FAILURE(HisStone(&peer, 10, 10));
    }
    Cut();
    if (hands) {
      ASSERT_NO_FATAL_FAILURE(Says(&peer, {kLowered}));
    } else {
      ASSERT_NO_FATAL_FAILURE(HisStone(&peer, 15, 15));  // the gap's last
    }
    ASSERT_NO_FATAL_FAILURE(BackWithHisEchoesHeld(window));
    const size_t held = window->sync.HeldCount();
    ASSERT_NO_FATAL_FAILURE(RelayToTheTeacher("releaserelay"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->sync.HeldCount() > held; }, 20000))
        << "the message on its way at the cut, handed late before the mark's echo";
    Socket("releaseecho");
    Hello(&peer);
    Rebuilt(window->Window());
    StandsAtThisRebuildAndTheNext(&peer, window->Window(), [&] {
      if (hands) {
        EXPECT_FALSE(ChatRoomModule::GetInstance()->GetMember("stu88").isHandsUp) << "lowered in the gap";
        return;
      }
      EXPECT_EQ(board->GoStoneColourAt(10, 10), 0) << "the stone on its way at the cut";
      EXPECT_EQ(StonesLoggedAt(10, 10), 1);
      EXPECT_EQ(board->GoStoneColourAt(15, 15), 0) << "the gap's last stone";
      EXPECT_EQ(StonesLoggedAt(15, 15), 1);
    });
  }
}

TEST_F(ClassroomAlignTest, AStoneInFlightAtTheCutHandedLateLeavesTheGapsLastStone) { InFlightAtTheCut(false); }

TEST_F(ClassroomAlignTest, AHandInFlightAtTheCutHandedLateLeavesTheHandLoweredInTheGap) { InFlightAtTheCut(true); }

// The seated student raises his hand as the teacher's link dies, its relay to him on its
// way: on the next connection a heartbeat of another member comes first (taken in nothing,
// left out of the hold), then the late hand, and that connection dies too before any mark
// of it comes back. The teacher's seat click, the last message of the first connection,
// stands at the rebuild after the next return and after one more cut, and the hand shows
// raised. (The second connection's start was counted back from the late hand, which lies
// in the gap before its places: it fell on the seat click, and the rebuild after the next
// judged the click by its commands alone, as a member's, and left the seat empty.)
TEST_F(ClassroomAlignTest, AHandHandedLateToAConnectionNoMarkPlacedLeavesTheSeatClickBeforeTheCut) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  SocketStudent stu89(Service().SocketHost(), Room(), "89");
  ASSERT_TRUE(stu89.WaitConnected());
  FailureWindow* window = EnterWithTheStudentSeated(&peer);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(AdvanceUntil(OwnAllEchoed, nbase::TimeDelta::FromSeconds(10)));
  Student89();
  ASSERT_EQ(window->goSeatPanel->bottom_seat().accId, "stu88");
  ASSERT_NO_FATAL_FAILURE(RelayToTheTeacher("holdrelay"));
  ASSERT_NO_FATAL_FAILURE(Says(&peer, {{62, {CommandArg::Text("stu88"), I(1)}}}));
  Cut();
  ASSERT_NO_FATAL_FAILURE(BackWithHisEchoesHeld(window));
  const int64_t heard = window->sync.HeardCount();
  const size_t held = window->sync.HeldCount();
  stu89.SendText(Lesson("89", lesson_traffic::Payload({{57, {I(1), I(777)}}})));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->sync.HeardCount() > heard; }, 20000))
      << "89's heartbeat, heard first on the new connection";
  ASSERT_NO_FATAL_FAILURE(RelayToTheTeacher("releaserelay"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->sync.HeldCount() > held; }, 20000))
      << "the hand on its way at the cut, handed late after the heartbeat";
  ASSERT_FALSE(window->sync.Anchored());
  Cut();
  Socket("releaseecho");
  BackAndRebuilt(&peer, window->Window());
  StandsAtThisRebuildAndTheNext(&peer, window->Window(), [&] {
    EXPECT_EQ(window->goSeatPanel->bottom_seat().accId, "stu88") << "his seat click before the cut";
    EXPECT_TRUE(ChatRoomModule::GetInstance()->GetMember("stu88").isPlayer);
    ExpectHand(window->Window(), true);
  });
}

// Two stones of the seated student in the gap; on the next connection nothing the teacher's
// window sends reaches the room (its marks with it), and it hears the seated student's hand,
// on its way at the cut and handed late, then the student 89's byte copy of the gap's first
// stone and two heartbeats of his; that connection dies before the record comes. After the
// return after it, the gap's stones stand in their order, each once, at this rebuild and
// the next. (The copy was placed at the first place holding its bytes, the genuine stone's,
// which was judged as 89's and refused, while the copy's own place, judged by its commands
// alone, took the stone after the gap's second; the next rebuild counted that connection's
// start back from the late hand, in the gap.)
TEST_F(ClassroomAlignTest, ACopyOfAGapStoneOnAConnectionNothingOfWhichReachedTheRoomLeavesTheGapsOrder) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  SocketStudent stu89(Service().SocketHost(), Room(), "89");
  FailureWindow* window = EnterWith89SeatedNowhere(&peer, &stu89);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(AdvanceUntil(OwnAllEchoed, nbase::TimeDelta::FromSeconds(10)));
  ASSERT_NO_FATAL_FAILURE(RelayToTheTeacher("holdrelay"));
  ASSERT_NO_FATAL_FAILURE(Says(&peer, {{62, {CommandArg::Text("stu88"), I(1)}}}));
  Cut();
  ASSERT_NO_FATAL_FAILURE(HisStone(&peer, 15, 15));
  const std::string genuine = LastPayloadWith(peer, 51);
  ASSERT_NO_FATAL_FAILURE(HisStone(&peer, 16, 16));
  RecordsAction("holdrecords");
  Socket("losesend");
  Back();
  ASSERT_TRUE(AdvanceUntil([&] { return window->sync.state() == ClassroomSync::State::kWaitingForMark; },
                           nbase::TimeDelta::FromSeconds(10)));
  const size_t held = window->sync.HeldCount();
  ASSERT_NO_FATAL_FAILURE(RelayToTheTeacher("releaserelay"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->sync.HeldCount() > held; }, 20000)) << "the late hand";
  ASSERT_NO_FATAL_FAILURE(CopyOf(&stu89, genuine));
  const int64_t heard = window->sync.HeardCount();
  for (int beat = 0; beat < 2; ++beat)
    stu89.SendText(Lesson("89", lesson_traffic::Payload({{57, {I(1), I(4242 + beat)}}})));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->sync.HeardCount() >= heard + 2; }, 20000));
  ASSERT_FALSE(window->sync.Anchored());
  Cut();
  Socket("keepsend");
  Back();
  Hello(&peer);
  RecordsAction("releaserecords");
  Rebuilt(window->Window());
  ClassOnlineGoBoardFormEx* board = Board(window->Window());
  ASSERT_NE(board, nullptr);
  StandsAtThisRebuildAndTheNext(&peer, window->Window(), [&] {
    const std::vector<std::pair<int, int>> moves = MovesLogged();
    ASSERT_GE(moves.size(), 2u);
    const std::vector<std::pair<int, int>> gap = {{15, 15}, {16, 16}};
    const std::vector<std::pair<int, int>> last(moves.end() - 2, moves.end());
    EXPECT_EQ(last, gap)
        << "the gap's stones in the room's order";
    EXPECT_EQ(StonesLoggedAt(15, 15), 1);
    EXPECT_EQ(StonesLoggedAt(16, 16), 1);
    EXPECT_EQ(board->GoStoneColourAt(15, 15), 0);
    ExpectHand(window->Window(), true);
  });
}

// In the gap the seated student plays two stones. On the connection after it, all the
// teacher's window sends there lost at the service (no mark of it ever reaches the room),
// 89, who sits nowhere, sends a byte copy of the first, and that connection dies too. After
// the next return the student's two stones are on the board once each, in the order he
// played them, at this rebuild and the next. (The held copy was looked for by its bytes
// from the gap's start: it took the genuine stone's place, judged there as 89's and
// refused, while its own place, judged as the gap's, put the stone after the second.)
TEST_F(ClassroomAlignTest, ACopyOfAGapStoneHeardOnAConnectionNoMarkPlacedLeavesTheGapsOrder) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  SocketStudent stu89(Service().SocketHost(), Room(), "89");
  FailureWindow* window = EnterWith89SeatedNowhere(&peer, &stu89);
  ASSERT_NE(window, nullptr);
  Cut();
  ASSERT_NO_FATAL_FAILURE(HisStone(&peer, 15, 15));
  const std::string first = LastPayloadWith(peer, 51);
  ASSERT_NO_FATAL_FAILURE(HisStone(&peer, 10, 10));  // the gap's last
  Socket("losesend");
  Back();
  ASSERT_TRUE(AdvanceUntil([&] { return window->sync.state() == ClassroomSync::State::kWaitingForMark; },
                           nbase::TimeDelta::FromSeconds(10)));
  const size_t held = window->sync.HeldCount();
  ASSERT_NO_FATAL_FAILURE(CopyOf(&stu89, first));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->sync.HeldCount() > held; }, 20000)) << "the copy, held";
  ASSERT_FALSE(window->sync.Anchored());
  Cut();
  Socket("keepsend");
  BackAndRebuilt(&peer, window->Window());
  ClassOnlineGoBoardFormEx* board = Board(window->Window());
  ASSERT_NE(board, nullptr);
  StandsAtThisRebuildAndTheNext(&peer, window->Window(), [&] {
    const std::vector<std::pair<int, int>> moves = MovesLogged();
    ASSERT_EQ(StonesLoggedAt(15, 15), 1);
    ASSERT_EQ(StonesLoggedAt(10, 10), 1);
    const auto at = [&](int x, int y) {
      return std::distance(moves.begin(), std::find(moves.begin(), moves.end(), std::make_pair(x, y)));
    };
    EXPECT_LT(at(15, 15), at(10, 10)) << "the student's first stone of the gap before his second";
    EXPECT_EQ(board->GoStoneColourAt(15, 15), 0);
    EXPECT_EQ(board->GoStoneColourAt(10, 10), 0);
  });
}

// The gap's last message is a seated student's stone; on the new connection the teacher's
// marks reach the room but none of their echoes comes back, and another member sends a byte
// copy of that stone after something of the teacher's: his second mark (sent two seconds after
// the reconnection), or the whiteboard he turns to with the top bar while his window syncs,
// its echo lost too. The window fetches the record without a mark of its own once the wait
// is over: the genuine stone stays, once, at this rebuild and the next. At the entry the same
// copy of the lesson's last message before the window, the teacher's own stone, leaves that
// stone on the board. (The connection's start was read from the copy back over his places,
// which it did not pass over: the genuine message was taken as the held copy, the member's,
// and dropped.)
void ClassroomAlignTest::ACopyAfterHisLostMarks(bool entry, Between between) {
  {
    SocketStudent peer(Service().SocketHost(), Room(), "88");
    SocketStudent stu89(Service().SocketHost(), Room(), "89");
    ASSERT_TRUE(stu89.WaitConnected());
    FailureWindow* window = nullptr;
    std::string genuine;
    if (entry) {
      TheLessonSoFar(&peer, 0);
      genuine = LastPayloadWith(peer, 46);
      window = EnterWithHisSends("noecho");
      ASSERT_NE(window, nullptr);
      Hello(&peer);
    } else {
      window = EnterWithTheStudentSeated(&peer);
      ASSERT_NE(window, nullptr);
      Cut();
      ASSERT_NO_FATAL_FAILURE(HisStone(&peer, 15, 15));  // the gap's last
      genuine = LastPayloadWith(peer, 51);
      Socket("noecho");
      Back();
      Hello(&peer);
    }
    Student89();
    ASSERT_TRUE(AdvanceUntil([&] { return window->sync.state() == ClassroomSync::State::kWaitingForMark; },
                             nbase::TimeDelta::FromSeconds(10)));
    if (between == kHisSecondMark) {
      const long marks = Heard(peer, 57);
      ASSERT_TRUE(AdvanceUntil([&] { return Heard(peer, 57) >= marks + 2; }, nbase::TimeDelta::FromSeconds(5)))
          << "the sync's mark and the one sent after it reached the room";
    } else {
      // The board's mask leaves him the top bar: he turns to the whiteboard.
      const long pages = Heard(peer, 5);
      ASSERT_NO_FATAL_FAILURE(ClickWhereShown(window->topBar->findChild<QAbstractButton*>("btn_baiban")));
      ASSERT_TRUE(AdvanceUntil([&] { return Heard(peer, 5) == pages + 1; }, nbase::TimeDelta::FromSeconds(5)));
    }
    ASSERT_EQ(window->sync.state(), ClassroomSync::State::kWaitingForMark);
    const size_t held = window->sync.HeldCount();
    ASSERT_NO_FATAL_FAILURE(CopyOf(&stu89, genuine));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->sync.HeldCount() > held; }, 20000)) << "the copy, held";
    Rebuilt(window->Window());
    Socket("echo");
    ClassOnlineGoBoardFormEx* board = Board(window->Window());
    ASSERT_NE(board, nullptr);
    StandsAtThisRebuildAndTheNext(&peer, window->Window(), [&] {
      if (entry) {
        EXPECT_EQ(board->GoStoneColourAt(3, 3), 0) << "his own stone, the lesson's last before the window";
        EXPECT_EQ(StonesLoggedAt(3, 3), 1);
        return;
      }
      EXPECT_EQ(board->GoStoneColourAt(15, 15), 0) << "the gap's last stone";
      EXPECT_EQ(StonesLoggedAt(15, 15), 1);
    });
  }
}

TEST_F(ClassroomAlignTest, ACopyAfterHisSecondLostMarkLeavesTheGapsLastStone) {
  ACopyAfterHisLostMarks(false, kHisSecondMark);
}

TEST_F(ClassroomAlignTest, ACopyAfterAPageHeTurnedItsEchoLostLeavesTheGapsLastStone) {
  ACopyAfterHisLostMarks(false, kHisPageTurned);
}

TEST_F(ClassroomAlignTest, ACopyAfterHisSecondLostMarkAtTheEntryLeavesTheLessonsLastStone) {
  ACopyAfterHisLostMarks(true, kHisSecondMark);
}

// On the connection after a cut, before the sync's mark reaches the room (what his window
// sends waits at the service), the room relays a flood of more messages than the hold keeps,
// under made-up ids, then a stone of 89, who sits nowhere, then a member's envelope the
// window reads as no lesson message while the service records it. Counted back from the
// mark, the record holds a place more than was heard, so each message heard before that
// one is found at a place of its own, as one handed late. 89's stone stays off the board,
// at this rebuild and the next, and the seated student's stone of the gap is on it once.
// (Past the first 4,096 of those places the window kept none: the stone held no place,
// and its record copy, judged as the gap's by its commands alone, was taken as a stone
// the seated student could have sent.)
TEST_F(ClassroomAlignTest, AFloodAheadOfAnUnreadEnvelopeLeavesTheStoneOfAStudentSeatedNowhereOff) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  SocketStudent stu89(Service().SocketHost(), Room(), "89");
  FailureWindow* window = EnterWith89SeatedNowhere(&peer, &stu89);
  ASSERT_NE(window, nullptr);
  ClassOnlineGoBoardFormEx* board = Board(window->Window());
  ASSERT_NE(board, nullptr);
  Cut();
  ASSERT_NO_FATAL_FAILURE(HisStone(&peer, 15, 15));  // the gap's last
  Socket("holdsend");
  Back();
  ASSERT_TRUE(AdvanceUntil([&] { return window->sync.state() == ClassroomSync::State::kWaitingForMark; },
                           nbase::TimeDelta::FromSeconds(10)));
  const int64_t heard = window->sync.HeardCount();
  const size_t relayed = stu89.Heard().size();
  const int64_t flood = 4500;
  for (int64_t i = 0; i < flood; ++i)
    stu89.SendText(FillerUnder(std::to_string(9001 + i % 6), std::to_string(i)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return stu89.Heard().size() >= relayed + flood; }, 60000));
  ASSERT_NO_FATAL_FAILURE(StoneOf(&stu89, "89", 8, 16));
  ASSERT_NO_FATAL_FAILURE(SentUnread(&stu89));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->sync.HeardCount() > heard + flood; }, 20000))
      << "the flood and the stone heard while the mark waits at the service";
  ASSERT_EQ(window->sync.state(), ClassroomSync::State::kWaitingForMark);
  Socket("releasesend");
  Hello(&peer);
  Rebuilt(window->Window());
  The89sStoneOffAndTheGapsLastStoneOnAtThisRebuildAndTheNext(&peer, window);
}

// On a connection that then dies, the student 89, seated nowhere, plays a stone the window
// refuses live, then an envelope the window reads as no lesson message while the service
// records it, then the same stone again (his client sent it twice); the seated student's
// stone comes in the gap. 89's stone stays off the board, at this rebuild and the next, and
// the gap's last stone is on it once. (At the connection's end a copy of bytes heard before
// was placed only right after the place before it: the unread place stood there, the copy
// held none, and its record place, judged as the gap's by its commands alone, was taken as
// a stone the seated student could have sent.)
TEST_F(ClassroomAlignTest, AStoneSentAgainAfterAnUnreadEnvelopeAtTheConnectionsEndStaysOff) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  SocketStudent stu89(Service().SocketHost(), Room(), "89");
  FailureWindow* window = EnterWith89SeatedNowhere(&peer, &stu89);
  ASSERT_NE(window, nullptr);
  const int64_t heard = window->sync.HeardCount();
  ASSERT_NO_FATAL_FAILURE(StoneOf(&stu89, "89", 8, 16));
  ASSERT_NO_FATAL_FAILURE(SentUnread(&stu89));
  ASSERT_NO_FATAL_FAILURE(StoneOf(&stu89, "89", 8, 16));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->sync.HeardCount() >= heard + 2; }, 20000))
      << "both of 89's stones heard";
  ASSERT_EQ(StonesLoggedAt(8, 16), 0) << "refused live";
  Cut();
  ASSERT_NO_FATAL_FAILURE(HisStone(&peer, 15, 15));  // the gap's last
  BackAndRebuilt(&peer, window->Window());
  The89sStoneOffAndTheGapsLastStoneOnAtThisRebuildAndTheNext(&peer, window);
}

// On the new connection the sync mark's echo is late: the room hands the teacher 89's byte
// copy of a stone taken live, relayed right after the mark, then, before the mark's echo,
// what holds no place ahead of it: the seated student's stone that was on its way to the
// teacher's window when his link died (`after` kAStoneOnItsWay), or 89's heartbeat byte for
// byte one the teacher heard before (kAHeartbeatHeardBefore). Each stone of the student is
// on the board once, the gap's last one too, at this rebuild and the next. (The copy, found
// nowhere in the gap, held the place of the gap's last stone, which the connection then
// began with: that stone was taken as held, never heard, and lost.)
void ClassroomAlignTest::ACopyAheadOfTheLateMark(AfterTheCopy after) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  SocketStudent stu89(Service().SocketHost(), Room(), "89");
  FailureWindow* window = EnterWith89SeatedNowhere(&peer, &stu89);
  ASSERT_NE(window, nullptr);
  ClassOnlineGoBoardFormEx* board = Board(window->Window());
  ASSERT_NE(board, nullptr);
  const std::string beat = lesson_traffic::Payload({{57, {I(1)}}});
  if (after == kAHeartbeatHeardBefore) ASSERT_NO_FATAL_FAILURE(CopyOf(&stu89, beat));
  ASSERT_NO_FATAL_FAILURE(HisStone(&peer, 16, 16));
  const std::string takenLive = LastPayloadWith(peer, 51);
  ASSERT_TRUE(AdvanceUntil([&] { return board->GoStoneColourAt(16, 16) == 0; }, nbase::TimeDelta::FromSeconds(10)));
  std::vector<std::pair<int, int>> stones = {{16, 16}, {15, 15}};
  if (after == kAStoneOnItsWay) {
    ASSERT_NO_FATAL_FAILURE(RelayToTheTeacher("holdrelay"));
    ASSERT_NO_FATAL_FAILURE(HisStone(&peer, 10, 10));
    stones.push_back({10, 10});
  }
  Cut();
  ASSERT_NO_FATAL_FAILURE(HisStone(&peer, 15, 15));  // the gap's last
  const long beats = Heard(peer, 57);
  ASSERT_NO_FATAL_FAILURE(BackWithHisEchoesHeld(window));
  ASSERT_TRUE(AdvanceUntil([&] { return Heard(peer, 57) > beats; }, nbase::TimeDelta::FromSeconds(10)))
      << "the sync's mark reached the room, its echo held";
  const size_t held = window->sync.HeldCount();
  ASSERT_NO_FATAL_FAILURE(CopyOf(&stu89, takenLive));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->sync.HeldCount() > held; }, 20000)) << "the copy, held";
  if (after == kAStoneOnItsWay) {
    const size_t withTheCopy = window->sync.HeldCount();
    ASSERT_NO_FATAL_FAILURE(RelayToTheTeacher("releaserelay"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->sync.HeldCount() > withTheCopy; }, 20000))
        << "the stone on its way at the cut, handed late after the copy";
  } else {
    const int64_t heard = window->sync.HeardCount();
    ASSERT_NO_FATAL_FAILURE(CopyOf(&stu89, beat));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->sync.HeardCount() > heard; }, 20000))
        << "the heartbeat, heard after the copy";
  }
  ASSERT_EQ(window->sync.state(), ClassroomSync::State::kWaitingForMark);
  Socket("releaseecho");
  Hello(&peer);
  Rebuilt(window->Window());
  StandsAtThisRebuildAndTheNext(&peer, window->Window(), [&] {
    for (const auto& at : stones) {
      EXPECT_EQ(board->GoStoneColourAt(at.first, at.second), 0) << at.first << "," << at.second;
      EXPECT_EQ(StonesLoggedAt(at.first, at.second), 1) << at.first << "," << at.second;
    }
  });
}

TEST_F(ClassroomAlignTest, ACopyAheadOfTheLateMarkAndOfAStoneHandedLateLeavesTheGapsLastStone) {
  ACopyAheadOfTheLateMark(kAStoneOnItsWay);
}

TEST_F(ClassroomAlignTest, ACopyAheadOfTheLateMarkAndOfAHeartbeatHeardBeforeLeavesTheGapsLastStone) {
  ACopyAheadOfTheLateMark(kAHeartbeatHeardBefore);
}

// The seated student 88 raises his hand and lowers it while the teacher's link is down (the
// record has it). At the return the record's download waits at the service while both
// students' heartbeats (the same bytes) are held; the service then serves the record as it
// stands, and 88 raises his hand again, more heartbeats of both after it. His member list
// shows his hand raised once the rebuild is over, and again after the next cut. (The
// heartbeats heard after his raise took the places of those heard before it, as if the
// record held what came after his raise: his raise, its bytes those of his first one, was
// set aside as a copy, his hand shown lowered while the room had it raised.)
TEST_F(ClassroomAlignTest, AHandRaisedAgainAfterTheRecordWasServedShowsRaised) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  SocketStudent stu89(Service().SocketHost(), Room(), "89");
  FailureWindow* window = EnterWith89SeatedNowhere(&peer, &stu89);
  ASSERT_NE(window, nullptr);
  const std::pair<int, CommandArgList> kRaised = {62, {CommandArg::Text("stu88"), I(1)}};
  const std::pair<int, CommandArgList> kLowered = {62, {CommandArg::Text("stu88"), I(0)}};
  const std::pair<int, CommandArgList> kBeat = {kHeartbeatCode, {I(1)}};
  auto beats = [&] {
    ASSERT_NO_FATAL_FAILURE(Says(&peer, {kBeat}));
    ASSERT_NO_FATAL_FAILURE(Says(&stu89, {kBeat}));
  };
  ASSERT_NO_FATAL_FAILURE(Says(&peer, {kRaised}));
  ASSERT_NO_FATAL_FAILURE(beats());
  ASSERT_TRUE(AdvanceUntil([&] { return ChatRoomModule::GetInstance()->GetMember("stu88").isHandsUp; },
                           nbase::TimeDelta::FromSeconds(10)));
  Cut();
  ASSERT_NO_FATAL_FAILURE(Says(&peer, {kLowered}));
  ASSERT_NO_FATAL_FAILURE(BackWithTheRecordHeld(&peer));
  ASSERT_EQ(window->sync.state(), ClassroomSync::State::kFetching);
  auto heldBeats = [&] {
    const int64_t heard = window->sync.HeardCount();
    ASSERT_NO_FATAL_FAILURE(beats());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->sync.HeardCount() >= heard + 2; }, 20000));
  };
  for (int round = 0; round < 2; ++round) ASSERT_NO_FATAL_FAILURE(heldBeats());
  RecordsAction("lagrecord");
  {
    const int64_t heard = window->sync.HeardCount();
    ASSERT_NO_FATAL_FAILURE(Says(&peer, {kRaised}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->sync.HeardCount() > heard; }, 20000));
  }
  for (int round = 0; round < 2; ++round) ASSERT_NO_FATAL_FAILURE(heldBeats());
  ASSERT_EQ(window->sync.state(), ClassroomSync::State::kFetching);
  RecordsAction("releaserecords");
  Rebuilt(window->Window());
  RecordsAction("freshrecord");
  StandsAtThisRebuildAndTheNext(&peer, window->Window(), [&] { ExpectHand(window->Window(), true); });
}

// The seated student plays two stones into a cut. The connection after it sends marks the
// service loses (none reaches the room), and on it 89 sends a byte copy of the gap's first
// stone; a second cut ends that connection before any record came. After the rebuild the
// log holds the gap's two stones once each, in the room's order, at this rebuild and the
// next. (Found by its bytes from the gap's start, the copy was taken for the genuine stone,
// judged as 89's and refused there, and its own place later on, judged by its commands alone,
// took the stone after the gap's last.)
TEST_F(ClassroomAlignTest, ACopyOfAGapStoneOnAConnectionNoMarkOfWhichReachedTheRoomKeepsTheGapsOrder) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  SocketStudent stu89(Service().SocketHost(), Room(), "89");
  FailureWindow* window = EnterWith89SeatedNowhere(&peer, &stu89);
  ASSERT_NE(window, nullptr);
  Cut();
  ASSERT_NO_FATAL_FAILURE(HisStone(&peer, 15, 15));
  const std::string genuine = LastPayloadWith(peer, 51);
  ASSERT_NO_FATAL_FAILURE(HisStone(&peer, 16, 16));  // the gap's last
  Socket("losesend");
  Back();
  ASSERT_TRUE(AdvanceUntil([&] { return window->sync.state() == ClassroomSync::State::kWaitingForMark; },
                           nbase::TimeDelta::FromSeconds(10)));
  const size_t held = window->sync.HeldCount();
  ASSERT_NO_FATAL_FAILURE(CopyOf(&stu89, genuine));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->sync.HeldCount() > held; }, 20000)) << "the copy, held";
  ASSERT_TRUE(window->IsSyncing());
  Cut();
  Socket("keepsend");
  BackAndRebuilt(&peer, window->Window());
  StandsAtThisRebuildAndTheNext(&peer, window->Window(), [&] {
    EXPECT_EQ(StonesLoggedAt(15, 15), 1);
    EXPECT_EQ(StonesLoggedAt(16, 16), 1);
    const std::vector<std::pair<int, int>> moves = MovesLogged();
    const auto first = std::find(moves.begin(), moves.end(), std::make_pair(15, 15));
    const auto last = std::find(moves.begin(), moves.end(), std::make_pair(16, 16));
    EXPECT_TRUE(first < last) << "the gap's stones in the room's order";
  });
}

}  // namespace
