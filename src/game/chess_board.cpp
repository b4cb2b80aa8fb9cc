/*
 * Shows a chess board as a widget: mouse input becomes an operation, the rule model judges it, and
 * the accepted changes are mirrored on a pool of piece widgets. A piece carries two pixel
 * positions, shown and target; an operation sets the target, and the shown position catches up
 * once the change is applied, with (-1, -1) standing for the basket. The model has to accept an
 * operation before the widgets follow, otherwise the two would drift apart. Local operations are
 * also sent as commands, while peer operations pass through the same model without being sent.
 * Record views rebuild stored positions from piece lists and leave the model alone.
 */
#include "game/chess_board.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "base/widget_geometry.h"
#include "command/board_command_sender.h"
#include "game/board_record_hooks.h"
#include "game/chess_button.h"
#include "game/board_click_timer.h"
#include "nim/manager/ring.h"
#include "game/target_chess_to_promote_dialog.h"
#include "game/ui_chess_operational_layer.h"
#include "ui/msg_box.h"
#include "ui/s_toast.h"

#include <cmath>

using game::ChangeEntry;
using game::ChangeRecord;
using game::GridPoint;

namespace {

// How long a press waits for a second one, in milliseconds; it is also the repeat interval of the
// click timer, so a blocked click is tried again after this time.
constexpr int kClickMs = 250;
constexpr int kChessBoardKind = 3;

// A function-local static, so one chooser serves the boards of the whole process; while it is
// empty, AskPromotion opens the dialog instead.
ChessBoard::PromotionChooser& Chooser() {
  static ChessBoard::PromotionChooser chooser;
  return chooser;
}

// Creation order of a side's sixteen pieces (pool index within the side -> kind).
const int kPoolKinds[16] = {kButtonPawn, kButtonPawn, kButtonPawn, kButtonPawn, kButtonPawn, kButtonPawn,
                            kButtonPawn, kButtonPawn, kButtonRook, kButtonRook, kButtonKnight, kButtonKnight,
                            kButtonBishop, kButtonBishop, kButtonQueen, kButtonKing};
// Start columns of a side's sixteen pieces.
const int kStartColumns[16] = {0, 1, 2, 3, 4, 5, 6, 7, 0, 7, 1, 6, 2, 5, 3, 4};

// State 3 lies in the basket and 5 is picked there, waiting for a cell. On the board, 0 stands
// still, 1 is being dragged and 2 is selected.
bool InBasket(const ChessButton* p) { return p->state == 3 || p->state == 5; }

std::wstring ResultText(int result) {
  switch (result) {
    case 1: return L"白方胜";
    case 2: return L"黑方胜";
    case 3: return L"和棋";
    default: return L"";
  }
}

// Tells a cell from (-1, -1), the basket. It checks the lower bounds alone, so it is no test for
// being on the board.
bool Present(GridPoint p) { return p.column >= 0 && p.row >= 0; }

}  // namespace

void ChessBoard::SetPromotionChooserForTesting(PromotionChooser chooser) { Chooser() = std::move(chooser); }

// Shared by both construction paths. The press time starts at the moment of construction, so that
// the first press has something to be measured against.
void ChessBoard::InitFields() {
  game::InitChessResources();
  lastPressUs_ = nbase::TimeTicks::Now().ToInternalValue();
}

ChessBoard::ChessBoard(int cellSize, QWidget* parent) : QWidget(parent) {
  InitFields();
  // Zero or a negative size falls back to 58, the size that live pieces and the selection marks
  // use.
  cell_ = cellSize > 0 ? cellSize : 58;
  SetUpForm();
  clickTimer_ = new game::BoardClickTimer(kClickMs, this);
  connect(clickTimer_, &game::BoardClickTimer::timeout, this, &ChessBoard::mouseSingleClicked);
  ring_ = std::make_unique<nim_comp::Ring>();
  ring_->Init(parentWidget());
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setBrush(QPalette::Window, QBrush(QPixmap(":/chess/images/class_online/chess/chess_qipan.png")));
  setPalette(pal);
  originX_ = 26;
  originY_ = 24;
  PlaceStrips();
  for (QFrame* strip : strips_) strip->show();
  // Created before the pieces, so the marks lie under them.
  peerMark_ = new QLabel(this);
  peerMark_->setObjectName("lb_chess_peer_choose");
  selfMark_ = new QLabel(this);
  selfMark_->setObjectName("lb_chess_self_choose");
  peerMark_->setStyleSheet("border-image:url(:/chess/images/class_online/chess/chess_peer_choose.png);border:none;");
  selfMark_->setStyleSheet("border-image:url(:/chess/images/class_online/chess/chess_self_choose.png);border:none;");
  for (QLabel* mark : {peerMark_, selfMark_}) {
    mark->resize(58, 58);
    mark->hide();
  }
  // Black comes first: RestorePoolCodes and SetStartTargets take pool indexes 0..15 as black and
  // 16..31 as white.
  CreatePiecePool(2);
  CreatePiecePool(1);
  HideAllPieces();
  // Comes last because it hands targets to pieces that must already exist. The board starts
  // outside rule mode, with the pieces on their start cells.
  ResetBoard(false, true);
}

// Builds a board for display: recordView_ makes presses, moves and double clicks return early. No
// pool is created here, so PlacePieceAt adds pieces as a position needs them. The cell size is at
// least 1 because the picture scaling divides by it.
ChessBoard::ChessBoard(bool listItem, int size, int cellSize, int originX, int originY, QWidget* parent)
    : QWidget(parent) {
  InitFields();
  SetUpForm();
  cell_ = cellSize > 0 ? cellSize : 1;
  originX_ = originX;
  originY_ = originY;
  recordView_ = true;
  listItem_ = listItem;
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  setAutoFillBackground(true);
  setObjectName("wid_chess");
  setFixedSize(size, size);
  // The record variants draw their board picture scaled to their size.
  QPalette pal = palette();
  // Cuts from the full picture, whose cells are 58 pixels wide, the part this view covers. With
  // origin 13 and cell 29 the factor is 2: the left edge is 26 - 26 = 0 and the width (26 + 232) *
  // 2 = 516, which is then scaled to the widget's size.
  pal.setBrush(QPalette::Window,
               QBrush(QPixmap(":/chess/images/class_online/chess/chess_qipan.png")
                          .copy(26 - originX * 58 / cell_, 24 - originY * 58 / cell_, (2 * originX + 8 * cell_) * 58 / cell_,
                                (2 * originY + 8 * cell_) * 58 / cell_)
                          .scaled(size, size)));
  setPalette(pal);
  for (QFrame* strip : strips_) strip->hide();
}

ChessBoard::ChessBoard(bool listItem, int size, int cellSize, int originX, int originY, ChessCmdInfoVector commands,
                       QWidget* parent)
    : ChessBoard(listItem, size, cellSize, originX, originY, parent) {
  commands_ = std::move(commands);
  // The newest entry is shown first. An empty command list leaves the board without pieces.
  if (!commands_.cmds.empty()) RecoveryBoard(commands_.cmds.back().points);
}

// The box is created without a parent, so Qt does not close it together with the board.
ChessBoard::~ChessBoard() { CloseMsgBox(); }

