#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "api/api_result.h"
#include "common/bill_records.h"

// One listener of the published bill lists; either callable may be empty.
struct BillListObserver {
  std::function<void(std::vector<BillItemInfo>)> onBillList;
  std::function<void(int code, std::wstring message)> onResult;
};

// The listeners of every bill list the controller receives, in the order they were
// added. Used on the application's thread only.
class BillListNotifier {
 public:
  static BillListNotifier* GetInstance();

  // The id removes the listener again; an id already removed does nothing.
  int AddObserver(BillListObserver observer);
  void RemoveObserver(int id);
  size_t ObserverCount() const { return observers_.size(); }

  // Successful replies give every onBillList the bills ("data" read as the bill query
  // reads it); then every onResult gets the code and the reply's "msg", whatever the
  // outcome.
  void NotifyBillList(ApiResult result);

 private:
  std::vector<std::pair<int, BillListObserver>> observers_;
  int nextId_ = 1;
};

// Sends the bill queries of the recent bills and publishes each reply, on the
// application's thread, to the listeners of BillListNotifier. Replies are published in
// the order they arrive, one publication per request.
class AccountController : public QObject {
  Q_OBJECT
 public:
  static AccountController* GetInstance();

  void RequestBillList(int page, int pageSize);

 signals:
  void SignalAfterGetBillList(ApiResult result);

 private slots:
  void SlotAfterGetBillList(ApiResult result);

 private:
  AccountController();
};
