// Positions from FEN text and back, hashing keys, values and the refusal of malformed text.
#include "engine/engine_position.h"

#include "engine/piece_square_table.h"
#include "engine_test_support.h"

namespace {

using EnginePositionTest = EngineTest;

// Index 0 of the castling arrays is the king side and index 1 the queen side, so these lines also
// fix the layout that the castling tests further down rely on.
TEST_F(EnginePositionTest, StartPosition) {
  auto pos = Load(kStart);
  EXPECT_EQ(pos->currentState->castlingRights, 15);
  // The path holds the squares that must be empty between king and rook. That is why b1 belongs to
  // the queen side although the king itself never crosses it: the rook does.
  EXPECT_EQ(pos->castlingPath[kWhite][0], SquareMask[kSqF1] | SquareMask[kSqG1]);
  EXPECT_EQ(pos->castlingPath[kWhite][1], SquareMask[kSqB1] | SquareMask[kSqC1] | SquareMask[kSqD1]);
  EXPECT_EQ(pos->castlingPath[kBlack][0], SquareMask[kSqF8] | SquareMask[kSqG8]);
  EXPECT_EQ(pos->castlingPath[kBlack][1], SquareMask[kSqB8] | SquareMask[kSqC8] | SquareMask[kSqD8]);
  // The mask names the rights tied to a square. e1 carries both white bits, 1 + 2 = 3, because the
  // king takes part in either castle, while h8 carries only bit 4, black's king side.
  EXPECT_EQ(pos->castlingMaskOfSquare[kSqE1], 3);
  EXPECT_EQ(pos->castlingMaskOfSquare[kSqH8], 4);
  EXPECT_EQ(pos->plyCount, 0);
  EXPECT_EQ(pos->currentState->positionKey, 0x5F299FE070F04003ULL);
  // White's table entries are positive and black's are the negated mirror image, so a symmetrical
  // placement sums to exactly zero.
  EXPECT_EQ(pos->currentState->psqScore, 0);
  EXPECT_EQ(pos->currentState->checkers, 0u);
  // Each side is counted on its own and without pawns: three pairs and the queen, 1634 + 1672 +
  // 2540 + 2521 = 8367.
  EXPECT_EQ(pos->currentState->nonPawnMaterial[kWhite], 2 * 817 + 2 * 836 + 2 * 1270 + 2521);
  EXPECT_EQ(pos->GetFen(), kStart);
  EXPECT_EQ(pos->KingSquare(kBlack), kSqE8);

  auto black = Load("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1");
  EXPECT_EQ(black->plyCount, 1);
  // The placement, rights and en passant state match the start position, so the keys may differ by
  // the side term alone. It is mixed in when black is to move and left out for white.
  EXPECT_EQ(black->currentState->positionKey, 0x5F299FE070F04003ULL ^ ZobristSide);
}

TEST_F(EnginePositionTest, KeysAndValues) {
  EXPECT_EQ(ZobristPiece[kWhite][kPawn][kSqA1], 0xA23F7E2075FC0663ULL);
  // Having no rights adds nothing to a key, because XOR with zero leaves it unchanged.
  EXPECT_EQ(ZobristCastling[0], 0u);
  // The entry for a set of rights is the XOR of its single-right entries; 15 = 1 + 2 + 4 + 8
  // combines all four.
  EXPECT_EQ(ZobristCastling[15], ZobristCastling[1] ^ ZobristCastling[2] ^ ZobristCastling[4] ^ ZobristCastling[8]);
  EXPECT_EQ(ZobristPiece[kWhite][0][kSqE4], 0u);
  EXPECT_EQ(PieceSquareTable[kWhite][kKnight][kSqA1], PackScore(682, 742));
  // Black reads the table with the ranks flipped and the sign reversed: a8 is to black what a1 is
  // to white.
  EXPECT_EQ(PieceSquareTable[kBlack][kKnight][kSqA8], -PackScore(682, 742));
  EXPECT_EQ(PieceSquareTable[kWhite][kKing][kSqH1], PieceSquareTable[kWhite][kKing][kSqA1]);
  // An entry already contains the piece's value as well as the bonus for the square: 198 for the
  // pawn plus 54 for d4 gives 252.
  EXPECT_EQ(MidgameOf(PieceSquareTable[kWhite][kPawn][kSqD4]), 198 + 54);
  // The bonus can be negative. The queen's 2558 less 80 is 2478, and the black side turns that
  // into -2478.
  EXPECT_EQ(EndgameOf(PieceSquareTable[kBlack][kQueen][kSqA8]), -(2558 - 80));
  EXPECT_EQ(MidgameValue[MakePiece(kBlack, kQueen)], 2521);
  EXPECT_EQ(EndgameValue[MakePiece(kBlack, kRook)], 1278);
  EXPECT_EQ(MidgameValue[7], 0);
  EXPECT_EQ(Load("4k3/8/8/8/8/8/8/4K3 w - - 0 1")->ComputeMaterialKey(), 0u);
}

TEST_F(EnginePositionTest, CastlingLettersFindTheirRooks) {
  auto kingSide = Load("4k3/8/8/8/8/8/8/4K2R w K - 0 1");
  EXPECT_EQ(kingSide->currentState->castlingRights, kWhiteKingSide);
  EXPECT_EQ(kingSide->castlingRookSquare[kWhite][0], kSqH1);
  // Both corners hold a rook but only Q is claimed, so the h1 rook must not bring a king-side
  // right with it.
  auto queenSide = Load("4k3/8/8/8/8/8/8/R3K2R w Q - 0 1");
  EXPECT_EQ(queenSide->currentState->castlingRights, kWhiteQueenSide);
  EXPECT_EQ(queenSide->castlingRookSquare[kWhite][1], kSqA1);

  EnginePosition chess960{};
  // With the Chess960 flag set, castling letters name the rook's file, uppercase for white and
  // lowercase for black. H and A therefore find h1 and a1, and GetFen has to write file letters
  // back instead of KQkq.
  ASSERT_TRUE(chess960.SetFen("r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1", true, nullptr));
  EXPECT_EQ(chess960.currentState->castlingRights, 15);
  EXPECT_EQ(chess960.GetFen(), "r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1");
}

// Standard chess castles only from e1/e8 with the rook in its corner; a king elsewhere would be
// given a castle that does not move it (g1-h1 "castles" to g1) or crosses untested squares.
// Chess960 starts the king anywhere between its rooks.
TEST_F(EnginePositionTest, StandardCastlingNeedsKingAndRookOnTheirStartSquares) {
  // The two flags are the expected results of SetFen for the same text, with its Chess960 argument
  // false and then true.
  struct Case {
    const char* fen;
    bool standard;
    bool chess960;
  } cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", true, true},
      {"4k3/8/8/8/8/8/8/6KR w K - 0 1", false, true},
      {"4k3/8/8/8/8/8/8/5K1R w K - 0 1", false, true},
      {"4k3/8/8/8/8/8/8/R2K4 w Q - 0 1", false, true},
      {"4k3/8/8/8/8/8/8/RK6 w Q - 0 1", false, true},
      {"4k3/8/8/8/8/8/8/R2K3R w KQ - 0 1", false, true},
      {"r5kr/8/8/8/8/8/8/4K3 b k - 0 1", false, true},
      {"rk6/8/8/8/8/8/8/4K3 b q - 0 1", false, true},
      {"r2k4/8/8/8/8/8/8/4K3 b q - 0 1", false, true},
      {"4k3/8/8/8/8/8/8/6KR w - - 0 1", true, true},  // no right claimed
  };
  for (const Case& c : cases) {
    EnginePosition standard{};
    std::string error;
    EXPECT_EQ(standard.SetFen(c.fen, false, nullptr, &error), c.standard) << c.fen;
    // The error text is tied to the result in both directions: a refusal must fill it and a
    // success must leave it empty.
    EXPECT_EQ(error.empty(), c.standard) << c.fen << ": " << error;
    EnginePosition chess960{};
    EXPECT_EQ(chess960.SetFen(c.fen, true, nullptr), c.chess960) << c.fen;
  }
}

