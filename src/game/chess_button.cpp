/*
 * A chess piece is shown as a label whose picture comes from a style sheet pointing into the
 * compiled-in resources. Kind and colour select a normal and a move sheet from one table, and the
 * state decides which of the two is shown. Board piece codes are translated into kind and colour
 * and back again, so a widget can be turned into another piece in place.
 */
#include "game/chess_button.h"

#include <QtGlobal>

// Q_INIT_RESOURCE declares an external function, so it must be expanded outside any namespace or
// the link fails.
static void InitChessResourcesOutsideNamespace() { Q_INIT_RESOURCE(chess_res); }

namespace game {
void InitChessResources() {
  // The static initializer runs once, so every button constructor can call this cheaply.
  static const bool done = (InitChessResourcesOutsideNamespace(), true);
  (void)done;
}
}  // namespace game

namespace {

struct PiecePictures {
  int32_t kind;
  const char* white;
  const char* whiteMove;
  const char* black;
  const char* blackMove;
};

const PiecePictures kPictures[] = {
    {kButtonPawn, "soldier_red.png", "pawn_move_red.png", "soldier_gray.png", "pawn_move_black.png"},
    {kButtonRook, "cannon_red.png", "rook_move_red.png", "cannon_gray.png", "rook_move_black.png"},
    {kButtonKnight, "horse_red.png", "knight_move_red.png", "horse_gray.png", "knight_move_black.png"},
    {kButtonBishop, "elephant_red.png", "bishop_move_red.png", "elephant_gray.png", "bishop_move_black.png"},
    {kButtonQueen, "queen_red.png", "queen_move_red.png", "queen_gray.png", "queen_move_black.png"},
    {kButtonKing, "king_red.png", "king_move_red.png", "king_gray.png", "king_move_black.png"},
};

QString Sheet(const char* file) {
  return QStringLiteral("image:url(:/chess/images/class_online/chess/") + file + ");";
}

}  // namespace

// The last digit carries the kind and the tens digit the colour: 3 and 13 are both bishops. Last
// digits 6 to 9 give -1.
int32_t ChessPieceKindFromCode(int32_t code) {
  switch (code % 10) {
    case 0: return kButtonPawn;
    case 1: return kButtonRook;
    case 2: return kButtonKnight;
    case 3: return kButtonBishop;
    case 4: return kButtonQueen;
    case 5: return kButtonKing;
    default: return -1;
  }
}

ChessButton::ChessButton(QWidget* parent) : ChessButton(0, kButtonPawn, 1, 0, parent) {
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
}

ChessButton::ChessButton(int32_t id_, int32_t kind_, int32_t colour_, int32_t state_, QWidget* parent)
    : QLabel(parent), id(id_), kind(kind_), colour(colour_), state(state_) {
  game::InitChessResources();
  LoadPieceImages();
  Apply(state == 1 || state == 4 || state == 5 ? moveSheet : normalSheet);
}

// An unknown colour or kind leaves both sheets as they were.
void ChessButton::LoadPieceImages() {
  if (colour != 1 && colour != 2) return;
  for (const PiecePictures& p : kPictures) {
    if (p.kind != kind) continue;
    normalSheet = Sheet(colour == 1 ? p.white : p.black);
    moveSheet = Sheet(colour == 1 ? p.whiteMove : p.blackMove);
    return;
  }
}

// Setting a style sheet makes Qt restyle the widget, so an unchanged sheet is skipped.
void ChessButton::Apply(const QString& sheet) {
  if (sheet == currentSheet) return;
  currentSheet = sheet;
  setStyleSheet(sheet);
}

// A value outside 0 to 5 is stored but keeps the current picture.
void ChessButton::SetState(int32_t value) {
  state = value;
  if (value == 1 || value == 4 || value == 5) Apply(moveSheet);
  else if (value == 0 || value == 2 || value == 3) Apply(normalSheet);
}

// Leaves state untouched, so a later SetState decides the picture again.
void ChessButton::ShowMoving() { Apply(moveSheet); }

void ChessButton::SetPiece(int32_t code) {
  kind = ChessPieceKindFromCode(code);
  colour = code / 10 + 1;
  LoadPieceImages();
  // Reapplying the same state puts the newly loaded sheet on the widget.
  SetState(state);
}

int32_t ChessCodeKindOfButtonKind(int32_t kind) {
  switch (kind) {
    case kButtonRook: return 1;
    case kButtonKnight: return 2;
    case kButtonBishop: return 3;
    case kButtonQueen: return 4;
    case kButtonKing: return 5;
    default: return 0;
  }
}

// Reverses SetPiece: code 13 becomes a bishop of colour 2, which gives 10 + 3.
int32_t ChessButton::PieceCode() const { return (colour == 1 ? 0 : 10) + ChessCodeKindOfButtonKind(kind); }

std::string ChessButton::PieceLetter() const {
  switch (kind) {
    case kButtonPawn: return "P";
    case kButtonRook: return "R";
    case kButtonKnight: return "N";
    case kButtonBishop: return "B";
    case kButtonQueen: return "Q";
    case kButtonKing: return "K";
    default: return "";
  }
}
