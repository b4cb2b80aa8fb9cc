// The chess rule model: conversions, rule and free operations, replay, move targets.
#include "game/chess_rule_wrapper.h"

#include <gtest/gtest.h>

#include "testing/game/board_commands.h"

namespace {

using game::ChangeEntry;
using game::ChessRuleWrapper;
using game::GridPoint;

// Builds an expected entry. A code of -1 stands for an empty square, and entries other than Move
// carry kNone in their to field.
ChangeEntry E(int kind, GridPoint at, GridPoint to, int before, int after) {
  ChangeEntry e;
  e.kind = kind;
  e.at = at;
  e.to = to;
  e.before = before;
  e.after = after;
  return e;
}

// A default point means no square: it stands for the basket side of a place or remove, and for a
// last move that does not exist.
const GridPoint kNone;

// Plays moves given as (from, to) pairs in grid terms with the code on the origin.
void Play(ChessRuleWrapper& model, std::initializer_list<std::pair<GridPoint, GridPoint>> moves) {
  for (const auto& m : moves) {
    // The model serves as its own layout source. A failed ASSERT leaves only this helper, so the
    // calling test would carry on with the position reached so far.
    const auto record = model.OperateFrom(model, model.PieceAt(m.first), m.first, m.second);
    ASSERT_TRUE(record.ok) << m.first.column << "," << m.first.row << ": " << record.error;
  }
}

TEST(ChessCodesTest, ConversionsAndBounds) {
  EXPECT_EQ(game::ChessCodeColour(-1), -1);
  EXPECT_EQ(game::ChessCodeColour(5), 0);
  EXPECT_EQ(game::ChessCodeColour(13), 1);
  EXPECT_EQ(game::ChessCodeKind(14), 4);
  EXPECT_EQ(game::MakeChessCode(1, 5), 15);
  EXPECT_EQ(game::MakeChessCode(-1, 5), -1);
  EXPECT_EQ(game::GridToSquare(GridPoint(0, 7)), 0);
  EXPECT_EQ(game::GridToSquare(GridPoint(7, 0)), 63);
  // Rows count down from black's back row while squares count up from white's, so the square is (7
  // - row) * 8 + column: (7 - 6) * 8 + 4 = 12.
  EXPECT_EQ(game::GridToSquare(GridPoint(4, 6)), 12);
  // Points off the board are no square, on both sides (peer input).
  for (GridPoint p : {GridPoint(-1, 3), GridPoint(3, -1), GridPoint(8, 0), GridPoint(0, 8), GridPoint(1000, 1000)})
    EXPECT_EQ(game::GridToSquare(p), 64);
  EXPECT_EQ(game::SquareToGrid(12), GridPoint(4, 6));
  EXPECT_EQ(game::SquareToGrid(64), kNone);
  EXPECT_EQ(game::SquareToGrid(-1), kNone);
  // The two arrays are parallel. The engine orders the kinds differently and adds 8 for black: a
  // rook is code 1 but piece 4, so the black rook 11 maps to 12.
  const int codes[] = {0, 1, 2, 3, 4, 5, 10, 11, 12, 13, 14, 15};
  const int pieces[] = {1, 4, 2, 3, 5, 6, 9, 12, 10, 11, 13, 14};
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(game::CodeToEnginePiece(codes[i]), pieces[i]);
    EXPECT_EQ(game::EnginePieceToCode(pieces[i]), codes[i]);
  }
  // Each direction has its own failure value, 0 for an engine piece and -1 for a code, because 0
  // is a valid code, the white pawn.
  for (int bad : {-1, 6, 9, 16, 1000}) EXPECT_EQ(game::CodeToEnginePiece(bad), 0) << bad;
  for (int bad : {0, 7, 8, 15, 16, -5}) EXPECT_EQ(game::EnginePieceToCode(bad), -1) << bad;
}

