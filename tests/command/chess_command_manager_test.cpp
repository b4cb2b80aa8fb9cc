/*
 * Drives the board log through the commands of a lesson and checks what it keeps: a list of
 * entries for each open board kind, an archive of boards that were left, an MD5 chain over
 * commands, and a queue of own commands waiting for their echo. Tests feed commands through
 * BoardLogTest's helpers and read lists, positions or exports back; EchoTest adds the receive
 * path, and the last tests rebuild the log from whiteboard records. The log, the command manager
 * and the auto-take helper are singletons, so tests start from a cleared state and take out the
 * callbacks they install.
 */
#include "command/chess_command_manager.h"
#include "api/request_signing.h"
#include "command/chess_command_manager_restore.h"
#include "command/command_manager.h"
#include "command/whiteboard_record.h"
#include "lesson/forms/board_log_rules.h"
#include "lesson/forms/go_auto_take_helper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

CommandArg I(int32_t value) { return CommandArg::Int(value); }
CommandArg T(const std::string& text) { return CommandArg::Text(text); }

// A lesson's board log in a known state: fresh, with the real rules behind it.
class BoardLogTest : public ::testing::Test {
 protected:
  // Auto-take and the log outlive a single test, so both are reset here and again in TearDown;
  // otherwise a switch left on would make stones vanish in the next test's position replays.
  void SetUp() override {
    InstallBoardLogRules();
    GoAutoTakeHelper::GetInstance()->SetAutoTake(false);
    log()->ClearForTesting();
  }
  void TearDown() override {
    GoAutoTakeHelper::GetInstance()->SetAutoTake(false);
    log()->ClearForTesting();
  }

  static ChessCommandManager* log() { return ChessCommandManager::GetInstance(); }

  // Success is read from the dispatch counters rather than from a return value: the command took
  // effect if the applied count grew. A refused command and a code outside the board set both give
  // false, so tests that must tell these apart look at the refused count as well.
  static bool Add(int code, CommandArgList args) {
    const auto before = log()->GetDispatchCounts();
    log()->AddCommand(code, args, false);
    return log()->GetDispatchCounts().applied > before.applied;
  }
  // The pairs are column and row of the from and to points, and -1, -1 stands for off the board:
  // Move(0, 4, 6, 4, 4) is e2-e4, while Move(1, -1, -1, 3, 3) puts a stone on 3,3. A failing
  // assertion in here ends this helper but not the calling test.
  static void Move(int piece, int fc, int fr, int tc, int tr, int code = 46) {
    ASSERT_TRUE(Add(code, {I(piece), I(fc), I(fr), I(tc), I(tr)}));
  }
  // The text is glued together by hand without escaping, which works because the numbers and the
  // fixed names W and B need none. The layout chooses where the new board's moves come from, and
  // index names a history board for layout 2.
  static std::string Info(int role, int order, int layout, int index) {
    return "{\"role\":" + std::to_string(role) + ",\"order\":" + std::to_string(order) +
           ",\"layout\":" + std::to_string(layout) + ",\"layoutIndex\":" +
           std::to_string(index) + ",\"whiteName\":\"W\",\"blackName\":\"B\"}";
  }
  static void BoardInfo(int kind, const std::string& name, int rule, const std::string& json) {
    ASSERT_TRUE(Add(67, {I(kind), T(name), I(rule), T(json)}));
  }
  // A null list gives no codes, so a kind without a list and a kind with an empty list look the
  // same through this helper. Tests that care about the difference check FindBoard for null
  // themselves.
  static std::vector<int> Codes(const ChessCmdInfoVector* list) {
    std::vector<int> codes;
    if (list)
      for (const ChessCmdInfo& c : list->cmds) codes.push_back(c.code);
    return codes;
  }
  static std::vector<int> Codes(const ChessCmdInfoVector& list) { return Codes(&list); }
  static std::vector<int> CurrentCodes() { return Codes(log()->FindBoard(log()->GetCurrentKind())); }
  // The pieces of a position listing that hold something, as "code@column,row".
  static std::vector<std::string> Occupied(const ChessInfoVector& pieces) {
    std::vector<std::string> out;
    for (const ChessInfo& p : pieces)
      if (p.kind >= 0)
        out.push_back(std::to_string(p.kind) + "@" + std::to_string(p.x) + "," +
                      std::to_string(p.y));
    std::sort(out.begin(), out.end());
    return out;
  }
};

// --- The log ------------------------------------------------------------------------------

TEST_F(BoardLogTest, BeforeAnyBoardOnlyChangeAndNewBoardOpenAList) {
  const struct {
    int code;
    CommandArgList args;
  } dropped[] = {
      {46, {I(1), I(-1), I(-1), I(3), I(3)}}, {59, {I(2)}}, {65, {I(0)}},
      {53, {I(1), I(2), I(3), I(4)}},          {7, {T("12"), T("t")}},
      {67, {I(2), T("n"), I(0), T("{}")}},    {74, {I(1)}}, {75, {I(0)}},
  };
  // With no board open, a serial of -1 marks that there is no current list. All eight commands
  // carry enough arguments, and the 67 even holds valid JSON, so it is the absent board that gets
  // them refused; the chain stays empty because a refused command adds no link.
  for (const auto& c : dropped) {
    EXPECT_FALSE(Add(c.code, c.args)) << c.code;
    EXPECT_EQ(log()->GetCurrentBoardSerial(), -1) << c.code;
  }
  EXPECT_EQ(log()->GetMd5Chain(), "");
  EXPECT_EQ(log()->GetDispatchCounts().refused, 8);
  EXPECT_EQ(log()->GetCurrentKind(), 2);

  // A 40 opens the list of its kind and becomes the first entry itself. After the Clear, a 52 does
  // the same for kind 3, which shows that either of the two can start a lesson.
  EXPECT_TRUE(Add(40, {I(1)}));
  EXPECT_EQ(CurrentCodes(), (std::vector<int>{40}));
  log()->Clear();
  EXPECT_TRUE(Add(52, {I(3), T("棋局")}));
  EXPECT_EQ(log()->GetCurrentKind(), 3);
  EXPECT_EQ(CurrentCodes(), (std::vector<int>{52}));
}

TEST_F(BoardLogTest, ArgumentGuardsRefuseShortCommands) {
  ASSERT_TRUE(Add(40, {I(2)}));
  const struct {
    int code;
    CommandArgList args;
  } short_ones[] = {{40, {}}, {46, {I(1), I(2), I(3), I(4)}}, {52, {I(2)}}, {53, {I(1), I(2), I(3)}},
                    {59, {}}, {65, {}}, {67, {I(2), T("n"), I(0)}}, {70, {I(1)}}, {71, {}},
                    {74, {}}, {75, {}}, {7, {T("1")}}};
  // Taken after the 40, so the chain is not empty. Finding it unchanged after the loop shows that
  // the argument count is checked before the chain is extended; a link for a refused command would
  // make this chain differ from one that never saw it.
  const std::string chain = log()->GetMd5Chain();
  for (const auto& c : short_ones) EXPECT_FALSE(Add(c.code, c.args)) << c.code;
  EXPECT_EQ(log()->GetMd5Chain(), chain);
  EXPECT_EQ(CurrentCodes(), (std::vector<int>{40}));
  // Codes outside the board set are no business of the log.
  log()->AddCommand(57, {I(0)}, false);
  log()->AddCommand(-3, {}, false);
  // One refusal for each of the twelve short commands. The 57 and the -3 sent after them add
  // nothing, because codes outside the board set are passed over instead of being refused.
  EXPECT_EQ(log()->GetDispatchCounts().refused, 12);
}

TEST_F(BoardLogTest, ChangeBoardOnlySwitchesWhenTheKindHasAList) {
  ASSERT_TRUE(Add(40, {I(0)}));
  Move(1, -1, -1, 2, 2);
  ASSERT_TRUE(Add(40, {I(3)}));
  // Kind 0 already has a list, so this 40 makes it current again without writing a second entry:
  // the list is still 40, 46. Switching between kinds archives nothing either, even though kind 0
  // has a move.
  ASSERT_TRUE(Add(40, {I(0)}));
  EXPECT_EQ(CurrentCodes(), (std::vector<int>{40, 46}));
  EXPECT_EQ(log()->GetBoardKinds(), (std::vector<int>{0, 3}));
  EXPECT_EQ(log()->GetBoardCount(), 0);
}

TEST_F(BoardLogTest, NewBoardEmptiesTheSameKindAndArchivesMovedBoards) {
  ASSERT_TRUE(Add(52, {I(2), T("a")}));
  Move(1, -1, -1, 3, 3);
  // Same kind: the moved board is archived and the current list stays empty.
  ASSERT_TRUE(Add(52, {I(2), T("b")}));
  // The repeated 52 is not written as an entry, unlike a 52 for a kind that has no list yet. Code
  // that reads a list must therefore cope with one that is empty or does not begin with a 52, 40
  // or 67.
  EXPECT_TRUE(CurrentCodes().empty());
  ASSERT_EQ(log()->GetBoardCount(), 1);
  EXPECT_EQ(Codes(log()->GetBoardCommands(0)), (std::vector<int>{52, 46}));
  // Another kind: the empty board is not archived, the other kind starts with the 52.
  ASSERT_TRUE(Add(52, {I(3), T("c")}));
  EXPECT_EQ(log()->GetBoardCount(), 1);
  EXPECT_EQ(log()->GetCurrentKind(), 3);
  EXPECT_EQ(CurrentCodes(), (std::vector<int>{52}));
}