// The coordinate strips: files above, ranks on the left, each drawn twice (black over a
// half-transparent white copy one pixel lower).
void ChessBoard::SetUpForm() {
  // These are defaults; the record constructor sets its own name and fixed size after this call.
  if (objectName().isEmpty()) {
    setObjectName("ChessBoardForm");
    resize(1144, 847);
  }
  struct Strip {
    const char* name;
    const char* layout;
    bool horizontal;
    std::vector<const char*> labels;
  } strips[] = {
      {"coordinatex_2", "horizontalLayout_2", true, {"lb_a_2", "lb_b_2", "lb_c_2", "lb_d_2", "lb_e_2", "lb_f_2", "lb_g_2", "label_8"}},
      {"coordinatey_2", "verticalLayout_2", false, {"label_17", "label_18", "label_19", "label_20", "label_21", "label_22", "label_23", "label_24"}},
      {"coordinatex", "horizontalLayout", true, {"lb_a", "lb_b", "lb_c", "lb_d", "lb_e", "lb_f", "lb_g", "label_7"}},
      {"coordinatey", "verticalLayout", false, {"label_9", "label_10", "label_11", "label_12", "label_13", "label_14", "label_15", "label_16"}},
  };
  auto* inner = new QWidget(this);
  inner->setObjectName("widget");
  inner->lower();
  for (const Strip& s : strips) {
    auto* frame = new QFrame(this);
    frame->setObjectName(s.name);
    frame->setFrameShape(QFrame::NoFrame);
    QBoxLayout* layout = s.horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(frame))
                                      : static_cast<QBoxLayout*>(new QVBoxLayout(frame));
    layout->setObjectName(s.layout);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 8; ++i) {
      // Row 0 is rank 8: i = 0 gives "a" and 8, i = 7 gives "h" and 1.
      auto* label = new QLabel(s.horizontal ? QString(QChar('a' + i)) : QString::number(8 - i), frame);
      label->setObjectName(s.labels[i]);
      label->setAlignment(Qt::AlignCenter);
      layout->addWidget(label);
    }
    frame->hide();
    // PlaceStrips addresses the strips by this creation order: 0 and 1 are the white copies, 2 and
    // 3 the black ones. Later siblings lie on top, which puts black over white.
    strips_.push_back(frame);
  }
}

void ChessBoard::PlaceStrips() {
  const char* dark = "QLabel{font-family:'Microsoft Yahei';font-size:11px;color:#000000;}";
  const char* light = "QLabel{font-family:'Microsoft Yahei';font-size:11px;color:rgba(255,255,255,0.5);}";
  strips_[0]->setGeometry(26, 2, 8 * cell_, 16);  // coordinatex_2
  strips_[1]->setGeometry(3, 25, 16, 8 * cell_);  // coordinatey_2
  strips_[2]->setGeometry(26, 1, 8 * cell_, 16);  // coordinatex
  strips_[3]->setGeometry(3, 24, 16, 8 * cell_);  // coordinatey
  strips_[0]->setStyleSheet(light);
  strips_[1]->setStyleSheet(light);
  strips_[2]->setStyleSheet(dark);
  strips_[3]->setStyleSheet(dark);
}

void ChessBoard::showCoordinate(bool show) {
  for (QFrame* strip : strips_) strip->setVisible(show);
}

// Live pieces fill the 58 pixel cell, while record views leave a gap: with a cell of 40 a list
// item draws 37 and the larger view 35.
int ChessBoard::PieceSize() const {
  if (!recordView_) return 58;
  return listItem_ ? cell_ - 3 : cell_ - 5;
}

void ChessBoard::CreatePiecePool(int colour) {
  for (int i = 0; i < 16; ++i) AddPiece(colour, kPoolKinds[i]);
}

// The id equals the pool index. heldIndex_, the drag functions and onAnimationEnd look pieces up
// by it, so pieces are appended and the pool is emptied as a whole, not piece by piece. A new
// piece starts hidden in the basket and belongs to the board as its Qt child.
ChessButton* ChessBoard::AddPiece(int colour, int kind) {
  auto* piece = new ChessButton(static_cast<int32_t>(pool_.size()), kind, colour, 3, this);
  piece->resize(PieceSize(), PieceSize());
  piece->hide();
  pool_.push_back(piece);
  return piece;
}

// Puts the pieces back into the basket without emitting basketChessChanged; a caller that needs
// the counts has to refresh them afterwards, as ApplyPieceTarget does.
void ChessBoard::HideAllPieces() {
  for (ChessButton* p : pool_) {
    p->SetState(3);
    p->shownX = p->shownY = p->targetX = p->targetY = -1;
    p->hide();
  }
}

// ---------------------------------------------------------------------------------------------
// Queries

bool ChessBoard::IsWhiteToMove() const { return model_.IsRuleMode() && model_.IsWhiteToMove(); }

// Gives the top-left corner of a cell: with origin (26, 24) and cell 58, column 4, row 6 is (258,
// 372). The basket point is not kept as it is: (-1, -1) becomes (-32, -34).
QPoint ChessBoard::GridToPoint(int column, int row) const {
  return QPoint(originX_ + column * cell_, originY_ + row * cell_);
}

// The right and lower edges are exclusive. With origin 26 and cell 58, x = 489 is still column 7
// and 490 is outside.
bool ChessBoard::IsOutsideBoard(int x, int y) const {
  return !(x >= originX_ && x < originX_ + 8 * cell_ && y >= originY_ && y < originY_ + 8 * cell_);
}

bool ChessBoard::PointToCell(int x, int y, int* column, int* row) const {
  // Has to come before the division, which rounds towards zero and would count a point just left
  // of the origin as column 0. The outputs stay untouched on failure, and CellOf depends on that
  // to return (-1, -1).
  if (IsOutsideBoard(x, y)) return false;
  *column = (x - originX_) / cell_;
  *row = (y - originY_) / cell_;
  return true;
}

GridPoint ChessBoard::CellOf(int x, int y) const {
  GridPoint p;
  int c = -1;
  int r = -1;
  if (PointToCell(x, y, &c, &r)) p = GridPoint(c, r);
  return p;
}

// Snaps the point to its cell and compares that corner with the shown positions, so a dragged
// piece is still found on the cell it came from. Pieces come in pool order, and several may share
// a cell for a while.
std::vector<ChessButton*> ChessBoard::PiecesAtPoint(int x, int y) const {
  std::vector<ChessButton*> out;
  int c = 0;
  int r = 0;
  if (!PointToCell(x, y, &c, &r)) return out;
  const QPoint cellPixel = GridToPoint(c, r);
  for (ChessButton* p : pool_)
    if (p->shownX == cellPixel.x() && p->shownY == cellPixel.y()) out.push_back(p);
  return out;
}

// Goes through the cell's pixel, so it answers from the widgets and not from the rule model. With
// several pieces on the cell, the one created first wins.
ChessButton* ChessBoard::PieceAtCell(int column, int row) const {
  if (!GridPoint(column, row).IsValid(8)) return nullptr;
  const QPoint p = GridToPoint(column, row);
  const auto pieces = PiecesAtPoint(p.x(), p.y());
  return pieces.empty() ? nullptr : pieces.front();
}

// Covers both a piece selected on the board and one picked in the basket; callers tell them apart
// by state 5.
ChessButton* ChessBoard::SelectedPiece() const {
  for (ChessButton* p : pool_)
    if (p->state == 2 || p->state == 5) return p;
  return nullptr;
}

