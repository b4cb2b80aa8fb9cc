/*
 * Condenses a change record into a summary of the stone placed and the stones captured, and
 * answers questions about the latest summary stored.
 */
#include "game/go_move_history.h"

#include <utility>

namespace game {

GoMoveSummary MakeMoveSummary(const ChangeRecord& record) {
  GoMoveSummary s;
  for (const ChangeEntry& e : record.changes) {
    if (e.kind == Place) {
      s.colour = e.after;
      s.point = e.at;
    } else if (e.kind == Change && e.after == -1 && e.before != -1) {
      // Only a point going from a colour to -1 counts as captured.
      s.capturedColour = e.before;
      s.captured.push_back(e.at);
    }
  }
  return s;
}

void GoMoveHistory::PushBack(GoMoveSummary&& summary) {
  summaries_.push_back(std::move(summary));
  summary = GoMoveSummary();
}

int32_t GoMoveHistory::LastColour() const {
  return summaries_.empty() ? -1 : summaries_.back().colour;
}

std::vector<GridPoint> GoMoveHistory::LastCaptured(int32_t* captured_colour) const {
  // With no moves, captured_colour is left untouched.
  if (summaries_.empty()) return {};
  if (captured_colour) *captured_colour = summaries_.back().capturedColour;
  return summaries_.back().captured;
}

}  // namespace game