TEST_F(BoardLogTest, BoardInfoLayouts) {
  ASSERT_TRUE(Add(52, {I(2), T("a")}));
  Move(1, -1, -1, 3, 3);
  Move(0, -1, -1, 4, 4, 51);
  Move(1, -1, -1, 5, 5);
  // Layout 1: the new board continues the three moves; the old board is archived.
  BoardInfo(2, "续", 0, Info(2, 0, 1, -1));
  // The 67 takes the place of the old opening 52 and the three moves follow it, so the archive
  // holds 52, 46, 51, 46 while the current list holds 67, 46, 51, 46. A replay position of -1
  // means the current board was not taken from the history.
  EXPECT_EQ(CurrentCodes(), (std::vector<int>{67, 46, 51, 46}));
  EXPECT_EQ(log()->GetBoardCount(), 1);
  EXPECT_EQ(log()->GetReplayPosition(), -1);
  // Layout 2 from history entry 0: its moves after its last 52/67 entry.
  BoardInfo(0, "从历史", 1, Info(2, 0, 2, 0));
  EXPECT_EQ(log()->GetCurrentKind(), 0);
  // Archive entry 0 is 52, 46, 51, 46. Its moves after the 52 are copied behind the new 67, and
  // the board continued just before has moves of its own, so it is archived as the second one.
  EXPECT_EQ(CurrentCodes(), (std::vector<int>{67, 46, 51, 46}));
  EXPECT_EQ(log()->GetBoardCount(), 2);
  // Layout 2 with an index outside the history: an empty list under the kind.
  BoardInfo(1, "空", 0, Info(2, 0, 2, 9));
  EXPECT_EQ(log()->GetCurrentKind(), 1);
  ASSERT_NE(log()->FindBoard(1), nullptr);
  EXPECT_TRUE(CurrentCodes().empty());
  // A board information text that is not a JSON object is refused whole.
  const std::string chain = log()->GetMd5Chain();
  for (const char* bad : {"", "{", "[1,2]", "17"})
    EXPECT_FALSE(Add(67, {I(3), T("x"), I(0), T(bad)})) << bad;
  EXPECT_EQ(log()->GetMd5Chain(), chain);
  EXPECT_EQ(log()->GetCurrentKind(), 1);
}

TEST_F(BoardLogTest, BoardInfoEntryFields) {
  ASSERT_TRUE(Add(40, {I(2)}));
  BoardInfo(2, "围棋", 1, Info(1, 1, 0, -1));
  // The 67 starts the list anew, so its entry stands at index 0 and the 40 is gone. The kind lands
  // in param1, the rule in param2, the role in param3, the order in param4 and the layout index in
  // param6; the white name goes to text1 and the black one to text3.
  const ChessCmdInfo& go = log()->FindBoard(2)->cmds.at(0);
  EXPECT_EQ(go.param1, 2);
  EXPECT_EQ(go.param2, 1);
  EXPECT_EQ(go.param3, 1);
  EXPECT_EQ(go.param4, 0);  // Go boards keep no order
  EXPECT_EQ(go.param6, -1);
  EXPECT_EQ(go.text1, "W");
  EXPECT_EQ(go.text3, "B");
  EXPECT_EQ(go.text2, "");
  // The same order of 1 that the Go board dropped to 0 is kept here, since kind 3 is the chess
  // board.
  BoardInfo(3, "国象", 0, Info(0, 1, 0, -1));
  EXPECT_EQ(log()->FindBoard(3)->cmds.at(0).param4, 1);
}

TEST_F(BoardLogTest, HistorySwitchWritesTheEditedBoardBack) {
  ASSERT_TRUE(Add(52, {I(2), T("a")}));
  Move(1, -1, -1, 3, 3);
  ASSERT_TRUE(Add(52, {I(0), T("b")}));
  Move(0, -1, -1, 4, 4);
  ASSERT_TRUE(Add(52, {I(2), T("c")}));
  // Board 0 is the kind 2 board and board 1 the kind 0 board, each holding 52, 46. With two boards
  // archived, index 2 is the first one past the end, so both it and -1 are refused.
  ASSERT_EQ(log()->GetBoardCount(), 2);
  EXPECT_FALSE(Add(75, {I(2)}));
  EXPECT_FALSE(Add(75, {I(-1)}));

  ASSERT_TRUE(Add(75, {I(0)}));
  EXPECT_EQ(log()->GetReplayPosition(), 0);
  EXPECT_EQ(log()->GetCurrentKind(), 2);
  // This edit goes to the current list taken from board 0. It has to reach the archive before
  // another board is taken, or the move would be lost with the switch.
  Move(0, -1, -1, 6, 6, 51);
  // Taking board 1 writes board 0's edit back; nothing new is archived.
  ASSERT_TRUE(Add(75, {I(1)}));
  EXPECT_EQ(log()->GetBoardCount(), 2);
  EXPECT_EQ(Codes(log()->GetBoardCommands(0)), (std::vector<int>{52, 46, 51}));
  EXPECT_EQ(log()->GetCurrentKind(), 0);
  EXPECT_EQ(CurrentCodes(), (std::vector<int>{52, 46}));
  // The board taken from the history carries the serial of its archived copy, so the two can be
  // recognised as the same board.
  EXPECT_EQ(log()->GetCurrentBoardSerial(), log()->GetBoardCommands(1).serial);
}

TEST_F(BoardLogTest, NewMoveAfterSteppingBackDropsTheSteppedBackMove) {
  ASSERT_TRUE(Add(40, {I(2)}));
  Move(1, -1, -1, 3, 3);
  Move(0, -1, -1, 4, 4);
  ASSERT_TRUE(Add(70, {I(1), I(1)}));
  EXPECT_TRUE(log()->CanStepForward());
  Move(1, -1, -1, 5, 5);
  const auto& cmds = log()->FindBoard(2)->cmds;
  ASSERT_EQ(cmds.size(), 3u);
  // param5 holds the column a move goes to. The list was 40, 3,3 and 4,4 with the last one undone;
  // the new move at 5,5 replaces the undone entry, leaving 3 and then 5. With the undone move gone
  // there is nothing left to step forward to.
  EXPECT_EQ(cmds[1].param5, 3);
  EXPECT_EQ(cmds[2].param5, 5);
  EXPECT_FALSE(log()->CanStepForward());
}

TEST_F(BoardLogTest, ClearOfAnotherKindGoesToTheCurrentListAndSwitches) {
  ASSERT_TRUE(Add(40, {I(2)}));
  ASSERT_TRUE(Add(59, {I(3)}));
  // The 59 names kind 3 but is written to the list that was current when it came, that of kind 2.
  // Afterwards kind 3 is current without having a list, which is why the serial reads -1.
  EXPECT_EQ(Codes(log()->FindBoard(2)), (std::vector<int>{40, 59}));
  EXPECT_EQ(log()->GetCurrentKind(), 3);
  EXPECT_EQ(log()->GetCurrentBoardSerial(), -1);
}

TEST_F(BoardLogTest, EveryStepCommandRenewsTheSerial) {
  ASSERT_TRUE(Add(40, {I(2)}));
  int serial = log()->GetCurrentBoardSerial();
  // The last set has a single argument, which is too short for a 70 and gets refused, and 7 is
  // neither of the directions 0 and 1 used elsewhere; the serial changes even so. AddCommand is
  // called directly because Add would report on the applied count instead.
  for (CommandArgList args : {CommandArgList{I(1), I(1)}, CommandArgList{I(7), I(1)},
                              CommandArgList{I(0)}}) {
    log()->AddCommand(70, args, false);
    EXPECT_NE(log()->GetCurrentBoardSerial(), serial);
    serial = log()->GetCurrentBoardSerial();
  }
  // A move extends the same list, so the serial stays; anything that compares serials would
  // otherwise take each move for another board.
  Move(1, -1, -1, 1, 1);
  EXPECT_EQ(log()->GetCurrentBoardSerial(), serial);
}

TEST_F(BoardLogTest, StartModeAndRecordPointEntries) {
  ASSERT_TRUE(Add(40, {I(2)}));
  ASSERT_TRUE(Add(7, {T("4294967301"), T("2026-12-13 04:00")}));
  ASSERT_TRUE(Add(65, {I(3)}));
  ASSERT_TRUE(Add(53, {I(1), I(12), I(3), I(4)}));
  const auto& cmds = log()->FindBoard(2)->cmds;
  ASSERT_EQ(cmds.size(), 4u);
  // 4294967301 is 2^32 + 5, so cutting it to 32 bits leaves 5. Ids that differ by a multiple of
  // 2^32 cannot be told apart by this field.
  EXPECT_EQ(cmds[1].param1, 5);  // the low 32 bits of the course id
  EXPECT_EQ(cmds[1].textParam, "2026-12-13 04:00");
  EXPECT_EQ(cmds[2].param1, 3);
  EXPECT_EQ(cmds[3].textParam, "12");
  ASSERT_EQ(cmds[3].points.size(), 1u);
  EXPECT_EQ(cmds[3].points[0].kind, 1);
  EXPECT_EQ(cmds[3].points[0].x, 3);
  EXPECT_EQ(cmds[3].points[0].y, 4);
  // A chess record point names the last move and holds the position.
  ASSERT_TRUE(Add(52, {I(3), T("c")}));
  // Without a move there is nothing to name, so both the text and the point list stay empty. After
  // e2-e4 the same command stores the text Pe2-e4 and a position of 32 pieces, because nothing has
  // been taken.
  ASSERT_TRUE(Add(53, {I(0), I(0), I(0), I(0)}));
  EXPECT_EQ(log()->FindBoard(3)->cmds.back().textParam, "");
  EXPECT_TRUE(log()->FindBoard(3)->cmds.back().points.empty());
  Move(0, 4, 6, 4, 4);
  ASSERT_TRUE(Add(53, {I(0), I(0), I(0), I(0)}));
  const ChessCmdInfo& point = log()->FindBoard(3)->cmds.back();
  EXPECT_EQ(point.textParam, "Pe2-e4");
  EXPECT_EQ(Occupied(point.points).size(), 32u);
}