// The field survives only if a pawn of the side to move can capture there. White's e5 pawn attacks
// d6, but a pawn on e4 does not, so the second text is accepted with its square dropped. GetFen
// then writes "-", the same as for a position that never named the square.
TEST_F(EnginePositionTest, EnPassantSquareKeptOnlyWhenTakeable) {
  auto takeable = Load("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2");
  EXPECT_EQ(takeable->currentState->enPassantSquare, kSqD6);
  EXPECT_EQ(takeable->GetFen(), "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2");
  auto dropped = Load("4k3/8/8/3p4/4P3/8/8/4K3 w - d6 0 2");
  EXPECT_EQ(dropped->currentState->enPassantSquare, kNoSquare);
  EXPECT_EQ(dropped->GetFen(), "4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 2");
}

TEST_F(EnginePositionTest, MissingFieldsAndMoveNumbers) {
  auto bare = Load("4k3/8/8/8/8/8/8/4K3");
  // Without a side field the position is read as black to move, and that is also why plyCount
  // comes out as 1 below rather than 0.
  EXPECT_EQ(bare->sideToMove, kBlack);
  EXPECT_EQ(bare->currentState->castlingRights, 0);
  EXPECT_EQ(bare->currentState->enPassantSquare, kNoSquare);
  EXPECT_EQ(bare->currentState->halfmoveClock, 0);
  EXPECT_EQ(bare->plyCount, 1);

  // Move number 0 is treated as 1. Taken literally, 2 * (0 - 1) would give a ply count of -2; here
  // it is 0, and GetFen writes the number back as 1.
  EXPECT_EQ(Load("4k3/8/8/8/8/8/8/4K3 w - - 0 0")->plyCount, 0);
  EXPECT_EQ(Load("4k3/8/8/8/8/8/8/4K3 w - - 0 0")->GetFen(), "4k3/8/8/8/8/8/8/4K3 w - - 0 1");
  // The ply count is twice the completed moves plus one when black is to move: 2 * (40 - 1) + 1 =
  // 79.
  EXPECT_EQ(Load("4k3/8/8/8/8/8/8/4K3 b - - 7 40")->plyCount, 79);
  EXPECT_EQ(Load("4k3/8/8/8/8/8/8/4K3 b - - 7 40")->GetFen(), "4k3/8/8/8/8/8/8/4K3 b - - 7 40");
  // Runs of blanks before, between and after the fields are skipped, and GetFen returns the text
  // with single spaces.
  EXPECT_EQ(Load("  4k3/8/8/8/8/8/8/4K3   w  -  -  3  9 ")->GetFen(), "4k3/8/8/8/8/8/8/4K3 w - - 3 9");
}

