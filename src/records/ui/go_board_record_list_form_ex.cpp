#include "records/ui/go_board_record_list_form_ex.h"

#include <QPushButton>

#include "game/go_button.h"
#include "records/ui/go_board_record_list_item_form_ex.h"

GoBoardRecordListFormEx::GoBoardRecordListFormEx(
    const std::vector<std::vector<GoButton*>>& records, QWidget* parent)
    : QWidget(parent) {
  setWindowFlags(Qt::FramelessWindowHint);
  ui_ = records_ui::BuildRecordListForm(this);
  pager_ = std::make_unique<RecordListPager>(ui_.item_layout, [](QWidget* item, bool on) {
    static_cast<GoBoardRecordListItemFormEx*>(item)->SetSelected(on);
  });
  for (size_t i = 0; i < records.size(); ++i) {
    const std::vector<GoButton*>& stones = records[i];
    const int size = !stones.empty() && stones.front() ? stones.front()->GetBoardSize() : 0;
    auto* item = new GoBoardRecordListItemFormEx(size, stones, nullptr);
    item->setFixedSize(140, 180);
    item->SetGameIndex(static_cast<int>(i) + 1);
    pager_->Append(item);
  }
  connect(ui_.btn_close, &QPushButton::clicked, this, &GoBoardRecordListFormEx::OnClickClose);
  connect(ui_.btn_next, &QPushButton::clicked, this, &GoBoardRecordListFormEx::OnClickNext);
  connect(ui_.btn_prev, &QPushButton::clicked, this, &GoBoardRecordListFormEx::OnClickPre);
}

GoBoardRecordListFormEx::~GoBoardRecordListFormEx() = default;

void GoBoardRecordListFormEx::OnClickClose() { emit OnNitifyClose(); }
void GoBoardRecordListFormEx::OnClickPre() { pager_->Previous(); }
void GoBoardRecordListFormEx::OnClickNext() { pager_->Next(); }
