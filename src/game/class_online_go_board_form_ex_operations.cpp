// Stone operations of the Go board: every local or peer operation passes through the
// rules; the change record is applied to the stone widgets in order, captures are
// marked, the sound played and, for the local user, command 46 sent.

#include "game/class_online_go_board_form_ex.h"

#include "base/base_thread_manager.h"
#include "command/board_command_sender.h"
#include "game/go_button.h"
#include "ui/clock_timer.h"
#include "nim/manager/ring.h"
#include "game/ui_go_operational_layer.h"
#include "game/board_notation.h"

#include <QPointer>
#include <QTimer>

#include <map>

game::ChangeRecord ClassOnlineGoBoardFormEx::ApplyLocalOperation(int colour, game::GridPoint from,
                                                                 game::GridPoint to, bool send,
                                                                 bool sound) {
  return ApplyChanges(colour, from, to, sound, true, send);
}

game::ChangeRecord ClassOnlineGoBoardFormEx::ApplyOperation(int colour, game::GridPoint from,
                                                            game::GridPoint to, bool sound) {
  return ApplyChanges(colour, from, to, sound, false, false);
}

game::ChangeRecord ClassOnlineGoBoardFormEx::ApplyChanges(int colour, game::GridPoint from,
                                                          game::GridPoint to, bool sound,
                                                          bool local, bool send) {
  const bool animate = sound;
  game::ChangeRecord record = rules_->Operate(*this, colour, from, to);
  if (!record.ok) return record;
  bool captured = false;
  std::vector<QPoint> capture_points;
  for (const game::ChangeEntry& e : record.changes) {
    switch (e.kind) {
      case game::Place: {
        GoButton* s = AddStone(colour, QPoint(to.column, to.row), !animate, true);
        if (!s) break;
        if (local) {
          if (animate) {
            s->hide();
            emit OnNotifyBtnStartMove(mapToParent(s->pos()), colour != 0);
          }
          if (tool_mode_ == 2) next_white_ = !next_white_;
        } else if (animate && !studentStonePending) {
          s->hide();
          emit OnNotifyStuGoBtnPress(colour != 0, board_size_, mapToParent(s->pos()));
          studentStonePending = true;
        }
        break;
      }
      case game::Move: {
        if (!IsValidPoint(e.at.column, e.at.row) || !IsValidPoint(e.to.column, e.to.row)) break;
        GoButton* b = grid_points_[e.at.column][e.at.row].stone;
        ReleaseSlot(e.to.column, e.to.row);
        if (b) {
          grid_points_[e.to.column][e.to.row].stone = b;
          grid_points_[e.at.column][e.at.row].stone = nullptr;
          b->SetGridPoint(e.to.column, e.to.row);
          b->MoveToPoint(grid_points_[e.to.column][e.to.row].x,
                         grid_points_[e.to.column][e.to.row].y);
        } else {
          AddStone(e.before, QPoint(e.to.column, e.to.row), false, true);
        }
        break;
      }
      case game::Remove: {
        captured = true;
        if (!IsValidPoint(e.at.column, e.at.row)) break;
        if (local) {
          ReleaseSlot(e.at.column, e.at.row);
        } else {
          GoButton* s = grid_points_[e.at.column][e.at.row].stone;
          const int size = s ? s->GetBoardSize() : 0;
          const QPoint corner = s ? mapToParent(s->pos()) : QPoint(0, 0);
          ReleaseSlot(e.at.column, e.at.row);
          if (animate && !studentStonePending) {
            emit OnNotifyStuGoBtnRemove(e.before != 0, size, corner.x(), corner.y());
            studentStonePending = true;
          }
        }
        break;
      }
      case game::Change: {
        if (e.before == -1 || !IsValidPoint(e.at.column, e.at.row)) break;
        capture_points.push_back(GridCentre(e.at.column, e.at.row));
        captured = true;
        ReleaseSlot(e.at.column, e.at.row);
        break;
      }
      default:
        break;
    }
  }
  std::vector<QPoint> global_points;
  for (const QPoint& p : capture_points) global_points.push_back(mapToGlobal(p));
  if (animate && sound_enabled_ && ring_)
    ring_->Play(captured ? nim_comp::kRingGoDeadStone : nim_comp::kRingGoMove, false);
  if (local && send) SendStoneOperation(colour, from, to);
  if (!global_points.empty()) {
    EnsureOperationalLayer();
    const int n = board_size_;
    const int side = n > 1 ? 2 * (geometry_.gridLength - n) / (3 * (n - 1)) : 0;
    layer_->ShowGridMarks(global_points, side, colour == 0 ? QColor(Qt::white) : QColor(Qt::black));
  } else if (layer_) {
    layer_->HideGridMarks();
  }
  if (layer_) layer_->ClearNoGoMarks();
  return record;
}

game::ChangeRecord ClassOnlineGoBoardFormEx::ApplyPeerOperation(int colour, int from_column,
                                                                int from_row, int to_column,
                                                                int to_row) {
  const game::GridPoint from(from_column, from_row);
  const game::ChangeRecord record =
      ApplyOperation(colour, from, game::GridPoint(to_column, to_row), true);
  if (record.ok && (from_column < 0 || from_row < 0)) {
    moving_point_[0] = from_column;
    moving_point_[1] = from_row;
  }
  return record;
}

