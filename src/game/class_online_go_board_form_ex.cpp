/*
 * Draws a Go board as a widget and manages the stones on it. The grid is painted into the
 * background picture, while coordinates, star points, indicators and stones are child widgets
 * placed from one shared table of grid points. That table is also the record of which stone stands
 * where, so code that removes a stone must clear its slot too. Stones are borrowed from a pool and
 * handed back when they leave the board. Stacking matters throughout: stones lie under the
 * coordinates, and the mark layer lies above everything. The rules live in a separate object that
 * the form creates and registers.
 */
#include "game/class_online_go_board_form_ex.h"

#include "game/game_resources.h"
#include "game/board_click_timer.h"
#include "game/board_record_hooks.h"
#include "game/go_button.h"
#include "game/go_rule_registry.h"
#include "ui/clock_timer.h"
#include "nim/manager/ring.h"
#include "game/ui_go_operational_layer.h"
#include "game/board_notation.h"

#include "ui_go_board_form.h"

#include <QLabel>
#include <QPainter>

// ---- construction ----

void ClassOnlineGoBoardFormEx::InitCommon(int board_size, const QString& background_path,
                                          const QString& star_path) {
  game::InitGameResources();
  // The form shares ownership of this rule object with whatever holds the registered pointer; the
  // destructor takes it out of the registry again.
  rules_ = std::make_shared<game::GoRuleWrapper>(board_size, false, false);
  game::RegisterGoRule(rules_);
  background_path_ = background_path;
  star_image_path_ = star_path;
  board_size_ = board_size;
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  ui_ = new Ui::GoBoardForm;
  if (objectName().isEmpty()) setObjectName(QStringLiteral("GoBoardForm"));
  ui_->setupUi(this);
}

// The timer must exist before InitLessonBoard runs, because its timeout is connected there.
ClassOnlineGoBoardFormEx::ClassOnlineGoBoardFormEx(int board_size, const QString& background_path,
                                                   const QString& star_path,
                                                   const GoBoardGeometry& geometry,
                                                   QWidget* parent)
    : QWidget(parent), geometry_(geometry) {
  click_timer_ = new game::BoardClickTimer(kClickIntervalMs, this);
  press_time_ = nbase::TimeTicks::Now();
  InitCommon(board_size, background_path, star_path);
  InitLessonBoard();
}

// The order matters: drawing the background computes the cell size, the grid points are derived
// from that, and the star points read their centres from the grid points.
void ClassOnlineGoBoardFormEx::InitLessonBoard() {
  ring_ = std::make_unique<nim_comp::Ring>();
  ring_->Init(parentWidget());
  DrawBoardBackground();
  setMouseTracking(true);
  CreateRuler();
  ComputeGridPoints();
  AddStarPoints();
  CreateIndicators();
  connect(this, &ClassOnlineGoBoardFormEx::OnNotifyStopMovie, this,
          &ClassOnlineGoBoardFormEx::OnReceiveStopMovie);
  connect(this, &ClassOnlineGoBoardFormEx::OnNotifyMoveStopMovie, this,
          &ClassOnlineGoBoardFormEx::OnReceiveStopMoveMovie);
  connect(click_timer_, &game::BoardClickTimer::timeout, this,
          &ClassOnlineGoBoardFormEx::OnDoubleMouseClickedInvalid);
}

// Builds a board for a finished record: the given stones are added in list order and numbered from
// 1. No ruler, indicators, ring or click timer is created. A null stone is skipped without using
// up a number.
ClassOnlineGoBoardFormEx::ClassOnlineGoBoardFormEx(
    int board_size, const QString& background_path, const QString& star_path, int star_size,
    int origin_x, int origin_y, int frame_length, int grid_length, int frame_width, int margin,
    const std::vector<GoButton*>& stones, bool big_stones, QWidget* parent)
    : QWidget(parent) {
  geometry_.starSize = star_size;
  geometry_.originX = origin_x;
  geometry_.originY = origin_y;
  geometry_.frameLength = frame_length;
  geometry_.gridLength = grid_length;
  geometry_.frameWidth = frame_width;
  geometry_.lineWidth = 1;
  geometry_.spare = 12;
  geometry_.margin = margin;
  big_record_stones_ = big_stones;
  boardEnabled = true;
  InitCommon(board_size, background_path, star_path);
  DrawBoardBackground();
  setMouseTracking(true);
  ComputeCellSize();
  ComputeGridPoints();
  AddStarPoints();
  record_stones_ = stones;
  int k = 1;
  for (GoButton* stone : record_stones_) {
    if (!stone) continue;
    AddRecordStone(stone, k++);
  }
}

