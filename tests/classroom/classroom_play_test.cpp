// The classroom window's play area, offscreen: the students' hands and speaking rights
// recorded while the lesson is replayed, the selection popup opened from the bars and the
// seat chosen in it, the seated game's turn mask and the teacher's presses on a locked
// board, the seated students' Go and chess moves, automatic capture and stepping.
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include "game/go_button.h"
#include "base/base_thread_manager.h"
#include "base/time.h"
#include "classroom/classroom_manager.h"
#include "classroom/classroom_window.h"
#include "classroom/panels/class_student_item_form_ex.h"
#include "classroom/panels/classroom_bottom_bar_form_ex.h"
#include "classroom/panels/classroom_chess_left_basket_form_ex.h"
#include "classroom/panels/classroom_left_basket_form_ex.h"
#include "classroom/panels/classroom_stu_select_form_ex.h"
#include "command/chess_command_manager.h"
#include "command/command_manager.h"
#include "command/lesson_command_store.h"
#include "game/chess_board.h"
#include "game/chess_button.h"
#include "game/class_online_go_board_form_ex.h"
#include "lesson/forms/board_log_rules.h"
#include "lesson/forms/go_basket_form_ex.h"
#include "lesson/forms/class_online_tool_bar_form_ex.h"
#include "records/ui/create_chess_board_dialog.h"
#include "login/login_user_info.h"
#include "own_echo.h"
#include "support/drawn_picture.h"
#include "support/wait_for.h"
#include "tests/classroom/lesson_traffic.h"
#include "tests/classroom_panels/panel_fixture.h"
#include "ui/custom_head_form_ex.h"
#include "ui/resource_init.h"
#include "ui/s_toast.h"

namespace {

constexpr int kGo = 1047;
constexpr int kChess = 1048;

// The window with the play state a test reads.
class PlayWindow : public ClassRoomWindow {
 public:
  using ClassRoomWindow::ClassRoomWindow;
  using ClassRoomWindow::boardOperationMask;
  using ClassRoomWindow::bottomBar;
  using ClassRoomWindow::chessBoard;
  using ClassRoomWindow::chessSeatPanel;
  using ClassRoomWindow::chessStudentAnimating;
  using ClassRoomWindow::chessStudentMoveAnimation;
  using ClassRoomWindow::courseStarted;
  using ClassRoomWindow::goBoard;
  using ClassRoomWindow::goSeatPanel;
  using ClassRoomWindow::pauseOverlay;
  using ClassRoomWindow::queuedChessMoves;
  using ClassRoomWindow::startMask;
  using ClassRoomWindow::autoTakeCheck;
  using ClassRoomWindow::studentSelectPopup;
  using ClassRoomWindow::toolBar;
};

class ClassroomPlayTest : public PanelFixture {
 protected:
  void SetUp() override {
    PanelFixture::SetUp();
    nbase::TimeTicks::SetClockForTesting(&clock_);
    threads_.StartThreads();
    CommandManagerServices services;
    services.userId = [] { return LoginUserInfo::GetInstance()->userId; };
    InstallLessonCommandStore(std::move(services));
  }
  void TearDown() override {
    delete window_;
    window_ = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget* top : QApplication::topLevelWidgets()) top->hide();
    CommandManager::GetInstance()->StopTimers();
    CommandManager::GetInstance()->SetBoardLog(nullptr);
    ChessCommandManager::GetInstance()->SetManualFetcher(nullptr);
    UninstallLessonCommandStore();
    threads_.StopThreads();
    nbase::TimeTicks::SetClockForTesting(nullptr);
    PanelFixture::TearDown();
  }

