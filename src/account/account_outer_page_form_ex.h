#pragma once

#include <vector>

#include "base/weak_callback.h"
#include "common/bill_records.h"
#include "ui/base_widget.h"

class AccountBalanceDetailFormEx;
class AccountBalanceInfoFormEx;
class AccountTopInfoFormEx;
class MainBillDetailFormEx;
class QListWidget;
class QListWidgetItem;
class QStackedLayout;

// The main account page: the teacher header, the balance box and the recent bills, one
// row each in a list. It receives every bill list the account controller publishes and
// hands it to the recent bills.
class MainAccountFormEx : public BaseWidget, public nbase::SupportWeakCallback {
  Q_OBJECT
 public:
  explicit MainAccountFormEx(QWidget* parent = nullptr);
  ~MainAccountFormEx() override;

  // Shows the loading page and asks the three panels for their data.
  void Refresh() override;

  QListWidget* list() const { return listWidget_; }
  AccountTopInfoFormEx* topInfo() const { return topInfo_; }
  AccountBalanceInfoFormEx* balanceInfo() const { return balanceInfo_; }
  MainBillDetailFormEx* bills() const { return billDetail_; }

 signals:
  void SignalShowBalanceDetail();

 public slots:
  void SlotBillListHeight(int height);

 private:
  void RegisterBillObserver();

  QListWidget* listWidget_ = nullptr;
  AccountTopInfoFormEx* topInfo_ = nullptr;
  MainBillDetailFormEx* billDetail_ = nullptr;
  AccountBalanceInfoFormEx* balanceInfo_ = nullptr;
  QListWidgetItem* billItem_ = nullptr;
  int observerId_ = 0;
};

// Page 5 of the main window: the main account page (index 0) and the balance details
// (index 1) in one stack.
class AccountOuterPageFormEx : public BaseWidget {
  Q_OBJECT
 public:
  explicit AccountOuterPageFormEx(QWidget* parent = nullptr);

  // -1 keeps the page shown; another index is made current when a page lies there.
  // Then the page at that index is refreshed.
  void ShowPage(int index);
  // Refreshes the page shown.
  void Refresh() override;

  int currentIndex() const;
  MainAccountFormEx* mainPage() const { return mainPage_; }
  AccountBalanceDetailFormEx* detailPage() const { return detailPage_; }

 public slots:
  void SlotShowBalanceDetail();

 private:
  void RefreshIndex(int index);

  QStackedLayout* stack_ = nullptr;
  MainAccountFormEx* mainPage_ = nullptr;
  AccountBalanceDetailFormEx* detailPage_ = nullptr;
};
