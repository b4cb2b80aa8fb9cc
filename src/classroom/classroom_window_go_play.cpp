// Play on the classroom's board: the seated game (board mode, seats kind, turn, start, pause
// and end), the mask that keeps the teacher off the board while it is not his turn, the
// board mouse routing, and on a Go board the stones flying between the seat panel's bowls
// and the board, the seated students' moves, automatic capture and stepping.
#include <QCheckBox>
#include <QFrame>
#include <QMouseEvent>
#include <QPropertyAnimation>

#include "classroom/classroom_window.h"
#include "classroom/panels/classroom_chess_left_basket_form_ex.h"
#include "classroom/panels/classroom_left_basket_form_ex.h"
#include "command/chess_command_manager.h"
#include "command/command_manager.h"
#include "courseware/whiteboard/draw_board.h"
#include "game/base_mark_form.h"
#include "game/chess_board.h"
#include "game/chess_button.h"
#include "game/go_button.h"
#include "lesson/forms/class_online_tool_bar_form_ex.h"
#include "lesson/forms/go_auto_take_helper.h"
#include "lesson/forms/go_basket_form_ex.h"
#include "ui/msg_box.h"
#include "ui/s_toast.h"

namespace {

// Runs play for two subjects, Go and chess; subjectId decides which board, seat panel and mark
// form each step works on. ApplyPlayState stores the game's mode and seats kind, and
// RefreshTurnMask works out from them and from Turn whether the teacher's board is covered, again
// after each move or step. Mouse events come in through eventFilter and pass the covers and the
// mark form in RouteBoardMouseEvent before a board sees them. Go stones in flight are separate
// floating widgets, each with its own animation, while the board is told that a movie runs.
constexpr int kGoLesson = 1047;
constexpr int kChessLesson = 1048;
constexpr int kFlightMs = 200;
// Presses at or above this line belong to the window's title area.
constexpr int kTitleArea = 65;
// The tool bar's area, which a started seated game keeps the teacher out of.
const QRect kToolBarArea(QPoint(731, 68), QPoint(833, 582));

// The top-left corner that centres `widget` on `centre`.
QPoint CornerFor(const QWidget* widget, const QPoint& centre) {
  // A 30 by 30 widget centred on (100, 100) gets its corner at (85, 85). The size is read at the
  // call, so the widget must have its final size by then.
  return QPoint(centre.x() - widget->width() / 2, centre.y() - widget->height() / 2);
}

void ShowBox(const std::wstring& text, int seconds) { ShowMsgBox(text, L"提示", seconds); }

// The stones' origin on the board form, by its line count.
int GoOrigin(int size) { return size == 9 || size == 13 ? 23 : size == 19 ? 19 : 0; }

}  // namespace

// ---- the seated game ----

ClassroomSeatPanel* ClassRoomWindow::SeatPanel() const {
  // Other subjects have no seat panel and get null, as they do from CurrentMarkForm, so callers
  // check the result before they use it.
  if (subjectId == kGoLesson) return goSeatPanel;
  if (subjectId == kChessLesson) return chessSeatPanel;
  return nullptr;
}

BaseMarkForm* ClassRoomWindow::CurrentMarkForm() const {
  if (subjectId == kGoLesson) return goMarkForm;
  if (subjectId == kChessLesson) return chessMarkForm;
  return nullptr;
}

void ClassRoomWindow::ShowCover(QFrame* cover, bool shown) {
  if (!cover) return;
  if (shown) {
    // Raised each time, not just shown, since stones and the capture check box are raised too and
    // would otherwise lie above the cover.
    cover->raise();
    cover->show();
  } else {
    cover->hide();
  }
}

int ClassRoomWindow::Turn() const {
  // The teacher's own commands still on their way are counted in, so the side changes as soon as
  // he has moved and does not wait for the room to return the move.
  return classroom_rules::RoomsSideToMove(CommandManager::GetInstance()->OwnCommandsInFlight());
}

