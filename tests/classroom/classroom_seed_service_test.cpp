// The teacher's own messages through an uplink that takes nothing for a long while, over
// the service double's lesson socket and channel record with the real window: what he
// clicked reaches the room once the link carries again, once, and stays once on his board.
#include <gtest/gtest.h>

#include "classroom_cut_fixture.h"

namespace {

class ClassroomSeedTest : public ClassroomCutTest {
 protected:
  static void ChooseTheStoneTool(FailureWindow* access) {
    (void)QTest::qWaitFor(
        [] { return AnswerMsgBox(QStringLiteral("是否将棋盘改为初始状态？"), QStringLiteral("否")); },
        2000);
    ASSERT_NO_FATAL_FAILURE(ClickWhereShown(access->toolBar->tool_group()->button(2)));
  }
  // He enters the lesson and chooses the stone tool on its Go board; null where any of it
  // failed. What his window sent by then has come back.
  FailureWindow* EnterWithTheStoneTool(SocketStudent* peer) {
    FailureWindow* window = FailureWindow::Of(EnterTheLesson(peer));
    if (!window || !Board(window->Window())) return nullptr;
    ChooseTheStoneTool(window);
    return AdvanceUntil([&] { return OwnAllEchoed(); }, nbase::TimeDelta::FromSeconds(20)) ? window : nullptr;
  }
  // The teacher clicks the point (x, y) of the Go board with the stone tool chosen.
  static void HisClickAt(ClassRoomWindow* window, int x, int y) {
    ClassOnlineGoBoardFormEx* board = Board(window);
    ASSERT_NE(board, nullptr);
    const QPoint at = board->mapTo(window, board->GridCentre(x, y));
    QTest::mousePress(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
  }
  // A manual whose host answers only when the test lets it (a key of its own, as the program
  // keeps every manual it loaded for the process's life); its URL.
  std::string AManualOfAHeldHost(const QTemporaryDir& dir) {
    static int loads = 0;
    const std::string key = "seed-load" + std::to_string(++loads) + ".gz";
    const std::string url =
        StoreManual(key, {{52, {I(2), CommandArg::Text("谱")}}, {46, {I(0), I(-1), I(-1), I(1), I(2)}}}, dir);
    heldManual_ = "/storage/objects/" + key;
    SetFault(heldManual_, "hold");
    return url;
  }
  // The host of that manual answers, from now on.
  void TheHeldHostAnswers() {
    SetFault(heldManual_, "none");
    Service().Fetch("POST", "/__test/release?path=" + heldManual_);
  }
  // The lesson of the tests below entered and started, 88 in the room seated nowhere; the
  // stone tool chosen.
  FailureWindow* EnterWith88SeatedNowhere(SocketStudent* peer) {
    Student88();
    FailureWindow* window = FailureWindow::Of(EnterTheLesson(peer));
    if (window) ChooseTheStoneTool(window);
    return window;
  }
  // While `holding` lasts, the flooder sends 1,100 messages under 88's id, then 88 plays a
  // stone at 8-16; the window hears them all during the hold.
  static void AFloodUnder88ThenHisStone(FailureWindow* window, SocketStudent* peer, SocketStudent* flooder,
                                        const std::function<bool()>& holding) {
    ASSERT_TRUE(holding());
    const int64_t heard = window->sync.HeardCount();
    const int flood = 1100;
    for (int i = 0; i < flood; ++i)
      flooder->SendText(FillerUnder("88", std::to_string(i)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->sync.HeardCount() >= heard + flood; }, 60000));
    ASSERT_NO_FATAL_FAILURE(StoneOf(peer, "88", 8, 16));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->sync.HeardCount() > heard + flood; }, 20000));
    ASSERT_TRUE(holding()) << "the stone heard while the hold lasts";
  }
  // 88, seated by his one click on the bottom seat, has his stone at 8-16 on the teacher's
  // board and in its log once, at this rebuild and the next.
  void HisSeatedStoneStands(FailureWindow* window, SocketStudent* peer, long seatsBefore) {
    ClassOnlineGoBoardFormEx* board = Board(window->Window());
    ASSERT_NE(board, nullptr);
    StandsAtThisRebuildAndTheNext(peer, window->Window(), [&] {
      EXPECT_EQ(board->GoStoneColourAt(8, 16), 0) << "88's stone, played once the room seated him";
      EXPECT_EQ(StonesLoggedAt(8, 16), 1);
      EXPECT_EQ(window->goSeatPanel->bottom_seat().accId, "stu88");
      EXPECT_EQ(ChatRoomModule::GetInstance()->GetMember("stu88").seat, 1);
    });
    EXPECT_EQ(Heard(*peer, 64), seatsBefore + 1) << "his one click";
  }
  // The lessons of the tests below; membersCopy: no heartbeat of his after the stone,
  // the student sends one while the teacher is away and, after the late echo, a copy of the
  // teacher's stone under the teacher's id; flood: then 1,100 heartbeats of the same bytes
  // as the one of the gap under the student's id, past his share of the hold.
  void HisStoneWhoseLateEchoCameOnAConnectionNoMarkPlacedStaysOnce(bool membersCopy, bool flood = false) {
    SocketStudent peer(Service().SocketHost(), Room(), "88");
    FailureWindow* window = EnterWithTheStoneTool(&peer);
    ASSERT_NE(window, nullptr);
    ClassOnlineGoBoardFormEx* board = Board(window->Window());
    Socket("holdecho");
    ASSERT_NO_FATAL_FAILURE(HisClickAt(window->Window(), 6, 10));
    // The clock moves only until the stone went out: no heartbeat of his goes after it.
    CommandManager* commands = CommandManager::GetInstance();
    ASSERT_TRUE(AdvanceUntil([&] { return commands->UnechoedCount() > 0 && commands->GetPendingSend().empty(); },
                             nbase::TimeDelta::FromSeconds(5)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return HisStonesHeardAt(peer, 6, 10) == 1; }, 20000))
        << "the room has his stone, its echo held";
    if (!membersCopy) {
      const long beats = Heard(peer, 57);
      ASSERT_TRUE(AdvanceUntil([&] { return Heard(peer, 57) > beats; }, nbase::TimeDelta::FromSeconds(10)))
          << "a heartbeat of his after it, its echo held too";
    }
    Cut();
    if (membersCopy) {
      const long heard = Heard(peer, 57);
      peer.SendText(Lesson("88", lesson_traffic::Payload({{57, {I(1)}}})));
      ASSERT_TRUE(QTest::qWaitFor([&] { return Heard(peer, 57) > heard; }, 20000)) << "the room has it";
    }
    Socket("losesend");
    Back();
    ASSERT_TRUE(AdvanceUntil([&] { return window->sync.state() == ClassroomSync::State::kWaitingForMark; },
                             nbase::TimeDelta::FromSeconds(10)));
    size_t held = window->sync.HeldCount();
    Socket("releaseecho");
    ASSERT_TRUE(AdvanceUntil([&] { return window->sync.HeldCount() > held; }, nbase::TimeDelta::FromSeconds(1)))
        << "his late echo heard on the new connection";
    int inTheRoom = 1;
    if (membersCopy) {
      const std::string copy = LastPayloadWith(peer, 46);
      ASSERT_FALSE(copy.empty());
      held = window->sync.HeldCount();
      peer.SendText(Lesson(std::to_string(kTeacherId), copy));
      ASSERT_TRUE(QTest::qWaitFor([&] { return window->sync.HeldCount() > held; }, 20000)) << "the copy heard";
      // The room relays the copy to the student's socket too, maybe after the window heard it.
      (void)QTest::qWaitFor([&] { return HisStonesHeardAt(peer, 6, 10) >= 2; }, 20000);
      inTheRoom = HisStonesHeardAt(peer, 6, 10);
      ASSERT_EQ(inTheRoom, 2) << "his stone and the copy";
    }
    if (flood) {
      const int64_t heard = window->sync.HeardCount();
      const int beats = 1100;
      for (int i = 0; i < beats; ++i) peer.SendText(Lesson("88", lesson_traffic::Payload({{57, {I(1)}}})));
      ASSERT_TRUE(QTest::qWaitFor([&] { return window->sync.HeardCount() >= heard + beats; }, 60000));
    }
    ASSERT_TRUE(window->IsSyncing());
    Cut();
    Socket("keepsend");
    BackAndRebuilt(&peer, window->Window());
    StandsAtThisRebuildAndTheNext(&peer, window->Window(), [&] {
      EXPECT_EQ(board->GoStoneColourAt(6, 10), 0) << "his stone on his board";
      EXPECT_EQ(StonesLoggedAt(6, 10), 1);
      EXPECT_EQ(HisStonesHeardAt(peer, 6, 10), inTheRoom) << "his stone not sent again";
      EXPECT_EQ(board->GoStoneColourAt(3, 3), 0) << "the lesson before the window";
    });
  }
  // The lesson of the tests below, in the sync's hold (`sync`) or in a live load's.
  void AStoneOfAStudentSeatedByAClickWhoseEchoWasLostKeepsItsRoom(bool sync) {
    QTemporaryDir dir;
    const std::string url = sync ? std::string() : AManualOfAHeldHost(dir);
    SocketStudent peer(Service().SocketHost(), Room(), "88");
    FailureWindow* window = EnterWith88SeatedNowhere(&peer);
    ASSERT_NE(window, nullptr);
    SocketStudent flooder(Service().SocketHost(), Room(), "66");
    ASSERT_TRUE(flooder.WaitConnected());
    ASSERT_TRUE(AdvanceUntil(OwnAllEchoed, nbase::TimeDelta::FromSeconds(10)));
    const long seats = Heard(peer, 64);
    Socket("noecho");
    ASSERT_NO_FATAL_FAILURE(ChooseForTheSeat(window, "stu88", false));
    ASSERT_EQ(window->goSeatPanel->bottom_seat().accId, "stu88");
    ASSERT_TRUE(AdvanceUntil([&] { return Heard(peer, 64) == seats + 1; }, nbase::TimeDelta::FromSeconds(10)))
        << "the room relays the seat";
    ASSERT_FALSE(OwnAllEchoed()) << "its echo was lost";
    Socket("echo");
    CommandManager* commands = CommandManager::GetInstance();
    if (sync) {
      Cut();
      RecordsAction("holdrecords");
      Back();
      Hello(&peer);
      ASSERT_TRUE(AdvanceUntil([&] { return RecordsAction("heldrecords") > 0; }, nbase::TimeDelta::FromSeconds(30)));
    } else {
      ASSERT_NO_FATAL_FAILURE(ClickLoad(window->Window(), url));
      ASSERT_TRUE(AdvanceUntil([&] { return commands->IsHoldingIncoming(); }, nbase::TimeDelta::FromSeconds(10)));
    }
    ASSERT_NO_FATAL_FAILURE(AFloodUnder88ThenHisStone(
        window, &peer, &flooder, [&] { return sync ? window->IsSyncing() : commands->IsHoldingIncoming(); }));
    if (sync) {
      RecordsAction("releaserecords");
      Rebuilt(window->Window());
    } else {
      Service().Fetch("POST", "/__test/release?path=" + heldManual_);
      // The manual comes over the network, off the clock: waited for on its own first, so
      // that a loaded machine does not spend the clock's 10 s (and the load's own bound) on it.
      (void)QTest::qWaitFor([&] { return !commands->IsHoldingIncoming(); }, 60000);
      ASSERT_TRUE(AdvanceUntil([&] { return !commands->IsHoldingIncoming(); }, nbase::TimeDelta::FromSeconds(10)))
          << "the manual came";
      // The seat is his window's only once a rebuild replays the record: its echo never came.
      Cut();
      BackAndRebuilt(&peer, window->Window());
    }
    HisSeatedStoneStands(window, &peer, seats);
  }
  // Where the flood and the stone of the test below come: the live load's own hold, or the
  // hold of the sync after a cut during the load, waiting for the record or for the rebuild's
  // manual.
  enum class LoadHold { kTheLoad, kTheSyncsRecord, kTheRebuildsManual };
  void AStoneOfAStudentSeatedBeforeALoadSentAgainKeepsItsRoom(LoadHold hold) {
    QTemporaryDir dir;
    const std::string url = AManualOfAHeldHost(dir);
    SocketStudent peer(Service().SocketHost(), Room(), "88");
    FailureWindow* window = EnterWith88SeatedNowhere(&peer);
    ASSERT_NE(window, nullptr);
    SocketStudent flooder(Service().SocketHost(), Room(), "66");
    ASSERT_TRUE(flooder.WaitConnected());
    CommandManager* commands = CommandManager::GetInstance();
    // He seats 88 and then loads the manual into a cut not noticed yet (the service takes
    // nothing he sends): the rebuild after it sends both again, in that order, and the load
    // begins at its echo, its wait over the board and the panel as after his click.
    Socket("losesend");
    const long seats = Heard(peer, 64);
    ASSERT_NO_FATAL_FAILURE(ChooseForTheSeat(window, "stu88", false));
    ASSERT_EQ(window->goSeatPanel->bottom_seat().accId, "stu88");
    ASSERT_NO_FATAL_FAILURE(ClickLoad(window->Window(), url));
    ASSERT_TRUE(AdvanceUntil([&] { return commands->GetPendingSend().empty(); }, nbase::TimeDelta::FromSeconds(10)));
    Cut();
    Socket("keepsend");
    BackAndRebuilt(&peer, window->Window());
    ASSERT_TRUE(AdvanceUntil([&] { return commands->IsHoldingIncoming() && Heard(peer, 64) == seats + 1; },
                             nbase::TimeDelta::FromSeconds(10)))
        << "the seat and the load sent again, the load waiting for its host";
    EXPECT_TRUE(window->manualImportMask->isVisible()) << "the load sent again shows its wait";
    EXPECT_EQ(window->goSeatPanel->bottom_seat().accId, "stu88");
    ASSERT_TRUE(commands->IsHoldingIncoming());
    if (hold != LoadHold::kTheLoad) {
      Cut();
      if (hold == LoadHold::kTheSyncsRecord) RecordsAction("holdrecords");
      Back();
      Hello(&peer);
      if (hold == LoadHold::kTheSyncsRecord)
        ASSERT_TRUE(AdvanceUntil([&] { return RecordsAction("heldrecords") > 0; }, nbase::TimeDelta::FromSeconds(30)));
      else
        ASSERT_TRUE(AdvanceUntil([&] { return window->sync.state() == ClassroomSync::State::kRebuilding; },
                                 nbase::TimeDelta::FromSeconds(30)))
            << "the rebuild waits for the manual";
    }
    ASSERT_NO_FATAL_FAILURE(AFloodUnder88ThenHisStone(window, &peer, &flooder, [&] {
      return hold == LoadHold::kTheLoad ? commands->IsHoldingIncoming() : window->IsSyncing();
    }));
    if (hold == LoadHold::kTheSyncsRecord) RecordsAction("releaserecords");
    TheHeldHostAnswers();
    if (hold == LoadHold::kTheLoad) {
      ASSERT_TRUE(AdvanceUntil([&] { return !commands->IsHoldingIncoming(); }, nbase::TimeDelta::FromSeconds(10)))
          << "the manual came";
      EXPECT_EQ(Board(window->Window())->GoStoneColourAt(8, 16), 0) << "88's stone, once the load let it go";
      Cut();
      BackAndRebuilt(&peer, window->Window());
    } else {
      Rebuilt(window->Window());
    }
    HisSeatedStoneStands(window, &peer, seats);
  }
  void TearDown() override {
    if (!heldManual_.empty()) {
      Service().Fetch("POST", "/__test/fault?path=" + heldManual_ + "&kind=none");
      Service().Fetch("POST", "/__test/release?path=" + heldManual_);
    }
    ClassroomCutTest::TearDown();
  }
  std::string heldManual_;
  // How many of the teacher's stones at (x, y) the student heard from the room.
  static int HisStonesHeardAt(const SocketStudent& peer, int x, int y) {
    int count = 0;
    for (const std::string& text : peer.Heard()) {
      const Json::Value message = nim::StringToJsonValue(text);
      if (json_util::GetString(message, "userId") != std::to_string(kTeacherId)) continue;
      std::string frames;
      LessonCommandList commands;
      if (!Base64Decode(json_util::GetString(message, "msg"), &frames) || !ParseFrameBytes(frames, &commands))
        continue;
      for (const LessonCommand& command : commands)
        count += command.code == 46 && command.args.size() == 5 && command.args[3].intValue == x &&
                 command.args[4].intValue == y;
    }
    return count;
  }
};

