/*
 * Makes one tile for each recorded game and hands it to the base class in record order, along with
 * a callback that marks a tile as selected.
 */
#include "records/ui/go_board_record_list_form_ex.h"

#include "game/go_button.h"
#include "records/ui/go_board_record_list_item_form_ex.h"

GoBoardRecordListFormEx::GoBoardRecordListFormEx(
    const std::vector<std::vector<GoButton*>>& records, QWidget* parent)
    : RecordListFormBase(
          [](QWidget* item, bool on) {
            // The cast holds because the constructor appends tiles of this type only.
            static_cast<GoBoardRecordListItemFormEx*>(item)->SetSelected(on);
          },
          parent) {
  for (size_t i = 0; i < records.size(); ++i) {
    const std::vector<GoButton*>& stones = records[i];
    // Size 0 matches no board layout, so such a game still gets its numbered tile, but without a
    // board.
    const int size = !stones.empty() && stones.front() ? stones.front()->GetBoardSize() : 0;
    auto* item = new GoBoardRecordListItemFormEx(size, stones, nullptr);
    item->SetGameIndex(static_cast<int>(i) + 1);
    AppendItem(item);
  }
}
