#include "nim/manager/msg_filter_manager.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "common/json_util.h"
#include "nim/manager/session_util.h"

namespace {

// Attachment "id"s of the system messages that the chat view shows.
bool IsShownKind(int id) { return id == 1 || id == 2 || id == 4 || id == 5; }

// Only an object can name its kind; anything else (not JSON, empty, an array, a
// number) names none.
bool AttachmentNamesShownKind(const std::string& attach) {
  Json::Value value;
  if (!nim_comp::StringToJson(attach, value)) return false;
  if (!value.isObject() || value.empty()) return false;
  return IsShownKind(json_util::GetInt(value, "id"));
}

// Unread counts come from the session list as unsigned 32-bit numbers held in signed
// fields; a hostile list may set any of them to 2^31 or more.
int64_t AsCount(int32_t stored) { return static_cast<uint32_t>(stored); }

int32_t ClampedCount(int64_t count) {
  return static_cast<int32_t>(
      std::min<int64_t>(std::max<int64_t>(count, 0), std::numeric_limits<int32_t>::max()));
}

}  // namespace

MsgFilterManager* MsgFilterManager::GetInstance() {
  static MsgFilterManager instance;
  return &instance;
}

MsgFilterManager::~MsgFilterManager() {
  system_msg_observers_.Clear();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    system_accounts_.clear();
  }
  ReleaseWeakFlag();
}

void MsgFilterManager::AddSystemAccount(std::string account_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  system_accounts_.push_back(std::move(account_id));
}

void MsgFilterManager::RemoveSystemAccount(std::string account_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  system_accounts_.erase(
      std::remove(system_accounts_.begin(), system_accounts_.end(), account_id),
      system_accounts_.end());
}

bool MsgFilterManager::IsSystemAccount(std::string account_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::find(system_accounts_.begin(), system_accounts_.end(), account_id) !=
         system_accounts_.end();
}

std::vector<std::string> MsgFilterManager::Accounts() {
  std::lock_guard<std::mutex> lock(mutex_);
  return system_accounts_;
}

bool MsgFilterManager::IsFilteredMsg(const nim::IMMessage& msg) {
  if (!IsSystemAccount(msg.sender_accid_)) return false;
  if (AttachmentNamesShownKind(msg.attach_)) return false;
  system_msg_observers_.Notify(msg);  // each observer takes its own copy
  return msg.feature_ != 3;
}

nim::SessionDataList MsgFilterManager::FilterSessionList(int& unread_count,
                                                         nim::SessionDataList sessions) {
  const std::vector<std::string> accounts = Accounts();
  int64_t removed_unread = 0;  // at most 2^32 per session: no 64-bit sum can overflow
  for (auto it = sessions.sessions_.begin(); it != sessions.sessions_.end();) {
    if (std::find(accounts.begin(), accounts.end(), it->id_) == accounts.end()) {
      ++it;
      continue;
    }
    removed_unread += AsCount(it->unread_count_);
    sessions.count_ -= 1;
    it = sessions.sessions_.erase(it);
  }
  unread_count = ClampedCount(AsCount(unread_count) - removed_unread);
  sessions.unread_count_ = ClampedCount(AsCount(sessions.unread_count_) - removed_unread);
  return sessions;
}

MsgFilterManager::UnregisterCallback MsgFilterManager::RegSystemMsgCb(
    const SystemMsgCallback& cb) {
  return system_msg_observers_.Add(cb);
}
