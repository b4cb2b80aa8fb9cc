#pragma once

#include <QLabel>
#include <QString>

#include <cstdint>
#include <string>

// Piece kinds of the piece widgets: the index of each kind's first piece among a side's sixteen.
enum ChessButtonKind : int32_t {
  kButtonPawn = 0,
  kButtonRook = 8,
  kButtonKnight = 10,
  kButtonBishop = 12,
  kButtonQueen = 14,
  kButtonKing = 15,
};

// Button kind of a rule-model code (code % 10); -1 for no kind.
int32_t ChessPieceKindFromCode(int32_t code);
// Rule-model kind (0 pawn .. 5 king) of a button kind; a kind outside the table counts as pawn.
int32_t ChessCodeKindOfButtonKind(int32_t kind);

namespace game {
// Registers the chess boards' compiled-in pictures; safe to call often.
void InitChessResources();
}  // namespace game

// One chess piece on a board or in a basket: a label showing the piece picture, the move
// picture while it is carried. The board decides where it stands; the piece only knows its
// pool index, colour (1 white, 2 black), kind, display state and two positions.
class ChessButton : public QLabel {
  Q_OBJECT

 public:
  explicit ChessButton(QWidget* parent = nullptr);
  ChessButton(int32_t id, int32_t kind, int32_t colour, int32_t state, QWidget* parent);

  void LoadPieceImages();
  void ReloadPieceImages() { LoadPieceImages(); }
  // 1, 4, 5 show the move picture; 0, 2, 3 the normal one; others are stored only.
  void SetState(int32_t state);
  void ShowMoving();
  void SetPiece(int32_t code);
  int32_t PieceCode() const;
  std::string PieceLetter() const;

  int32_t id = 0;
  int32_t kind = kButtonPawn;
  int32_t colour = 1;
  int32_t state = 0;
  int32_t shownX = -1;
  int32_t shownY = -1;
  int32_t targetX = -1;
  int32_t targetY = -1;
  QString normalSheet;
  QString moveSheet;
  QString currentSheet;

 private:
  void Apply(const QString& sheet);
};
