// The duel on the teacher's window through his cuts: started with the seat panel into a cut
// he has not noticed, behind a manual's load of his; after the rebuild his board plays the
// duel the room's log has, its turn the log's, over the service double's lesson socket and
// channel record with the real window.
#include "classroom_cut_fixture.h"

namespace {

class ClassroomDuelTest : public ClassroomCutTest {
 protected:
  void SetUp() override {
    ClassroomCutTest::SetUp();
    // A manual of its own for each test: the program keeps every manual it loaded for the
    // life of the process, so a key loaded earlier would never reach the host again.
    static int loads = 0;
    manualKey_ = "duel" + std::to_string(++loads) + ".gz";
    QFile::remove(QString::fromStdWString(GetLessonTempFolder()) + QString::fromStdString(manualKey_));
  }
  void TearDown() override {
    Service().Fetch("POST", "/__test/fault?path=" + ManualPath() + "&kind=none");
    Service().Fetch("POST", "/__test/release?path=" + ManualPath());
    ClassroomCutTest::TearDown();
  }
  std::string ManualPath() const { return "/storage/objects/" + manualKey_; }
  int HeldDownloads() const { return FetchJson("/__test/held?path=" + ManualPath())["held"].asInt(); }
  // A 9-line manual with two stones at the storage host; its URL.
  std::string StoreTheManual(const QTemporaryDir& dir) {
    return StoreManual(manualKey_,
                       {{52, {I(5), CommandArg::Text("谱")}},
                        {46, {I(0), I(-1), I(-1), I(1), I(2)}},
                        {46, {I(1), I(-1), I(-1), I(1), I(3)}}},
                       dir);
  }
  // His window plays the duel the log's current board holds: the log's board is a duel's,
  // and so are his window's mode, his board's rules and the seat panel's end button; the
  // side to move on his board is the log's.
  static void PlaysTheLogsDuel(FailureWindow* window) {
    ChessCommandManager* log = ChessCommandManager::GetInstance();
    CreateResult state;
    log->ReadCurrentBoardState(&state);
    ASSERT_EQ(state.mode, 1) << "the log's board is no duel's";
    EXPECT_EQ(window->SeatedGameRunning(), 1) << "his window's board is not a duel's";
    ClassOnlineGoBoardFormEx* board = Board(window->Window());
    ASSERT_NE(board, nullptr);
    EXPECT_TRUE(board->IsRuleMode());
    CreateResult info;
    const int side = log->ReadCurrentBoardInfo(&info);
    EXPECT_EQ(board->IsWhiteToMove(), side == 1) << "the side to move";
    EXPECT_EQ(window->goSeatPanel->start_button()->objectName().toStdString(), "btn_overchess") << "the duel runs";
  }
  // The seated student plays black in turn at (x, y): his stone is on the board and in the
  // log, and then it is white's turn.
  static void TheSeatedStudentsMoveIsTaken(SocketStudent* peer, FailureWindow* window, int x, int y) {
    ClassOnlineGoBoardFormEx* board = Board(window->Window());
    ASSERT_NE(board, nullptr);
    ASSERT_FALSE(board->IsWhiteToMove());
    peer->SendFrames({{51, {I(0), I(-1), I(-1), I(x), I(y)}}});
    EXPECT_TRUE(AdvanceUntil([&] { return board->GoStoneColourAt(x, y) == 0; }, nbase::TimeDelta::FromSeconds(10)))
        << "the seated student's move in turn";
    EXPECT_EQ(StonesLoggedAt(x, y), 1);
    EXPECT_TRUE(board->IsWhiteToMove());
  }
  // What his window shows of the duel, in words: the window's mode and game, his board's
  // rules and side to move, the seat panel's game buttons and the covers over the board.
  static std::string DuelShown(FailureWindow* window) {
    ClassOnlineGoBoardFormEx* board = Board(window->Window());
    auto shown = [&](const char* name) {
      auto* cover = window->findChild<QFrame*>(name);
      return cover && cover->isVisible() ? "shown" : "hidden";
    };
    std::string text = "mode " + std::to_string(window->SeatedGameRunning());
    text += ", seats kind " + std::to_string(window->SeatsKind());
    text += ", turn " + std::to_string(window->Turn());
    if (board) {
      text += board->IsRuleMode() ? ", rules" : ", no rules";
      text += board->IsWhiteToMove() ? ", white to move" : ", black to move";
    }
    text += ", " + window->goSeatPanel->start_button()->objectName().toStdString();
    text += window->goSeatPanel->start_button()->isVisible() ? "" : " (hidden)";
    text += ", " + window->goSeatPanel->pause_button()->objectName().toStdString();
    text += window->goSeatPanel->pause_button()->isEnabled() ? "" : " (disabled)";
    text += std::string(", started marker ") + shown("classroom_game_started_marker");
    text += std::string(", pause cover ") + shown("classroom_pause_overlay");
    text += std::string(", board mask ") + shown("classroom_board_mask");
    return text;
  }
  // The board log in words: each board of the history, then the current one, each entry
  // by its code and numbers.
  static std::string LogInWords() {
    ChessCommandManager* log = ChessCommandManager::GetInstance();
    auto words = [](const ChessCmdInfoVector& list) {
      std::string text = "[";
      for (const ChessCmdInfo& c : list.cmds)
        for (int n : {-1, c.param1, c.param2, c.param3, c.param4, c.param5, c.param6})
          text += (n == -1 ? " " + std::to_string(c.code) + ":" : std::to_string(n) + ",");
      return text + " ]";
    };
    std::string text;
    for (int i = 0; i < log->GetBoardCount(); ++i) text += words(log->GetBoardCommands(i));
    ChessCmdInfoVector current;
    log->PrependCurrentBoardCommands(&current);
    return text + " current " + words(current);
  }
  // What he sees of the duel stays the same through a cut and the rebuild after it.
  void TheDuelStandsThroughACut(SocketStudent* peer, FailureWindow* window, const char* stage) {
    SCOPED_TRACE(stage);
    ASSERT_TRUE(AdvanceUntil([] { return OwnAllEchoed(); }, nbase::TimeDelta::FromSeconds(10)));
    const std::string live = DuelShown(window);
    const std::string logged = LogInWords();
    Cut();
    BackAndRebuilt(peer, window->Window());
    EXPECT_EQ(DuelShown(window), live);
    EXPECT_EQ(LogInWords(), logged);
  }
  // How the rebuild after a click into a cut sends the click again: into a link that
  // echoes it, or into one gone silent too (the click a new board's or a game's).
  enum class Resend { kEchoed, kIntoSilence, kNewBoardIntoSilence };
  // The teacher's click goes into a link gone silent unnoticed; once his window noticed the
  // loss, rebuilt and sent the click again, it shows what it showed right after the click.
  // Sent again into a silent link, the click shows right after that rebuild too, its echo
  // not come (a new board stands on his board once its echo is in: until then the board is
  // the record's); and so it does once a later rebuild's resend is echoed.
  void AClickIntoAnUnnoticedCutStands(SocketStudent* peer, FailureWindow* window, const char* stage,
                                      const std::function<void()>& click,
                                      Resend resend = Resend::kEchoed) {
    SCOPED_TRACE(stage);
    ASSERT_TRUE(AdvanceUntil([] { return OwnAllEchoed(); }, nbase::TimeDelta::FromSeconds(10)));
    Socket("silent");
    click();
    if (HasFatalFailure()) return;
    const std::string live = DuelShown(window);
    const auto lossShown = [] {
      return VisibleLabelTexts().contains(QStringLiteral("已断线，正在尝试重新连接..."));
    };
    ASSERT_TRUE(AdvanceUntil(lossShown, nbase::TimeDelta::FromSeconds(30)));
    if (resend != Resend::kEchoed) {
      RecordsAction("holdrecords");
      ASSERT_TRUE(AdvanceUntil(TeacherOnSocket, nbase::TimeDelta::FromSeconds(30)));
      Hello(peer);
      ASSERT_TRUE(AdvanceUntil([this] { return RecordsAction("heldrecords") >= 1; },
                               nbase::TimeDelta::FromSeconds(20)));
      Socket("silent");
      RecordsAction("releaserecords");
      Rebuilt(window->Window());
      ASSERT_FALSE(OwnAllEchoed()) << "the click sent again waits for its echo";
      if (resend == Resend::kIntoSilence) EXPECT_EQ(DuelShown(window), live) << "right after the rebuild";
      ASSERT_TRUE(AdvanceUntil(lossShown, nbase::TimeDelta::FromSeconds(30)));
    }
    ASSERT_TRUE(AdvanceUntil(TeacherOnSocket, nbase::TimeDelta::FromSeconds(30)));
    Hello(peer);
    Rebuilt(window->Window());
    ASSERT_TRUE(AdvanceUntil([] { return OwnAllEchoed(); }, nbase::TimeDelta::FromSeconds(10)));
    EXPECT_EQ(DuelShown(window), live) << "once the click's echo is in";
  }
  // The student on both seats plays `side` at (x, y); his window takes it live.
  static void Plays(SocketStudent* peer, FailureWindow* window, int side, int x, int y) {
    ClassOnlineGoBoardFormEx* board = Board(window->Window());
    ASSERT_NE(board, nullptr);
    peer->SendFrames({{51, {I(side), I(-1), I(-1), I(x), I(y)}}});
    ASSERT_TRUE(AdvanceUntil([&] { return board->GoStoneColourAt(x, y) == side; }, nbase::TimeDelta::FromSeconds(10)))
        << "the move in turn";
  }
  std::string manualKey_;
};

// Each of the teacher's clicks on the duel (its start, its pause, its going on, its end)
// goes into a link gone silent before his window noticed: the rebuild takes the record,
// which lacks the click, and sends the click again; once its echo is in, his window shows
// the duel as it did right after the click, and his log's game is the room's.
TEST_F(ClassroomDuelTest, EachDuelClickIntoAnUnnoticedCutStandsAfterTheRebuild) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  FailureWindow* window = EnterWithTheStudentOnBothSeats(&peer, 0);
  ASSERT_NE(window, nullptr);
  ClassroomLeftBasketFormEx* panel = window->goSeatPanel;
  auto logsGame = [] {
    CreateResult state;
    ChessCommandManager::GetInstance()->ReadCurrentBoardState(&state);
    return std::to_string(state.mode) + " started " + std::to_string(state.flag1) + " paused " +
           std::to_string(state.flag2);
  };
  AClickIntoAnUnnoticedCutStands(&peer, window, "started", [&] {
    StartTheDuelOnTheBoard(&peer, window, false, QStringLiteral("初始棋盘"));
  });
  EXPECT_EQ(logsGame(), "1 started 1 paused 0");
  ASSERT_NO_FATAL_FAILURE(Plays(&peer, window, 0, 4, 4));
  AClickIntoAnUnnoticedCutStands(&peer, window, "paused",
                                 [&] { ASSERT_NO_FATAL_FAILURE(ClickWhereShown(panel->pause_button())); });
  EXPECT_EQ(logsGame(), "1 started 1 paused 1");
  EXPECT_EQ(panel->pause_button()->objectName(), "btn_restartchess");
  AClickIntoAnUnnoticedCutStands(&peer, window, "going on",
                                 [&] { ASSERT_NO_FATAL_FAILURE(ClickWhereShown(panel->pause_button())); });
  EXPECT_EQ(logsGame(), "1 started 1 paused 0");
  ASSERT_NO_FATAL_FAILURE(Plays(&peer, window, 1, 5, 5));
  AClickIntoAnUnnoticedCutStands(&peer, window, "over",
                                 [&] { ASSERT_NO_FATAL_FAILURE(ClickWhereShown(panel->start_button())); });
  EXPECT_EQ(logsGame(), "1 started 0 paused 0");
  EXPECT_EQ(panel->start_button()->objectName(), "btn_startchess");
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

// Each of his duel clicks goes into a silent link, and so does the rebuild's sending of it
// again: his window shows the click at once after that rebuild as it did live (the game is
// the room's as his commands on their way leave it, not the record's without them), and
// once the echo is in, the click counted once.
TEST_F(ClassroomDuelTest, EachDuelClickSentAgainShowsRightAfterTheRebuild) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  FailureWindow* window = EnterWithTheStudentOnBothSeats(&peer, 0);
  ASSERT_NE(window, nullptr);
  ClassroomLeftBasketFormEx* panel = window->goSeatPanel;
  AClickIntoAnUnnoticedCutStands(&peer, window, "started", [&] {
    StartTheDuelOnTheBoard(&peer, window, false, QStringLiteral("初始棋盘"));
  }, Resend::kNewBoardIntoSilence);
  ASSERT_NO_FATAL_FAILURE(Plays(&peer, window, 0, 4, 4));
  AClickIntoAnUnnoticedCutStands(&peer, window, "paused",
                                 [&] { ASSERT_NO_FATAL_FAILURE(ClickWhereShown(panel->pause_button())); },
                                 Resend::kIntoSilence);
  AClickIntoAnUnnoticedCutStands(&peer, window, "going on",
                                 [&] { ASSERT_NO_FATAL_FAILURE(ClickWhereShown(panel->pause_button())); },
                                 Resend::kIntoSilence);
  AClickIntoAnUnnoticedCutStands(&peer, window, "over",
                                 [&] { ASSERT_NO_FATAL_FAILURE(ClickWhereShown(panel->start_button())); },
                                 Resend::kIntoSilence);
  // Each click is in his log once, in the order he made them.
  ChessCmdInfoVector current;
  ChessCommandManager::GetInstance()->PrependCurrentBoardCommands(&current);
  std::string games;
  for (const ChessCmdInfo& entry : current.cmds)
    if (entry.code == 65) games += std::to_string(entry.param1);
  EXPECT_EQ(games, "3012") << LogInWords();
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

// The teacher loads a manual as his link is cut, and the rebuild that follows sends the load
// again into a link gone silent unnoticed: its wait covers the board and the seat panel as
// after his click, so that his press on the duel's start lands on the wait. The silence
// noticed, the next rebuild sends the load again; its echo fetches the manual, which the host
// holds, and the wait stays until it comes. Then he starts a duel on the manual's board: his
// window plays it, through the next cut too. (The load sent again showed no wait: his duel
// went out behind it into the silence.)
TEST_F(ClassroomDuelTest, ALoadSentAgainAfterACutCoversTheDuelsStartUntilItsManualComes) {
  QTemporaryDir dir;
  const std::string url = StoreTheManual(dir);
  ASSERT_FALSE(HasFailure());
  SetFault(ManualPath(), "hold");
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  FailureWindow* window = EnterWithTheStudentOnBothSeats(&peer, 0);
  ASSERT_NE(window, nullptr);
  // The load goes into a cut (no close frame) before the window notices it.
  Socket("block");
  ASSERT_NO_FATAL_FAILURE(ClickLoad(window->Window(), url));
  ASSERT_TRUE(AdvanceUntil(
      [] { return VisibleLabelTexts().contains(QStringLiteral("已断线，正在尝试重新连接...")); },
      nbase::TimeDelta::FromSeconds(20)));
  // Back, with the record slow to come; the link falls silent before the rebuild sends the
  // load again.
  RecordsAction("holdrecords");
  Back();
  Hello(&peer);
  ASSERT_TRUE(AdvanceUntil([this] { return RecordsAction("heldrecords") >= 1; }, nbase::TimeDelta::FromSeconds(20)));
  Socket("silent");
  RecordsAction("releaserecords");
  Rebuilt(window->Window());
  ASSERT_EQ(HeldDownloads(), 0) << "the load's echo was lost, nothing fetched";
  // The load is on its way again: his press on the duel's start lands on its wait.
  ASSERT_TRUE(window->manualImportMask->isVisible()) << "the load sent again shows no wait";
  QPushButton* start = window->goSeatPanel->start_button();
  ASSERT_TRUE(start->isVisible());
  EXPECT_EQ(window->Window()->childAt(start->mapTo(window->Window(), start->rect().center())),
            window->manualImportMask);
  // The silence noticed, the next rebuild sends the load again; its echo fetches the manual,
  // which the host holds.
  ASSERT_TRUE(AdvanceUntil(
      [] { return VisibleLabelTexts().contains(QStringLiteral("已断线，正在尝试重新连接...")); },
      nbase::TimeDelta::FromSeconds(30)));
  ASSERT_TRUE(AdvanceUntil(TeacherOnSocket, nbase::TimeDelta::FromSeconds(30)));
  Hello(&peer);
  Rebuilt(window->Window());
  ASSERT_TRUE(AdvanceUntil([this] { return HeldDownloads() == 1; }, nbase::TimeDelta::FromSeconds(20)));
  EXPECT_TRUE(window->manualImportMask->isVisible()) << "the room waits for the manual, his board uncovered";
  Service().Fetch("POST", "/__test/release?path=" + ManualPath());
  ChessCommandManager* log = ChessCommandManager::GetInstance();
  ASSERT_TRUE(AdvanceUntil([&] { return log->HasCachedManual(url) && OwnAllEchoed() && !CommandManager::GetInstance()->IsHoldingIncoming(); },
                           nbase::TimeDelta::FromSeconds(20)));
  EXPECT_FALSE(window->manualImportMask->isVisible()) << "the manual came, the wait stayed";
  ASSERT_EQ(Heard(peer, 65), 0) << "no duel went out behind the load";
  ASSERT_NO_FATAL_FAILURE(StartTheDuelOnTheBoard(&peer, window, true, QStringLiteral("初始棋盘")));
  ASSERT_EQ(Heard(peer, 65), 1) << "the room has the duel's start once";
  PlaysTheLogsDuel(window);
  TheSeatedStudentsMoveIsTaken(&peer, window, 9, 9);
  // The next rebuild has it all in the record.
  Cut();
  BackAndRebuilt(&peer, window->Window());
  PlaysTheLogsDuel(window);
  EXPECT_EQ(StonesLoggedAt(9, 9), 1);
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

// The lesson's start names the board's kind once: his log and the chain he hands to the
// students stand live as a rebuild from the room's record makes them.
TEST_F(ClassroomDuelTest, TheStartsBoardKindIsLoggedOnceLiveAsAfterARebuild) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  FailureWindow* window = FailureWindow::Of(EnterTheLesson(&peer, 0));
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(AdvanceUntil([] { return OwnAllEchoed(); }, nbase::TimeDelta::FromSeconds(10)));
  ChessCommandManager* log = ChessCommandManager::GetInstance();
  const std::string live = LogInWords();
  const std::string chain = log->GetMd5Chain();
  Cut();
  BackAndRebuilt(&peer, window->Window());
  EXPECT_EQ(LogInWords(), live);
  EXPECT_EQ(log->GetMd5Chain(), chain);
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

// After a duel's end (its board keeps its rules) he loads a manual: the load sets his
// board's mode and game through the room's game, and after a cut and the rebuild his
// window shows what it showed live.
TEST_F(ClassroomDuelTest, LoadsAfterADuelShowTheirGameAsLiveThroughACut) {
  QTemporaryDir dir;
  const std::string url = StoreManual(manualKey_,
                                      {{52, {I(2), CommandArg::Text("谱")}},
                                       {46, {I(0), I(-1), I(-1), I(2), I(2)}},
                                       {46, {I(1), I(-1), I(-1), I(2), I(3)}}},
                                      dir);
  ASSERT_FALSE(HasFailure());
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  FailureWindow* window = EnterWithTheStudentOnBothSeats(&peer, 0);
  ASSERT_NE(window, nullptr);
  ASSERT_NO_FATAL_FAILURE(StartTheDuelOnTheBoard(&peer, window, true, QStringLiteral("初始棋盘")));
  ASSERT_NO_FATAL_FAILURE(Plays(&peer, window, 0, 4, 4));
  ASSERT_NO_FATAL_FAILURE(ClickWhereShown(window->goSeatPanel->start_button()));
  ASSERT_EQ(window->goSeatPanel->start_button()->objectName(), "btn_startchess") << "the duel over";
  ASSERT_TRUE(AdvanceUntil([] { return OwnAllEchoed(); }, nbase::TimeDelta::FromSeconds(10)));
  ASSERT_EQ(window->SeatedGameRunning(), 1) << "the duel's board keeps its rules";
  ChessCommandManager* log = ChessCommandManager::GetInstance();
  ASSERT_NO_FATAL_FAILURE(ClickLoad(window->Window(), url));
  ASSERT_TRUE(AdvanceUntil([&] { return log->HasCachedManual(url) && OwnAllEchoed() &&
                                        !CommandManager::GetInstance()->IsHoldingIncoming(); },
                           nbase::TimeDelta::FromSeconds(20)));
  EXPECT_EQ(window->SeatedGameRunning(), 0) << "the manual's board is no duel's";
  ClassOnlineGoBoardFormEx* board = Board(window->Window());
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(board->GoStoneColourAt(2, 2), 0) << "the manual's stones";
  TheDuelStandsThroughACut(&peer, window, "manual");
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

// The games (65's first argument) the student heard, in order.
std::string GamesHeard(const SocketStudent& peer) {
  std::string games;
  for (const std::string& text : peer.Heard()) {
    std::string frames;
    LessonCommandList commands;
    if (!Base64Decode(nim::StringToJsonValue(text)["msg"].asString(), &frames) || !ParseFrameBytes(frames, &commands))
      continue;
    for (const LessonCommand& command : commands)
      if (command.code == 65 && !command.args.empty()) games += std::to_string(command.args[0].intValue);
  }
  return games;
}

// His pause of the duel reaches the room, its echo to him lost; the echo of his next click
// (the word for the seated student) comes back. The room has the duel paused: his window
// shows it paused, its log holds the pause, the pause button offers the duel's going on, and
// its click reaches the room as that. (The button read "pause" again at the word's echo, and
// its click sent the duel's going on.)
TEST_F(ClassroomDuelTest, APauseWhoseEchoWasLostStaysPausedWhenALaterEchoComes) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  FailureWindow* window = EnterWithTheStudentOnBothSeats(&peer, 0);
  ASSERT_NE(window, nullptr);
  ClassroomLeftBasketFormEx* panel = window->goSeatPanel;
  ASSERT_NO_FATAL_FAILURE(StartTheDuelOnTheBoard(&peer, window, true, QStringLiteral("初始棋盘")));
  ASSERT_TRUE(AdvanceUntil([] { return OwnAllEchoed(); }, nbase::TimeDelta::FromSeconds(10)));
  const std::string started = GamesHeard(peer);
  ASSERT_EQ(started.back(), '3');
  Socket("noecho");
  ASSERT_EQ(panel->pause_button()->objectName(), "btn_pausechess");
  ASSERT_NO_FATAL_FAILURE(ClickWhereShown(panel->pause_button()));
  ASSERT_TRUE(AdvanceUntil([&] { return GamesHeard(peer) == started + "0"; }, nbase::TimeDelta::FromSeconds(10)))
      << "the room took the pause";
  Socket("echo");
  const long words = Heard(peer, 63);
  ASSERT_NO_FATAL_FAILURE(ClickWhereShown(panel->speak_button(false)));
  // (the word's echo in: of his messages only the pause, passed by it, is kept)
  ASSERT_TRUE(AdvanceUntil(
      [&] { return Heard(peer, 63) > words && CommandManager::GetInstance()->UnechoedCount() == 1; },
      nbase::TimeDelta::FromSeconds(10)));
  CreateResult logged;
  ChessCommandManager::GetInstance()->ReadCurrentBoardState(&logged);
  EXPECT_EQ(logged.flag2, 1) << "the log holds the room's pause";
  EXPECT_TRUE(window->pauseOverlay->isVisible());
  EXPECT_EQ(panel->pause_button()->objectName().toStdString(), "btn_restartchess");
  ASSERT_NO_FATAL_FAILURE(ClickWhereShown(panel->pause_button()));
  ASSERT_TRUE(AdvanceUntil([&] { return GamesHeard(peer).size() > started.size() + 1; },
                           nbase::TimeDelta::FromSeconds(10)));
  EXPECT_EQ(GamesHeard(peer), started + "01") << "his click let the duel go on";
  EXPECT_FALSE(window->pauseOverlay->isVisible());
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

// A duel from its start to its end, each step with the teacher's clicks on the seat panel or
// a move of the seated student: after a cut and the rebuild, his window shows the duel as it
// did live (its mode, its game, the side to move, the game buttons and the covers), and the
// log holds what it held.
TEST_F(ClassroomDuelTest, TheDuelStandsAsLiveThroughACutAtEachStep) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  FailureWindow* window = EnterWithTheStudentOnBothSeats(&peer, 0);
  ASSERT_NE(window, nullptr);
  ASSERT_NO_FATAL_FAILURE(StartTheDuelOnTheBoard(&peer, window, true, QStringLiteral("初始棋盘")));
  TheDuelStandsThroughACut(&peer, window, "started");
  ASSERT_NO_FATAL_FAILURE(Plays(&peer, window, 0, 4, 4));
  TheDuelStandsThroughACut(&peer, window, "black played");
  ASSERT_NO_FATAL_FAILURE(Plays(&peer, window, 1, 5, 5));
  TheDuelStandsThroughACut(&peer, window, "white played");
  ASSERT_NO_FATAL_FAILURE(ClickWhereShown(window->goSeatPanel->pause_button()));
  ASSERT_EQ(window->goSeatPanel->pause_button()->objectName(), "btn_restartchess");
  TheDuelStandsThroughACut(&peer, window, "paused");
  ASSERT_NO_FATAL_FAILURE(ClickWhereShown(window->goSeatPanel->pause_button()));
  ASSERT_EQ(window->goSeatPanel->pause_button()->objectName(), "btn_pausechess");
  TheDuelStandsThroughACut(&peer, window, "going on");
  ASSERT_NO_FATAL_FAILURE(Plays(&peer, window, 0, 6, 6));
  ASSERT_NO_FATAL_FAILURE(ClickWhereShown(window->goSeatPanel->start_button()));
  ASSERT_EQ(window->goSeatPanel->start_button()->objectName(), "btn_startchess") << "the duel over";
  TheDuelStandsThroughACut(&peer, window, "over");
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

// ---- a gap move of no one's and the seated player's own move ----

// When the seated student's own move of the side that a member's gap move took reaches the
// teacher's window: held by the sync after the cut (or by one a second cut ends, the next
// rebuild judging it at its place), taken live after the rebuild; or, the control, he plays
// the other side (in turn after the gap move, which stands).
struct GapTradeRow {
  enum When { kHeldBySync, kHeldBeforeASecondCut, kLive, kTheOtherSide };
  const char* name;
  When when;
};
void PrintTo(const GapTradeRow& row, std::ostream* out) { *out << row.name; }

class ClassroomGapTradeTest : public ClassroomDuelTest,
                              public ::testing::WithParamInterface<GapTradeRow> {};

// A duel's board with the teacher's black stone at 3-3, white to move; the student 88 holds
// both seats. While the teacher is away, a member seated nowhere (77) sends white's move at
// 15-15: the room relays it, the students' own clients, which know its sender, refuse it, and 88 plays
// white at 16-16. His window heard 88's move with his id: after the rebuild (and the sync
// that follows) its board has 88's stone and not 77's, black to move, and so at the next
// rebuild. (The rebuild took 77's move as one a seated student could have sent, and 88's own
// was refused out of turn: his board showed a stone no student played and lacked his.) Where
// 88 plays black after the gap move instead, in turn, the gap move stands.
TEST_P(ClassroomGapTradeTest, ASeatedPlayersOwnMoveJudgesOutTheGapMoveThatTookHisTurn) {
  const GapTradeRow row = GetParam();
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  FailureWindow* window = EnterWithTheStudentOnBothSeats(&peer, 1);
  ASSERT_NE(window, nullptr);
  ASSERT_NO_FATAL_FAILURE(StartTheDuelOnTheBoard(&peer, window));
  ClassOnlineGoBoardFormEx* board = Board(window->Window());
  ASSERT_NE(board, nullptr);
  ASSERT_TRUE(board->IsWhiteToMove());
  Cut();
  {
    const size_t heard = peer.ReceivedCodes().size();
    peer.SendText(Lesson("77", lesson_traffic::Payload({{51, {I(1), I(-1), I(-1), I(15), I(15)}}})));
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.ReceivedCodes().size() > heard; }, 20000));
  }
  const int side = row.when == GapTradeRow::kTheOtherSide ? 0 : 1;
  const std::pair<int, int> his = side == 1 ? std::make_pair(16, 16) : std::make_pair(5, 5);
  const auto hisMove = [&] { peer.SendFrames({{51, {I(side), I(-1), I(-1), I(his.first), I(his.second)}}}); };
  if (row.when == GapTradeRow::kHeldBySync || row.when == GapTradeRow::kHeldBeforeASecondCut) {
    ASSERT_NO_FATAL_FAILURE(BackWithTheRecordHeld(&peer));
    const int64_t heard = window->sync.HeardCount();
    hisMove();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->sync.HeardCount() > heard; }, 20000));
    if (row.when == GapTradeRow::kHeldBeforeASecondCut) {
      Cut();
      RecordsAction("releaserecords");
      Back();
      Hello(&peer);
    } else {
      ASSERT_EQ(RecordsAction("releaserecords"), 1);
    }
  } else {
    BackAndRebuilt(&peer, window->Window());
    ASSERT_EQ(board->GoStoneColourAt(15, 15), 1) << "the gap move, as a seated student's";
    hisMove();
  }
  const bool judgedOut = row.when != GapTradeRow::kTheOtherSide;
  EXPECT_TRUE(AdvanceUntil([&] { return board->GoStoneColourAt(his.first, his.second) == side && !window->IsSyncing(); },
                           nbase::TimeDelta::FromSeconds(40)))
      << "his own move";
  KeepTheBoardIfAsked();
  StandsAtThisRebuildAndTheNext(&peer, window->Window(), [&] {
    EXPECT_EQ(board->GoStoneColourAt(his.first, his.second), side) << "his own move";
    EXPECT_EQ(StonesLoggedAt(his.first, his.second), 1);
    EXPECT_EQ(board->GoStoneColourAt(15, 15), judgedOut ? -1 : 1) << "the gap move";
    EXPECT_EQ(StonesLoggedAt(15, 15), judgedOut ? 0 : 1);
    EXPECT_EQ(board->IsWhiteToMove(), !judgedOut);
    PlaysTheLogsDuel(window);
  });
}

INSTANTIATE_TEST_SUITE_P(GapTrades, ClassroomGapTradeTest,
                         ::testing::Values(GapTradeRow{"HisMoveHeldByTheSync", GapTradeRow::kHeldBySync},
                                           GapTradeRow{"HisMoveHeldBeforeASecondCut", GapTradeRow::kHeldBeforeASecondCut},
                                           GapTradeRow{"HisMoveLiveAfterTheRebuild", GapTradeRow::kLive},
                                           GapTradeRow{"HeThenPlaysTheOtherSide", GapTradeRow::kTheOtherSide}),
                         [](const ::testing::TestParamInfo<GapTradeRow>& info) { return std::string(info.param.name); });

}  // namespace
