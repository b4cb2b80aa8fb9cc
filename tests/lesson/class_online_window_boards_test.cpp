// The lesson window's boards, manuals, courseware tabs and tools, over the real
// command store, board log, boards and side forms, with the task threads on a
// hand-moved clock.

#include <gtest/gtest.h>

#include <cstdlib>

#include <QCoreApplication>
#include <QDir>
#include <QFrame>
#include <QLineEdit>
#include <QAbstractButton>
#include <QButtonGroup>
#include <QCursor>
#include <QMouseEvent>
#include <QPixmap>
#include <QTest>
#include <QPropertyAnimation>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "base/base_thread_manager.h"
#include "base/time.h"
#include "command/chess_command_manager.h"
#include "command/command_manager.h"
#include "command/lesson_command_store.h"
#include "common/app_data_folder.h"
#include "common/global_setting.h"
#include "courseware/o2o_courseware_form_ex.h"
#include "courseware/whiteboard/draw_board.h"
#include "courseware/whiteboard/paint_widget.h"
#include "game/base_mark_form.h"
#include "game/chess_board.h"
#include "game/chess_button.h"
#include "game/class_online_go_board_form_ex.h"
#include "game/go_button.h"
#include "lesson/class_online_window.h"
#include "lesson/forms/board_log_rules.h"
#include "lesson/forms/chess_basket_form_ex.h"
#include "lesson/forms/class_online_left_basket_form_ex.h"
#include "lesson/forms/class_online_tool_bar_form_ex.h"
#include "lesson/forms/go_auto_take_helper.h"
#include "login/login_user_info.h"
#include "records/ui/chess_setting_dialog.h"
#include "records/ui/create_chess_board_dialog.h"
#include "support/test_env.h"
#include "ui/s_toast.h"

namespace {

// Subject numbers as they come with a call; they decide whether the window builds its Go or its
// chess boards.
constexpr int kGo = 1047;
constexpr int kChess = 1048;
// Larger than 32 bits on purpose of the checks below: mark commands carry it as text, and a
// shortened number would not match.
constexpr int64_t kTeacherId = 1234567890123;

struct Sent {
  int code;
  CommandArgList args;
};

// Builds the argument list of a command that has integers only, the form in which most expected
// commands are compared.
CommandArgList Ints(std::initializer_list<int32_t> values) {
  CommandArgList args;
  for (int32_t v : values) args.push_back(CommandArg::Int(v));
  return args;
}

class LessonBoardsTest : public ::testing::Test {
 protected:
  // The hand-moved clock is installed before the threads start, so their delayed tasks are timed
  // by it from the beginning. The stores and rule hooks must be in place before a test opens a
  // window, because the window sends and records through them.
  void SetUp() override {
    nbase::TimeTicks::SetClockForTesting(&clock_);
    threads_.StartThreads();
    CommandManagerServices services;
    services.userId = [] { return kTeacherId; };
    InstallLessonCommandStore(services);
    InstallBoardLogRules();
    GoAutoTakeHelper::InstallBoardHooks();
    ChessCommandManager::InstallAsBoardLog();
    LoginUserInfo::GetInstance()->userId = kTeacherId;
    LoginUserInfo::GetInstance()->SetPortraitUrl("https://img.test/teacher.png");
  }
  // The window goes first, while the managers it uses still exist. The threads stop before the
  // clock is taken back, since they read it until then, and clearing the shared managers keeps
  // commands and boards out of the next test.
  void TearDown() override {
    window_.reset();
    CommandManager::GetInstance()->StopTimers();
    CommandManager::GetInstance()->Reset();
    ChessCommandManager::GetInstance()->Clear();
    UninstallLessonCommandStore();
    threads_.StopThreads();
    nbase::TimeTicks::SetClockForTesting(nullptr);
  }

  // A lesson window of the subject, started: covers down, boards taking input.
  // A chess call carries the board kind 3, which is no Go size.
  ClassOnlineWindow* Open(int subject, int road_type = -1) {
    // Go kinds 0, 1 and 2 stand for 9, 13 and 19 lines. Without a kind given, a Go lesson gets 19
    // lines.
    One2OneCallInfo call;
    call.subject_id = subject;
    call.chess_board_type = road_type >= 0 ? road_type : subject == kChess ? 3 : 2;
    call.scholar_name = "王老师";
    call.parent_name = "小明";
    call.peer_head_url = "https://img.test/student.png";
    call.channel_name = "lesson-1";
    // The new window is built before reset() deletes the old one, so both exist for a moment when
    // a test opens a second lesson.
    window_.reset(new ClassOnlineWindow(subject, call));
    window_->InitWindow();
    window_->resize(1024, 589);
    window_->show();
    // What an accepted start does to the board, without the request and its timers.
    window_->FreeBoardsForTeaching();
    // Drops what opening the window has queued, so that a test sees only the commands of its own
    // actions.
    TakeSent();
    return window_.get();
  }

  // The commands queued for sending since the last call.
  std::vector<Sent> TakeSent() {
    // The pending data is not consumed by reading; it keeps growing. mark_ remembers how far the
    // last call read, so only newer frames are parsed, and last_frames_ keeps their raw bytes for
    // Echo.
    const std::string pending = CommandManager::GetInstance()->GetPendingSend();
    LessonCommandList commands;
    EXPECT_TRUE(ParseFrameBytes(pending.substr(mark_), &commands));
    last_frames_ = pending.substr(mark_);
    mark_ = pending.size();
    std::vector<Sent> sent;
    for (const LessonCommand& c : commands) sent.push_back({c.code, c.args});
    return sent;
  }
  std::vector<int> SentCodes() {
    std::vector<int> codes;
    for (const Sent& s : TakeSent()) codes.push_back(s.code);
    return codes;
  }
  // The channel brings own frames back, as it does every own message.
  void Echo(const std::string& frames) {
    // The first argument 0 marks the message as the teacher's own; messages of the student use 1.
    CommandManager::GetInstance()->ParseReceivedData(
        0, EncodeMessage(frames, kTransportBase64, kTeacherId));
  }
  // A board operation of the student, as the command store reports it.
  void PeerMove(int code, int a, int b, int c, int d, int e) {
    // Parameter 2 is the stone colour or piece code, 3 and 4 are the point left and 5 and 6 the
    // point reached. A pair of -1 means off the board: (1, -1, -1, 3, 3) brings a white stone from
    // the bowl to (3, 3).
    ChessCmdInfo info;
    info.code = code;
    info.param2 = a;
    info.param3 = b;
    info.param4 = c;
    info.param5 = d;
    info.param6 = e;
    window_->OnReceiveStuMoveChess(info);
  }
  // Moves the clock, lets task thread 3 run what fell due and the UI thread
  // take the rest.
  void Advance(nbase::TimeDelta delta) {
    // Posts a marker task due at the same moment as the step, moves the clock and waits until the
    // marker has run, which shows that the thread has reached this time. The flag is shared, so
    // the task can still write it if an assertion leaves the function early.
    auto ran = std::make_shared<std::atomic<bool>>(false);
    ASSERT_TRUE(PostDelayedTask(
        kThreadUiHelper, [ran] { *ran = true; }, delta));
    clock_.Advance(delta);
    ASSERT_TRUE(testenv::SpinUntil([ran] { return ran->load(); }));
    // Tasks may hand their results to the UI thread as posted events; these are delivered before
    // the caller checks anything.
    QCoreApplication::sendPostedEvents();
  }
  static std::string Toast() { return SToast::Instance()->message().toStdString(); }
  static void ClearToast() { SToast::Instance()->setMessageVDuration(QString(), 1); }
  static void Finish(QPropertyAnimation* animation) {
    // Jumping to the full duration ends the animation at once and runs whatever is tied to its
    // end, without waiting in real time.
    animation->setCurrentTime(animation->duration());
  }

