// Mouse routing over the lesson's board and the turn lock of a duel. The window
// filters its own mouse events and hands each to the one layer that should take
// it: the mark layer while a mark tool is on, the turn lock while the teacher
// may not move, the Go board form or the stone dragged off it, or the chess
// board.

#include <QFrame>
#include <QMouseEvent>

#include "game/base_mark_form.h"
#include "game/chess_board.h"
#include "game/class_online_go_board_form_ex.h"
#include "game/go_button.h"
#include "lesson/class_online_window.h"
#include "lesson/forms/chess_basket_form_ex.h"
#include "lesson/forms/class_online_left_basket_form_ex.h"
#include "lesson/forms/class_online_tool_bar_form_ex.h"
#include "ui/s_toast.h"

namespace {

constexpr int kGoLesson = 1047;
constexpr int kChessLesson = 1048;
// Presses at or above this line belong to the window's drag strip.
constexpr int kTitleStrip = 65;

}  // namespace

// Returning true consumes the event and false lets Qt deliver it as usual, while the BaseWindow
// calls leave that choice to the base class. The order of the tests is the priority: cover, page,
// mark tool, turn lock, then the boards. Moving the board cases up would let a locked player place
// stones.
bool ClassOnlineWindow::RouteBoardMouseEvent(QEvent* event) {
  // Before the start the cover takes everything, the drag strip included.
  if (lock_cover_ && lock_cover_->isVisible()) return false;
  if (page_type_ != 0) return BaseWindow::eventFilter(this, event);
  const QEvent::Type type = event->type();
  const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
                     type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove;
  if (!mouse) return BaseWindow::eventFilter(this, event);
  auto* me = static_cast<QMouseEvent*>(event);
  const int x = me->pos().x();
  const int y = me->pos().y();

  BaseMarkForm* marks = CurrentMarkForm();
  // Marks are placed on release, not on press. The point is translated from window to mark-form
  // coordinates first: with the form at (205, 65), a release at (305, 165) would arrive as (100,
  // 100).
  if (marks && marks->isVisible() && marks->IsActive()) {
    if (type == QEvent::MouseButtonPress && y <= kTitleStrip) {
      title_pressed_ = true;
    } else if (type == QEvent::MouseButtonRelease) {
      title_pressed_ = false;
      const QPoint p = marks->mapFromParent(me->pos());
      marks->OnBoardClicked(p.x(), p.y());
    }
    return BaseWindow::eventFilter(this, event);
  }

  // The cover's visibility is itself the lock state set by UpdateOperationLock. While it shows, no
  // mouse event reaches the board code below, and a press under the strip merely explains why.
  if (turn_lock_cover_ && turn_lock_cover_->isVisible()) {
    if (type == QEvent::MouseButtonPress) {
      if (y <= kTitleStrip) {
        title_pressed_ = true;
      } else if (!(chess_board_ && chess_board_->CheckGameEnd())) {
        // A finished chess game shows its own result instead.
        ShowToast(player_roles_ == 3 ? L"本次棋局只允许学生操作" : L"请等待对方操作", 3);
      }
    }
    return BaseWindow::eventFilter(this, event);
  }

  const bool go = subject_type_ == kGoLesson;
  const bool chess = subject_type_ == kChessLesson && chess_board_;
  // This flag includes the null test for the form, and chess includes the one for its board, so
  // the two mapping lambdas may be called only where their flag holds.
  const bool on_go_board = go && go_board_form_ && IsPointOnBoard(x, y);
  auto in_go = [&] { return go_board_form_->mapFromParent(me->pos()); };
  auto in_chess = [&] { return chess_board_->mapFromParent(me->pos()); };

  switch (type) {
    case QEvent::MouseButtonDblClick:
      // With the pen or the eraser on, a double click is part of drawing and must not act on a
      // piece, so it falls through to the base class.
      if (chess && !hand_draw_on_ && !erase_on_) {
        const QPoint p = in_chess();
        chess_board_->OnBoardDoubleClick(p.x(), p.y());
        return true;
      }
      break;
    case QEvent::MouseButtonPress:
      // The strip is tested before the boards, so a press at y = 65 starts a window drag while one
      // at y = 66 can reach a board. title_pressed_ remembers the drag until the release.
      if (y <= kTitleStrip) {
        title_pressed_ = true;
        return BaseWindow::eventFilter(this, event);
      }
      // buttons() holds the buttons that are down, not just the one that changed, so a left press
      // made while the right button is held also lands here. For Go it settles a stone in hand
      // first, otherwise it goes to the board; it is consumed even off the board.
      if (me->buttons() & Qt::RightButton) {
        if (go) {
          if (go_move_btn_ && go_move_btn_->isVisible()) {
            HandleGoBoardClick(x, y);
          } else if (on_go_board) {
            const QPoint p = in_go();
            go_board_form_->OnBoardRightPress(p.x(), p.y());
          }
          return true;
        }
        return false;
      }
      if (on_go_board) {
        const QPoint p = in_go();
        go_board_form_->OnBoardPress(p.x(), p.y());
        return true;
      }
      if (chess) {
        const QPoint p = in_chess();
        chess_board_->OnBoardMousePress(p.x(), p.y());
        return true;
      }
      return false;
    case QEvent::MouseButtonRelease:
      title_pressed_ = false;
      if (on_go_board) {
        const QPoint p = in_go();
        go_board_form_->OnBoardRelease(p.x(), p.y());
        return true;
      }
      // A Go release outside the board still matters while a stone is in hand, because
      // HandleGoBoardClick has to deal with that stone. Without one the release is consumed and
      // nothing happens.
      if (go) {
        if (go_move_btn_ && go_move_btn_->isVisible()) HandleGoBoardClick(x, y);
        return true;
      }
      if (chess) {
        const QPoint p = in_chess();
        chess_board_->OnBoardMouseRelease(p.x(), p.y());
        return true;
      }
      return false;
    case QEvent::MouseMove:
      if (y <= kTitleStrip && title_pressed_) return false;  // the window is being dragged
      if (on_go_board) {
        const QPoint p = in_go();
        go_board_form_->OnBoardMouseMove(p.x(), p.y());
        return true;
      }
      // Off the board the window moves the stone itself, keeping its centre under the pointer: at
      // x = 300 a 24-wide stone gets a left edge of 288. On the board the form's
      // OnNotifyGoBtnMove, connected to the same slot, can move it.
      if (go && go_move_btn_ && go_move_btn_->isVisible()) {
        if (go_board_form_) go_board_form_->HideSelectedStone();
        go_move_btn_->OnReceiveBtnMove(x - go_move_btn_->width() / 2,
                                       y - go_move_btn_->height() / 2);
        return true;
      }
      if (chess) {
        const QPoint p = in_chess();
        chess_board_->OnBoardMouseMove(p.x(), p.y());
        return true;
      }
      return false;
    default:
      break;
  }
  return BaseWindow::eventFilter(this, event);
}

