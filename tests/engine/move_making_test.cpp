// Making and taking back moves: keys, rights, clocks, captures, promotions and checks.
#include <cstring>

#include "engine/piece_square_table.h"
#include "engine_test_support.h"

namespace {

// Each test loads a position, then gives PlayAndTakeBack a move and a callback. The helper does
// the checks that hold after any move, and the callback looks at what is special about this one.
class MoveMakingTest : public EngineTest {
 protected:
  // Plays the move, checks the kept values against fresh computations, takes it back and checks
  // that the position is exactly as before.
  static void PlayAndTakeBack(EnginePosition& pos, EngineMove m,
                              const std::function<void(const EnginePosition&)>& check) {
    // The comparison is made on raw bytes, so UndoMove must restore more than the pieces: the
    // order inside the piece lists and the currentState pointer have to come back too.
    std::vector<unsigned char> before(sizeof(EnginePosition));
    std::memcpy(before.data(), static_cast<const void*>(&pos), sizeof(EnginePosition));
    // The record has to live until UndoMove, because the callback reads the new state through
    // currentState while the move is on the board.
    EngineStateInfo st{};
    pos.DoMove(m, st);
    EXPECT_EQ(st.positionKey, pos.ComputeKey());
    EXPECT_EQ(st.pawnKey, pos.ComputePawnKey());
    EXPECT_EQ(st.materialKey, pos.ComputeMaterialKey());
    EXPECT_EQ(st.psqScore, pos.ComputePsqScore());
    EXPECT_EQ(st.nonPawnMaterial[kWhite], pos.ComputeNonPawnMaterial(kWhite));
    EXPECT_EQ(st.nonPawnMaterial[kBlack], pos.ComputeNonPawnMaterial(kBlack));
    check(pos);
    pos.UndoMove(m);
    // DoMove adds one to nodeCount and UndoMove leaves it there. Without this step the byte
    // comparison below would fail for a move that was taken back correctly.
    pos.nodeCount--;
    EXPECT_EQ(std::memcmp(before.data(), static_cast<const void*>(&pos), sizeof(EnginePosition)), 0);
  }
};

TEST_F(MoveMakingTest, DoubleStepWithoutTakerLeavesNoEnPassantSquare) {
  auto pos = Load(kStart);
  PlayAndTakeBack(*pos, MakeMove(kSqE2, kSqE4), [](const EnginePosition& p) {
    EXPECT_EQ(p.currentState->positionKey, 0xC180CCF16EBFB88BULL);
    // The same key built by hand: the pawn is XORed out of e2 and into e4, and the side to move is
    // switched. No en passant term appears, which fits the empty square expected next.
    EXPECT_EQ(p.currentState->positionKey, 0x5F299FE070F04003ULL ^ ZobristPiece[kWhite][kPawn][kSqE2] ^
                                               ZobristPiece[kWhite][kPawn][kSqE4] ^ ZobristSide);
    EXPECT_EQ(p.currentState->enPassantSquare, kNoSquare);
    EXPECT_EQ(p.plyCount, 1);
    EXPECT_EQ(p.sideToMove, kBlack);
  });
  // Here a black pawn on d4 stands beside e4 and could take on e3, so the same double step does
  // record the square it passed.
  auto taker = Load("rnbqkbnr/ppp1pppp/8/8/3p4/8/PPPPPPPP/RNBQKBNR w KQkq - 0 3");
  PlayAndTakeBack(*taker, MakeMove(kSqE2, kSqE4),
                  [](const EnginePosition& p) { EXPECT_EQ(p.currentState->enPassantSquare, kSqE3); });
}

TEST_F(MoveMakingTest, CastlingMovesKingAndRookAndDropsRights) {
  auto pos = Load("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 3 10");
  // Castling is written as the king moving onto its own rook, e1 to h1, while the pieces land on
  // g1 and f1. The clock goes from 3 to 4, and the rook on the target square must not be recorded
  // as captured.
  PlayAndTakeBack(*pos, MakeMove(kSqE1, kSqH1, kMoveCastling), [](const EnginePosition& p) {
    EXPECT_EQ(p.board[kSqG1], MakePiece(kWhite, kKing));
    EXPECT_EQ(p.board[kSqF1], MakePiece(kWhite, kRook));
    EXPECT_EQ(p.board[kSqE1], 0);
    EXPECT_EQ(p.board[kSqH1], 0);
    EXPECT_EQ(p.currentState->castlingRights, kBlackKingSide | kBlackQueenSide);
    EXPECT_EQ(p.currentState->halfmoveClock, 4);
    EXPECT_EQ(p.currentState->capturedType, kNoPieceType);
  });
  // On the queen side the move is e1 to a1, with the king on c1 and the rook on d1. The move
  // number stays 10, since it rises only after Black has moved.
  PlayAndTakeBack(*pos, MakeMove(kSqE1, kSqA1, kMoveCastling), [](const EnginePosition& p) {
    EXPECT_EQ(p.board[kSqC1], MakePiece(kWhite, kKing));
    EXPECT_EQ(p.board[kSqD1], MakePiece(kWhite, kRook));
    EXPECT_EQ(p.GetFen(), "r3k2r/8/8/8/8/8/8/2KR3R b kq - 4 10");
  });
}

TEST_F(MoveMakingTest, RookMovesAndCapturesDropTheirRights) {
  auto pos = Load("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
  // One move costs two rights: White's king side because the rook left h1, and Black's because the
  // rook on h8 was taken. The capture also sets the clock to 0.
  PlayAndTakeBack(*pos, MakeMove(kSqH1, kSqH8), [](const EnginePosition& p) {
    EXPECT_EQ(p.currentState->castlingRights, kWhiteQueenSide | kBlackQueenSide);
    EXPECT_EQ(p.currentState->capturedType, kRook);
    EXPECT_EQ(p.currentState->halfmoveClock, 0);
  });
  PlayAndTakeBack(*pos, MakeMove(kSqA1, kSqA2), [](const EnginePosition& p) {
    EXPECT_EQ(p.currentState->castlingRights, kWhiteKingSide | kBlackKingSide | kBlackQueenSide);
  });
}

TEST_F(MoveMakingTest, EnPassantRemovesThePassedPawn) {
  auto pos = Load("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2");
  // The captured pawn stands on d5, not on the target square d6, so capturedType must be a pawn
  // although d6 was empty.
  PlayAndTakeBack(*pos, MakeMove(kSqE5, kSqD6, kMoveEnPassant), [](const EnginePosition& p) {
    EXPECT_EQ(p.board[kSqD5], 0);
    EXPECT_EQ(p.board[kSqD6], MakePiece(kWhite, kPawn));
    EXPECT_EQ(p.pieceCount[kBlack][kPawn], 0);
    EXPECT_EQ(p.currentState->capturedType, kPawn);
  });
  EXPECT_EQ(pos->board[kSqD5], MakePiece(kBlack, kPawn));
  EXPECT_EQ(pos->board[kSqD6], 0);
}

TEST_F(MoveMakingTest, PromotionWithCaptureUpdatesBothSides) {
  auto pos = Load("r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
  // The pawn takes the rook on a8. Kings do not count as material, so Black drops to 0 and White
  // has exactly one queen. With no pawn left on the board the pawn key is 0.
  PlayAndTakeBack(*pos, MakePromotion(kSqB7, kSqA8, kQueen), [](const EnginePosition& p) {
    EXPECT_EQ(p.board[kSqA8], MakePiece(kWhite, kQueen));
    EXPECT_EQ(p.currentState->nonPawnMaterial[kBlack], 0);
    EXPECT_EQ(p.currentState->nonPawnMaterial[kWhite], kQueenValueMidgame);
    EXPECT_EQ(p.currentState->pawnKey, 0u);
    EXPECT_EQ(p.pieceCount[kWhite][kPawn], 0);
  });
  PlayAndTakeBack(*pos, MakePromotion(kSqB7, kSqB8, kKnight), [](const EnginePosition& p) {
    EXPECT_EQ(p.board[kSqB8], MakePiece(kWhite, kKnight));
    EXPECT_TRUE(p.Checkers() == 0);
  });
}

// givesCheck is the answer expected before the move is played, checkers the squares of the
// checking pieces afterwards. In the table one is true exactly where the other is not empty.
struct CheckCase {
  const char* fen;
  EngineMove move;
  bool givesCheck;
  Bitboard checkers;
};

TEST_F(MoveMakingTest, GivesCheckAndTheCheckersItLeaves) {
  const CheckCase cases[] = {
      // The pawn stays on the rook's file: no discovered check.
      {"4k3/8/8/3p4/4P3/8/8/4R1K1 w - - 0 1", MakeMove(kSqE4, kSqE5), false, 0},
      {"4k3/8/8/3p4/4P3/8/8/4R1K1 w - - 0 1", MakeMove(kSqE4, kSqD5), true, SquareMask[kSqE1]},
      // En passant opens the rank between our rook and their king.
      {"8/8/8/R2pP2k/8/8/8/4K3 w - d6 0 2", MakeMove(kSqE5, kSqD6, kMoveEnPassant), true, SquareMask[kSqA5]},
      // The castled rook checks along the open file.
      {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", MakeMove(kSqE1, kSqH1, kMoveCastling), true, SquareMask[kSqF1]},
      {"6k1/8/8/8/8/8/8/4K2R w K - 0 1", MakeMove(kSqE1, kSqH1, kMoveCastling), false, 0},
      // A promotion checks through the square it leaves.
      {"3k4/6P1/8/8/8/8/8/4K3 w - - 0 1", MakePromotion(kSqG7, kSqG8, kQueen), true, SquareMask[kSqG8]},
      {"3k4/6P1/8/8/8/8/8/4K3 w - - 0 1", MakePromotion(kSqG7, kSqG8, kKnight), false, 0},
      // Direct and double checks.
      {"4k3/8/8/8/8/8/8/4K1N1 w - - 0 1", MakeMove(kSqG1, kSqF3), false, 0},
      {"4k3/8/8/8/4N3/8/8/4K3 w - - 0 1", MakeMove(kSqE4, kSqD6), true, SquareMask[kSqD6]},
      {"3k4/8/8/8/3N4/8/8/3RK3 w - - 0 1", MakeMove(kSqD4, kSqE6), true, SquareMask[kSqE6] | SquareMask[kSqD1]},
  };
  for (const CheckCase& c : cases) {
    auto pos = Load(c.fen);
    // The check information belongs to the position before the move, so it is built before
    // PlayAndTakeBack. In the last case the knight checks from e6 and uncovers the rook on d1,
    // which gives two checkers.
    const EngineCheckInfo info(*pos);
    EXPECT_EQ(pos->GivesCheck(c.move, info), c.givesCheck) << c.fen << " " << c.move;
    PlayAndTakeBack(*pos, c.move, [&](const EnginePosition& p) { EXPECT_EQ(p.Checkers(), c.checkers) << c.fen; });
  }
}

TEST_F(MoveMakingTest, LegalityOfPinsAndEnPassantOnTheRank) {
  // Taking en passant removes both b5 and c5 from the rank and opens the line from the rook on h5
  // to the king on a5. With two pawns in between neither is pinned by itself, so IsLegal has to
  // handle this capture separately.
  auto rank = Load("8/8/8/KPp4r/8/8/8/7k w - c6 0 2");
  const EngineMove ep = MakeMove(kSqB5, kSqC6, kMoveEnPassant);
  EXPECT_FALSE(rank->IsLegal(ep, rank->PinnedOfColour(kWhite)));
  EXPECT_FALSE(Has(LegalMoves(*rank), ep));
  ScoredMove buffer[kMaxMoves];
  // The generator still lists the capture, since its moves are only pseudo-legal; it is the
  // legality test that drops it.
  EXPECT_TRUE(Has(Moves(buffer, GenerateNonEvasions(*rank, buffer)), ep));

  auto pin = Load("4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1");
  // The rook on e2 is pinned by the one on e7. It may slide along the file, even to take the
  // pinning rook, but stepping to d2 would expose its king.
  const Bitboard pinned = pin->PinnedOfColour(kWhite);
  EXPECT_EQ(pinned, SquareMask[kSqE2]);
  EXPECT_TRUE(pin->IsLegal(MakeMove(kSqE2, kSqE5), pinned));
  EXPECT_TRUE(pin->IsLegal(MakeMove(kSqE2, kSqE7), pinned));
  EXPECT_FALSE(pin->IsLegal(MakeMove(kSqE2, kSqD2), pinned));
  EXPECT_EQ(pin->DiscoveredCheckCandidates(), 0u);
  // The bishop shields the black king from White's own rook on e1, so moving it can uncover a
  // check. In the position before, nothing stood behind the rook that could do so.
  EXPECT_EQ(Load("4k3/8/8/8/8/8/4B3/4R1K1 w - - 0 1")->DiscoveredCheckCandidates(), SquareMask[kSqE2]);
}

TEST_F(MoveMakingTest, NullMove) {
  auto pos = Load("4k3/8/8/3pP3/8/8/8/4K3 w - d6 4 2");
  const uint64_t key = pos->currentState->positionKey;
  EngineStateInfo st{};
  // Passing the turn gives up the en passant chance on d6. The clock goes on from 4 to 5, while
  // the plies since a null move start again at 0.
  pos->DoNullMove(st);
  EXPECT_EQ(pos->sideToMove, kBlack);
  EXPECT_EQ(st.enPassantSquare, kNoSquare);
  EXPECT_EQ(st.positionKey, pos->ComputeKey());
  EXPECT_EQ(st.halfmoveClock, 5);
  EXPECT_EQ(st.pliesSinceNull, 0);
  pos->UndoNullMove();
  EXPECT_EQ(pos->sideToMove, kWhite);
  EXPECT_EQ(pos->currentState->positionKey, key);
}

}  // namespace
