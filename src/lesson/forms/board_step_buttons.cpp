/*
 * Sets up the six navigation buttons and translates each one into a direction and a count. A step
 * is granted by the test query if one is installed, otherwise by the board command store, which is
 * asked afresh on every request.
 */
#include "lesson/forms/board_step_buttons.h"

#include <QPushButton>

#include "command/chess_command_manager.h"

namespace board_step {
namespace {

// Returns a reference to one function-local object, so the setter for tests and CanStep share the
// same query. It starts empty, which leaves the store in charge.
std::function<bool(int)>& TestQuery() {
  static std::function<bool(int)> query;
  return query;
}

bool CanStep(int direction) {
  if (TestQuery()) return TestQuery()(direction);
  const ChessCommandManager* store = ChessCommandManager::GetInstance();
  return direction == 1 ? store->CanStepBack() : store->CanStepForward();
}

}  // namespace

void StyleButtons(QPushButton* first, QPushButton* back5, QPushButton* back1, QPushButton* forward1,
                  QPushButton* forward5, QPushButton* last) {
  const struct {
    QPushButton* button;
    const char* name;
    int width;
  } table[] = {{first, "btn_back_first", 31},     {back5, "btn_back_five", 31},
               {back1, "btn_back_one", 31},       {forward1, "btn_forward_one", 31},
               {forward5, "btn_forward_five", 31}, {last, "btn_forward_last", 29}};
  for (const auto& row : table) {
    row.button->setObjectName(row.name);
    row.button->setFixedSize(row.width, 33);
    row.button->setCursor(Qt::PointingHandCursor);
  }
}

bool Request(Button button, int* direction, int* count) {
  switch (button) {
    case Button::kBackFirst: *direction = 1, *count = -1; break;
    case Button::kBackFive: *direction = 1, *count = 5; break;
    case Button::kBackOne: *direction = 1, *count = 1; break;
    case Button::kForwardOne: *direction = 0, *count = 1; break;
    case Button::kForwardFive: *direction = 0, *count = 5; break;
    case Button::kForwardLast: *direction = 0, *count = -1; break;
  }
  // Both outputs are already written when this returns false. Only the direction is checked:
  // kBackFive yields direction 1 and count 5, but the answer says nothing about whether five moves
  // remain.
  return CanStep(*direction);
}

void SetStepQueryForTesting(std::function<bool(int direction)> query) { TestQuery() = std::move(query); }

}  // namespace board_step
