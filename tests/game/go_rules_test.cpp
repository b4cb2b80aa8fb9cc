#include "game/go_rule_helper.h"
#include "game/go_rule_wrapper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace game {
namespace {

const GridPoint kBowl;

// A picture of a board: one string per row, 'X' black, 'O' white, anything else empty.
template <int N>
GoColours<N> Picture(const std::vector<std::string>& rows) {
  GoColours<N> colours;
  colours.fill(-1);
  for (int r = 0; r < static_cast<int>(rows.size()); ++r)
    for (int c = 0; c < static_cast<int>(rows[r].size()); ++c)
      colours[c * N + r] = rows[r][c] == 'X' ? 0 : rows[r][c] == 'O' ? 1 : -1;
  return colours;
}

// Sets up a position in free mode and switches to the requested mode without emptying
// it, by going through the form-side board source.
class PictureSource : public GoBoardSource {
 public:
  PictureSource(int size, std::vector<std::string> rows) : size_(size), rows_(std::move(rows)) {}
  int32_t GoBoardSize() const override { return size_; }
  int32_t GoStoneColourAt(int32_t c, int32_t r) const override {
    if (r >= static_cast<int>(rows_.size()) || c >= static_cast<int>(rows_[r].size())) return -1;
    return rows_[r][c] == 'X' ? 0 : rows_[r][c] == 'O' ? 1 : -1;
  }