ChessButton* ChessBoard::FindPieceButton(int colour, int kind, int state) const {
  for (ChessButton* p : pool_)
    if (p->colour == colour && p->kind == kind && p->state == state) return p;
  return nullptr;
}

int ChessBoard::CountPieces(int colour, int kind, int state) const {
  int n = 0;
  for (ChessButton* p : pool_) n += (p->colour == colour && p->kind == kind && p->state == state);
  return n;
}

// Counts state 3 alone, so a piece picked in the basket (state 5) is already missing from the
// number shown there.
void ChessBoard::RefreshBasketCount(ChessButton* piece) {
  emit basketChessChanged(piece->kind, piece->colour, CountPieces(piece->colour, piece->kind, 3));
}

void ChessBoard::FillLayout(int32_t out[64]) const {
  for (int c = 0; c < 8; ++c)
    for (int r = 0; r < 8; ++r) {
      ChessButton* p = PieceAtCell(c, r);
      // Column by column, not row by row: column 4, row 7 goes to index 39. An empty cell is -1.
      out[c * 8 + r] = p ? p->PieceCode() : -1;
    }
}

// ---------------------------------------------------------------------------------------------
// Primitives

void ChessBoard::ApplyPieceTarget(ChessButton* piece, bool animate, bool remember) {
  // Carries out the target already set on the piece. (-1, -1) sends it to the basket; otherwise it
  // lands on the cell. The shown position must still hold the starting point on entry, because the
  // animation signals and RememberLastMove read it before it is overwritten at the end.
  if (piece->targetX == -1 && piece->targetY == -1) {
    piece->SetState(3);
    piece->hide();
    if (animate) {
      animating_ = true;
      emit playBackToBasketAnimation(piece->id, piece->colour, piece->kind, piece->shownX, piece->shownY);
    }
  } else {
    // A landing ends the selection on the board, while basket pieces keep their state. Small list
    // views have no selection and skip the loop.
    if (!listItem_)
      for (ChessButton* p : pool_)
        if (!InBasket(p)) p->SetState(0);
    piece->SetState(0);
    piece->move(piece->targetX, piece->targetY);
    piece->show();
    piece->raise();
    if (!listItem_) {
      if (animate) {
        animating_ = true;
        // The widget already sits at its target but stays hidden while the animation runs;
        // onAnimationEnd shows it.
        piece->hide();
        emit playChessPlacedAnimation(piece->id, piece->colour, piece->kind, piece->shownX, piece->shownY,
                                      piece->targetX, piece->targetY);
      }
      if (remember) RememberLastMove(piece);
    }
  }
  // An animated piece gets its count refreshed by onAnimationEnd instead, and pieces placed in a
  // list view have no basket to update.
  if (!animate && !(listItem_ && piece->targetX != -1)) RefreshBasketCount(piece);
  piece->shownX = piece->targetX;
  piece->shownY = piece->targetY;
  HideTargetAction();
}

// Puts a piece of this code on a pixel without asking the model. It takes the piece picked in the
// basket first, then one lying there, and creates a new one when none is left, so a position may
// hold more pieces than a normal set.
ChessButton* ChessBoard::PlacePieceAt(int code, QPoint pixel) {
  // Codes from 10 up are black: 15 / 10 + 1 = 2, while 5 gives 1, white.
  const int colour = code / 10 + 1;
  const int kind = ChessPieceKindFromCode(code);
  ChessButton* piece = FindPieceButton(colour, kind, 5);
  if (!piece) piece = FindPieceButton(colour, kind, 3);
  if (!piece) piece = AddPiece(colour, kind);
  piece->shownX = piece->shownY = -1;
  piece->targetX = pixel.x();
  piece->targetY = pixel.y();
  piece->resize(PieceSize(), PieceSize());
  ApplyPieceTarget(piece, false, false);
  return piece;
}

// The state changes before the count is refreshed, so that this piece is included in it.
void ChessBoard::ToBasket(ChessButton* piece) {
  piece->targetX = piece->targetY = -1;
  piece->SetState(3);
  piece->hide();
  RefreshBasketCount(piece);
  piece->shownX = piece->shownY = -1;
}

// Empties the board's widgets and transient input state but leaves the rule model alone; callers
// clear, replay or deliberately bypass it.
void ChessBoard::ClearPieces() {
  HideTargetAction();
  HideArrowAction();
  game::TargetChessToPromoteDialog::CloseIfOpen();
  if (peerMark_) peerMark_->hide();
  if (selfMark_) selfMark_->hide();
  // A drag may be under way. Further moves are ignored until the release, so the old index does
  // not start dragging a piece of the new pool.
  if (heldIndex_ != -1) ignoreMoves_ = true;
  doubleClicked_ = singleClickRan_ = animating_ = false;
  hoverShown_ = false;
  hoverX_ = hoverY_ = -100;
  // Both pointers refer to pool pieces that are about to be deleted, so they must not outlive the
  // pool.
  waitingDelete_ = nullptr;
  lastPiece_ = nullptr;
  pressX_ = pressY_ = -1;
  if (listItem_) return;
  // The held piece is kept by index until the next release tidies up.
  for (ChessButton* p : pool_) {
    p->hide();
    // Deletion waits for the event loop, since this can be reached while a handler is still using
    // one of the pieces.
    p->deleteLater();
  }
  pool_.clear();
  // The same order as in the constructor, black then white, so that indexes keep their meaning.
  CreatePiecePool(2);
  CreatePiecePool(1);
  for (ChessButton* p : pool_) {
    p->shownX = p->shownY = p->targetX = p->targetY = -1;
    p->hide();
  }
  update();
}

// Undoes promotions, which change the code of a pooled piece. Index 24 is slot 8 of the white half
// and becomes a white rook again. Pieces added beyond the first 32 are left as they are.
void ChessBoard::RestorePoolCodes() {
  const size_t n = std::min<size_t>(pool_.size(), 32);
  for (size_t i = 0; i < n; ++i) {
    const int code = (i < 16 ? 10 : 0) + ChessCodeKindOfButtonKind(kPoolKinds[i % 16]);
    if (pool_[i]->PieceCode() != code) pool_[i]->SetPiece(code);
  }
}

void ChessBoard::SetStartTargets() {
  const size_t n = std::min<size_t>(pool_.size(), 32);
  for (size_t i = 0; i < n; ++i) {
    const bool black = i < 16;
    const int j = static_cast<int>(i % 16);
    // Slots 0..7 are pawns, the rest the back row. Index 30 gives slot 14, the white queen: column
    // 3, row 7, pixel (200, 430) on the default board.
    const int row = j < 8 ? (black ? 1 : 6) : (black ? 0 : 7);
    const QPoint p = GridToPoint(kStartColumns[j], row);
    pool_[i]->targetX = p.x();
    pool_[i]->targetY = p.y();
  }
}

// Extra pieces beyond the 32 have no start target, so after HideAllPieces they go to the basket
// here.
void ChessBoard::ApplyAllTargets() {
  for (ChessButton* p : pool_) {
    p->resize(PieceSize(), PieceSize());
    ApplyPieceTarget(p, false, false);
  }
}

