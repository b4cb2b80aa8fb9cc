// Mouse input of the Go board: the lesson windows call these entry points in the form's
// coordinates. Single and double clicks are told apart by the form's own 300 ms timer;
// the time between a press and a second release reads the replaceable tick clock.

#include "game/class_online_go_board_form_ex.h"

#include "command/board_command_sender.h"
#include "game/board_click_timer.h"
#include "game/go_button.h"
#include "game/ui_go_operational_layer.h"
#include "game/board_notation.h"

#include <QRect>

// Turns presses and releases on the board into selecting, placing, lifting and removing stones. A
// press starts the click timer and notes the point under it. A second release while the timer runs
// is judged as a double click, and a timeout after the first release becomes a single click. Both
// paths share press_x_, press_y_, release_count_ and selected_point_, so a press must come before
// the releases that use them. Placing and removing both end in ApplyLocalOperation, whose record
// tells whether the operation was accepted.
GoButton* ClassOnlineGoBoardFormEx::StoneAt(int x, int y, QPoint* point) const {
  const int half = cell_size_ / 2;
  for (int i = 0; i < board_size_ && i < 20; ++i)
    for (int j = 0; j < board_size_ && j < 20; ++j) {
      const GridSlot& slot = grid_points_[i][j];
      if (QRect(slot.x - half - 1, slot.y - half - 1, cell_size_ + 1, cell_size_ + 1)
              .contains(x, y)) {
        if (point) *point = QPoint(i, j);
        return slot.stone;
      }
    }
  if (point) *point = QPoint(kNoPoint, kNoPoint);
  return nullptr;
}

// The hit square is one pixel smaller at the left and top than the one in StoneAt. With cell_size_
// 24 and slot.x 100 this accepts x from 88 to 111, while StoneAt accepts 87 to 111. On a miss,
// column and row are left unwritten, so callers must test the result first.
ClassOnlineGoBoardFormEx::GridSlot* ClassOnlineGoBoardFormEx::GridSlotAt(int x, int y,
                                                                          int* column, int* row) {
  const int half = cell_size_ >> 1;
  for (int i = 0; i < board_size_ && i < 20; ++i)
    for (int j = 0; j < board_size_ && j < 20; ++j) {
      GridSlot& slot = grid_points_[i][j];
      if (QRect(slot.x - half, slot.y - half, cell_size_, cell_size_).contains(x, y)) {
        *column = i;
        *row = j;
        return &slot;
      }
    }
  return nullptr;
}

void ClassOnlineGoBoardFormEx::OnBoardPress(int x, int y) {
  if (!boardEnabled || movieRunning || operation_forbidden_) return;
  // The second press of a double click stops here, so the time, position and selected_point_ of
  // the first press survive until the second release.
  if (click_timer_running_ || !click_timer_) return;
  // A new click: a board cleared after the last one's release (while its click waited for
  // a second one) leaves no stone in his hand, so his release is this click's.
  pending_hide_moving_stone_ = false;
  release_count_ = 0;
  click_timer_->start();
  click_timer_running_ = true;
  press_time_ = nbase::TimeTicks::Now();
  press_x_ = x;
  press_y_ = y;
  // Off the grid this stores kNoPoint, which later makes HandleSingleClick do nothing.
  StoneAt(x, y, &selected_point_);
}

