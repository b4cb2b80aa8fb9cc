/*
 * Keeps the items in one growing list and works out the page from the current index, so a page
 * turns exactly when a step crosses a multiple of kPageSize.
 */
#include "records/ui/record_list_pager.h"

#include <QHBoxLayout>
#include <QWidget>

RecordListPager::RecordListPager(QHBoxLayout* layout,
                                 std::function<void(QWidget*, bool)> markSelected)
    : layout_(layout), mark_selected_(std::move(markSelected)) {}

RecordListPager::~RecordListPager() {
  for (QWidget* item : items_) item->deleteLater();
}

void RecordListPager::Append(QWidget* item) {
  const int index = static_cast<int>(items_.size());
  items_.push_back(item);
  if (index == 0) mark_selected_(item, true);
  if (index < kPageSize) layout_->addWidget(item);
  else item->hide();
}

void RecordListPager::Place(int index) {
  layout_->addWidget(items_[index]);
  items_[index]->show();
}

void RecordListPager::Remove(int index) {
  layout_->removeWidget(items_[index]);
  items_[index]->hide();
}

void RecordListPager::Next() {
  const int count = static_cast<int>(items_.size());
  const int next = current_ + 1;
  if (next >= count) return;
  current_ = next;
  if (next % kPageSize == 0) {
    // Going from 2 to 3 takes out 2, 1 and 0 and places 3, 4 and 5. The page left behind is full,
    // but the new one may be short, hence the check against count.
    for (int k = 1; k <= kPageSize; ++k) Remove(next - k);
    for (int k = 0; k < kPageSize && next + k < count; ++k) Place(next + k);
  }
  mark_selected_(items_[next], true);
  mark_selected_(items_[next - 1], false);
}

void RecordListPager::Previous() {
  if (current_ <= 0) return;
  const int count = static_cast<int>(items_.size());
  const int c = --current_;
  // Stepping back from 3 gives c = 2, and 2 % 3 == 2 is the last slot of the earlier page: 3 to 5
  // go out as far as they exist, then 0 to 2 return in order.
  if (c % kPageSize == kPageSize - 1) {
    for (int k = 1; k <= kPageSize && c + k < count; ++k) Remove(c + k);
    for (int k = kPageSize - 1; k >= 0; --k) {
      layout_->addWidget(items_[c - k]);
    }
    for (int k = 0; k < kPageSize; ++k) items_[c - k]->show();
  }
  mark_selected_(items_[c], true);
  mark_selected_(items_[c + 1], false);
}
