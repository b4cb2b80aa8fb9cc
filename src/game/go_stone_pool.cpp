/*
 * Hands out stone widgets, last released first; in_use_ holds every stone made and free_ those
 * ready for reuse, so the two must change together.
 */
#include "game/go_stone_pool.h"

#include "game/go_button.h"

GoButton* GoStonePool::Acquire(int column, int row, int board_size, bool white, QWidget* parent) {
  fresh_ = nullptr;
  if (!free_.empty()) {
    GoButton* stone = free_.back();
    free_.pop_back();
    in_use_[stone] = true;
    stone->Reset(column, row, board_size, white);
    return stone;
  }
  auto* stone = new GoButton(column, row, board_size, white, parent);
  in_use_[stone] = true;
  fresh_ = stone;
  return stone;
}

bool GoStonePool::Release(QWidget* widget) {
  auto it = in_use_.find(widget);
  if (it == in_use_.end()) return false;
  // Only a stone still in use is pushed, so a second Release returns true without listing it
  // twice.
  if (it->second) free_.push_back(static_cast<GoButton*>(widget));
  it->second = false;
  return true;
}

void GoStonePool::Clear() {
  for (auto& entry : in_use_) delete entry.first;
  in_use_.clear();
  free_.clear();
  fresh_ = nullptr;
}
