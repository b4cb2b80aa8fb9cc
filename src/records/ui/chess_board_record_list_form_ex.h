#pragma once

#include <QWidget>

#include <functional>
#include <vector>

#include "command/chess_cmd_info_vector.h"
#include "records/ui/record_list_form_base.h"

// The chess record tile is the lesson forms' own (a 140 x 180 tile with a small read-only
// board and its caption); the list makes it through these hooks, installed at start-up
// together with the list window.
struct ChessRecordTileHooks {
  // A tile of the game (index counted from 0) showing the record.
  std::function<QWidget*(int index, const ChessCmdInfoVector& record)> make_tile;
  // Caption "第n局" (n counted from 1).
  std::function<void(QWidget* tile, int n)> set_game_index;
  // White caption when selected.
  std::function<void(QWidget* tile, bool selected)> set_selected;
};

// All recorded chess games of the lesson as tiles, three to a page; previous and next move
// the selection and turn the page (the twin of the Go record list).
class ChessBoardRecordListFormEx : public RecordListFormBase {
  Q_OBJECT

 public:
  explicit ChessBoardRecordListFormEx(const std::vector<ChessCmdInfoVector>& records,
                                      QWidget* parent = nullptr);

  static void SetTileHooks(ChessRecordTileHooks hooks);
  static bool HasTileHooks();

 private:
  std::vector<ChessCmdInfoVector> records_;
};