// His stone is clicked while the service takes nothing he sends (an uplink that loses what
// goes out while the socket stays open); it stays so through two of his window's syncs.
// Each time its echo has not come in its time, the window gives the connection up, shows
// the loss and sends the stone again after the sync: what the dead connections sent is
// lost at the service. Once the link carries again, the room has his stone once, and his board and
// its log have it once, through the next cut's rebuild too.
TEST_F(ClassroomSeedTest, AStoneSentIntoAnUplinkThatTakesNothingReachesTheRoomOnceItCarries) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  FailureWindow* window = EnterWithTheStoneTool(&peer);
  ASSERT_NE(window, nullptr);
  ClassOnlineGoBoardFormEx* board = Board(window->Window());
  Socket("holdsend");
  ASSERT_NO_FATAL_FAILURE(HisClickAt(window->Window(), 15, 3));
  ASSERT_TRUE(AdvanceUntil([] { return CommandManager::GetInstance()->UnechoedCount() > 0; },
                           nbase::TimeDelta::FromSeconds(5)))
      << "his stone went out";
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("sync " + std::to_string(round) + " while nothing he sends is taken");
    // The echo's wait, the watch's step and the channel's reconnection.
    ASSERT_TRUE(AdvanceUntil([&] { return window->echoLossReconnects == round && window->IsSyncing(); },
                             nbase::TimeDelta::FromSeconds(ClassRoomWindow::kEchoWaitSeconds + 10)))
        << "the window noticed no missing echo";
    EXPECT_TRUE(VisibleLabelTexts().contains(QStringLiteral("已断线，正在尝试重新连接...")))
        << "he sees the loss";
    Hello(&peer);
    // The sync's mark is taken by no one either: the record is fetched once its wait is over.
    ASSERT_TRUE(AdvanceUntil([&] { return !window->IsSyncing(); },
                             nbase::TimeDelta::FromSeconds(ClassRoomWindow::kSyncMarkWaitSeconds + 10)));
    EXPECT_EQ(HisStonesHeardAt(peer, 15, 3), 0);
    EXPECT_FALSE(OwnAllEchoed()) << "his stone goes out again and waits for its echo";
  }
  Socket("releasesend");
  ASSERT_TRUE(AdvanceUntil([&] { return HisStonesHeardAt(peer, 15, 3) > 0 && OwnAllEchoed() && !window->IsSyncing(); },
                           nbase::TimeDelta::FromSeconds(ClassRoomWindow::kEchoWaitSeconds + 30)));
  // Long enough for any copy still on its way, and for a watch that would give up again.
  for (int s = 0; s < 2 * ClassRoomWindow::kEchoWaitSeconds; ++s) {
    Advance(nbase::TimeDelta::FromSeconds(1));
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(HisStonesHeardAt(peer, 15, 3), 1) << "his stone in the room";
  EXPECT_EQ(StonesLoggedAt(15, 3), 1);
  EXPECT_EQ(board->GoStoneColourAt(15, 3), 0) << "his stone on his board";
  EXPECT_EQ(window->echoLossReconnects, 2);
  Cut();
  BackAndRebuilt(&peer, window->Window());
  EXPECT_EQ(HisStonesHeardAt(peer, 15, 3), 1) << "not sent again";
  EXPECT_EQ(StonesLoggedAt(15, 3), 1) << "at the next rebuild";
  EXPECT_EQ(board->GoStoneColourAt(15, 3), 0);
  EXPECT_EQ(board->GoStoneColourAt(3, 3), 0) << "the lesson before the window";
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

// The seated student raises his hand while the teacher's window is off the room: the gap's
// last message. On the new connection the echo of the sync's mark is late, and the room
// hands the teacher the student's stone, relayed after the mark, before it. The hand stays
// raised on his member list and the stone is on his board once, at this rebuild and the
// next. (Counted one for one back from the late mark, the stone took the hand's place: the
// hand was taken as held, never heard, and lost.)
TEST_F(ClassroomSeedTest, AHandOfTheGapStaysWhenTheRoomHandsAMessageAheadOfTheLateMark) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  FailureWindow* window = EnterWithTheStudentSeated(&peer);
  ASSERT_NE(window, nullptr);
  ClassOnlineGoBoardFormEx* board = Board(window->Window());
  ASSERT_NE(board, nullptr);
  auto raised = [] { return ChatRoomModule::GetInstance()->GetMember("stu88").isHandsUp; };
  ASSERT_FALSE(raised());
  Cut();
  const size_t relayed = peer.ReceivedCodes().size();
  peer.SendFrames({{62, {CommandArg::Text("stu88"), I(1)}}});
  ASSERT_TRUE(QTest::qWaitFor([&] { return peer.ReceivedCodes().size() > relayed; }, 20000))
      << "the room has the hand";
  Socket("holdecho");
  const long beats = Heard(peer, 57);
  Back();
  ASSERT_TRUE(AdvanceUntil([&] { return window->sync.state() == ClassroomSync::State::kWaitingForMark; },
                           nbase::TimeDelta::FromSeconds(10)));
  ASSERT_TRUE(AdvanceUntil([&] { return Heard(peer, 57) > beats; }, nbase::TimeDelta::FromSeconds(10)))
      << "the sync's mark reached the room, its echo held";
  const size_t held = window->sync.HeldCount();
  peer.SendFrames({{51, {I(0), I(-1), I(-1), I(12), I(12)}}});
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->sync.HeldCount() > held; }, 20000))
      << "the stone heard while the mark's echo waits";
  Socket("releaseecho");
  Hello(&peer);
  Rebuilt(window->Window());
  StandsAtThisRebuildAndTheNext(&peer, window->Window(), [&] {
    EXPECT_TRUE(raised()) << "the student's hand of the gap";
    EXPECT_EQ(board->GoStoneColourAt(12, 12), 0) << "the stone heard ahead of the mark";
    EXPECT_EQ(StonesLoggedAt(12, 12), 1);
  });
}

