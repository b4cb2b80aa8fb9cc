/*
 * Wires a frameless list window to a pager: the previous and next buttons move the pager's
 * selection, while the close button just emits OnNitifyClose and leaves the closing to whoever
 * listens.
 */
#include "records/ui/record_list_form_base.h"

#include <QPushButton>

RecordListFormBase::RecordListFormBase(std::function<void(QWidget*, bool)> markSelected,
                                       QWidget* parent)
    : QWidget(parent) {
  setWindowFlags(Qt::FramelessWindowHint);
  ui_ = records_ui::BuildRecordListForm(this);
  // The pager fills the layout that BuildRecordListForm has just made, so the form has to be built
  // first.
  pager_ = std::make_unique<RecordListPager>(ui_.item_layout, std::move(markSelected));
  connect(ui_.btn_close, &QPushButton::clicked, this, &RecordListFormBase::OnClickClose);
  connect(ui_.btn_next, &QPushButton::clicked, this, &RecordListFormBase::OnClickNext);
  connect(ui_.btn_prev, &QPushButton::clicked, this, &RecordListFormBase::OnClickPre);
}

RecordListFormBase::~RecordListFormBase() = default;

void RecordListFormBase::AppendItem(QWidget* item) {
  item->setFixedSize(140, 180);
  pager_->Append(item);
}

void RecordListFormBase::OnClickClose() { emit OnNitifyClose(); }
void RecordListFormBase::OnClickPre() { pager_->Previous(); }
void RecordListFormBase::OnClickNext() { pager_->Next(); }
