// The play area as far as the boards, records and whiteboard need it: the tool bar, the
// seat panel, the board, the right bar's class button and the covers. The seated play
// (stones and pieces flying, students' moves, turns, speaking) is not part of this file;
// its entry points do nothing here.
#include <QCheckBox>
#include <QEvent>
#include <QPoint>
#include <QPropertyAnimation>

#include "classroom/classroom_window.h"
#include "classroom/panels/classroom_chess_left_basket_form_ex.h"
#include "classroom/panels/classroom_left_basket_form_ex.h"
#include "classroom/panels/classroom_right_bar_form_ex.h"
#include "courseware/whiteboard/draw_board.h"
#include "game/base_mark_form.h"
#include "game/chess_board.h"
#include "game/chess_button.h"
#include "game/go_button.h"
#include "lesson/forms/class_online_tool_bar_form_ex.h"
#include "lesson/forms/go_auto_take_helper.h"

namespace {
constexpr int kGoLesson = 1047;
constexpr int kChessLesson = 1048;
const char kGoBoardImage[] = ":/go/images/class_online/go/go_board_bk.png";
const char kGoStarImage[] = ":/go/images/class_online/go/circle.png";

QFrame* Cover(QWidget* parent, const char* name, const QRect& geometry) {
  auto* frame = new QFrame(parent);
  frame->setObjectName(name);
  frame->setGeometry(geometry);
  frame->setStyleSheet("background: transparent;");
  frame->hide();
  return frame;
}
}  // namespace

void ClassRoomWindow::InitPlayArea() {
  toolBar = new ClassOnlineToolBarFormEx(subjectId, false, this);
  toolBar->setFixedSize(102, 514);
  toolBar->move(731, 68);
  BuildBoards();
  BuildSeatPanel();
  BuildBars();
  gameStartedMarker = Cover(this, "classroom_game_started_marker", QRect(731, 68, 102, 514));
  boardOperationMask = Cover(this, "classroom_board_mask", QRect(207, 68, 520, 515));
  pauseOverlay = Cover(this, "classroom_pause_overlay", QRect(207, 68, 625, 515));
  CheckDefaultTool();
  InitBoardsArea();
}

void ClassRoomWindow::BuildBoards() {
  if (subjectId == kGoLesson) {
    const int origin = boardSize == 9 || boardSize == 13 ? 23 : boardSize == 19 ? 19 : 0;
    if (origin == 0) return;
    GoBoardGeometry geometry;
    geometry.originX = origin;
    geometry.originY = origin;
    goBoard = new ClassOnlineGoBoardFormEx(boardSize, QString::fromLatin1(kGoBoardImage),
                                           QString::fromLatin1(kGoStarImage), geometry, this);
    goBoard->setFixedSize(516, 518);
    goBoard->move(211, 68);
  } else if (subjectId == kChessLesson) {
    chessBoard = new ChessBoard(58, this);
    chessBoard->setFixedSize(516, 518);
    chessBoard->move(211, 68);
  }
}

void ClassRoomWindow::BuildSeatPanel() {
  if (subjectId == kGoLesson) {
    goSeatPanel = new ClassroomLeftBasketFormEx(this);
    goSeatPanel->move(0, 65);
  } else if (subjectId == kChessLesson) {
    chessSeatPanel = new ClassroomChessLeftBasketFormEx(this);
    chessSeatPanel->move(0, 65);
  }
}

void ClassRoomWindow::BuildBars() {
  rightBar = new ClassroomRightBarFormEx(this);
  rightBar->move(844, 64);
  connect(rightBar, &ClassroomRightBarFormEx::SignalStartCourse, this,
          &ClassRoomWindow::SlotStartCourse);
  connect(rightBar, &ClassroomRightBarFormEx::SignalEndCourse, this,
          &ClassRoomWindow::SlotEndCourse);
  connect(this, &ClassRoomWindow::SignalStartButtonEnabled, rightBar,
          [this](bool) { rightBar->ApplyStartButtonState(); });
  connect(this, &ClassRoomWindow::SignalCourseStarted, rightBar,
          &ClassroomRightBarFormEx::SetCourseStarted);
}

