#pragma once

#include <functional>

class QPushButton;

// The six move-navigation buttons under the Go basket panel and the chess basket, and the
// question both ask before they report a step: can the lesson's current board move that
// way? Steps are (direction 1 back or 0 forward, count 1, 5, or -1 for the first or last
// move).
namespace board_step {

enum class Button { kBackFirst, kBackFive, kBackOne, kForwardOne, kForwardFive, kForwardLast };

// Gives the buttons their style-sheet names and sizes; the buttons stay enabled for good.
void StyleButtons(QPushButton* first, QPushButton* back5, QPushButton* back1, QPushButton* forward1,
                  QPushButton* forward5, QPushButton* last);

// The step the button asks for, when the current board of the board command store can move
// that way; false (nothing to report) otherwise.
bool Request(Button button, int* direction, int* count);

// Replaces the board command store's answer (direction 1 back, 0 forward) in tests; an
// empty function restores it.
void SetStepQueryForTesting(std::function<bool(int direction)> query);

}  // namespace board_step
