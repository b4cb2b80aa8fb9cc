#pragma once

class QFrame;
class QWidget;

// The two baskets darken the stones or pieces of the side that is not to move with two
// frames laid over them outside any layout (side to move: 0 black, 1 white).
namespace turn_shades {

// A hidden shade of the style-sheet name and size at (x, y) of the parent.
QFrame* Make(QWidget* parent, const char* object_name, int width, int height, int x, int y);

// Side 0 shows the white shade and hides the black one, side 1 the reverse; any other
// value leaves both as they are.
void Show(QFrame* white, QFrame* black, int side_to_move);

}  // namespace turn_shades
