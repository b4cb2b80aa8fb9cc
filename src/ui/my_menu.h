#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

#include "base/weak_callback.h"

namespace Ui {
class CustomMenuUI;
}

// The small context menu of lists: a white, rounded, shadowed column of text items,
// 100 px wide. A click on an item hides and closes the menu and reports the item's
// id with the context value; losing the focus closes it without a report.
class MyMenu : public QWidget, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  using ResultCallback = std::function<void(int item_id, int64_t user_data)>;

  static constexpr int kWidth = 100;
  static constexpr int kItemHeight = 30;

  MyMenu(ResultCallback callback, QWidget* parent = nullptr);
  ~MyMenu() override;

  void AddMenuItem(int id, const std::wstring& text);
  // The context value reported with the next click (0 until set).
  void SetUserData(int64_t user_data);

  int item_count() const { return item_count_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  void OnItemClicked(int id);

  Ui::CustomMenuUI* ui_ = nullptr;
  int item_count_ = 0;
  int64_t user_data_ = 0;
  ResultCallback result_callback_;
};