TEST(ChessRuleWrapperTest, StartLayoutAndFirstMove) {
  ChessRuleWrapper model(true, true);
  EXPECT_EQ(model.PieceAt(GridPoint(4, 7)), 5);
  EXPECT_EQ(model.PieceAt(GridPoint(3, 0)), 14);
  EXPECT_EQ(model.PieceAt(GridPoint(8, 0)), -1);
  EXPECT_EQ(model.GetLastMove(), std::make_pair(kNone, kNone));
  EXPECT_EQ(model.GetPieces().size(), 32u);

  auto record = model.OperateFrom(model, 0, GridPoint(4, 6), GridPoint(4, 4));
  ASSERT_TRUE(record.ok);
  // A plain move gives two entries, first the origin losing its piece, then the target going from
  // its old content to the new one.
  EXPECT_EQ(record.changes, (std::vector<ChangeEntry>{E(game::Move, {4, 6}, {4, 4}, 0, -1),
                                                      E(game::Change, {4, 4}, kNone, -1, 0)}));
  EXPECT_EQ(model.GetLastMove(), std::make_pair(GridPoint(4, 6), GridPoint(4, 4)));

  // The second constructor argument picks the side that starts. With black first, white's pawn
  // move is refused and the pawn stays where it was.
  ChessRuleWrapper blackFirst(true, false);
  record = blackFirst.Operate(0, GridPoint(4, 6), GridPoint(4, 4));
  EXPECT_FALSE(record.ok);
  EXPECT_EQ(record.error, "illegal move with rule");
  EXPECT_EQ(blackFirst.PieceAt(GridPoint(4, 6)), 0);
}

TEST(ChessRuleWrapperTest, RuleModeRefusals) {
  ChessRuleWrapper model(true, true);
  struct Case {
    int code;
    GridPoint from, to;
    const char* error;
  } cases[] = {
      {0, {4, 6}, {4, 3}, "illegal move with rule"},
      {0, {-1, -1}, {4, 4}, "illegal move with rule"},  // the legality test comes first
      {0, {4, 6}, {4, 8}, "illegal move with rule"},
      {0, {4, 6}, {4, 4000}, "illegal move with rule"},
      {4, {4, 6}, {4, 4}, "chess id mismatching on from-grid and not promotion neither"},
      {99, {4, 6}, {4, 4}, "chess id mismatching on from-grid and not promotion neither"},
  };
  // Legality is tested before the code. The last two cases are a legal pawn move with a wrong
  // code, so they get past the first test and fail on the mismatch. One model serves all cases,
  // since a refusal changes nothing.
  for (const Case& c : cases) {
    const auto record = model.Operate(c.code, c.from, c.to);
    EXPECT_FALSE(record.ok);
    EXPECT_EQ(record.error, c.error) << c.code;
    EXPECT_TRUE(record.changes.empty());
  }
  EXPECT_EQ(model.PlaceFromBasket(4, GridPoint(4, 4)).error, "cannot move piece into board actively with rule");
  EXPECT_EQ(model.RemoveToBasket(0, GridPoint(4, 6)).error, "cannot move piece out of board actively with rule");
  Play(model, {{{4, 6}, {4, 4}}});
  // With rules on, clearing does not empty the board: 32 pieces remain and the last move is
  // forgotten.
  model.ClearBoard();
  EXPECT_EQ(model.GetPieces().size(), 32u);
  EXPECT_EQ(model.GetLastMove(), std::make_pair(kNone, kNone));
}

// Position after 1.e4 d5 2.exd5 c6 3.dxc6 Nf6 4.cxb7 Ng8 (white pawn on b7 facing a8 and c8).
void ToPromotion(ChessRuleWrapper& model) {
  // The black knight goes out and back only to pass the turn. That leaves white to move, with the
  // rook still on a8 to be taken.
  Play(model, {{{4, 6}, {4, 4}}, {{3, 1}, {3, 3}}, {{4, 4}, {3, 3}}, {{2, 1}, {2, 2}}, {{3, 3}, {2, 2}},
               {{6, 0}, {5, 2}}, {{2, 2}, {1, 1}}, {{5, 2}, {6, 0}}});
}

TEST(ChessRuleWrapperTest, PromotionByCode) {
  struct Case {
    int code;
    bool ok;
    int after;
  } cases[] = {{0, true, 4}, {2, true, 2}, {1, true, 1}, {5, false, -1}, {12, false, -1}};
  // The code passed with the move selects the promotion piece. The pawn's own code 0 means a
  // queen, 4; a king or a piece of the other colour is refused. Each case needs a fresh model
  // because an accepted move uses up the position.
  for (const Case& c : cases) {
    ChessRuleWrapper model(true, true);
    ToPromotion(model);
    const auto record = model.Operate(c.code, GridPoint(1, 1), GridPoint(0, 0));  // b7xa8
    ASSERT_EQ(record.ok, c.ok) << c.code << " " << record.error;
    if (!c.ok) {
      EXPECT_EQ(record.error, "chess id mismatching on from-grid and not promotion neither");
      continue;
    }
    // The Move entry still names the pawn, 0. The Change entry shows the captured black rook, 11,
    // giving way to the promoted piece.
    EXPECT_EQ(record.changes, (std::vector<ChangeEntry>{E(game::Move, {1, 1}, {0, 0}, 0, -1),
                                                        E(game::Change, {0, 0}, kNone, 11, c.after)}));
    EXPECT_EQ(model.PieceAt(GridPoint(0, 0)), c.after);
  }
}

