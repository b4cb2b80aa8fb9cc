#pragma once

#include <cstdint>

namespace game {

// A board point: column from the left, row from the top. (-1, -1) is no point: the bowl
// or basket side of an operation.
struct GridPoint {
  int32_t column = -1;
  int32_t row = -1;

  constexpr GridPoint() = default;
  constexpr GridPoint(int32_t c, int32_t r) : column(c), row(r) {}

  // Both coordinates lie in 0..n-1.
  constexpr bool IsValid(int32_t n) const {
    return column >= 0 && column < n && row >= 0 && row < n;
  }
  constexpr bool operator==(const GridPoint& o) const {
    return column == o.column && row == o.row;
  }
  constexpr bool operator!=(const GridPoint& o) const { return !(*this == o); }
  constexpr bool operator<(const GridPoint& o) const {
    return column != o.column ? column < o.column : row < o.row;
  }
};

}  // namespace game
