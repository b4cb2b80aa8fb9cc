#pragma once

#include "channel/draw_op_info.h"

namespace cwtest {

// A received drawing record of a kind at a point (fractions of the layer).
inline DrawOpInfo Op(int kind, double x = 0, double y = 0) {
  DrawOpInfo op;
  op.kind = kind;
  op.x = x;
  op.y = y;
  return op;
}

}  // namespace cwtest