// Starts a new game on the existing pieces. The order matters: codes are restored first, then
// HideAllPieces wipes the targets, and SetStartTargets fills them again before they are applied.
// Unlike ClearPieces it creates no new widgets, and it also resets the model.
void ChessBoard::ResetBoard(bool ruleMode, bool whiteFirst) {
  RestorePoolCodes();
  HideAllPieces();
  SetStartTargets();
  ApplyAllTargets();
  if (peerMark_) peerMark_->hide();
  if (selfMark_) selfMark_->hide();
  HideTargetAction();
  HideArrowAction();
  model_.Reset(ruleMode, whiteFirst);
  doubleClicked_ = singleClickRan_ = animating_ = false;
  hoverShown_ = false;
  hoverX_ = hoverY_ = -100;
  lastFromX_ = lastToX_ = lastFromY_ = lastToY_ = -1;
  recordView_ = false;
  recordStep_ = -1;
  recordBoardIndex_ = -1;
  waitingDelete_ = nullptr;
  lastPiece_ = nullptr;
  pressX_ = pressY_ = -1;
  update();
}

void ChessBoard::ResetToStart() { ResetBoard(model_.IsRuleMode(), model_.GetFirstSide()); }

void ChessBoard::SetZouZiTipState(bool on) {
  if (moveTip_ == on) return;
  moveTip_ = on;
  // The overlay looks up the selected piece itself, so turning tips on in the middle of a
  // selection shows its targets at once.
  if (on && selfMark_) ShowTargetAction();
  else HideTargetAction();
}

void ChessBoard::SetShowLastPoint(bool on) {
  if (lastPoint_ == on) return;
  // Set before the arrow is shown, because ShowArrowAction returns early while it is off.
  lastPoint_ = on;
  const auto last = model_.GetLastMove();
  if (on && last.first.IsValid(8) && last.second.IsValid(8)) ShowArrowAction(last.first, last.second);
  else if (!on) HideArrowAction();
}

// ---------------------------------------------------------------------------------------------
// Overlay

// Answers the overlay from the board's widgets and its rule model.
class ChessBoard::ChessOperationalDelegate : public game::ChessOperationalDelegate {
 public:
  explicit ChessOperationalDelegate(ChessBoard* board) : board_(board) {}

  // Looks for state 2, so a piece picked in the basket has no targets and yields an empty map, as
  // does a board without a selection.
  std::map<GridPoint, bool> GetSelectedTargets() override {
    for (int c = 0; c < 8; ++c)
      for (int r = 0; r < 8; ++r) {
        ChessButton* p = board_->PieceAtCell(c, r);
        if (p && p->state == 2) return board_->model_.TargetsOf(*board_, GridPoint(c, r));
      }
    return {};
  }

  std::map<GridPoint, QRect> GetBoardGeometry() override {
    std::map<GridPoint, QRect> cells;
    // The rectangles are in screen coordinates, not relative to the board.
    const QPoint origin = board_->mapToGlobal(board_->Origin());
    for (int c = 0; c < 8; ++c)
      for (int r = 0; r < 8; ++r)
        cells[GridPoint(c, r)] = QRect(origin + QPoint(c * board_->cell_, r * board_->cell_),
                                       QSize(board_->cell_, board_->cell_));
    return cells;
  }

  void GetBoardLayout(int32_t out[64]) override { board_->FillLayout(out); }

 private:
  ChessBoard* board_;
};

void ChessBoard::EnsureOperationalLayer() {
  // The overlay is created when first needed and takes the board's size at that moment. It gets a
  // bare pointer to the delegate, which the board owns.
  if (layer_) return;
  delegate_ = std::make_unique<ChessOperationalDelegate>(this);
  layer_ = new game::UIChessOperationalLayer(this);
  layer_->SetDelegate(delegate_.get());
  layer_->setGeometry(0, 0, width(), height());
  layer_->raise();
  layer_->show();
}

void ChessBoard::ShowArrowAction(GridPoint from, GridPoint to) {
  if (!lastPoint_) return;
  EnsureOperationalLayer();
  // ApplyPieceTarget raises the pieces it moves, so the overlay has to be brought to the front
  // again.
  layer_->raise();
  layer_->ShowArrow(from, to);
}

void ChessBoard::HideArrowAction() {
  if (layer_) layer_->HideArrow();
}

void ChessBoard::ShowTargetAction() {
  if (!moveTip_) return;
  EnsureOperationalLayer();
  layer_->raise();
  layer_->ShowSelectedTargets();
}

void ChessBoard::HideTargetAction() {
  if (layer_) layer_->HidePathMarkers();
}

// ---------------------------------------------------------------------------------------------
// Messages

void ChessBoard::ShowTip(const std::wstring& text) { ShowToast(text, 3); }

// Reuses a box that is still alive and merely changes its text. A new one comes with a mask over
// the parent widget, which lies between the user and the board while the box is open.
void ChessBoard::ShowMsgBox(const std::wstring& text) {
  if (!msgBox_) {
    QPointer<QWidget> mask;
    if (parentWidget()) {
      mask = new QWidget(parentWidget());
      mask->resize(parentWidget()->size());
      mask->raise();
      mask->show();
    }
    msgBox_ = new MsgBox(nullptr);
    msgBox_->setWindowFlags(msgBox_->windowFlags() | Qt::WindowStaysOnTopHint);
    msgBox_->SetCallback([mask](MsgBoxRet) {
      if (mask) mask->close();
    });
    // However the box goes (callback or not), the mask goes with it.
    if (mask) connect(msgBox_.data(), &QObject::destroyed, mask.data(), &QObject::deleteLater);
  }
  msgBox_->SetContent(QString(), QString::fromStdWString(text), QStringLiteral("确定"), QString(), false);
  CenterWidgetOn(msgBox_, this);
  msgBox_->show();
  msgBox_->raise();
}

void ChessBoard::CloseMsgBox() {
  if (msgBox_) msgBox_->close();
}

void ChessBoard::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  QPainter painter(this);
  if (hoverShown_) painter.fillRect(QRect(hoverX_, hoverY_, cell_, cell_), QColor("#fe3439"));
}

// ---------------------------------------------------------------------------------------------
// Input

void ChessBoard::OnBoardMousePress(int x, int y) {
  // A finished game swallows the press and shows its result again as a toast.
  if (CheckGameEnd()) return;
  if (recordView_ || !inputActive_ || !enabled_) return;
  if (animating_) {
    doubleClicked_ = false;
    return;
  }
  if (IsOutsideBoard(x, y)) return;
  const int64_t now = nbase::TimeTicks::Now().ToInternalValue();
  // The clock counts in microseconds. Presses refused above do not update lastPressUs_, so they do
  // not take part in this measurement.
  const int64_t elapsedMs = (now - lastPressUs_) / 1000;
  lastPressUs_ = now;
  pressX_ = x;
  pressY_ = y;
  if (elapsedMs < kClickMs && !doubleClicked_) {
    // Two quick presses: both clicks are acted on now, the earlier first. The second press
    // gets no timer of its own: acting on it again when the timer fired would undo it.
    clickTimer_->stop();
    // With presses at 0 and 180 ms, the first position is put back and acted on, then the second.
    // Selecting a piece and quickly pressing its destination therefore moves it without waiting
    // for the timer.
    pressX_ = prevPressX_;
    pressY_ = prevPressY_;
    mouseSingleClicked();
    pressX_ = x;
    pressY_ = y;
    mouseSingleClicked();
  } else if (!clickTimer_->isActive()) {
    clickTimer_->start();
    pressX_ = x;
    pressY_ = y;
  }
  doubleClicked_ = false;
  prevPressX_ = pressX_;
  prevPressY_ = pressY_;
}

