#pragma once

#include <functional>
#include <vector>

class QHBoxLayout;
class QWidget;

// The paging of the record lists: items in pages of three, one of them (the current
// index) marked selected; next and previous move the selection and turn the page when it
// crosses a page boundary. Items off the page are out of the layout and hidden. Clicks
// beyond either end are ignored. Owns the items: all are handed to deleteLater at the end.
class RecordListPager {
 public:
  static constexpr int kPageSize = 3;

  RecordListPager(QHBoxLayout* layout, std::function<void(QWidget*, bool)> markSelected);
  ~RecordListPager();
  RecordListPager(const RecordListPager&) = delete;
  RecordListPager& operator=(const RecordListPager&) = delete;

  // The first item is selected; the first three are placed.
  void Append(QWidget* item);
  void Next();
  void Previous();

  int current() const { return current_; }
  const std::vector<QWidget*>& items() const { return items_; }

 private:
  void Place(int index);
  void Remove(int index);

  QHBoxLayout* layout_;
  std::function<void(QWidget*, bool)> mark_selected_;
  std::vector<QWidget*> items_;
  int current_ = 0;
};