TEST(ChessRuleWrapperTest, CastlingGivesFourEntries) {
  ChessRuleWrapper model(true, true);
  // These moves clear f1 and g1 for white, and b8 and c8 for black. Only the queen on d8 still
  // blocks black's long castling.
  Play(model, {{{4, 6}, {4, 4}}, {{4, 1}, {4, 3}}, {{6, 7}, {5, 5}}, {{1, 0}, {2, 2}}, {{5, 7}, {2, 4}},
               {{3, 1}, {3, 2}}, {{3, 6}, {3, 5}}, {{2, 0}, {6, 4}}});
  auto targets = model.GetTargets(GridPoint(4, 7));
  // Indexing a map inserts false for a missing key, so this also fails if g1 is not among the
  // targets.
  EXPECT_EQ(targets[GridPoint(6, 7)], true);
  // Castling is requested here by moving the king onto its own rook. The entries and the last move
  // report the square where the king lands, (6,7), not the rook's square (7,7).
  auto record = model.OperateFrom(model, 5, GridPoint(4, 7), GridPoint(7, 7));
  ASSERT_TRUE(record.ok) << record.error;
  EXPECT_EQ(record.changes, (std::vector<ChangeEntry>{
                                E(game::Move, {4, 7}, {6, 7}, 5, -1), E(game::Change, {6, 7}, kNone, -1, 5),
                                E(game::Move, {7, 7}, {5, 7}, 1, -1), E(game::Change, {5, 7}, kNone, -1, 1)}));
  EXPECT_EQ(model.GetLastMove(), std::make_pair(GridPoint(4, 7), GridPoint(6, 7)));
  EXPECT_EQ(model.PieceAt(GridPoint(6, 7)), 5);
  EXPECT_EQ(model.PieceAt(GridPoint(5, 7)), 1);

  // Black castles queen side: king e8 -> c8, rook a8 -> d8.
  Play(model, {{{3, 0}, {3, 1}}});
  // White's pawn step is a waiting move; black has just moved the queen and needs the turn again
  // to castle.
  Play(model, {{{0, 6}, {0, 5}}});
  record = model.Operate(15, GridPoint(4, 0), GridPoint(0, 0));
  ASSERT_TRUE(record.ok) << record.error;
  EXPECT_EQ(record.changes, (std::vector<ChangeEntry>{
                                E(game::Move, {4, 0}, {2, 0}, 15, -1), E(game::Change, {2, 0}, kNone, -1, 15),
                                E(game::Move, {0, 0}, {3, 0}, 11, -1), E(game::Change, {3, 0}, kNone, -1, 11)}));
}

TEST(ChessRuleWrapperTest, EnPassantGivesThreeEntries) {
  ChessRuleWrapper model(true, true);
  // The black pawn's double step has to come last, because en passant is only legal on the very
  // next move. The a-pawn step just passes the turn.
  Play(model, {{{4, 6}, {4, 4}}, {{0, 1}, {0, 2}}, {{4, 4}, {4, 3}}, {{3, 1}, {3, 3}}});
  const auto record = model.Operate(0, GridPoint(4, 3), GridPoint(3, 2));
  ASSERT_TRUE(record.ok) << record.error;
  // The captured pawn stands on neither the origin nor the target, so it needs a third entry:
  // (3,3) goes from 10 to -1. A reader applying only the first two would keep that pawn on the
  // board.
  EXPECT_EQ(record.changes, (std::vector<ChangeEntry>{E(game::Move, {4, 3}, {3, 2}, 0, -1),
                                                      E(game::Change, {3, 2}, kNone, -1, 0),
                                                      E(game::Change, {3, 3}, kNone, 10, -1)}));
  EXPECT_EQ(model.PieceAt(GridPoint(3, 3)), -1);
}