// While the teacher's window syncs on a connection whose mark never reaches the room, a
// student no seat allows sends 1,100 messages under his own id and then a stone: the hold
// leaves it out past his share. A second cut ends that connection before any record came.
// After the rebuild the stone is not on his board, nor at the next rebuild. (No mark placed
// that connection, so the left-out stone kept no place: the rebuild judged it as a gap
// move no one is known to have sent, which the seated student could have sent, and took it.)
TEST_F(ClassroomSeedTest, AStoneTheHoldLeftOutOnAConnectionNoMarkPlacedStaysOffHisBoard) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  FailureWindow* window = EnterWithTheStudentSeated(&peer);
  ASSERT_NE(window, nullptr);
  SocketStudent other(Service().SocketHost(), Room(), "89");
  ASSERT_TRUE(other.WaitConnected());
  Student89();
  ClassOnlineGoBoardFormEx* board = Board(window->Window());
  ASSERT_NE(board, nullptr);
  Cut();
  Socket("losesend");
  Back();
  ASSERT_TRUE(AdvanceUntil([&] { return window->sync.state() == ClassroomSync::State::kWaitingForMark; },
                           nbase::TimeDelta::FromSeconds(10)));
  const int64_t before = window->sync.HeardCount();
  const int64_t flood = 1100;
  for (int64_t i = 0; i < flood; ++i)
    other.SendText(FillerUnder("89", std::to_string(i)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->sync.HeardCount() >= before + flood; }, 60000));
  other.SendText(Lesson("89", lesson_traffic::Payload({{51, {I(0), I(-1), I(-1), I(8), I(16)}}})));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->sync.HeardCount() > before + flood; }, 20000))
      << "the stone heard while the window waits for its mark";
  ASSERT_TRUE(window->IsSyncing());
  Cut();
  Socket("keepsend");
  BackAndRebuilt(&peer, window->Window());
  StandsAtThisRebuildAndTheNext(&peer, window->Window(), [&] {
    EXPECT_EQ(board->GoStoneColourAt(8, 16), -1) << "89's stone, left out of the hold";
    EXPECT_EQ(StonesLoggedAt(8, 16), 0);
    EXPECT_EQ(board->GoStoneColourAt(3, 3), 0) << "the lesson before the window";
  });
}

