#pragma once

#include <cstddef>
#include <unordered_map>
#include <vector>

class GoButton;
class QWidget;

// Reuses stone widgets so that placing and capturing creates no widgets once the pool
// holds as many as were ever shown at once. UI thread only, no lock.
class GoStonePool {
 public:
  // A free pooled stone re-initialised for the point, or a new one (parent: the form).
  GoButton* Acquire(int column, int row, int board_size, bool white, QWidget* parent);
  // False when the widget is not pooled; the caller then deletes it later.
  bool Release(QWidget* widget);
  // Deletes every pooled stone.
  void Clear();
  size_t size() const { return in_use_.size(); }
  // A stone taken for the first time: the form connects it then, once.
  bool IsNew(GoButton* stone) const { return fresh_ == stone; }

 private:
  std::unordered_map<QWidget*, bool> in_use_;  // every key is a GoButton
  // The stones released and not taken again, each once: a placement takes one without
  // looking through every stone of the board.
  std::vector<GoButton*> free_;
  GoButton* fresh_ = nullptr;
};