  // The clock is declared before the threads and the window, so it is destroyed after both of
  // them.
  nbase::ManualTickClock clock_;
  BaseThreadManager threads_;
  std::unique_ptr<ClassOnlineWindow> window_;
  size_t mark_ = 0;
  std::string last_frames_;
};

// ---- board set, options, canvas
// ---------------------------------------------------------

TEST_F(LessonBoardsTest, BuildsTheBoardSetOfTheSubject) {
  // Kind 1 gives 13 lines. The four loose stones serve moves in flight, so they exist from the
  // start but stay hidden until one is needed.
  ClassOnlineWindow* w = Open(kGo, 1);
  ASSERT_NE(w->go_board_form_, nullptr);
  EXPECT_EQ(w->go_board_form_->geometry(), QRect(211, 68, 516, 518));
  EXPECT_EQ(w->go_board_form_->boardSize(), 13);
  EXPECT_EQ(w->go_basket_form_->geometry(), QRect(0, 65, 205, 520));
  ASSERT_NE(w->go_mark_form_, nullptr);
  ASSERT_NE(w->draw_board_go_, nullptr);
  EXPECT_EQ(w->draw_board_go_->geometry(), QRect(211, 68, 516, 518));
  EXPECT_EQ(w->chess_board_, nullptr);
  EXPECT_EQ(w->draw_board_chess_, nullptr);
  for (GoButton* stone :
       {w->go_move_btn_, w->go_move_btn2_, w->go_play_btn_, w->go_stu_play_btn_}) {
    ASSERT_NE(stone, nullptr);
    EXPECT_TRUE(stone->isHidden());
  }

  // An unknown Go size: everything but the board form.
  Open(kGo, 7);
  EXPECT_EQ(window_->go_board_form_, nullptr);
  EXPECT_NE(window_->go_basket_form_, nullptr);
  EXPECT_NE(window_->go_mark_form_, nullptr);
  EXPECT_NE(window_->draw_board_go_, nullptr);
  // With no board form, the hit test has to answer false instead of using the null pointer.
  EXPECT_FALSE(window_->IsPointOnBoard(300, 300));

  Open(kChess);
  ASSERT_NE(window_->chess_board_, nullptr);
  EXPECT_EQ(window_->chess_board_->geometry(), QRect(211, 68, 516, 518));
  EXPECT_NE(window_->chess_basket_form_, nullptr);
  EXPECT_NE(window_->chess_mark_form_, nullptr);
  EXPECT_NE(window_->draw_board_chess_, nullptr);
  EXPECT_EQ(window_->chess_move_btn_->size(), QSize(66, 84));
  EXPECT_EQ(window_->go_board_form_, nullptr);
}

TEST_F(LessonBoardsTest, CanvasStrokesBecomeLessonCommands) {
  ClassOnlineWindow* w = Open(kGo);
  // Operations 1 to 3 keep their number and 7 to 9 become 43 to 45. The others tried here,
  // including 0, fall back to code 1.
  const struct {
    int operation;
    int code;
  } cases[] = {{1, 1}, {2, 2}, {3, 3}, {4, 1}, {5, 1}, {6, 1}, {7, 43}, {8, 44}, {9, 45}, {0, 1}};
  for (const auto& c : cases) {
    w->OnBoardCanvasStroke(c.operation, 0.25, 0.75);
    const std::vector<Sent> sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u) << c.operation;
    EXPECT_EQ(sent[0].code, c.code) << c.operation;
    // 0.25 and 0.75 have exact binary forms, so the floats can be compared for equality after
    // their way through the frame.
    EXPECT_EQ(sent[0].args, (CommandArgList{CommandArg::Float(0.25f), CommandArg::Float(0.75f)}));
  }
}

TEST_F(LessonBoardsTest, PenAndEraserDriveTheCanvasAndLockTheStones) {
  ClassOnlineWindow* w = Open(kGo);
  // Tool 11 is the pen and tool 12 the eraser. Drawing and placing stones exclude each other:
  // while the pen is on, the canvas draws and the board refuses moves, and switching it off
  // reverses both.
  w->SlotToolBtnsClickChoose(11);
  EXPECT_TRUE(w->hand_draw_on_);
  EXPECT_TRUE(w->go_board_form_->operationForbidden());
  EXPECT_TRUE(w->draw_board_go_->GetLayer()->IsDrawEnabled());
  w->SlotToolBtnsClickReset(11);
  EXPECT_FALSE(w->hand_draw_on_);
  EXPECT_FALSE(w->go_board_form_->operationForbidden());
  EXPECT_FALSE(w->draw_board_go_->GetLayer()->IsDrawEnabled());

  Open(kChess);
  window_->SlotToolBtnsClickChoose(12);
  EXPECT_TRUE(window_->erase_on_);
  EXPECT_FALSE(window_->chess_basket_form_->pieces_hidden())
      << "the next basket press leaves the eraser";
  window_->SlotToolBtnsClickReset(12);
  EXPECT_FALSE(window_->erase_on_);
  EXPECT_TRUE(window_->chess_basket_form_->pieces_hidden())
      << "with the eraser off the pieces are usable";
}

TEST_F(LessonBoardsTest, BoardKindCommandResizesTheStonesOnly) {
  ClassOnlineWindow* w = Open(kGo, 2);
  // Kind 0 is 9 lines. Command 40 changes the size used for loose stones at once but leaves the
  // grid at 19.
  w->OnReceiveChangeBoardType(0, 0);
  EXPECT_EQ(w->board_size_, 9);
  EXPECT_EQ(w->go_move_btn_->GetBoardSize(), 9);
  EXPECT_EQ(w->go_play_btn_->GetBoardSize(), 9);
  EXPECT_EQ(w->go_board_form_->boardSize(), 19) << "the grid changes with the next board";

  Open(kChess);
  window_->OnReceiveChangeBoardType(1, 0);
  // A chess window has no line count, so its size stays 0 whatever kind arrives.
  EXPECT_EQ(window_->board_size_, 0);
}