// The teacher seats 88 on the bottom seat with the student list while the room loses his
// echoes (it relays the seat to the students); with his echoes back, a hold of his window
// weighs what it hears: the sync's after a cut, waiting for the record, or a live load's,
// its manual's host slow. A member floods 1,100 messages under 88's id, and 88 plays a
// stone: the room took it from a seated student, and so does his window once a rebuild has
// the room's seats, and at the next. (The hold weighed 88 by the seats whose echoes the
// window had heard, which lacked that one: as a student seated nowhere his stone was left
// out behind the flood, its place taken in nothing at every rebuild.)
TEST_F(ClassroomSeedTest, AStoneOfAStudentSeatedByAClickWhoseEchoWasLostKeepsItsRoomInTheSyncsHold) {
  AStoneOfAStudentSeatedByAClickWhoseEchoWasLostKeepsItsRoom(true);
}
TEST_F(ClassroomSeedTest, AStoneOfAStudentSeatedByAClickWhoseEchoWasLostKeepsItsRoomInALiveLoadsHold) {
  AStoneOfAStudentSeatedByAClickWhoseEchoWasLostKeepsItsRoom(false);
}

// The teacher seats 88 on the bottom seat with the student list and loads a manual, both into
// a cut not noticed yet; the rebuild sends the two again, and the load's echo begins the live
// load, its host slow. A member floods 1,100 messages under 88's id, and 88 plays a stone:
// in the load's own hold, or, the link cut during the load, in the hold of the sync at his
// return, while it waits for the record or for the rebuild's manual. The room took the stone
// from a seated student, and so does his window, at this rebuild and the next. (The holds
// weighed 88 by the seats of the echoes the window had taken, which lacked one the hold held:
// seated nowhere, his stone was left out behind the flood, its place taken in nothing at every
// rebuild.)
TEST_F(ClassroomSeedTest, AStoneOfAStudentSeatedBeforeALoadSentAgainKeepsItsRoomInTheLoadsHold) {
  AStoneOfAStudentSeatedBeforeALoadSentAgainKeepsItsRoom(LoadHold::kTheLoad);
}
TEST_F(ClassroomSeedTest, AStoneOfAStudentSeatedBeforeALoadSentAgainKeepsItsRoomWhileTheSyncWaitsForTheRecord) {
  AStoneOfAStudentSeatedBeforeALoadSentAgainKeepsItsRoom(LoadHold::kTheSyncsRecord);
}
TEST_F(ClassroomSeedTest, AStoneOfAStudentSeatedBeforeALoadSentAgainKeepsItsRoomWhileTheRebuildWaitsForTheManual) {
  AStoneOfAStudentSeatedBeforeALoadSentAgainKeepsItsRoom(LoadHold::kTheRebuildsManual);
}

