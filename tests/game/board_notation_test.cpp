/*
 * Checks the conversions between board numbers and the letters, ranks and size types shown to
 * users, including how they treat values outside the board.
 */
#include "game/board_notation.h"

#include <gtest/gtest.h>

namespace {

TEST(BoardNotationTest, LettersAndNumbers) {
  struct Case {
    int n;
    std::string file, go;
  };
  // The letter is one byte, 96 + n for chess and 64 + n for Go, and it wraps: 96 + 160 is 256,
  // which becomes 0.
  const std::vector<Case> cases = {
      {1, "a", "A"}, {8, "h", "H"}, {9, "i", "I"}, {19, "s", "S"},
      {0, "`", "@"},                     // no guard below 1
      {160, "", "\xE0"}, {192, " ", ""},  // a code of 0 gives the empty text
      {-96, "", "\xE0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChessFileLetter(c.n), c.file) << c.n;
    EXPECT_EQ(GoColumnLetter(c.n), c.go) << c.n;
  }
  const int ranks[][2] = {{1, 8}, {8, 1}, {4, 5}, {0, 0}, {9, 0}, {-1, 0}};
  for (const auto& r : ranks) EXPECT_EQ(ChessRankNumber(r[0]), r[1]) << r[0];
}

TEST(BoardNotationTest, RoadTypesAreInverseOnlyForGoSizes) {
  for (int size : {9, 13, 19}) EXPECT_EQ(ChessRoadSizeFromType(ChessRoadTypeFromSize(size)), size);
  EXPECT_EQ(ChessRoadTypeFromSize(15), 3);
  EXPECT_EQ(ChessRoadTypeFromSize(8), 3);
  EXPECT_EQ(ChessRoadSizeFromType(3), 0);
  EXPECT_EQ(ChessRoadSizeFromType(-1), 0);
}

}  // namespace