// Board kinds that no board has, from the peer, as a change (40) or a new board (52):
// the Go board keeps its 19 lines and the stones their size; a known kind still applies.
TEST_F(LessonBoardsTest, PeerBoardKindsThatNoBoardHasAreIgnored) {
  ClassOnlineWindow* w = Open(kGo, 2);
  // Sends the kind through the real decoding path as a message of the student, so the check covers
  // the command store as well as the window.
  auto receive = [](int code, int kind) {
    std::string frame;
    EncodeFrame(code, Ints({kind}), &frame);
    CommandManager::GetInstance()->ParseReceivedData(
        1, EncodeMessage(frame, kTransportBase64, 0));
  };
  // Kind 3 is valid for chess but is no Go size; the others lie outside the known kinds on either
  // side. Each is tried both as a change and as a new board.
  for (int kind : {7, -1, 1000000, 3}) {
    SCOPED_TRACE(kind);
    for (int code : {40, 52}) {
      receive(code, kind);
      EXPECT_EQ(w->board_size_, 19);
      EXPECT_EQ(w->go_board_form_->boardSize(), 19);
      EXPECT_EQ(w->go_move_btn_->GetBoardSize(), 19);
    }
  }
  // Unlike the change command, a new board of a known kind resizes the grid too: kind 1 gives 13
  // lines.
  receive(52, 1);
  EXPECT_EQ(w->board_size_, 13);
  EXPECT_EQ(w->go_board_form_->boardSize(), 13);
}

// ---- Go motion, peer operations and the turn
// ---------------------------------------------

TEST_F(LessonBoardsTest, PeerGoMovesPassTheTurnOnlyWhenApplied) {
  ClassOnlineWindow* w = Open(kGo, 2);
  CreateResult duel;
  duel.mode = 1;
  duel.roleCode = 0;  // the teacher plays black
  // Side 1 is white and the teacher has black, so the student is to move and the cover blocks the
  // teacher. The student's stone at (3, 3) then hands the turn back and lifts it.
  w->ApplyBoardInfo(1, duel, 0);
  ASSERT_EQ(w->side_to_move_, 1);
  EXPECT_TRUE(w->turn_lock_cover_->isVisible());

  PeerMove(46, 1, -1, -1, 3, 3);
  EXPECT_EQ(w->go_board_form_->GoStoneColourAt(3, 3), 1);
  EXPECT_EQ(w->side_to_move_, 0);
  EXPECT_FALSE(w->turn_lock_cover_->isVisible());

  // On an occupied point the rules refuse: the turn stays where it is.
  PeerMove(46, 1, -1, -1, 3, 3);
  EXPECT_EQ(w->side_to_move_, 0);
  // Before the window finished initialising nothing is applied or passed.
  w->initialised_ = false;
  PeerMove(46, 0, -1, -1, 4, 4);
  EXPECT_EQ(w->go_board_form_->GoStoneColourAt(4, 4), -1);
  EXPECT_EQ(w->side_to_move_, 0);
}

TEST_F(LessonBoardsTest, StudentStoneLandsOnItsPointAndFliesUnseenBehindAPage) {
  ClassOnlineWindow* w = Open(kGo, 2);
  PeerMove(46, 1, -1, -1, 3, 3);
  GoButton* placed = w->go_board_form_->StoneAtPoint(3, 3);
  ASSERT_NE(placed, nullptr);
  // The stone is on the board already while a loose copy flies to it; the end of the flight is the
  // position of the placed stone in window coordinates.
  EXPECT_EQ(w->go_stu_play_anim_->state(), QAbstractAnimation::Running);
  EXPECT_EQ(w->go_stu_play_anim_->endValue().toPoint(), placed->mapTo(w, QPoint(0, 0)));
  // At its start the stone would only cover the stone it stands for (in the bowl or on its
  // point): it shows once it has left it, and no sooner.
  const auto expectShownOnceMoved = [w] {
    EXPECT_TRUE(w->go_stu_play_btn_->isHidden());
    const QPoint start = w->go_stu_play_anim_->startValue().toPoint();
    // Moves the flight on in steps of 10 ms until the loose stone appears. It has to be at least a
    // full stone width or height away from its start by then, but still in the first half of the
    // flight.
    int step = 0;
    while (w->go_stu_play_btn_->isHidden() && step < w->go_stu_play_anim_->duration())
      w->go_stu_play_anim_->setCurrentTime(step += 10);
    EXPECT_TRUE(w->go_stu_play_btn_->isVisible());
    const QPoint shown = w->go_stu_play_btn_->pos() - start;
    EXPECT_TRUE(std::abs(shown.x()) >= w->go_stu_play_btn_->width() ||
                std::abs(shown.y()) >= w->go_stu_play_btn_->height())
        << "shown at " << shown.x() << "," << shown.y() << " from its start";
    EXPECT_LT(step, w->go_stu_play_anim_->duration() / 2);
  };
  expectShownOnceMoved();
  EXPECT_EQ(w->go_stu_play_btn_->size(), placed->size());
  EXPECT_TRUE(w->go_stu_play_btn_->IsWhite());
  Finish(w->go_stu_play_anim_);
  EXPECT_TRUE(w->go_stu_play_btn_->isHidden());
  // The next flight, after the board's still time: it takes the stone back to the bowl.
  ClassOnlineGoBoardFormEx* board = w->go_board_form_;
  // The delay constant is in microseconds, hence the division by 1000. The loop ends as soon as
  // the board has no pending stone or running movie, and its limit of ten rounds keeps a stuck
  // board from hanging the test.
  for (int i = 0; i < 10 && (board->studentStonePending || board->movieRunning); ++i)
    Advance(nbase::TimeDelta::FromMilliseconds(ClassOnlineGoBoardFormEx::kMovieEndDelayUs / 1000));
  ASSERT_FALSE(board->studentStonePending || board->movieRunning);
  PeerMove(46, 1, 3, 3, -1, -1);
  ASSERT_EQ(w->go_stu_play_anim_->state(), QAbstractAnimation::Running);
  expectShownOnceMoved();
  Finish(w->go_stu_play_anim_);
  EXPECT_TRUE(w->go_stu_play_btn_->isHidden());

  // Page 2 is a courseware page that covers the board. The flight still runs, so what is tied to
  // its end can happen, but the loose stone stays hidden.
  w->page_type_ = 2;
  w->OnReceiveStuDeleteGoBtn(false, 19, 300, 300);
  EXPECT_TRUE(w->go_stu_play_btn_->isHidden());
  EXPECT_EQ(w->go_stu_play_anim_->state(), QAbstractAnimation::Running);
  EXPECT_EQ(w->go_stu_play_anim_->startValue().toPoint(), QPoint(300, 300));
}

TEST_F(LessonBoardsTest, AutoTakeSwitchInTeachingModeOnly) {
  ClassOnlineWindow* w = Open(kGo, 2);
  // The switch has to reach three places: the board form, the shared helper and the student, who
  // gets command 74 with 1 for on or 0 for off.
  w->SlotGoAutoTakeState(1);
  EXPECT_EQ(Toast(), "您已打开自动提子功能");
  EXPECT_TRUE(w->go_board_form_->IsAutoTake());
  EXPECT_TRUE(GoAutoTakeHelper::GetInstance()->IsAutoTake());
  std::vector<Sent> sent = TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].code, 74);
  EXPECT_EQ(sent[0].args, Ints({1}));
  w->SlotGoAutoTakeState(0);
  EXPECT_EQ(Toast(), "您已关闭自动提子功能");
  EXPECT_FALSE(GoAutoTakeHelper::GetInstance()->IsAutoTake());
  EXPECT_EQ(TakeSent()[0].args, Ints({0}));

  // In duel mode the switch is ignored completely: no command and no message to the teacher.
  w->duel_mode_ = 1;
  ClearToast();
  w->SlotGoAutoTakeState(1);
  EXPECT_TRUE(TakeSent().empty());
  EXPECT_EQ(Toast(), "");
}