// The order matters: the mode and the seats kind are stored before CheckDefaultTool and
// RefreshTurnMask, which both read them. RefreshTurnMask comes last of the two, because it may
// replace the default tool with the colour tool of the side to move.
void ClassRoomWindow::ApplyPlayState(const CreateResult& result, bool autoTake, bool clearMarks) {
  const int turn = Turn();
  if (subjectId == kGoLesson && goSeatPanel)
    goSeatPanel->SetPlayState(result.mode, result.roleCode, turn);
  else if (subjectId == kChessLesson && chessSeatPanel)
    chessSeatPanel->SetPlayState(result.mode, result.roleCode, turn);
  if (toolBar) toolBar->SetGoButtonsDisabled(result.mode);
  if (clearMarks) {
    DrawBoard* canvas = subjectId == kGoLesson ? goDrawBoard : chessDrawBoard;
    if (canvas) canvas->CleanDraws();
    if (subjectId == kGoLesson && goMarkForm) {
      goMarkForm->ClearMarks();
      const int origin = boardSize == 19 ? 19 : 23;
      goMarkForm->SetBoardGeometry(origin, origin, 4, boardSize == 19 ? 19 : boardSize, 464);
    } else if (subjectId == kChessLesson && chessMarkForm) {
      chessMarkForm->ClearMarks();
      chessMarkForm->SetBoardGeometry(26, 24, 58, 0, 0);
    }
  }
  seatedGameRunning = result.mode;
  // A first setting for any running mode. RefreshTurnMask then decides by the seats kind, but for
  // a kind outside 0 to 3 it leaves the cover alone, and this line's result stands.
  ShowCover(boardOperationMask, seatedGameRunning != 0);
  seatsKind = result.roleCode;
  CheckDefaultTool();
  RefreshTurnMask();
  if (subjectId == kGoLesson && autoTakeCheck) {
    if (seatedGameRunning != 0) {
      autoTakeCheck->hide();
    } else {
      autoTakeCheck->raise();
      autoTakeCheck->show();
    }
    // The flag makes SlotTakeChanged swallow the one change caused here, so that no toast and no
    // command 74 go out. It is set only when the box really changes: setting an equal value emits
    // nothing, and the flag would stay up and swallow the teacher's next click.
    if (autoTakeCheck->isChecked() != autoTake) {
      suppressTakeChanged = true;
      autoTakeCheck->setChecked(autoTake);
    }
  }
}

// Derives the cover, the turn markers, the chess side and the colour tool from the stored state
// and the current turn. It changes none of the game's state, so it can be called again after
// anything that may have moved the turn.
void ClassRoomWindow::RefreshTurnMask() {
  if (seatedGameRunning != 0) {
    const int turn = Turn();
    switch (seatsKind) {
      case 0:
      case 1:
        // With kind 0 or 1 the teacher plays that one side. For kind 1 the board is covered while
        // the turn is 0 and open once it is 1.
        ShowCover(boardOperationMask, seatsKind != turn);
        break;
      case 2:
        // Kind 2 leaves the board open on both turns. The picked stone is put away and the stone
        // tool switched off, since the colour may change with the turn; the tool bar below then
        // checks the tool of the side to move.
        ShowCover(boardOperationMask, false);
        if (subjectId == kGoLesson) {
          if (goPickedStone) goPickedStone->hide();
          emit OnNotifyLeftQLReset();
          if (goBoard) goBoard->stoneToolActive = false;
        }
        break;
      case 3:
        // Kind 3 keeps the teacher off on both turns; a press on the cover then asks him to cancel
        // the students' control first.
        ShowCover(boardOperationMask, true);
        break;
      default:
        break;
    }
    if (subjectId == kGoLesson) {
      if (goSeatPanel) goSeatPanel->ShowTurnMarker(turn);
    } else if (subjectId == kChessLesson) {
      // The chess board numbers the sides differently from the turn: turn 0 becomes side 2 and any
      // other turn side 1. Outside a running game it is given -1 instead.
      if (chessBoard) chessBoard->SetOperateSide(turn == 0 ? 2 : 1);
      if (chessSeatPanel) chessSeatPanel->ShowTurnMarker(turn);
    }
    if (subjectId == kGoLesson && toolBar) {
      // The colour tool follows the teacher's turn.
      if ((seatsKind == 0 && turn == 0) || (seatsKind == 2 && turn != 1))
        toolBar->SetToolButtonChecked(2, true);
      else if ((seatsKind == 1 && turn == 1) || (seatsKind == 2 && turn == 1))
        toolBar->SetToolButtonChecked(3, true);
    }
    return;
  }
  if (chessBoard) chessBoard->SetOperateSide(-1);
  ClassroomSeatPanel* panel = SeatPanel();
  // One student alone on both seats of a started game plays against himself: the teacher
  // keeps off the board and the bowls or the basket.
  const bool locked = seatedGameStarted && panel && panel->IsSameStudentOnBothSeats();
  if (goSeatPanel) goSeatPanel->SetBowlsDisabled(locked);
  if (chessSeatPanel) chessSeatPanel->SetBasketDisabled(locked);
  ShowCover(boardOperationMask, locked);
}

