#pragma once
#include <QColor>
#include <cstdint>
struct DrawOpInfo {
  int32_t kind = 0;
  double x = 0;
  double y = 0;
  QColor colour;
};