ClassOnlineGoBoardFormEx::~ClassOnlineGoBoardFormEx() {
  // Another board may have registered its own rules since; those must stay in place.
  if (game::RegisteredGoRule() == rules_) game::RegisterGoRule(nullptr);
  delete click_timer_;
  click_timer_ = nullptr;
  if (move_movie_end_) move_movie_end_->Stop();
  for (int i = 0; i < 20; ++i)
    for (int j = 0; j < 20; ++j) {
      // Stones go back before pool_.Clear() at the end, and the slots are emptied so that no
      // pointer to a released stone remains.
      if (grid_points_[i][j].stone) ReleaseStone(grid_points_[i][j].stone);
      grid_points_[i][j].stone = nullptr;
    }
  delete ui_;
  pool_.Clear();
}

// Gives 1 for white, 0 for black and -1 for an empty or invalid point.
int32_t ClassOnlineGoBoardFormEx::GoStoneColourAt(int32_t column, int32_t row) const {
  GoButton* stone = StoneAtPoint(column, row);
  if (!stone) return -1;
  return stone->IsWhite() ? 1 : 0;
}

// Fills n * n values column by column. The caller's n may exceed the board: with n 19 on a 9 line
// board, column 9 starts at out[171] and reads as -1.
void ClassOnlineGoBoardFormEx::GoStoneColours(int32_t n, int32_t* out) const {
  for (int32_t c = 0; c < n; ++c)
    for (int32_t r = 0; r < n; ++r) {
      const bool on_board = c < board_size_ && r < board_size_ && c < 20 && r < 20;
      const GoButton* stone = on_board ? grid_points_[c][r].stone : nullptr;
      out[c * n + r] = !stone ? -1 : stone->IsWhite() ? 1 : 0;
    }
}

bool ClassOnlineGoBoardFormEx::IsValidPoint(int column, int row) const {
  // The fixed limit of 20 protects the grid table even if the board size were larger.
  return column >= 0 && row >= 0 && column < board_size_ && row < board_size_ &&
         column < 20 && row < 20;
}

GoButton* ClassOnlineGoBoardFormEx::StoneAtPoint(int column, int row) const {
  if (!IsValidPoint(column, row)) return nullptr;
  return grid_points_[column][row].stone;
}

// Checks the table's bounds, not the board size, so a point beyond the last line still has a
// centre. Outside the table the result is (0, 0).
QPoint ClassOnlineGoBoardFormEx::GridCentre(int column, int row) const {
  if (column < 0 || row < 0 || column >= 20 || row >= 20) return QPoint();
  return QPoint(grid_points_[column][row].x, grid_points_[column][row].y);
}

// ---- options ----

void ClassOnlineGoBoardFormEx::SetBoardSize(int size, int origin_x, int origin_y,
                                            bool rule_mode) {
  // Marks, labels and stones of the old size must go before the new board is built, since
  // ComputeGridPoints empties the slots without releasing what they hold. The position is lost.
  ClearLayerMarks();
  rules_->SetBoardSize(size, rule_mode, false);
  DeleteLabelsAndStones();
  geometry_.originX = origin_x;
  geometry_.originY = origin_y;
  selected_point_ = QPoint(kNoPoint, kNoPoint);
  moving_point_[0] = moving_point_[1] = kNoPoint;
  last_move_number_ = 0;
  board_size_ = size;
  next_white_ = false;
  DrawBoardBackground();
  CreateRuler();
  ComputeGridPoints();
  AddStarPoints();
  CreateIndicators();
  // New ruler labels are created visible, so a ruler that was switched off has to be hidden again.
  OnReceiveBiaoChiState(ruler_visible_);
}

// Keeps size, origin and rule mode, but drops the stones and restarts the numbering like a change
// of size.
void ClassOnlineGoBoardFormEx::RebuildBoard() {
  SetBoardSize(board_size_, geometry_.originX, geometry_.originY, rules_->IsRuleMode());
}