void ClassRoomWindow::ShowTheTurnAfterMove() {
  // Only mode 1 follows the moves; any other mode keeps the mask it was last given.
  if (seatedGameRunning != 1) return;
  RefreshTurnMask();
}

// His move is on its way: the room's side to move with it is the other side.
void ClassRoomWindow::SlotTeaMoveChessInClassroom() { ShowTheTurnAfterMove(); }

void ClassRoomWindow::CheckDefaultTool() {
  if (!toolBar) return;
  // Tool 1 is the default only on a Go board with no seated game running; otherwise the bar is set
  // to its "no tool" id.
  const bool none = seatedGameRunning != 0 || subjectId != kGoLesson;
  toolBar->SetToolButtonChecked(none ? ClassOnlineToolBarFormEx::kNoToolId : 1, true);
}

void ClassRoomWindow::SlotClassPlayPauseOrContinue(int) { ShowTheRoomsGame(false); }

void ClassRoomWindow::SlotClassPlayOver() {
  CheckDefaultTool();
  // The helper takes the board's own setting again before the room's game is shown, so both agree
  // on automatic capture once the game is over.
  if (subjectId == kGoLesson && goBoard)
    GoAutoTakeHelper::GetInstance()->SetAutoTake(goBoard->IsAutoTake());
  ShowTheRoomsGame(false);
}

// ---- students' moves ----

void ClassRoomWindow::OnReceiveStuMoveChess(ChessCmdInfo move) {
  if (!lessonReady || s_classRoomClosing) return;
  // While the lesson is replayed the move is part of what the rebuild restores. The moves
  // held back meanwhile come once the board stands rebuilt, the first time too: they are
  // in no record the rebuild read.
  bool refused = false;
  if (!IsSyncing()) {
    if (subjectId == kGoLesson && goBoard) {
      const game::ChangeRecord record =
          goBoard->studentStonePending
              ? goBoard->ApplyPeerOperationSilently(move.param2, move.param3, move.param4,
                                                    move.param5, move.param6)
              : goBoard->ApplyPeerOperation(move.param2, move.param3, move.param4, move.param5,
                                            move.param6);
      refused = !record.ok;
      // Only an accepted move with code 51 is logged here, and before the turn is refreshed below,
      // because the side to move is read from the log.
      if (record.ok && move.code == 51)
        LogStudentMove(move.param2, move.param3, move.param4, move.param5, move.param6);
    } else if (subjectId == kChessLesson && chessBoard) {
      // A move that arrives during another's animation is queued in order of arrival with its
      // code, not applied to a board still in motion. It does not count as refused, so the turn is
      // refreshed at once.
      if (chessStudentAnimating) {
        QueuedChessMove queued;
        queued.role = move.param2;
        queued.from_x = move.param3;
        queued.from_y = move.param4;
        queued.to_x = move.param5;
        queued.to_y = move.param6;
        queuedChessMoves.emplace_back(move.code, queued);
      } else {
        refused = !ApplyStudentChessMove(move.code, move.param2, move.param3, move.param4, move.param5,
                                         move.param6, true);
      }
    }
  }
  // A move the board refused changed nothing, so the turn stays; one the board took is in
  // the log, whose side to move the mask shows.
  if (!refused) ShowTheTurnAfterMove();
}