  PlayWindow* Open(int subject, int boardSize = 19) {
    ClassroomInfo info;
    info.courseId = 77;
    info.roomId = 5001;
    info.subjectId = subject;
    info.boardSize = subject == kGo ? boardSize : 0;
    info.title = "周三围棋班";
    window_ = new PlayWindow(info);
    window_->InitWindow();
    window_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window_->windowHandle()));
    CommandManager::GetInstance()->StopTimers();
    mark_ = CommandManager::GetInstance()->GetPendingSend().size();
    return window_;
  }
  // The lesson data are in: what the rebuild ends with. What it sent (the version, the
  // board the page shows) comes back from the room's socket, as it does to every sender.
  void Synced() {
    window_->FinishLessonSync();
    EchoOwn();
  }
  // What his window sent goes out and comes back from the room's socket.
  void EchoOwn() {
    for (const std::string& echo : SendQueuedAsOwn()) {
      emit ClassroomManager::GetInstance()->SignalDataChannelRevMsgCb(echo);
      LandFlights();
    }
    mark_ = CommandManager::GetInstance()->GetPendingSend().size();
  }
  // His stone at 15-15 sent again after a cut (it is not on his board): the message as
  // the room relays it back, his window waiting for it.
  static std::string HisStoneSentAgain() {
    CommandManager::GetInstance()->SendUnloggedCommand(46, {I(0), I(-1), I(-1), I(15), I(15)});
    const std::vector<std::string> relayed = SendQueuedAsOwn();
    EXPECT_EQ(relayed.size(), 1u);
    return relayed.empty() ? std::string() : relayed.front();
  }
  // What the lesson start sets of the play area.
  void Started() {
    window_->courseStarted = true;
    window_->startMask->hide();
    if (window_->goSeatPanel) window_->goSeatPanel->SetCourseStarted(true);
    if (window_->chessSeatPanel) window_->chessSeatPanel->SetCourseStarted(true);
    if (window_->chessBoard) window_->chessBoard->SetInputActive(true);
  }
  // The teacher starts a duel on the seats as they stand: the seat panel's start button,
  // then the new board's dialog in duel mode ("对弈模式") on the initial board; the room's
  // echo comes back.
  void StartTheDuel() {
    QTest::mouseClick(window_->goSeatPanel->start_button(), Qt::LeftButton);
    CreateChessBoardDialog* dialog = nullptr;
    for (auto* shown : window_->findChildren<CreateChessBoardDialog*>())
      if (shown->isVisible()) dialog = shown;
    ASSERT_NE(dialog, nullptr) << "no new board's dialog";
    const int duel = dialog->modeList()->findText(QStringLiteral("对弈模式"));
    if (duel >= 0) dialog->modeList()->setCurrentIndex(duel);
    QTest::mouseClick(dialog->createButton(), Qt::LeftButton);
    LandFlights();
    EchoOwn();
    ASSERT_EQ(window_->SeatedGameRunning(), 1) << "no duel runs";
  }

  void Click(QPoint p) {
    QTest::mousePress(window_->windowHandle(), Qt::LeftButton, Qt::NoModifier, p);
    QTest::mouseRelease(window_->windowHandle(), Qt::LeftButton, Qt::NoModifier, p);
    QCoreApplication::sendPostedEvents();
  }
  // A Go lesson started, the teacher holding the black stone tool.
  void StartWithTheBlackTool() {
    Open(kGo);
    Synced();
    Started();
    window_->goBoard->boardEnabled = true;  // as the lesson start does
    QTest::mouseClick(window_->toolBar->tool_group()->button(2), Qt::LeftButton);
    ASSERT_EQ(CheckedTool(), 2);
  }
  // The wait for a second click over, and the stone's flight ended.
  void SettleTheClick() {
    clock_.Advance(nbase::TimeDelta::FromMilliseconds(350));
    QCoreApplication::sendPostedEvents();
    LandFlights();
    clock_.Advance(nbase::TimeDelta::FromMilliseconds(300));
    ASSERT_WAIT_TRUE(!window_->goBoard->movieRunning, 5000);
  }
  void StoneByClick(int column, int row) {
    Click(GoPoint(column, row));
    ASSERT_NO_FATAL_FAILURE(SettleTheClick());
  }
  // A started lesson on the board log, the black tool picked, two stones of his clicked at
  // 3,3 and 4,4 and back from the room.
  void TwoStonesOfHisBack() {
    InstallBoardLogRules();
    ChessCommandManager::InstallAsBoardLog();
    ASSERT_NO_FATAL_FAILURE(StartWithTheBlackTool());
    ASSERT_NO_FATAL_FAILURE(StoneByClick(3, 3));
    ASSERT_NO_FATAL_FAILURE(StoneByClick(4, 4));
    EchoOwn();
  }
  void LandFlights() {
    for (QPropertyAnimation* a : window_->findChildren<QPropertyAnimation*>())
      if (a->state() == QAbstractAnimation::Running) a->setCurrentTime(a->duration());
    QCoreApplication::sendPostedEvents();
  }
  // A seated student's move (51) as the command store hands it to the window.
  static void StudentMove(int op, int fc, int fr, int tc, int tr) {
    ChessCmdInfo move;
    move.code = 51;
    move.param2 = op;
    move.param3 = fc;
    move.param4 = fr;
    move.param5 = tc;
    move.param6 = tr;
    emit CommandManager::GetInstance()->OnNotifyStuMoveQiZi(move);
  }
  // The Go point's centre in window coordinates.
  QPoint GoPoint(int column, int row) const {
    return window_->goBoard->mapTo(window_, window_->goBoard->GridCentre(column, row));
  }
  int StoneColourAt(int column, int row) const {
    return window_->goBoard->GoStoneColourAt(column, row);
  }
  // Seats the member as the teacher does: the seat's add button, then his tile in the
  // student selection popup.
  void SeatFromThePopup(bool top, const std::string& account) {
    QTest::mouseClick(window_->goSeatPanel->add_button(top), Qt::LeftButton);
    ClassroomStuSelectFormEx* popup = window_->studentSelectPopup;
    ASSERT_TRUE(popup && popup->isVisible());
    ClassStudentItemFormEx* tile = nullptr;
    for (int i = 0; i < popup->TileCount(); ++i)
      if (popup->TileAt(i)->GetAccount() == account) tile = popup->TileAt(i);
    ASSERT_NE(tile, nullptr);
    QTest::mouseClick(tile, Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
  }
  // Texts of visible top-level message boxes and the toast's message.
  static bool BoxShows(const QString& text) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (!top->isVisible() || top->inherits("SToast")) continue;
      for (QLabel* label : top->findChildren<QLabel*>())
        if (label->text() == text) return true;
    }
    return false;
  }
  static QString Toast() { return SToast::Instance()->isVisible() ? SToast::Instance()->message() : QString(); }
  static void ClearToast() { SToast::Instance()->hide(); }
  int CheckedTool() const {
    QAbstractButton* b = window_->toolBar->tool_group()->checkedButton();
    return b ? window_->toolBar->tool_group()->id(b) : -1;
  }
  std::vector<int> SentCodes() {
    std::vector<int> codes;
    for (const LessonCommand& c : TakeSent()) codes.push_back(c.code);
    return codes;
  }

  // A message of the room's socket from the member `sender`, as the data channel hands it
  // over; the stones it moves land.
  // A message of the room as the lesson socket hands it to the window.
  void Hear(const std::string& sender, const std::vector<std::pair<int, CommandArgList>>& commands) {
    emit ClassroomManager::GetInstance()->SignalDataChannelRevMsgCb(
        "{\"type\":0,\"msg\":\"" + lesson_traffic::Payload(commands) + "\",\"userId\":\"" +
        sender + "\"}");
    LandFlights();
  }
  static std::pair<int, CommandArgList> Stone(int colour, int column, int row) {
    return {51, {I(colour), I(-1), I(-1), I(column), I(row)}};
  }
  static size_t LoggedMoves() {
    const ChessCmdInfoVector* list = ChessCommandManager::GetInstance()->FindBoard(2);
    size_t n = 0;
    if (list)
      for (const ChessCmdInfo& c : list->cmds) n += c.code == 51 ? 1 : 0;
    return n;
  }
  // A started Go lesson on 19 lines whose board log holds the board; two students seated
  // by his clicks (3001 at the bottom, black; 3002 at the top, white), 3003 unseated, 3004
  // given the word by his click on her raised hand; the room has it all back.
  void SeatedGoLesson() {
    // The lesson's board log, as start-up installs it.
    InstallBoardLogRules();
    ChessCommandManager::InstallAsBoardLog();
    Put({Member("stu3001", 3001, L"小明"), Member("stu3002", 3002, L"小红"),
         Member("stu3003", 3003, L"小刚"), Member("stu3004", 3004, L"小丽")});
    Open(kGo);
    Synced();
    Started();
    ChessCommandManager::GetInstance()->AddCommand(40, {I(2)}, false);
    SeatFromThePopup(false, "stu3001");
    SeatFromThePopup(true, "stu3002");
    window_->studentSelectPopup->hide();
    Hear("3004", {{62, {T("stu3004"), I(1)}}});
    ClickTheBarsTileOf("stu3004");
    EchoOwn();
    ASSERT_EQ(Get("stu3001").seat, 1);
    ASSERT_EQ(Get("stu3002").seat, 0);
    ASSERT_TRUE(Get("stu3004").isSpeaking);
  }
  // A started Go lesson: the teacher seats himself on the bottom seat (black) and 3002 on
  // the top seat (white) and starts a duel; black to move, his black stone tool chosen.
  void TheTeacherAgainstAStudent() {
    InstallBoardLogRules();
    ChessCommandManager::InstallAsBoardLog();
    Put({Member(kOwnAccount, 1, L"王老师"), Member("stu3002", 3002, L"小红")});
    Open(kGo);
    Synced();
    Started();
    window_->goBoard->boardEnabled = true;  // as the lesson start does
    ChessCommandManager::GetInstance()->AddCommand(40, {I(2)}, false);
    SeatFromThePopup(false, kOwnAccount);
    SeatFromThePopup(true, "stu3002");
    window_->studentSelectPopup->hide();
    EchoOwn();
    ASSERT_NO_FATAL_FAILURE(StartTheDuel());
    ASSERT_EQ(window_->SeatsKind(), 0);
    ASSERT_EQ(window_->Turn(), 0);
    ASSERT_FALSE(window_->boardOperationMask->isVisible());
    ASSERT_EQ(CheckedTool(), 2);
  }
  // His click on a point of the board with the stone tool, the board's wait for a second
  // click over, the stone's flight landed.
  void HisStoneAt(int column, int row) {
    Click(GoPoint(column, row));
    clock_.Advance(nbase::TimeDelta::FromMilliseconds(350));
    QCoreApplication::sendPostedEvents();
    LandFlights();
  }
  // His click on the member's tile in the bottom bar.
  void ClickTheBarsTileOf(const std::string& account) {
    ClassroomBottomBarFormEx* bar = window_->bottomBar;
    for (int i = 0; i < bar->TileCount(); ++i) {
      if (bar->TileAt(i)->GetAccount() != account) continue;
      QTest::mouseClick(bar->TileAt(i), Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
      return;
    }
    ADD_FAILURE() << "no tile of " << account << " in the bottom bar";
  }

  nbase::ManualTickClock clock_;
  BaseThreadManager threads_;
  PlayWindow* window_ = nullptr;
};

