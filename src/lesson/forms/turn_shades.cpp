/*
 * Creates the hidden overlay frames and switches a pair so that the waiting side is darkened; for
 * side 0 or 1, Show needs both pointers non-null.
 */
#include "lesson/forms/turn_shades.h"

#include <QFrame>

namespace turn_shades {

QFrame* Make(QWidget* parent, const char* object_name, int width, int height, int x, int y) {
  auto* shade = new QFrame(parent);
  shade->setObjectName(object_name);
  shade->setFixedSize(width, height);
  shade->move(x, y);
  shade->hide();
  return shade;
}

void Show(QFrame* white, QFrame* black, int side_to_move) {
  if (side_to_move != 0 && side_to_move != 1) return;
  white->setVisible(side_to_move == 0);
  black->setVisible(side_to_move == 1);
}

}  // namespace turn_shades
