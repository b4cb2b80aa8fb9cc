#pragma once

#include <QWidget>

#include <string>
#include <vector>

#include "base/weak_callback.h"
#include "common/bill_records.h"
#include "ui/base_widget.h"

class CommonBlankPage;
class QHBoxLayout;
class QLabel;
class QListWidget;

// One row of the recent bills: date, signed amount, title and description, status.
class BillDetailItemFormEx : public QWidget {
  Q_OBJECT
 public:
  explicit BillDetailItemFormEx(QWidget* parent = nullptr);

  void SetBillInfo(BillItemInfo bill);
  // Narrows the status column, leaving room for the list's scroll bar.
  void ShrinkStatusColumn();

  QLabel* timeLabel() const { return lb_time_; }
  QLabel* amountLabel() const { return lb_amount_; }
  QLabel* nameLabel() const { return lb_name_; }
  QLabel* statusLabel() const { return lb_status_; }
  int statusStretch() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  BillItemInfo bill_;
  QHBoxLayout* row_ = nullptr;
  QLabel* lb_time_ = nullptr;
  QLabel* lb_amount_ = nullptr;
  QLabel* lb_name_ = nullptr;
  QLabel* lb_status_ = nullptr;
};

// The recent bills "近期账单明细" of the account page: ten bills a page through the
// account controller, the next page when the list reaches its bottom, "账单为空~" when
// the first page is empty. One request at a time; a failed one shows its message and
// lets the teacher try again.
class MainBillDetailFormEx : public BaseWidget, public nbase::SupportWeakCallback {
  Q_OBJECT
 public:
  static constexpr int kPageSize = 10;
  static constexpr int kWheelStep = 15;

  explicit MainBillDetailFormEx(QWidget* parent = nullptr);

  // Restarts from the first page; ignored while a refresh is under way.
  void Refresh() override;
  // Asks for the page at the current index; ignored while a request is pending.
  void RequestBillPage();
  // One page's bills, published by the account controller.
  void SetBillList(std::vector<BillItemInfo> bills);
  // A page request failed: back to idle, the message shown.
  void SetBillListFailed(int code, std::wstring message);
  void AddBillItem(const BillItemInfo& bill);

  QListWidget* list() const { return listWidget_; }
  int pageIndex() const { return pageIndex_; }
  int rowWidth() const { return rowWidth_; }
  bool refreshing() const { return refreshing_; }
  bool requestPending() const { return requestPending_; }
  CommonBlankPage* blankPage() const { return blank_; }
  BillDetailItemFormEx* row(int index) const;

 public slots:
  void SlotScrollBarIsBottom(int value);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ReturnToIdle();

  QListWidget* listWidget_ = nullptr;
  CommonBlankPage* blank_ = nullptr;
  int pageIndex_ = 0;
  int pageSize_ = kPageSize;
  bool refreshing_ = false;
  bool requestPending_ = false;
  int rowWidth_ = 736;
};