void ClassOnlineGoBoardFormEx::SetOperationForbidden(bool forbidden) {
  operation_forbidden_ = forbidden;
  for (GoButton* stone : ChildStones()) stone->SetOperationForbidden(forbidden);
}

void ClassOnlineGoBoardFormEx::SetShowNum(bool show) {
  if (show == show_numbers_) return;
  show_numbers_ = show;
  // Updates the stones now on the board; numbered stones added later take the setting in AddStone.
  for (int i = 0; i < 20; ++i)
    for (int j = 0; j < 20; ++j)
      if (grid_points_[i][j].stone) grid_points_[i][j].stone->SetShowNum(show);
}

void ClassOnlineGoBoardFormEx::SetShowLastRed(bool show) {
  if (show == show_last_red_) return;
  show_last_red_ = show;
  for (int i = 0; i < 20; ++i) {
    for (int j = 0; j < 20; ++j) {
      GoButton* stone = grid_points_[i][j].stone;
      if (!stone) continue;
      if (!show) {
        stone->SetShowLastRed(false);
      } else if (stone->GetNumber() != 0 && stone->GetNumber() == last_move_number_) {
        stone->SetShowLastRed(true);
        break;  // the first such stone of the column
      }
    }
  }
}

void ClassOnlineGoBoardFormEx::SetIndicatorsVisible(bool visible) {
  if (row_indicator_) row_indicator_->setVisible(visible);
  if (column_indicator_) column_indicator_->setVisible(visible);
}

void ClassOnlineGoBoardFormEx::SetAutoTake(bool on) { rules_->SetAutoTake(on); }
bool ClassOnlineGoBoardFormEx::IsAutoTake() const {
  // The rule object may have no current position, which counts as auto take being off.
  return rules_->current() && rules_->current()->autoCapture;
}
bool ClassOnlineGoBoardFormEx::IsRuleMode() const { return rules_->IsRuleMode(); }
bool ClassOnlineGoBoardFormEx::IsWhiteToMove() const { return rules_->IsWhiteToMove(); }

void ClassOnlineGoBoardFormEx::ShowAllStones() {
  for (int i = 0; i < 20; ++i)
    for (int j = 0; j < 20; ++j)
      if (grid_points_[i][j].stone && grid_points_[i][j].stone->isHidden())
        grid_points_[i][j].stone->show();
}

void ClassOnlineGoBoardFormEx::SetStonesInMovie(bool in_movie) {
  for (GoButton* stone : ChildStones()) stone->SetInMovie(in_movie);
}

// Runs twice for every stone operation over every label, ruler chip and stone of the board:
// the exact class is compared (no class derives from GoButton) instead of walking each
// child's class chain.
std::vector<GoButton*> ClassOnlineGoBoardFormEx::ChildStones() const {
  const QObjectList& list = children();
  std::vector<GoButton*> stones;
  stones.reserve(static_cast<size_t>(list.size()));
  for (QObject* child : list) {
    if (child->metaObject() == &GoButton::staticMetaObject)
      stones.push_back(static_cast<GoButton*>(child));
  }
  return stones;
}

// ---- stones ----

void ClassOnlineGoBoardFormEx::ConnectStone(GoButton* stone) {
  connect(stone, &GoButton::OnNotifyButtonPress, this, &ClassOnlineGoBoardFormEx::OnReceiveBtnPress);
  connect(stone, &GoButton::OnNotifyButtonMove, this, &ClassOnlineGoBoardFormEx::OnReceiveBtnMove);
  connect(stone, &GoButton::OnRemoveButton, this, &ClassOnlineGoBoardFormEx::OnReceiveRemoveBtn);
  connect(stone, &GoButton::OnNotifyButtonRelease, this,
          &ClassOnlineGoBoardFormEx::OnReceiveBtnRelease);
}

