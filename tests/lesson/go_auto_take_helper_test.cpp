/*
 * Checks the search for go groups without liberties and the switch that makes a rule take them off
 * the board. Positions are drawn as text and turned into a grid of stone pointers, and the dead
 * groups come back as coordinate strings, so both the groups and their order are compared. The
 * last test goes through the process-wide helper and rule registry, where the order of installing
 * hooks, registering the rule and setting the switch matters.
 */
#include "lesson/forms/go_auto_take_helper.h"

#include "game/go_rule_registry.h"
#include "game/go_rule_wrapper.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// A grid from a picture: 'X' value 0 (flag false), 'O' value 1 (flag true).
class Grid {
 public:
  // The number of rows sets the size of a square board. Longer rows are cut, and missing cells
  // stay null, which means empty.
  explicit Grid(const std::vector<std::string>& rows) : size_(static_cast<int>(rows.size())) {
    grid_.assign(size_, std::vector<GoStone*>(size_, nullptr));
    for (int r = 0; r < size_; ++r)
      for (int c = 0; c < static_cast<int>(rows[r].size()) && c < size_; ++c) {
        if (rows[r][c] != 'X' && rows[r][c] != 'O') continue;
        const int v = rows[r][c] == 'O' ? 1 : 0;
        // The grid holds bare pointers, and stones_ owns the stones. Each is allocated on its own,
        // so the pointers stay valid while the vector grows.
        stones_.push_back(std::make_unique<GoStone>(v, v == 1, r, c));
        grid_[r][c] = stones_.back().get();
      }
  }
  // Each dead group as "r,c r,c ..." in the search's order.
  std::vector<std::string> Dead(int filter) {
    // Filter -1 looks at both colours; 0 or 1 limits the result to groups of that value.
    std::vector<std::unique_ptr<GoStoneGroup>> out;
    GoAutoTakeHelper::GetInstance()->FindDeadGroups(size_, grid_, out, filter);
    std::vector<std::string> text;
    for (const auto& g : out) {
      std::string s;
      for (GoStone* st : g->GetStones())
        s += (s.empty() ? "" : " ") + std::to_string(st->GetRow()) + "," +
             std::to_string(st->GetColumn());
      text.push_back(s);
    }
    return text;
  }
  GoStone* At(int r, int c) { return grid_[r][c]; }

 private:
  int size_;
  GoStoneGrid grid_;
  std::vector<std::unique_ptr<GoStone>> stones_;
};

using Groups = std::vector<std::string>;

TEST(GoAutoTakeHelperTest, DeadGroupSearch) {
  struct Case {
    std::vector<std::string> rows;
    int filter;
    Groups dead;
  };
  // Groups come in row-by-row scan order. Within a group the search goes deep first and tries
  // vertical neighbours before the right one: the full 3x3 board runs down column 0, up column 1
  // and down column 2. A changed neighbour order would fail these rows even with the same groups
  // found.
  const std::vector<Case> cases = {
      {{"...", "...", "..."}, -1, {}},
      {{"X..", "...", "..."}, -1, {}},
      {{"OX.", "X..", "..."}, -1, {"0,0"}},
      // One empty point touched by two stones of a group: alive.
      {{"XXO", "X.O", "XXO"}, -1, {}},
      {{"XXX", "XXX", "XXX"}, -1, {"0,0 1,0 2,0 2,1 1,1 0,1 0,2 1,2 2,2"}},
      // Two dead groups, by their first stone in the scan; white only with filter 1.
      {{"OX.O", "X.XO", ".XXX", "XOX."}, -1, {"0,0", "3,1"}},
      {{"OX.O", "X.XO", ".XXX", "XOX."}, 1, {"0,0", "3,1"}},
      {{"OX.O", "X.XO", ".XXX", "XOX."}, 0, {}},
      {{"OXXX", "XOOO", "OXOX", "XOXO"}, 1, {"0,0", "1,1 1,2 2,2 1,3", "2,0", "3,1", "3,3"}},
  };
  for (const Case& c : cases) {
    Grid grid(c.rows);
    EXPECT_EQ(grid.Dead(c.filter), c.dead) << c.rows[0] << "/" << c.filter;
  }
  Grid grid({"OX.", "X..", "..."});
  // The search leaves its liberty counts on the stones. The corner stone is shut in by 0,1 and
  // 1,0, giving 0; the stone at 0,1 still has 0,2 and 1,1 free, giving 2.
  grid.Dead(-1);
  EXPECT_EQ(grid.At(0, 0)->GetLiberties(), 0);
  EXPECT_EQ(grid.At(0, 1)->GetLiberties(), 2);
}