// ---- chess motion and the move queue
// -----------------------------------------------------

TEST_F(LessonBoardsTest, StudentChessMovesQueueBehindTheAnimation) {
  ClassOnlineWindow* w = Open(kChess);
  CreateResult duel;
  duel.mode = 1;
  duel.roleCode = 2;
  // The board is reset under the rules with white to move. Squares are column and row, with row 0
  // on black's side, so e2 is (4, 6) and e4 is (4, 4).
  w->chess_board_->ResetBoard(true, true);
  w->ApplyBoardInfo(0, duel, 0);

  PeerMove(51, 0, 4, 6, 4, 4);  // e2-e4 animates
  EXPECT_TRUE(w->stu_chess_animating_);
  EXPECT_TRUE(w->chess_board_->IsAnimating()) << "the board holds its input meanwhile";
  // Piece codes of black are those of white plus 10, so 10 is a black pawn. The move arrives
  // during the flight and is only stored: neither the board nor the turn changes yet.
  PeerMove(51, 10, 4, 1, 4, 3);  // e7-e5 waits
  EXPECT_EQ(w->queued_chess_moves_.size(), 1u);
  EXPECT_EQ(w->side_to_move_, 1);
  EXPECT_EQ(w->chess_board_->PieceAtCell(4, 3), nullptr);

  // The end of the flight empties the queue. The waiting move is put on the board without a flight
  // of its own, which is why nothing is animating afterwards.
  Finish(w->chess_stu_move_anim_);
  EXPECT_FALSE(w->stu_chess_animating_);
  EXPECT_FALSE(w->chess_board_->IsAnimating());
  EXPECT_TRUE(w->queued_chess_moves_.empty());
  ASSERT_NE(w->chess_board_->PieceAtCell(4, 3), nullptr);
  EXPECT_FALSE(w->chess_board_->PieceAtCell(4, 4)->isHidden());
  EXPECT_EQ(w->side_to_move_, 0) << "both moves passed the turn once";

  // A queued move the rules refuse (black again) is dropped without passing the
  // turn.
  PeerMove(51, 0, 3, 6, 3, 4);
  // Code 11 is the black rook on a8, and the way to (0, 5) is blocked by its own pawn. The move
  // waits behind white's d2-d4, is refused when its time comes, and black stays to move.
  PeerMove(51, 11, 0, 0, 0, 5);
  Finish(w->chess_stu_move_anim_);
  EXPECT_EQ(w->side_to_move_, 1);
}

TEST_F(LessonBoardsTest, StudentCaptureFliesTheTakenPieceToTheBasket) {
  ClassOnlineWindow* w = Open(kChess);
  w->chess_board_->ResetBoard(false, true);
  // Puts a white pawn on e6 without an animation, so that it can take on d7 in one step. The board
  // was reset without the rules, which allows this jump.
  ASSERT_TRUE(w->chess_board_->ApplyPeerOperationAfterAnimation(0, 4, 6, 4, 2).ok);
  PeerMove(46, 0, 4, 2, 3, 1);  // takes the d7 pawn
  ASSERT_TRUE(w->stu_chess_animating_);
  // The capture needs two flights on the same loose piece and animation: first the pawn to d7,
  // then the taken pawn to the basket. Each has to be finished on its own.
  Finish(w->chess_stu_move_anim_);
  // The end of the move starts the removal at once; it flies from d7 to its
  // cell.
  EXPECT_EQ(w->chess_stu_move_anim_->state(), QAbstractAnimation::Running);
  EXPECT_EQ(w->chess_stu_move_btn_->colour, 2);
  // A target of -1 marks a piece that leaves the board, here a black pawn on its way to its basket
  // cell.
  EXPECT_EQ(w->chess_stu_move_btn_->targetX, -1);
  EXPECT_EQ(w->chess_stu_move_anim_->endValue().toPoint(), w->BasketCellPoint(kButtonPawn, 2));
  Finish(w->chess_stu_move_anim_);
  EXPECT_FALSE(w->stu_chess_animating_);
  EXPECT_TRUE(w->chess_stu_move_btn_->isHidden());
}

// ---- new boards
// --------------------------------------------------------------------------

TEST_F(LessonBoardsTest, NewGoBoardSendsItsInformationAndAppliesIt) {
  ClassOnlineWindow* w = Open(kGo, 2);
  // A seat value of 1 stands for the teacher and 0 for the student, so the teacher has black. That
  // gives role 0, and the names and pictures in the command follow the same seats.
  CreateResult r;
  r.title = L"第2局";
  r.mode = 1;
  r.firstSeatNotTeacher = 1;   // the teacher plays black
  r.secondSeatNotTeacher = 0;  // the student white
  r.blackFirst = 1;            // ignored on a Go board
  r.boardSizeCode = 0;
  r.sourceKind = 0;
  w->CreateNewBoard(r);
  const std::vector<Sent> sent = TakeSent();
  ASSERT_FALSE(sent.empty());
  const Sent& info = sent.front();
  ASSERT_EQ(info.code, 67);
  ASSERT_EQ(info.args.size(), 4u);
  EXPECT_EQ(info.args[0].intValue, 0);
  EXPECT_EQ(info.args[1].text, "第2局");
  EXPECT_EQ(info.args[2].intValue, 1);
  // The text is compared byte for byte, including key order and indentation. Order stays 0
  // although blackFirst is 1, and a layout index of -1 means that no layout was picked.
  EXPECT_EQ(info.args[3].text,
            "{\n   \"blackName\" : \"王老师\",\n   \"blackUrl\" : "
            "\"https://img.test/teacher.png\",\n"
            "   \"layout\" : 0,\n   \"layoutIndex\" : -1,\n   \"order\" : 0,\n "
            "  \"role\" : 0,\n"
            "   \"whiteName\" : \"小明\",\n   \"whiteUrl\" : "
            "\"https://img.test/student.png\"\n}\n");
  EXPECT_EQ(w->board_size_, 9);
  EXPECT_EQ(w->go_board_form_->boardSize(), 9);
  EXPECT_TRUE(w->go_board_form_->IsRuleMode());
  EXPECT_EQ(w->duel_mode_, 1);
  EXPECT_EQ(w->player_roles_, 0);
  EXPECT_EQ(w->side_to_move_, 0);
  EXPECT_FALSE(w->turn_lock_cover_->isVisible()) << "black to move: the teacher's turn";
  EXPECT_EQ(Toast(), "新建棋局成功");

  // A board from the list that cannot be replayed: nothing is sent, nothing
  // changes.
  CreateResult from_list = r;
  from_list.sourceKind = 2;
  from_list.sourceIndex = 5;
  ClearToast();
  w->CreateNewBoard(from_list);
  EXPECT_TRUE(TakeSent().empty());
  EXPECT_EQ(Toast(), "");
}