void ClassRoomWindow::LogStudentMove(int piece, int fromCol, int fromRow, int toCol, int toRow) {
  ChessCommandManager::GetInstance()->AddCommand(
      51,
      {CommandArg::Int(piece), CommandArg::Int(fromCol), CommandArg::Int(fromRow),
       CommandArg::Int(toCol), CommandArg::Int(toRow)},
      false);
}

// ---- Go stones in flight ----

void ClassRoomWindow::FlyGoStone(QPropertyAnimation* animation, GoButton* stone, QPoint from,
                                 QPoint to) {
  // The animation object is reused from flight to flight, so one still running is stopped before
  // its duration and end points change. Both points are centres and are turned into corners by the
  // stone's present size; a stone must be dressed before it is flown.
  animation->stop();
  animation->setDuration(kFlightMs);
  animation->setStartValue(CornerFor(stone, from));
  animation->setEndValue(CornerFor(stone, to));
  animation->start();
}

void ClassRoomWindow::OnReceiveQiMoveToQiBoard(QPoint point, bool white) {
  if (subjectId != kGoLesson || !goBowlStone || !goSeatPanel) return;
  QPoint bowl;
  goSeatPanel->GetBowlCenter(white, bowl);
  goBowlStone->SetColour(white);
  // Placed at the bowl before it is shown, or it would appear for a moment where its last flight
  // ended.
  goBowlStone->move(CornerFor(goBowlStone, bowl));
  goBowlStone->show();
  goBowlStone->raise();
  FlyGoStone(goPlayAnimation, goBowlStone, bowl, point);
  if (goBoard) goBoard->BeginMoveMovie();
}

void ClassRoomWindow::OnReceiveGoBtnMoveInBoard(bool white, QPoint from, QPoint to) {
  if (subjectId != kGoLesson || !goMovingStone) return;
  goMovingStone->SetColour(white);
  goMovingStone->show();
  goMovingStone->raise();
  FlyGoStone(goMoveAnimation, goMovingStone, from, to);
  if (goBoard) goBoard->BeginStoneMovie();
}

void ClassRoomWindow::OnReceiveGoBtnRemoveToQiLou(bool white, int x, int y) {
  if (subjectId != kGoLesson || !goMovingStone || !goSeatPanel) return;
  QPoint start, centre;
  goSeatPanel->GetBowlAnimationStart(start, white ? 1 : 0);
  goSeatPanel->GetBowlCenter(white, centre);
  goMovingStone->SetColour(white);
  goMovingStone->move(CornerFor(goMovingStone, start));
  goMovingStone->show();
  goMovingStone->raise();
  // The flight sets its own start, so the stone leaves from the board point (x, y) and ends on the
  // centre of the bowl of its colour.
  FlyGoStone(goMoveAnimation, goMovingStone, QPoint(x, y), centre);
}

void ClassRoomWindow::OnReceiveBtnState(int type, int x, int y, int state, int colour) {
  if (subjectId != kGoLesson) return;
  if (goPickedStone) goPickedStone->hide();
  if (goBoard) {
    // Both flags are cleared so that the board no longer takes the stone tool as active or a movie
    // as running when the moving stone changes state.
    goBoard->stoneToolActive = false;
    goBoard->movieRunning = false;
  }
  emit OnNotifyLeftQLReset();
  if (goMovingStone) {
    goMovingStone->OnReceiveBtnState(type, x, y, state, colour);
    goMovingStone->raise();
  }
}

namespace {
// A student's stone, dressed as the lying stones of its board.
void DressStudentStone(GoButton* stone, int size, bool white, const QPoint& start) {
  // Reset comes first, as CornerFor reads the stone's width and height to centre it.
  stone->Reset(0, 0, size, white);
  stone->SetState(0);
  stone->move(CornerFor(stone, start));
  stone->show();
  stone->raise();
}
}  // namespace

