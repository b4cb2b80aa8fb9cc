#pragma once

#include "command/chess_cmd_info_vector.h"

#include <functional>
#include <vector>

class GoButton;

// The boards' record functions reach the lesson command store and the record windows,
// which live above this folder, through hooks installed at start-up. A missing hook reads
// as "no records" and opens no window.
struct BoardRecordHooks {
  // The record-point commands (53) of the current board of the kind.
  std::function<void(int kind, ChessCmdInfoVector* out)> get_board_record_points;
  // The command lists of the lesson's recorded boards, in board order.
  std::function<void(std::vector<ChessCmdInfoVector>* out)> get_record_boards;
  // Both windows copy the stones at once; the caller deletes them afterwards.
  std::function<void(const std::vector<GoButton*>& stones, int board_index, int)>
      show_record_window;
  std::function<void(const std::vector<std::vector<GoButton*>>& boards)> show_record_list_window;
  // The chess record list window takes its own copy of the lists.
  std::function<void(const std::vector<ChessCmdInfoVector>& boards)> show_chess_record_list_window;
};

void SetBoardRecordHooks(BoardRecordHooks hooks);
const BoardRecordHooks& GetBoardRecordHooks();

// The lesson's recorded boards, or none when no store answers.
std::vector<ChessCmdInfoVector> FetchRecordBoards();

// Tells the user that the lesson holds no recorded board (Go and chess alike).
void ShowNoRecordBoardsBox();