void ClassOnlineGoBoardFormEx::OnBoardRelease(int x, int y) {
  if (pending_hide_moving_stone_) {
    emit SignalHideMoveChessBtn();
    pending_hide_moving_stone_ = false;
    return;
  }
  if (!boardEnabled) return;
  if (movieRunning) {
    emit SignalHideMoveChessBtn();
    SetIndicatorsVisible(false);
    // A flight that began after the press (an echo's stone, a student's move) does not
    // take the click with it: its first release still counts, and the timer acts on it.
    if (click_timer_running_ && release_count_ < 1 && !operation_forbidden_) ++release_count_;
    return;
  }
  if (operation_forbidden_) return;
  if (!click_timer_running_) {
    // The timer has already run out with the button still held. The click is acted on now, at the
    // release position.
    HandleSingleClick(x, y);
    return;
  }
  if (release_count_ < 1) {
    ++release_count_;
    return;
  }
  // The old time must be saved before press_time_ is overwritten, or the difference below would be
  // zero.
  const nbase::TimeTicks then = press_time_;
  press_time_ = nbase::TimeTicks::Now();
  // The timer is stopped before acting, so that the click is handled once and never
  // again when the timer would have fired.
  if (click_timer_) click_timer_->stop();
  click_timer_running_ = false;
  // 299 ms between first press and second release still counts as a double click; 300 ms is
  // handled as a single one.
  if ((press_time_ - then).InMilliseconds() > kClickIntervalMs - 1) {
    HandleSingleClick(x, y);
    return;
  }
  QPoint p1, p2;
  GoButton* s1 = StoneAt(press_x_, press_y_, &p1);
  GoButton* s2 = StoneAt(x, y, &p2);
  // Four outcomes: stone then empty point records the stone as the moving one; the same stone
  // twice removes it; empty point then stone lifts that stone. Two empty points or two different
  // stones do nothing, so a quick double click on an empty point places no stone.
  if (s1 && !s2) {
    moving_point_[0] = p1.x();
    moving_point_[1] = p1.y();
  } else if (s1 && s2 && p1 == p2) {
    // OnReceiveRemoveBtn finds its stone through selected_point_, so this must be set first.
    selected_point_ = p1;
    OnReceiveRemoveBtn(x, y);
  } else if (!s1 && s2) {
    moving_point_[0] = p2.x();
    moving_point_[1] = p2.y();
    s2->Lift(x, y);
  }
}

void ClassOnlineGoBoardFormEx::OnDoubleMouseClickedInvalid() {
  if (click_timer_) click_timer_->stop();
  // A timeout that arrives after the click was already handled does nothing.
  if (!click_timer_running_) return;
  click_timer_running_ = false;
  // With no release yet the button is still down, and the coming release handles the click.
  // Otherwise the press position is used, since the first release's position is not kept.
  if (release_count_ > 0) HandleSingleClick(press_x_, press_y_);
}

void ClassOnlineGoBoardFormEx::ActOnPendingClick() {
  // A click whose button is still held is left to the timer or its own release.
  if (click_timer_running_ && release_count_ > 0) OnDoubleMouseClickedInvalid();
}

void ClassOnlineGoBoardFormEx::HandleSingleClick(int x, int y) {
  const QPoint p = selected_point_;
  // Guards the array index below: kNoPoint is 30, but grid_points_ has 20 entries each way.
  if (!IsValidPoint(p.x(), p.y())) return;
  // The point under the press decides between selecting and placing; (x, y) decides where a new
  // stone goes.
  if (GoButton* stone = grid_points_[p.x()][p.y()].stone) {
    ClearSelectedStoneState();
    stone->SetState(2);
    SendStoneSelected(stone);
  } else if (stoneToolActive) {
    PlaceStoneByClick(x, y);
  }
  selected_point_ = QPoint(kNoPoint, kNoPoint);
}

void ClassOnlineGoBoardFormEx::SendStoneSelected(GoButton* stone) {
  int point[2];
  stone->GetGridPoint(point);
  SendBoardCommand(69, {stone->IsWhite() ? 1 : 0, ChessRoadTypeFromSize(board_size_), point[0],
                        point[1], 1});
}

void ClassOnlineGoBoardFormEx::PlaceStoneWithColour(int x, int y, int colour) {
  int i = 0, j = 0;
  GridSlot* slot = GridSlotAt(x, y, &i, &j);
  if (!slot) return;
  // A default GridPoint as the origin means a new stone; RemoveStoneAt passes it as the
  // destination to take one off.
  const game::ChangeRecord record =
      ApplyLocalOperation(colour, game::GridPoint(), game::GridPoint(i, j), true, true);
  if (record.ok) return;
  // Just these two refusals get a mark on the board; other errors end without one here.
  if (record.error == game::GoRuleMessage(game::kGoNoGoPoint) ||
      record.error == game::GoRuleMessage(game::kGoKoPoint)) {
    EnsureOperationalLayer();
    layer_->ShowNoGoMark(mapToGlobal(QPoint(slot->x, slot->y)), board_size_ == 9);
  }
}

void ClassOnlineGoBoardFormEx::PlaceStoneByClick(int x, int y) {
  // Colour 1 is white. Mode 0 gives 0, mode 2 follows next_white_, and other modes give 1.
  const int colour = tool_mode_ == 0 ? 0 : tool_mode_ == 2 ? (next_white_ ? 1 : 0) : 1;
  PlaceStoneWithColour(x, y, colour);
}

void ClassOnlineGoBoardFormEx::PlaceStoneByRightClick(int x, int y) {
  // The opposite of the left click in modes 0 and 1: mode 0 places white, mode 1 places colour 0.
  // Mode 2 does not get here, as OnBoardRightPress uses it for removal.
  PlaceStoneWithColour(x, y, tool_mode_ == 1 ? 0 : 1);
}

