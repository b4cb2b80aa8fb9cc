/*
 * Feeds lists of recorded board commands to the rule wrapper and checks the stones and their
 * numbers. In a replay the setup commands choose size and mode, a free board starts after its last
 * applied clear, and the first taken-back command ends the run. Setup reading and the search for
 * the last applied command are also tested on their own.
 */
#include <gtest/gtest.h>

#include "game/go_rule_wrapper.h"
#include "testing/game/board_commands.h"

namespace game {
namespace {

ChessCmdInfo Put(int colour, int c, int r) {
  return kmvtest::MakeCommand(46, 0, colour, -1, -1, c, r);
}
ChessCmdInfo Auto(bool on) {
  ChessCmdInfo c = kmvtest::MakeCommand(74, on ? 1 : 0);
  c.cmdValue = on ? 1 : 0;
  return c;
}
// A cmdFlag of 0 marks the command as taken back.
ChessCmdInfo Undone(ChessCmdInfo c) {
  c.cmdFlag = 0;
  return c;
}

std::vector<GoStone> Replay(const ChessCmdInfoVector& log, GoRuleWrapper* out = nullptr) {
  GoRuleWrapper local(9, true, true);  // any prior state: the replay starts afresh
  GoRuleWrapper& w = out ? *out : local;
  w.ReplayCommands(CollectCommandPointers(log));
  return w.GetStones();
}

TEST(GoReplayTest, SetupFromCommands) {
  struct Case {
    std::vector<ChessCmdInfo> cmds;
    bool rule;
    int size;
  };
  // In command 67 the first value picks the size, 0, 1 and 2 giving 9, 13 and 19, and a second
  // value of 1 turns the rules on.
  const std::vector<Case> cases = {
      {{}, false, 19},
      {{kmvtest::MakeCommand(67, 1, 1)}, true, 13},
      {{kmvtest::MakeCommand(52, 0)}, false, 9},
      {{kmvtest::MakeCommand(40, 3)}, false, 19},  // chess kind keeps the size
      {{kmvtest::MakeCommand(40, 1), kmvtest::MakeCommand(67, 0, 1)},
       true,
       9},  // 67 wins over an earlier 40
      {{kmvtest::MakeCommand(52, 0), kmvtest::MakeCommand(40, 1)}, false, 9},  // the first of 52/40
      {{kmvtest::MakeCommand(67, 2, 0)}, false, 19},
  };
  for (const Case& c : cases) {
    ChessCmdInfoVector log(c.cmds);
    bool rule = false;
    int32_t size = 19;
    GetBoardSetupFromCommands(CollectCommandPointers(log), &rule, &size);
    EXPECT_EQ(rule, c.rule);
    EXPECT_EQ(size, c.size);
  }
}

// The second white stone in a row is out of turn and the bowl-to-bowl command places nothing.
// Neither uses up a number, so white's later (5, 5) gets 3.
TEST(GoReplayTest, RuleListNumbersStonesAndSkipsRefusedMoves) {
  ChessCmdInfoVector log({kmvtest::MakeCommand(67, 1, 1), Put(0, 3, 3), Put(1, 4, 4), Put(1, 5, 5),
                          Put(0, 6, 6), kmvtest::MakeCommand(46, 0, 1, -1, -1, -1, -1),
                          Put(1, 5, 5)});
  GoRuleWrapper w(19, false, false);
  std::vector<GoStone> stones = Replay(log, &w);
  EXPECT_EQ(w.GetBoardSize(), 13);
  EXPECT_TRUE(w.IsRuleMode());
  EXPECT_EQ(stones, (std::vector<GoStone>{{3, 3, 0, 0}, {4, 4, 1, 1}, {6, 6, 0, 2},
                                          {5, 5, 1, 3}}));
}

TEST(GoReplayTest, FreeListStartsAfterLastClearCarryingAutoCapture) {
  // White at (1,1) surrounded after the clear: captured only if auto capture carried over.
  const std::vector<ChessCmdInfo> after_clear = {Put(1, 1, 1), Put(0, 0, 1), Put(0, 1, 0),
                                                 Put(0, 2, 1), Put(0, 1, 2)};
  struct Case {
    std::vector<ChessCmdInfo> before;
    size_t stones;
  };
  // The five stones of after_clear end by closing white's fourth side: 4 means captured, 5 means
  // kept. The stone at (8, 8) would add one if the clear were missed.
  const std::vector<Case> cases = {
      {{kmvtest::MakeCommand(52, 0), Put(0, 8, 8), Auto(true), kmvtest::MakeCommand(59, 0)}, 4},
      {{kmvtest::MakeCommand(52, 0), Put(0, 8, 8), kmvtest::MakeCommand(59, 0)}, 5},
      {{kmvtest::MakeCommand(52, 0), Auto(true), Auto(false), kmvtest::MakeCommand(59, 0)}, 5},
      // An undone clear is no clear: the early stone stays and the replay stops there.
      {{kmvtest::MakeCommand(52, 0), Put(0, 8, 8), Undone(kmvtest::MakeCommand(59, 0))}, 1},
  };
  for (const Case& c : cases) {
    std::vector<ChessCmdInfo> cmds = c.before;
    cmds.insert(cmds.end(), after_clear.begin(), after_clear.end());
    EXPECT_EQ(Replay(ChessCmdInfoVector(cmds)).size(), c.stones);
  }
  // A 74 after the clear still counts.
  std::vector<ChessCmdInfo> cmds = {kmvtest::MakeCommand(52, 0), kmvtest::MakeCommand(59, 0),
                                    Auto(true)};
  cmds.insert(cmds.end(), after_clear.begin(), after_clear.end());
  EXPECT_EQ(Replay(ChessCmdInfoVector(cmds)).size(), 4u);
}

TEST(GoReplayTest, StopsAtFirstTakenBackCommand) {
  ChessCmdInfoVector log({kmvtest::MakeCommand(52, 0), Put(0, 0, 0), Put(1, 1, 1),
                          Undone(Put(0, 2, 2)), Put(1, 3, 3)});
  EXPECT_EQ(Replay(log).size(), 2u);
}

// On a 9 board the last index is 8, so (9, 0) is just outside. Refused moves leave the turn with
// white, who then gets (8, 8) as number 1.
TEST(GoReplayTest, RuleModeIgnoresClearAndHostileCoordinates) {
  ChessCmdInfoVector log({kmvtest::MakeCommand(67, 0, 1), Put(0, 0, 0), kmvtest::MakeCommand(59, 0),
                          Put(1, 9, 0), Put(1, -3, 4), Put(1, 1000000, 1000000), Put(1, 8, 8)});
  std::vector<GoStone> stones = Replay(log);
  EXPECT_EQ(stones, (std::vector<GoStone>{{0, 0, 0, 0}, {8, 8, 1, 1}}));
}

// The result is a position counted from 1, with 0 for none: the undone 59 in third place is passed
// over, giving 1. A limit of 99 on four commands must act like the full length.
TEST(GoReplayTest, FindLastAppliedCommand) {
  ChessCmdInfoVector log(
      {kmvtest::MakeCommand(59), Put(0, 0, 0), Undone(kmvtest::MakeCommand(59)), Put(0, 1, 1)});
  ChessCmdInfoList list = CollectCommandPointers(log);
  EXPECT_EQ(FindLastAppliedCommand(list, list.size(), 59), 1u);
  EXPECT_EQ(FindLastAppliedCommand(list, 0, 59), 0u);
  EXPECT_EQ(FindLastAppliedCommand(list, 99, 46), 4u);
  EXPECT_EQ(FindLastAppliedCommand(list, list.size(), 74), 0u);
}

}  // namespace
}  // namespace game
