/*
 * Turns board coordinates and sizes into letters, ranks and stored codes by plain arithmetic and
 * lookup, answering out-of-range input with a fallback value rather than an error.
 */
#include "game/board_notation.h"

namespace {

std::string LetterFromCode(int32_t number, int32_t offset) {
  // The unsigned cast keeps the wrap modulo 256 well defined for negative sums; -96 with offset 96
  // gives 0, hence an empty string.
  const unsigned char code = static_cast<unsigned char>(static_cast<uint32_t>(number + offset) & 0xFF);
  if (code == 0) return std::string();
  return std::string(1, static_cast<char>(code));
}

}  // namespace

std::string ChessFileLetter(int32_t column_number) { return LetterFromCode(column_number, 96); }

std::string GoColumnLetter(int32_t column_number) { return LetterFromCode(column_number, 64); }

int32_t ChessRankNumber(int32_t row_number) {
  return row_number >= 1 && row_number <= 8 ? 9 - row_number : 0;
}

int32_t ChessRoadTypeFromSize(int32_t board_size) {
  switch (board_size) {
    case 9: return 0;
    case 13: return 1;
    case 19: return 2;
    default: return 3;
  }
}

int32_t ChessRoadSizeFromType(int32_t road_type) {
  switch (road_type) {
    case 0: return 9;
    case 1: return 13;
    case 2: return 19;
    default: return 0;
  }
}