struct BadFen {
  const char* fen;
  // Shown when a check fails, but also compared by the test below: the row about the trailing
  // newline is recognised by this exact text and is expected to be accepted.
  const char* why;
};

// The rows follow the order of the text: placement and piece counts, side, castling, en passant,
// clocks, and finally rules that need the whole position. They are read as standard chess.
const BadFen kBadFens[] = {
    {"", "empty text"},
    {"   ", "only blanks"},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/8 w KQkq - 0 1", "nine ranks"},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1", "seven ranks"},
    {"rnbqkbnrr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "nine squares on a rank"},
    {"rnbqkbn/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "seven squares on a rank"},
    {"rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "digit 9"},
    {"rnbqkbnr/pppppppp/45/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "digits beyond the rank"},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w KQkq - 0 1", "unknown letter"},
    {"rnbq1bnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ - 0 1", "no black king"},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1BNR w kq - 0 1", "no white king"},
    {"k7/8/8/8/8/8/8/KK6 w - - 0 1", "two white kings"},
    {"k7/PPPPPPPP/P7/8/8/8/8/K7 w - - 0 1", "nine white pawns"},
    {"k7/8/QQQQQQQQ/QQQQQQQQ/QQ6/8/8/K7 w - - 0 1", "seventeen white pieces"},
    {"k6P/8/8/8/8/8/8/K7 w - - 0 1", "pawn on the last rank"},
    {"k7/8/8/8/8/8/8/K6p w - - 0 1", "pawn on the first rank"},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1", "side letter"},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR white KQkq - 0 1", "side word"},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN1 w KQkq - 0 1", "K without the h1 rook"},
    {"4k3/8/8/8/8/8/8/4K3 w K - 0 1", "K without any rook"},
    {"4k3/8/8/8/8/8/8/3K3R w Q - 0 1", "Q with the rook on the king side"},
    {"4k3/8/8/8/8/8/4K3/7R w K - 0 1", "castling without the king on its rank"},
    {"4k3/8/8/8/8/8/8/4K2r w K - 0 1", "K finding only an enemy rook"},
    // Castling would put the king on c1 in front of the a1 rook that b1 shields now.
    {"4k3/8/8/8/8/8/8/rR2K3 w Q - 0 1", "Q finding a rook off its corner"},
    {"4k3/8/8/8/8/8/8/4KR2 w K - 0 1", "K finding a rook off its corner"},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KKQkq - 0 1", "a right given twice"},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkqX - 0 1", "castling letter X"},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d3 0 1", "en passant on the wrong rank"},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d9 0 1", "en passant off the board"},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - i6 0 1", "en passant file i"},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d 0 1", "en passant without rank"},
    {"4k3/8/8/4P3/8/8/8/4K3 w - d6 0 1", "en passant with no pawn that moved"},
    {"4k3/3p4/8/3pP3/8/8/8/4K3 w - d6 0 1", "en passant with the start square occupied"},
    {"4k3/8/8/8/8/8/8/4K3 w - - x 1", "halfmove clock"},
    {"4k3/8/8/8/8/8/8/4K3 w - - -1 1", "negative clock"},
    {"4k3/8/8/8/8/8/8/4K3 w - - 0 99999999999", "fullmove too large"},
    {"4k3/8/8/8/8/8/8/4K3 w - - 0 1 extra", "text after the clocks"},
    {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1\n", "trailing newline is fine"},
    {"4k2R/8/8/8/8/8/8/4K3 w - - 0 1", "side not to move in check"},
    {"8/8/8/8/8/8/3kK3/8 b - - 0 1", "kings touching"},
};