 private:
  int size_;
  std::vector<std::string> rows_;
};

ChangeEntry CaptureAt(int c, int r, int colour) {
  return ChangeEntry{kBowl, GridPoint(c, r), colour, -1, Change};
}

TEST(GoRuleHelperTest, LibertiesAndNeighbours) {
  using H = GoRuleHelper<9>;
  GoColours<9> empty = Picture<9>({});
  EXPECT_EQ(H::CountEmptyNeighbours(empty, {0, 0}), 2);
  EXPECT_EQ(H::CountEmptyNeighbours(empty, {4, 0}), 3);
  EXPECT_EQ(H::CountEmptyNeighbours(empty, {4, 4}), 4);
  // An L of three stones shares the liberty (1, 2) between two of them.
  GoColours<9> l = Picture<9>({".........", ".XX......", "..X......"});
  GoGroup<9> g = H::MakeGroup(l, {1, 1});
  EXPECT_EQ(g.liberties, 7);
  EXPECT_EQ(g.Stones(), (std::vector<GridPoint>{{1, 1}, {2, 1}, {2, 2}}));
  // A chain on three sides of a point is one group; filtered to black, none.
  GoColours<9> u = Picture<9>({".O.", "OO.", ".O."});
  EXPECT_EQ(H::AdjacentGroups(u, {0, 0}, -1).size(), 1u);
  EXPECT_EQ(H::AdjacentGroups(u, {2, 1}, -1).size(), 1u);
  EXPECT_TRUE(H::AdjacentGroups(u, {2, 1}, 0).empty());
}

TEST(GoRuleHelperTest, CapturesSuicideAndKoShapeLeaveTheArrayAsItWas) {
  using H = GoRuleHelper<9>;
  GoColours<9> corner = Picture<9>({"OX", "X."});
  auto caught = H::FindCaptures(corner, {1, 0}, 1);
  ASSERT_EQ(caught.size(), 1u);
  EXPECT_EQ(caught[0].Stones(), std::vector<GridPoint>{GridPoint(0, 0)});

  // (1,1) surrounded by white stones with liberties: suicide for black.
  GoColours<9> eye = Picture<9>({".O...", "O.O..", ".O..."});
  const GoColours<9> before = eye;
  EXPECT_TRUE(H::IsSuicide(eye, {1, 1}, 0));
  EXPECT_EQ(eye, before);
  // The white stone at (1,0) has (1,1) as its last liberty: the placement captures.
  GoColours<9> atari = Picture<9>({"XOX..", "O.O..", ".O..."});
  EXPECT_FALSE(H::IsSuicide(atari, {1, 1}, 0));

  // Ko shape: black at (2,1) would take the lone white stone at (1,1).
  GoColours<9> ko = Picture<9>({".XO..", "XO.O.", ".XO.."});
  const GoColours<9> ko_before = ko;
  int32_t qc = -9, qr = -9;
  EXPECT_TRUE(H::IsKoShape(ko, {2, 1}, 0, &qc, &qr));
  EXPECT_EQ(GridPoint(qc, qr), GridPoint(1, 1));
  EXPECT_EQ(ko, ko_before);
  // The same point joining a black chain is no ko shape.
  GoColours<9> joined = Picture<9>({".XX..", "XO.O.", ".XO.."});
  EXPECT_FALSE(H::IsKoShape(joined, {2, 1}, 0));
}

TEST(GoRulesTest, NewRuleBoardAndTurnOrder) {
  for (int size : {9, 13, 19}) {
    GoRuleWrapper w(size, true, false);
    EXPECT_EQ(w.GetBoardSize(), size);
    EXPECT_TRUE(w.GetStones().empty());
    EXPECT_FALSE(w.IsWhiteToMove());
    ChangeRecord white_first = w.OperateForReplay(w, 1, kBowl, {3, 3});
    EXPECT_FALSE(white_first.ok);
    EXPECT_EQ(white_first.error, "not the right side to move with rule yet");
    ASSERT_TRUE(w.OperateForReplay(w, 0, kBowl, {0, 0}).ok);
    EXPECT_TRUE(w.IsWhiteToMove());
    ASSERT_TRUE(w.OperateForReplay(w, 1, kBowl, {size - 1, size - 1}).ok);
    ChangeRecord third = w.OperateForReplay(w, 0, kBowl, {2, 0});
    ASSERT_TRUE(third.ok);
    EXPECT_EQ(third.changes, (std::vector<ChangeEntry>{{kBowl, {2, 0}, -1, 0, Place}}));
    EXPECT_EQ(w.GetStones(), (std::vector<GoStone>{{0, 0, 0, 0},
                                                   {size - 1, size - 1, 1, 1},
                                                   {2, 0, 0, 2}}));
    EXPECT_EQ(w.GetMoveCount(), 3);
  }
}

TEST(GoRulesTest, RefusalsChangeNothing) {
  struct Case {
    bool rule;
    int colour;
    GridPoint from, to;
    std::string error;
  };
  const std::vector<Case> cases = {
      {false, 0, kBowl, {4, 4}, "existing chess on to-grid"},
      {false, 0, kBowl, {19, 3}, "param error on to-grid"},
      {false, 0, kBowl, {3, 19}, "param error on to-grid"},
      {false, 7, kBowl, {5, 5}, "param error on to-grid"},
      {false, 0, {19, 0}, {5, 5}, "param error on from-grid"},
      {false, 0, {4, 4}, {19, 5}, "param error on to-grid"},
      {false, 0, {6, 6}, {5, 5}, "not existing chess on from-grid"},
      {false, 1, {4, 4}, {5, 5}, "chess id mismatching on from-grid"},
      {false, 0, {4, 4}, {4, 5}, "existing chess on to-grid"},
      {false, 1, {4, 4}, kBowl, "chess id mismatching on from-grid"},
      {false, 0, {7, 7}, kBowl, "not existing chess on from-grid"},
      {true, 0, {4, 4}, {5, 5}, "cannot move piece inside of board actively with rule"},
      {true, 0, {4, 4}, kBowl, "cannot move piece out of board actively with rule"},
      {false, 0, kBowl, kBowl, ""},
  };
  for (const Case& c : cases) {
    GoRuleWrapper w(19, false, false);
    ASSERT_TRUE(w.OperateForReplay(w, 0, kBowl, {4, 4}).ok);
    ASSERT_TRUE(w.OperateForReplay(w, 1, kBowl, {4, 5}).ok);
    if (c.rule) {
      // Rule mode over the same stones: the form-side source carries them across.
      w.SetBoardSize(19, true, false);
    }
    PictureSource source(19, {"", "", "", "", "....X", "....O"});
    const std::vector<GoStone> before = c.rule ? std::vector<GoStone>() : w.GetStones();
    const int count = w.GetMoveCount();
    ChangeRecord r = w.Operate(source, c.colour, c.from, c.to);
    EXPECT_FALSE(r.ok) << c.error;
    EXPECT_EQ(r.error, c.error);
    EXPECT_TRUE(r.changes.empty());
    EXPECT_EQ(w.GetMoveCount(), count);
    if (!c.rule) {
      EXPECT_EQ(w.GetStones(), before) << c.error;
    }
  }
}

TEST(GoRulesTest, CapturesInRuleModeAndWithAutoCapture) {
  // White (1,1) is surrounded on three sides; black plays the fourth.
  const std::vector<std::string> rows = {".X...", "XO...", ".X..."};
  for (bool rule : {false, true}) {
    for (bool autoc : {false, true}) {
      GoRuleWrapper w(9, rule, autoc);
      PictureSource source(9, rows);
      ChangeRecord r = w.Operate(source, 0, kBowl, {2, 1});
      ASSERT_TRUE(r.ok);
      if (rule || autoc) {
        EXPECT_EQ(r.changes, (std::vector<ChangeEntry>{{kBowl, {2, 1}, -1, 0, Place},
                                                      CaptureAt(1, 1, 1)}));
      } else {
        EXPECT_EQ(r.changes.size(), 1u) << "free mode without auto capture keeps the stone";
      }
    }
  }
}

TEST(GoRulesTest, TwoGroupsCapturedInNeighbourOrderStonesByRowThenColumn) {
  // Black at (2,2) takes the white chain on its left ((1,2),(1,3) ... ) and the one
  // above. Order: left neighbour's group first, then the others.
  const std::vector<std::string> rows = {
      "..X..",
      ".XOX.",
      "XO.X.",
      "XOX..",
      ".X...",
  };
  GoRuleWrapper w(9, false, true);
  PictureSource source(9, rows);
  ChangeRecord r = w.Operate(source, 0, kBowl, {2, 2});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.changes, (std::vector<ChangeEntry>{{kBowl, {2, 2}, -1, 0, Place},
                                                CaptureAt(1, 2, 1), CaptureAt(1, 3, 1),
                                                CaptureAt(2, 1, 1)}));
  EXPECT_EQ(w.GetStones().size(), 9u);
}