TEST(ChessRuleWrapperTest, GameResults) {
  ChessRuleWrapper model(true, true);
  int result = 0;
  EXPECT_FALSE(model.GetGameResult(&result));
  // The shortest mate: f3 e5, g4 and the black queen to h4. White is mated, which gives result 2.
  Play(model, {{{5, 6}, {5, 5}}, {{4, 1}, {4, 3}}, {{6, 6}, {6, 4}}, {{3, 0}, {7, 4}}});
  EXPECT_TRUE(model.InCheck());
  EXPECT_TRUE(model.GetGameResult(&result));
  EXPECT_EQ(result, 2);
  // Free mode knows no result.
  ChessRuleWrapper free(false, true);
  EXPECT_FALSE(free.GetGameResult(&result));
  EXPECT_FALSE(free.InCheck());
  // Even a normal opening move is not legal in free mode, so a false answer here says nothing
  // about whether Operate would accept it.
  EXPECT_FALSE(free.IsLegal(GridPoint(4, 6), GridPoint(4, 4)));
}

TEST(ChessRuleWrapperTest, FreeModeOperations) {
  ChessRuleWrapper model(false, true);
  struct Case {
    int code;
    GridPoint from, to;
    const char* error;  // empty: accepted
  } cases[] = {
      {0, {4, 6}, {4, 7}, "cannot take chess of own color on to-grid without rule"},
      {0, {4, 6}, {4, 6}, "cannot take chess of own color on to-grid without rule"},
      {0, {4, 4}, {4, 3}, "not existing chess on from-grid"},
      {1, {4, 6}, {4, 4}, "chess id mismatching on from-grid"},
      {0, {4, 6}, {4, 9}, "param error on to-grid"},
      {0, {9, 6}, {4, 4}, "param error on from-grid"},
      {0, {4, 6}, {4, 1}, ""},  // takes the black pawn
  };
  // The cases share one model and rely on refusals leaving the board alone. Moving a piece onto
  // its own square counts as taking its own colour. Only the last case is accepted, and it leaves
  // the white pawn on (4,1) for the steps below.
  for (const Case& c : cases) {
    const auto record = model.Operate(c.code, c.from, c.to);
    EXPECT_EQ(record.error, c.error);
    EXPECT_EQ(record.ok, std::string(c.error).empty());
  }
  EXPECT_EQ(model.PieceAt(GridPoint(4, 1)), 0);

  // A pawn reaching the last row stays a pawn.
  auto record = model.Operate(0, GridPoint(4, 1), GridPoint(3, 0));
  ASSERT_TRUE(record.ok);
  // The old content 14 shows that the black queen was taken; the new content is still the pawn, 0,
  // with no promotion.
  EXPECT_EQ(record.changes, (std::vector<ChangeEntry>{E(game::Move, {4, 1}, {3, 0}, 0, -1),
                                                      E(game::Change, {3, 0}, kNone, 14, 0)}));

  EXPECT_EQ(model.PlaceFromBasket(4, GridPoint(0, 0)).error, "existing chess on to-grid");
  EXPECT_EQ(model.PlaceFromBasket(4, GridPoint(0, 8)).error, "param error on to-grid");
  EXPECT_EQ(model.RemoveToBasket(5, GridPoint(0, 0)).error, "chess id mismatching on from-grid");
  EXPECT_EQ(model.RemoveToBasket(11, GridPoint(0, 4)).error, "not existing chess on from-grid");
  // Codes no piece has are refused before they reach the board.
  for (int bad : {-1, 6, 9, 16, 255}) EXPECT_FALSE(model.PlaceFromBasket(bad, GridPoint(4, 4)).ok) << bad;

  // OperateFrom picks the operation from the points: no target means a removal to the basket, no
  // origin means a placement from it.
  record = model.OperateFrom(model, 11, GridPoint(0, 0), kNone);
  ASSERT_TRUE(record.ok);
  // A Remove entry holds the piece in both before and after, unlike a Move entry, where after is
  // -1.
  EXPECT_EQ(record.changes, (std::vector<ChangeEntry>{E(game::Remove, {0, 0}, kNone, 11, 11)}));
  EXPECT_EQ(model.GetLastMove(), std::make_pair(GridPoint(0, 0), kNone));
  record = model.OperateFrom(model, 13, kNone, GridPoint(4, 4));
  ASSERT_TRUE(record.ok);
  EXPECT_EQ(record.changes, (std::vector<ChangeEntry>{E(game::Place, {4, 4}, kNone, -1, 13)}));
  EXPECT_EQ(model.GetLastMove(), std::make_pair(kNone, GridPoint(4, 4)));

  // With neither point given, the record is refused without any error text, so callers have to
  // test ok rather than an empty error.
  record = model.OperateFrom(model, 0, kNone, kNone);
  EXPECT_FALSE(record.ok);
  EXPECT_TRUE(record.error.empty());

  model.ClearBoard();
  EXPECT_TRUE(model.GetPieces().empty());
}

