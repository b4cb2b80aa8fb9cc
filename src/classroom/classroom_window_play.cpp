// The play area of the classroom window: the seat panel of the subject, the board and its
// tool bar, the right bar and the bottom bar, the flying stones and pieces and the covers
// over the board, and their wiring; the lesson start's part of them; the rebuild of the
// boards from the channel record.
#include <QCheckBox>
#include <QFrame>
#include <QPropertyAnimation>

#include "base/utf_util.h"
#include "classroom/classroom_window.h"
#include "classroom/panels/classroom_bottom_bar_form_ex.h"
#include "classroom/panels/classroom_chess_left_basket_form_ex.h"
#include "classroom/panels/classroom_left_basket_form_ex.h"
#include "classroom/panels/classroom_right_bar_form_ex.h"
#include "command/chess_command_manager.h"
#include "command/command_manager.h"
#include "game/chess_board.h"
#include "game/chess_button.h"
#include "game/class_online_go_board_form_ex.h"
#include "game/go_button.h"
#include "game/lesson_play_area.h"
#include "lesson/forms/class_online_tool_bar_form_ex.h"
#include "lesson/forms/class_online_topbar_form_ex.h"
#include "lesson/forms/go_auto_take_helper.h"

namespace {

// Builds the child widgets of the window's play area and wires their signals, choosing the Go or
// the chess set by subjectId. InitPlayArea runs the build steps in an order that matters: the
// boards and the seat panel have to exist before the flying stones and pieces are connected to
// them. Most signals end in slots of the window, which so stands between board, panel and bars; a
// few run straight from one widget to another. With another subjectId the boards, the panel and
// the flying pieces stay unmade, so later steps test the pointers. OnLessonStartedForPlay then
// switches what was built over to a running lesson.
constexpr int kGoLesson = 1047;
constexpr int kChessLesson = 1048;

// A see-through cover that only takes the mouse.
QFrame* Cover(QWidget* parent, const char* name, const QRect& geometry) {
  // The parent owns the frame, so a caller needs no delete. A mouse event that the frame leaves
  // unhandled goes on to its parent, not to the sibling beneath it, so a plain QFrame is enough to
  // shield a board.
  auto* frame = new QFrame(parent);
  frame->setObjectName(name);
  frame->setGeometry(geometry);
  frame->setAttribute(Qt::WA_NoSystemBackground);
  frame->setStyleSheet("background: transparent;");
  // Starts hidden, so making a cover blocks nothing until some code shows it.
  frame->hide();
  return frame;
}

}  // namespace

// The order of creation is also the stacking order: Qt puts a new child above its older siblings,
// so the covers made near the end lie over the board and the bars.
void ClassRoomWindow::InitPlayArea() {
  // The window is a filter on itself: its eventFilter sees its own events before event() does.
  installEventFilter(this);
  toolBar = new ClassOnlineToolBarFormEx(subjectId, false, this);
  toolBar->setFixedSize(102, 514);
  toolBar->move(731, 68);
  BuildBoards();
  BuildSeatPanel();
  // Comes after BuildBoards and BuildSeatPanel, because these two methods connect to goBoard,
  // chessBoard and chessSeatPanel and return early where one is null.
  if (subjectId == kGoLesson) BuildGoSprites();
  if (subjectId == kChessLesson) BuildChessPieces();

  autoTakeCheck = new QCheckBox(QStringLiteral("自动提子"), this);
  autoTakeCheck->setObjectName("cb_select_allow");
  autoTakeCheck->setChecked(false);
  autoTakeCheck->move(741, 549);
  // SelectWindowById shows the box when the board page opens in a Go lesson with no seated game
  // running.
  autoTakeCheck->hide();
  connect(autoTakeCheck, &QCheckBox::stateChanged, this, &ClassRoomWindow::SlotTakeChanged);

  BuildBars();
  ConnectPlayCommands();

  // Has the same rectangle as the tool bar above: 102 by 514 at (731, 68). Move or resize the two
  // together.
  gameStartedMarker = Cover(this, "classroom_game_started_marker", QRect(731, 68, 102, 514));
  // The mask ends at x = 207 + 520 = 727, short of the tool bar at 731, so the tools stay within
  // reach while it is shown. The pause overlay runs on to 207 + 625 = 832 and so takes the tool
  // bar in as well.
  boardOperationMask = Cover(this, "classroom_board_mask", QRect(207, 68, 520, 515));
  pauseOverlay = Cover(this, "classroom_pause_overlay", QRect(207, 68, 625, 515));
  CheckDefaultTool();
  InitBoardsArea();
}

