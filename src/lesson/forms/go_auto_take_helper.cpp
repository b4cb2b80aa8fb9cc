/*
 * Searches a Go grid for connected groups that touch no empty point, and holds the
 * automatic-capture switch beside the registered rule object. FindGroups scans row by row and
 * starts a fill at each accepted stone not yet reached. BuildGroup and VisitPoint then call each
 * other to spread through stones of one colour, sharing the visited map while the group gathers
 * stones and liberties. No search state stays in the holder between calls.
 */
#include "lesson/forms/go_auto_take_helper.h"

#include "game/go_rule_registry.h"
#include "game/go_rule_wrapper.h"

namespace {

int32_t PointKey(int32_t row, int32_t column) { return row * 100 + column; }

GoStone* StoneAt(const GoStoneGrid& grid, int32_t size, int32_t row, int32_t column) {
  if (row < 0 || column < 0 || row >= size || column >= size) return nullptr;
  if (row >= static_cast<int32_t>(grid.size())) return nullptr;
  const auto& line = grid[row];
  if (column >= static_cast<int32_t>(line.size())) return nullptr;
  return line[column];
}

}  // namespace

GoAutoTakeHelper* GoAutoTakeHelper::GetInstance() {
  static GoAutoTakeHelper instance;
  return &instance;
}

void GoAutoTakeHelper::InstallBoardHooks() {
  game::GoRuleRegistry hooks;
  hooks.set_rule = [](std::shared_ptr<game::GoRuleWrapper> rule) {
    GetInstance()->SetGoRule(std::move(rule));
  };
  hooks.get_rule = [] { return GetInstance()->GetGoRule(); };
  game::SetGoRuleRegistry(std::move(hooks));
}

void GoAutoTakeHelper::SetAutoTake(bool on) {
  auto_take_ = on;
  if (go_rule_) go_rule_->SetAutoTake(on);
}

void GoAutoTakeHelper::FindDeadGroups(int32_t size, const GoStoneGrid& grid,
                                      std::vector<std::unique_ptr<GoStoneGroup>>& out,
                                      int32_t colour_filter) {
  FindGroups(size, grid, out, colour_filter, true);
}

void GoAutoTakeHelper::FindGroups(int32_t size, const GoStoneGrid& grid,
                                  std::vector<std::unique_ptr<GoStoneGroup>>& out,
                                  int32_t colour_filter, bool dead_only) {
  // Keys are row * 100 + column: unique only while the board has at most 100 lines.
  if (size <= 0 || size > 100) return;
  VisitedMap visited;
  for (int32_t row = 0; row < size; ++row) {
    for (int32_t column = 0; column < size; ++column) {
      GoStone* stone = StoneAt(grid, size, row, column);
      if (!stone) continue;
      const int32_t key = PointKey(row, column);
      if (visited.count(key)) continue;
      // A stone the filter rejects still takes a liberty from its neighbours, because VisitPoint
      // looks at the grid and knows nothing of the filter.
      if (colour_filter >= 0 && stone->GetColor() != (colour_filter > 0)) continue;
      // The start stone is marked before the fill; otherwise a neighbour of its colour would walk
      // back and add it twice.
      visited[key] = stone;
      auto group = std::make_unique<GoStoneGroup>();
      BuildGroup(size, stone, grid, visited, group.get());
      if (dead_only && group->GetLiberties() >= 1) continue;
      out.push_back(std::move(group));
    }
  }
}

void GoAutoTakeHelper::BuildGroup(int32_t size, GoStone* stone, const GoStoneGrid& grid,
                                  VisitedMap& visited, GoStoneGroup* group) {
  if (!stone) return;
  group->SetColor(stone->GetColor());
  group->AddStone(stone);
  // The stone's own coordinates are those of its grid cell.
  const int32_t row = stone->GetRow(), column = stone->GetColumn();
  int32_t sum = 0;
  sum += VisitPoint(size, row - 1, column, stone, grid, visited, group);
  sum += VisitPoint(size, row + 1, column, stone, grid, visited, group);
  sum += VisitPoint(size, row, column - 1, stone, grid, visited, group);
  sum += VisitPoint(size, row, column + 1, stone, grid, visited, group);
  // Each blocked side contributes -1. A corner stone with one opposing and one empty neighbour
  // gets 4 - 1 - 1 - 1 = 1 liberty.
  const int32_t liberties = 4 + sum;
  stone->SetLiberties(liberties);
  // Adds to the running total, because the recursive calls above have already put in the counts of
  // the stones reached from here.
  group->SetLiberties(group->GetLiberties() + liberties);
}

int32_t GoAutoTakeHelper::VisitPoint(int32_t size, int32_t row, int32_t column, GoStone* from,
                                     const GoStoneGrid& grid, VisitedMap& visited,
                                     GoStoneGroup* group) {
  // StoneAt gives null for an off-board point as well as an empty one, so the edge is tested
  // first: it costs a liberty, an empty point does not.
  if (row < 0 || column < 0 || row >= size || column >= size) return -1;
  GoStone* stone = StoneAt(grid, size, row, column);
  if (!stone) return 0;
  const int32_t key = PointKey(row, column);
  if (!visited.count(key) && stone->GetColor() == from->GetColor()) {
    visited[key] = stone;
    BuildGroup(size, stone, grid, visited, group);
  }
  return -1;
}