// For commands 46 and 51, p2 is the piece code, p3 and p4 the origin and p5 and p6 the target. For
// 67, p2 switches the rules and p4 the first side. The applied flag is set after the command is
// built.
ChessCmdInfo Cmd(int code, int p1, int p2, int p3 = 0, int p4 = 0, int p5 = 0, int p6 = 0,
                 int applied = 1) {
  ChessCmdInfo c = kmvtest::MakeCommand(code, p1, p2, p3, p4, p5, p6);
  c.cmdFlag = static_cast<uint8_t>(applied);
  return c;
}

// The list points into cmds, so the vector has to outlive the list and must not be resized while
// the list is in use.
ChessCmdInfoList Pointers(const std::vector<ChessCmdInfo>& cmds) {
  ChessCmdInfoList list;
  for (const ChessCmdInfo& c : cmds) list.push_back(&c);
  return list;
}

TEST(ChessRuleWrapperTest, ReplayFreeModeFromTheLastClear) {
  const std::vector<ChessCmdInfo> cmds = {
      Cmd(67, 3, 0, 0, 1),
      Cmd(46, 3, 0, 4, 6, 4, 4),
      Cmd(51, 3, 10, 4, 1, 4, 3),
      Cmd(46, 3, 2, 6, 7, 5, 5),
      Cmd(59, 3, 0),
      Cmd(46, 3, 5, -1, -1, 4, 7),
      Cmd(46, 3, 0, 4, 6, 4, 5),  // from square empty after the clear: refused, walk goes on
      Cmd(51, 3, 15, -1, -1, 4, 0),
      Cmd(46, 3, 1, -1, -1, 0, 7, 0),  // taken back: the walk ends here
      Cmd(46, 3, 4, -1, -1, 3, 7),
  };
  ChessRuleWrapper model(true, true);
  model.ReplayCommands(Pointers(cmds));
  EXPECT_FALSE(model.IsRuleMode());
  // Only the two kings remain. The moves before the clear leave no trace, the refused pawn move is
  // skipped, and the command with flag 0 stops the walk before either the rook or the queen is
  // placed.
  EXPECT_EQ(model.GetPieces(), (std::map<GridPoint, int32_t>{{GridPoint(4, 7), 5}, {GridPoint(4, 0), 15}}));
  EXPECT_EQ(model.GetLastMove(), std::make_pair(kNone, GridPoint(4, 0)));
}

TEST(ChessRuleWrapperTest, ReplayRuleModeAndHostileCommands) {
  const std::vector<ChessCmdInfo> cmds = {
      Cmd(67, 3, 1, 0, 1),
      Cmd(46, 3, 0, 4, 6, 4, 4),
      Cmd(59, 3, 0),                          // no clear with rules
      Cmd(51, 3, 10, 4, 1, 4, 3),
      Cmd(46, 3, 99, 6, 7, 5, 5),             // no such piece
      Cmd(46, 3, 2, -7, 7, 5, 5),             // off the board
      Cmd(46, 3, 2, 6, 7, 5, 1 << 30),        // off the board
      Cmd(46, 3, 2, 6, 7, 5, 5),
  };
  // Built in free mode on purpose: the 67 command has to turn the rules on.
  ChessRuleWrapper model(false, true);
  model.ReplayCommands(Pointers(cmds));
  EXPECT_TRUE(model.IsRuleMode());
  EXPECT_TRUE(model.GetFirstSide());
  // The refused commands neither end the walk nor use up white's turn, so the knight move after
  // them still succeeds. No accepted move takes anything, hence the 32 pieces below.
  EXPECT_EQ(model.PieceAt(GridPoint(5, 5)), 2);
  EXPECT_EQ(model.PieceAt(GridPoint(4, 3)), 10);
  EXPECT_EQ(model.GetPieces().size(), 32u);
  EXPECT_EQ(model.GetLastMove(), std::make_pair(GridPoint(6, 7), GridPoint(5, 5)));

  // Without a 67 command: free mode, white first.
  ChessRuleWrapper plain(true, false);
  // An empty list still resets the model; both constructor arguments are replaced by the defaults.
  plain.ReplayCommands({});
  EXPECT_FALSE(plain.IsRuleMode());
  EXPECT_TRUE(plain.GetFirstSide());
}

