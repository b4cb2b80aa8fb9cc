#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine_position.h"
#include "game/object_pool.h"

class MainThread;

namespace stk {

// One legal move of the current position, with what a board needs to animate it.
struct LegalMoveInfo {
  int32_t move = 0;   // EngineMove; 0 = none
  int32_t from = 64;  // origin square; 64 = none
  int32_t to = 64;    // destination as encoded; for castling the castling rook's square
  bool castleKingSide = false;
  bool castleQueenSide = false;
  bool isCapture = false;       // en passant included, castling never
  int32_t captureSquare = 64;   // the taken piece's square; 64 = none
  bool isPromotion = false;
  int32_t promotionPiece = 0;   // engine piece code of the new piece; 0 = none
  bool givesCheck = false;
  bool givesMate = false;
};

// The boards' only door to the chess engine: one engine position whose legal moves are
// cached, in generation order, as LegalMoveInfo records. Squares are engine squares (a1 = 0,
// h8 = 63), pieces engine piece codes. UI thread only; never starts a search or a thread.
class PositionAdapter {
 public:
  explicit PositionAdapter(bool whiteToMove);
  ~PositionAdapter();
  PositionAdapter(const PositionAdapter&) = delete;
  PositionAdapter& operator=(const PositionAdapter&) = delete;

  // The standard start position with white or black to move.
  void Reset(bool whiteToMove);
  void SetFen(const std::string& fen);

  bool IsLegal(int from, int to);
  // The legal move between the squares; a queen promotion wins over the other promotions.
  LegalMoveInfo FindMove(int from, int to);
  // The legal promotion to exactly this piece (colour included); out untouched when none.
  bool FindPromotionMove(int from, int to, int piece, LegalMoveInfo* out);
  // Plays the move (callers pass a cached record's move); the empty record when nothing was
  // played.
  LegalMoveInfo DoMove(int move);
  bool InCheck() const;
  bool IsWhiteToMove() const;
  // 1 black is mated, 2 white is mated, 3 stalemate; 0 (and false) while the game goes on.
  bool GetGameResult(int* result);
  std::vector<LegalMoveInfo> GetLegalMoves();
  void GetBoard(int board[64]) const;
  void RefreshLegalMoves();
  // Fills record for the move m of the position; false for the empty and the null move.
  static bool BuildLegalMoves(EnginePosition& position, int m, LegalMoveInfo* record);

  // State records made so far (for tests of reuse).
  size_t PooledStates() const { return statePool_.Size(); }

 private:
  void ReleaseStates();

  std::string fen_;
  std::unique_ptr<EnginePosition> position_;
  std::unique_ptr<MainThread> thread_;
  ObjectPool<EngineStateInfo> statePool_;
  EngineStateInfo* currentState_ = nullptr;
  std::vector<LegalMoveInfo> legalMoves_;
  bool legalMovesStale_ = true;
};

}  // namespace stk
