#pragma once

#include "game/grid_point.h"

#include <cstdint>
#include <string>
#include <vector>

namespace game {

enum ChangeKind : int32_t {
  Place = 1,   // onto the board from the bowl or basket
  Move = 2,    // from one point to another
  Remove = 3,  // off the board into the bowl or basket
  Change = 4,  // a point's content changed: a capture (after -1) or an arrival (before -1)
};

// One change of one point. before and after are Go colours or chess piece codes; -1 empty.
struct ChangeEntry {
  GridPoint to;
  GridPoint at;
  int32_t before = -1;
  int32_t after = -1;
  int32_t kind = 0;

  bool operator==(const ChangeEntry& o) const {
    return to == o.to && at == o.at && before == o.before && after == o.after &&
           kind == o.kind;
  }
};

// The result of one board operation of either rule model; the boards apply the entries
// in order. A refusal has ok false and the rule's message text (never its number); an
// operation that asked for nothing has ok false and an empty error.
struct ChangeRecord {
  std::vector<ChangeEntry> changes;
  bool ok = false;
  std::string error;
};

// The position of a text in a rule model's message table.
using RuleError = int32_t;

}  // namespace game