bool ClassRoomWindow::eventFilter(QObject* watched, QEvent* event) {
  return BaseWindow::eventFilter(watched, event);
}

ClassroomSeatPanel* ClassRoomWindow::SeatPanel() const {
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
  cover->setVisible(shown);
  if (shown) cover->raise();
}

void ClassRoomWindow::ResetPendingMemberStates() { pendingSeatRecords.clear(); }

void ClassRoomWindow::OnLessonStartedForPlay() {
  if (toolBar) toolBar->SetCourseStarted(true);
}

void ClassRoomWindow::ApplyPlayState(int turnValue, const CreateResult& result, bool /*autoTake*/,
                                     bool clearMarks) {
  if (goSeatPanel) goSeatPanel->SetPlayState(result.mode, result.roleCode, turnValue);
  if (chessSeatPanel) chessSeatPanel->SetPlayState(result.mode, result.roleCode, turnValue);
  if (toolBar) toolBar->SetGoButtonsDisabled(result.mode);
  if (clearMarks) {
    if (DrawBoard* layer = CurrentDrawBoard()) layer->CleanDraws();
    if (BaseMarkForm* marks = CurrentMarkForm()) {
      marks->ClearMarks();
      SetMarkGeometry();
    }
  }
  seatedGameRunning = result.mode;
  seatsKind = result.roleCode;
  turn = turnValue;
  CheckDefaultTool();
}

void ClassRoomWindow::ResetGoBoardForMode(bool ruleMode) {
  const int origin = boardSize == 9 || boardSize == 13 ? 23 : boardSize == 19 ? 19 : 0;
  if (goBoard) goBoard->SetBoardSize(boardSize, origin, origin, ruleMode);
}

void ClassRoomWindow::CheckDefaultTool() {
  if (!toolBar) return;
  toolBar->SetToolButtonChecked(seatedGameRunning != 0 || subjectId == kChessLesson ? 100 : 1,
                                true);
}

void ClassRoomWindow::ResetGoPick() {
  if (subjectId == kGoLesson) {
    if (goBoard) goBoard->stoneToolActive = false;
    if (goSeatPanel) goSeatPanel->OnResetQiLouState();
  } else if (subjectId == kChessLesson && chessSeatPanel) {
    chessSeatPanel->SetBasketReadyFlag(false);
  }
}

void ClassRoomWindow::SetTakeMode() {
  if (!goBoard) return;
  goBoard->SetOperateMode(2);
  goBoard->stoneToolActive = true;
}

void ClassRoomWindow::PickBowlStone(int colour) {
  if (!goBoard) return;
  goBoard->SetOperateMode(colour);
  goBoard->stoneToolActive = true;
}

void ClassRoomWindow::SlotGoAutoTakeState(int state) {
  if (subjectId != kGoLesson || seatedGameRunning != 0) return;
  if (goBoard) goBoard->SetAutoTake(state != 0);
  GoAutoTakeHelper::GetInstance()->SetAutoTake(state != 0);
}

void ClassRoomWindow::ApplyPendingMemberOperation(const std::string& account, int operation,
                                                  const std::string& nickName,
                                                  const std::string& portraitUrl) {
  ChatRoomMemberInfo& record = pendingSeatRecords[account];
  record.account = account;
  if (!nickName.empty()) record.nickName = QString::fromStdString(nickName).toStdWString();
  if (!portraitUrl.empty()) record.portraitUrl = portraitUrl;
  switch (operation) {
    case kTakeTopSeat:
    case kTakeBottomSeat: {
      const int seat = operation == kTakeTopSeat ? 0 : 1;
      record.seat = record.isPlayer && record.seat >= 0 && record.seat != seat ? 2 : seat;
      record.isPlayer = true;
      break;
    }
    case kLeaveTopSeat:
    case kLeaveBottomSeat: {
      const int seat = operation == kLeaveTopSeat ? 0 : 1;
      if (record.seat == 2)
        record.seat = 1 - seat;
      else if (record.seat == seat)
        record.seat = -1;
      record.isPlayer = record.seat >= 0;
      break;
    }
    case kAllowSpeaking:
      record.isSpeaking = true;
      break;
    case kForbidSpeaking:
      record.isSpeaking = false;
      break;
    default:
      break;
  }
}

