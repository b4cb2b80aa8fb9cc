// The Go board's motion in the lesson: the floating stones that fly between the
// bowls and the board, the peer's stone operations and the automatic-capture
// switch.

#include <QPropertyAnimation>

#include <cstdlib>

#include "command/command_manager.h"
#include "game/chess_button.h"
#include "game/class_online_go_board_form_ex.h"
#include "game/go_button.h"
#include "lesson/class_online_window.h"
#include "lesson/forms/class_online_left_basket_form_ex.h"
#include "lesson/forms/go_auto_take_helper.h"
#include "ui/s_toast.h"

namespace {

constexpr int kGoLesson = 1047;
constexpr int kStoneFlightMs = 200;

// The top-left corner that centres a stone of its current size on `centre`.
QPoint StoneCorner(const GoButton* stone, const QPoint& centre) {
  return QPoint(centre.x() - stone->width() / 2, centre.y() - stone->height() / 2);
}

}  // namespace

namespace {

// Flies a stone from one top-left corner to another.
void FlyStone(QPropertyAnimation* animation, const QPoint& from, const QPoint& to) {
  animation->stop();
  animation->setDuration(kStoneFlightMs);
  animation->setStartValue(from);
  animation->setEndValue(to);
  animation->start();
}

// The board form reports a stone's place by its top-left corner; the flights aim at centres.
QPoint CornerToCentre(const GoButton* stone, const QPoint& corner) {
  return QPoint(corner.x() + stone->width() / 2, corner.y() + stone->height() / 2);
}

// A flying stone that looks like the lying stones it stands for: their size, colour and
// picture, so it lands exactly on the stone that appears in its place.
void LayStone(GoButton* stone, int board_size, bool white) {
  stone->Reset(0, 0, board_size, white);
  stone->SetState(0);
}

}  // namespace

void ClassOnlineWindow::AnimateMoveStone(QPoint from, QPoint to) {
  if (!go_move_anim_ || !go_move_btn_) return;
  go_move_btn_->show();
  go_move_btn_->raise();
  FlyStone(go_move_anim_, from, to);
}

void ClassOnlineWindow::AnimatePlayStone(QPoint start, QPoint target) {
  if (!go_play_anim_ || !go_play_btn_) return;
  FlyStone(go_play_anim_, start, StoneCorner(go_play_btn_, target));
  // The form's stones hold still until the flight has landed.
  if (go_board_form_) go_board_form_->BeginMoveMovie();
}

void ClassOnlineWindow::AnimateStudentStone(QPoint start, QPoint target) {
  if (!go_stu_play_anim_ || !go_stu_play_btn_) return;
  FlyStone(go_stu_play_anim_, start, StoneCorner(go_stu_play_btn_, target));
  if (go_board_form_) go_board_form_->BeginMoveMovie();
}

void ClassOnlineWindow::OnReceiveQiMoveToQiBoard(QPoint pp, bool role) {
  if (!go_play_btn_ || !go_basket_form_) return;
  LayStone(go_play_btn_, board_size_, role);
  go_play_btn_->move(StoneCorner(go_play_btn_, go_basket_form_->GetQiLouCenter(role)));
  go_play_btn_->show();
  go_play_btn_->raise();
  AnimatePlayStone(go_play_btn_->pos(), CornerToCentre(go_play_btn_, pp));
}

void ClassOnlineWindow::OnReceiveGoBtnRemoveToQiLou(bool btn_role, int from_x, int from_y) {
  if (!go_move_btn_ || !go_basket_form_) return;
  go_move_btn_->SetColour(btn_role);
  go_move_btn_->move(
      StoneCorner(go_move_btn_, go_basket_form_->GetQiLouMovePoint(btn_role ? 1 : 0)));
  AnimateMoveStone(StoneCorner(go_move_btn_, QPoint(from_x, from_y)),
                   StoneCorner(go_move_btn_, go_basket_form_->GetQiLouCenter(btn_role)));
}

void ClassOnlineWindow::OnReceiveBtnState(int type, int x, int y, int state, int role) {
  if (go_move_btn2_) go_move_btn2_->hide();
  if (go_board_form_) go_board_form_->stoneToolActive = false;
  emit OnNotifyLeftQLReset();
  if (go_move_btn_) {
    go_move_btn_->OnReceiveBtnState(type, x, y, state, role);
    go_move_btn_->raise();
  }
}

void ClassOnlineWindow::PrepareStudentStone(bool role, int type, const QPoint& start) {
  LayStone(go_stu_play_btn_, type, role);
  // Hidden while it is moved and stacked, so neither repaints anything.
  go_stu_play_btn_->hide();
  go_stu_play_btn_->move(StoneCorner(go_stu_play_btn_, start));
  go_stu_play_btn_->raise();
  // It shows at the first step of its flight: at its start it only stands on the stone it
  // stands for (in the bowl or on its point), and showing it there would repaint the whole
  // stack under it (the bowl, its panel, the window) before the board's own change. On a
  // courseware page it flies unseen, so the board ends up the same.
  stu_stone_shows_on_move_ = page_type_ == 0;
}

