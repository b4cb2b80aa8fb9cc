/*
 * Lays out the piece tray beside the chess board and turns mouse input on it into signals for the
 * board. A press finds a cell and offers its piece, moves with the left button held report a drag,
 * and the release ends it; the pressed cell and the drag's kind and team carry the state between
 * these events. SetEducationMode switches between teaching and duel, and in a duel the mouse
 * handlers return at once. The navigation buttons all pass through Step, which reports a move only
 * when the board can make it.
 */
#include "lesson/forms/chess_basket_form_ex.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>

#include "game/chess_button.h"
#include "lesson/forms/custom_chess_form_ex.h"
#include "lesson/forms/fight_info_form_ex.h"
#include "lesson/forms/lesson_form_resources.h"
#include "lesson/forms/turn_shades.h"
#include "ui_chess_basket_form.h"

namespace {

// The entry {8, 1, 2, 2, 1} is kind 8 of team 1 with count 2, placed at row 2, column 1. Team 2
// takes rows 0 and 1 and team 1 rows 2 and 3, which puts black above white.
struct CellPlace {
  int kind, team, count, row, column;
};

// Grid places of the cells, listed in the order the cell search tries them.
constexpr CellPlace kCells[] = {
    {8, 1, 2, 2, 1},  {10, 1, 2, 2, 2}, {12, 1, 2, 3, 0}, {14, 1, 1, 3, 1}, {15, 1, 1, 3, 2}, {0, 1, 8, 2, 0},
    {8, 2, 2, 0, 1},  {10, 2, 2, 0, 2}, {12, 2, 2, 1, 0}, {14, 2, 1, 1, 1}, {15, 2, 1, 1, 2}, {0, 2, 8, 0, 0},
};

}  // namespace

ChessBasketFormEx::ChessBasketFormEx(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::ChessBasketForm>()) {
  InitLessonFormResources();
  setWindowFlags(Qt::FramelessWindowHint);
  ui_->setupUi(this);
  // The form's grid becomes the tray's own layout (QWidget::setLayout takes it, with its
  // widgets, from the form's holder widget, which stays behind empty).
  setLayout(ui_->main_layout);
  ui_->gridLayoutWidget->hide();

  ui_->lb_title->setObjectName("lb_text_9");
  ui_->lb_title->setText(QStringLiteral("教学模式"));
  ui_->frame_record->setObjectName("fr_27");
  ui_->frame_record->setFixedSize(184, 68);
  ui_->frame_record->hide();
  board_step::StyleButtons(ui_->btn_first, ui_->btn_back_5, ui_->btn_back_1, ui_->btn_foward_1,
                           ui_->btn_foward_5, ui_->btn_last);

  for (const CellPlace& place : kCells) {
    // The cells are children of the inner frame, so their positions are relative to it.
    // GetPieceCellPos and CellAt add the frame's offset to work in tray coordinates.
    auto* cell = new CustomChessFormEx(place.kind, place.team, place.count, ui_->frame);
    cell->setFixedSize(62, 62);
    ui_->chess_fomrs_layout->addWidget(cell, place.row, place.column);
    cells_.push_back(cell);
  }

  upper_player_ = new FightInfoFormEx(FightInfo(), this);
  lower_player_ = new FightInfoFormEx(FightInfo(), this);
  ui_->top_layout->addWidget(upper_player_);
  ui_->bottom_layout->addWidget(lower_player_);

  white_shade_ = turn_shades::Make(this, "fr_19", 188, 125, 13, 219);
  black_shade_ = turn_shades::Make(this, "fr_19", 188, 125, 13, 93);

  selection_ = new ChessButton(this);
  selection_->setFixedSize(66, 84);
  selection_->hide();
  selection_->raise();

  connect(ui_->btn_back_1, &QPushButton::clicked, this, &ChessBasketFormEx::SlotBtnClickBackOne);
  connect(ui_->btn_back_5, &QPushButton::clicked, this, &ChessBasketFormEx::SlotBtnClickBackFive);
  connect(ui_->btn_first, &QPushButton::clicked, this, &ChessBasketFormEx::SlotBtnClickBackFirst);
  connect(ui_->btn_foward_1, &QPushButton::clicked, this, &ChessBasketFormEx::SlotBtnClickForwardOne);
  connect(ui_->btn_foward_5, &QPushButton::clicked, this, &ChessBasketFormEx::SlotBtnClickForwardFive);
  connect(ui_->btn_last, &QPushButton::clicked, this, &ChessBasketFormEx::SlotBtnClickForwardLast);

  ResetPieceCells();
  upper_player_->hide();
  lower_player_->hide();
}

ChessBasketFormEx::~ChessBasketFormEx() = default;

// Mode 0 is teaching and mode 1 a duel; any other value only hides the selection piece. The cells'
// markers are changed directly, so pieces_hidden_ keeps its value through a change of mode.
void ChessBasketFormEx::SetEducationMode(int mode, int /*op*/, int side_to_move) {
  if (mode == 0) {
    ui_->lb_title->setText(QStringLiteral("教学模式"));
    upper_player_->hide();
    lower_player_->hide();
    ui_->frame_record->hide();
    white_shade_->hide();
    black_shade_->hide();
    duel_ = false;
    SetCellMarkers(true);
  } else if (mode == 1) {
    ui_->lb_title->setText(QStringLiteral("对弈模式"));
    upper_player_->show();
    lower_player_->show();
    duel_ = true;
    SetCellMarkers(false);
    // The shades are set on entering a duel for the side to move; teaching mode hides both.
    SetTurnFrame(side_to_move);
  }
  selection_->hide();
}

void ChessBasketFormEx::SetTurnFrame(int side_to_move) {
  turn_shades::Show(white_shade_, black_shade_, side_to_move);
}