TEST_F(BoardLogTest, ListsAndTheLogStayBounded) {
  ASSERT_TRUE(Add(40, {I(2)}));
  // Starts at 1 because the 40 already fills the first place, so the loop ends with the list
  // exactly full.
  for (size_t i = 1; i < ChessCommandManager::kMaxListEntries; ++i)
    log()->AddCommand(65, {I(0)}, false);
  EXPECT_EQ(log()->FindBoard(2)->cmds.size(), ChessCommandManager::kMaxListEntries);
  EXPECT_FALSE(Add(46, {I(1), I(-1), I(-1), I(1), I(1)}));
  EXPECT_FALSE(Add(67, {I(2), T("n"), I(0), T(Info(2, 0, 1, -1))}));
  // Still accepted on a full list, because a 40 for a kind that has a list switches to it without
  // adding an entry.
  EXPECT_TRUE(Add(40, {I(2)}));
}

// The board kinds are the four boards (Go 9, 13 and 19 lines, chess): a board command or a
// manual naming any other kind changes nothing, so that it never becomes the current kind.
TEST_F(BoardLogTest, AKindThatIsNoBoardIsRefused) {
  ASSERT_TRUE(Add(40, {I(2)}));
  Move(0, -1, -1, 3, 3);
  const std::string chain = log()->GetMd5Chain();
  // The valid kinds run from 0 to 3, so 4 is the nearest value above them. The chain is compared
  // after each refusal: a link for a refused kind would remain even though no board changed.
  for (int kind : {77, 99, -5, 4, INT32_MIN}) {
    SCOPED_TRACE(kind);
    EXPECT_FALSE(Add(40, {I(kind)}));
    EXPECT_FALSE(Add(52, {I(kind), T("第2局")}));
    EXPECT_FALSE(Add(59, {I(kind)}));
    EXPECT_FALSE(Add(67, {I(kind), T("第2局"), I(0), T(Info(2, 0, 0, -1))}));
    EXPECT_EQ(log()->GetCurrentKind(), 2);
    EXPECT_EQ(log()->GetBoardKinds(), std::vector<int>{2});
    EXPECT_EQ(log()->GetMd5Chain(), chain);
  }
  EXPECT_EQ(CurrentCodes(), (std::vector<int>{40, 46}));
  // Every real kind still opens.
  for (int kind : {0, 1, 3, 2}) EXPECT_TRUE(Add(40, {I(kind)})) << kind;
  EXPECT_EQ(log()->GetBoardKinds().size(), 4u);
}

// --- The MD5 chain ------------------------------------------------------------------------

// Each command's field is its code and values as decimal texts back to back, extremes and
// signs included; each link hashes the last link's text and the field.
TEST_F(BoardLogTest, EachCommandChainsItsCodeAndValuesAsDecimalText) {
  // The field text is written out by hand, so the test does not repeat the code it checks. For 46
  // with 1, -1, -1, 3, 15 it reads 461-1-1315: there is no separator, hence 1, 3 and 13 look
  // alike, and adding one would change each chain that holds such a command.
  struct Step {
    int code;
    CommandArgList args;
    const char* field;
  };
  const Step steps[] = {
      {40, {I(2)}, "402"},
      {46, {I(1), I(-1), I(-1), I(3), I(15)}, "461-1-1315"},
      {51, {I(0), I(INT32_MIN), I(INT32_MAX), I(0), I(18)}, "510-21474836482147483647018"},
      {53, {I(1), I(39), I(4), I(5)}, "5313945"},
      {70, {I(1), I(2)}, "7012"},
      {74, {I(1)}, "741"},
      {59, {I(2)}, "592"},
      {40, {I(3)}, "403"},
  };
  std::string chain;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.field);
    ASSERT_TRUE(Add(step.code, step.args));
    // Rebuilds the link independently: the previous hash as text, followed by the field, hashed
    // again. At the first step the previous text is empty, so the hash is that of the field alone.
    chain = Md5Hex(chain + step.field);
    EXPECT_EQ(log()->GetMd5Chain(), chain);
  }
}

TEST_F(BoardLogTest, FirstLinkHashesTheFieldTextAlone) {
  log()->UpdateMd5Chain("461-1-144");
  EXPECT_EQ(log()->GetMd5Chain(), "b858ef9124a1b106dd4379fe67c699c1");
  log()->Clear();
  EXPECT_EQ(log()->GetMd5Chain(), "");
}

TEST_F(BoardLogTest, ChainFollowsTheFieldTexts) {
  // Figures from Python's hashlib over the same field texts.
  const struct {
    int code;
    CommandArgList args;
    const char* chain;
  } steps[] = {
      {40, {I(2)}, "69cb3ea317a32c4e6143e665fdb20b14"},
      {46, {I(1), I(-1), I(-1), I(4), I(4)}, "aa67ec751baab256ff6786089920d174"},
      {74, {I(5)}, "194d033e49fb370e0ffb017e2e6ff285"},
      {7, {T("1"), T("t")}, "194d033e49fb370e0ffb017e2e6ff285"},
      {65, {I(1)}, "194d033e49fb370e0ffb017e2e6ff285"},
      {71, {T("u"), I(3)}, "dadd4a93e3cc434f121dca7ba3a26f9d"},
      {71, {T("u"), I(3), T("{}")}, "aee726d9c6e3abf7e4567b7a72199b5a"},
      {70, {I(1), I(-1)}, "f86ba57f72365beb80e1ec5559af8ccf"},
      {52, {I(0), T("第2局")}, "de1f8137dff51b4fc2d72e6fd3f11358"},
  };
  // The 7 and the 65 leave the chain at the value the 74 gave it, so although they are entries of
  // the list they add no link. The two 71 rows differ by their third argument alone and still move
  // the chain on.
  for (const auto& step : steps) {
    log()->AddCommand(step.code, step.args, false);
    EXPECT_EQ(log()->GetMd5Chain(), step.chain) << step.code;
  }
  // The 74 switch is stored as on although 5 entered the chain.
  EXPECT_EQ(log()->GetBoardCommands(0).cmds.at(2).cmdValue, 1);
}

TEST_F(BoardLogTest, ARepeatedChangeBoardExtendsTheChainTwice) {
  log()->AddCommand(40, {I(2)}, false);
  const std::string once = log()->GetMd5Chain();
  log()->AddCommand(40, {I(2)}, false);
  EXPECT_NE(log()->GetMd5Chain(), once);
  log()->Clear();
  // Builds the expected value from two links fed in by hand. The second 40 adds no entry to the
  // list, yet it must add its link, so the chain cannot be recomputed from the list alone.
  log()->UpdateMd5Chain("402");
  log()->UpdateMd5Chain("402");
  const std::string twice = log()->GetMd5Chain();
  log()->Clear();
  log()->AddCommand(40, {I(2)}, false);
  log()->AddCommand(40, {I(2)}, false);
  EXPECT_EQ(log()->GetMd5Chain(), twice);
}

// --- Replay and stepping ------------------------------------------------------------------

TEST_F(BoardLogTest, ChessPositionReplaySkipsWhatCannotStand) {
  ASSERT_TRUE(Add(52, {I(3), T("c")}));
  // Row 7 is the first rank and row 0 the eighth. Codes 0, 1, 2 and 5 are this side's pawn, rook,
  // knight and king, and 10 is the other side's pawn.
  Move(0, 4, 6, 4, 4);       // e2-e4
  Move(5, 4, 7, 4, 6);       // Ke1-e2
  Move(1, 0, 7, 0, 6);       // rook onto its own pawn: skipped
  Move(2, 3, 6, 3, 5);       // the from point holds a pawn, not a knight: skipped
  Move(10, 3, 1, 3, 3, 51);  // d7-d5
  Move(0, 4, 4, 3, 3);       // exd5 takes the opponent's pawn
  ChessInfoVector pieces;
  log()->GetCurrentPieces(3, &pieces);
  const auto occupied = Occupied(pieces);
  // Of the 32 pieces just one is taken, by the pawn that ends on 3,3. The two skipped moves stay
  // in the log but change nothing: the rook is still on 0,7 and the pawn on 3,6.
  EXPECT_EQ(occupied.size(), 31u);
  auto has = [&](const std::string& p) {
    return std::find(occupied.begin(), occupied.end(), p) != occupied.end();
  };
  EXPECT_TRUE(has("0@3,3"));
  EXPECT_TRUE(has("5@4,6"));
  EXPECT_TRUE(has("1@0,7"));
  EXPECT_TRUE(has("0@3,6"));
  EXPECT_FALSE(has("10@3,3"));
  EXPECT_TRUE(log()->IsCurrentBoardChanged(3));
}

TEST_F(BoardLogTest, GoPositionReplayCapturesWithAutoTake) {
  ASSERT_TRUE(Add(52, {I(0), T("g")}));
  Move(1, -1, -1, 0, 1);
  Move(1, -1, -1, 1, 1);  // occupied below? no: a second black stone
  Move(0, -1, -1, 0, 0);  // white in the corner
  Move(0, -1, -1, 0, 1);  // onto a stone: skipped, no capture either
  GoAutoTakeHelper::GetInstance()->SetAutoTake(true);
  // The stone on 0,0 has two neighbours, 0,1 and 1,0. The first is held since the start, so this
  // move fills the last free one and the corner stone goes, leaving the three stones of code 1.
  Move(1, -1, -1, 1, 0);  // takes the corner's last liberty
  ChessInfoVector pieces;
  log()->GetCurrentPieces(0, &pieces);
  EXPECT_EQ(Occupied(pieces), (std::vector<std::string>{"1@0,1", "1@1,0", "1@1,1"}));
  // A stone placed without liberties of its own is removed too.
  Move(0, -1, -1, 0, 0);
  pieces.clear();
  log()->GetCurrentPieces(0, &pieces);
  // The stone put back on 0,0 finds both neighbours held by the other code and takes nothing
  // itself, so it is removed and the count stays at 3.
  EXPECT_EQ(Occupied(pieces).size(), 3u);
}

