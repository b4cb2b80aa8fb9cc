#pragma once

#include <QColor>
#include <QMetaType>

#include <cstdint>
#include <list>

// The whiteboard operations a received drawing command turns into.
enum DrawOpKind : int32_t {
  kDrawOpNone = 0,
  kDrawPenBegin = 1,     // a pen stroke begins at the point
  kDrawPenMove = 2,      // the current pen stroke continues to the point
  kDrawPenEnd = 3,       // the current pen stroke ends at the point
  kDrawUndo = 4,         // the side's last stroke is undone
  kDrawClear = 5,        // every stroke of the side is cleared
  kDrawPenColour = 6,    // the side's pen takes `colour`
  kDrawEraserBegin = 7,  // an eraser stroke begins at the point
  kDrawEraserMove = 8,   // the eraser stroke continues to the point
  kDrawEraserEnd = 9,    // the eraser stroke ends at the point
};

// One whiteboard drawing operation. A list of them holds one side's operations in the
// order they arrived; the signal that carries the list says which side. Positions are
// fractions of the drawing layer (0 left/top, 1 right/bottom), so a list draws the same
// figure at any layer size. Producers set kind and, by kind, either the point (1-3, 7-9)
// or the colour (6), and leave the rest as constructed: (0, 0) and an invalid colour.
struct DrawOpInfo {
  int32_t kind = kDrawOpNone;
  double x = 0;
  double y = 0;
  QColor colour;
};

using DrawOpList = std::list<DrawOpInfo>;

Q_DECLARE_METATYPE(DrawOpInfo)
Q_DECLARE_METATYPE(DrawOpList)