// While a live load holds the room (its host slow), a member floods 1,100 messages under
// 88's id, and 88, seated nowhere, plays a stone: the load's hold leaves it out past his
// share. The load ends; then the teacher seats 88 with the seat panel and the student list.
// After a cut the rebuild judges the record's copy of the stone by the seats where the room
// took it, where 88 sat nowhere: it stays off his board, at this rebuild and the next, and
// 88's stone played once seated is on it. (Judged by the seat he held at the rebuild, the
// stone the room had refused stood on the teacher's board.)
TEST_F(ClassroomSeedTest, AStoneALoadsHoldLeftOutIsJudgedByTheSeatsWhereTheRoomTookIt) {
  QTemporaryDir dir;
  const std::string url = AManualOfAHeldHost(dir);
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  FailureWindow* window = EnterWith88SeatedNowhere(&peer);
  ASSERT_NE(window, nullptr);
  SocketStudent flooder(Service().SocketHost(), Room(), "66");
  ASSERT_TRUE(flooder.WaitConnected());
  CommandManager* commands = CommandManager::GetInstance();
  ASSERT_NO_FATAL_FAILURE(ClickLoad(window->Window(), url));
  ASSERT_TRUE(AdvanceUntil([&] { return commands->IsHoldingIncoming(); }, nbase::TimeDelta::FromSeconds(10)))
      << "the load waits for its host";
  ASSERT_NO_FATAL_FAILURE(
      AFloodUnder88ThenHisStone(window, &peer, &flooder, [&] { return commands->IsHoldingIncoming(); }));
  TheHeldHostAnswers();
  (void)QTest::qWaitFor([&] { return !commands->IsHoldingIncoming(); }, 60000);
  ASSERT_TRUE(AdvanceUntil([&] { return !commands->IsHoldingIncoming(); }, nbase::TimeDelta::FromSeconds(10)))
      << "the manual came";
  ClassOnlineGoBoardFormEx* board = Board(window->Window());
  ASSERT_NE(board, nullptr);
  ASSERT_EQ(board->GoStoneColourAt(8, 16), -1) << "no seat allowed it";
  const long seats = Heard(peer, 64);
  ASSERT_NO_FATAL_FAILURE(ChooseForTheSeat(window, "stu88", false));
  ASSERT_TRUE(AdvanceUntil([&] { return Heard(peer, 64) == seats + 1 && OwnAllEchoed(); },
                           nbase::TimeDelta::FromSeconds(10)));
  ASSERT_NO_FATAL_FAILURE(StoneOf(&peer, "88", 15, 15));
  ASSERT_TRUE(AdvanceUntil([&] { return board->GoStoneColourAt(15, 15) == 0; }, nbase::TimeDelta::FromSeconds(10)));
  Cut();
  BackAndRebuilt(&peer, window->Window());
  StandsAtThisRebuildAndTheNext(&peer, window->Window(), [&] {
    EXPECT_EQ(board->GoStoneColourAt(8, 16), -1) << "his stone before his seat";
    EXPECT_EQ(StonesLoggedAt(8, 16), 0);
    EXPECT_EQ(board->GoStoneColourAt(15, 15), 0) << "his stone once seated";
  });
}