TEST_F(BoardLogTest, GoBoardPlacedAndTakenOffIsChanged) {
  ASSERT_TRUE(Add(40, {I(1)}));
  EXPECT_FALSE(log()->IsCurrentBoardChanged(1));
  Move(1, -1, -1, 2, 2);
  // Moves to -1, -1 take a stone off, so the position ends as empty as it began. The board still
  // counts as changed, because that is decided by the moves in the list and not by comparing
  // positions; a kind without a list counts as unchanged.
  Move(1, 2, 2, -1, -1);
  EXPECT_TRUE(log()->IsCurrentBoardChanged(1));
  ChessInfoVector pieces;
  log()->GetCurrentPieces(1, &pieces);
  EXPECT_TRUE(Occupied(pieces).empty());
  EXPECT_FALSE(log()->IsCurrentBoardChanged(7));
}

TEST_F(BoardLogTest, SteppingFlagsAndItsPreview) {
  ASSERT_TRUE(Add(40, {I(2)}));
  ASSERT_TRUE(Add(74, {I(1)}));
  Move(1, -1, -1, 1, 1);
  Move(0, -1, -1, 2, 2);
  ASSERT_TRUE(Add(53, {I(0), I(2), I(2), I(2)}));
  ASSERT_TRUE(Add(65, {I(1)}));
  // One digit for each entry, in the order 40, 74, 46, 46, 53, 65, so the second digit is the
  // switch and the last two are the record point and the start mode. A 1 means the entry is
  // applied.
  auto flags = [] {
    std::string f;
    for (const ChessCmdInfo& c : log()->FindBoard(2)->cmds) f += c.cmdFlag ? '1' : '0';
    return f;
  };
  // The preview with a callback leaves the log alone.
  int calls = 0;
  ChessInfoVector untouched;
  // The first argument is the direction as in a 70, 1 for back and 0 for forward, and a count of
  // -1 means as far as possible. The callback gets the list with a null map and an empty key
  // function, and must not use either; the result is false and the pieces stay empty.
  EXPECT_FALSE(log()->StepBackForward(
      1, -1, &untouched,
      [&](const ChessCmdInfoVector& list, BoardPositionMap* map,
          const std::function<int32_t(int32_t, int32_t)>& key) {
        ++calls;
        EXPECT_EQ(map, nullptr);
        EXPECT_FALSE(key);
        EXPECT_EQ(list.cmds.size(), 6u);
      }));
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(untouched.empty());
  EXPECT_EQ(flags(), "111111");
  // Without one: the stones after one step back and the switch that held then.
  ChessInfoVector preview;
  EXPECT_TRUE(log()->StepBackForward(1, 1, &preview, nullptr));
  EXPECT_EQ(Occupied(preview), (std::vector<std::string>{"1@1,1"}));

  // One step back clears the move and the record point and mode behind it.
  ASSERT_TRUE(Add(70, {I(1), I(1)}));
  EXPECT_EQ(flags(), "111000");
  // All the way back: the first entry stays, every 74 is cleared.
  ASSERT_TRUE(Add(70, {I(1), I(-1)}));
  EXPECT_EQ(flags(), "100000");
  EXPECT_FALSE(log()->CanStepBack());
  // One forward: the 74 before the first undone move is applied again.
  ASSERT_TRUE(Add(70, {I(0), I(1)}));
  EXPECT_EQ(flags(), "111000");
  // A count beyond what is left is cut to what there is. The record point and the mode behind the
  // last move come back with it, so all six flags are set again.
  ASSERT_TRUE(Add(70, {I(0), I(99)}));
  EXPECT_EQ(flags(), "111111");
  EXPECT_FALSE(log()->CanStepForward());
}

TEST_F(BoardLogTest, TheFirstEntryIsNeverSteppedBack) {
  ChessCmdInfoVector list;
  ChessCmdInfo move;
  move.code = 46;
  // A list that begins with a move, without an opening 40, 52 or 67 in front. Stepping back all
  // the way still leaves index 0 applied, so the rule rests on the position in the list and not on
  // the code of the entry.
  list.cmds = {move, move};
  ChessCommandManager::StepBackList(&list, -1);
  EXPECT_EQ(list.cmds[0].cmdFlag, 1);
  EXPECT_EQ(list.cmds[1].cmdFlag, 0);
}

TEST_F(BoardLogTest, HistoryListWithAnEditedHistoryBoard) {
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(Add(52, {I(i == 1 ? 3 : 0), T(i == 2 ? "" : "局" + std::to_string(i))}));
    if (i == 1)
      Move(0, 4, 6, 4, 4);
    else
      Move(1, -1, -1, i, i);
  }
  // Archives the third board, so the history holds kinds 0, 3 and 0. Taking entry 1 makes the
  // chess board current, and the pawn move that follows is an edit known to the current list alone
  // until it is written back.
  ASSERT_TRUE(Add(52, {I(0), T("末")}));
  ASSERT_EQ(log()->GetBoardCount(), 3);
  ASSERT_TRUE(Add(75, {I(1)}));
  Move(10, 4, 1, 4, 3, 51);

  std::vector<HistoryBoardEntry> lines;
  EXPECT_TRUE(log()->GetHistoryList(&lines));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].name, "局0");
  EXPECT_EQ(lines[0].kind, 0);
  EXPECT_EQ(Occupied(lines[0].pieces), (std::vector<std::string>{"1@0,0"}));
  // The third board was opened with an empty name and is listed by its number counted from 1.
  EXPECT_EQ(lines[2].name, "第3局");
  // The chess board with its edit written back, replayed by the chess model.
  EXPECT_EQ(lines[1].kind, 3);
  EXPECT_EQ(Occupied(lines[1].pieces).size(), 32u);
  // The entries are the 52 and two moves. The second move was made after the board was taken from
  // the history, so building the listing has to write the edit back before the archived boards are
  // replayed.
  EXPECT_EQ(log()->GetBoardCommands(1).cmds.size(), 3u);
  EXPECT_TRUE(lines[3].isCurrent);
  EXPECT_EQ(lines[3].name, "当前-局1");
  EXPECT_EQ(lines[3].historyIndex, 0);
  EXPECT_EQ(lines[3].pieces.size(), 32u);

  std::string name;
  // A value no board would give, so that the check below can tell an untouched output from one
  // that was set. ReplayBoard answers an index outside the history with -1 and leaves rule alone.
  int rule = -5;
  ChessInfoVector pieces;
  EXPECT_EQ(log()->ReplayBoard(5, &name, &rule, &pieces), -1);
  EXPECT_EQ(rule, -5);
  EXPECT_EQ(log()->GetArchivedBoardKind(1), 3);
  EXPECT_EQ(log()->GetArchivedBoardKind(3), -1);
}

TEST_F(BoardLogTest, GoRuleReplayCapturesInRuleMode) {
  ASSERT_TRUE(Add(40, {I(0)}));
  BoardInfo(0, "对弈", 1, Info(2, 0, 0, -1));
  // Black (0) surrounds white's (1) corner stone; rule mode alternates, black first.
  Move(0, -1, -1, 0, 1);
  Move(1, -1, -1, 0, 0, 51);
  // Fills the second neighbour of the stone on 0,0 and takes it. Auto-take is off here, as SetUp
  // left it, so the capture comes from the rule value 1 in the 67.
  Move(0, -1, -1, 1, 0);
  ASSERT_TRUE(Add(52, {I(2), T("next")}));
  std::string name;
  int rule = 0;
  ChessInfoVector pieces;
  ASSERT_EQ(log()->ReplayBoard(0, &name, &rule, &pieces), 0);
  EXPECT_EQ(name, "对弈");
  EXPECT_EQ(rule, 1);
  EXPECT_EQ(Occupied(pieces), (std::vector<std::string>{"0@0,1", "0@1,0"}));
}

TEST_F(BoardLogTest, RecordBoardsAndRecordPointsLeaveTheChainAlone) {
  ASSERT_TRUE(Add(52, {I(2), T("a")}));
  Move(1, -1, -1, 3, 3);
  ASSERT_TRUE(Add(53, {I(1), I(1), I(3), I(3)}));
  ASSERT_TRUE(Add(52, {I(2), T("b")}));
  std::vector<ChessCmdInfoVector> boards;
  log()->GetRecordBoards(&boards);
  ASSERT_EQ(boards.size(), 1u);
  // The archived board holds 52, 46 and 53, and the listing keeps just the record point. The
  // current board is empty and adds no list.
  EXPECT_EQ(Codes(&boards[0]), (std::vector<int>{53}));

  // Own commands still waiting for their echo count in the record points of their board.
  log()->QueueOwnCommand(46, {I(1), I(-1), I(-1), I(4), I(4)});
  log()->QueueOwnCommand(53, {I(1), I(2), I(4), I(4)});
  // The queue is read in order, so this switch hands the record point after it to kind 0. For kind
  // 2 that leaves the one with text 2; the earlier one with text 1 sits in the archived board.
  // Reading ahead must not touch the list or the chain, since the echo will still bring the same
  // commands.
  log()->QueueOwnCommand(40, {I(0)});
  log()->QueueOwnCommand(53, {I(1), I(9), I(4), I(4)});
  const std::string chain = log()->GetMd5Chain();
  std::vector<ChessCmdInfo> points;
  log()->GetBoardRecordPoints(2, &points);
  ASSERT_EQ(points.size(), 1u);
  EXPECT_EQ(points[0].textParam, "2");
  EXPECT_EQ(log()->GetMd5Chain(), chain);
  EXPECT_TRUE(log()->FindBoard(2)->cmds.empty());
  points.clear();
  log()->GetBoardRecordPoints(1, &points);
  EXPECT_TRUE(points.empty());
}

