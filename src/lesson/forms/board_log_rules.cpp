/*
 * Fills the callbacks of BoardLogRules with the lesson's Go capture helper and the game folder's
 * rule classes. Each replay runs a command list through a rule object made for that call and
 * copies the resulting board into plain kind, x, y records. The capture switch and the dead-group
 * search go through the shared GoAutoTakeHelper instance instead.
 */
#include "lesson/forms/board_log_rules.h"

#include "command/chess_command_manager_rules.h"
#include "game/chess_rule_wrapper.h"
#include "game/go_rule_wrapper.h"
#include "lesson/forms/go_auto_take_helper.h"

namespace {

std::vector<int32_t> FindDeadPoints(int32_t size, const std::map<int32_t, int32_t>& stones) {
  // The search reads a [row][column] grid of stones; the log's points are column * 100 + row.
  std::vector<std::unique_ptr<GoStone>> owned;
  // The grid holds bare pointers, with null for an empty point; the stones belong to the vector
  // above, which must outlive the search and the loop over its groups.
  GoStoneGrid grid(size, std::vector<GoStone*>(size, nullptr));
  for (const auto& point : stones) {
    // Key 1503 splits into column 15 and row 3, and the loop at the end packs a dead stone back
    // into the same form.
    const int32_t column = point.first / 100;
    const int32_t row = point.first % 100;
    // A point off the board would index outside the grid, so it is left out of the search.
    if (column < 0 || row < 0 || column >= size || row >= size) continue;
    owned.push_back(std::make_unique<GoStone>(point.second, point.second == 1, row, column));
    grid[row][column] = owned.back().get();
  }
  std::vector<std::unique_ptr<GoStoneGroup>> groups;
  GoAutoTakeHelper::GetInstance()->FindDeadGroups(size, grid, groups, -1);
  std::vector<int32_t> dead;
  for (const auto& group : groups)
    for (const GoStone* stone : group->GetStones())
      dead.push_back(stone->GetColumn() * 100 + stone->GetRow());
  return dead;
}

ChessInfoVector ReplayGo(const ChessCmdInfoVector& list, int32_t* board_size) {
  const ChessCmdInfoList entries = CollectCommandPointers(list);
  bool rule_mode = false;
  int32_t size = 19;
  game::GetBoardSetupFromCommands(entries, &rule_mode, &size);
  game::GoRuleWrapper rules(size, rule_mode, false);
  rules.ReplayCommands(entries);
  // The size reported is the one the rules hold after the replay, not the local value they were
  // built with. A null pointer means the caller does not want it.
  if (board_size) *board_size = rules.GetBoardSize();
  ChessInfoVector stones;
  for (const game::GoStone& stone : rules.GetStones()) {
    ChessInfo info;
    info.kind = stone.colour;
    info.x = stone.column;
    info.y = stone.row;
    stones.push_back(info);
  }
  return stones;
}

// Unlike the Go replay, which reads its mode from the commands, this one takes the mode and first
// side from the caller.
ChessInfoVector ReplayChess(const ChessCmdInfoVector& list, bool rule_mode, bool first_side) {
  game::ChessRuleWrapper model(rule_mode, first_side);
  model.ReplayCommands(CollectCommandPointers(list));
  ChessInfoVector pieces;
  for (const auto& square : model.GetPieces()) {
    ChessInfo info;
    info.kind = square.second;
    info.x = square.first.column;
    info.y = square.first.row;
    pieces.push_back(info);
  }
  return pieces;
}

}  // namespace

void InstallBoardLogRules() {
  BoardLogRules rules;
  rules.is_auto_take = [] { return GoAutoTakeHelper::GetInstance()->IsAutoTake(); };
  rules.set_auto_take = [](bool on) { GoAutoTakeHelper::GetInstance()->SetAutoTake(on); };
  rules.find_dead_points = FindDeadPoints;
  rules.replay_go = ReplayGo;
  rules.replay_chess = ReplayChess;
  SetBoardLogRules(std::move(rules));
}
