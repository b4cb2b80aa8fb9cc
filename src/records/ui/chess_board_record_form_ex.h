#pragma once

#include <QWidget>

#include "command/chess_cmd_info_vector.h"
#include "records/ui/record_form_layouts.h"

class ChessBoard;
class QListWidgetItem;

// One recorded chess game: the numbered move texts beside a read-only board; clicking a move
// shows the position after it. An empty record gives an empty list over an empty board.
class ChessBoardRecordFormEx : public QWidget {
  Q_OBJECT

 public:
  // boardIndex -1 is the board in play ("当前棋谱"); selectedRow -1 selects nothing.
  explicit ChessBoardRecordFormEx(const ChessCmdInfoVector& record, int boardIndex = -1,
                                  int selectedRow = -1, QWidget* parent = nullptr);

  ChessBoard* board() const { return board_; }
  const records_ui::RecordFormWidgets& form() const { return ui_; }
  const ChessCmdInfoVector& record() const { return record_; }

 signals:
  void OnNitifyClose();

 public slots:
  void OnClickClose();
  void OnReceiveListclicked(QListWidgetItem* item);

 private:
  void InitForm();
  void FillMoveList();
  void CreateBoard();

  records_ui::RecordFormWidgets ui_;
  ChessCmdInfoVector record_;
  int board_index_;
  ChessBoard* board_ = nullptr;
};