// --- Board information and lists ---------------------------------------------------------

TEST_F(BoardLogTest, SideToMoveFollowsOrderAndAppliedMoves) {
  ASSERT_TRUE(Add(40, {I(2)}));
  BoardInfo(2, "go", 1, Info(1, 1, 0, -1));
  CreateResult go;
  EXPECT_EQ(log()->ReadCurrentBoardInfo(&go), 0);  // a Go board stores order 0
  EXPECT_EQ(go.mode, 1);
  EXPECT_EQ(go.roleCode, 1);
  EXPECT_EQ(go.text1, "W");

  BoardInfo(3, "chess", 0, Info(0, 1, 0, -1));
  Move(0, 4, 6, 4, 4);
  Move(10, 4, 1, 4, 3, 51);
  Move(0, 3, 6, 3, 4);
  CreateResult chess;
  // Order 1 is flipped once for each applied move, whichever of the two codes it has: three moves
  // give 0, two give 1 after the first step back, and one gives 0 after the second.
  EXPECT_EQ(log()->ReadCurrentBoardInfo(&chess), 0);
  EXPECT_EQ(chess.blackFirst, 1);
  EXPECT_EQ(chess.boardSizeCode, 3);
  ASSERT_TRUE(Add(70, {I(1), I(1)}));
  EXPECT_EQ(log()->ReadCurrentBoardInfo(&chess), 1);
  ASSERT_TRUE(Add(70, {I(1), I(1)}));  // the student's 51 stepped back flips nothing either
  EXPECT_EQ(log()->ReadCurrentBoardInfo(&chess), 0);
  EXPECT_EQ(log()->GetBoardInfoAt(0, &chess), -1);  // nothing archived
}

// The side to move once commands on their way are in the log is the side the log has once
// it records them: each row's commands are read ahead on a log with a history board, then
// recorded, and the two sides agree after every command.
TEST_F(BoardLogTest, TheSideToMoveAfterCommandsOnTheirWayIsTheLogsOnceTheyAreRecorded) {
  const CommandArgList black = {I(0), I(-1), I(-1), I(3), I(3)};
  const CommandArgList white = {I(1), I(-1), I(-1), I(15), I(15)};
  const CommandArgList black2 = {I(0), I(-1), I(-1), I(4), I(4)};
  const struct {
    const char* name;
    std::vector<LessonCommand> own;
  } rows[] = {
      {"moves", {{46, black}, {51, white}, {46, black2}}},
      {"moves stepped back and forward", {{46, black}, {51, white}, {70, {I(1), I(1)}}, {70, {I(1), I(-1)}},
                                          {70, {I(0), I(1)}}, {70, {I(0), I(-1)}}}},
      {"a move after a step back drops the step", {{46, black}, {70, {I(1), I(1)}}, {51, white}}},
      {"a clear", {{46, black}, {59, {I(2)}}, {51, white}}},
      {"a new board of the kind", {{46, black}, {52, {I(2), T("新")}}, {46, black2}}},
      {"another kind, then back", {{46, black}, {40, {I(0)}}, {40, {I(2)}}}},
      {"a new game on the current one", {{46, black}, {67, {I(2), T("局"), I(1), T(Info(2, 0, 1, -1))}}}},
      {"a new game on the initial board", {{46, black}, {67, {I(2), T("局"), I(1), T(Info(2, 0, 0, -1))}}}},
      {"a new game on the history's board", {{67, {I(2), T("局"), I(1), T(Info(2, 0, 2, 0))}}, {46, black}}},
      {"a history board", {{46, black}, {75, {I(0)}}, {51, white}}},
      {"board information that is no JSON, an index past the history",
       {{46, black}, {67, {I(2), T("局"), I(1), T("[")}}, {75, {I(9)}}}},
  };
  // The lesson so far: a board with one move, archived as the history's board 0 by a new
  // board of the kind; then the row's first `recorded` commands in the log.
  auto lessonWith = [](const std::vector<LessonCommand>& own, size_t recorded) {
    log()->ClearForTesting();
    ASSERT_TRUE(Add(40, {I(2)}));
    BoardInfo(2, "第1局", 1, Info(2, 0, 0, -1));
    Move(0, -1, -1, 9, 9);
    ASSERT_TRUE(Add(52, {I(2), T("第2局")}));
    ASSERT_EQ(log()->GetBoardCount(), 1);
    for (size_t i = 0; i < recorded; ++i) log()->AddCommand(own[i].code, own[i].args, false);
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Tries each split of the row, both ends included. For the three moves that is 0 to 3 recorded
    // commands with 3 to 0 still ahead, so the reading is also checked with nothing on its way.
    for (size_t recorded = 0; recorded <= row.own.size(); ++recorded) {
      SCOPED_TRACE(recorded);
      ASSERT_NO_FATAL_FAILURE(lessonWith(row.own, recorded));
      const LessonCommandList ahead(row.own.begin() + recorded, row.own.end());
      // Has to come before the commands are recorded below, because it predicts the side from the
      // log as it stands plus the list. A negative answer from the log afterwards counts as side
      // 0.
      const int read = log()->ReadSideToMoveAfter(ahead);
      for (const LessonCommand& command : ahead) log()->AddCommand(command.code, command.args, false);
      CreateResult info;
      EXPECT_EQ(read, std::max(0, log()->ReadCurrentBoardInfo(&info)));
    }
  }
}

TEST_F(BoardLogTest, CurrentBoardStateReadsStartModeAndInfo) {
  ASSERT_TRUE(Add(40, {I(2)}));
  const struct {
    int mode;
    uint8_t flag1, flag2;
  } modes[] = {{0, 1, 1}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}, {9, 1, 0}};
  for (const auto& m : modes) {
    // The modes pile up in the list without a clear in between, so the state has to come from the
    // latest 65. Mode 0 sets both flags and mode 2 neither; 3 and the unlisted 9 read like mode 1.
    ASSERT_TRUE(Add(65, {I(m.mode)}));
    CreateResult state;
    log()->ReadCurrentBoardState(&state);
    EXPECT_EQ(state.flag1, m.flag1) << m.mode;
    EXPECT_EQ(state.flag2, m.flag2) << m.mode;
    EXPECT_EQ(state.roleCode, 2);
  }
  ASSERT_TRUE(Add(7, {T("1"), T("t")}));
  CreateResult state;
  // Both flags are preset to 1 so that a 0 afterwards proves the call wrote it, rather than
  // leaving a fresh value alone. The 7 ends the effect of the 65 entries before it.
  state.flag1 = state.flag2 = 1;
  log()->ReadCurrentBoardState(&state);
  EXPECT_EQ(state.flag1, 0);
}

TEST_F(BoardLogTest, BoardNameListNewestFirst) {
  const char* names[] = {"一", "", "三"};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(Add(52, {I(i), T("")}));
    // The 67 replaces the entry written by the 52, and the role follows the loop: 0, 1, 2. The
    // move is what makes each board worth archiving when the next 52 comes.
    BoardInfo(i, names[i], i == 2 ? 1 : 0, Info(i, 0, 0, -1));
    Move(1, -1, -1, 1, 1);
  }
  ASSERT_TRUE(Add(52, {I(3), T("x")}));
  std::vector<BoardNameEntry> list;
  log()->GetBoardNameList(&list);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].name, L"三");
  EXPECT_EQ(list[0].ruleMode, 1);
  // The newest board has role 2, which sets both sides for the teacher; role 1, in the next entry,
  // sets white alone. The empty name of that entry becomes its number in the history, 2, although
  // it is also second in this reversed list.
  EXPECT_EQ(list[0].teacherPlaysBlack, 1);
  EXPECT_EQ(list[0].teacherPlaysWhite, 1);
  EXPECT_EQ(list[1].name, L"第2局");
  EXPECT_EQ(list[1].teacherPlaysBlack, 0);
  EXPECT_EQ(list[1].teacherPlaysWhite, 1);
  EXPECT_EQ(list[2].kind, 0);
}

