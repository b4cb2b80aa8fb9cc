// Material values (midgame and endgame) and the piece-square table built from them.
#pragma once

#include "engine/engine_types.h"

constexpr Value kPawnValueMidgame = 198;
constexpr Value kPawnValueEndgame = 258;
constexpr Value kKnightValueMidgame = 817;
constexpr Value kKnightValueEndgame = 846;
constexpr Value kBishopValueMidgame = 836;
constexpr Value kBishopValueEndgame = 857;
constexpr Value kRookValueMidgame = 1270;
constexpr Value kRookValueEndgame = 1278;
constexpr Value kQueenValueMidgame = 2521;
constexpr Value kQueenValueEndgame = 2558;

// Indexed by piece code; the black codes are filled by InitPieceSquareTable.
extern Value MidgameValue[16];
extern Value EndgameValue[16];

// Bonus per type and square from white's side, values included afterwards, per colour.
Score PieceSquareBase(EnginePieceType t, EngineSquare s);
extern Score PieceSquareTable[2][8][64];

// Copies the values to the black codes and builds PieceSquareTable.
void InitPieceSquareTable();