TEST(GoRulesTest, SuicideRefusedInRuleModeLeftStandingInFreeMode) {
  const std::vector<std::string> rows = {".O...", "O.O..", ".O..."};
  {
    GoRuleWrapper w(9, true, false);
    PictureSource source(9, rows);
    ChangeRecord r = w.Operate(source, 0, kBowl, {1, 1});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, GoRuleMessage(kGoNoGoPoint));
    EXPECT_EQ(r.error, "to-grid is a no-go point");
  }
  {
    GoRuleWrapper w(9, false, true);
    PictureSource source(9, rows);
    ChangeRecord r = w.Operate(source, 0, kBowl, {1, 1});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.changes.size(), 1u);
    EXPECT_EQ(w.GetStones().size(), 5u);
  }
  {
    // Filling the last liberty of the own chain while capturing is no suicide.
    GoRuleWrapper w(9, true, false);
    PictureSource source(9, {"XOX..", "O.O..", ".O..."});
    ChangeRecord r = w.Operate(source, 0, kBowl, {1, 1});
    EXPECT_TRUE(r.ok);
  }
}

// Plays moves in rule mode through the replay source (the wrapper itself).
void Play(GoRuleWrapper& w, int colour, GridPoint p, const std::string& error = "") {
  ChangeRecord r = w.OperateForReplay(w, colour, kBowl, p);
  EXPECT_EQ(r.ok, error.empty()) << p.column << "," << p.row << " " << r.error;
  EXPECT_EQ(r.error, error);
}

TEST(GoRulesTest, SimpleKoRefusesOnlyTheImmediateRecapture) {
  GoRuleWrapper w(9, true, false);
  // Build:  . X O .
  //         X O . O
  //         . X O .
  Play(w, 0, {1, 0});
  Play(w, 1, {2, 0});
  Play(w, 0, {0, 1});
  Play(w, 1, {3, 1});
  Play(w, 0, {1, 2});
  Play(w, 1, {2, 2});
  Play(w, 0, {8, 8});
  Play(w, 1, {1, 1});
  // Black takes the lone white stone at (1,1).
  ChangeRecord take = w.OperateForReplay(w, 0, kBowl, {2, 1});
  ASSERT_TRUE(take.ok);
  EXPECT_EQ(take.changes.back(), CaptureAt(1, 1, 1));
  Play(w, 1, {1, 1}, "to-grid is a ko point");
  // A threat and its answer elsewhere lift the ban.
  Play(w, 1, {8, 0});
  Play(w, 0, {8, 1});
  Play(w, 1, {1, 1});
  EXPECT_EQ(w.GetStones().back(), (GoStone{1, 1, 1, 11}));
}