TEST_F(BoardLogTest, ExportStopsAtTheFirstUndoneEntry) {
  ASSERT_TRUE(Add(40, {I(3)}));
  BoardInfo(3, "国象", 1, Info(2, 1, 0, -1));
  ASSERT_TRUE(Add(74, {I(1)}));
  Move(0, 4, 6, 4, 4);
  Move(10, 4, 1, 4, 3, 51);
  Move(0, 3, 6, 3, 4);
  ASSERT_TRUE(Add(65, {I(1)}));
  ASSERT_TRUE(Add(70, {I(1), I(2)}));

  LessonCommandList commands;
  std::string json;
  // The list is 67, 74, 46, 51, 46, 65, and stepping back two moves undid everything from the 51
  // on. The export stops there, leaving 67, 74, 46, so the result shows the board as it stands and
  // not the moves that could be brought forward again.
  log()->ExportBoard(true, 0, &commands, &json);
  std::vector<int> codes;
  for (const LessonCommand& c : commands) codes.push_back(c.code);
  EXPECT_EQ(codes, (std::vector<int>{67, 74, 46}));
  EXPECT_EQ(commands[0].args[1].text, "国象");
  EXPECT_EQ(commands[0].args[2].intValue, 1);
  // The exported board information carries no role and no players.
  const std::string info = commands[0].args[3].text;
  EXPECT_NE(info.find("\"role\" : 0"), std::string::npos);
  EXPECT_NE(info.find("\"order\" : 1"), std::string::npos);
  EXPECT_NE(info.find("\"whiteName\" : \"\""), std::string::npos);
  EXPECT_NE(json.find("\"chess_edu_type\" : 1"), std::string::npos);
  EXPECT_NE(json.find("\"chess_road_type\" : 3"), std::string::npos);
  EXPECT_NE(json.find("\"first_player\" : 0"), std::string::npos);
  EXPECT_NE(json.find("\"version\" : 13"), std::string::npos);

  // A board opened by 40 exports a 52 first; one without any kind-giving entry exports
  // its moves and the version alone.
  ChessCmdInfoVector bare;
  ChessCmdInfo change, move;
  change.code = 40;
  change.param1 = 1;
  move.code = 51;
  bare.cmds = {change, move};
  commands.clear();
  json = ChessCommandManager::ExportCommands(bare, &commands);
  ASSERT_EQ(commands.size(), 2u);
  // The 40 is not exported as such: its kind, 1, is turned into the first argument of a 52, and
  // the move follows. A list with neither opening entry has no kind to give, so its JSON has no
  // chess_ field.
  EXPECT_EQ(commands[0].code, 52);
  EXPECT_EQ(commands[0].args[0].intValue, 1);
  EXPECT_NE(json.find("\"chess_road_type\" : 1"), std::string::npos);
  EXPECT_EQ(json.find("first_player"), std::string::npos);
  bare.cmds = {move};
  commands.clear();
  json = ChessCommandManager::ExportCommands(bare, &commands);
  EXPECT_EQ(commands.size(), 1u);
  EXPECT_EQ(json.find("chess_"), std::string::npos);
  // No current board: nothing at all.
  log()->Clear();
  commands.clear();
  // A marker that shows the call leaves both outputs as they were when no board is current.
  json = "kept";
  log()->ExportBoard(true, 0, &commands, &json);
  EXPECT_TRUE(commands.empty());
  EXPECT_EQ(json, "kept");
}

// --- Own commands, echoes and resets ------------------------------------------------------

LessonCommand Cmd(int code, CommandArgList args) { return LessonCommand{code, std::move(args)}; }
LessonCommand MoveCmd(int code, int p, int fc, int fr, int tc, int tr) {
  return Cmd(code, {I(p), I(fc), I(fr), I(tc), I(tr)});
}

