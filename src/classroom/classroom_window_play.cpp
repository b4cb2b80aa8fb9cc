// The play area: the seat panel, the tool bar, the board overlays and the board play.
// This is the frame's minimal play area that the boards and whiteboard stand on; the
// seated play (turns, stone and piece input, students) builds on it.
#include "classroom/classroom_window.h"
#include "classroom/panels/classroom_chess_left_basket_form_ex.h"
#include "classroom/panels/classroom_left_basket_form_ex.h"
#include "courseware/whiteboard/draw_board.h"
#include "game/base_mark_form.h"
#include "game/board_notation.h"
#include "game/class_online_go_board_form_ex.h"
#include "lesson/forms/class_online_tool_bar_form_ex.h"
#include "lesson/forms/go_auto_take_helper.h"

namespace {
constexpr int kGoLesson = 1047;
constexpr int kChessLesson = 1048;

QFrame* HiddenFrame(QWidget* parent, const char* name, const QRect& geometry) {
  auto* frame = new QFrame(parent);
  frame->setObjectName(name);
  frame->setGeometry(geometry);
  frame->hide();
  return frame;
}
}  // namespace

void ClassRoomWindow::InitPlayArea() {
  if (subjectId == kGoLesson) {
    goSeatPanel = new ClassroomLeftBasketFormEx(this);
    goSeatPanel->setGeometry(0, 65, 205, 520);
  } else if (subjectId == kChessLesson) {
    chessSeatPanel = new ClassroomChessLeftBasketFormEx(this);
    chessSeatPanel->setGeometry(0, 65, 205, 520);
  }
  CreateBoardForms();
  CreateCoursewareForm();
  toolBar = new ClassOnlineToolBarFormEx(subjectId, false, this);
  toolBar->move(731, 68);
  gameStartedMarker = HiddenFrame(this, "classroom_game_started", QRect(731, 68, 102, 514));
  pauseOverlay = HiddenFrame(this, "classroom_pause_overlay", QRect(207, 68, 625, 515));
  ConnectBoardSignals();
}

void ClassRoomWindow::ResetPendingMemberStates() { pendingSeatRecords.clear(); }

void ClassRoomWindow::OnLessonStartedForPlay() {}

void ClassRoomWindow::ApplyPlayState(int turnValue, const CreateResult& result, bool autoTake,
                                     bool clearMarks) {
  if (ClassroomSeatPanel* panel = BoardSeatPanel()) {
    if (goSeatPanel) goSeatPanel->SetPlayState(result.mode, result.roleCode, turnValue);
    if (chessSeatPanel) chessSeatPanel->SetPlayState(result.mode, result.roleCode, turnValue);
    (void)panel;
  }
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
  (void)autoTake;
  CheckDefaultTool();
}

void ClassRoomWindow::ResetGoSprites() {}

void ClassRoomWindow::ResetGoBoardForMode(bool ruleMode) {
  ResetGoSprites();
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

void ClassRoomWindow::ApplyPendingMemberOperation(const std::string& account,
                                                  ClassRoomOperation operation,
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
      if (record.seat == 2) record.seat = 1 - seat;
      else if (record.seat == seat) record.seat = -1;
      record.isPlayer = record.seat >= 0;
      break;
    }
    case kAllowSpeaking: record.isSpeaking = true; break;
    case kForbidSpeaking: record.isSpeaking = false; break;
    default: break;
  }
}