// A layout the board shows, as the widget would report it.
class ShownLayout : public game::ChessLayoutSource {
 public:
  ShownLayout() { std::fill(codes, codes + 64, -1); }
  // The layout runs column by column, so (3,2) is index 3 * 8 + 2 = 26. This differs from
  // GridToSquare, which gives 43 for the same point. The point must lie on the board.
  void Put(GridPoint p, int code) { codes[p.column * 8 + p.row] = code; }
  void FillLayout(int32_t out[64]) const override { std::copy(codes, codes + 64, out); }
  int32_t codes[64];
};

TEST(ChessMoveTargetsTest, FreeModePatterns) {
  ChessRuleWrapper model(false, true);
  using Targets = std::map<GridPoint, bool>;
  // The flag in a target map tells whether the move takes a piece.
  EXPECT_EQ(model.TargetsOf(model, GridPoint(4, 6)), (Targets{{{4, 5}, false}, {{4, 4}, false}}));
  EXPECT_EQ(model.TargetsOf(model, GridPoint(1, 7)), (Targets{{{0, 5}, false}, {{2, 5}, false}}));
  EXPECT_TRUE(model.TargetsOf(model, GridPoint(4, 7)).empty());
  EXPECT_TRUE(model.TargetsOf(model, GridPoint(4, 4)).empty());

  ShownLayout shown;
  shown.Put({0, 1}, 0);   // white pawn about to promote
  shown.Put({1, 0}, 11);  // black rook beside the promotion square
  // The targets follow the layout passed in, not the model's own board. Off its start row the pawn
  // gets a single step, and the rook beside that square is a capture.
  EXPECT_EQ(model.TargetsOf(shown, GridPoint(0, 1)), (Targets{{{0, 0}, false}, {{1, 0}, true}}));

  // A rook stops before its own piece and on the other colour's.
  ShownLayout rook;
  rook.Put({3, 3}, 1);
  rook.Put({3, 1}, 0);   // own pawn above
  rook.Put({5, 3}, 12);  // black knight to the right
  rook.Put({6, 3}, 13);  // hidden behind the knight
  rook.Put({3, 5}, 99);  // a code no piece has counts as empty
  // Upwards the rook stops at (3,2), below its own pawn. To the right it takes the knight on (5,3)
  // and goes no further, so (6,3) is absent. Downwards it passes over the unknown code on (3,5) to
  // the edge.
  EXPECT_EQ(model.TargetsOf(rook, GridPoint(3, 3)),
            (Targets{{{0, 3}, false}, {{1, 3}, false}, {{2, 3}, false}, {{3, 2}, false}, {{3, 4}, false},
                     {{3, 5}, false}, {{3, 6}, false}, {{3, 7}, false}, {{4, 3}, false}, {{5, 3}, true}}));
  // Black pawn on its start row, with a white piece diagonally ahead.
  ShownLayout pawn;
  pawn.Put({2, 1}, 10);
  pawn.Put({3, 2}, 4);
  // Black pawns advance towards higher rows, so the double step from row 1 ends on row 3.
  EXPECT_EQ(model.TargetsOf(pawn, GridPoint(2, 1)),
            (Targets{{{2, 2}, false}, {{2, 3}, false}, {{3, 2}, true}}));
}

TEST(ChessMoveTargetsTest, RuleModeUsesLegalMoves) {
  ChessRuleWrapper model(true, true);
  using Targets = std::map<GridPoint, bool>;
  EXPECT_EQ(model.TargetsOf(model, GridPoint(4, 6)), (Targets{{{4, 5}, false}, {{4, 4}, false}}));
  EXPECT_TRUE(model.TargetsOf(model, GridPoint(4, 1)).empty());  // black is not to move
  EXPECT_TRUE(model.TargetsOf(model, GridPoint(-1, 3)).empty());
  Play(model, {{{4, 6}, {4, 4}}, {{3, 1}, {3, 3}}});
  // With white to move again, the pawn may take on d5, flagged true, or step to the empty e5,
  // flagged false.
  EXPECT_EQ(model.TargetsOf(model, GridPoint(4, 4)), (Targets{{{3, 3}, true}, {{4, 3}, false}}));
}

}  // namespace
