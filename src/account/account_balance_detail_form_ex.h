#pragma once

#include <QWidget>

#include <string>
#include <vector>

#include "base/weak_callback.h"
#include "common/bill_records.h"
#include "ui/base_widget.h"

class QLabel;
class QListWidget;

// One bill of the balance details: date, signed amount, name, status ("--" until known).
class AccountBalanceItemFormEx : public QWidget {
  Q_OBJECT
 public:
  explicit AccountBalanceItemFormEx(QWidget* parent = nullptr);

  void SetBillInfo(const BillItemInfo& bill);

  QLabel* timeLabel() const { return lb_time_; }
  QLabel* amountLabel() const { return lb_num_; }
  QLabel* nameLabel() const { return lb_name_; }
  QLabel* statusLabel() const { return lb_type_; }

 private:
  QLabel* lb_time_ = nullptr;
  QLabel* lb_num_ = nullptr;
  QLabel* lb_name_ = nullptr;
  QLabel* lb_type_ = nullptr;
};

// The balance details "账单明细": every bill, twenty a page, the next page when the list
// reaches its end. A refresh starts again from the first page; a reply of a request
// made before the last refresh is dropped, and a page is asked for once at a time.
class AccountBalanceDetailFormEx : public BaseWidget, public nbase::SupportWeakCallback {
  Q_OBJECT
 public:
  static constexpr int kPageSize = 20;
  static constexpr int kWheelStep = 35;

  explicit AccountBalanceDetailFormEx(QWidget* parent = nullptr);

  void Refresh() override;

  QListWidget* list() const { return listWidget_; }
  int pageIndex() const { return pageIndex_; }
  bool requestPending() const { return requestPending_; }
  AccountBalanceItemFormEx* row(int index) const;

 signals:
  void SignalSetBillInfo(int code, std::wstring message, std::vector<BillItemInfo> bills);

 public slots:
  void SlotSetBillInfo(int code, std::wstring message, std::vector<BillItemInfo> bills);
  void SlotScrollToEnd(int value);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void RequestBillPage();
  void AddBillItem(const BillItemInfo& bill);

  QListWidget* listWidget_ = nullptr;
  int pageIndex_ = 0;
  int pageSize_ = kPageSize;
  bool requestPending_ = false;
  // Counts refreshes; a reply carries the count of its request.
  int generation_ = 0;
};