void ChessBoard::ActOnPendingClick() {
  // An active timer means that a press has not been acted on yet.
  if (clickTimer_->isActive()) mouseSingleClicked();
}

void ChessBoard::mouseSingleClicked() {
  // The timer repeats, so a click that arrives during an animation is looked at again after
  // another 250 ms instead of being lost.
  if (!enabled_ || animating_ || doubleClicked_) return;  // the timer keeps running
  singleClickRan_ = true;
  clickTimer_->stop();
  const auto under = PiecesAtPoint(pressX_, pressY_);
  ChessButton* q = under.empty() ? nullptr : under.front();
  ChessButton* r = SelectedPiece();
  // With one side assigned, a selection cannot start on the other side's piece. Once an own piece
  // is selected, the other colour is let through, since that is a capture.
  if ((operateSide_ == 1 || operateSide_ == 2) && !r && q && q->colour != operateSide_) return;
  enum { kShow, kHide, kNone } markers = kHide;
  if (q && !r) {
    // The state is set first because both the command's last value and the overlay's search for a
    // selected piece read it.
    q->SetState(2);
    SendSelectCommand(q);
    heldIndex_ = q->id;
    markers = kShow;
  } else if (q && q == r) {
    q->SetState(0);
    // Deselecting still leaves the piece held, so moving the mouse afterwards drags it.
    heldIndex_ = q->id;
    SendSelectCommand(q);
    markers = kNone;
  } else if (q && r && r->state == 5) {
    // A piece picked in the basket is not put on an occupied cell; the click cancels the pick.
    r->SetState(3);
    emit setBasketSelected(false, 0, 0);
  } else if (q && r) {
    if (r->colour != q->colour) {
      // Capture: the target is taken from the other piece, and the model decides whether the move
      // is allowed.
      r->targetX = q->shownX;
      r->targetY = q->shownY;
      ApplyLocalOperation(r, false, true, false);
    } else {
      // Two pieces of one colour: the selection passes to the second one.
      r->SetState(0);
      q->SetState(2);
      heldIndex_ = q->id;
      SendSelectCommand(q);
      markers = kShow;
    }
  } else if (r) {
    int c = 0;
    int row = 0;
    // An empty cell receives the selected piece, whether that stands on the board or was picked in
    // the basket.
    if (PointToCell(pressX_, pressY_, &c, &row)) {
      const QPoint cell = GridToPoint(c, row);
      r->targetX = cell.x();
      r->targetY = cell.y();
      emit setBasketSelected(false, 0, 0);
      ApplyLocalOperation(r, true, true, false);
    }
  }
  if (markers == kShow) ShowTargetAction();
  else if (markers == kHide) HideTargetAction();
}

void ChessBoard::SendSelectCommand(ChessButton* piece) {
  int c = -1;
  int r = -1;
  if (!PointToCell(piece->targetX, piece->targetY, &c, &r)) c = r = -1;
  if (selfMark_) {
    selfMark_->move(piece->targetX, piece->targetY);
    selfMark_->show();
  }
  // The values are the piece code, the board kind, the cell and 1 for selected or 0 for
  // deselected. A piece at column 4, row 6 that was just selected sends 4, 6, 1 after the first
  // two.
  SendBoardCommand(69, {piece->PieceCode(), kChessBoardKind, c, r, piece->state != 0 ? 1 : 0});
}

void ChessBoard::OnBoardDoubleClick(int x, int y) {
  if (recordView_ || !inputActive_ || !enabled_ || animating_) return;
  // The presses were already handled as single clicks, so the double click is dropped; otherwise
  // it would also take the piece off the board.
  if (singleClickRan_) {
    singleClickRan_ = false;
    return;
  }
  clickTimer_->stop();
  doubleClicked_ = true;
  const auto under = PiecesAtPoint(x, y);
  // Taking a piece off by double click needs a board that is not tied to one side (-1).
  if (!under.empty() && operateSide_ == -1) {
    ChessButton* piece = under.front();
    piece->targetX = piece->targetY = -1;
    ApplyLocalOperation(piece, true, true, false);
  }
}

void ChessBoard::OnBoardMouseMove(int x, int y) {
  if (ignoreMoves_ || recordView_ || !inputActive_) return;
  if (!enabled_) {
    // A disabled board lets go of a held piece: it goes back where it stood, nothing is sent.
    if (heldIndex_ >= 0 && heldIndex_ < static_cast<int>(pool_.size())) {
      ChessButton* p = pool_[heldIndex_];
      p->targetX = p->shownX;
      p->targetY = p->shownY;
      if (p->targetX != -1) ApplyPieceTarget(p, false, false);
      heldIndex_ = -1;
    }
    return;
  }
  if (animating_) return;
  doubleClicked_ = false;
  // A drag began before the wait for a second press was over. The click is acted on now, since
  // that is what selects and holds the piece to be dragged.
  if (clickTimer_->isActive()) {
    clickTimer_->stop();
    mouseSingleClicked();
    if (animating_) return;
  }
  if (heldIndex_ < 0 || heldIndex_ >= static_cast<int>(pool_.size())) return;
  ChessButton* p = pool_[heldIndex_];
  // Shown and target positions stay as they were during the drag, so a refused drop can still find
  // the way back.
  p->SetState(1);
  p->move(x - cell_ / 2, y - cell_ / 2);
  p->raise();
  UpdateHoverCell(x, y);
  emit chessMoved(p->kind, p->colour, p->x(), p->y());
}

void ChessBoard::OnBoardMouseRelease(int x, int y) {
  auto tidy = [this] {
    // Lets the held widget settle where its target says: hidden for the basket, otherwise back on
    // its cell.
    if (heldIndex_ >= 0 && heldIndex_ < static_cast<int>(pool_.size())) {
      ChessButton* p = pool_[heldIndex_];
      p->setVisible(!(p->targetX == -1 && p->targetY == -1));
      if (p->isVisible()) p->move(p->targetX, p->targetY);
    }
    emit SignalHideMoveChessBtn();
    ignoreMoves_ = false;
  };
  // The first release after ClearPieces ends the ignored drag. The index is still in range but now
  // names a piece of the rebuilt pool.
  if (ignoreMoves_) {
    tidy();
    heldIndex_ = -1;
    return;
  }
  if (recordView_ || !inputActive_ || !enabled_ || animating_) return;
  if (hoverShown_) ClearHoverCell();
  if (heldIndex_ >= 0 && heldIndex_ < static_cast<int>(pool_.size())) {
    ChessButton* p = pool_[heldIndex_];
    // Only a piece that was really dragged is dropped; a plain click leaves it where it is.
    if (p->state == 1) onDragChessMoveEnd(heldIndex_, p->colour, p->kind, x, y);
    else tidy();
  }
  heldIndex_ = -1;
  doubleClicked_ = singleClickRan_ = false;
}

void ChessBoard::EndDragAt(int index, int x, int y) {
  // Limited to the 32 pieces of the basic set; pieces added later are not accepted here.
  if (index < 0 || index > 31 || index >= static_cast<int>(pool_.size())) return;
  onDragChessMoveEnd(index, pool_[index]->colour, pool_[index]->kind, x, y);
}