// ---- who may send what ----

// In a duel the board takes a move only from the seat of the side to move; the rest is
// dropped before it reaches the board, the turn or the board log.
TEST_F(ClassroomPlayTest, InADuelOnlyTheSeatWhoseTurnItIsMoves) {
  ASSERT_NO_FATAL_FAILURE(SeatedGoLesson());
  ASSERT_NO_FATAL_FAILURE(StartTheDuel());
  const struct {
    const char* name;
    std::string sender;
    int colour, column, row;
    int shown;  // the point's colour afterwards, -1 empty
  } steps[] = {
      {"an unseated student", "3003", 0, 3, 3, -1},
      {"the word does not seat him", "3004", 0, 3, 3, -1},
      {"the top seat plays black", "3002", 0, 3, 3, -1},
      {"no sender named", "", 0, 3, 3, -1},
      {"the bottom seat on black's turn", "3001", 0, 3, 3, 0},
      {"the bottom seat again, out of turn", "3001", 0, 4, 4, -1},
      {"an unseated student's white stone on white's turn", "3003", 1, 15, 15, -1},
      {"the top seat on white's turn", "3002", 1, 15, 15, 1},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    Hear(step.sender, {Stone(step.colour, step.column, step.row)});
    EXPECT_EQ(StoneColourAt(step.column, step.row), step.shown);
  }
  EXPECT_EQ(LoggedMoves(), 2u);
  EXPECT_EQ(window_->Turn(), 0);
  EXPECT_EQ(CommandManager::GetInstance()->RefusedPeerCommands(), 6u);
}

// A student's message may carry the teacher's commands: they are left out, what is his
// own in the same message is kept.
TEST_F(ClassroomPlayTest, AStudentsTeacherCommandsAreLeftOutOfHisMessage) {
  ASSERT_NO_FATAL_FAILURE(SeatedGoLesson());
  Hear("3001", {Stone(0, 3, 3)});
  Hear("3002", {Stone(1, 15, 15)});
  ASSERT_EQ(StoneColourAt(3, 3), 0);
  ASSERT_EQ(StoneColourAt(15, 15), 1);
  const std::string chain = ChessCommandManager::GetInstance()->GetMd5Chain();
  // Step back, clear, a new board, a board of the history, a manual, the game's state, a
  // seat, a teacher's move and the end: none is his to send.
  Hear("3001", {{70, {I(1), I(-1)}},
                {59, {I(2)}},
                {52, {I(0), T("第2局")}},
                {75, {I(0)}},
                {71, {T("https://127.0.0.1/manual.gz")}},
                {65, {I(3)}},
                {64, {T("stu3003"), I(1), I(0), T("小刚"), T("")}},
                {46, {I(0), I(-1), I(-1), I(9), I(9)}},
                {8, {T("77")}},
                {62, {T("stu3001"), I(1)}}});
  EXPECT_EQ(StoneColourAt(3, 3), 0);
  EXPECT_EQ(StoneColourAt(15, 15), 1);
  EXPECT_EQ(StoneColourAt(9, 9), -1);
  EXPECT_EQ(ChessCommandManager::GetInstance()->GetMd5Chain(), chain);
  EXPECT_EQ(ChessCommandManager::GetInstance()->GetCurrentKind(), 2);
  EXPECT_EQ(CommandManager::GetInstance()->RefusedPeerCommands(), 9u);
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
  EXPECT_TRUE(Get("stu3001").isHandsUp);
}

// A student raises and lowers his own hand: a hand his message puts on a classmate's
// account, or one from a sender the room does not know, is left out.
TEST_F(ClassroomPlayTest, AStudentRaisesAndLowersOnlyHisOwnHand) {
  ASSERT_NO_FATAL_FAILURE(SeatedGoLesson());
  const auto hand = [](const std::string& account, int raised) {
    return std::pair<int, CommandArgList>{62, {T(account), I(raised)}};
  };
  Hear("3002", {hand("stu3002", 1)});
  ASSERT_TRUE(Get("stu3002").isHandsUp);
  Hear("3003", {hand("stu3003", 1)});
  EXPECT_TRUE(Get("stu3003").isHandsUp);
  Hear("3003", {hand("stu3001", 1)});
  EXPECT_FALSE(Get("stu3001").isHandsUp) << "a classmate's hand raised";
  Hear("3003", {hand("stu3002", 0)});
  EXPECT_TRUE(Get("stu3002").isHandsUp) << "a classmate's hand lowered";
  Hear("9999", {hand("stu3004", 1)});
  EXPECT_FALSE(Get("stu3004").isHandsUp) << "a stranger's hand";
  EXPECT_EQ(CommandManager::GetInstance()->RefusedPeerCommands(), 3u);
  Hear("3002", {hand("stu3002", 0)});
  EXPECT_FALSE(Get("stu3002").isHandsUp);

  // Two accounts of one user id: the hand counts for the account it names, either one.
  Put({Member("stu3005a", 3005, L"小刚", {false, false, -1}),
       Member("stu3005b", 3005, L"小刚", {false, false, -1})});
  for (const char* account : {"stu3005b", "stu3005a"}) {
    SCOPED_TRACE(account);
    Hear("3005", {hand(account, 1)});
    EXPECT_TRUE(Get(account).isHandsUp);
  }
  EXPECT_EQ(CommandManager::GetInstance()->RefusedPeerCommands(), 3u);
}

// Another entry of a seated student's account under another user id keeps the seat with
// the first id: the stones and hands the new id sends are not the seat's.
TEST_F(ClassroomPlayTest, ASecondEntryOfAnAccountUnderAnotherIdTakesNoneOfItsSeat) {
  ASSERT_NO_FATAL_FAILURE(SeatedGoLesson());
  ASSERT_NO_FATAL_FAILURE(StartTheDuel());
  nim_chatroom::ChatRoomMessage entered;
  entered.from_id_ = "stu3001";
  entered.msg_type_ = 5;  // a notification: member entered
  entered.msg_attach_ = "{\"id\":301,\"data\":{\"target\":[\"stu3001\"]}}";
  entered.from_ext_ = "{\"nickName\":\"小明\",\"portraitUrl\":\"\",\"userId\":\"9001\"}";
  entered.timetag_ = 1000;
  ChatRoomModule::GetInstance()->SlotReceiveMsg(5001, entered);
  ASSERT_EQ(Get("stu3001").seat, 1);
  ASSERT_TRUE(Get("stu3001").isOnline);

  Hear("9001", {Stone(0, 3, 3), {62, {T("stu3001"), I(1)}}});
  EXPECT_EQ(StoneColourAt(3, 3), -1) << "the new id played the seat's stone";
  EXPECT_FALSE(Get("stu3001").isHandsUp);
  EXPECT_EQ(CommandManager::GetInstance()->RefusedPeerCommands(), 2u);
  Hear("3001", {Stone(0, 3, 3)});
  EXPECT_EQ(StoneColourAt(3, 3), 0);
}

