#pragma once

#include "lesson/forms/go_stone_group.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace game {
class GoRuleWrapper;
}

// The lesson's automatic-capture switch and the rule object of the open Go board, and the
// search for groups without liberties. UI thread only.
class GoAutoTakeHelper {
 public:
  static GoAutoTakeHelper* GetInstance();

  // Makes the Go board form's registration reach this holder; called once at start-up.
  static void InstallBoardHooks();

  // Stores the switch and passes it on to the registered rule object.
  void SetAutoTake(bool on);
  bool IsAutoTake() const { return auto_take_; }
  // An empty pointer withdraws the registration; the stored switch is not passed on.
  void SetGoRule(std::shared_ptr<game::GoRuleWrapper> rule) { go_rule_ = std::move(rule); }
  std::shared_ptr<game::GoRuleWrapper> GetGoRule() const { return go_rule_; }

  // Appends every group of the grid without liberties, by the first stone of each in a
  // row-by-row scan. Filter -1 both colours, 0 colour flag false only, above 0 true only.
  // Writes each visited stone's liberty count. Rows shorter than size read as empty.
  void FindDeadGroups(int32_t size, const GoStoneGrid& grid,
                      std::vector<std::unique_ptr<GoStoneGroup>>& out, int32_t colour_filter);

 private:
  using VisitedMap = std::map<int32_t, GoStone*>;

  void FindGroups(int32_t size, const GoStoneGrid& grid,
                  std::vector<std::unique_ptr<GoStoneGroup>>& out, int32_t colour_filter,
                  bool dead_only);
  void BuildGroup(int32_t size, GoStone* stone, const GoStoneGrid& grid, VisitedMap& visited,
                  GoStoneGroup* group);
  int32_t VisitPoint(int32_t size, int32_t row, int32_t column, GoStone* from,
                     const GoStoneGrid& grid, VisitedMap& visited, GoStoneGroup* group);

  bool auto_take_ = false;
  std::shared_ptr<game::GoRuleWrapper> go_rule_;
};