TEST_F(LessonBoardsTest, NewBoardDialogProposesTheNextGameNumber) {
  ClassOnlineWindow* w = Open(kGo, 2);
  ChessCommandManager* log = ChessCommandManager::GetInstance();
  // Three boards kept in the history, then moves on the current one.
  for (int i = 0; i < 4; ++i) {
    log->AddCommand(52, {CommandArg::Int(2), CommandArg::Text("b")}, false);
    if (i < 3) log->AddCommand(46, Ints({0, -1, -1, i, i}), false);
  }
  // Only the boards already left behind count as history: four were begun, the fourth is current
  // and so three remain.
  ASSERT_EQ(log->GetBoardCount(), 3);
  log->AddCommand(46, Ints({0, -1, -1, 5, 5}), false);
  ASSERT_TRUE(log->CurrentBoardHasMoves());
  w->OnReceiveNewBoard();
  auto* dialog = w->findChild<CreateChessBoardDialog*>();
  ASSERT_NE(dialog, nullptr);
  // Three boards in the history, the current one with a move, and the new one after them make
  // number 5.
  EXPECT_EQ(dialog->nameEdit()->text(), QStringLiteral("第5局"));
  dialog->close();
}

TEST_F(LessonBoardsTest, NewBoardFromThePeerResetsTheBoardInFreeMode) {
  ClassOnlineWindow* w = Open(kGo, 2);
  CreateResult duel;
  duel.mode = 1;
  // Puts the board under the rules first, so that finding it in free mode afterwards shows that
  // the peer's new board switched them off.
  w->ApplyGoBoardSize(true);
  w->OnReceiveCreateNewBoard(1);
  EXPECT_EQ(w->board_size_, 13);
  EXPECT_EQ(w->go_move_btn_->GetBoardSize(), 13);
  EXPECT_EQ(w->go_board_form_->boardSize(), 13);
  EXPECT_FALSE(w->go_board_form_->IsRuleMode());
}

// ---- mouse routing and the turn lock
// ----------------------------------------------------

class LessonInputTest : public LessonBoardsTest {
 protected:
  // Calls the event filter directly with window coordinates. The result is the filter's own
  // answer: true means that the window took the event, false that it goes on to its normal
  // receiver.
  bool Press(int x, int y, Qt::MouseButton button = Qt::LeftButton) {
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(x, y), button, button, Qt::NoModifier);
    return window_->eventFilter(window_.get(), &e);
  }
  bool Release(int x, int y) {
    QMouseEvent e(QEvent::MouseButtonRelease, QPointF(x, y), Qt::LeftButton, Qt::NoButton,
                  Qt::NoModifier);
    return window_->eventFilter(window_.get(), &e);
  }
  bool Move(int x, int y) {
    QMouseEvent e(QEvent::MouseMove, QPointF(x, y), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    return window_->eventFilter(window_.get(), &e);
  }
};

TEST_F(LessonInputTest, CoverAndTitleStripComeFirst) {
  ClassOnlineWindow* w = Open(kGo, 2);
  // The lock cover is checked before anything else, so a press at y = 30, which lies in the title
  // strip, does not start a drag while the cover is up.
  w->lock_cover_->show();
  EXPECT_FALSE(Press(300, 30));
  EXPECT_FALSE(w->title_pressed_) << "before the start nothing, not even the drag strip";
  w->lock_cover_->hide();
  // 65 is the last line of the title strip. The press only notes the drag and is passed on; the
  // release ends it wherever the pointer is.
  EXPECT_FALSE(Press(300, 65));
  EXPECT_TRUE(w->title_pressed_);
  EXPECT_FALSE(Move(300, 40)) << "the window is being dragged";
  EXPECT_TRUE(Release(300, 300));
  EXPECT_FALSE(w->title_pressed_);
  EXPECT_TRUE(Press(300, 300)) << "y = 66 and below reaches the board";
}

TEST_F(LessonInputTest, TurnLockTellsWhoseTurnItIs) {
  ClassOnlineWindow* w = Open(kGo, 2);
  CreateResult duel;
  duel.mode = 1;
  // Role 0 gives the teacher black and role 1 white, so each is locked when the other side is to
  // move. With role 3 the student plays both sides, which gets a message of its own.
  const struct {
    int role;
    int side;
    const char* toast;
  } cases[] = {
      {3, 0, "本次棋局只允许学生操作"}, {0, 1, "请等待对方操作"}, {1, 0, "请等待对方操作"}};
  for (const auto& c : cases) {
    duel.roleCode = c.role;
    w->ApplyBoardInfo(c.side, duel, 0);
    ASSERT_TRUE(w->turn_lock_cover_->isVisible()) << c.role;
    ClearToast();
    EXPECT_FALSE(Press(300, 300));
    EXPECT_EQ(Toast(), c.toast);
  }
  // With role 2 the teacher plays both sides, so no turn locks the board and the stone tool
  // follows the side to move.
  duel.roleCode = 2;
  w->ApplyBoardInfo(1, duel, 0);
  EXPECT_FALSE(w->turn_lock_cover_->isVisible());
  EXPECT_EQ(w->tool_bar_->last_chosen_id(), 3) << "white to move: the white stone tool";
}

TEST_F(LessonInputTest, ChessRightClickIsNotTakenAndAFinishedGameSaysSo) {
  ClassOnlineWindow* w = Open(kChess);
  EXPECT_FALSE(Press(300, 300, Qt::RightButton));
  EXPECT_TRUE(Press(300, 300));
  // Fool's mate under the rules, then the locked board shows only the result.
  w->chess_board_->ResetBoard(true, true);
  // The moves are f2-f3, e7-e5, g2-g4 and the queen from d8 to h4; code 14 is the black queen.
  // Each has to be accepted, or the game would not be finished.
  for (auto [code, fc, fr, tc, tr] :
       {std::tuple{0, 5, 6, 5, 5}, {10, 4, 1, 4, 3}, {0, 6, 6, 6, 4}, {14, 3, 0, 7, 4}})
    ASSERT_TRUE(w->chess_board_->ApplyPeerOperationAfterAnimation(code, fc, fr, tc, tr).ok);
  CreateResult duel;
  duel.mode = 1;
  // Role 3 would normally bring the message that only the student may move. The finished game
  // takes precedence, and the press names the winner.
  duel.roleCode = 3;
  w->ApplyBoardInfo(1, duel, 0);
  ClearToast();
  Press(300, 300);
  EXPECT_EQ(Toast(), "黑方胜");
}

TEST_F(LessonInputTest, MarkToolTakesTheBoardClicks) {
  ClassOnlineWindow* w = Open(kGo, 2);
  w->SlotToolBtnsClickChoose(9);  // cross
  ASSERT_TRUE(w->go_mark_form_->IsActive());
  // The intersection is given in the mark form's coordinates and has to be mapped to the window,
  // where the presses are made.
  const QPoint p = w->go_mark_form_->mapToParent(w->go_mark_form_->Intersection(3, 15));
  Press(p.x(), p.y());
  Release(p.x(), p.y());
  // Press and release together send one command 72 with the teacher's number, mark kind 0 for the
  // cross, column 3 and row 15.
  const std::vector<Sent> sent = TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].code, 72);
  EXPECT_EQ(sent[0].args, (CommandArgList{CommandArg::Text("1234567890123"), CommandArg::Int(0),
                                          CommandArg::Int(3), CommandArg::Int(15)}));
}