// The board log keeps what the board took: a student's move off the board, malformed or
// onto a taken point leaves no trace in it.
TEST_F(ClassroomPlayTest, MovesTheBoardRefusesStayOutOfTheBoardLog) {
  ASSERT_NO_FATAL_FAILURE(SeatedGoLesson());
  Hear("3001", {Stone(0, 3, 3)});
  Hear("3002", {Stone(1, 15, 15)});
  ASSERT_EQ(LoggedMoves(), 2u);
  const std::string chain = ChessCommandManager::GetInstance()->GetMd5Chain();
  for (const auto& stray : std::vector<std::pair<int, CommandArgList>>{
           Stone(0, 99, 99), Stone(0, -7, 3), {51, {I(0), I(0), I(0), I(0), I(0)}},
           Stone(1, 3, 3), {51, {I(0), I(-1), I(-1)}}}) {
    Hear("3001", {stray});
  }
  EXPECT_EQ(LoggedMoves(), 2u);
  EXPECT_EQ(ChessCommandManager::GetInstance()->GetMd5Chain(), chain);
  EXPECT_EQ(StoneColourAt(3, 3), 0);
}

// ---- students and speaking ----

TEST_F(ClassroomPlayTest, ReplayedMemberOperationsFollowTheOperationTable) {
  struct Step {
    const char* what;
    int command;  // 62 hand, 63 speaking right
    int value;
    int seat, player, speaking, hand;
  };
  // Each row's state after applying it to the state the row before left.
  const Step steps[] = {
      {"raise", 62, 1, -1, 0, 0, 1},
      {"allow clears the hand", 63, 1, -1, 0, 1, 0},
      {"raise again", 62, 1, -1, 0, 1, 1},
      {"forbid clears the hand too", 63, 0, -1, 0, 0, 0},
  };
  Open(kGo);
  SetHandsUpClockForTesting([] { return int64_t{1700000000123}; });
  for (const Step& s : steps) {
    if (s.command == 62)
      emit CommandManager::GetInstance()->SignalStuHandsUpSpeak("stu7", s.value);
    else
      emit CommandManager::GetInstance()->SignalTeaAllowForbidStuSpeak("stu7", s.value);
    const auto& records = window_->PendingSeatRecords();
    ASSERT_EQ(records.count("stu7"), 1u) << s.what;
    const ChatRoomMemberInfo& r = records.at("stu7");
    EXPECT_EQ(r.seat, s.seat) << s.what;
    EXPECT_EQ(r.isPlayer, s.player != 0) << s.what;
    EXPECT_EQ(r.isSpeaking, s.speaking != 0) << s.what;
    EXPECT_EQ(r.isHandsUp, s.hand != 0) << s.what;
  }
  EXPECT_EQ(window_->PendingSeatRecords().at("stu7").handsUpTime, 1700000000123);
  SetHandsUpClockForTesting(nullptr);
}

TEST_F(ClassroomPlayTest, SeatOperationsOnAReplayedRecord) {
  struct Case {
    const char* what;
    std::vector<int> ops;
    int seat;
    bool player, speaking;
  };
  const Case cases[] = {
      {"top then bottom sits on both", {5, 4}, 2, true, true},
      {"leaving the bottom of both keeps the top", {5, 4, 7}, 0, true, true},
      {"leaving the top from the bottom unseats", {5, 6}, -1, false, false},
      {"a player keeps his speaking state", {5, 3, 4}, 2, true, false},
  };
  Open(kGo);
  for (const Case& c : cases) {
    const std::string account = std::string("s_") + c.what;
    for (int op : c.ops) window_->ApplyPendingMemberOperation(account, op, "", "");
    const ChatRoomMemberInfo& r = window_->PendingSeatRecords().at(account);
    EXPECT_EQ(r.seat, c.seat) << c.what;
    EXPECT_EQ(r.isPlayer, c.player) << c.what;
    EXPECT_EQ(r.isSpeaking, c.speaking) << c.what;
  }
}

TEST_F(ClassroomPlayTest, InSyncAHandGoesToTheModelAndTheReplayedLessonStartClearsRecords) {
  Put({Member("stu1", 11, L"小明")});
  Open(kGo);
  emit CommandManager::GetInstance()->SignalTeaAllowForbidStuSpeak("stu2", 1);
  window_->ApplyPendingMemberOperation("stu2", 4, "", "");
  // The replayed lesson start frees every hand, speaker and seat recorded before it.
  emit CommandManager::GetInstance()->OnNotifyTeaStartCourse(1, 0);
  const ChatRoomMemberInfo& cleared = window_->PendingSeatRecords().at("stu2");
  EXPECT_FALSE(cleared.isSpeaking);
  EXPECT_FALSE(cleared.isPlayer);
  EXPECT_EQ(cleared.seat, -1);

  Synced();
  emit CommandManager::GetInstance()->SignalStuHandsUpSpeak("stu1", 1);
  EXPECT_TRUE(Get("stu1").isHandsUp);
  EXPECT_EQ(window_->PendingSeatRecords().count("stu1"), 0u);
  emit CommandManager::GetInstance()->SignalStuHandsUpSpeak("stu1", 0);
  EXPECT_FALSE(Get("stu1").isHandsUp);
}