TEST(GoRulesTest, FreeModeMoveKeepsStoredNumbersRemoveKeepsCounter) {
  GoRuleWrapper w(13, false, false);
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(w.OperateForReplay(w, i % 2, kBowl, {i, 0}).ok);
  // Point (5,0) holds move number 5; remove it and move (0,0) there.
  ASSERT_TRUE(w.OperateForReplay(w, 1, {5, 0}, kBowl).ok);
  ChangeRecord m = w.OperateForReplay(w, 0, {0, 0}, {5, 0});
  ASSERT_TRUE(m.ok);
  EXPECT_EQ(m.changes, (std::vector<ChangeEntry>{{{5, 0}, {0, 0}, 0, -1, Move},
                                                {kBowl, {5, 0}, -1, 0, Change}}));
  EXPECT_EQ(w.GetStones().back(), (GoStone{5, 0, 0, 5}));
  EXPECT_EQ(w.GetMoveCount(), 6);
  // Free mode: no turn order, so the move leaves no side to move.
  EXPECT_FALSE(w.IsWhiteToMove());
}

TEST(GoRulesTest, ClearSizeAndAutoTakeSwitches) {
  GoRuleWrapper w(19, true, false);
  Play(w, 0, {3, 3});
  w.ClearBoard();  // ignored in rule mode
  EXPECT_EQ(w.GetStones().size(), 1u);
  w.SetAutoTake(true);  // ignored in rule mode
  w.SetBoardSize(19, false, false);
  EXPECT_TRUE(w.GetStones().empty());
  EXPECT_EQ(w.GetMoveCount(), 0);
  // Free mode: auto capture off keeps a surrounded stone; after SetAutoTake it captures.
  PictureSource source(19, {".X.", "XO.", ".X."});
  EXPECT_EQ(w.Operate(source, 0, kBowl, {2, 1}).changes.size(), 1u);
  w.SetAutoTake(true);
  EXPECT_EQ(w.Operate(source, 0, kBowl, {2, 1}).changes.size(), 2u);
  w.ClearBoard();
  EXPECT_TRUE(w.GetStones().empty());
  // A source of another size reads as an empty board.
  PictureSource other(9, {"X"});
  EXPECT_TRUE(w.Operate(other, 0, kBowl, {0, 0}).ok);
  // Switching sizes empties the selected size.
  w.SetBoardSize(9, false, false);
  EXPECT_EQ(w.GetBoardSize(), 9);
  EXPECT_TRUE(w.GetStones().empty());
  w.SetBoardSize(7, true, false);  // unknown size: current adapter re-initialised
  EXPECT_EQ(w.GetBoardSize(), 9);
  EXPECT_TRUE(w.IsRuleMode());
}

TEST(GoMoveHistoryTest, SummariesOfRecords) {
  GoMoveHistory h;
  EXPECT_EQ(h.LastColour(), -1);
  int32_t colour = 42;
  EXPECT_TRUE(h.LastCaptured(&colour).empty());
  EXPECT_EQ(colour, 42);
  ChangeRecord place;
  place.ok = true;
  place.changes = {{kBowl, {3, 3}, -1, 0, Place}, CaptureAt(3, 4, 1), CaptureAt(3, 5, 1)};
  h.Append(place);
  EXPECT_EQ(h.LastColour(), 0);
  EXPECT_EQ(h.LastCaptured(&colour), (std::vector<GridPoint>{{3, 4}, {3, 5}}));
  EXPECT_EQ(colour, 1);
  ChangeRecord move;
  move.changes = {{{1, 1}, {2, 2}, 0, -1, Move}, {kBowl, {1, 1}, -1, 0, Change}};
  h.Append(move);
  EXPECT_EQ(h.LastColour(), -1);
  EXPECT_TRUE(h.LastCaptured().empty());
  h.Clear();
  EXPECT_EQ(h.size(), 0u);
}

}  // namespace
}  // namespace game