// Uses the student's own stone and animation, so a teacher's stone in the air is neither
// recoloured nor stopped by it.
void ClassRoomWindow::OnReceiveStuQiMoveToQiBoard(bool white, int size, QPoint point) {
  if (subjectId != kGoLesson || !goStudentStone || !goSeatPanel) return;
  QPoint start;
  goSeatPanel->GetBowlAnimationStart(start, white ? 1 : 0);
  DressStudentStone(goStudentStone, size, white, start);
  FlyGoStone(goStudentAnimation, goStudentStone, start, point);
  if (goBoard) goBoard->BeginMoveMovie();
}

void ClassRoomWindow::OnReceiveStuMoveGoBtn(GoBtnMoveState /*state*/) {
  // The board form reports a student's point-to-point move through its own stones; the
  // record carries nothing to fly.
}

void ClassRoomWindow::OnReceiveStuDeleteGoBtn(bool white, int size, int x, int y) {
  if (subjectId != kGoLesson || !goStudentStone || !goSeatPanel) return;
  QPoint centre;
  goSeatPanel->GetBowlCenter(white, centre);
  DressStudentStone(goStudentStone, size, white, QPoint(x, y));
  FlyGoStone(goStudentAnimation, goStudentStone, QPoint(x, y), centre);
  if (goBoard) goBoard->BeginMoveMovie();
}

void ClassRoomWindow::OnFinishMoveMovie() {
  // Each finish handler hides just the floating stone of its own flight, so one that ends does not
  // take away another still on its way.
  if (goMovingStone) goMovingStone->hide();
}

void ClassRoomWindow::OnFinishPlayMovie() {
  if (goBowlStone) goBowlStone->hide();
}

void ClassRoomWindow::OnFinishStuPlayMovie() {
  if (goStudentStone) goStudentStone->hide();
}

void ClassRoomWindow::OnReceivebtnHide() {
  if (goMovingStone) goMovingStone->hide();
}

void ClassRoomWindow::SlotHideMoveChessBtn() {
  if (chessDragPiece) chessDragPiece->hide();
  if (goMovingStone) goMovingStone->hide();
}

// ---- Go tools ----

void ClassRoomWindow::SlotQiMoveInQiLou(int colour) {
  if (!toolBar) return;
  if (colour == 0)
    toolBar->SetToolButtonChecked(2, true);
  else if (colour == 1)
    toolBar->SetToolButtonChecked(3, true);
}

void ClassRoomWindow::SlotBtnPlayDisable(int /*colour*/) { CheckDefaultTool(); }

void ClassRoomWindow::SetTakeMode() {
  if (subjectId != kGoLesson || !goBoard) return;
  // Modes 0 and 1 are the stone colours that PickBowlStone passes on; 2 is the capture mode.
  goBoard->SetOperateMode(2);
  goBoard->stoneToolActive = true;
}

// Readies a stone of one colour, 0 or 1, where any value but 0 is white. The moving stone is
// coloured and placed but stays hidden; the picked stone is the one shown at the bowl. The board
// gets the colour as its operate mode, with the stone tool active.
void ClassRoomWindow::PickBowlStone(int colour) {
  if (subjectId != kGoLesson || !goMovingStone || !goPickedStone) return;
  goMovingStone->hide();
  goMovingStone->SetColour(colour != 0);
  goPickedStone->SetColour(colour != 0);
  goPickedStone->hide();
  if (goSeatPanel) {
    goSeatPanel->SelectBowl(colour);
    QPoint start;
    goSeatPanel->GetBowlAnimationStart(start, colour);
    goMovingStone->move(CornerFor(goMovingStone, start));
    // Not centred on the start point: a stone 30 wide and 30 high is put 5 to the left of it and
    // 15 above, so the point lies near its left edge.
    goPickedStone->move(start.x() - goPickedStone->width() / 6,
                        start.y() - goPickedStone->height() / 2);
    goPickedStone->show();
    goPickedStone->raise();
  }
  if (goBoard) {
    goBoard->SetOperateMode(colour);
    goBoard->stoneToolActive = true;
  }
}