TEST_F(ClassroomPlayTest, ThePopupOpensFromTheBarsOnceAndSeatsTheChosenMember) {
  Put({Member("stu1", 11, L"小明"), Member("stu2", 12, L"小红")});
  Open(kGo);
  Started();
  QTest::mouseClick(window_->bottomBar->list_button(), Qt::LeftButton);
  ClassroomStuSelectFormEx* popup = window_->studentSelectPopup;
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(popup->isVisible());
  EXPECT_EQ(popup->select_mode(), 0);
  popup->hide();

  QTest::mouseClick(window_->goSeatPanel->add_button(true), Qt::LeftButton);
  EXPECT_EQ(window_->studentSelectPopup, popup) << "the popup is made once";
  EXPECT_TRUE(popup->isVisible());
  EXPECT_EQ(popup->select_mode(), 1);
  ClassStudentItemFormEx* tile = nullptr;
  for (int i = 0; i < popup->TileCount(); ++i)
    if (popup->TileAt(i)->GetAccount() == "stu2") tile = popup->TileAt(i);
  ASSERT_NE(tile, nullptr);
  QTest::mouseClick(tile, Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
  EXPECT_EQ(window_->goSeatPanel->top_seat().accId, "stu2");
}

// ---- the seated game on a Go board ----

// A duel of the teacher on the bottom seat (black) against a student on the top seat
// (white), started with his clicks: his stone, clicked on his turn, covers the board at once;
// a second click there is refused; the student's stone in turn frees it again.
TEST_F(ClassroomPlayTest, DuelMaskKeepsTheTeacherOffTheBoardUntilTheStudentHasMoved) {
  ASSERT_NO_FATAL_FAILURE(TheTeacherAgainstAStudent());
  ClearToast();
  HisStoneAt(3, 3);
  ASSERT_EQ(StoneColourAt(3, 3), 0) << "his stone on his turn";
  EXPECT_TRUE(window_->boardOperationMask->isVisible()) << "his move on its way leaves the board open";
  HisStoneAt(4, 4);
  EXPECT_EQ(Toast(), QStringLiteral("等待对手操作，还不能操作棋盘哦~"));
  EXPECT_EQ(StoneColourAt(4, 4), -1) << "the locked board placed a stone";

  EchoOwn();
  Hear("3002", {Stone(1, 15, 15)});
  EXPECT_EQ(StoneColourAt(15, 15), 1);
  EXPECT_EQ(window_->Turn(), 0);
  EXPECT_FALSE(window_->boardOperationMask->isVisible());
  EXPECT_EQ(CheckedTool(), 2);
}

// The duel's side to move is one value of the room's: the turn mask over his board, the gate
// that takes a student's move live and a rebuild's judge of a move at its place all read it.
// His stone on its way to the room (its echo not back) is where the board he clicked and the
// room differ: the mask covers his board at once (the student's turn once the room has his
// stone), while the room, which has not taken it, still has black to move, so a white stone
// heard then is out of turn for the gate and for the judge, and a black one of the bottom
// seat would be in turn. Once his stone is back, all three have white to move.
TEST_F(ClassroomPlayTest, TheDuelsSideToMoveIsOneValueForTheMaskTheGateAndTheJudge) {
  ASSERT_NO_FATAL_FAILURE(TheTeacherAgainstAStudent());
  const CommandArgList white = Stone(1, 15, 15).second;
  const CommandArgList black = Stone(0, 16, 16).second;
  const size_t refused = CommandManager::GetInstance()->RefusedPeerCommands();
  HisStoneAt(3, 3);
  ASSERT_EQ(StoneColourAt(3, 3), 0);
  EXPECT_EQ(window_->Turn(), 1);
  EXPECT_TRUE(window_->boardOperationMask->isVisible()) << "the mask does not count his stone on its way";
  EXPECT_EQ(classroom_rules::RoomsSideToMove(), 0);
  EXPECT_FALSE(classroom_rules::TakesReplayedMove(white, 0, {})) << "the judge takes white out of turn";
  EXPECT_TRUE(classroom_rules::TakesReplayedMove(black, 1, {})) << "the judge refuses black in turn";
  Hear("3002", {Stone(1, 15, 15)});
  EXPECT_EQ(StoneColourAt(15, 15), -1) << "the gate took a white stone the room had before his black one";
  EXPECT_EQ(CommandManager::GetInstance()->RefusedPeerCommands(), refused + 1);

  EchoOwn();
  EXPECT_EQ(window_->Turn(), 1);
  EXPECT_EQ(classroom_rules::RoomsSideToMove(), 1);
  EXPECT_TRUE(window_->boardOperationMask->isVisible());
  EXPECT_TRUE(classroom_rules::TakesReplayedMove(white, 0, {}));
  EXPECT_FALSE(classroom_rules::TakesReplayedMove(black, 1, {}));
  Hear("3002", {Stone(1, 15, 15)});
  EXPECT_EQ(StoneColourAt(15, 15), 1);
  EXPECT_EQ(window_->Turn(), 0);
  EXPECT_FALSE(window_->boardOperationMask->isVisible());
}

// A teacher's click is never lost to an echo. After a cut the stone the cut swallowed is
// sent again, and its echo may come back while the teacher clicks, its stone still flying
// when the button is let go, or while the board waits to tell the click from a double
// click (300 ms): the click still places its stone and sends it, as it does when the echo
// was back before the click.
// A stone still flying to its point lies over the board: the teacher's click on the point
// under it reaches the board, never the flying picture.
TEST_F(ClassroomPlayTest, AClickUnderAStoneInFlightReachesTheBoard) {
  InstallBoardLogRules();
  ChessCommandManager::InstallAsBoardLog();
  ASSERT_NO_FATAL_FAILURE(StartWithTheBlackTool());
  // The teacher's stone sent again after a cut comes back and flies to its point.
  window_->SlotDataChannelRevMsgCb(HisStoneSentAgain());
  QCoreApplication::sendPostedEvents();
  // Most of the way there, the stone lies over a point next to its own.
  GoButton* flying = nullptr;
  for (QPropertyAnimation* a : window_->findChildren<QPropertyAnimation*>()) {
    if (a->state() != QAbstractAnimation::Running) continue;
    a->setCurrentTime(a->duration() * 9 / 10);
    flying = qobject_cast<GoButton*>(a->targetObject());
  }
  ASSERT_NE(flying, nullptr) << "no stone flies";
  ASSERT_TRUE(flying->isVisible());
  const QPoint centre = flying->geometry().center();
  int column = -1, row = -1, best = 1 << 30;
  for (int c = 0; c < 19; ++c)
    for (int r = 0; r < 19; ++r) {
      const int d = (GoPoint(c, r) - centre).manhattanLength();
      if (d < best && !(c == 15 && r == 15)) best = d, column = c, row = r;
    }
  ASSERT_TRUE(flying->geometry().contains(GoPoint(column, row)));
  // Where the click's press goes: to what lies over the board for it (its drawing layer
  // over the board), never to the flying picture. While the stone flies, the board itself
  // waits for the flight before it takes a new stone.
  struct Presses : QObject {
    QObject* flying = nullptr;
    int toFlying = 0, toOthers = 0;
    bool eventFilter(QObject* receiver, QEvent* event) override {
      if (event->type() == QEvent::MouseButtonPress && receiver->isWidgetType())
        ++(receiver == flying ? toFlying : toOthers);
      return false;
    }
  } presses;
  presses.flying = flying;
  qApp->installEventFilter(&presses);
  Click(GoPoint(column, row));
  qApp->removeEventFilter(&presses);
  EXPECT_EQ(presses.toFlying, 0) << "the flying stone took the press meant for the board";
  EXPECT_GE(presses.toOthers, 1);
  LandFlights();
  EXPECT_EQ(StoneColourAt(15, 15), 0);
}

TEST_F(ClassroomPlayTest, AnEchoDuringAClickLeavesTheTeachersStoneToTheClick) {
  InstallBoardLogRules();
  ChessCommandManager::InstallAsBoardLog();
  enum When { kBeforeThePress, kBeforeTheRelease, kInsideTheWait };
  const struct {
    const char* name;
    When when;
  } cases[] = {{"the echo back before the click", kBeforeThePress},
               {"the echo between press and release", kBeforeTheRelease},
               {"the echo inside the wait", kInsideTheWait}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(StartWithTheBlackTool());
    // The stone sent again after the cut, as the room's socket gives it back.
    const std::string sentAgain = HisStoneSentAgain();
    auto echo = [this, sentAgain] {
      window_->SlotDataChannelRevMsgCb(sentAgain);
      QCoreApplication::sendPostedEvents();
    };
    auto later = [this](int ms) {
      clock_.Advance(nbase::TimeDelta::FromMilliseconds(ms));
      QCoreApplication::sendPostedEvents();
    };
    if (c.when == kBeforeThePress) {
      echo();
      later(300);
      LandFlights();
    }
    QTest::mousePress(window_->windowHandle(), Qt::LeftButton, Qt::NoModifier, GoPoint(3, 3));
    later(60);
    if (c.when == kBeforeTheRelease) echo();
    later(60);
    QTest::mouseRelease(window_->windowHandle(), Qt::LeftButton, Qt::NoModifier, GoPoint(3, 3));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(StoneColourAt(3, 3), -1) << "a click waits for a second one";
    later(60);
    if (c.when == kInsideTheWait) echo();
    later(300);
    LandFlights();
    later(300);
    EXPECT_EQ(StoneColourAt(3, 3), 0);
    EXPECT_EQ(StoneColourAt(15, 15), 0);
    bool sent = false;
    for (const LessonCommand& command : TakeSent())
      sent |= command.code == 46 && command.args.size() == 5 && command.args[3].intValue == 3 &&
              command.args[4].intValue == 3;
    EXPECT_TRUE(sent) << "the click's stone was not sent";
    delete window_;
    window_ = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ChessCommandManager::GetInstance()->Clear();
  }
}

TEST_F(ClassroomPlayTest, APressOnABoardTwoStudentsHoldAsksToCancelThem) {
  ASSERT_NO_FATAL_FAILURE(SeatedGoLesson());
  ASSERT_NO_FATAL_FAILURE(StartTheDuel());
  Click(GoPoint(3, 3));
  EXPECT_TRUE(BoxShows(QStringLiteral("请先取消学生操作")));
  ClearToast();
  // The title area only starts a drag of the window.
  Click(QPoint(400, 30));
  EXPECT_EQ(Toast(), QString());
}

// A student's move that reaches the window while the lesson syncs leaves the stones, and so
// the turn: the side to move is the room's, which the move did not change on the board.
// After the sync a move the board takes passes the turn, one it refuses (the point taken)
// does not.
TEST_F(ClassroomPlayTest, AStudentMoveDuringTheSyncLeavesTheStonesAndTheTurn) {
  InstallBoardLogRules();
  ChessCommandManager::InstallAsBoardLog();
  Open(kGo);
  // The entry's sync replays a duel's board into the log.
  ChessCommandManager* log = ChessCommandManager::GetInstance();
  log->AddCommand(40, {I(2)}, true);
  log->AddCommand(67, {I(2), T("第1局"), I(1), T("{\"layout\":0,\"layoutIndex\":-1,\"order\":0,\"role\":3}")},
                  true);
  ASSERT_TRUE(window_->IsSyncing());
  StudentMove(0, -1, -1, 4, 4);
  EXPECT_EQ(StoneColourAt(4, 4), -1);
  EXPECT_EQ(window_->Turn(), 0);

  Synced();
  ASSERT_FALSE(window_->IsSyncing());
  ASSERT_EQ(window_->SeatedGameRunning(), 1);
  StudentMove(0, -1, -1, 4, 4);
  LandFlights();
  EXPECT_EQ(StoneColourAt(4, 4), 0);
  EXPECT_EQ(window_->Turn(), 1);
  StudentMove(1, -1, -1, 4, 4);
  EXPECT_EQ(window_->Turn(), 1);
}

// The program's own style sheet while it lives: what a test lays out and draws with it is
// what the teacher sees.
class ProgramStyle {
 public:
  ProgramStyle() : before_(qApp->styleSheet()) {
    InitUiResources();
    QFile sheet(kDefaultStyleSheet);
    if (sheet.open(QIODevice::ReadOnly)) qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
  }
  ~ProgramStyle() { qApp->setStyleSheet(before_); }

 private:
  const QString before_;
};

// A duel started and ended with the seat panel's buttons gives the teacher his stone tool
// back, the stone he holds lying by its bowl, as large as the board's lines make it: it
// never covers the swap button, whatever the screen's scale (the binary runs at two as
// well).
class StoneAfterADuelTest : public ClassroomPlayTest, public ::testing::WithParamInterface<int> {
 protected:
  // Two students seated from the popup, a duel started with the start button and the new
  // board's dialog, and ended with the same button: the stones the teacher holds again.
  std::vector<GoButton*> DuelStartedAndEnded() {
    Put({Member("stu1", 11, L"小明"), Member("stu2", 12, L"小红")});
    Open(kGo, GetParam());
    Synced();
    Started();
    ClassroomLeftBasketFormEx* panel = window_->goSeatPanel;
    SeatFromThePopup(true, "stu1");
    SeatFromThePopup(false, "stu2");
    EXPECT_EQ(panel->seat_count(), 2);
    window_->studentSelectPopup->hide();
    QTest::mouseClick(panel->start_button(), Qt::LeftButton);
    CreateChessBoardDialog* dialog = nullptr;
    for (auto* shown : window_->findChildren<CreateChessBoardDialog*>())
      if (shown->isVisible()) dialog = shown;
    if (!dialog) {
      ADD_FAILURE() << "no new board's dialog";
      return {};
    }
    QTest::mouseClick(dialog->createButton(), Qt::LeftButton);
    LandFlights();
    EXPECT_EQ(panel->start_button()->objectName(), "btn_overchess") << "the duel runs";
    QTest::mouseClick(panel->start_button(), Qt::LeftButton);
    LandFlights();
    EXPECT_EQ(panel->start_button()->objectName(), "btn_startchess") << "the duel is over";
    std::vector<GoButton*> stones;
    for (GoButton* stone : window_->findChildren<GoButton*>())
      if (stone->isVisible() && stone->parentWidget() == window_) stones.push_back(stone);
    EXPECT_FALSE(stones.empty()) << "the teacher holds a stone again";
    return stones;
  }
};

TEST_P(StoneAfterADuelTest, TheStoneHeldAfterADuelLeavesTheSwapButtonFree) {
  const ProgramStyle style;
  const std::vector<GoButton*> stones = DuelStartedAndEnded();
  if (GetParam() == 19) drawn_picture::Shot(window_, QStringLiteral("classroom-duel-over"));
  ClassroomLeftBasketFormEx* panel = window_->goSeatPanel;
  QPushButton* swap = panel->swap_button();
  ASSERT_TRUE(swap->isVisible());
  const QRect swapArea(swap->mapTo(window_, QPoint(0, 0)), swap->size());
  for (GoButton* stone : stones) {
    EXPECT_FALSE(stone->geometry().intersects(swapArea))
        << "a stone at " << stone->geometry().x() << "," << stone->geometry().y() << " "
        << stone->width() << "x" << stone->height() << " covers the swap button at "
        << swapArea.x() << "," << swapArea.y() << " " << swapArea.width() << "x"
        << swapArea.height();
  }
  // The button still lies between the bowls it swaps.
  const QRect top(panel->bowl(true)->mapTo(window_, QPoint(0, 0)), panel->bowl(true)->size());
  const QRect bottom(panel->bowl(false)->mapTo(window_, QPoint(0, 0)), panel->bowl(false)->size());
  EXPECT_LT(swapArea.top(), top.bottom());
  EXPECT_GT(swapArea.bottom(), bottom.top());
}

// The stone he holds is its vector picture drawn at the pixels it covers on the screen,
// as every stone of the board's look (the binary runs at a scale of two as well, where a
// picture of the stone's own size would be stretched).
TEST_P(StoneAfterADuelTest, TheStoneHeldIsDrawnAtTheScreensDensity) {
  for (GoButton* stone : DuelStartedAndEnded()) {
    ASSERT_TRUE(stone->picturePath().endsWith(".svg")) << stone->picturePath().toStdString();
    const double distance = drawn_picture::DistanceFromVector(stone, stone->picturePath());
    EXPECT_GE(distance, 0.0);
    EXPECT_LT(distance, 0.25) << stone->picturePath().toStdString() << " at "
                             << stone->devicePixelRatioF() << " pixels to the point";
  }
}

INSTANTIATE_TEST_SUITE_P(BoardLines, StoneAfterADuelTest, ::testing::Values(9, 13, 19));

// The heads of the seats and of the selection popup's tiles are composed at the screen's
// density: a picture of the head's own size would be stretched there, its edges jagged
// (the binary runs at a scale of two as well).
TEST_F(ClassroomPlayTest, HeadsAreComposedAtTheScreensDensity) {
  const ProgramStyle style;
  Put({Member("stu1", 11, L"小明"), Member("stu2", 12, L"小红")});
  Open(kGo);
  Synced();
  Started();
  SeatFromThePopup(true, "stu1");
  ClassroomStuSelectFormEx* popup = window_->studentSelectPopup;
  QTest::mouseClick(window_->goSeatPanel->add_button(false), Qt::LeftButton);
  ASSERT_TRUE(popup->isVisible());
  QList<CustomHeadFormEx*> heads = window_->findChildren<CustomHeadFormEx*>();
  heads += popup->findChildren<CustomHeadFormEx*>();
  int shown = 0;
  for (CustomHeadFormEx* head : heads) {
    if (!head->isVisible()) continue;
    ++shown;
    head->grab();  // painted as it is drawn on the screen
    const QPixmap picture = head->head_label()->pixmap(Qt::ReturnByValue);
    const qreal ratio = head->devicePixelRatioF();
    EXPECT_EQ(picture.devicePixelRatioF(), ratio);
    EXPECT_EQ(picture.size(), head->head_label()->size() * ratio);
  }
  EXPECT_GE(shown, 3) << "the top seat's head and two tiles'";
  drawn_picture::Shot(window_, QStringLiteral("classroom-heads"));
}

TEST_F(ClassroomPlayTest, PauseCoversTheBoardAndOtherStatesChangeNothing) {
  Open(kGo);
  Synced();
  Started();
  // The seat panel sends the game's command, then tells the window, which shows the room's
  // game as the command leaves it.
  auto panelSays = [this](int state) {
    CommandManager::GetInstance()->SendCommand(65, {CommandArg::Int(state)}, false);
    emit window_->goSeatPanel->SignalClassPlayPauseOrContinue(state);
  };
  emit window_->goSeatPanel->SignalClassPlayPauseOrContinue(2);
  EXPECT_FALSE(window_->pauseOverlay->isVisible());
  panelSays(0);
  ASSERT_TRUE(window_->pauseOverlay->isVisible());
  ClearToast();
  Click(GoPoint(5, 5));
  EXPECT_EQ(Toast(), QStringLiteral("您已经暂停操作，请点击结束对弈或者继续对弈~"));
  EXPECT_EQ(StoneColourAt(5, 5), -1);
  panelSays(1);
  EXPECT_FALSE(window_->pauseOverlay->isVisible());
}

TEST_F(ClassroomPlayTest, OnlyTheTeachersAutoTakeSwitchSendsTheCommand) {
  Open(kGo);
  Synced();
  Started();
  CreateResult teaching;
  teaching.mode = 0;
  window_->ApplyPlayState(teaching, true, false);
  ASSERT_TRUE(window_->autoTakeCheck->isVisible());
  EXPECT_TRUE(window_->autoTakeCheck->isChecked());
  EXPECT_EQ(SentCodes(), std::vector<int>{});
  QTest::mouseClick(window_->autoTakeCheck, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_FALSE(window_->autoTakeCheck->isChecked());
  const std::vector<LessonCommand> sent = TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].code, 74);
  EXPECT_EQ(sent[0].args[0].intValue, 0);
  EXPECT_FALSE(window_->goBoard->IsAutoTake());
  EXPECT_EQ(Toast(), QStringLiteral("您已关闭自动提子功能"));
}

