/*
 * Asks for one page of bills at a time and hands each reply to whoever has registered with the
 * notifier. A reply runs from the AsyncGet handler through SignalAfterGetBillList to the private
 * slot and on to NotifyBillList, which calls the listeners in turn. Both singletons are created at
 * first use, and a listener stays registered until it is removed by its id.
 */
#include "account/account_controller.h"

#include "account/account_api.h"
#include "api/api_caller.h"
#include "api/endpoint_table.h"
#include "base/string_util.h"
#include "base/utf_util.h"

BillListNotifier* BillListNotifier::GetInstance() {
  static BillListNotifier instance;
  return &instance;
}

// Ids start at 1 and grow, so a listener's id field still at 0 matches nobody in RemoveObserver.
int BillListNotifier::AddObserver(BillListObserver observer) {
  const int id = nextId_++;
  observers_.emplace_back(id, std::move(observer));
  return id;
}

void BillListNotifier::RemoveObserver(int id) {
  for (auto it = observers_.begin(); it != observers_.end(); ++it) {
    if (it->first == id) {
      observers_.erase(it);
      return;
    }
  }
}

void BillListNotifier::NotifyBillList(ApiResult result) {
  const std::wstring message = UTF8ToUTF16(result.GetMsg());
  const int code = result.GetCode();
  // A listener may add or remove listeners: each call works on a copy taken just before.
  if (result.IsSuccess()) {
    const std::vector<BillItemInfo> bills = ReadBillList(result.GetData());
    // The size is read afresh on each round, and an index survives a reallocation by AddObserver
    // where an iterator would not.
    for (size_t i = 0; i < observers_.size(); ++i) {
      auto call = observers_[i].second.onBillList;
      if (call) call(bills);
    }
  }
  for (size_t i = 0; i < observers_.size(); ++i) {
    auto call = observers_[i].second.onResult;
    if (call) call(code, message);
  }
}

AccountController* AccountController::GetInstance() {
  static AccountController instance;
  return &instance;
}

AccountController::AccountController() {
  connect(this, &AccountController::SignalAfterGetBillList, this,
          &AccountController::SlotAfterGetBillList);
}

void AccountController::RequestBillList(int page, int pageSize) {
  // The offset counts bills, not pages: page 2 of 20 asks for offset 40, limit 20.
  ApiParams params;
  params["offset"] = IntToString(page * pageSize);
  params["limit"] = IntToString(pageSize);
  // The controller lives until exit, so the handler may hold it plainly.
  AccountController* self = this;
  // A zero or negative page size allows no bills; without the check -1 would turn into a huge
  // limit.
  const unsigned maxBills = pageSize > 0 ? static_cast<unsigned>(pageSize) : 0;
  ApiCaller().AsyncGet(PATH_BILL_QUERY, params,
                       [self, maxBills](ApiResult result) {
                         // A page holds at most the page asked for, whatever the reply says.
                         result.CutDataArray(maxBills);
                         emit self->SignalAfterGetBillList(result);
                       },
                       false);
}

void AccountController::SlotAfterGetBillList(ApiResult result) {
  BillListNotifier::GetInstance()->NotifyBillList(std::move(result));
}
