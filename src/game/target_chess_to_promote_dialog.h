#pragma once

#include <QDialog>

#include <cstdint>

class QPushButton;

namespace Ui {
class TargetChessToPromateDialog;
}

namespace game {

// Asks which piece a promoting pawn becomes: four picture buttons (rook, knight, bishop,
// queen) in the pawn's colour, application-modal over the board. At most one is open; the
// board closes it from outside (CloseIfOpen) when it clears, which tells the waiting move to
// give up through its cancel flag.
class TargetChessToPromoteDialog : public QDialog {
  Q_OBJECT

 public:
  // The chosen code (colour x 10 + kind); the queen's when closed without a choice or when
  // another dialog is open already.
  static int Run(int colour, uint8_t* cancelled, QWidget* board);
  static void CloseIfOpen();
  // The open dialog, if any (for tests and the board).
  static TargetChessToPromoteDialog* Current();

  explicit TargetChessToPromoteDialog(QWidget* board);
  ~TargetChessToPromoteDialog() override;

  int Exec(int colour, uint8_t* cancelled);
  // The button of a kind (1 rook .. 4 queen), null for another kind.
  QPushButton* PieceButton(int kind) const;

 private:
  void InitWindow(QWidget* board);

  Ui::TargetChessToPromateDialog* ui_ = nullptr;
  uint8_t* cancelFlag_ = nullptr;
  int* result_ = nullptr;
};

}  // namespace game
