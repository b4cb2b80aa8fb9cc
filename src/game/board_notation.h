#pragma once

#include <cstdint>
#include <string>

// Board coordinates and sizes as records, move lists and dialogs show or store them.
// Pure; any thread.

// 1 -> "a" ... 8 -> "h": the character (number + 96) mod 256; empty when that is 0.
std::string ChessFileLetter(int32_t column_number);
// 1 -> "A": the character (number + 64) mod 256, no letter skipped (9 is "I");
// empty when that is 0.
std::string GoColumnLetter(int32_t column_number);
// Row 1 (the rank-8 row) .. 8 -> 8 .. 1; anything else 0.
int32_t ChessRankNumber(int32_t row_number);
// The road type stored as "chess_road_type": 9 -> 0, 13 -> 1, 19 -> 2, else 3.
int32_t ChessRoadTypeFromSize(int32_t board_size);
// 0 -> 9, 1 -> 13, 2 -> 19, else 0.
int32_t ChessRoadSizeFromType(int32_t road_type);