// While a live load holds the room (its host slow), a member floods 1,100 messages under
// 88's id past his share of the load's hold, and 88 draws a stroke. Once the manual came the
// load lets go what it held, and his window syncs: the record has the stroke, which is on
// his board then, and at the next rebuild. (Left out of the load's hold, it was off his
// board until some later rebuild.)
TEST_F(ClassroomSeedTest, AStrokeALoadsHoldLeftOutIsOnHisBoardOnceTheLoadEnds) {
  QTemporaryDir dir;
  const std::string url = AManualOfAHeldHost(dir);
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  FailureWindow* window = EnterWith88SeatedNowhere(&peer);
  ASSERT_NE(window, nullptr);
  SocketStudent flooder(Service().SocketHost(), Room(), "66");
  ASSERT_TRUE(flooder.WaitConnected());
  CommandManager* commands = CommandManager::GetInstance();
  ASSERT_NO_FATAL_FAILURE(ClickLoad(window->Window(), url));
  ASSERT_TRUE(AdvanceUntil([&] { return commands->IsHoldingIncoming(); }, nbase::TimeDelta::FromSeconds(10)))
      << "the load waits for its host";
  ASSERT_NO_FATAL_FAILURE(FloodUnderHisId(&flooder, window, 1100));
  const int64_t heard = window->sync.HeardCount();
  const size_t held = commands->HeldMessageCount();
  peer.SendText(StrokeOf(0.1));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->sync.HeardCount() > heard; }, 20000));
  ASSERT_EQ(commands->HeldMessageCount(), held) << "past his share of the load's hold";
  TheHeldHostAnswers();
  (void)QTest::qWaitFor([&] { return !commands->IsHoldingIncoming(); }, 60000);
  EXPECT_TRUE(AdvanceUntil([&] { return StrokeShown(window, 0.1) && !window->IsSyncing(); },
                           nbase::TimeDelta::FromSeconds(40)))
      << "his stroke, once the load ended";
  KeepTheBoardIfAsked();
  StandsAtThisRebuildAndTheNext(&peer, window->Window(), [&] {
    EXPECT_TRUE(StrokeShown(window, 0.1)) << "his stroke";
    EXPECT_EQ(Board(window->Window())->GoStoneColourAt(1, 2), 0) << "the manual's stone";
  });
}

// While his window's rebuild after a cut waits for a manual the record loads (its host
// slow, or never answering), a member floods 1,100 messages under 88's id past his share of
// the hold, and 88 draws a stroke: the record that came holds neither. Once the manual came
// (or its time ran out) the rebuild ends and his window syncs once more, whose record has
// the stroke: it is on his board then, and at the next rebuild; that sync does not wait
// again for the manual the first could not fetch. (Left out past his share after the
// record came, it was off his board until some later rebuild, at the least.)
class ClassroomSyncMoreTest : public ClassroomSeedTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ClassroomSyncMoreTest, AStrokeTheHoldLeftOutAfterItsRecordCameIsOnHisBoardAfterOneSyncMore) {
  const bool hostAnswers = GetParam();
  QTemporaryDir dir;
  const std::string url = AManualOfAHeldHost(dir);
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  FailureWindow* window = EnterWith88SeatedNowhere(&peer);
  ASSERT_NE(window, nullptr);
  SocketStudent flooder(Service().SocketHost(), Room(), "66");
  ASSERT_TRUE(flooder.WaitConnected());
  CommandManager* commands = CommandManager::GetInstance();
  ASSERT_NO_FATAL_FAILURE(ClickLoad(window->Window(), url));
  ASSERT_TRUE(AdvanceUntil([&] { return commands->IsHoldingIncoming(); }, nbase::TimeDelta::FromSeconds(10)))
      << "the load waits for its host";
  Cut();
  Back();
  Hello(&peer);
  ASSERT_TRUE(AdvanceUntil([&] { return window->sync.state() == ClassroomSync::State::kRebuilding; },
                           nbase::TimeDelta::FromSeconds(30)))
      << "the rebuild waits for the manual";
  ASSERT_NO_FATAL_FAILURE(FloodUnderHisId(&flooder, window, 1100));
  const int64_t heard = window->sync.HeardCount();
  const size_t held = window->sync.HeldCount();
  peer.SendText(StrokeOf(0.1));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->sync.HeardCount() > heard; }, 20000));
  ASSERT_EQ(window->sync.HeldCount(), held) << "past his share of the hold";
  const int syncs = window->syncsAgain;
  if (hostAnswers) {
    TheHeldHostAnswers();
  } else {
    ASSERT_TRUE(AdvanceUntil([&] { return window->syncsAgain > syncs; },
                             nbase::TimeDelta::FromSeconds(CommandManager::kRebuildManualSeconds + 5)))
        << "the manual's time ran out";
  }
  // (within the sync's mark and its record, no manual's time)
  EXPECT_TRUE(AdvanceUntil([&] { return StrokeShown(window, 0.1) && !window->IsSyncing(); },
                           nbase::TimeDelta::FromSeconds(hostAnswers ? 40 : ClassRoomWindow::kSyncMarkWaitSeconds)))
      << "his stroke, after one sync more";
  KeepTheBoardIfAsked();
  StandsAtThisRebuildAndTheNext(&peer, window->Window(), [&] {
    EXPECT_TRUE(StrokeShown(window, 0.1)) << "his stroke";
    EXPECT_EQ(window->syncsAgain, syncs + 1) << "once";
  });
}

INSTANTIATE_TEST_SUITE_P(Manuals, ClassroomSyncMoreTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "ItsHostAnswers" : "ItsHostNeverAnswers");
                         });

// His stone reaches the room while its echo is held; the link dies before the echo comes.
// On the new connection nothing he sends reaches the room (no mark of it is ever heard),
// and the room hands him the late echoes of the stone and of a heartbeat of his after it
// there before that connection dies too.
// His stone stays on his board once, in the room once, at the rebuild after it and at the
// next. (The late echo was looked for in the gap only among places no one had taken, and
// the stone's place was already taken as his: its heard index was noted as nothing, so the
// next rebuild, which placed that connection one for one, took his stone as unheard
// bytes and left it off his board.)
TEST_F(ClassroomSeedTest, HisStoneWhoseLateEchoCameOnAConnectionNoMarkPlacedStaysAtTheNextRebuilds) {
  HisStoneWhoseLateEchoCameOnAConnectionNoMarkPlacedStaysOnce(false);
}
// His stone reaches the room while its echo is held, and the link dies; while he is away the
// student sends a heartbeat. On the new connection nothing he sends reaches the room, the
// room hands him the stone's late echo, and the student sends the bytes of the teacher's
// stone again under the teacher's id; that connection dies too. His stone stays on his
// board once at the rebuild after it and at the next.
// (The late echo took the stone's place, while that connection's start was counted back
// from the copy's place as though the echo lay right before it: the next rebuild, placing
// the connection from there, found the echo's bytes at the copy and took his stone there
// too, twice on his board.)
TEST_F(ClassroomSeedTest, HisStoneWhoseLateEchoCameBeforeAMembersCopyOfItStaysOnceAtTheNextRebuilds) {
  HisStoneWhoseLateEchoCameOnAConnectionNoMarkPlacedStaysOnce(true);
}
// As above, and after the copy the student floods 1,100 heartbeats, the same bytes as his
// heartbeat of the gap, past his share of the hold. His stone stays on his board once at
// the rebuild after it and at the next. (The first heartbeat the hold left out was looked
// for from the gap's start and found at the gap's heartbeat, before the places of what that
// connection heard before it: its start, counted back from there, fell to the record's
// first place, and the next rebuild, placing the connection by its bytes from the gap on,
// gave the copy his stone's place, taken in nothing, and his stone left his board.)
TEST_F(ClassroomSeedTest, HisStoneWhoseLateEchoCameBeforeAMembersCopyAndAFloodStaysOnceAtTheNextRebuilds) {
  HisStoneWhoseLateEchoCameOnAConnectionNoMarkPlacedStaysOnce(true, true);
}