// Sets at most one of goBoard and chessBoard, by the subject. Users of either pointer have to
// allow for null.
void ClassRoomWindow::BuildBoards() {
  if (subjectId == kGoLesson) {
    goBoard = game::CreateLessonGoBoard(boardSize, this);
    if (!goBoard) return;  // a board the service did not name: none to play on
  } else if (subjectId == kChessLesson) {
    chessBoard = game::CreateLessonChessBoard(this);
  }
}

// Each branch makes the subject's own panel and connects the signals that just this kind has. What
// both kinds share is then wired once through the base class pointer.
void ClassRoomWindow::BuildSeatPanel() {
  ClassroomSeatPanel* panel = nullptr;
  if (subjectId == kGoLesson) {
    goSeatPanel = new ClassroomLeftBasketFormEx(this);
    goSeatPanel->setFixedSize(200, 594);
    panel = goSeatPanel;
    connect(goSeatPanel, &ClassroomLeftBasketFormEx::SignalQiMoveInQiLou, this,
            &ClassRoomWindow::SlotQiMoveInQiLou);
    connect(goSeatPanel, &ClassroomLeftBasketFormEx::SignalBtnPlayDisable, this,
            &ClassRoomWindow::SlotBtnPlayDisable);
    // Runs the other way from the connections above: the window emits and the panel resets itself.
    connect(this, &ClassRoomWindow::OnNotifyLeftQLReset, goSeatPanel,
            &ClassroomLeftBasketFormEx::OnResetQiLouState);
  } else if (subjectId == kChessLesson) {
    chessSeatPanel = new ClassroomChessLeftBasketFormEx(this);
    chessSeatPanel->setFixedSize(205, 594);
    panel = chessSeatPanel;
    connect(chessSeatPanel, &ClassroomChessLeftBasketFormEx::SignalResetShouhuaOrErase, this,
            &ClassRoomWindow::SlotResetShouhuaOrErase);
  }
  if (!panel) return;
  panel->move(kSeatArea.topLeft());
  // The panel asks for the member records through this callback. The lambda holds the bare window
  // pointer, so it relies on the panel, a child of the window, not outliving it.
  panel->SetMembersSource([this] { return RoomsMembersShown(); });
  connect(panel, &ClassroomSeatPanel::SignalShowStuList, this, &ClassRoomWindow::SlotShowStuList);
  connect(panel, &ClassroomSeatPanel::SignalChessMoveBackForward, this,
          &ClassRoomWindow::SlotChessMoveBackForward);
  connect(panel, &ClassroomSeatPanel::SignalClassPlayOver, this,
          &ClassRoomWindow::SlotClassPlayOver);
  connect(panel, &ClassroomSeatPanel::SignalClassPlayPauseOrContinue, this,
          &ClassRoomWindow::SlotClassPlayPauseOrContinue);
}

// Works the records out anew at each call and returns them by value; roomSeats itself stays as it
// is, so what is shown can differ from what the room's order has recorded.
ClassRoomWindow::MemberRecords ClassRoomWindow::RoomsMembersShown() const {
  return member_states::WithOwnCommandsInFlight(roomSeats, subjectId == kChessLesson);
}

// Call this after a change to roomSeats, as TakeHandIntoTheRoom does when a hand really went up or
// down. The chat room's listeners are told even if there is no seat panel.
void ClassRoomWindow::ShowTheRoomsSeats() {
  if (ClassroomSeatPanel* panel = SeatPanel()) panel->ShowRoomsSeats();
  ChatRoomModule::GetInstance()->NotifyMembersChanged();
}

