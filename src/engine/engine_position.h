// The engine's board: pieces by square, by bitboard and by list, castling data, the side to
// move and a chain of state records (one per move played). Moves are made and taken back
// incrementally; every key, material and piece-square sum is kept up to date on the way.
#pragma once

#include <string>

#include "engine/bitboards.h"
#include "engine/engine_types.h"

class Thread;
class EnginePosition;

// Everything a move changes that cannot be cheaply recomputed. The fields from pawnKey through
// positionKey are copied forward by a move; the rest are set by it.
struct EngineStateInfo {
  uint64_t pawnKey;
  uint64_t materialKey;
  int32_t nonPawnMaterial[2];
  CastlingRights castlingRights;
  int32_t halfmoveClock;
  int32_t pliesSinceNull;
  Score psqScore;
  EngineSquare enPassantSquare;
  uint64_t positionKey;
  Bitboard checkers;
  EnginePieceType capturedType;
  EngineStateInfo* previousState;
  // Piece-list slots that a move emptied (the captured piece's; the promoting pawn's or the
  // castling rook's), so that taking the move back restores the lists in their old order.
  int32_t capturedSlot;
  int32_t movedSlot;
};

// Check information of the side to move, built once per position so that most moves can be
// told to give check without attack generation.
struct EngineCheckInfo {
  explicit EngineCheckInfo(const EnginePosition& pos);

  Bitboard discoveredCandidates;
  Bitboard pinned;
  Bitboard checkSquares[8];
  EngineSquare enemyKingSquare;
};

extern uint64_t ZobristPiece[2][8][64];
extern uint64_t ZobristEnPassant[8];
extern uint64_t ZobristCastling[16];
extern uint64_t ZobristSide;
extern uint64_t ZobristExclusion;

// FEN letter of each piece code (index 0, 7 and 8 are spaces).
extern const char PieceChars[];

// Fills the hashing keys, then the piece-square table. Runs once, after InitBitboards.
void InitPositionKeys();

std::string SquareName(EngineSquare s);

class EnginePosition {
 public:
  // Sets the position from FEN text. Malformed text (bad characters, a placement that is not
  // eight ranks of eight squares, more pieces than a side can have, a missing king, pawns on
  // the first or last rank, castling letters without their king and rook (outside Chess960 the
  // rook in its corner), an en passant field that no double step can explain, bad clocks, the
  // side not to move in check) is refused: the result is false, the reason goes to *error, and
  // the position keeps what it held.
  bool SetFen(const std::string& fen, bool chess960, Thread* thread, std::string* error = nullptr);
  std::string GetFen() const;

  void Clear();
  void PutPiece(EngineSquare s, EngineColour c, EnginePieceType t);
  void RemovePiece(EngineSquare s, EngineColour c, EnginePieceType t);
  void AddCastlingRight(EngineColour c, EngineSquare rookSquare);

  uint64_t ComputeKey() const;
  uint64_t ComputePawnKey() const;
  uint64_t ComputeMaterialKey() const;
  Score ComputePsqScore() const;
  int32_t ComputeNonPawnMaterial(EngineColour c) const;

  void CopyFrom(const EnginePosition& other);
  uint64_t ExclusionKey() const { return currentState->positionKey ^ ZobristExclusion; }
  Bitboard AttackersTo(EngineSquare s, Bitboard occupied) const;

  // Moves.
  Bitboard PinnedPieces(EngineSquare kingSquare, EngineColour sliders, EngineColour blockers) const;
  Bitboard DiscoveredCheckCandidates() const;
  Bitboard PinnedOfColour(EngineColour c) const;
  bool GivesCheck(EngineMove m, const EngineCheckInfo& info) const;
  void DoMove(EngineMove m, EngineStateInfo& record);
  void DoMoveWithCheckInfo(EngineMove m, EngineStateInfo& record, const EngineCheckInfo& info,
                           bool givesCheck);
  void UndoMove(EngineMove m);
  void MoveCastlingPieces(EngineSquare kingFrom, EngineSquare kingTo, EngineSquare rookFrom,
                          EngineSquare rookTo);
  void DoNullMove(EngineStateInfo& record);
  void UndoNullMove();
  bool IsLegal(EngineMove m, Bitboard pinned) const;
  bool IsCapture(EngineMove m) const {
    return (board[MoveTo(m)] && MoveKind(m) != kMoveCastling) || MoveKind(m) == kMoveEnPassant;
  }

  // Search-side queries.
  bool IsPseudoLegal(EngineMove m) const;
  int32_t ExchangeValue(EngineMove m, int32_t threshold) const;
  int32_t ExchangeSign(EngineMove m) const;
  bool IsDraw() const;

  // Inline queries.
  Bitboard Pieces() const { return typeMask[0]; }
  Bitboard Pieces(EnginePieceType t) const { return typeMask[t]; }
  Bitboard Pieces(EnginePieceType t1, EnginePieceType t2) const { return typeMask[t1] | typeMask[t2]; }
  Bitboard PiecesOf(EngineColour c) const { return colourMask[c]; }
  Bitboard PiecesOf(EngineColour c, EnginePieceType t) const { return typeMask[t] & colourMask[c]; }
  Bitboard PiecesOf(EngineColour c, EnginePieceType t1, EnginePieceType t2) const {
    return (typeMask[t1] | typeMask[t2]) & colourMask[c];
  }
  EngineSquare KingSquare(EngineColour c) const { return pieceSquares[c][kKing][0]; }
  EnginePiece PieceOn(EngineSquare s) const { return board[s]; }
  EnginePiece MovedPiece(EngineMove m) const { return board[MoveFrom(m)]; }
  int32_t NonPawnMaterial(EngineColour c) const { return currentState->nonPawnMaterial[c]; }
  EngineSquare EnPassantSquare() const { return currentState->enPassantSquare; }
  bool CanCastle(CastlingRights rights) const { return (currentState->castlingRights & rights) != 0; }
  EngineSquare CastlingRookSquare(EngineColour c, int side) const { return castlingRookSquare[c][side]; }
  bool IsChess960() const { return isChess960 != 0; }
  Thread* OwnerThread() const { return ownerThread; }
  Bitboard Checkers() const { return currentState->checkers; }
  EngineColour SideToMove() const { return sideToMove; }

  EnginePiece board[64];
  Bitboard typeMask[8];
  Bitboard colourMask[2];
  int32_t pieceCount[2][8];
  EngineSquare pieceSquares[2][8][16];
  int32_t listIndex[64];
  CastlingRights castlingMaskOfSquare[64];
  EngineSquare castlingRookSquare[2][2];
  Bitboard castlingPath[2][2];
  EngineStateInfo rootState;
  uint64_t nodeCount;
  int32_t plyCount;
  EngineColour sideToMove;
  Thread* ownerThread;
  EngineStateInfo* currentState;
  int32_t isChess960;

 private:
  bool ParseFen(const std::string& fen, bool chess960, Thread* thread, std::string* error);
  void MovePiece(EngineSquare from, EngineSquare to, EngineColour c, EnginePieceType t);
  // The exact inverse of RemovePiece when the piece stood at the slot.
  void PutPieceAt(EngineSquare s, EngineColour c, EnginePieceType t, int32_t slot);
};