// A student the lesson's messages have never named (no seat, no word, no hand of his in the
// record) raises his hand while the teacher's click on the class button is on its way: the
// room takes the hand before the start, which frees it. His member list shows it lowered,
// the start on its way taken after the room's hand, once the start is back, and after a
// rebuild. (Taken on the member list alone, the hand was not among the room's states the
// start's echo freed, and stayed raised.)
TEST_F(ClassroomSeedTest, TheLessonsStartLowersAHandRaisedAheadOfItByAStudentTheRoomHadNotNamed) {
  Student88();
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  ClassRoomWindow* window = EnterBeforeTheStart(&peer);
  ASSERT_NE(window, nullptr);
  auto raised = [] { return ChatRoomModule::GetInstance()->GetMember("stu88").isHandsUp; };
  const MemberMap& room = FailureWindow::Of(window)->roomSeats;
  ASSERT_FALSE(raised());
  auto* start = window->findChild<QAbstractButton*>("btn_startclassroom");
  ASSERT_NE(start, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return start->isEnabled() && start->isVisible(); }, 10000));
  const long starts = Heard(peer, 7);
  Socket("holdsend");
  ASSERT_NO_FATAL_FAILURE(ClickWhereShown(start));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->IsCourseStarted(); }, 20000));
  peer.SendFrames({{62, {CommandArg::Text("stu88"), I(1)}}});
  ASSERT_TRUE(AdvanceUntil([&] { return room.count("stu88") && room.at("stu88").isHandsUp; },
                           nbase::TimeDelta::FromSeconds(2)))
      << "his hand heard live";
  EXPECT_FALSE(raised()) << "the start on its way does not free the hand on his member list";
  Socket("releasesend");
  ASSERT_TRUE(AdvanceUntil([&] { return Heard(peer, 7) == starts + 1 && OwnAllEchoed(); },
                           nbase::TimeDelta::FromSeconds(10)));
  EXPECT_FALSE(raised()) << "the start the room took after his hand freed it";
  StandsAtThisRebuildAndTheNext(&peer, window, [&] { EXPECT_FALSE(raised()) << "after a rebuild"; });
}

// A student lowers his hand, raises it while the teacher's connection is cut, and lowers it
// again (the same bytes as the first time) while the teacher's window waits for its sync's
// mark, after four stones of his and among messages it heard before too; a member's message
// in an envelope the service takes and the window reads as none (a leading byte-order mark)
// comes last before the mark. His member list shows the hand lowered after the rebuild and the next. (The
// rebuild, aligning back from the mark, met first the record's place the window never
// heard and set aside every message heard again before it, the hand among them, while the
// stones took the places of the hand and the unread envelope: the hand stayed raised, as the
// gap left it.)
TEST_F(ClassroomSeedTest, AHandLoweredAheadOfAnEnvelopeOnlyTheServiceReadsShowsLowered) {
  Student88();
  ChatRoomModule::GetInstance()->NotifyMembersChanged();
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  FailureWindow* window = FailureWindow::Of(EnterTheLesson(&peer));
  ASSERT_NE(window, nullptr);
  auto raised = [] { return ChatRoomModule::GetInstance()->GetMember("stu88").isHandsUp; };
  const std::string raise = Student({{62, {CommandArg::Text("stu88"), I(1)}}});
  const std::string lower = Student({{62, {CommandArg::Text("stu88"), I(0)}}});
  const std::string harmless = Lesson("88", kHarmless);
  auto sendAndRelay = [&](const std::vector<std::string>& texts) {
    const size_t heard = peer.Heard().size();
    Send(&peer, texts);
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.Heard().size() >= heard + texts.size(); }, 20000));
  };
  ASSERT_NO_FATAL_FAILURE(sendAndRelay({raise}));
  ASSERT_TRUE(AdvanceUntil(raised, nbase::TimeDelta::FromSeconds(5)));
  ASSERT_NO_FATAL_FAILURE(sendAndRelay({lower, harmless, harmless}));
  ASSERT_TRUE(AdvanceUntil([&] { return !raised(); }, nbase::TimeDelta::FromSeconds(5)));
  Cut();
  ASSERT_NO_FATAL_FAILURE(sendAndRelay({raise}));
  // The sync's mark waits at the service while the room goes on.
  Socket("holdsend");
  Back();
  const size_t held = window->sync.HeldCount();
  const auto stone = [](int x, int y) { return Student({{51, {I(0), I(-1), I(-1), I(x), I(y)}}}); };
  ASSERT_NO_FATAL_FAILURE(
      sendAndRelay({stone(4, 4), stone(5, 5), stone(6, 6), stone(7, 7), lower, harmless, harmless}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->sync.HeldCount() >= held + 7; }, 20000));
  ASSERT_NO_FATAL_FAILURE(sendAndRelay({"\xEF\xBB\xBF" + Student({{68, {I(2)}}})}));
  ASSERT_TRUE(window->IsSyncing());
  Socket("releasesend");
  Hello(&peer);
  Rebuilt(window->Window());
  StandsAtThisRebuildAndTheNext(&peer, window->Window(),
                                [&] { EXPECT_FALSE(raised()) << "as he last set it"; });
}