// A step he clicks redraws the board while his click waits for a second one: his next click
// is his own (its release once went to hide a stone the redrawn board never lifted, and
// the click after it then put that stone down with whatever tool he had picked meanwhile).
TEST_F(ClassroomPlayTest, ABoardRedrawnWhileHisClickWaitsLeavesHisNextClickHis) {
  ASSERT_NO_FATAL_FAILURE(TwoStonesOfHisBack());
  auto settle = [this] { SettleTheClick(); };
  auto stoneAt = [this](int column, int row) { StoneByClick(column, row); };
  QPushButton* backOne = window_->goSeatPanel->replay_button(2);
  ASSERT_TRUE(backOne->isVisible() && backOne->isEnabled());
  Click(GoPoint(5, 5));
  QTest::mouseClick(backOne, Qt::LeftButton);  // inside the click's wait
  ASSERT_NO_FATAL_FAILURE(settle());
  ASSERT_NO_FATAL_FAILURE(stoneAt(6, 6));
  // (and a click with the white tool picked inside its wait)
  Click(GoPoint(7, 7));
  QTest::mouseClick(window_->toolBar->tool_group()->button(3), Qt::LeftButton);
  ASSERT_NO_FATAL_FAILURE(settle());
  std::vector<std::string> sent;
  for (const LessonCommand& command : TakeSent())
    if (command.code == 46 && command.args.size() == 5)
      sent.push_back((command.args[0].intValue == 1 ? "w" : "b") + std::to_string(command.args[3].intValue) + "," +
                     std::to_string(command.args[4].intValue));
  EXPECT_EQ(sent, (std::vector<std::string>{"b5,5", "b6,6", "b7,7"}));
  EchoOwn();
  ASSERT_NO_FATAL_FAILURE(settle());
  EXPECT_EQ(StoneColourAt(6, 6), 0);
  EXPECT_EQ(StoneColourAt(7, 7), 0);
}

