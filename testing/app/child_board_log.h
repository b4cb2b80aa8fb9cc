#pragma once
// What a program run as a child process reads of the program's board command logs.
#include <algorithm>
#include <cstddef>

#include "command/chess_cmd_info_vector.h"

namespace child_board_log {

// The moves of a board's log: its stones placed (46) and pieces moved (51); 0 without a log.
inline size_t MovesIn(const ChessCmdInfoVector* list) {
  if (!list) return 0;
  return static_cast<size_t>(
      std::count_if(list->cmds.begin(), list->cmds.end(),
                    [](const ChessCmdInfo& c) { return c.code == 46 || c.code == 51; }));
}

}  // namespace child_board_log