void ChessBoard::onDragChessMoveEnd(int index, int /*colour*/, int /*kind*/, int x, int y) {
  if (index < 0 || index >= static_cast<int>(pool_.size())) return;
  ChessButton* piece = pool_[index];
  int c = -1;
  int r = -1;
  if (!PointToCell(x, y, &c, &r)) c = r = -1;
  // For a drop outside, this is the cell (-1, -1), on the default board pixel (-32, -34), which
  // serves below as the start of the way back.
  const QPoint cellPixel = GridToPoint(c, r);
  if (!IsOutsideBoard(x, y)) {
    const auto under = PiecesAtPoint(x, y);
    if (under.empty()) {
      emit chessMoveEnd();
      piece->targetX = cellPixel.x();
      piece->targetY = cellPixel.y();
      // From here on the model judges the drop; if it refuses, ApplyLocalOperation returns the
      // piece to its shown position.
      ApplyLocalOperation(piece, false, true, false);
    } else if (InBasket(piece)) {
      piece->targetX = piece->targetY = -1;
      // The drop point becomes the shown position, so that the animation to the basket starts
      // under the mouse.
      piece->shownX = x;
      piece->shownY = y;
      ApplyPieceTarget(piece, true, false);
    } else {
      const int otherColour = under.front()->colour;
      piece->targetX = cellPixel.x();
      piece->targetY = cellPixel.y();
      // The piece under the mouse may be the dragged one itself. Its start and target cells are
      // then equal, and it simply settles back.
      ApplyLocalOperation(piece, false, true, false);
      if (piece->colour != otherColour) heldIndex_ = -1;
    }
  } else if (operateSide_ == 1 || operateSide_ == 2) {
    // A player tied to one side cannot throw pieces off. Target and start are swapped, so the
    // piece flies back to the cell it came from and nothing is sent.
    piece->targetX = piece->shownX;
    piece->targetY = piece->shownY;
    piece->shownX = cellPixel.x();
    piece->shownY = cellPixel.y();
    ApplyPieceTarget(piece, true, false);
  } else {
    // On a free board, dragging a piece over the edge removes it.
    if (piece->state == 1) piece->targetX = piece->targetY = -1;
    ApplyLocalOperation(piece, true, true, false);
  }
}

void ChessBoard::onBasketIsClicked(int colour, int kind) {
  if (ChessButton* selected = SelectedPiece()) {
    // Just one piece may be selected at a time, so the previous pick or board selection is dropped
    // before the new one is made.
    if (selected->state == 5) {
      selected->SetState(3);
      emit setBasketSelected(false, colour, kind);
    } else {
      selected->SetState(0);
    }
  }
  ChessButton* piece = FindPieceButton(colour, kind, 3);
  // The basket does not run out: when no piece of the kind is left, another is added to the pool.
  // The pick stays local until a cell is clicked.
  if (!piece) piece = AddPiece(colour, kind);
  piece->SetState(5);
  emit setBasketSelected(true, colour, kind);
}

void ChessBoard::UpdateHoverCell(int x, int y) {
  if (!IsOutsideBoard(x, y)) {
    int c = 0;
    int r = 0;
    PointToCell(x, y, &c, &r);
    const QPoint cell = GridToPoint(c, r);
    hoverX_ = cell.x();
    hoverY_ = cell.y();
    hoverShown_ = true;
    update();
  } else if (hoverShown_) {
    ClearHoverCell();
  }
}

void ChessBoard::ClearHoverCell() {
  if (!hoverShown_) return;
  hoverShown_ = false;
  update();
}

// ---------------------------------------------------------------------------------------------
// Local operations

int ChessBoard::AskPromotion(int code, GridPoint from, GridPoint to, uint8_t* cancelled) {
  // A result of -1 means no promotion. Checking legality before asking keeps the dialog from
  // opening for a move the model would refuse.
  if (!model_.IsRuleMode() || game::ChessCodeKind(code) != game::kChessPawn) return -1;
  const int colour = game::ChessCodeColour(code);
  if (to.row != game::ChessRuleWrapper::PromotionRow(colour) || !model_.IsLegal(from, to)) return -1;
  if (Chooser()) return Chooser()(colour, cancelled, this);
  return game::TargetChessToPromoteDialog::Run(colour, cancelled, this);
}

// The path of a local move: the cells come from the shown and target pixels, a promotion is asked
// for, the model decides, captured pieces leave, the mover and a castling rook follow, and the
// command goes out. Callers must have set the target and left the shown position at the start.
ChangeRecord ChessBoard::ApplyLocalOperation(ChessButton* piece, bool animate, bool send, bool keepOthersStill) {
  GridPoint from = CellOf(piece->shownX, piece->shownY);
  GridPoint to = CellOf(piece->targetX, piece->targetY);
  const int code = piece->PieceCode();
  int promoted = -1;
  if (model_.IsRuleMode() && piece->kind == kButtonKing && Present(from) && Present(to) && from.row == to.row &&
      std::abs(from.column - to.column) == 2) {
    // Castling goes to the model as the king moving onto the rook's corner: from column 4, a
    // target of 6 becomes 7 and a target of 2 becomes 0. The model's change record then says where
    // the king really lands.
    to.column = to.column > from.column ? 7 : 0;
  } else {
    uint8_t cancelled = 0;
    promoted = AskPromotion(code, from, to, &cancelled);
    // The dialog's nested loop may have seen the board cleared: the piece may be gone.
    if (cancelled) {
      // Returns without touching the piece pointer.
      emit SignalHideMoveChessBtn();
      return ChangeRecord();
    }
  }
  ChangeRecord record;
  // Equal cells, including basket to basket, do not reach the model. The record keeps ok false, so
  // the piece is put back below.
  if (!(from == to)) record = model_.OperateFrom(*this, promoted != -1 ? promoted : code, from, to);
  if (!record.ok) {
    // Refused: the piece returns to the cell it still claims to stand on, or to the basket if it
    // came from there.
    piece->targetX = piece->shownX;
    piece->targetY = piece->shownY;
    if (piece->targetX != -1 || piece->targetY != -1) {
      ApplyPieceTarget(piece, false, false);
    } else {
      piece->SetState(3);
      piece->hide();
      RefreshBasketCount(piece);
    }
    HideTargetAction();
    emit SignalHideMoveChessBtn();
    return record;
  }

  bool arrow = false;
  GridPoint arrowFrom;
  GridPoint arrowTo;
  for (const ChangeEntry& e : record.changes) {
    // A change with a piece before it is a capture. Captured pieces leave before the mover lands;
    // afterwards, a lookup by cell could find the mover instead.
    if (e.kind != game::Change || e.before == -1) continue;
    ChessButton* taken = PieceAtCell(e.at.column, e.at.row);
    if (!taken || taken == piece) continue;
    taken->targetX = taken->targetY = -1;
    if (!animate) ApplyPieceTarget(taken, true, false);
    ToBasket(taken);
  }
  if (model_.IsRuleMode()) {
    // Holds what stands on a cell after the move. If that differs from the mover's code, the pawn
    // was promoted and its widget takes the new code.
    std::map<GridPoint, int> after;
    for (const ChangeEntry& e : record.changes)
      if (e.kind == game::Change) after[e.at] = e.after;
    for (const ChangeEntry& e : record.changes) {
      if (e.kind != game::Move) continue;
      if (e.at == from) {
        const auto it = after.find(e.to);
        if (it != after.end() && it->second != -1 && it->second != piece->PieceCode()) piece->SetPiece(it->second);
        // For castling the model reports the king's real cell, for example column 6 where column 7
        // was asked for.
        if (!(e.to == to)) {
          const QPoint p = GridToPoint(e.to.column, e.to.row);
          piece->targetX = p.x();
          piece->targetY = p.y();
        }
        ApplyPieceTarget(piece, false, true);
        arrow = true;
        arrowFrom = e.at;
        arrowTo = e.to;
      } else if (ChessButton* other = PieceAtCell(e.at.column, e.at.row)) {
        const QPoint p = GridToPoint(e.to.column, e.to.row);
        other->targetX = p.x();
        other->targetY = p.y();
        ApplyPieceTarget(other, !keepOthersStill, false);
      }
    }
  } else {
    // Without rules one piece is handled at a time, and the entry's kind alone decides between
    // landing and removal.
    for (const ChangeEntry& e : record.changes) {
      if (e.kind == game::Place || e.kind == game::Move) {
        ApplyPieceTarget(piece, animate, true);
        if (e.kind == game::Move) {
          arrow = true;
          arrowFrom = e.at;
          arrowTo = e.to;
        }
      } else if (e.kind == game::Remove) {
        ApplyPieceTarget(piece, animate, false);
      }
    }
  }
  if (arrow) ShowArrowAction(arrowFrom, arrowTo);
  else HideArrowAction();
  HideTargetAction();
  // Sends the cells as the model was given them, so castling travels as king to rook's corner and
  // a promotion as the new piece's code.
  if (send) SendMoveCommand(promoted != -1 ? promoted : code, from.column, from.row, to.column, to.row);
  if (!animate) RefreshBasketCount(piece);
  piece->shownX = piece->targetX;
  piece->shownY = piece->targetY;
  ShowOperationNotice();
  return record;
}