// A board command clicked while his stone click waits for a second click comes after
// the stone, in the room as on his board, and the board he then sees is the room's log.
TEST_F(ClassroomPlayTest, ABoardCommandClickedWhileHisStoneWaitsGoesAfterTheStone) {
  struct Case {
    const char* name;
    int code;
    std::function<QAbstractButton*(PlayWindow*)> button;
    std::set<std::pair<int, int>> shown;  // at the end
  };
  const std::vector<Case> cases = {
      {"back one", 70, [](PlayWindow* w) { return w->goSeatPanel->replay_button(2); },
       {{3, 3}, {4, 4}, {6, 6}}},
      {"automatic capture", 74, [](PlayWindow* w) { return w->autoTakeCheck; },
       {{3, 3}, {4, 4}, {5, 5}, {6, 6}}},
      {"clear", 59, [](PlayWindow* w) { return w->toolBar->tool_group()->button(13); }, {{6, 6}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    delete window_;
    window_ = nullptr;
    ASSERT_NO_FATAL_FAILURE(TwoStonesOfHisBack());
    auto settle = [this] { SettleTheClick(); };
    auto stoneAt = [this](int column, int row) { StoneByClick(column, row); };
    QAbstractButton* button = c.button(window_);
    ASSERT_TRUE(button && button->isVisible() && button->isEnabled());
    Click(GoPoint(5, 5));
    QTest::mouseClick(button, Qt::LeftButton);  // inside the click's wait
    ASSERT_NO_FATAL_FAILURE(settle());
    std::vector<int> codes;
    for (const LessonCommand& command : TakeSent())
      if (command.code == 46 || command.code == c.code) codes.push_back(command.code);
    EXPECT_EQ(codes, (std::vector<int>{46, c.code}));
    EchoOwn();
    ASSERT_NO_FATAL_FAILURE(stoneAt(6, 6));
    EchoOwn();
    ASSERT_NO_FATAL_FAILURE(settle());
    ChessCommandManager* log = ChessCommandManager::GetInstance();
    ChessInfoVector logged;
    ChessCommandManager::ReplayGoCommands(*log->FindBoard(log->GetCurrentKind()), &logged);
    std::set<std::pair<int, int>> inLog, shown;
    for (const ChessInfo& stone : logged) inLog.insert({stone.x, stone.y});
    for (int column = 0; column < 19; ++column)
      for (int row = 0; row < 19; ++row)
        if (StoneColourAt(column, row) >= 0) shown.insert({column, row});
    EXPECT_EQ(shown, inLog);
    EXPECT_EQ(shown, c.shown);
  }
}

TEST_F(ClassroomPlayTest, ASecondStepBeforeTheFirstIsRecordedSendsNothing) {
  Open(kGo);
  Synced();
  Started();
  ChessCommandManager::GetInstance()->AddCommand(40, {CommandArg::Int(2)}, false);
  for (int i = 0; i < 3; ++i) StudentMove(i % 2, -1, -1, i, 0);
  ASSERT_NE(ChessCommandManager::GetInstance()->GetCurrentBoardSerial(), -1);
  TakeSent();
  emit window_->goSeatPanel->SignalChessMoveBackForward(1, 1);
  emit window_->goSeatPanel->SignalChessMoveBackForward(1, 1);
  const std::vector<LessonCommand> sent = TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].code, 70);
  EXPECT_EQ(sent[0].args[0].intValue, 1);
  EXPECT_EQ(sent[0].args[1].intValue, 1);
}