// ---- manuals, history, stepping, recovery
// ------------------------------------------------

TEST_F(LessonBoardsTest, ManualLoadSendsPlayersAndWaitsUnderTheCover) {
  // Seat 1 is the teacher and 0 the student. Role 0 has the teacher on black, 1 on white, 2 on
  // both and 3 on neither. A seat value of 2 is unknown and leaves both players empty with role 2.
  const struct {
    int black, white, role;
    const char* black_name;
    const char* white_name;
  } cases[] = {{1, 0, 0, "王老师", "小明"},
               {0, 1, 1, "小明", "王老师"},
               {1, 1, 2, "王老师", "王老师"},
               {0, 0, 3, "小明", "小明"},
               {2, 0, 2, "", ""}};
  ClassOnlineWindow* w = Open(kChess);
  for (const auto& c : cases) {
    // White comes before black in this call, the reverse of the table.
    w->SlotClassLoadChessManual(L"名局", "res-1", 1, c.white, c.black);
    const std::vector<Sent> sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].code, 71);
    ASSERT_EQ(sent[0].args.size(), 3u);
    EXPECT_EQ(sent[0].args[0].text, "res-1");
    EXPECT_EQ(sent[0].args[1].intValue, 1);
    const std::string black_url = std::string(c.black_name) == "王老师"
                                      ? "https://img.test/teacher.png"
                                  : *c.black_name ? "https://img.test/student.png"
                                                  : "";
    const std::string white_url = std::string(c.white_name) == "王老师"
                                      ? "https://img.test/teacher.png"
                                  : *c.white_name ? "https://img.test/student.png"
                                                  : "";
    EXPECT_EQ(sent[0].args[2].text, "{\n   \"blackName\" : \"" + std::string(c.black_name) +
                                        "\",\n   \"blackUrl\" : \"" + black_url +
                                        "\",\n   \"role\" : " + std::to_string(c.role) +
                                        ",\n   \"whiteName\" : \"" + c.white_name +
                                        "\",\n   \"whiteUrl\" : \"" + white_url + "\"\n}\n")
        << c.black << c.white;
    // The cover stays up from the request until a result arrives, so no move can be made on a
    // board about to be replaced.
    EXPECT_TRUE(w->lock_cover_->isVisible());
  }
  EXPECT_EQ(ChessCommandManager::GetInstance()->GetManualName("res-1"), L"名局");
  // -1 reports a failed load: the cover is lifted and the teacher is told.
  w->SlotInitTeaChessManual(-1);
  EXPECT_FALSE(w->lock_cover_->isVisible());
  EXPECT_EQ(Toast(), "导入棋谱失败");
}

// A manual whose result never comes: at the end of the countdown the wait
// fails.
TEST_F(LessonBoardsTest, ManualThatNeverArrivesFailsAtTheEndOfTheCountdown) {
  ClassOnlineWindow* w = Open(kGo, 2);
  // The wait lasts 60 seconds. After 59 nothing may have happened, and the last second brings the
  // same failure as a bad result would.
  w->LoadManualIntoLesson(L"名局", "res-2", 0, 0, 1);
  ClearToast();
  Advance(nbase::TimeDelta::FromSeconds(59));
  EXPECT_TRUE(w->lock_cover_->isVisible());
  EXPECT_NE(Toast(), "导入棋谱失败");
  Advance(nbase::TimeDelta::FromSeconds(1));
  // The cover is lifted on the UI thread, possibly after Advance has returned, so the test waits
  // for it instead of checking at once.
  ASSERT_TRUE(testenv::SpinUntil([w] { return !w->lock_cover_->isVisible(); }));
  EXPECT_EQ(Toast(), "导入棋谱失败");
}

// A result before the end cancels the wait: no failure when its time comes. (A window
// of its own: a longer silence from the student would start the reconnection.)
TEST_F(LessonBoardsTest, ManualResultBeforeTheEndCancelsTheWait) {
  ClassOnlineWindow* w = Open(kGo, 2);
  w->LoadManualIntoLesson(L"名局", "res-2", 0, 0, 1);
  w->SlotInitTeaChessManual(-1);
  ClearToast();
  // The cover is raised again by hand as a trap: a countdown still running would lift it and show
  // the failure message.
  w->lock_cover_->show();
  Advance(nbase::TimeDelta::FromSeconds(60));
  EXPECT_TRUE(w->lock_cover_->isVisible());
  EXPECT_NE(Toast(), "导入棋谱失败");
}

TEST_F(LessonBoardsTest, ManualResultRebuildsTheBoardFromTheLog) {
  ClassOnlineWindow* w = Open(kGo, 2);
  ChessCommandManager* log = ChessCommandManager::GetInstance();
  // Fills the log as a loaded manual would: a board of kind 1, thus 13 lines, with one black and
  // one white stone. The result alone then has to produce size and stones from it.
  log->AddCommand(52, {CommandArg::Int(1), CommandArg::Text("m")}, false);
  log->AddCommand(46, Ints({0, -1, -1, 2, 2}), false);
  log->AddCommand(46, Ints({1, -1, -1, 3, 3}), false);
  w->SlotInitTeaChessManual(1);
  EXPECT_EQ(w->board_size_, 13);
  EXPECT_EQ(w->go_board_form_->boardSize(), 13);
  EXPECT_EQ(w->go_board_form_->GoStoneColourAt(2, 2), 0);
  EXPECT_EQ(w->go_board_form_->GoStoneColourAt(3, 3), 1);
  // The student is taken to be back on the board page, whatever page was open before.
  EXPECT_EQ(w->stu_page_type_, 0);
  EXPECT_EQ(Toast(), "成功导入棋谱数据！");

  Open(kChess);
  window_->SlotInitTeaChessManual(1);
  EXPECT_EQ(window_->board_size_, 0);
}

// Own steps enter the log on their echo; a second request before that is
// dropped.
TEST_F(LessonBoardsTest, StepsWaitForTheLogToRecordThePreviousOne) {
  ClassOnlineWindow* w = Open(kGo, 2);
  ChessCommandManager* log = ChessCommandManager::GetInstance();
  log->AddCommand(52, {CommandArg::Int(2), CommandArg::Text("b")}, false);
  for (int i = 0; i < 3; ++i) log->AddCommand(46, Ints({i % 2, -1, -1, i, i}), false);
  // Direction 1 with a count of 1 goes back one move, which removes the last stone, the one at (2,
  // 2).
  w->SlotChessMoveBackForward(1, 1);
  std::vector<Sent> sent = TakeSent();
  // The frames are copied here because the next TakeSent overwrites last_frames_, and the echo has
  // to bring back exactly these bytes.
  const std::string step = last_frames_;
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].code, 70);
  EXPECT_EQ(sent[0].args, Ints({1, 1}));
  EXPECT_EQ(w->go_board_form_->GoStoneColourAt(2, 2), -1) << "the stepped board is shown at once";
  w->SlotChessMoveBackForward(1, 1);
  EXPECT_TRUE(TakeSent().empty());
  // Only now does the log know about the first step, so the next request counts from there and
  // removes the stone at (1, 1).
  Echo(step);
  w->SlotChessMoveBackForward(1, 1);
  EXPECT_EQ(SentCodes(), std::vector<int>{70});
  EXPECT_EQ(w->go_board_form_->GoStoneColourAt(1, 1), -1);
}

