// The SGF property table, shared by the parser and the check pass.
#pragma once

#include <cstdint>

enum class SgfCheck : uint8_t {
  Text, PointOrPass, PointList, Number, Real, Colour, Double, None, PointPair, Figure, Label,
  GameInfoText,
};

enum class SgfHandler : uint8_t {
  None, Move, AddStones, Root, GameInfo, LLabels, MMarks, Markup, Annotation, View,
};

struct SgfPropertyDef {
  const char* ident;
  uint8_t priority;
  uint8_t formats;  // bit n-1: defined in FF[n]
  SgfCheck check;
  SgfHandler handler;
  uint16_t flags;
  uint16_t data;
};

extern const SgfPropertyDef kSgfPropertyTable[86];