TEST_F(EnginePositionTest, MalformedTextIsRefusedAndChangesNothing) {
  for (const BadFen& bad : kBadFens) {
    // Each row starts from a freshly loaded start position, so whatever a refused text changed can
    // be traced to that row alone.
    auto pos = Load(kStart);
    std::string error;
    const bool accepted = pos->SetFen(bad.fen, false, nullptr, &error);
    if (std::string(bad.why) == "trailing newline is fine") {
      EXPECT_TRUE(accepted) << error;
      continue;
    }
    EXPECT_FALSE(accepted) << bad.why;
    EXPECT_FALSE(error.empty()) << bad.why;
    // A refusal must leave the old position usable. If SetFen wrote to the object before it had
    // finished checking, part of the rejected text would show up here.
    EXPECT_EQ(pos->GetFen(), kStart) << bad.why;
    // The state pointer must still lead to the object's own root state, not to one used while
    // reading the text.
    EXPECT_EQ(pos->currentState, &pos->rootState) << bad.why;
    EXPECT_EQ(pos->currentState->positionKey, 0x5F299FE070F04003ULL) << bad.why;
  }
}

TEST_F(EnginePositionTest, CopyFromAndAttackers) {
  auto pos = Load(kStart);
  EngineStateInfo st{};
  // DoMove makes the caller's st the current state, so st has to live as long as the move stands
  // on the board.
  pos->DoMove(MakeMove(kSqE2, kSqE4), st);
  EnginePosition copy{};
  copy.CopyFrom(*pos);
  // The copy takes the contents of st into its own root state. It therefore does not depend on st
  // for its current state.
  EXPECT_EQ(copy.currentState, &copy.rootState);
  EXPECT_EQ(copy.rootState.positionKey, st.positionKey);
  // Earlier states are shared, not duplicated: the link still leads into the history of pos, which
  // must stay alive while anyone follows it.
  EXPECT_EQ(copy.rootState.previousState, st.previousState);
  EXPECT_EQ(copy.nodeCount, 0u);
  EXPECT_EQ(copy.GetFen(), pos->GetFen());
  // The exclusion key differs from the position key by one constant, which gives the same position
  // a second, separate key.
  EXPECT_EQ(copy.ExclusionKey(), st.positionKey ^ ZobristExclusion);

  // After e2-e4 the queen sees f3 as well.
  EXPECT_EQ(pos->AttackersTo(kSqF3, pos->Pieces()),
            SquareMask[kSqG1] | SquareMask[kSqG2] | SquareMask[kSqD1]);
  EXPECT_EQ(SquareName(kSqE4), "e4");
}

}  // namespace