// The teacher seats 88 with the seat panel; 89 is in the room seated nowhere. While his
// window waits for its sync's mark after a cut, the room relays a heartbeat of 88's, a stone
// of 88's, a stone of 89's, 88's heartbeat again, a clear of 88's (refused), another stone of
// 88's and last, in an envelope the service takes and the window reads as none (a leading
// byte-order mark), the same clear once more. 89's stone stays off the teacher's board, and
// 88's two stones are on it once, after the rebuild and the next. (The rebuild, aligning
// back from the mark, met the unread copy of the clear first and could not pass over it,
// the clear's bytes being heard there too: every message was placed one too early, the two
// heartbeats, heard more than once, were set aside, and the connection began after 89's
// stone, which the gap then took as one the seated student could have sent.)
TEST_F(ClassroomSeedTest, AStoneOfAStudentSeatedNowhereAheadOfAnUnreadCopyOfAClearStaysOffHisBoard) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  FailureWindow* window = EnterWithTheStudentSeated(&peer);
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->goSeatPanel->bottom_seat().accId, "stu88");
  Student89();
  ClassOnlineGoBoardFormEx* board = Board(window->Window());
  ASSERT_NE(board, nullptr);
  auto sendAndRelay = [&](const std::vector<std::string>& texts) {
    const size_t heard = peer.Heard().size();
    Send(&peer, texts);
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.Heard().size() >= heard + texts.size(); }, 20000));
  };
  const auto stone = [](const std::string& userId, int x, int y) {
    return Lesson(userId, lesson_traffic::Payload({{51, {I(0), I(-1), I(-1), I(x), I(y)}}}));
  };
  const std::string beat = Student({{57, {I(1)}}});
  const std::string clear = Student({kClear});
  Cut();
  ASSERT_NO_FATAL_FAILURE(sendAndRelay({beat}));  // the gap
  // The sync's mark waits at the service while the room goes on.
  Socket("holdsend");
  Back();
  const int64_t heard = window->sync.HeardCount();
  ASSERT_NO_FATAL_FAILURE(
      sendAndRelay({beat, stone("88", 4, 6), stone("89", 8, 0), beat, clear, stone("88", 6, 18)}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->sync.HeardCount() >= heard + 6; }, 20000));
  ASSERT_NO_FATAL_FAILURE(sendAndRelay({"\xEF\xBB\xBF" + clear}));
  ASSERT_TRUE(window->IsSyncing());
  Socket("releasesend");
  Hello(&peer);
  Rebuilt(window->Window());
  StandsAtThisRebuildAndTheNext(&peer, window->Window(), [&] {
    EXPECT_EQ(board->GoStoneColourAt(8, 0), -1) << "89's stone: he sits nowhere";
    EXPECT_EQ(StonesLoggedAt(8, 0), 0);
    EXPECT_EQ(board->GoStoneColourAt(4, 6), 0) << "88's stone";
    EXPECT_EQ(StonesLoggedAt(4, 6), 1);
    EXPECT_EQ(board->GoStoneColourAt(6, 18), 0) << "88's stone";
    EXPECT_EQ(StonesLoggedAt(6, 18), 1);
    EXPECT_EQ(board->GoStoneColourAt(3, 3), 0) << "the lesson before the window";
  });
}

// While his echoes are lost (the room relays what he sends but not back to him) the teacher
// clicks the clear button twice: two messages, the same clear. The student sends, in his
// own envelope, a byte copy of the first; then the teacher's echoes come back, his window
// hears a mark of his after the copy, and the link is cut. The room hears each of his
// clears once and his board's log keeps both, at the rebuild and the next. (The rebuild,
// finding the copy the window heard by its bytes, gave it the place of his first clear: the
// resend found that clear at the copy, his second one nowhere after it, and sent the second
// one again.)
TEST_F(ClassroomSeedTest, HisTwoClearsWhoseEchoesWereLostAheadOfAMembersCopyReachTheRoomOnce) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  FailureWindow* window = EnterWithTheStoneTool(&peer);
  ASSERT_NE(window, nullptr);
  ClassOnlineGoBoardFormEx* board = Board(window->Window());
  auto* clear = window->toolBar->findChild<QAbstractButton*>("btn_clearchess");
  ASSERT_NE(clear, nullptr);
  CommandManager* commands = CommandManager::GetInstance();
  const long clears = Heard(peer, 59);
  const int logged = ClearsLogged();
  Socket("noecho");
  for (long click = 1; click <= 2; ++click) {
    ASSERT_NO_FATAL_FAILURE(ClickWhereShown(clear));
    ASSERT_TRUE(AdvanceUntil([&] { return Heard(peer, 59) == clears + click; }, nbase::TimeDelta::FromSeconds(10)))
        << "the room has his clear " << click;
  }
  const std::vector<std::string> his = PayloadsWith(peer, 59);
  ASSERT_EQ(his.size(), static_cast<size_t>(clears + 2));
  ASSERT_NE(his[his.size() - 2], his.back()) << "two messages";
  int64_t heard = window->sync.HeardCount();
  peer.SendText(Lesson("88", his[his.size() - 2]));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return Heard(peer, 59) == clears + 3 && window->sync.HeardCount() > heard; }, 20000))
      << "the copy relayed and heard";
  Socket("echo");
  // The student is silent from now on: what the window hears next is his heartbeat's echo.
  heard = window->sync.HeardCount();
  ASSERT_TRUE(AdvanceUntil([&] { return window->sync.HeardCount() > heard; }, nbase::TimeDelta::FromSeconds(10)))
      << "a mark of his heard after the copy";
  ASSERT_EQ(commands->UnechoedCount(), 2u) << "his clears, never heard back";
  ASSERT_FALSE(window->IsSyncing());
  Cut();
  BackAndRebuilt(&peer, window->Window());
  StandsAtThisRebuildAndTheNext(&peer, window->Window(), [&] {
    // What the rebuild sent again went out and came back, and the room relayed a message of
    // his sent after it to the student, who hears the room in its order.
    ASSERT_TRUE(AdvanceUntil(OwnAllEchoed, nbase::TimeDelta::FromSeconds(10)));
    const long beats = Heard(peer, 57);
    ASSERT_TRUE(AdvanceUntil([&] { return Heard(peer, 57) > beats; }, nbase::TimeDelta::FromSeconds(10)));
    EXPECT_EQ(Heard(peer, 59), clears + 3) << "his two clears and the copy: none sent again";
    EXPECT_EQ(ClearsLogged(), logged + 2) << "his two clears on his board";
    EXPECT_EQ(board->GoStoneColourAt(3, 3), -1) << "the lesson before the window, cleared";
  });
}

}  // namespace