// Colour 0 is black, anything else white. A quiet stone gets no last mark and leaves the others
// alone; a numbered one advances the move count. The result is null for a point off the board or
// when the pool gives no stone.
GoButton* ClassOnlineGoBoardFormEx::AddStone(int colour, const QPoint& point, bool quiet,
                                             bool numbered) {
  const int i = point.x(), j = point.y();
  // Coordinates come from peers and stored lists: both bounds are checked.
  if (!IsValidPoint(i, j)) return nullptr;
  // The previous stone goes back to the pool first, so a point never holds two and that stone can
  // be reused at once.
  ReleaseSlot(i, j);
  GoButton* stone = pool_.Acquire(i, j, board_size_, colour != 0, this);
  if (!stone) return nullptr;
  // A pooled stone is connected once, when it is first made.
  if (pool_.IsNew(stone)) ConnectStone(stone);
  // Sized and put on its point before it is stacked and shown: restacked or shown where
  // it was made or where the pool left it, it would repaint that place of the board too.
  stone->SetState(quiet ? 0 : 2);
  stone->MoveToPoint(grid_points_[i][j].x, grid_points_[i][j].y);
  // Edge stones reach under the coordinates (on 9 lines they cover them whole): the
  // ruler stays on top, on its own light chips.
  RaiseStoneUnderRuler(stone);
  if (numbered) {
    stone->SetShowNum(show_numbers_);
    stone->SetShowLastRed(show_last_red_);
    // The count starts from 0 after ClearStones or a change of size, so the first numbered stone
    // becomes 1.
    ++last_move_number_;
    stone->SetNumber(last_move_number_);
  }
  if (!quiet) {
    // The old marks are hidden before the new stone gets its own, so the last mark stays on one
    // stone.
    HideAllLastMarks();
    stone->UpdateLastMark();
    ClearSelectedStoneState();
  }
  // Entered after ClearSelectedStoneState on purpose of order: that call resets stones in state 2
  // found in the slots, and the new stone has just been given state 2.
  grid_points_[i][j].stone = stone;
  stone->show();
  // The new stone may have been raised above the mark layer, so the layer goes back on top.
  if (layer_) layer_->raise();
  return stone;
}

GoButton* ClassOnlineGoBoardFormEx::AddStoneAt(int colour, int column, int row) {
  return AddStone(colour, QPoint(column, row), false, true);
}

// Hides the stone at once, since deleteLater takes effect only when control returns to the event
// loop. A stone the pool does not accept is deleted that way.
void ClassOnlineGoBoardFormEx::ReleaseStone(GoButton* stone) {
  if (!stone) return;
  stone->hide();
  if (!pool_.Release(stone)) stone->deleteLater();
}

void ClassOnlineGoBoardFormEx::ReleaseSlot(int column, int row) {
  if (!IsValidPoint(column, row)) return;
  // A reference to the slot's pointer, so setting it to null below empties the table itself.
  GoButton*& stone = grid_points_[column][row].stone;
  ReleaseStone(stone);
  stone = nullptr;
}

// Reaches stones that are in no slot as well. The slots keep their old pointers, so the caller has
// to clear them.
void ClassOnlineGoBoardFormEx::DeleteAllStones() {
  for (GoButton* stone : findChildren<GoButton*>()) ReleaseStone(stone);
}

// Without delete_all the stones stay where they are and only marks, move count and moving point
// are reset.
void ClassOnlineGoBoardFormEx::ClearStones(bool delete_all) {
  ClearLayerMarks();
  last_move_number_ = 0;
  if (IsValidPoint(selected_point_.x(), selected_point_.y())) pending_hide_moving_stone_ = true;
  if (delete_all) {
    DeleteAllStones();
    for (auto& column : grid_points_)
      for (GridSlot& slot : column) slot.stone = nullptr;
  }
  moving_point_[0] = moving_point_[1] = kNoPoint;
}

void ClassOnlineGoBoardFormEx::HideAllLastMarks() {
  // With the last mark switched off there is nothing to hide, which saves a pass over the table.
  if (!show_last_red_) return;
  for (auto& column : grid_points_)
    for (GridSlot& slot : column)
      if (slot.stone) slot.stone->HideLastMark();
}

// State 2 is what AddStone gives a stone that is not quiet. Such stones drop to state 0 and return
// to their own position.
void ClassOnlineGoBoardFormEx::ClearSelectedStoneState() {
  for (auto& column : grid_points_)
    for (GridSlot& slot : column)
      if (slot.stone && slot.stone->GetState() == 2) {
        slot.stone->SetState(0);
        slot.stone->ReturnToPosition();
      }
}