void ClassOnlineWindow::ShowStudentStoneOnceMoved(const QVariant& position) {
  if (!stu_stone_shows_on_move_ || !go_stu_play_anim_ || !go_stu_play_btn_) return;
  // A stopped animation reports each new end as it is set, without moving the stone.
  if (go_stu_play_anim_->state() != QAbstractAnimation::Running) return;
  // Until it has left the stone it stands for, it would cover the same picture.
  const QPoint moved = position.toPoint() - go_stu_play_anim_->startValue().toPoint();
  if (std::abs(moved.x()) < go_stu_play_btn_->width() &&
      std::abs(moved.y()) < go_stu_play_btn_->height())
    return;
  stu_stone_shows_on_move_ = false;
  go_stu_play_btn_->show();
}

void ClassOnlineWindow::OnReceiveStuQiMoveToQiBoard(bool role, int type, QPoint pp) {
  if (!go_stu_play_btn_ || !go_basket_form_) return;
  PrepareStudentStone(role, type, go_basket_form_->GetQiLouMovePoint(role ? 1 : 0));
  AnimateStudentStone(go_stu_play_btn_->pos(), CornerToCentre(go_stu_play_btn_, pp));
}

void ClassOnlineWindow::OnReceiveStuDeleteGoBtn(bool role, int type, int from_x, int from_y) {
  if (!go_stu_play_btn_ || !go_basket_form_) return;
  LayStone(go_stu_play_btn_, type, role);
  PrepareStudentStone(role, type, CornerToCentre(go_stu_play_btn_, QPoint(from_x, from_y)));
  AnimateStudentStone(go_stu_play_btn_->pos(), go_basket_form_->GetQiLouCenter(role));
}

void ClassOnlineWindow::SlotHideMoveChessBtn() {
  if (go_move_btn_) go_move_btn_->hide();
  if (chess_move_btn_) chess_move_btn_->hide();
}

void ClassOnlineWindow::OnFinishMoveMovie() {
  if (go_move_btn_) go_move_btn_->hide();
  if (go_play_btn_) go_play_btn_->hide();
}

void ClassOnlineWindow::OnFinishPlayMovie() {
  if (go_move_btn_) go_move_btn_->hide();
  if (go_play_btn_) go_play_btn_->hide();
}

void ClassOnlineWindow::OnFinishStuPlayMovie() {
  stu_stone_shows_on_move_ = false;
  if (go_stu_play_btn_) go_stu_play_btn_->hide();
}

void ClassOnlineWindow::HandleGoBoardClick(int x, int y) {
  if (subject_type_ != kGoLesson) return;
  if (go_move_btn2_) go_move_btn2_->hide();
  if (go_basket_form_) go_basket_form_->OnResetQiLouState();
  if (go_board_form_) {
    go_board_form_->stoneToolActive = false;
    go_board_form_->SetIndicatorsVisible(false);
  }
  if (IsPointOnBoard(x, y)) {
    if (go_move_btn_) go_move_btn_->hide();
  } else if (go_board_form_) {
    go_board_form_->DropStoneOutsideBoard(x, y);
  }
}

void ClassOnlineWindow::ApplyPeerGoOperation(const ChessCmdInfo& info) {
  if (!go_board_form_) return;
  // A stone animation of an earlier operation is still running: this one lands
  // silently.
  const game::ChangeRecord record =
      go_board_form_->studentStonePending
          ? go_board_form_->ApplyPeerOperationSilently(info.param2, info.param3, info.param4,
                                                       info.param5, info.param6)
          : go_board_form_->ApplyPeerOperation(info.param2, info.param3, info.param4, info.param5,
                                               info.param6);
  // Only an applied move passes the turn: a refused one (an own echo replayed
  // after a reset, a stale or malformed operation) changed nothing on the
  // board.
  if (record.ok) PassTurnAfterPeerMove();
}

void ClassOnlineWindow::PassTurnAfterPeerMove() {
  if (duel_mode_ != 1) return;
  side_to_move_ = side_to_move_ == 0 ? 1 : 0;
  UpdateOperationLock();
}

void ClassOnlineWindow::OnReceiveStuMoveChess(ChessCmdInfo chess_info) {
  if (!initialised_) return;
  if (subject_type_ == kGoLesson)
    ApplyPeerGoOperation(chess_info);
  else if (subject_type_ == 1048)
    ApplyPeerChessOperation(chess_info);
}

void ClassOnlineWindow::SlotGoAutoTakeState(int state) {
  if (subject_type_ != kGoLesson || duel_mode_ != 0) return;
  ShowToast(state == 1 ? L"您已打开自动提子功能" : L"您已关闭自动提子功能", 3);
  if (go_board_form_) go_board_form_->SetAutoTake(state != 0);
  GoAutoTakeHelper::GetInstance()->SetAutoTake(state != 0);
  CommandManager::GetInstance()->SendCommand(74, {CommandArg::Int(state)}, false);
}