// Makes four stones but three animations: goPickedStone has none. The stones and animations are
// made even without a board; just the board's connections are then left out.
void ClassRoomWindow::BuildGoSprites() {
  goMovingStone = game::CreateFlyingStone(boardSize, this);
  goPickedStone = game::CreateFlyingStone(boardSize, this);
  goBowlStone = game::CreateFlyingStone(boardSize, this);
  goStudentStone = game::CreateFlyingStone(boardSize, this);
  // Animates the widget's pos property, which counts in its parent's coordinates. Start, end and
  // duration are not set here, so the code that starts a flight has to give them.
  goMoveAnimation = new QPropertyAnimation(goMovingStone, "pos", this);
  goPlayAnimation = new QPropertyAnimation(goBowlStone, "pos", this);
  goStudentAnimation = new QPropertyAnimation(goStudentStone, "pos", this);
  connect(goMoveAnimation, &QPropertyAnimation::finished, this,
          &ClassRoomWindow::OnFinishMoveMovie);
  connect(goPlayAnimation, &QPropertyAnimation::finished, this,
          &ClassRoomWindow::OnFinishPlayMovie);
  connect(goStudentAnimation, &QPropertyAnimation::finished, this,
          &ClassRoomWindow::OnFinishStuPlayMovie);
  if (!goBoard) return;
  ClassOnlineGoBoardFormEx* board = goBoard;
  connect(board, &ClassOnlineGoBoardFormEx::OnNotifyBtnStartMove, this,
          &ClassRoomWindow::OnReceiveQiMoveToQiBoard);
  connect(board, &ClassOnlineGoBoardFormEx::OnNotifyStuGoBtnPress, this,
          &ClassRoomWindow::OnReceiveStuQiMoveToQiBoard);
  connect(board, &ClassOnlineGoBoardFormEx::OnNotifyStuGoBtnMove, this,
          &ClassRoomWindow::OnReceiveStuMoveGoBtn);
  connect(board, &ClassOnlineGoBoardFormEx::OnNotifyStuGoBtnRemove, this,
          &ClassRoomWindow::OnReceiveStuDeleteGoBtn);
  connect(board, &ClassOnlineGoBoardFormEx::OnNotifyGoMoveInBoard, this,
          &ClassRoomWindow::OnReceiveGoBtnMoveInBoard);
  connect(board, &ClassOnlineGoBoardFormEx::OnNotifyGoBtnPress, this,
          &ClassRoomWindow::OnReceiveBtnState);
  // Movement goes straight to the stone without passing through the window, whereas press and hide
  // go to window slots. The stone must therefore exist before this line.
  connect(board, &ClassOnlineGoBoardFormEx::OnNotifyGoBtnMove, goMovingStone,
          &GoButton::OnReceiveBtnMove);
  connect(board, &ClassOnlineGoBoardFormEx::OnNotifyGoBtnHide, this,
          &ClassRoomWindow::OnReceivebtnHide);
  connect(board, &ClassOnlineGoBoardFormEx::OnNotifyGoBtnRemoveToQiLou, this,
          &ClassRoomWindow::OnReceiveGoBtnRemoveToQiLou);
  connect(board, &ClassOnlineGoBoardFormEx::SignalHideMoveChessBtn, this,
          &ClassRoomWindow::SlotHideMoveChessBtn);
  connect(board, &ClassOnlineGoBoardFormEx::SignalTeaMoveChess, this,
          &ClassRoomWindow::SlotTeaMoveChessInClassroom);
}

// The dragged piece and the student's piece each get an animation whose end calls a window slot;
// chessSecondPiece gets none.
void ClassRoomWindow::BuildChessPieces() {
  chessDragPiece = game::CreateDraggedPiece(this);
  chessSecondPiece = game::CreateFlyingPiece(this);
  chessStudentPiece = game::CreateFlyingPiece(this);
  chessMoveAnimation = new QPropertyAnimation(chessDragPiece, "pos", this);
  chessStudentMoveAnimation = new QPropertyAnimation(chessStudentPiece, "pos", this);
  connect(chessMoveAnimation, &QPropertyAnimation::finished, this,
          &ClassRoomWindow::OnAnimationEnd);
  connect(chessStudentMoveAnimation, &QPropertyAnimation::finished, this,
          &ClassRoomWindow::OnStuChessAnimationEnd);
  // The wiring below joins board and basket, so it needs both; if one is null, none of it is made.
  if (!chessBoard || !chessSeatPanel) return;
  ChessBoard* board = chessBoard;
  ClassroomChessLeftBasketFormEx* basket = chessSeatPanel;
  // Closes the loop of a flight: the board asks for one through the animation signals below, and
  // hears of an end when the window emits animationIsEnd.
  connect(this, &ClassRoomWindow::animationIsEnd, board, &ChessBoard::onAnimationEnd);
  connect(board, &ChessBoard::chessMoved, this, &ClassRoomWindow::OnChessMoved);
  connect(board, &ChessBoard::chessMoveEnd, this, &ClassRoomWindow::OnChessMoveEnd);
  connect(board, &ChessBoard::playChessPlacedAnimation, this,
          &ClassRoomWindow::OnChessPlacedAnimation);
  connect(board, &ChessBoard::playBackToBasketAnimation, this,
          &ClassRoomWindow::OnPlayChessBackToBasketAnimation);
  game::ConnectChessTray(board, basket);
  connect(board, &ChessBoard::OnNotifyDoStuWaitingDelete, this,
          &ClassRoomWindow::OnChessStuMoveChess);
  connect(board, &ChessBoard::SignalHideMoveChessBtn, this, &ClassRoomWindow::SlotHideMoveChessBtn);
  connect(board, &ChessBoard::SignalTeaMoveChess, this,
          &ClassRoomWindow::SlotTeaMoveChessInClassroom);
  // The basket's signals bear the same names as the board's but have slots of their own, so a drag
  // from the basket is handled apart from one on the board.
  connect(basket, &ClassroomChessLeftBasketFormEx::chessMoved, this,
          &ClassRoomWindow::OnBasketChessMoved);
  connect(basket, &ClassroomChessLeftBasketFormEx::chessMoveEnd, this,
          &ClassRoomWindow::OnBasketChessMoveEnd);
}