void ChessBoard::SendMoveCommand(int code, int fc, int fr, int tc, int tr) {
  if (selfMark_) selfMark_->hide();
  const bool fromBasket = fc == -1 && fr == -1;
  const bool toBasket = tc == -1 && tr == -1;
  // Going to the basket sounds like a capture, coming from it like a new piece, and anything else
  // like a move.
  const int sound = fromBasket && !toBasket ? nim_comp::kRingChessNewDown : toBasket ? nim_comp::kRingChessEat : nim_comp::kRingChessMove;
  if (soundOn_ && ring_) ring_->Play(sound, false);
  // Sent first: a window that reads the side to move from the moves on their way finds it.
  SendBoardCommand(46, {code, fc, fr, tc, tr});
  emit SignalTeaMoveChess();
}

void ChessBoard::ShowOperationNotice() {
  if (!model_.IsRuleMode()) return;
  int result = 0;
  if (model_.GetGameResult(&result)) {
    ShowMsgBox(ResultText(result));
    return;
  }
  // The position may have gone back from a finished one, so a result box still open is closed.
  CloseMsgBox();
  if (model_.InCheck()) ShowTip(L"将");
}

bool ChessBoard::CheckGameEnd() {
  if (!model_.IsRuleMode()) return false;
  int result = 0;
  if (!model_.GetGameResult(&result)) return false;
  if (result >= 1 && result <= 3) ShowToast(ResultText(result), 3);
  return true;
}

void ChessBoard::onAnimationEnd(int index) {
  // Cleared before the index check, so that an unknown index cannot leave the board locked.
  animating_ = false;
  if (index < 0 || index >= static_cast<int>(pool_.size())) return;
  ChessButton* piece = pool_[index];
  RefreshBasketCount(piece);
  if ((piece->shownX == -1 && piece->shownY == -1) || (piece->targetX == -1 && piece->targetY == -1)) return;
  piece->show();
  // Another piece left on the landing cell is sent to the basket, which starts one more animation.
  for (ChessButton* other : PiecesAtPoint(piece->shownX, piece->shownY)) {
    if (other == piece) continue;
    other->targetX = other->targetY = -1;
    ApplyPieceTarget(other, true, false);
  }
}

// ---------------------------------------------------------------------------------------------
// Records

void ChessBoard::RememberLastMove(ChessButton* piece) {
  lastFromX_ = piece->shownX;
  lastFromY_ = piece->shownY;
  lastToX_ = piece->targetX;
  lastToY_ = piece->targetY;
  lastLetter_ = piece->PieceLetter();
  lastCode_ = piece->PieceCode();
}

void ChessBoard::OnReceiveRecordEvt() {
  // -1 marks no remembered move, so a piece placed from the basket produces no text.
  if (lastFromX_ <= 0 || lastFromY_ <= 0 || lastToX_ <= 0 || lastToY_ <= 0) return;
  if (lastFromX_ == lastToX_ && lastFromY_ == lastToY_) return;
  int fc = 0;
  int fr = 0;
  int tc = 0;
  int tr = 0;
  if (!PointToCell(lastFromX_, lastFromY_, &fc, &fr) || !PointToCell(lastToX_, lastToY_, &tc, &tr)) return;
  // From pixel (258, 372) to (258, 256) on the default board is column 4, rows 6 and 4: the piece
  // letter followed by "e2-e4".
  const std::string text = lastLetter_ + static_cast<char>('a' + fc) + std::to_string(8 - fr) + "-" +
                           static_cast<char>('a' + tc) + std::to_string(8 - tr);
  emit OnNotifyBtnRecordStr(QString::fromStdString(text));
  // Forgotten once reported, so a second request does not repeat the same move.
  lastFromX_ = lastToX_ = lastFromY_ = lastToY_ = -1;
}

void ChessBoard::ShowRecordStep(unsigned index) {
  // Compared as 64-bit values, because the largest unsigned index would otherwise equal the -1
  // that means no step.
  if (static_cast<int64_t>(index) == recordStep_) return;
  if (index >= commands_.cmds.size()) return;
  recordStep_ = static_cast<int>(index);
  // An entry holds a complete position, so steps can be shown in whatever order they are asked
  // for.
  RecoveryBoard(commands_.cmds[index].points);
}

// ---------------------------------------------------------------------------------------------
// Peer operations and rebuilding

ChangeRecord ChessBoard::ApplyPeerOperation(int code, int fc, int fr, int tc, int tr) {
  return ApplyOperation(code, GridPoint(fc, fr), GridPoint(tc, tr), true);
}

ChangeRecord ChessBoard::ApplyPeerOperationAfterAnimation(int code, int fc, int fr, int tc, int tr) {
  return ApplyOperation(code, GridPoint(fc, fr), GridPoint(tc, tr), false);
}