// This must run after a change of side_to_move_, player_roles_ or duel_mode_, because the lock,
// the turn frames, the selected tool and the chess side are derived from them here. With
// duel_mode_ 0 there are no turns, and -1 tells the chess board so.
void ClassOnlineWindow::UpdateOperationLock() {
  if (duel_mode_ == 0) {
    if (chess_board_) chess_board_->SetOperateSide(-1);
    return;
  }
  auto lock = [this](bool locked) {
    if (!turn_lock_cover_) return;
    if (locked) {
      // Raising puts the cover above sibling widgets created after it, which would otherwise stay
      // uncovered.
      turn_lock_cover_->raise();
      turn_lock_cover_->show();
    } else {
      turn_lock_cover_->hide();
    }
  };
  // Roles 0 and 1 mean the teacher plays that side and is locked out on the other's turn: role 0
  // with side_to_move_ 1 locks. Role 2 moves both sides and is never locked; role 3 leaves the
  // moves to the students and stays locked.
  switch (player_roles_) {
    case 0:
      lock(side_to_move_ != 0);
      break;
    case 1:
      lock(side_to_move_ != 1);
      break;
    case 2:
      lock(false);
      break;
    case 3:
      lock(true);
      break;
    default:
      break;
  }
  if (subject_type_ == kGoLesson) {
    if (go_basket_form_) go_basket_form_->SetTurnFrame(side_to_move_);
    if (!tool_bar_) return;
    // The teacher's own colour is picked up when it is the teacher's turn.
    if (player_roles_ == 0 && side_to_move_ == 0)
      tool_bar_->SetToolButtonChecked(2, true);
    else if (player_roles_ == 1 && side_to_move_ == 1)
      tool_bar_->SetToolButtonChecked(3, true);
    else if (player_roles_ == 2)
      tool_bar_->SetToolButtonChecked(side_to_move_ == 1 ? 3 : 2, true);
  } else if (subject_type_ == kChessLesson) {
    // The chess board numbers sides differently from side_to_move_: side 0 becomes 2 and side 1
    // stays 1. Passing the value through unchanged would hand the board a 0.
    if (chess_board_) {
      if (side_to_move_ == 0)
        chess_board_->SetOperateSide(2);
      else if (side_to_move_ == 1)
        chess_board_->SetOperateSide(1);
    }
    if (chess_basket_form_) chess_basket_form_->SetTurnFrame(side_to_move_);
  }
}

// Both boards' SignalTeaMoveChess end here, so the teacher's move passes the turn. For role 0,
// side 0 becomes 1 and the refresh puts the lock up at once.
void ClassOnlineWindow::SlotTeaMoveChessInClass() {
  if (duel_mode_ != 1) return;
  side_to_move_ = side_to_move_ == 0 ? 1 : 0;
  UpdateOperationLock();
}

// The bowls report a side, 0 or 1, and the toolbar buttons for them are 2 and 3, the same pairing
// UpdateOperationLock uses. Other values change nothing.
void ClassOnlineWindow::SlotQiMoveInQiLou(int type) {
  if (!tool_bar_) return;
  if (type == 1)
    tool_bar_->SetToolButtonChecked(3, true);
  else if (type == 0)
    tool_bar_->SetToolButtonChecked(2, true);
}

void ClassOnlineWindow::SlotBtnPlayDisable(int /*type*/) {
  if (!tool_bar_) return;
  tool_bar_->SetToolButtonChecked(DefaultToolId(), true);
}

bool ClassOnlineWindow::eventFilter(QObject* watched, QEvent* event) {
  // Mouse positions are relative to the watched object, and the routing reads them as window
  // coordinates, so only the window's own events may go there.
  if (watched != this) return BaseWindow::eventFilter(watched, event);
  return RouteBoardMouseEvent(event);
}