void ClassOnlineGoBoardFormEx::OnBoardRightPress(int x, int y) {
  if (pending_hide_moving_stone_ || !boardEnabled || movieRunning || operation_forbidden_ ||
      !stoneToolActive)
    return;
  GoButton* stone = StoneAt(x, y, nullptr);
  if (stone && tool_mode_ == 2) {
    int centre[2];
    stone->GetCenter(centre);
    // Colour is read before the removal, after which the stone should no longer be relied on.
    const bool white = stone->IsWhite();
    // The stone's centre is passed instead of the click, because a click on the extra edge pixel
    // of StoneAt could miss in GridSlotAt.
    if (RemoveStoneAt(centre[0], centre[1])) {
      const QPoint p = mapToParent(QPoint(x, y));
      emit OnNotifyGoBtnRemoveToQiLou(white, p.x(), p.y());
    }
  } else if (!stone && tool_mode_ != 2) {
    PlaceStoneByRightClick(x, y);
  }
}

bool ClassOnlineGoBoardFormEx::RemoveStoneAt(int x, int y) {
  int i = 0, j = 0;
  GridSlot* slot = GridSlotAt(x, y, &i, &j);
  if (!slot || !slot->stone) return false;
  const int colour = slot->stone->IsWhite() ? 1 : 0;
  const game::ChangeRecord record =
      ApplyLocalOperation(colour, game::GridPoint(i, j), game::GridPoint(), true, true);
  // The selection is dropped when the removed stone was the selected one; a refused removal leaves
  // it as it was.
  if (record.ok && selected_point_ == QPoint(i, j)) {
    selected_point_ = QPoint(kNoPoint, kNoPoint);
    moving_point_[0] = moving_point_[1] = kNoPoint;
  }
  return record.ok;
}

// Takes (x, y) in the parent's coordinates and forwards them unchanged. If the removal is refused,
// no signal goes out; if no stone is selected, the moving stone is hidden instead.
void ClassOnlineGoBoardFormEx::RemoveSelectedStoneToBowl(int x, int y) {
  GoButton* stone = StoneAtPoint(selected_point_.x(), selected_point_.y());
  if (stone) {
    int centre[2];
    stone->GetCenter(centre);
    const bool white = stone->IsWhite();
    if (!RemoveStoneAt(centre[0], centre[1])) return;
    emit OnNotifyGoBtnRemoveToQiLou(white, x, y);
    return;
  }
  emit SignalHideMoveChessBtn();
  pending_hide_moving_stone_ = false;
}

void ClassOnlineGoBoardFormEx::OnReceiveRemoveBtn(int x, int y) {
  // The shared helper expects parent coordinates; DropStoneOutsideBoard already receives them and
  // skips this step.
  const QPoint p = mapToParent(QPoint(x, y));
  RemoveSelectedStoneToBowl(p.x(), p.y());
}

void ClassOnlineGoBoardFormEx::DropStoneOutsideBoard(int x, int y) {
  RemoveSelectedStoneToBowl(x, y);
}

void ClassOnlineGoBoardFormEx::OnBoardMouseMove(int, int) {}
void ClassOnlineGoBoardFormEx::DropStoneInsideBoard(int, int) {}

void ClassOnlineGoBoardFormEx::HideSelectedStone() {
  // Hides the button without going through the rules, so its grid slot still holds the stone.
  if (GoButton* stone = StoneAtPoint(selected_point_.x(), selected_point_.y())) stone->hide();
}

void ClassOnlineGoBoardFormEx::OnReceiveBtnPress(int size, int x, int y, int state, int white) {
  // The lookup uses form coordinates, while the signal below carries parent coordinates.
  selected_point_ = FindStoneByCenter(x, y);
  const QPoint p = mapToParent(QPoint(x, y));
  emit OnNotifyGoBtnPress(size, p.x(), p.y(), state, white);
  ResetOtherStones(x, y);
}

void ClassOnlineGoBoardFormEx::OnReceiveBtnMove(int, int, int, int) {}

void ClassOnlineGoBoardFormEx::OnReceiveBtnReturnBack() {
  // Uses the point recorded by a double click in OnBoardRelease, not selected_point_, and leaves
  // it set.
  if (GoButton* stone = StoneAtPoint(moving_point_[0], moving_point_[1]))
    stone->ReturnToPosition();
}
