#pragma once

// Holds back what the service's system accounts send before the session manager's
// observers see it: single received messages (unless their attachment names one of
// the kinds the chat view shows, or their feature code is 3) and the sessions with
// those accounts in the recent-session list, whose unread counts leave the totals.
//
// Accounts are added on the UI thread while the IM callback thread asks; both sides
// take the lock, and no lock is held while a system-message observer runs.

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "base/weak_callback.h"
#include "nim/im_message.h"
#include "nim/manager/observer_table.h"
#include "nim/nim_session.h"

class MsgFilterManager : public nbase::SupportWeakCallback {
 public:
  using SystemMsgCallback = std::function<void(nim::IMMessage)>;
  using UnregisterCallback = std::function<void()>;

  static MsgFilterManager* GetInstance();

  // Public for tests, which use instances of their own; the program uses GetInstance.
  MsgFilterManager() = default;
  ~MsgFilterManager() override;

  // Duplicates and empty ids are kept as given.
  void AddSystemAccount(std::string account_id);
  // Removes every entry equal to the id.
  void RemoveSystemAccount(std::string account_id);
  // Byte-exact comparison: letter case counts.
  bool IsSystemAccount(std::string account_id);
  // True: hold the message back. Messages from system accounts that are held back, or
  // pass only by their feature code, are shown to the system-message observers first.
  bool IsFilteredMsg(const nim::IMMessage& msg);
  // The list without the sessions of system accounts; their unread counts are taken
  // from the returned list's total and from `unread_count`. Counts are read as unsigned
  // 32-bit numbers and the totals clamped to 0..INT32_MAX.
  nim::SessionDataList FilterSessionList(int& unread_count, nim::SessionDataList sessions);

  UnregisterCallback RegSystemMsgCb(const SystemMsgCallback& cb);

 private:
  std::vector<std::string> Accounts();

  std::mutex mutex_;
  std::vector<std::string> system_accounts_;
  nim_comp::ObserverTable<SystemMsgCallback> system_msg_observers_;
};