TEST_F(LessonBoardsTest, RecoveryHookAnswersEveryRequest) {
  ClassOnlineWindow* w = Open(kGo, 2);
  bool handled = false;
  w->SlotHookToResetChessBoardViaCommands(2, nullptr, &handled);
  EXPECT_TRUE(handled) << "a null list is still answered: no position fallback follows";

  // A rebuild under the rules that leaves white to move passes the turn to
  // white.
  ChessCmdInfoVector list;
  ChessCmdInfo info;
  // Command 67 opens the board: kind 2 for 19 lines and mode 1 for the rules. Black's stone at (3,
  // 3) follows, which leaves white, side 1, to move.
  info.code = 67;
  info.param1 = 2;
  info.param2 = 1;
  list.cmds.push_back(info);
  ChessCmdInfo move;
  move.code = 46;
  move.param2 = 0;
  move.param3 = move.param4 = -1;
  move.param5 = move.param6 = 3;
  list.cmds.push_back(move);
  w->ApplyGoBoardSize(true);
  handled = false;
  w->SlotHookToResetChessBoardViaCommands(2, &list, &handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(w->go_board_form_->GoStoneColourAt(3, 3), 0);
  EXPECT_EQ(w->side_to_move_, 1);

  // The position fallback before initialisation changes nothing.
  w->initialised_ = false;
  // The entry is colour, column and row. The same call is made twice, so the different outcome can
  // only come from the initialised flag.
  w->SlotRecoveryChessBoard(2, {{1, 5, 5}});
  EXPECT_EQ(w->go_board_form_->GoStoneColourAt(5, 5), -1);
  w->initialised_ = true;
  w->SlotRecoveryChessBoard(2, {{1, 5, 5}});
  EXPECT_EQ(w->go_board_form_->GoStoneColourAt(5, 5), 1);
}

TEST_F(LessonBoardsTest, SaveOutcomeAndHistoryLoadReportToTheTeacher) {
  ClassOnlineWindow* w = Open(kGo, 2);
  // The first value is the result: 0 is success and anything else tried here a failure.
  w->SlotBoardChessUploadToManual(0, L"a");
  EXPECT_EQ(Toast(), "保存棋谱成功");
  w->SlotBoardChessUploadToManual(1, L"a");
  EXPECT_EQ(Toast(), "保存棋谱失败");
  // The history has no board 4, so loading fails on the teacher's side, but the command is still
  // sent.
  w->OnHistoryGameLoad(4);
  EXPECT_EQ(Toast(), "导入棋局失败");
  const std::vector<Sent> sent = TakeSent();
  ASSERT_EQ(sent.size(), 1u) << "75 goes out even when the board was not found";
  EXPECT_EQ(sent[0].code, 75);
  EXPECT_EQ(sent[0].args, Ints({4}));
}

// ---- tools
// -------------------------------------------------------------------------------

TEST_F(LessonBoardsTest, MarkToolsAndClearingMarks) {
  ClassOnlineWindow* w = Open(kChess);
  // Tools 4 to 9 are the mark buttons and 17 and 18 two further mark tools. Choosing one makes the
  // mark form take clicks and resetting it gives the board its clicks back.
  const struct {
    int tool, kind;
  } cases[] = {{4, 1}, {5, 4}, {6, 5}, {7, 3}, {8, 2}, {9, 0}, {17, 6}, {18, 7}};
  for (const auto& c : cases) {
    w->SlotToolBtnsClickChoose(c.tool);
    EXPECT_TRUE(w->chess_mark_form_->IsActive());
    w->SlotToolBtnsClickReset(c.tool);
    EXPECT_FALSE(w->chess_mark_form_->IsActive());
  }
  w->chess_mark_form_->ApplyMark(0, 2, 2);
  w->SlotToolBtnsClickChoose(10);
  const std::vector<Sent> sent = TakeSent();
  ASSERT_EQ(sent.size(), 1u) << "clearing reports nothing beyond its own command";
  EXPECT_EQ(sent[0].code, 72);
  // -1 for kind, column and row means every mark, not one on a certain point.
  EXPECT_EQ(sent[0].args, (CommandArgList{CommandArg::Text("1234567890123"), CommandArg::Int(-1),
                                          CommandArg::Int(-1), CommandArg::Int(-1)}));
  MarkLabel* mark = w->chess_mark_form_->FindMarkLabel(2, 2);
  // The form may delete a cleared label or keep it hidden for reuse; both count as gone.
  EXPECT_TRUE(mark == nullptr || mark->isHidden());
}

TEST_F(LessonBoardsTest, DefaultToolFollowsTheModeAndTheSettingsDialogIsKept) {
  ClassOnlineWindow* w = Open(kGo, 2);
  // Leaving the pen or eraser falls back to tool 1 in teaching mode. In duel mode no tool is
  // chosen.
  w->SlotResetShouhuaOrErase();
  EXPECT_EQ(w->tool_bar_->last_chosen_id(), 1);
  w->duel_mode_ = 1;
  w->SlotResetShouhuaOrErase();
  EXPECT_EQ(w->tool_bar_->last_chosen_id(), ClassOnlineToolBarFormEx::kNoToolId);

  w->SlotShowSettingDialog();
  ChessSettingDialog* first = w->setting_dialog_;
  ASSERT_NE(first, nullptr);
  first->hide();
  // Opening the settings again has to show the same dialog, so choices made in it are not lost
  // with a new one.
  w->SlotShowSettingDialog();
  EXPECT_EQ(w->setting_dialog_, first);
  SettingInfo off;
  w->OnBoardSettingsChanged(off);
  EXPECT_FALSE(w->board_settings_.count);
  EXPECT_FALSE(w->go_board_form_->rulerVisible());
}

// ---- tabs, the student's pages and strokes, whiteboard files -----------------------------

TEST_F(LessonBoardsTest, TabsSwapTheBoardSetForTheCoursewarePanel) {
  ClassOnlineWindow* w = Open(kGo, 1);
  // The panel is made with the lesson window as parent, so the window deletes it together with its
  // other children.
  auto* panel =
      new O2OCoursewareFormEx(testenv::MakeTempDir(QStringLiteral("cw")).toStdWString(), 0, w);
  panel->hide();
  w->courseware_form_ = panel;
  // The arguments are the page left and the page opened. Page 0 is the board; on the others the
  // whole board set hides together and the courseware panel takes its place.
  w->SelectWindowById(0, 2);
  EXPECT_TRUE(w->go_board_form_->isHidden());
  EXPECT_TRUE(w->go_basket_form_->isHidden());
  EXPECT_TRUE(w->go_mark_form_->isHidden());
  EXPECT_TRUE(w->tool_bar_->isHidden());
  EXPECT_TRUE(panel->isVisible());
  EXPECT_EQ(w->page_type_, 2);
  EXPECT_EQ(w->stu_page_type_, 2);
  for (const Sent& c : TakeSent()) EXPECT_NE(c.code, 40) << "the panel announces its own pages";

  w->SelectWindowById(2, 3);
  EXPECT_EQ(w->page_type_, 3);
  // Discards what the change of page has queued, so that the list read after the return to the
  // board holds that command alone.
  TakeSent();
  EXPECT_TRUE(w->go_board_form_->isHidden());

  w->SelectWindowById(3, 0);
  EXPECT_TRUE(panel->isHidden());
  EXPECT_TRUE(w->go_board_form_->isVisible());
  EXPECT_TRUE(w->go_mark_form_->isVisible());
  EXPECT_TRUE(w->tool_bar_->isVisible());
  EXPECT_EQ(w->stu_page_type_, 0);
  std::vector<Sent> sent = TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  // Returning to the board tells the student its kind with command 40, 1 for this 13-line board; a
  // chess board announces 3.
  EXPECT_EQ(sent[0].code, 40);
  EXPECT_EQ(sent[0].args, Ints({1})) << "13 lines";

  Open(kChess);
  window_->SelectWindowById(0, 0);
  sent = TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].args, Ints({3}));
}

