#pragma once

#include <cstdint>
#include <list>
#include <vector>

// One stone of a board grid handed to the dead-group search.
class GoStone {
 public:
  GoStone(int32_t value, bool colour, int32_t row, int32_t column)
      : value_(value), colour_(colour), row_(row), column_(column) {}
  bool GetColor() const { return colour_; }
  int32_t GetValue() const { return value_; }
  int32_t GetRow() const { return row_; }
  int32_t GetColumn() const { return column_; }
  int32_t GetLiberties() const { return liberties_; }
  void SetLiberties(int32_t liberties) { liberties_ = liberties; }

 private:
  int32_t liberties_ = 0;
  int32_t value_ = 0;
  bool colour_ = false;  // true for cell value 1
  int32_t row_ = 0;
  int32_t column_ = 0;
};

// A connected group found by the search; it refers to the grid's stones, never owns them.
// Its liberty total adds up the stones' own counts, so a shared empty point counts once
// per stone: only "total below 1" is meaningful.
class GoStoneGroup {
 public:
  void AddStone(GoStone* stone) { stones_.push_back(stone); }
  std::vector<GoStone*> GetStones() const { return stones_; }
  // Puts the group's stones, in the order they were reached, in front of `list`.
  void PrependStonesTo(std::list<GoStone*>& list) const {
    list.insert(list.begin(), stones_.begin(), stones_.end());
  }
  int32_t GetLiberties() const { return liberties_; }
  void SetLiberties(int32_t liberties) { liberties_ = liberties; }
  bool GetColor() const { return colour_; }
  void SetColor(bool colour) { colour_ = colour; }

 private:
  int32_t liberties_ = 0;
  bool colour_ = false;
  std::vector<GoStone*> stones_;
};

// [row][column]; null is an empty point. The caller owns grid and stones.
using GoStoneGrid = std::vector<std::vector<GoStone*>>;
