#pragma once

#include <QWidget>

#include <memory>

class QLabel;
namespace Ui {
class CustomChessForm;
}

// One cell of the chess basket's tray: the picture of a piece kind (0 pawn, 8 rook,
// 10 knight, 12 bishop, 14 queen, 15 king) of a team (1 white, drawn red; 2 black, drawn
// grey) and a disabled marker. The tray shows no counts: the count label stays hidden and
// the cell keeps neither the count nor the empty state it is handed.
class CustomChessFormEx : public QWidget {
  Q_OBJECT

 public:
  CustomChessFormEx(int kind, int team, int count, QWidget* parent = nullptr);
  ~CustomChessFormEx() override;

  int kind() const { return kind_; }
  int team() const { return team_; }
  int count() const { return count_; }

  // True hides the disabled marker (the piece may be used), false shows it.
  void SetPieceEnabled(bool enabled);
  // The tray hands these on; the cell shows neither.
  void SetCount(int) {}
  void SetEmpty(bool) {}

  QLabel* disabled_marker() const;
  QLabel* piece_label() const;

 private:
  std::unique_ptr<Ui::CustomChessForm> ui_;
  const int kind_;
  const int team_;
  const int count_;
};