// ---- chess ----

TEST_F(ClassroomPlayTest, AStudentsChessMovesFlyOneAtATimeInArrivalOrder) {
  Open(kChess);
  window_->chessBoard->ResetBoard(false, true);
  Synced();
  Started();
  StudentMove(10, 4, 1, 4, 3);  // e7-e5 flies
  ASSERT_TRUE(window_->chessStudentAnimating);
  StudentMove(10, 3, 1, 3, 3);  // d7-d5 waits
  EXPECT_EQ(window_->queuedChessMoves.size(), 1u);
  EXPECT_EQ(window_->chessBoard->PieceAtCell(3, 3), nullptr);
  LandFlights();
  EXPECT_FALSE(window_->chessStudentAnimating);
  EXPECT_TRUE(window_->queuedChessMoves.empty());
  ASSERT_NE(window_->chessBoard->PieceAtCell(4, 3), nullptr);
  ASSERT_NE(window_->chessBoard->PieceAtCell(3, 3), nullptr);
  EXPECT_EQ(window_->chessBoard->PieceAtCell(3, 3)->colour, 2);
}

TEST_F(ClassroomPlayTest, AStudentsPieceFromTheBasketFliesAsTheRolesSideAndKind) {
  Open(kChess);
  window_->chessBoard->ResetBoard(false, true);
  window_->chessBoard->ClearBoard();
  Synced();
  Started();
  // Role 13: the black (side 2) bishop, kind 12.
  StudentMove(13, -1, -1, 4, 3);
  ChessButton* flying = nullptr;
  for (ChessButton* p : window_->findChildren<ChessButton*>(QString(), Qt::FindDirectChildrenOnly))
    if (p->isVisible()) flying = p;
  ASSERT_NE(flying, nullptr);
  EXPECT_EQ(flying->kind, 12);
  EXPECT_EQ(flying->colour, 2);
  LandFlights();
  ASSERT_NE(window_->chessBoard->PieceAtCell(4, 3), nullptr);
}


// The teacher moves a piece and, within the board's double-click time, loads a manual: the
// move goes to the board it was made on, and reaches the room ahead of the load. (Left to
// its timer, the click acted on the manual's board after the load had gone out.)
TEST_F(ClassroomPlayTest, AChessMoveClickedJustBeforeALoadGoesAheadOfTheLoad) {
  InstallBoardLogRules();
  ChessCommandManager::InstallAsBoardLog();
  Open(kChess);
  // What the join sets: the room's command version, which the load asks for.
  CommandManager::GetInstance()->SetPeerExchangeVersion(14);
  ChessBoard* board = window_->chessBoard;
  board->ResetBoard(false, true);
  Synced();
  Started();
  TakeSent();
  ChessButton* pawn = board->PieceAtCell(4, 6);  // e2
  ASSERT_NE(pawn, nullptr);
  auto cellPoint = [&](int column, int row) {
    const QPoint corner = board->GridToPoint(column, row);
    return board->mapTo(window_, corner + QPoint(pawn->width() / 2, pawn->height() / 2));
  };
  // The pawn picked up: the board's timer acts on the click once no second one came.
  Click(cellPoint(4, 6));
  clock_.Advance(nbase::TimeDelta::FromMilliseconds(400));
  ASSERT_TRUE(QTest::qWaitFor([&] { return board->SelectedPiece() == pawn; }, 5000));
  TakeSent();
  // e2-e4 clicked, and the manual loaded at once.
  Click(cellPoint(4, 4));
  SetManualLoadDialogOpener([](bool, ManualLoadedCallback done, QWidget*) {
    done(L"谱", "manual_key", 0, 1, 1);
  });
  auto* load = window_->findChild<QAbstractButton*>("btn_loadchess");
  ASSERT_NE(load, nullptr);
  QTest::mouseClick(load, Qt::LeftButton);
  SetManualLoadDialogOpener(nullptr);
  LandFlights();
  clock_.Advance(nbase::TimeDelta::FromMilliseconds(400));
  QCoreApplication::processEvents();
  const std::vector<int> codes = SentCodes();
  const auto move = std::find(codes.begin(), codes.end(), 46);
  const auto manual = std::find(codes.begin(), codes.end(), 71);
  ASSERT_NE(move, codes.end()) << ::testing::PrintToString(codes);
  ASSERT_NE(manual, codes.end()) << ::testing::PrintToString(codes);
  EXPECT_LT(move, manual) << "the move reached the room ahead of the load: " << ::testing::PrintToString(codes);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 46), 1) << ::testing::PrintToString(codes);
}

}  // namespace