// Undoes PickBowlStone on a Go board: the floating stones go, both bowls drop their selection and
// the board's tool and movie flags are cleared. On a chess board only the basket's ready flag is
// taken back.
void ClassRoomWindow::ResetGoPick() {
  if (subjectId == kGoLesson) {
    if (goMovingStone) goMovingStone->hide();
    if (goPickedStone) goPickedStone->hide();
    if (goBoard) {
      goBoard->stoneToolActive = false;
      goBoard->movieRunning = false;
    }
    if (goSeatPanel) {
      goSeatPanel->bowl(true)->OnReceiveOtherHide();
      goSeatPanel->bowl(false)->OnReceiveOtherHide();
    }
  } else if (subjectId == kChessLesson && chessSeatPanel) {
    chessSeatPanel->SetBasketReadyFlag(false);
  }
}

void ClassRoomWindow::ResetGoBoardForMode(bool ruleMode) {
  // The floating stones are reset to the new board size and keep the colour they had.
  for (GoButton* stone : {goMovingStone, goPickedStone, goBowlStone})
    if (stone) stone->Reset(0, 0, boardSize, stone->IsWhite());
  if (!goBoard) return;
  // One origin serves both directions: 23 for 9 or 13 lines, 19 for 19 lines and 0 for any other
  // size.
  const int origin = GoOrigin(boardSize);
  goBoard->SetBoardSize(boardSize, origin, origin, ruleMode);
}

// ---- automatic capture and stepping ----

void ClassRoomWindow::SlotGoAutoTakeState(int state) {
  // Ignored while a seated game is in any mode but 0. Otherwise the board, the helper and the
  // room, through command 74, get the same state, so the three do not drift apart.
  if (subjectId != kGoLesson || seatedGameRunning != 0) return;
  ShowToast(state == 1 ? L"您已打开自动提子功能" : L"您已关闭自动提子功能", 3);
  if (goBoard) goBoard->SetAutoTake(state != 0);
  GoAutoTakeHelper::GetInstance()->SetAutoTake(state != 0);
  CommandManager::GetInstance()->SendCommand(74, {CommandArg::Int(state)}, false);
}

void ClassRoomWindow::SlotTakeChanged(int checkState) {
  // The flag covers a single change and is cleared on use; the change after it is the teacher's
  // own and goes out to the room.
  if (suppressTakeChanged) {
    suppressTakeChanged = false;
    return;
  }
  SlotGoAutoTakeState(checkState == Qt::Checked ? 1 : 0);
}

void ClassRoomWindow::SlotChessMoveBackForward(int direction, int count) {
  if (s_classRoomClosing) return;
  ChessCommandManager* log = ChessCommandManager::GetInstance();
  // The log numbers the current list anew when it records the step; a second request for
  // the list already stepped waits for that.
  const int serial = log->GetCurrentBoardSerial();
  if (serial == -1 || serial == boardSerial) return;
  // Kept until the log gives the list a new serial. With serial 7 stepped, a second request that
  // still reads 7 returns above; -1 is turned away too.
  boardSerial = serial;
  CommandManager* commands = CommandManager::GetInstance();
  // Sent before the list is read below, so that the step itself is among the commands in flight.
  commands->SendCommand(70, {CommandArg::Int(direction), CommandArg::Int(count)}, false);
  // The board shows the list the room will step: his commands on their way (a click the
  // board still held went out ahead of the step) are in it before the step is.
  ChessCmdInfoVector stepped;
  if (log->ReadCurrentListAfter(commands->OwnCommandsInFlight(), &stepped)) {
    if (subjectId == kGoLesson && goBoard)
      goBoard->ResetBoardFromCommands(stepped);
    else if (subjectId == kChessLesson && chessBoard)
      chessBoard->ResetBoardFromCommands(stepped);
  }
  if (subjectId == kGoLesson && goBoard) {
    // The rebuild may leave the board with another capture setting, so the check box and the
    // helper follow the board. The flag keeps this change of the box from being sent as a new
    // command 74.
    const bool autoTake = goBoard->IsAutoTake();
    if (autoTakeCheck && autoTakeCheck->isChecked() != autoTake) {
      suppressTakeChanged = true;
      autoTakeCheck->setChecked(autoTake);
    }
    GoAutoTakeHelper::GetInstance()->SetAutoTake(autoTake);
  }
  // The step on its way moves the room's side to move with it.
  RefreshTurnMask();
}

