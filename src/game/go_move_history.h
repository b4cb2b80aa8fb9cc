#pragma once

#include "game/change_record.h"
#include "game/grid_point.h"

#include <deque>
#include <vector>

namespace game {

// What one applied operation did, as far as turn order and ko need it.
struct GoMoveSummary {
  int32_t colour = -1;  // the placed stone's colour; -1 when none was placed
  GridPoint point;      // where it was placed
  int32_t capturedColour = -1;
  std::vector<GridPoint> captured;  // in the order of the change record
};

GoMoveSummary MakeMoveSummary(const ChangeRecord& record);

// One summary per applied operation, oldest first. Not an undo log: the rules read only
// the newest summary.
class GoMoveHistory {
 public:
  void PushBack(GoMoveSummary&& summary);
  void Append(const ChangeRecord& record) { PushBack(MakeMoveSummary(record)); }
  // -1 when empty.
  int32_t LastColour() const;
  // Empty (and the out untouched) when the history is empty.
  std::vector<GridPoint> LastCaptured(int32_t* captured_colour = nullptr) const;
  void Clear() { summaries_.clear(); }
  size_t size() const { return summaries_.size(); }

 private:
  std::deque<GoMoveSummary> summaries_;
};

}  // namespace game