TEST_F(LessonBoardsTest, StudentPagesDecideWhereItsStrokesGo) {
  ClassOnlineWindow* w = Open(kChess);
  // A short stroke from begin to end, with positions as fractions of the canvas, so it does not
  // depend on the board's size.
  const std::list<DrawOpInfo> stroke = {{kDrawPenBegin, 0.1, 0.1, QColor()},
                                        {kDrawPenMove, 0.4, 0.4, QColor()},
                                        {kDrawPenEnd, 0.5, 0.5, QColor()}};
  w->draw_board_chess_->ComposeImage();  // a clean start
  // The student is now on page 4, index 7. Its strokes belong there and must leave the board
  // canvas unmodified.
  w->OnStuChangePage(4, 7);
  EXPECT_EQ(w->stu_page_type_, 4);
  EXPECT_EQ(w->stu_page_index_, 7);
  w->OnStuDrawCommand(stroke);
  EXPECT_FALSE(w->draw_board_chess_->IsModified()) << "not on the board page: not on the board";
  w->OnReceiveStuChangeBoardType();
  // The student is back on the board page, so the page no longer holds the stroke back. Clearing
  // the flag tests the second guard by itself.
  w->initialised_ = false;
  w->OnStuDrawCommand(stroke);
  EXPECT_FALSE(w->draw_board_chess_->IsModified()) << "dropped before the window is ready";
  w->initialised_ = true;
  w->OnStuDrawCommand(stroke);
  EXPECT_TRUE(w->draw_board_chess_->IsModified());
}

TEST_F(LessonBoardsTest, WhiteboardFilesShareOneTimeStamp) {
  ClassOnlineWindow* w = Open(kGo);
  w->course_id_ = 9876543210123ULL;
  CommandManager* commands = CommandManager::GetInstance();
  commands->SetRecordStartMs(1);
  w->OnScheduleWBWriteFile();
  std::string frame;
  EncodeFrame(74, Ints({1}), &frame);
  // One frame goes into the teacher's record and the same frame, as a message of the student, into
  // the other, so that flushing has something to write for both files.
  commands->RecordOwnFrame(0, frame);
  commands->RecordReceivedMessage(1, EncodeMessage(frame, kTransportBase64, 0));
  commands->FlushWBDataToFiles();
  QDir folder(QString::fromStdWString(GetLessonTempFolder()));
  const QStringList files = folder.entryList({QStringLiteral("9876543210123_*")}, QDir::Files);
  // The files are removed before the assertions, which could otherwise end the test and leave them
  // behind for the next search.
  for (const QString& file : files) folder.remove(file);  // the next lesson starts clean
  ASSERT_EQ(files.size(), 2) << files.join(QLatin1Char(' ')).toStdString();
  // Names consist of course number, time stamp and side, joined by underscores, so field 1 is the
  // stamp. Both files must carry the one taken from the first name.
  const QString stamp = files[0].section(QLatin1Char('_'), 1, 1);
  // The lower limit also catches a stamp in seconds, which would be about a thousand times
  // smaller.
  EXPECT_GT(stamp.toLongLong(), 1600000000000LL) << "milliseconds since 1970";
  EXPECT_TRUE(files.contains(QStringLiteral("9876543210123_%1_stu.txt").arg(stamp)));
  EXPECT_TRUE(files.contains(QStringLiteral("9876543210123_%1_tea.txt").arg(stamp)));
  commands->SetWBDataFiles(std::wstring(), std::wstring());
}

// ---- mark cursors
// ------------------------------------------------------------------------------

// Each mark tool's button gives the canvas a cursor of its mark, in the board's size with
// its hot spot in the middle; the number and letter marks keep the arrow.
TEST_F(LessonBoardsTest, EveryMarkToolGivesTheCanvasItsMarkCursor) {
  const struct {
    int tool;
    bool picture;  // every mark tool of the buttons has one
  } tools[] = {{4, true}, {5, true}, {6, true}, {7, true}, {8, true}, {9, true}};
  // Filled in the Go pass and read in the chess pass, so Go has to come first in the loop.
  QSize go_size;
  for (int subject : {kGo, kChess}) {
    ClassOnlineWindow* w = Open(subject);
    DrawBoard* canvas = subject == kGo ? w->draw_board_go_ : w->draw_board_chess_;
    ASSERT_NE(canvas, nullptr);
    QSize first;
    for (const auto& t : tools) {
      SCOPED_TRACE(testing::Message() << "subject " << subject << " tool " << t.tool);
      QAbstractButton* button = w->tool_bar_->tool_group()->button(t.tool);
      ASSERT_NE(button, nullptr);
      // A real click on the tool button covers the whole way from the tool bar through the window
      // to the canvas.
      QTest::mouseClick(button, Qt::LeftButton);
      const QCursor cursor = canvas->cursor();
      ASSERT_EQ(cursor.shape(), Qt::BitmapCursor);
      const QPixmap picture = cursor.pixmap();
      ASSERT_FALSE(picture.isNull());
      EXPECT_EQ(cursor.hotSpot(), QPoint(picture.width() / 2, picture.height() / 2));
      if (first.isEmpty()) first = picture.size();
      EXPECT_EQ(picture.size(), first) << "one size of marks per board";
      // A red mark, not an empty picture.
      const QImage image = picture.toImage();
      // Looks for a single clearly red and mostly opaque pixel and stops there. A valid but blank
      // picture would pass the checks above and fail here.
      bool red = false;
      for (int y = 0; y < image.height() && !red; ++y)
        for (int x = 0; x < image.width() && !red; ++x) {
          const QColor c = image.pixelColor(x, y);
          red = c.alpha() > 128 && c.red() > 150 && c.green() < 100;
        }
      EXPECT_TRUE(red);
    }
    // The chess board's cells are larger: so are its marks.
    if (subject == kGo) go_size = first;
    else EXPECT_GT(first.width(), go_size.width());
    // Marks outside the table, and a reset, give the arrow back.
    for (int mark : {-1, 6, 7, 99}) {
      // Only marks 0 to 5 have pictures, so 6 and 7 test just past the end and -1 just before the
      // start.
      w->SetMarkCursor(mark);
      EXPECT_EQ(canvas->cursor().shape(), Qt::ArrowCursor) << mark;
    }
  }
}

}  // namespace
