/*
 * Builds the list's tiles through hooks kept in a single static set, and passes the base class a
 * callback that marks a tile as selected.
 */
#include "records/ui/chess_board_record_list_form_ex.h"

namespace {

ChessRecordTileHooks& TileHooks() {
  static ChessRecordTileHooks hooks;
  return hooks;
}

}  // namespace

void ChessBoardRecordListFormEx::SetTileHooks(ChessRecordTileHooks hooks) {
  TileHooks() = std::move(hooks);
}

bool ChessBoardRecordListFormEx::HasTileHooks() {
  return TileHooks().make_tile && TileHooks().set_game_index && TileHooks().set_selected;
}

ChessBoardRecordListFormEx::ChessBoardRecordListFormEx(
    const std::vector<ChessCmdInfoVector>& records, QWidget* parent)
    : RecordListFormBase(
          [](QWidget* item, bool on) {
            if (TileHooks().set_selected) TileHooks().set_selected(item, on);
          },
          parent),
      records_(records) {
  // Without all three hooks the list stays empty; the loop below calls them unchecked.
  if (!HasTileHooks()) return;
  for (size_t i = 0; i < records_.size(); ++i) {
    QWidget* item = TileHooks().make_tile(static_cast<int>(i), records_[i]);
    // A skipped record leaves a gap in the numbering: if only the first gives no tile, the first
    // one shown is game 2.
    if (!item) continue;
    TileHooks().set_game_index(item, static_cast<int>(i) + 1);
    AppendItem(item);
  }
}