// ---- mouse routing ----

bool ClassRoomWindow::IsPointOnBoard(int x, int y) const {
  const QWidget* board = subjectId == kGoLesson     ? static_cast<const QWidget*>(goBoard)
                         : subjectId == kChessLesson ? static_cast<const QWidget*>(chessBoard)
                                                     : nullptr;
  if (!board) return false;
  const QRect r = board->geometry();
  // The right and bottom edges count as on the board. With left 100 and width 464, x = 564 is
  // still on it, one past the last pixel column.
  return x >= r.left() && x <= r.left() + r.width() && y >= r.top() && y <= r.top() + r.height();
}

// Ends the carrying of a Go stone at a window point. On the board the floating stone is just
// hidden; beside the board, the board form decides what becomes of the lifted stone.
void ClassRoomWindow::DropMovingStone(int x, int y) {
  if (subjectId != kGoLesson) return;
  if (goPickedStone) goPickedStone->hide();
  emit OnNotifyLeftQLReset();
  if (!goBoard) return;
  goBoard->stoneToolActive = false;
  goBoard->movieRunning = false;
  goBoard->SetIndicatorsVisible(false);
  if (IsPointOnBoard(x, y)) {
    if (goMovingStone) goMovingStone->hide();
  } else {
    goBoard->DropStoneOutsideBoard(x, y);
  }
}

bool ClassRoomWindow::eventFilter(QObject* watched, QEvent* event) {
  // Only this window's own events on page type 0 are routed, and of those only the four mouse
  // types below. RouteBoardMouseEvent may cast its event to QMouseEvent only because of that
  // check.
  if (watched != this || teacherPageType != 0) return BaseWindow::eventFilter(watched, event);
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
      type != QEvent::MouseButtonDblClick && type != QEvent::MouseMove)
    return BaseWindow::eventFilter(watched, event);
  return RouteBoardMouseEvent(event) || BaseWindow::eventFilter(watched, event);
}

