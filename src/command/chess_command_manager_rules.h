#pragma once

#include "command/chess_cmd_info_vector.h"
#include "common/lesson_records.h"

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

// What the board command log needs of the boards' rules, which live above this folder
// (the Go rules and chess model of the game folder, the lesson's automatic-capture switch).
// The folder that owns them installs these at start-up (InstallBoardLogRules); the tools
// and tests that replay boards install them too. A missing hook reads as "automatic capture
// off", "no dead groups" and "no pieces".
struct BoardLogRules {
  std::function<bool()> is_auto_take;
  std::function<void(bool on)> set_auto_take;
  // The points (column * 100 + row) of every group of either colour without a liberty on a
  // board of the size (9, 13 or 19); stones maps such points to colours 0 and 1.
  std::function<std::vector<int32_t>(int32_t size, const std::map<int32_t, int32_t>& stones)>
      find_dead_points;
  // The Go rules' replay of a list (size and rule mode from the list, automatic capture
  // off), as (colour, column, row); *board_size gets the size the rules played on.
  std::function<ChessInfoVector(const ChessCmdInfoVector& list, int32_t* board_size)> replay_go;
  // The chess model's replay of a list, as (piece code, column, row).
  std::function<ChessInfoVector(const ChessCmdInfoVector& list, bool rule_mode,
                                bool first_side)>
      replay_chess;
};

void SetBoardLogRules(BoardLogRules rules);
const BoardLogRules& GetBoardLogRules();