// The arguments are a centre in pixels, not a column and row. The stone standing there keeps its
// state, the others go back to state 0 and their positions.
void ClassOnlineGoBoardFormEx::ResetOtherStones(int x, int y) {
  for (auto& column : grid_points_)
    for (GridSlot& slot : column)
      if (slot.stone && !slot.stone->IsAtCenter(x, y)) {
        slot.stone->SetState(0);
        slot.stone->ReturnToPosition();
      }
}

QPoint ClassOnlineGoBoardFormEx::FindStoneByCenter(int x, int y) const {
  for (int i = 0; i < board_size_ && i < 20; ++i)
    for (int j = 0; j < board_size_ && j < 20; ++j) {
      const GridSlot& slot = grid_points_[i][j];
      // Both the grid point and the stone's actual centre must match, so a stone dragged off its
      // point is not found.
      if (slot.stone && slot.x == x && slot.y == y && slot.stone->IsAtCenter(x, y))
        return QPoint(i, j);
    }
  return QPoint(kNoPoint, kNoPoint);
}

// ---- drawing ----

void ClassOnlineGoBoardFormEx::ComputeCellSize() {
  const int n = board_size_, l = geometry_.gridLength;
  if (n <= 1) {
    cell_size_ = 0;
    return;
  }
  // The gap between two lines without the line's own pixel, so the spacing is cell_size_ + 1. With
  // a grid length of 400, 9 lines give 391 / 8 = 48 and 19 lines give 381 / 18 + 1 = 22.
  cell_size_ = (l - n) / (n - 1) + (n == 19 ? 1 : 0);
}

void ClassOnlineGoBoardFormEx::DrawBoardBackground() {
  setAutoFillBackground(true);
  // Loaded afresh each time because DrawGrid paints into the picture; reusing it would leave the
  // lines of an earlier size.
  board_image_ = QImage(background_path_);
  if (board_image_.isNull()) {
    // A missing picture still gives a wooden board to draw on.
    board_image_ = QImage(qMax(width(), 516), qMax(height(), 518), QImage::Format_ARGB32);
    board_image_.fill(QColor(222, 178, 106));
  }
  ComputeCellSize();
  DrawGrid(board_image_);
  QPalette pal = palette();
  pal.setBrush(QPalette::All, backgroundRole(), QBrush(QPixmap::fromImage(board_image_)));
  setPalette(pal);
}

