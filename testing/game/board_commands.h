#pragma once

// A lesson command with its code and six parameters, for tests and benchmarks that feed
// boards and rule objects.

#include "common/lesson_records.h"

namespace kmvtest {

inline ChessCmdInfo MakeCommand(int code, int p1 = 0, int p2 = 0, int p3 = 0, int p4 = 0,
                                int p5 = 0, int p6 = 0) {
  ChessCmdInfo c;
  c.code = code;
  c.param1 = p1;
  c.param2 = p2;
  c.param3 = p3;
  c.param4 = p4;
  c.param5 = p5;
  c.param6 = p6;
  return c;
}

}  // namespace kmvtest