TEST(ChessMovesConflictTest, FiveRules) {
  // Codes 0 and 10 belong to two sides, while 1 and 2 are on the same one. In the first row for
  // rule 5, the pawn that leaves 4,1 is the piece the other move wants to take there, so the
  // outcome depends on which move comes first. Stones use 0 and 1, which rule 5 does not treat as
  // two sides, so the Go row is no conflict.
  const struct {
    const char* what;
    LessonCommand a, b;
    bool conflict;
  } cases[] = {
      {"1 both from off the board", MoveCmd(51, 1, -1, -1, 2, 2), MoveCmd(46, 0, -1, -1, 5, 5), true},
      {"2 both off the board", MoveCmd(51, 1, 2, 2, -1, -1), MoveCmd(46, 0, 5, 5, -1, -1), true},
      {"3 same from", MoveCmd(51, 1, 2, 2, 3, 3), MoveCmd(46, 0, 2, 2, 5, 5), true},
      {"4 same to", MoveCmd(51, 1, 2, 2, 3, 3), MoveCmd(46, 0, 6, 6, 3, 3), true},
      {"5 takes the moved piece", MoveCmd(51, 10, 4, 1, 4, 4), MoveCmd(46, 0, 4, 6, 4, 1), true},
      {"5 moves onto its from", MoveCmd(51, 10, 4, 1, 4, 6), MoveCmd(46, 0, 4, 6, 4, 4), true},
      {"5 needs two sides", MoveCmd(51, 1, 4, 1, 4, 6), MoveCmd(46, 2, 4, 6, 4, 4), false},
      {"5 a Go stone", MoveCmd(51, 0, 4, 1, 4, 6), MoveCmd(46, 1, 4, 6, 4, 4), false},
      {"apart", MoveCmd(51, 10, 0, 1, 0, 3), MoveCmd(46, 0, 4, 6, 4, 4), false},
      {"one from off", MoveCmd(51, 1, -1, -1, 2, 2), MoveCmd(46, 0, 4, 6, 4, 4), false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ChessCommandManager::MovesConflict(c.a.args, c.b.args), c.conflict) << c.what;
}

TEST(ChessArgsEqualTest, EveryFieldCounts) {
  CommandArgList base = {I(1), T("x"), CommandArg::Long(5), CommandArg::Float(0.5f)};
  EXPECT_TRUE(ChessCommandManager::CommandArgsEqual(base, base));
  for (size_t i = 0; i < base.size(); ++i) {
    CommandArgList changed = base;
    // Both the number and the text are changed whatever the type of the argument, and the lists
    // must then differ at each index. The type is tested separately below with the values left
    // equal.
    changed[i].intValue += 1;
    changed[i].text += "y";
    EXPECT_FALSE(ChessCommandManager::CommandArgsEqual(base, changed)) << i;
  }
  CommandArgList other_type = base;
  other_type[0].type = 2;
  EXPECT_FALSE(ChessCommandManager::CommandArgsEqual(base, other_type));
  EXPECT_FALSE(ChessCommandManager::CommandArgsEqual(base, {I(1)}));
}

// Adds an open chess board and a record of each board reset to the clean log of BoardLogTest.
// Tests queue own commands with Send, deliver messages with Receive, and then compare the log, the
// queue and the resets seen; an empty recovered_kinds_ means the window's board was left alone.
class EchoTest : public BoardLogTest {
 protected:
  void SetUp() override {
    BoardLogTest::SetUp();
    ASSERT_TRUE(Add(52, {I(3), T("c")}));
    QObject::connect(log(), &ChessCommandManager::SignalRecoveryChessBoard, &receiver_,
                     [this](int kind, ChessInfoVector pieces) {
                       recovered_kinds_.push_back(kind);
                       recovered_ = pieces;
                     });
  }
  void TearDown() override {
    // The lambda writes into this fixture while the log lives on, so the link is cut before the
    // base class clears the log.
    QObject::disconnect(log(), nullptr, &receiver_, nullptr);
    BoardLogTest::TearDown();
  }
  // The receive path as the command manager runs it.
  void Receive(const LessonCommandList& message, bool own_echo) {
    if (!log()->IsCommandQueueEmpty()) {
      // A true result means the board shown no longer fits the log. The reset comes before a
      // peer's commands are added, so the recovered position lacks them and they are then applied
      // on top. An own echo is not added here, because matching commands go from the queue into
      // the log during the reconciling; adding them again would double the moves.
      if (log()->ReconcileReceivedCommands(message, own_echo)) {
        log()->ResetBoardFromLog();
        log()->ClearCommandQueue();
      }
      if (!own_echo)
        for (const LessonCommand& c : message) log()->AddCommand(c.code, c.args, false);
      return;
    }
    LessonCommandList dispatched;
    if (own_echo)
      ChessCommandManager::CollectBoardCommands(message, &dispatched);
    else
      dispatched = message;
    for (const LessonCommand& c : dispatched) log()->AddCommand(c.code, c.args, false);
  }
  void Send(const LessonCommand& c) { log()->QueueOwnCommand(c.code, c.args); }

  QObject receiver_;
  std::vector<int> recovered_kinds_;
  ChessInfoVector recovered_;
};

TEST_F(EchoTest, OwnMovesEnterTheLogWithTheirEcho) {
  const LessonCommand e4 = MoveCmd(46, 0, 4, 6, 4, 4), d4 = MoveCmd(46, 0, 3, 6, 3, 4);
  Send(e4);
  Send(Cmd(57, {I(0)}));  // no board command: never queued
  Send(d4);
  EXPECT_EQ(log()->CommandQueueSize(), 2u);
  EXPECT_EQ(CurrentCodes(), (std::vector<int>{52}));
  // Codes 57 and 4 stand between the moves but are no board commands, so they are skipped when the
  // echo is compared with the queue. The moves enter the log now and not when they were sent.
  Receive({Cmd(57, {I(0)}), e4, Cmd(4, {T("ff0000")}), d4}, true);
  EXPECT_TRUE(log()->IsCommandQueueEmpty());
  EXPECT_EQ(CurrentCodes(), (std::vector<int>{52, 46, 46}));
  EXPECT_TRUE(recovered_kinds_.empty());
}

TEST_F(EchoTest, APeerMoveElsewhereWaitsNoReset) {
  const LessonCommand e4 = MoveCmd(46, 0, 4, 6, 4, 4);
  Send(e4);
  Receive({MoveCmd(51, 10, 0, 1, 0, 3)}, false);
  EXPECT_TRUE(recovered_kinds_.empty());
  EXPECT_EQ(log()->CommandQueueSize(), 1u);
  Receive({e4}, true);
  // The peer's move stands first although the own one was sent earlier: the log follows the order
  // of arrival, which is the order other members of the room see as well.
  EXPECT_EQ(CurrentCodes(), (std::vector<int>{52, 51, 46}));
  EXPECT_TRUE(log()->IsCommandQueueEmpty());
}

TEST_F(EchoTest, ACollidingPeerMoveResetsTheBoardFromTheLog) {
  // The own pawn goes to 4,1, the very point the peer's pawn leaves, so the two moves collide. The
  // queue is dropped, and the later echo finds it empty and is applied as a plain command.
  const LessonCommand own = MoveCmd(46, 0, 4, 6, 4, 1);
  Send(own);
  Receive({MoveCmd(51, 10, 4, 1, 4, 3)}, false);
  ASSERT_EQ(recovered_kinds_, (std::vector<int>{3}));
  EXPECT_EQ(Occupied(recovered_).size(), 32u);  // the log's board, before the peer's move
  EXPECT_TRUE(log()->IsCommandQueueEmpty());
  EXPECT_EQ(CurrentCodes(), (std::vector<int>{52, 51}));
  // The own echo, when it comes, is applied like any received command.
  Receive({own}, true);
  EXPECT_EQ(CurrentCodes(), (std::vector<int>{52, 51, 46}));
}

TEST_F(EchoTest, PendingStructuralCommandsCollideWithMovesOnly) {
  Send(Cmd(52, {I(2), T("新")}));
  // Two commands that open or switch boards do not collide, so the kind goes to 0 and then to 2
  // once the own echo arrives. A pending 52 and a peer's move do collide, because the move belongs
  // to the board the 52 is about to replace.
  Receive({Cmd(40, {I(0)})}, false);
  EXPECT_TRUE(recovered_kinds_.empty());
  EXPECT_EQ(log()->GetCurrentKind(), 0);
  Receive({Cmd(52, {I(2), T("新")})}, true);
  EXPECT_EQ(log()->GetCurrentKind(), 2);

  Send(Cmd(52, {I(3), T("again")}));
  Receive({MoveCmd(51, 1, -1, -1, 3, 3)}, false);
  EXPECT_EQ(recovered_kinds_.size(), 1u);
  EXPECT_TRUE(log()->IsCommandQueueEmpty());
}

TEST_F(EchoTest, AnEchoThatDoesNotMatchTheQueueResets) {
  const LessonCommand e4 = MoveCmd(46, 0, 4, 6, 4, 4);
  const struct {
    const char* what;
    LessonCommandList echo;
  } cases[] = {
      {"other arguments", {MoveCmd(46, 0, 4, 6, 4, 5)}},
      {"other code", {MoveCmd(51, 0, 4, 6, 4, 4)}},
      {"more than queued", {e4, MoveCmd(46, 0, 3, 6, 3, 4)}},
  };
  // Rows can share one fixture because a mismatch empties the queue. In the last row the first
  // command does match, yet the list stays as it was: a message has to match as a whole before any
  // of it enters the log.
  for (const auto& c : cases) {
    recovered_kinds_.clear();
    Send(e4);
    const auto before = CurrentCodes();
    Receive(c.echo, true);
    EXPECT_EQ(recovered_kinds_.size(), 1u) << c.what;
    EXPECT_TRUE(log()->IsCommandQueueEmpty()) << c.what;
    EXPECT_EQ(CurrentCodes(), before) << c.what;
  }
}

TEST_F(EchoTest, MessagesWithoutBoardCommandsChangeNothing) {
  Send(MoveCmd(46, 0, 4, 6, 4, 4));
  EXPECT_FALSE(log()->ReconcileReceivedCommands({Cmd(4, {T("ff0000")}), Cmd(57, {I(0)})}, false));
  EXPECT_FALSE(log()->ReconcileReceivedCommands({}, true));
  EXPECT_EQ(log()->CommandQueueSize(), 1u);
  // An own echo with an empty queue: only its board commands reach the log.
  log()->ClearCommandQueue();
  Receive({Cmd(4, {T("ff0000")}), MoveCmd(46, 0, 4, 6, 4, 4)}, true);
  EXPECT_EQ(CurrentCodes(), (std::vector<int>{52, 46}));
}

TEST_F(EchoTest, AWindowThatTakesTheHookRebuildsInstead) {
  QObject window;
  int hooked_kind = -1;
  size_t hooked_size = 0;
  // The slot gets pointers to the list and to the handled flag, so it must run directly: the flag
  // is read once the signal returns, and setting it suppresses the ordinary recovery signal. The
  // list holds just the 52 from SetUp.
  QObject::connect(log(), &ChessCommandManager::SignalHookToResetChessBoardViaCommands, &window,
                   [&](int kind, ChessCmdInfoVector* list, bool* handled) {
                     hooked_kind = kind;
                     hooked_size = list->cmds.size();
                     *handled = true;
                   },
                   Qt::DirectConnection);
  log()->ResetBoardFromLog();
  EXPECT_EQ(hooked_kind, 3);
  EXPECT_EQ(hooked_size, 1u);
  EXPECT_TRUE(recovered_kinds_.empty());
  QObject::disconnect(log(), nullptr, &window, nullptr);
  log()->Clear();
  log()->ResetBoardFromLog();  // no current board: nothing
  EXPECT_TRUE(recovered_kinds_.empty());
}

// --- Manuals ------------------------------------------------------------------------------

ChessCmdInfoVector ManualOf(ChessCommandManager* log, const LessonCommandList& commands) {
  ChessCmdInfoVector list;
  for (const LessonCommand& c : commands) log->AppendBoardCommandToList(c.code, c.args, &list);
  return list;
}

TEST_F(BoardLogTest, ManualEntriesFromCommands) {
  const ChessCmdInfoVector list = ManualOf(
      log(), {Cmd(40, {I(3)}), Cmd(59, {I(2)}), Cmd(74, {I(4)}), Cmd(53, {I(1), I(2), I(3), I(4)}),
              Cmd(46, {I(1), I(2)}), Cmd(67, {I(3), T("n"), I(0), T("nope")}),
              Cmd(52, {I(3), T("局")}), MoveCmd(51, 10, 4, 1, 4, 3), Cmd(18, {})});
  // Four of the nine commands fall out: the 53, the 46 with two arguments, the 67 whose text is no
  // JSON, and the 18. The value 4 of the 74 is stored as 1, just as when it is applied live.
  EXPECT_EQ(Codes(&list), (std::vector<int>{40, 59, 74, 52, 51}));
  EXPECT_EQ(list.cmds[1].param1, 0);  // a 59 keeps no kind
  EXPECT_EQ(list.cmds[2].cmdValue, 1);
  EXPECT_EQ(list.cmds[4].param5, 4);
  EXPECT_EQ(log()->GetMd5Chain(), "");
}

TEST_F(BoardLogTest, LoadingAManualLeavesTheBoardAsANewBoardDoes) {
  ASSERT_TRUE(Add(40, {I(2)}));
  Move(1, -1, -1, 3, 3);
  log()->StoreManual("u1", L"名局");
  const ChessCmdInfoVector manual = ManualOf(
      log(), {Cmd(52, {I(3), T("")}),
              Cmd(67, {I(3), T("m"), I(1), T(Info(0, 1, 0, -1))}), MoveCmd(46, 0, 4, 6, 4, 4)});
  // The stored name replaces the texts of both the 52 and the 67. The player JSON sets role 3 and
  // the white name; it has no black name, so the B from the manual becomes empty rather than being
  // kept.
  EXPECT_EQ(log()->LoadManual("u1", "{\"role\":3,\"whiteName\":\"白\"}", manual), 3);
  EXPECT_EQ(log()->GetCurrentKind(), 3);
  EXPECT_TRUE(log()->FindBoard(2)->cmds.empty());
  EXPECT_EQ(log()->GetBoardCount(), 1);
  const auto& cmds = log()->FindBoard(3)->cmds;
  ASSERT_EQ(cmds.size(), 3u);
  EXPECT_EQ(cmds[0].textParam, "名局");
  EXPECT_EQ(cmds[1].textParam, "名局");
  EXPECT_EQ(cmds[1].param3, 3);
  EXPECT_EQ(cmds[1].text1, "白");
  EXPECT_EQ(cmds[1].text3, "");

  // The cache keeps the first list; an empty list passed in loads exactly the cached one,
  // and Clear leaves the cache for the next lesson.
  log()->CacheManualCommands("u1", ChessCmdInfoVector());
  log()->Clear();
  EXPECT_TRUE(log()->HasCachedManual("u1"));
  EXPECT_EQ(log()->GetManualName("u1"), L"名局");
  EXPECT_EQ(log()->LoadManual("u1", "not json", ChessCmdInfoVector()), 3);
  EXPECT_EQ(Codes(log()->FindBoard(3)), (std::vector<int>{52, 67, 46}));
  // The role is 0 and the white name W again, so the player details of the first load went into
  // the board's copy and not into the cached list. Changing the cache would carry one lesson's
  // players into the next.
  EXPECT_EQ(log()->FindBoard(3)->cmds[1].param3, 0);  // bad player JSON: role as stored
  EXPECT_EQ(log()->FindBoard(3)->cmds[1].text1, "W");
}

TEST_F(BoardLogTest, AManualWithoutAKindIsCachedButNotLoaded) {
  ASSERT_TRUE(Add(40, {I(2)}));
  const ChessCmdInfoVector moves = ManualOf(log(), {MoveCmd(46, 1, -1, -1, 1, 1)});
  // The list has a move but no entry that gives a kind, so there is no board to put it on. The
  // result is negative and the current board stays, while the list is cached all the same.
  EXPECT_LT(log()->LoadManual("u2", "", moves), 0);
  EXPECT_TRUE(log()->HasCachedManual("u2"));
  EXPECT_EQ(log()->GetCurrentKind(), 2);
  ChessCmdInfoVector copy;
  log()->CopyCachedManual("u2", &copy);
  EXPECT_EQ(copy.cmds.size(), 1u);
  EXPECT_EQ(log()->GetManualName("none"), L"");
}

TEST_F(BoardLogTest, ReplayedManualCommandLoadsFromTheCache) {
  ASSERT_TRUE(Add(40, {I(2)}));
  log()->CacheManualCommands("u3", ManualOf(log(), {Cmd(40, {I(0)}), MoveCmd(46, 1, -1, -1, 2, 2)}));
  // The last argument marks the command as replayed, which makes the log load straight from its
  // cache without asking the fetcher.
  log()->AddCommand(71, {T("u3"), I(0), T("{}")}, true);
  EXPECT_EQ(log()->GetCurrentKind(), 0);
  EXPECT_EQ(CurrentCodes(), (std::vector<int>{40, 46}));
  // A live 71 goes to the command manager's loader when one is installed.
  std::string fetched;
  log()->SetManualFetcher([&](const std::string& key, const std::string& json) {
    fetched = key + "|" + json;
  });
  log()->AddCommand(71, {T("u4"), I(1), T("{\"role\":1}")}, false);
  // The fetcher writes to a local variable, so it is removed before the test ends. It got the key
  // and the player JSON but stored nothing, hence the manual is not cached.
  log()->SetManualFetcher(nullptr);
  EXPECT_EQ(fetched, "u4|{\"role\":1}");
  EXPECT_FALSE(log()->HasCachedManual("u4"));
}

}  // namespace

