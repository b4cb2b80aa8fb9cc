#pragma once

#include <QWidget>

#include <memory>

#include "command/chess_cmd_info_vector.h"

class ChessBoard;
class QLabel;
namespace Ui {
class GoBoardRecordListItemForm;
}

// One tile of the lesson's chess record list: a 130 px read-only board with the position
// the game's last command carries, and under it the game's title ("第%1局"), white while
// the tile is selected. The list drives selection and paging; the tile handles no input.
class ChessBoardRecordListItemFormEx : public QWidget {
  Q_OBJECT

 public:
  // `commands` should hold at least one command; an empty list shows an empty board. Taken by
  // reference: a copied list takes a new serial, and the tile keeps the caller's.
  ChessBoardRecordListItemFormEx(int item_index, const ChessCmdInfoVector& commands, QWidget* parent = nullptr);
  ~ChessBoardRecordListItemFormEx() override;

  void SetSelected(bool selected);
  void SetGameIndex(int number);

  int item_index() const { return item_index_; }
  // The tile's own copy; it keeps the serial number of the list it was given.
  const ChessCmdInfoVector& commands() const { return commands_; }
  ChessBoard* board() const { return board_; }
  QLabel* title() const;

 private:
  std::unique_ptr<Ui::GoBoardRecordListItemForm> ui_;
  const int item_index_;
  ChessCmdInfoVector commands_;
  // Owned by the widget tree.
  ChessBoard* board_ = nullptr;
};