// Returns true when a board has used the event, which ends its handling; false hands it on to
// BaseWindow. The layers are tried from the top down, and the first that is visible keeps the
// event from the boards below it.
bool ClassRoomWindow::RouteBoardMouseEvent(QEvent* event) {
  auto* me = static_cast<QMouseEvent*>(event);
  const QEvent::Type type = event->type();
  const bool press = type == QEvent::MouseButtonPress;
  const int x = me->pos().x();
  const int y = me->pos().y();
  const bool inTitle = y <= kTitleArea;

  if (pauseOverlay && pauseOverlay->isVisible()) {
    if (press) {
      if (inTitle)
        titleBarPressed = true;
      else
        ShowToast(L"您已经暂停操作，请点击结束对弈或者继续对弈~", 3);
    }
    return false;
  }
  bool boxShown = false;
  // Tells the teacher to end the game first when he presses in the tool bar area, for example at
  // (780, 300). It does not return: boxShown only keeps the cover below from adding a second
  // message for the same press.
  if (press && gameStartedMarker && gameStartedMarker->isVisible() && courseStarted &&
      kToolBarArea.contains(x, y)) {
    ShowBox(L"请先结束对弈", 3);
    boxShown = true;
  }
  // The cover stops the mouse only once the course has started; before that the event goes on to
  // the layers below.
  if (boardOperationMask && boardOperationMask->isVisible() && courseStarted) {
    if (press) {
      if (inTitle) {
        titleBarPressed = true;
      } else if (!boxShown) {
        if (seatedGameRunning == 1 && seatsKind == 3)
          ShowBox(L"请先取消学生操作", 2);
        else
          ShowToast(L"等待对手操作，还不能操作棋盘哦~", 3);
      }
    }
    return false;
  }
  if ((manualImportMask && manualImportMask->isVisible()) ||
      (dialogOverlay && dialogOverlay->isVisible()))
    return false;
  BaseMarkForm* marks = CurrentMarkForm();
  if (marks && marks->isVisible() && marks->IsActive()) {
    if (press && inTitle) {
      titleBarPressed = true;
    } else if (type == QEvent::MouseButtonRelease) {
      // Marks are placed on release, not on press, in the mark form's own coordinates. The event
      // still goes on to BaseWindow.
      titleBarPressed = false;
      const QPoint p = marks->mapFromParent(me->pos());
      marks->OnBoardClicked(p.x(), p.y());
    }
    return false;
  }

  const bool go = subjectId == kGoLesson && goBoard;
  const bool chess = subjectId == kChessLesson && chessBoard;
  const bool onGoBoard = go && IsPointOnBoard(x, y);
  // Positions come in window coordinates, and mapFromParent is right only while the boards are
  // direct children of this window; IsPointOnBoard relies on the same.
  const QPoint inGo = go ? goBoard->mapFromParent(me->pos()) : QPoint();
  const QPoint inChess = chess ? chessBoard->mapFromParent(me->pos()) : QPoint();
  switch (type) {
    case QEvent::MouseButtonDblClick:
      // Qt delivers the second press of a double click as this event, not as a press. Chess takes
      // it unless drawing or erasing is on; on a Go board it goes to BaseWindow.
      if (chess && !handDrawingOn && !eraserOn) {
        chessBoard->OnBoardDoubleClick(inChess.x(), inChess.y());
        return true;
      }
      return false;
    case QEvent::MouseButtonPress:
      if (inTitle) {
        titleBarPressed = true;
        return false;
      }
      if (me->button() == Qt::RightButton) {
        if (!go) return false;
        // A stone in hand is dropped first, wherever the pointer is; only with none in hand does
        // the board get the right press. On Go the event is used up either way, while on chess it
        // goes to BaseWindow.
        if (goMovingStone && goMovingStone->isVisible())
          DropMovingStone(x, y);
        else if (onGoBoard)
          goBoard->OnBoardRightPress(inGo.x(), inGo.y());
        return true;
      }
      if (onGoBoard) {
        goBoard->OnBoardPress(inGo.x(), inGo.y());
        return true;
      }
      // Chess gets presses, moves and releases beside its board too, so its handlers must cope
      // with negative or too large coordinates.
      if (chess) {
        chessBoard->OnBoardMousePress(inChess.x(), inChess.y());
        return true;
      }
      return false;
    case QEvent::MouseButtonRelease:
      titleBarPressed = false;
      if (onGoBoard) {
        goBoard->OnBoardRelease(inGo.x(), inGo.y());
        return true;
      }
      // A release beside the Go board drops a visible stone, and is used up even when there is
      // none.
      if (go) {
        if (goMovingStone && goMovingStone->isVisible()) DropMovingStone(x, y);
        return true;
      }
      if (chess) {
        chessBoard->OnBoardMouseRelease(inChess.x(), inChess.y());
        return true;
      }
      return false;
    case QEvent::MouseMove:
      // While a press that began in the title area is held, moves there belong to BaseWindow;
      // without one they may still reach a board.
      if (inTitle && titleBarPressed) return false;
      if (onGoBoard) {
        // The board form drags its lifted stone with the pointer.
        goBoard->OnBoardMouseMove(inGo.x(), inGo.y());
        return true;
      }
      // Beside the Go board the floating stone follows the pointer, centred on it, and the board's
      // selected stone is hidden so that the stone is not seen twice.
      if (go && goMovingStone && goMovingStone->isVisible()) {
        goBoard->HideSelectedStone();
        goMovingStone->move(CornerFor(goMovingStone, me->pos()));
        return true;
      }
      if (chess) {
        chessBoard->OnBoardMouseMove(inChess.x(), inChess.y());
        return true;
      }
      return false;
    default:
      return false;
  }
}