// Entry points of the seated play.
void ClassRoomWindow::RefreshTurnMask() {}
bool ClassRoomWindow::IsPointOnBoard(int, int) const { return false; }
void ClassRoomWindow::SlotStuHandsUpSpeak(std::string, int) {}
void ClassRoomWindow::SlotTeaAllowForbidStuSpeak(std::string, int) {}
void ClassRoomWindow::SlotShowStuList(int) {}
void ClassRoomWindow::SlotShowOperator(ChatRoomMemberInfo, bool) {}
void ClassRoomWindow::SlotStuLeave(std::string) {}
void ClassRoomWindow::OnReceiveQiMoveToQiBoard(QPoint, bool) {}
void ClassRoomWindow::OnReceiveGoBtnMoveInBoard(bool, QPoint, QPoint) {}
void ClassRoomWindow::OnReceiveGoBtnRemoveToQiLou(bool, int, int) {}
void ClassRoomWindow::OnReceiveBtnState(int, int, int, int, int) {}
void ClassRoomWindow::OnReceiveStuQiMoveToQiBoard(bool, int, QPoint) {}
void ClassRoomWindow::OnReceiveStuMoveGoBtn(GoBtnMoveState) {}
void ClassRoomWindow::OnReceiveStuDeleteGoBtn(bool, int, int, int) {}
void ClassRoomWindow::OnFinishMoveMovie() {}
void ClassRoomWindow::OnFinishPlayMovie() {}
void ClassRoomWindow::OnFinishStuPlayMovie() {}
void ClassRoomWindow::OnReceivebtnHide() {}
void ClassRoomWindow::SlotHideMoveChessBtn() {}
void ClassRoomWindow::SlotTeaMoveChessInClassroom() {}
void ClassRoomWindow::OnReceiveStuMoveChess(ChessCmdInfo) {}
void ClassRoomWindow::SlotQiMoveInQiLou(int) {}
void ClassRoomWindow::SlotBtnPlayDisable(int) {}
void ClassRoomWindow::SlotTakeChanged(int) {}
void ClassRoomWindow::SlotChessMoveBackForward(int, int) {}
void ClassRoomWindow::SlotClassPlayPauseOrContinue(int) {}
void ClassRoomWindow::SlotClassPlayOver() {}
void ClassRoomWindow::OnBasketChessMoved(int, int, int, int) {}
void ClassRoomWindow::OnBasketChessMoveEnd(int, int) {}
void ClassRoomWindow::OnChessMoved(int, int, int, int) {}
void ClassRoomWindow::OnChessMoveEnd() {}
void ClassRoomWindow::OnChessPlacedAnimation(int, int, int, int, int, int, int) {}
void ClassRoomWindow::OnPlayChessBackToBasketAnimation(int, int, int, int, int) {}
void ClassRoomWindow::OnAnimationEnd() {}
void ClassRoomWindow::OnChessStuMoveChess(int, int, int, int, int) {}
void ClassRoomWindow::OnStuChessAnimationEnd() {}
void ClassRoomWindow::SlotResetShouhuaOrErase() {}
void ClassRoomWindow::BuildGoSprites() {}
void ClassRoomWindow::BuildChessPieces() {}
void ClassRoomWindow::ConnectPlayCommands() {}
void ClassRoomWindow::DropMovingStone(int, int) {}
void ClassRoomWindow::FlipTurnAfterMove() {}
void ClassRoomWindow::FlyGoStone(QPropertyAnimation*, GoButton*, QPoint, QPoint) {}
void ClassRoomWindow::FlyChessPiece(QPropertyAnimation*, ChessButton*, QPoint, QPoint) {}
QPoint ClassRoomWindow::BasketPoint(int, int) const { return QPoint(); }
bool ClassRoomWindow::RouteBoardMouseEvent(QEvent*) { return false; }
