/*
 * Puts the main account page and the balance details in one stack and decides which of them is
 * refreshed. The main page stacks its panels as rows of a list and registers with
 * BillListNotifier, which feeds the recent bills. A wish to see the details travels from the
 * balance box through the main page's signal of the same name to the outer page, which switches to
 * index 1 and refreshes it. Refresh only starts the requests; the replies reach the panels later.
 */
#include "account/account_outer_page_form_ex.h"

#include <QListWidget>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "account/account_balance_detail_form_ex.h"
#include "account/account_balance_info_form_ex.h"
#include "account/account_controller.h"
#include "account/account_kuang_form_ex.h"
#include "account/account_style.h"
#include "account/account_top_info_form_ex.h"
#include "account/main_bill_detail_form_ex.h"
#include "login/login_user_info.h"
#include "ui/loading_page.h"

namespace {

constexpr int kRowWidth = 795;

}  // namespace

MainAccountFormEx::MainAccountFormEx(QWidget* parent) : BaseWidget(parent) {
  setObjectName(QStringLiteral("MainAccountForm"));
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  setFixedSize(800, 624);

  listWidget_ = new QListWidget;
  listWidget_->setObjectName(QStringLiteral("lw_account"));
  ApplyAccountListStyle(listWidget_);
  listWidget_->setFixedSize(kRowWidth, 600);
  listWidget_->setSelectionMode(QAbstractItemView::NoSelection);
  listWidget_->setFocusPolicy(Qt::NoFocus);

  // A left_space below 0 leaves the frame's label alone, and fixed set to false leaves the frame's
  // size to the list. setItemWidget makes the list the owner of the frame, and with it of the
  // panel inside.
  auto add_row = [this](QWidget* panel, int height, int left_space, bool fixed) {
    auto* frame = new AccountKuangFormEx(nullptr);
    if (fixed) frame->setFixedSize(kRowWidth, height);
    if (panel) frame->AddWidget(panel);
    if (left_space >= 0) frame->SetLeftSpace(left_space);
    auto* item = new QListWidgetItem(listWidget_);
    item->setSizeHint(QSize(0, height));
    listWidget_->setItemWidget(item, frame);
    return item;
  };
  add_row(nullptr, 18, -1, true);
  topInfo_ = new AccountTopInfoFormEx(nullptr);
  // Decided once, as the header decides its warning strip.
  const int header = LoginUserInfo::GetInstance()->approvedForDemands ? 177 : 222;
  // 222 is the 177 of the profile body plus the 45 of the warning strip; both must match the fixed
  // size the panel gives itself.
  add_row(topInfo_, header, 15, true);
  balanceInfo_ = new AccountBalanceInfoFormEx(nullptr);
  balanceInfo_->setFixedSize(736, 190);
  add_row(balanceInfo_, 215, 14, true);
  billDetail_ = new MainBillDetailFormEx(this);
  billItem_ = add_row(billDetail_, 320, 14, false);
  layout->addWidget(listWidget_);

  connect(balanceInfo_, &AccountBalanceInfoFormEx::SignalShowBalanceDetail, this,
          &MainAccountFormEx::SignalShowBalanceDetail);
  // Comes last, because the observer's callbacks use billDetail_.
  RegisterBillObserver();
}

MainAccountFormEx::~MainAccountFormEx() {
  // The notifier outlives the page, so the page's entry has to be taken out here.
  BillListNotifier::GetInstance()->RemoveObserver(observerId_);
}

void MainAccountFormEx::RegisterBillObserver() {
  BillListObserver observer;
  observer.onBillList = ToWeakCallback(
      [this](std::vector<BillItemInfo> bills) { billDetail_->SetBillList(std::move(bills)); });
  // A failed page must not leave the recent bills waiting for ever.
  observer.onResult = ToWeakCallback([this](int code, std::wstring message) {
    // On success onBillList has already run and made the panel idle, so only failures go on.
    if (code != 0) billDetail_->SetBillListFailed(code, std::move(message));
  });
  observerId_ = BillListNotifier::GetInstance()->AddObserver(std::move(observer));
}

void MainAccountFormEx::Refresh() {
  ShowMainLoading(true);
  balanceInfo_->RequestBalance();
  topInfo_->RequestTeacherDetail();
  billDetail_->Refresh();
}

void MainAccountFormEx::SlotBillListHeight(int height) {
  // The row is kept 10 px higher than the panel: a height of 300 gives a row of 310.
  billDetail_->setFixedSize(736, height);
  billItem_->setSizeHint(QSize(0, height + 10));
}

AccountOuterPageFormEx::AccountOuterPageFormEx(QWidget* parent) : BaseWidget(parent) {
  setObjectName(QStringLiteral("AccountOuterPageForm"));
  ApplyAccountStyleSheet(this);
  setFixedSize(800, 626);
  stack_ = new QStackedLayout(this);
  mainPage_ = new MainAccountFormEx(this);
  detailPage_ = new AccountBalanceDetailFormEx(this);
  // RefreshIndex and SlotShowBalanceDetail rely on these two indexes.
  stack_->insertWidget(0, mainPage_);
  stack_->insertWidget(1, detailPage_);
  stack_->setCurrentIndex(0);
  connect(mainPage_, &MainAccountFormEx::SignalShowBalanceDetail, this,
          &AccountOuterPageFormEx::SlotShowBalanceDetail);
}

int AccountOuterPageFormEx::currentIndex() const { return stack_->currentIndex(); }

void AccountOuterPageFormEx::ShowPage(int index) {
  // An index with no page, say 5, changes nothing: the current page stays and RefreshIndex passes
  // over it.
  if (index == -1) {
    index = stack_->currentIndex();
  } else if (index >= 0 && index < stack_->count()) {
    stack_->setCurrentIndex(index);
  }
  RefreshIndex(index);
}

void AccountOuterPageFormEx::Refresh() { RefreshIndex(stack_->currentIndex()); }

void AccountOuterPageFormEx::RefreshIndex(int index) {
  if (index == 0)
    mainPage_->Refresh();
  else if (index == 1)
    detailPage_->Refresh();
}

void AccountOuterPageFormEx::SlotShowBalanceDetail() {
  stack_->setCurrentIndex(1);
  detailPage_->Refresh();
}