void ClassOnlineGoBoardFormEx::DrawGrid(QImage& image) {
  const int n = board_size_;
  if (n <= 1) return;
  const int c = cell_size_;
  const int x0_frame = geometry_.originX, y0_frame = geometry_.originY;
  const int m = geometry_.margin, w = geometry_.frameLength, l = geometry_.gridLength;
  // The first line must match the base in ComputeGridPoints, and the spacing too, or stones would
  // sit beside the crossings.
  const int x0 = x0_frame + m + 2, y0 = y0_frame + m + 2;
  // Position of the last line, from which the right and bottom frame edges are placed.
  const int xn = x0 + (n - 1) * (c + 1), yn = y0 + (n - 1) * (c + 1);
  const bool big = n == 19;
  QPainter painter(&image);
  QPen frame(QColor(69, 38, 18), geometry_.frameWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
  QPen line(QColor(69, 38, 18), geometry_.lineWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
  painter.setPen(frame);
  painter.drawLine(x0_frame, y0_frame, x0_frame + w + (big ? 3 : -9), y0_frame);
  painter.drawLine(x0_frame, yn + m + 2, x0_frame + w + (big ? 3 : -10), yn + m + 2);
  if (big)
    painter.drawLine(x0_frame, y0_frame + m, x0_frame, y0_frame + m + w - 2);
  else
    painter.drawLine(x0_frame, y0_frame + m - 2, x0_frame, y0_frame + m + w - 14);
  painter.drawLine(xn + m + 3, y0_frame + 2, xn + m + 3, y0_frame + w + (big ? 2 : -10));
  painter.setPen(line);
  for (int k = 0; k < n; ++k) {
    const int y = y0 + k * (c + 1);
    painter.drawLine(x0, y, x0 + l + (big ? 4 : -8), y);
    const int x = x0 + k * (c + 1);
    painter.drawLine(x, y0 + 1, x, y0 + 1 + l + (big ? 2 : -10));
  }
}

// Fills the whole 20 by 20 table whatever the board size. It forgets the stones without releasing
// them, so they must be gone beforehand.
void ClassOnlineGoBoardFormEx::ComputeGridPoints() {
  const int base_x = geometry_.originX + geometry_.margin + 2;
  const int base_y = geometry_.originY + geometry_.margin + 2;
  for (int i = 0; i < 20; ++i)
    for (int j = 0; j < 20; ++j) {
      // With base_x 30 and a cell size of 22, column 3 lies at 30 + 3 * 23 = 99.
      grid_points_[i][j].x = base_x + i * (cell_size_ + 1);
      grid_points_[i][j].y = base_y + j * (cell_size_ + 1);
      grid_points_[i][j].stone = nullptr;
    }
}

// Makes two labels, the text's shadow one pixel lower and the text on its light chip above it.
// They are stored in creation order, which RulerOnTop compares with the stacking order.
void ClassOnlineGoBoardFormEx::AddRulerLabel(int x, int y, const QString& text) {
  auto* shadow = new QLabel(text, this);
  shadow->setAlignment(Qt::AlignCenter);
  shadow->setStyleSheet(QStringLiteral(
      "QLabel{font-family:'Microsoft YaHei';font-size:12px;color:rgba(255,255,255,0.5);}"));
  shadow->setGeometry(x, y + 1, 20, 20);
  shadow->show();
  auto* label = new QLabel(text, this);
  label->setAlignment(Qt::AlignCenter);
  label->setStyleSheet(QStringLiteral(
      "QLabel{font-family:'Microsoft YaHei';font-size:12px;color:#000000;"
      "background:rgba(240,214,166,0.92);border-radius:4px;}"));
  label->setGeometry(x, y, 20, 20);
  label->show();
  ruler_labels_.push_back(shadow);
  ruler_labels_.push_back(label);
}

// Rows are numbered from the top. The offsets put the middle of the 20 pixel label within a pixel
// of its line, which lies at origin + margin + 2.
void ClassOnlineGoBoardFormEx::CreateRuler() {
  ComputeCellSize();
  const int n = board_size_, c = cell_size_, m = geometry_.margin;
  const int x0 = geometry_.originX, y0 = geometry_.originY;
  for (int k = 0; k < n; ++k) {
    const QString number = QString::number(k + 1);
    const QString letter = QString::fromStdString(GoColumnLetter(k + 1));
    if (n == 19) {
      AddRulerLabel(0, y0 - 1 + (m - 7) + k * (c + 1), number);
      AddRulerLabel(x0 - 1 + (m - 6) + k * (c + 1), 0, letter);
    } else {
      AddRulerLabel(3, y0 + (m - 9) + k * (c + 1), number);
      AddRulerLabel(x0 + (m - 7) + k * (c + 1), 3, letter);
    }
  }
}

void ClassOnlineGoBoardFormEx::AddStarPoint(int x, int y) {
  auto* star = new QLabel(this);
  star->setStyleSheet(QStringLiteral("QLabel{border-image:url(%1);}").arg(star_image_path_));
  const int s = geometry_.starSize;
  star->setGeometry(x - s / 2, y - s / 2, s, s);
  star->show();
}

// Points count from 0, so 3 is the fourth line. Sizes other than 19 and 13 use the 9 line pattern.
// The grid points must be computed first.
void ClassOnlineGoBoardFormEx::AddStarPoints() {
  std::vector<QPoint> points;
  if (board_size_ == 19) {
    for (int c : {3, 9, 15})
      for (int r : {3, 9, 15}) points.emplace_back(c, r);
  } else if (board_size_ == 13) {
    points = {{3, 3}, {3, 9}, {9, 3}, {9, 9}, {6, 6}};
  } else {
    points = {{2, 2}, {6, 2}, {2, 6}, {6, 6}, {4, 4}};
  }
  for (const QPoint& p : points) {
    const QPoint centre = GridCentre(p.x(), p.y());
    AddStarPoint(centre.x(), centre.y());
  }
}

// The indicators carry no text, which keeps ForEachRulerLabel from treating them as coordinates.
// They start hidden.
void ClassOnlineGoBoardFormEx::CreateIndicators() {
  row_indicator_ = new QLabel(this);
  row_indicator_->setStyleSheet(QStringLiteral(
      "QLabel{border-image:url(:/class_online/images/class_online/indicate_row.png);}"));
  row_indicator_->hide();
  column_indicator_ = new QLabel(this);
  column_indicator_->setStyleSheet(QStringLiteral(
      "QLabel{border-image:url(:/class_online/images/class_online/indicate_column.png);}"));
  column_indicator_->hide();
}

void ClassOnlineGoBoardFormEx::ForEachRulerLabel(const std::function<void(QLabel*)>& fn) {
  // A copy: raising a label reorders the children.
  const QObjectList list = children();
  for (QObject* child : list) {
    auto* label = qobject_cast<QLabel*>(child);
    // Having a text is what tells a coordinate from a star point or an indicator, which are labels
    // too.
    if (!label || label->text().isEmpty()) continue;
    // deleteLater'd labels of an earlier size are not touched.
    if (label->property("kmv_dying").toBool()) continue;
    fn(label);
  }
}

void ClassOnlineGoBoardFormEx::OnReceiveBiaoChiState(bool visible) {
  // Remembered so that SetBoardSize can apply it to the labels of the new size.
  ruler_visible_ = visible;
  ForEachRulerLabel([visible](QLabel* label) { label->setVisible(visible); });
}

void ClassOnlineGoBoardFormEx::RaiseRuler() {
  // In creation order, so each text stays above its shadow.
  ForEachRulerLabel([](QLabel* label) { label->raise(); });
}

// Qt keeps children in stacking order with the topmost last, so this compares from the end with
// the ruler labels from their end. The stone and the mark layer are passed over; any other widget
// in between means the ruler is not on top.
bool ClassOnlineGoBoardFormEx::RulerOnTop(const QWidget* stone) const {
  if (ruler_labels_.empty()) return false;
  const QObjectList& list = children();
  int k = static_cast<int>(ruler_labels_.size());
  for (int i = list.size() - 1; i >= 0 && k > 0; --i) {
    if (list[i] == stone || list[i] == layer_) continue;
    if (list[i] != ruler_labels_[--k]) return false;
  }
  return k == 0;
}

// Raising every label for each stone invalidates and repaints all of them, which cost more
// than the rest of a move. Once the labels are the top of the stacking order (the stone
// and the mark layer aside), putting the stone right under them gives the very same order.
void ClassOnlineGoBoardFormEx::RaiseStoneUnderRuler(GoButton* stone) {
  if (RulerOnTop(stone)) {
    // The front label is the lowest of the ruler, so the stone lands below the whole ruler. An
    // empty ruler never gets here, as RulerOnTop returns false for it.
    stone->stackUnder(ruler_labels_.front());
    return;
  }
  // After this the ruler is on top, so the next stone can normally take the short way above.
  stone->raise();
  RaiseRuler();
}

void ClassOnlineGoBoardFormEx::DeleteLabelsAndStones() {
  for (QObject* child : children()) {
    if (auto* label = qobject_cast<QLabel*>(child)) {
      // The labels remain children until the event loop deletes them. The property lets
      // ForEachRulerLabel pass over them, so they are not shown again meanwhile.
      label->setProperty("kmv_dying", true);
      label->hide();
      label->deleteLater();
    }
  }
  // These point to labels now due for deletion, so they are dropped before anything can use them.
  row_indicator_ = column_indicator_ = nullptr;
  ruler_labels_.clear();
  DeleteAllStones();
  for (auto& column : grid_points_)
    for (GridSlot& slot : column) {
      ReleaseStone(slot.stone);
      slot.stone = nullptr;
    }
}

// The mark layer is made on first need and sized to the board as it is then. Until that moment
// layer_ is null, which its users check.
void ClassOnlineGoBoardFormEx::EnsureOperationalLayer() {
  if (layer_) return;
  layer_ = new game::UIGoOperationalLayer(this);
  layer_->setGeometry(0, 0, width(), height());
  layer_->raise();
  layer_->show();
}

void ClassOnlineGoBoardFormEx::ClearLayerMarks() {
  if (!layer_) return;
  layer_->ClearNoGoMarks();
  layer_->HideGridMarks();
}