// Wires the right bar in both directions: its buttons ask the window through signals, and the
// window sets the bar's clock, start button and course state through signals of its own.
void ClassRoomWindow::BuildBars() {
  rightBar = new ClassroomRightBarFormEx(this);
  rightBar->setFixedSize(kRightBarArea.size());
  rightBar->move(kRightBarArea.topLeft());
  rightBar->SetTitle(UTF8ToUTF16(info.title));
  rightBar->SetRoomId(info.roomId);
  bottomBar = new ClassroomBottomBarFormEx(this);
  bottomBar->setFixedSize(kBottomBarArea.size());
  bottomBar->move(kBottomBarArea.topLeft());

  connect(rightBar, &ClassroomRightBarFormEx::SignalStartCourse, this,
          &ClassRoomWindow::SlotStartCourse);
  connect(rightBar, &ClassroomRightBarFormEx::SignalEndCourse, this,
          &ClassRoomWindow::SlotEndCourse);
  connect(rightBar, &ClassroomRightBarFormEx::SignalStuLeave, this,
          &ClassRoomWindow::SlotStuLeave);
  // The seat panel's signal of the same name ends in this slot too, so both open the one selection
  // popup, in the mode they pass.
  connect(bottomBar, &ClassroomBottomBarFormEx::SignalShowStuList, this,
          &ClassRoomWindow::SlotShowStuList);
  connect(this, &ClassRoomWindow::SignalLessonClock, rightBar,
          &ClassroomRightBarFormEx::StartLessonClock);
  connect(this, &ClassRoomWindow::SignalStartButtonEnabled, rightBar,
          &ClassroomRightBarFormEx::SetStartButtonEnabled);
  connect(this, &ClassRoomWindow::SignalCourseStarted, rightBar,
          &ClassroomRightBarFormEx::SetCourseStarted);
}

// The command manager is a singleton and no child of the window. With the window as receiver, Qt
// drops these connections when the window is destroyed.
void ClassRoomWindow::ConnectPlayCommands() {
  CommandManager* commands = CommandManager::GetInstance();
  connect(commands, &CommandManager::SignalStuHandsUpSpeak, this,
          &ClassRoomWindow::SlotStuHandsUpSpeak);
  connect(commands, &CommandManager::SignalTeaAllowForbidStuSpeak, this,
          &ClassRoomWindow::SlotTeaAllowForbidStuSpeak);
  connect(commands, &CommandManager::OnNotifyStuMoveQiZi, this,
          &ClassRoomWindow::OnReceiveStuMoveChess);
}

// Tests each widget before use, since the build steps can leave some of them null.
void ClassRoomWindow::OnLessonStartedForPlay() {
  if (toolBar) toolBar->SetCourseStarted(true);
  // The courseware tabs open once the lesson runs.
  if (topBar) topBar->SetCourseStarted();
  // The Go board takes the teacher's presses from the start on, as the chess board's input
  // is switched on below.
  if (subjectId == kGoLesson && goBoard) goBoard->boardEnabled = true;
  if (subjectId == kGoLesson && goSeatPanel) {
    goSeatPanel->SetCourseStarted(true);
  } else if (subjectId == kChessLesson && chessSeatPanel) {
    chessSeatPanel->SetCourseStarted(true);
    if (chessBoard) chessBoard->SetInputActive(true);
  }
  // The greeting goes out at each call, so call this method once per lesson start.
  if (rightBar) rightBar->SendChatText(L"班课正式开始啦！注意认真听讲哦~");
  // The helper is a singleton, so its flag is set in either case: a chess lesson or a missing Go
  // board gives false instead of keeping an earlier value.
  GoAutoTakeHelper::GetInstance()->SetAutoTake(subjectId == kGoLesson && goBoard &&
                                               goBoard->IsAutoTake());
  ShowTheRoomsGame(true);
}