// --- Restoring from whiteboard records ----------------------------------------------------

namespace {

// Encodes the commands as frames back to back, wraps them into one Base64 message and makes that a
// single record. One record can thus hold several commands, and it is decoded or dropped as a
// unit.
std::string RecordOf(const LessonCommandList& commands) {
  std::string frames;
  for (const LessonCommand& c : commands) EncodeFrame(c.code, c.args, &frames);
  std::string record;
  AppendWhiteboardRecord(&record, 0, EncodeMessage(frames, kTransportBase64, 0));
  return record;
}

std::string RawRecord(const std::string& payload) {
  std::string record;
  AppendWhiteboardRecord(&record, 0, payload);
  return record;
}

}  // namespace

TEST_F(BoardLogTest, RestoreAppliesRecordsAsReplayedCommands) {
  // Leftovers the restore has to wipe: an auto-take switch that is on and a board of kind 1.
  // Afterwards the switch is off and kind 2 is the sole board.
  GoAutoTakeHelper::GetInstance()->SetAutoTake(true);
  log()->AddCommand(40, {I(1)}, false);
  std::string data = RecordOf({Cmd(40, {I(2)}), Cmd(57, {I(0)}), MoveCmd(46, 1, -1, -1, 3, 3)});
  data += RawRecord("kmv_0");
  data += RawRecord("!!not base64!!");
  data += RecordOf({MoveCmd(51, 0, -1, -1, 4, 4), Cmd(46, {I(1)}), Cmd(99, {I(1)})});
  // A record whose second frame runs past its length is dropped whole.
  std::string bad_frames;
  // This first frame is complete, but its stone on 5,5 must not reach the log, since the frame
  // behind it is broken. The applied count of 4 further down would be 5 otherwise.
  EncodeFrame(46, {I(0), I(-1), I(-1), I(5), I(5)}, &bad_frames);
  bad_frames += std::string("\x00\x00\x00\x30\x2e\x00", 6);
  data += RawRecord(EncodeMessage(bad_frames, kTransportBase64, 0));
  data += RecordOf({Cmd(71, {T("manual"), I(0), T("{}")})});
  data += std::string("\x05\x00\x00\x00\x00\x00\x00\x00", 8);  // a length under 8 ends it
  data += RecordOf({MoveCmd(46, 1, -1, -1, 6, 6)});

  const BoardRestoreResult result = RestoreBoardLogFromRecords(data);
  EXPECT_FALSE(GoAutoTakeHelper::GetInstance()->IsAutoTake());
  // Six records come before the broken length, numbered from 0. Records 0, 3 and 5 are applied, 1
  // is passed over without a fault, and 2 and 4 are the faulty ones. The record after the broken
  // length is never reached.
  EXPECT_EQ(result.records, 6u);
  EXPECT_EQ(result.appliedRecords, 3u);
  ASSERT_EQ(result.faults.size(), 3u);
  // The offset is where the broken 8-byte header starts: the total size less that header and the
  // last record. It is listed ahead of the record faults although it lies behind them in the data.
  EXPECT_EQ(result.faults[0].where, "offset " + std::to_string(data.size() - 8 - RecordOf({MoveCmd(46, 1, -1, -1, 6, 6)}).size()));
  EXPECT_EQ(result.faults[1].where, "record 2");
  EXPECT_EQ(result.faults[2].where, "record 4");
  EXPECT_EQ(log()->GetBoardKinds(), (std::vector<int>{2}));
  // 40, 46 and 51 were played on the board, which the 71 then left empty: a manual that
  // was never fetched leaves no old game standing in its place.
  EXPECT_TRUE(CurrentCodes().empty());
  // 40, 46, 51 and the 71 acted; the short 46 was refused; 57 and 99 count in neither.
  EXPECT_EQ(log()->GetDispatchCounts().applied, 4);
  EXPECT_EQ(log()->GetDispatchCounts().refused, 1);
  // A manual the restore could not have is not kept as an empty one: the next load fetches it.
  EXPECT_FALSE(log()->HasCachedManual("manual"));
}

TEST_F(BoardLogTest, TheCommandManagerDispatchesIntoTheLogAndLoadsLiveManuals) {
  ChessCommandManager::InstallAsBoardLog();
  CommandManager* manager = CommandManager::GetInstance();
  manager->OnRealParseDataFromCommandList({Cmd(40, {I(2)}), MoveCmd(46, 1, -1, -1, 3, 3)}, false);
  EXPECT_EQ(CurrentCodes(), (std::vector<int>{40, 46}));
  // A live 71 whose manual is cached loads through the command manager at once.
  log()->CacheManualCommands("https://m/1.gz",
                             ManualOf(log(), {Cmd(52, {I(3), T("名")}), MoveCmd(46, 0, 4, 6, 4, 4)}));
  // A value that is neither a kind nor the -1 used for failure, so a signal that did not come
  // would show. The check right after the call relies on the cached manual being loaded before the
  // dispatch returns.
  int loaded = -2;
  QObject receiver;
  QObject::connect(manager, &CommandManager::SignalInitTeaChessManual, &receiver,
                   [&](int kind) { loaded = kind; });
  manager->OnRealParseDataFromCommandList({Cmd(71, {T("https://m/1.gz"), I(0), T("{}")})}, false);
  EXPECT_EQ(loaded, 3);
  EXPECT_EQ(log()->GetCurrentKind(), 3);
  EXPECT_EQ(CurrentCodes(), (std::vector<int>{52, 46}));
  // Undoes InstallAsBoardLog: the manager and the log are both singletons, and later tests expect
  // no manual fetcher to be in place.
  manager->SetBoardLog(nullptr);
  log()->SetManualFetcher(nullptr);
}

// A manual the teacher loaded live that never loaded here (its host silent, or a rebuild
// ended the load) left the room on the board it had: a replay that cannot fetch it keeps
// that board too. One this window never loaded live leaves an empty board, as before; one
// that loaded live and is cached comes back.
TEST_F(BoardLogTest, AReplayKeepsTheBoardOfAManualThatNeverLoadedLive) {
  log()->SetManualFetcher([](const std::string&, const std::string&) {});  // never answers
  const std::vector<LessonCommand> lesson = {Cmd(40, {I(2)}), MoveCmd(46, 1, -1, -1, 3, 3)};
  for (const LessonCommand& c : lesson) log()->AddCommand(c.code, c.args, false);
  log()->AddCommand(71, {T("https://m/silent.gz"), I(0), T("{}")}, false);
  log()->AddCommand(51, {I(0), I(-1), I(-1), I(4), I(4)}, false);
  EXPECT_EQ(CurrentCodes(), (std::vector<int>{40, 46, 51})) << "the room went on on its board";

  struct Row {
    const char* what;
    bool loadedLive;
    int boards;  // the boards of the log, shown and archived
    std::vector<int> codes;
  } rows[] = {
      {"loaded live, never came", true, 1, {40, 46, 51}},
      {"never loaded by this window", false, 2, {51}},
  };
  for (const Row& row : rows) {
    // Also forgets which manuals were asked for live, so the second row does not inherit that from
    // the first. The plain Clear below keeps this memory, and that is what lets the restore leave
    // the board standing.
    log()->ClearForTesting();
    log()->SetManualFetcher([](const std::string&, const std::string&) {});
    if (row.loadedLive) log()->AddCommand(71, {T("https://m/silent.gz"), I(0), T("{}")}, false);
    log()->Clear();  // the rebuild starts from nothing
    std::string data = RecordOf(lesson);
    data += RecordOf({Cmd(71, {T("https://m/silent.gz"), I(0), T("{}")})});
    data += RecordOf({MoveCmd(51, 0, -1, -1, 4, 4)});
    RestoreBoardLogFromRecords(data);
    EXPECT_EQ(CurrentCodes(), row.codes) << row.what;
    // Adds the kinds that have a list to the archived boards. In the first row the 71 leaves the
    // board alone, giving one; in the second it archives the board with its move and opens an
    // empty one, giving two, with the last 51 alone in the new list.
    EXPECT_EQ(static_cast<int>(log()->GetBoardKinds().size()) + log()->GetBoardCount(), row.boards)
        << row.what;
  }
  log()->SetManualFetcher(nullptr);
}

TEST_F(BoardLogTest, TheManualCacheStaysBounded) {
  ChessCmdInfoVector manual;
  manual.cmds.resize(1);
  manual.cmds[0].code = 40;
  // Offers five manuals more than fit. The first is still there and the last is not, so a full
  // cache turns newcomers away instead of dropping its oldest entry.
  for (size_t i = 0; i < ChessCommandManager::kMaxCachedManuals + 5; ++i)
    log()->CacheManualCommands("bound/" + std::to_string(i), manual);
  EXPECT_TRUE(log()->HasCachedManual("bound/0"));
  EXPECT_FALSE(log()->HasCachedManual(
      "bound/" + std::to_string(ChessCommandManager::kMaxCachedManuals + 4)));
}