void ChessBasketFormEx::SetFightInfo(const std::string& white_name, const std::string& white_head,
                                     const std::string& black_name, const std::string& black_head) {
  upper_player_->SetFightInfo(MakeFightInfo(black_name, black_head));
  lower_player_->SetFightInfo(MakeFightInfo(white_name, white_head));
}

void ChessBasketFormEx::SetPiecesHidden(bool hidden) {
  pieces_hidden_ = hidden;
  SetCellMarkers(hidden);
}

void ChessBasketFormEx::SetCellMarkers(bool hidden) {
  // The flag speaks of the disabled marker being hidden, so true makes the cells look enabled.
  for (CustomChessFormEx* cell : cells_) cell->SetPieceEnabled(hidden);
}

CustomChessFormEx* ChessBasketFormEx::Cell(int kind, int team) const {
  // Each pair of kind and team occurs once in the cell table, so the first match is the only one.
  for (CustomChessFormEx* cell : cells_)
    if (cell->kind() == kind && cell->team() == team) return cell;
  return nullptr;
}

QPoint ChessBasketFormEx::GetPieceCellPos(int kind, int team) const {
  const CustomChessFormEx* cell = Cell(kind, team);
  if (!cell) return QPoint(-1, -1);
  return ui_->frame->pos() + cell->pos();
}

void ChessBasketFormEx::ResetPieceCells() {
  for (CustomChessFormEx* cell : cells_) {
    cell->SetCount(0);
    cell->SetEmpty(true);
  }
}

CustomChessFormEx* ChessBasketFormEx::CellAt(int x, int y) const {
  const QPoint frame = ui_->frame->pos();
  for (CustomChessFormEx* cell : cells_) {
    const QRect r = cell->geometry().translated(frame);
    // The left and top tests are strict, while the far edges are inclusive of the last pixel. A
    // cell at left 10 with width 62 accepts x from 11 to 71.
    if (r.left() < x && x < r.left() + r.width() && r.top() < y && y < r.top() + r.height()) return cell;
  }
  return nullptr;
}

void ChessBasketFormEx::changeChessNumber(int kind, int team, int number) {
  if (CustomChessFormEx* cell = Cell(kind, team)) cell->SetCount(number);
}

void ChessBasketFormEx::onSetBasketSelected(bool selected, int team, int kind) {
  if (!selected) {
    selection_->hide();
    return;
  }
  // Kind and colour have to be set before the images are reloaded for them.
  selection_->kind = kind;
  selection_->colour = team;
  selection_->ReloadPieceImages();
  selection_->SetState(5);
  // The selection piece is 66 by 84 and a cell 62 by 62. Moving it 2 left and 11 up centres it on
  // the cell, since (66 - 62) / 2 = 2 and (84 - 62) / 2 = 11.
  selection_->move(GetPieceCellPos(kind, team) + QPoint(-2, -11));
  selection_->show();
  selection_->raise();
}

void ChessBasketFormEx::mousePressEvent(QMouseEvent* event) {
  // Returning here leaves the event accepted, so it goes no further. The normal path ends in the
  // QWidget handler, which ignores the event and lets the parent have it.
  if (IgnoresMouse()) return;
  // Raising the flag after the signal makes this a single request: further presses stay quiet
  // until the flag is cleared again.
  if (!pieces_hidden_) {
    emit SignalResetShouhuaOrErase();
    pieces_hidden_ = true;
  }
  pressed_cell_ = nullptr;
  // The comparison is exact, so a press made while another button is also down selects nothing.
  if (event->buttons() == Qt::LeftButton) {
    if (const CustomChessFormEx* cell = CellAt(event->x(), event->y())) {
      pressed_cell_ = cell;
      // The order here is team, kind, whereas chessMoved sends kind, team; both are plain ints, so
      // the compiler will not catch a swap.
      emit basketIsClicked(cell->team(), cell->kind());
    }
  }
  QWidget::mousePressEvent(event);
}

void ChessBasketFormEx::mouseMoveEvent(QMouseEvent* event) {
  if (IgnoresMouse()) return;
  if (event->buttons() == Qt::LeftButton) {
    selection_->hide();
    // Minus one stands for no drag, because kind 0 is a real piece, the pawn.
    bool dragging = drag_kind_ != -1 && drag_team_ != -1;
    if (!dragging) {
      // The piece pressed is the one carried, however far the first move lands from it.
      const CustomChessFormEx* cell =
          pressed_cell_ ? pressed_cell_ : CellAt(event->x(), event->y());
      if (cell) {
        drag_kind_ = cell->kind();
        drag_team_ = cell->team();
        dragging = true;
      }
    }
    // With dragging disallowed the drag is still remembered and only its moves go unreported.
    if (dragging && drag_allowed_) emit chessMoved(drag_kind_, drag_team_, event->x(), event->y());
  }
  QWidget::mouseMoveEvent(event);
}

void ChessBasketFormEx::mouseReleaseEvent(QMouseEvent* event) {
  if (IgnoresMouse()) return;
  pressed_cell_ = nullptr;
  if (drag_kind_ != -1 && drag_team_ != -1) {
    // The drag is cleared before the signal, so a slot that runs on it already finds the tray
    // idle. Dragging is allowed again here too, which limits a ban to the drag in progress.
    drag_kind_ = -1;
    drag_team_ = -1;
    drag_allowed_ = true;
    emit chessMoveEnd(event->x(), event->y());
  }
  QWidget::mouseReleaseEvent(event);
}

void ChessBasketFormEx::Step(board_step::Button button) {
  int direction = 0;
  int count = 0;
  if (board_step::Request(button, &direction, &count)) emit SignalChessMoveBackForward(direction, count);
}
