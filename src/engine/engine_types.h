// Basic value types of the chess engine: squares, colours, pieces, moves, scores.
#pragma once

#include <cstdint>

using Bitboard = uint64_t;
using EngineSquare = int32_t;
using EngineColour = int32_t;
using EnginePieceType = int32_t;
using EnginePiece = int32_t;
using EngineMove = int32_t;
using CastlingRights = int32_t;
using Score = int32_t;
using Value = int32_t;

enum : EngineColour { kWhite = 0, kBlack = 1 };

enum : EnginePieceType {
  kNoPieceType = 0,
  kAllPieces = 0,
  kPawn = 1,
  kKnight = 2,
  kBishop = 3,
  kRook = 4,
  kQueen = 5,
  kKing = 6,
};

enum : EngineSquare {
  kSqA1 = 0, kSqB1, kSqC1, kSqD1, kSqE1, kSqF1, kSqG1, kSqH1,
  kSqA2, kSqB2, kSqC2, kSqD2, kSqE2, kSqF2, kSqG2, kSqH2,
  kSqA3, kSqB3, kSqC3, kSqD3, kSqE3, kSqF3, kSqG3, kSqH3,
  kSqA4, kSqB4, kSqC4, kSqD4, kSqE4, kSqF4, kSqG4, kSqH4,
  kSqA5, kSqB5, kSqC5, kSqD5, kSqE5, kSqF5, kSqG5, kSqH5,
  kSqA6, kSqB6, kSqC6, kSqD6, kSqE6, kSqF6, kSqG6, kSqH6,
  kSqA7, kSqB7, kSqC7, kSqD7, kSqE7, kSqF7, kSqG7, kSqH7,
  kSqA8, kSqB8, kSqC8, kSqD8, kSqE8, kSqF8, kSqG8, kSqH8,
  kNoSquare = 64,
};

enum : CastlingRights {
  kWhiteKingSide = 1,
  kWhiteQueenSide = 2,
  kBlackKingSide = 4,
  kBlackQueenSide = 8,
};

enum : EngineMove {
  kMoveNone = 0,
  kMoveNull = 65,
  kMoveNormal = 0x0000,
  kMovePromotion = 0x4000,
  kMoveEnPassant = 0x8000,
  kMoveCastling = 0xC000,
};

constexpr Value kValueDraw = 0;
constexpr Value kValueKnownWin = 15000;
// A factor for the endgame half of the evaluation (64 = unchanged, 255 = no verdict); its own
// type so that value rules and scaling rules have distinct bases.
enum ScaleFactor : int32_t {
  kScaleFactorDraw = 0,
  kScaleFactorNormal = 64,
  kScaleFactorMax = 128,
  kScaleFactorNone = 255,
};

constexpr int kMaxPiecesPerList = 16;

constexpr EnginePiece MakePiece(EngineColour c, EnginePieceType t) { return c * 8 + t; }
constexpr EnginePieceType TypeOf(EnginePiece p) { return p & 7; }
constexpr EngineColour ColourOf(EnginePiece p) { return p >> 3; }

constexpr int FileOf(EngineSquare s) { return s & 7; }
constexpr int RankOf(EngineSquare s) { return s >> 3; }
constexpr EngineSquare MakeSquare(int file, int rank) { return rank * 8 + file; }
constexpr EngineSquare FlipSquare(EngineSquare s) { return s ^ 56; }
constexpr EngineSquare RelativeSquare(EngineColour c, EngineSquare s) { return s ^ (c * 56); }
constexpr int RelativeRank(EngineColour c, EngineSquare s) { return (s >> 3) ^ (c * 7); }
constexpr int PawnPush(EngineColour c) { return c == kWhite ? 8 : -8; }
constexpr bool IsOnBoard(int s) { return s >= 0 && s < 64; }
constexpr CastlingRights CastlingRightOf(EngineColour c, int side) { return 1 << (c * 2 + side); }

constexpr Score PackScore(int mg, int eg) {
  return static_cast<Score>(static_cast<uint32_t>(mg) << 16) + eg;
}
// Packed scores add as plain 32-bit words; with more material than a game can hold the halves
// wrap, so the sums are formed without signed overflow.
constexpr Score AddScores(Score a, Score b) {
  return static_cast<Score>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr Score SubtractScores(Score a, Score b) {
  return static_cast<Score>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
// The endgame half sits in the low 16 bits as a signed number; the midgame half absorbs its
// borrow, so it is read back rounded.
constexpr int EndgameOf(Score s) { return static_cast<int16_t>(static_cast<uint16_t>(s & 0xFFFF)); }
constexpr int MidgameOf(Score s) {
  return static_cast<int16_t>(static_cast<uint16_t>((static_cast<uint32_t>(s) + 0x8000u) >> 16));
}

constexpr EngineSquare MoveFrom(EngineMove m) { return (m >> 6) & 63; }
constexpr EngineSquare MoveTo(EngineMove m) { return m & 63; }
constexpr int MoveKind(EngineMove m) { return m & 0xC000; }
constexpr EnginePieceType PromotionType(EngineMove m) { return ((m >> 12) & 3) + 2; }
constexpr EngineMove MakeMove(EngineSquare from, EngineSquare to, int kind = kMoveNormal) {
  return kind | (from << 6) | to;
}
constexpr EngineMove MakePromotion(EngineSquare from, EngineSquare to, EnginePieceType t) {
  return kMovePromotion | ((t - 2) << 12) | (from << 6) | to;
}