// Dead groups are gathered into one removal list, the latest group in front.
TEST(GoAutoTakeHelperTest, GroupsPrependTheirStonesInSearchOrder) {
  GoStone a(0, false, 0, 0), b(0, false, 0, 1), c(1, true, 5, 5);
  GoStoneGroup first, second;
  first.AddStone(&a);
  first.AddStone(&b);
  second.AddStone(&c);
  std::list<GoStone*> removal;
  first.PrependStonesTo(removal);
  second.PrependStonesTo(removal);
  EXPECT_EQ(removal, (std::list<GoStone*>{&c, &a, &b}));
  EXPECT_EQ(first.GetStones().size(), 2u) << "the group keeps its own list";
}

TEST(GoAutoTakeHelperTest, ShortOrMissingRowsReadAsEmpty) {
  std::vector<std::unique_ptr<GoStoneGroup>> out;
  GoStone stone(0, false, 0, 0);
  // The grid has a single cell although the size passed is 19 and then 1000. The cells beyond it
  // count as free, so the lone stone is alive.
  GoStoneGrid grid = {{&stone}};
  GoAutoTakeHelper::GetInstance()->FindDeadGroups(19, grid, out, -1);
  EXPECT_TRUE(out.empty());
  GoAutoTakeHelper::GetInstance()->FindDeadGroups(1000, grid, out, -1);
  EXPECT_TRUE(out.empty());
}

TEST(GoAutoTakeHelperTest, SwitchReachesOnlyTheRegisteredRule) {
  GoAutoTakeHelper* helper = GoAutoTakeHelper::GetInstance();
  GoAutoTakeHelper::InstallBoardHooks();
  // With no rule registered the switch is still stored in the helper.
  helper->SetGoRule(nullptr);
  helper->SetAutoTake(true);
  EXPECT_TRUE(helper->IsAutoTake());

  auto rule = std::make_shared<game::GoRuleWrapper>(9, false, false);
  game::RegisterGoRule(rule);  // as the board form does
  EXPECT_EQ(game::RegisteredGoRule(), rule);
  // The stored switch was not passed on at registration: a surrounded stone stays.
  rule->OperateForReplay(*rule, 1, {}, {0, 0});
  // One change is the placed stone alone; with taking on, the last move gives two, the placed
  // stone and the captured one at 0,0.
  EXPECT_EQ(rule->OperateForReplay(*rule, 0, {}, {1, 0}).changes.size(), 1u);
  EXPECT_EQ(rule->OperateForReplay(*rule, 0, {}, {0, 1}).changes.size(), 1u);
  rule->ClearBoard();
  // The value is already true, but this call is what passes it to the rule registered by now.
  helper->SetAutoTake(true);
  rule->OperateForReplay(*rule, 1, {}, {0, 0});
  rule->OperateForReplay(*rule, 0, {}, {1, 0});
  EXPECT_EQ(rule->OperateForReplay(*rule, 0, {}, {0, 1}).changes.size(), 2u);
  game::RegisterGoRule(nullptr);
  EXPECT_EQ(helper->GetGoRule(), nullptr);
  // The helper and the registry outlive the test, so both are put back for the tests that follow.
  helper->SetAutoTake(false);
  game::SetGoRuleRegistry({});
}

}  // namespace
