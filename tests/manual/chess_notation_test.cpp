/*
 * Checks how ChessPosition turns text into moves and back again. A table of tokens goes through
 * ParseSanMove and comes out as coordinates or as no move, and further tests carry the parsed move
 * on into CommandOf, MoveToSan and MakeMove. A position is loaded with SetFen, or left as
 * constructed for the start position, and comparing GetFen before and after a call shows whether
 * it changed the board. The last two tests install a trace sink and compare the lines it collects
 * with the piece named or the move refused.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "manual/chess_notation.h"

namespace {

struct SanCase {
  const char* fen;  // nullptr: the start position
  const char* token;
  const char* coordinates;  // expected move, "" for none
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter, so a
// failing case shows its token instead of raw bytes.
void PrintTo(const SanCase& c, std::ostream* out) { *out << c.token; }

class ChessNotationTest : public ::testing::TestWithParam<SanCase> {};

TEST_P(ChessNotationTest, TokenNamesExactlyTheLegalMove) {
  const SanCase& c = GetParam();
  ChessPosition position;
  if (c.fen) {
    ASSERT_TRUE(position.SetFen(c.fen));
  }
  const std::string before = position.GetFen();
  EngineMove move = position.ParseSanMove(c.token);
  // No move is mapped to an empty string here, so MoveToCoordinates runs only on a real move and
  // "" in the table means the token was refused.
  EXPECT_EQ(move == kMoveNone ? std::string() : ChessPosition::MoveToCoordinates(move),
            c.coordinates)
      << c.token;
  EXPECT_EQ(position.GetFen(), before);  // reading a token never plays it
}

// Knights on b1 and f1 both reach d2, so "Nd2" alone fits two moves.
const char kTwoKnights[] = "4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1";
// The knight on e2 stands between its king on e1 and the rook on e7, so moving it would expose the
// king, while the king itself may step off the file.
const char kPinned[] = "4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1";
const char kCastle[] = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
const char kCastleBlack[] = "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1";
const char kPromote[] = "8/4P3/8/8/8/8/k7/4K3 w - - 0 1";
// White's pawn on e5 stands beside the black pawn on d5, and the fourth field names d6 as the en
// passant target.
const char kEnPassant[] = "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2";
// The rook on f2 does not check the king on e1 but covers f1, the square the king crosses when
// castling short.
const char kCheckThrough[] = "4k3/8/8/8/8/8/5r2/R3K2R w KQ - 0 1";

// Reading is lenient about decoration: check marks, "!?", zeros for castling, a missing "=" and an
// "x" without a capture are accepted. It is strict about meaning: a lower-case "n" is no knight,
// and a pawn reaching the last rank needs a promotion piece other than a king.
INSTANTIATE_TEST_SUITE_P(
    Tokens, ChessNotationTest,
    ::testing::Values(
        SanCase{nullptr, "e4", "e2e4"}, SanCase{nullptr, "Nf3", "g1f3"},
        SanCase{nullptr, "Ngf3", "g1f3"},  // a needless file, still one move
        SanCase{nullptr, "nf3", ""}, SanCase{nullptr, "e5", ""},  // Black's move
        SanCase{nullptr, "Pe4", "e2e4"},
        SanCase{nullptr, "e2e4", "e2e4"}, SanCase{nullptr, "e4+", "e2e4"},
        SanCase{nullptr, "e4!?", "e2e4"}, SanCase{nullptr, "Ke2", ""},
        SanCase{nullptr, "x", ""}, SanCase{nullptr, "Nxf3", "g1f3"},
        SanCase{kTwoKnights, "Nbd2", "b1d2"}, SanCase{kTwoKnights, "Nfd2", "f1d2"},
        SanCase{kTwoKnights, "Nd2", ""},  // ambiguous
        SanCase{kPinned, "Nc3", ""}, SanCase{kPinned, "Kd2", "e1d2"},
        SanCase{kCastle, "O-O", "e1g1"}, SanCase{kCastle, "O-O+", "e1g1"},
        SanCase{kCastle, "0-0", "e1g1"}, SanCase{kCastle, "O-O-O", "e1c1"},
        SanCase{kCastle, "e1g1", "e1g1"}, SanCase{kCastleBlack, "O-O-O#", "e8c8"},
        SanCase{kCheckThrough, "O-O", ""},  // f1 attacked
        SanCase{kPromote, "e8=Q", "e7e8q"}, SanCase{kPromote, "e8Q", "e7e8q"},
        SanCase{kPromote, "e7e8q", "e7e8q"}, SanCase{kPromote, "e8=N", "e7e8n"},
        SanCase{kPromote, "e8", ""}, SanCase{kPromote, "e8=K", ""},
        SanCase{kEnPassant, "exd6", "e5d6"}, SanCase{kEnPassant, "ed6", "e5d6"}));

// A command is five numbers, the last four being from-column, from-row, to-column and to-row, with
// rows counted from the top: e2e4 gives 4,6 and 4,4. Castling ends on the rook's square, so
// White's O-O goes from 4,7 to 7,7 (h1) and not to g1.
TEST(ChessNotation, CommandsUseBoardCoordinatesAndRookSquaresForCastling) {
  struct Case {
    const char* fen;
    const char* token;
    std::vector<int32_t> command;
  } cases[] = {
      {nullptr, "e4", {0, 4, 6, 4, 4}},
      {kCastle, "O-O", {5, 4, 7, 7, 7}},
      {kCastleBlack, "O-O-O", {15, 4, 0, 0, 0}},
      {kPromote, "e8=Q", {4, 4, 1, 4, 0}},
      {kPromote, "e8=N", {2, 4, 1, 4, 0}},
  };
  for (const Case& c : cases) {
    ChessPosition position;
    if (c.fen) {
      ASSERT_TRUE(position.SetFen(c.fen));
    }
    EngineMove move = position.ParseSanMove(c.token);
    ASSERT_NE(move, kMoveNone) << c.token;
    int32_t command[5];
    position.CommandOf(move, command);
    EXPECT_EQ(std::vector<int32_t>(command, command + 5), c.command) << c.token;
    // The way back must restore the very same move. Both promotions run from 4,1 to 4,0, so only
    // the first number, 4 for the queen and 2 for the knight, tells them apart.
    EXPECT_EQ(position.MoveOfCommand(command), move) << c.token;
  }
}

TEST(ChessNotation, EnPassantTakesThePawnBesideAndHistoryIsBounded) {
  ChessPosition position;
  ASSERT_TRUE(position.SetFen(kEnPassant));
  ASSERT_TRUE(position.MakeMove(position.ParseSanMove("exd6")));
  // The first 16 characters cover ranks 8 to 3: the pawn now stands on d6, and rank 5 reads "8",
  // so the captured pawn on d5 is gone as well.
  EXPECT_EQ(position.GetFen().substr(0, 16), "4k3/8/3P4/8/8/8/");

  ChessPosition shuffle;
  // Four half-moves bring both knights home, so the cycle can repeat for as long as needed and
  // each token is legal at its turn.
  const char* moves[] = {"Nf3", "Nf6", "Ng1", "Ng8"};
  int played = 0;
  while (played < ChessPosition::kHistorySize) {
    ASSERT_TRUE(shuffle.MakeMove(shuffle.ParseSanMove(moves[played % 4])));
    ++played;
  }
  // The token continues the cycle and would be legal, so the refusal comes from the full history;
  // the count must stay at the limit.
  EXPECT_FALSE(shuffle.MakeMove(shuffle.ParseSanMove(moves[played % 4])));
  EXPECT_EQ(shuffle.HistoryCount(), ChessPosition::kHistorySize);
}

TEST(ChessNotation, SanWriterAddsOnlyTheNeededDisambiguation) {
  ChessPosition position;
  ASSERT_TRUE(position.SetFen(kTwoKnights));
  EXPECT_EQ(position.MoveToSan(position.ParseSanMove("Nbd2")), "Nbd2");
  // Rooks on a1 and g1 both reach b1, so the file letter must be written. In the start position
  // only the g1 knight reaches f3, and "Nf3" stays bare.
  ASSERT_TRUE(position.SetFen("4k3/8/8/8/8/8/8/R5RK w - - 0 1"));
  EXPECT_EQ(position.MoveToSan(position.ParseSanMove("Rab1")), "Rab1");
  ChessPosition start;
  EXPECT_EQ(start.MoveToSan(start.ParseSanMove("Nf3")), "Nf3");
}

TEST(ChessNotation, RefusedFenLeavesThePositionUnchanged) {
  ChessPosition position;
  const std::string before = position.GetFen();
  // In turn: nine ranks, an unknown piece letter X and an unknown side to move x. One position is
  // used for all three, so anything left behind by a refused string would show in the comparison.
  for (const char* fen : {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/8 w - - 0 1",
                          "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w - - 0 1",
                          "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x - - 0 1"}) {
    EXPECT_FALSE(position.SetFen(fen)) << fen;
    EXPECT_EQ(position.GetFen(), before);
  }
}

}  // namespace

namespace {

// The trace names the side to move and the piece read from the token, whether or not a legal move
// follows, so the result of ParseSanMove is ignored here.
TEST(ChessNotationTrace, SanTokensNameThePieceTheyTryToMove) {
  const struct {
    const char* fen;  // nullptr: the start position
    const char* token;
    const char* line;  // "" for none
  } cases[] = {
      {nullptr, "e4", "尝试移动白方兵\n"},
      {nullptr, "Nf3", "尝试移动白方马\n"},
      {nullptr, "Bb5", "尝试移动白方象\n"},  // names no legal move, still traced
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O", "尝试移动白方王\n"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "0-0-0", "尝试移动黑方王\n"},
      {"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 2", "Qh4", "尝试移动黑方后\n"},
      {"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 2", "Rb8", "尝试移动黑方车\n"},
      {"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 2", "Kxe7", "尝试移动黑方王\n"},
      {nullptr, "e2e4", ""},  // read as coordinates: no SAN reading
  };
  for (const auto& c : cases) {
    ChessPosition position;
    if (c.fen) {
      ASSERT_TRUE(position.SetFen(c.fen));
    }
    std::vector<std::string> lines;
    position.SetTraceSink([&lines](const std::string& line) { lines.push_back(line); });
    position.ParseSanMove(c.token);
    // An empty expected line means no line at all, which differs from a vector holding one empty
    // string.
    const std::vector<std::string> expected =
        *c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{};
    EXPECT_EQ(lines, expected) << c.token;
  }
}

TEST(ChessNotationTrace, MoveLeavingTheOwnKingAttackedIsRefusedAndTraced) {
  // The bishop on e2 is pinned to the king on e1 by the rook on e7.
  const char* fen = "4k3/4r3/8/8/8/8/4B3/4K3 w - - 0 1";
  // The free MakeMove builds a move from two squares, while the member of that name plays it.
  // MakeSquare takes column and rank from 0, counted from White's side, so (4, 1) is e2 and (3, 2)
  // is d3, unlike the rows of a command.
  const struct {
    EngineMove move;
    bool played;
    bool traced;
  } cases[] = {
      {MakeMove(MakeSquare(4, 1), MakeSquare(3, 2)), false, true},  // Bd3 leaves the pin
      {MakeMove(MakeSquare(4, 0), MakeSquare(3, 0)), true, false},  // Kd1
      {MakeMove(MakeSquare(4, 1), MakeSquare(4, 5)), false, false}, // a bishop cannot go there
      {kMoveNone, false, false},
  };
  for (const auto& c : cases) {
    ChessPosition position;
    ASSERT_TRUE(position.SetFen(fen));
    std::vector<std::string> lines;
    position.SetTraceSink([&lines](const std::string& line) { lines.push_back(line); });
    const std::string before = position.GetFen();
    EXPECT_EQ(position.MakeMove(c.move), c.played) << ChessPosition::MoveToCoordinates(c.move);
    // Only a move the piece could make but which exposes its own king is traced; an impossible
    // bishop move or an empty move is refused silently.
    EXPECT_EQ(lines, c.traced ? std::vector<std::string>{"将军了\n"} : std::vector<std::string>{});
    if (!c.played) {
      EXPECT_EQ(position.GetFen(), before);
      EXPECT_EQ(position.HistoryCount(), 0);
    }
  }
  // Without a sink nothing is traced and the refusal stands.
  ChessPosition quiet;
  ASSERT_TRUE(quiet.SetFen(fen));
  EXPECT_FALSE(quiet.MakeMove(MakeMove(MakeSquare(4, 1), MakeSquare(3, 2))));
}

}  // namespace