game::ChangeRecord ClassOnlineGoBoardFormEx::ApplyPeerOperationSilently(int colour,
                                                                        int from_column,
                                                                        int from_row,
                                                                        int to_column,
                                                                        int to_row) {
  return ApplyOperation(colour, game::GridPoint(from_column, from_row),
                        game::GridPoint(to_column, to_row), false);
}

void ClassOnlineGoBoardFormEx::SendStoneOperation(int colour, game::GridPoint from,
                                                  game::GridPoint to) {
  // Sent first: a window that reads the side to move from the moves on their way finds it.
  SendBoardCommand(46, {colour, from.column, from.row, to.column, to.row});
  emit SignalTeaMoveChess();
}

void ClassOnlineGoBoardFormEx::ClearBoard() {
  if (rules_->IsRuleMode()) return;
  // A click still waiting for a second one was made on the board before the clear.
  ActOnPendingClick();
  ClearStones(true);
  rules_->ClearBoard();
  selected_point_ = QPoint(kNoPoint, kNoPoint);
  SendBoardCommand(59, {ChessRoadTypeFromSize(board_size_)});
}

void ClassOnlineGoBoardFormEx::RecoveryBoard(const ChessInfoVector& stones) {
  ClearStones(true);
  for (const ChessInfo& stone : stones) {
    if (stone.kind < 0) continue;
    // AddStone checks both bounds: a peer's list may hold any numbers.
    AddStone(stone.kind == 1 ? 1 : 0, QPoint(stone.x, stone.y), false, true);
  }
}

void ClassOnlineGoBoardFormEx::ResetBoardFromCommands(const ChessCmdInfoVector& commands) {
  rules_->ReplayCommands(CollectCommandPointers(commands));
  ClearStones(rules_->GetBoardSize() != board_size_);
  board_size_ = rules_->GetBoardSize();
  last_move_number_ = rules_->GetMoveCount();
  const std::vector<game::GoStone> stones = rules_->GetStones();
  std::map<std::pair<int, int>, const game::GoStone*> by_point;
  for (const game::GoStone& s : stones) by_point[{s.column, s.row}] = &s;
  GoButton* newest = nullptr;
  int newest_number = -1;
  for (int i = 0; i < board_size_ && i < 20; ++i) {
    for (int j = 0; j < board_size_ && j < 20; ++j) {
      auto it = by_point.find({i, j});
      GoButton* b = grid_points_[i][j].stone;
      if (it == by_point.end()) {
        if (b) ReleaseSlot(i, j);
        continue;
      }
      const game::GoStone& r = *it->second;
      const int n = r.moveNumber + 1;
      const bool white = r.colour == 1;
      if (b && b->IsWhite() == white && b->GetBoardSize() == board_size_) {
        if (b->GetNumber() != n) b->SetNumber(n);
      } else if (b) {
        b->Reset(i, j, board_size_, white);
        b->SetNumber(n);
      } else {
        b = AddStone(r.colour, QPoint(i, j), true, false);
        if (!b) continue;
        b->SetNumber(n);
      }
      b->SetShowNum(show_numbers_);
      b->SetShowLastRed(show_last_red_);
      if (r.moveNumber > newest_number) {
        newest_number = r.moveNumber;
        newest = b;
      }
    }
  }
  if (newest) {
    HideAllLastMarks();
    newest->UpdateLastMark();
  }
}

// The end of a stone's flight is announced 220 ms after it starts, on the replaceable clock.
// A flight of the own or the peer's stone ends on this (UI) thread's timer: it starts with
// every stone operation, and handing it to the UI helper task thread woke that thread each
// time, most of the flight's set-up. A new flight restarts the timer, so only the last one
// ends the movie. Other stone movies end from the UI helper task thread, the signal reaching
// the form's slot queued on the UI thread.
void ClassOnlineGoBoardFormEx::PostMovieEnd(bool move_movie) {
  if (move_movie) {
    if (!move_movie_end_) {
      move_movie_end_ = new ClockTimer(this);
      connect(move_movie_end_, &ClockTimer::SignalTimeout, this,
              [this] { emit OnNotifyStopMovie(); });
    }
    move_movie_end_->Start(nbase::TimeDelta(kMovieEndDelayUs), false);
    return;
  }
  std::function<void()> emit_end = ToWeakCallback([this] { emit OnNotifyMoveStopMovie(); });
  if (QThreadManager::PostDelayedTask(kThreadUiHelper, emit_end,
                                      nbase::TimeDelta(kMovieEndDelayUs)))
    return;
  // Without the task thread the animation must still end: never leave input blocked.
  QTimer::singleShot(static_cast<int>(kMovieEndDelayUs / 1000), this, emit_end);
}

void ClassOnlineGoBoardFormEx::BeginStoneMovie() {
  movieRunning = true;
  for (GoButton* stone : ChildStones()) stone->SetInMovieIfFree(true);
  PostMovieEnd(false);
}

void ClassOnlineGoBoardFormEx::BeginMoveMovie() {
  movieRunning = true;
  SetStonesInMovie(true);
  PostMovieEnd(true);
}

void ClassOnlineGoBoardFormEx::OnReceiveStopMoveMovie() {
  if (GoButton* stone = StoneAtPoint(moving_point_[0], moving_point_[1]))
    stone->ReturnToPosition();
  movieRunning = false;
  SetStonesInMovie(false);
}

void ClassOnlineGoBoardFormEx::OnReceiveStopMovie() {
  studentStonePending = false;
  ShowAllStones();
  movieRunning = false;
  SetStonesInMovie(false);
}