ChangeRecord ChessBoard::ApplyOperation(int code, GridPoint from, GridPoint to, bool animate) {
  // The peer's values are checked before they reach the model or a widget: a point is a
  // cell or (-1, -1), a code one a piece can have.
  auto refuse = [](game::RuleError e) {
    ChangeRecord r;
    r.error = game::ChessRuleText(e);
    return r;
  };
  if (!(from.IsValid(8) || from == GridPoint())) return refuse(game::kChessFromParam);
  if (!(to.IsValid(8) || to == GridPoint())) return refuse(game::kChessToParam);
  if (!game::IsValidChessCode(code)) return refuse(game::kChessCodeMismatch);

  // The model goes first; when it refuses, no widget has been touched.
  ChangeRecord record = model_.OperateFrom(*this, code, from, to);
  if (!record.ok) return record;
  bool arrow = false;
  GridPoint arrowFrom;
  GridPoint arrowTo;
  std::map<GridPoint, int> after;
  for (const ChangeEntry& e : record.changes)
    if (e.kind == game::Change) after[e.at] = e.after;
  for (const ChangeEntry& e : record.changes) {
    if (e.kind != game::Change || e.before == -1) continue;
    ChessButton* taken = PieceAtCell(e.at.column, e.at.row);
    if (!taken) continue;
    taken->targetX = taken->targetY = -1;
    // Otherwise ShowLastMovedPiece would bring back a piece that now lies in the basket.
    if (taken == lastPiece_) lastPiece_ = nullptr;
    if (animate) {
      taken->hide();
      // Kept so that FinishStuWaitingDelete can report the capture once the move has been shown.
      waitingDelete_ = taken;
    }
    ToBasket(taken);
  }
  for (const ChangeEntry& e : record.changes) {
    switch (e.kind) {
      case game::Place:
        PlaceFromBasketAt(code, to, animate);
        break;
      case game::Move:
        if (e.at == from) {
          int shown = code;
          ChessButton* w = PieceAtCell(e.at.column, e.at.row);
          const auto it = after.find(e.to);
          if (it != after.end() && it->second != -1 && w && it->second != w->PieceCode()) {
            shown = it->second;
            w->SetPiece(shown);
          }
          MovePieceTo(shown, e.at, e.to, animate, true);
          arrow = true;
          arrowFrom = e.at;
          arrowTo = e.to;
        } else {
          // The partner of a castling move keeps its own code and moves without animation, peer
          // mark or last-move record.
          MovePieceTo(e.before, e.at, e.to, false, false);
        }
        break;
      case game::Remove: {
        SendPieceToBasketAt(code, GridToPoint(from.column, from.row));
        if (animate && soundOn_ && ring_) ring_->Play(nim_comp::kRingChessEat, false);
        break;
      }
      default:
        break;
    }
  }
  if (arrow) ShowArrowAction(arrowFrom, arrowTo);
  else HideArrowAction();
  HideTargetAction();
  ShowOperationNotice();
  return record;
}

void ChessBoard::MovePieceTo(int code, GridPoint from, GridPoint to, bool animate, bool primary) {
  if (!from.IsValid(8) || !to.IsValid(8)) return;
  const QPoint toPixel = GridToPoint(to.column, to.row);
  const QPoint fromPixel = GridToPoint(from.column, from.row);
  if (primary && peerMark_) {
    peerMark_->move(toPixel);
    peerMark_->show();
  }
  const auto under = PiecesAtPoint(fromPixel.x(), fromPixel.y());
  if (under.empty()) return;
  ChessButton* w = under.front();
  // The piece moved before may still be hidden for its animation, so it is shown before the next
  // one takes its place.
  if (lastPiece_ && lastPiece_->shownX != -1) lastPiece_->show();
  lastPiece_ = w;
  if (game::IsValidChessCode(code) && w->PieceCode() != code) w->SetPiece(code);
  w->targetX = toPixel.x();
  w->targetY = toPixel.y();
  // Set again from the cell, as the animation and the remembered move start from the shown
  // position.
  w->shownX = fromPixel.x();
  w->shownY = fromPixel.y();
  ApplyPieceTarget(w, animate, true);
  if (animate && soundOn_ && ring_) ring_->Play(nim_comp::kRingChessMove, false);
}

void ChessBoard::PlaceFromBasketAt(int code, GridPoint to, bool animate) {
  if (!to.IsValid(8) || !game::IsValidChessCode(code)) return;
  const QPoint pixel = GridToPoint(to.column, to.row);
  if (peerMark_) {
    peerMark_->move(pixel);
    peerMark_->show();
  }
  ChessButton* w = PlacePieceAt(code, pixel);
  lastPiece_ = w;
  if (animate) {
    // Stays hidden until ShowLastMovedPiece or the next MovePieceTo shows it.
    w->hide();
    if (soundOn_ && ring_) ring_->Play(nim_comp::kRingChessNewDown, false);
  }
}

void ChessBoard::SendPieceToBasketAt(int /*code*/, QPoint pixel) {
  for (ChessButton* p : PiecesAtPoint(pixel.x(), pixel.y())) {
    if (InBasket(p)) continue;
    ToBasket(p);
    HideTargetAction();
    return;
  }
}

void ChessBoard::ShowLastMovedPiece() {
  if (lastPiece_) lastPiece_->show();
}

void ChessBoard::FinishStuWaitingDelete(int /*fromX*/, int /*fromY*/, int toX, int toY) {
  ShowLastMovedPiece();
  if (waitingDelete_) {
    // Reported as a move from the landing cell to the basket (-1, -1), and once only, since the
    // pointer is then dropped.
    emit OnNotifyDoStuWaitingDelete(waitingDelete_->PieceCode(), toX, toY, -1, -1);
    waitingDelete_ = nullptr;
  }
}

void ChessBoard::ClearBoard() {
  // A game under the rules is never emptied: the model would keep the game the
  // widgets no longer show, refuse the next legal move and bring it all back.
  if (model_.IsRuleMode()) return;
  // A click still waiting for a second one was made on the board before the clear.
  ActOnPendingClick();
  ClearPieces();
  model_.ClearBoard();
  SendBoardCommand(59, {kChessBoardKind});
}

void ChessBoard::ResetBoardFromCommands(const ChessCmdInfoVector& commands) {
  ClearPieces();
  // The model replays the commands first and the widgets are built from its result, so both hold
  // the same position.
  model_.ReplayCommands(CollectCommandPointers(commands));
  for (const auto& entry : model_.GetPieces())
    PlacePieceAt(entry.second, GridToPoint(entry.first.column, entry.first.row));
  const auto last = model_.GetLastMove();
  if (last.first.IsValid(8) && last.second.IsValid(8)) ShowArrowAction(last.first, last.second);
  ShowOperationNotice();
}

// Shows a stored position on the widgets alone; the rule model is neither read nor changed.
// Entries that fail the check are skipped and the rest still appear.
void ChessBoard::RecoveryBoard(const ChessInfoVector& pieces) {
  ClearPieces();
  for (const ChessInfo& info : pieces) {
    // A stored or peer list may hold anything: only real pieces on real cells are shown.
    if (info.kind < 0 || !game::IsValidChessCode(info.kind) || !GridPoint(info.x, info.y).IsValid(8)) continue;
    lastPiece_ = PlacePieceAt(info.kind, GridToPoint(info.x, info.y));
  }
}

void ShowChessRecordList() {
  const std::vector<ChessCmdInfoVector> boards = FetchRecordBoards();
  if (boards.empty()) {
    ShowNoRecordBoardsBox();
    return;
  }
  const BoardRecordHooks& hooks = GetBoardRecordHooks();
  if (hooks.show_chess_record_list_window) hooks.show_chess_record_list_window(boards);
}
