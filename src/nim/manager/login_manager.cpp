/*
 * Holds the account, password, application key and login status behind one mutex and drives the
 * SDK's login and logout with them. DoLogin stores the identity and starts the login; its result
 * comes back through LoginCallback::OnLoginResult, which settles the status here before the result
 * observers are called. DoLogout moves the status to 4 and ends in a link status of 0, told at
 * once or by the SDK's completion. The lock is released before observers or the SDK are called, so
 * an observer may call back into the manager.
 */
#include "nim/manager/login_manager.h"

#include <functional>

#include "base/base_thread_manager.h"
#include "base/file_util.h"
#include "base/string_util.h"
#include "base/thread.h"
#include "base/utf_util.h"
#include "common/log.h"
#include "nim/manager/login_callback.h"
#include "nim/manager/nim_init_manager.h"
#include "nim/nim_client.h"

namespace nim_comp {

LoginManager* LoginManager::GetInstance() {
  static LoginManager instance;
  return &instance;
}

void LoginManager::DoLogin(std::string account, std::string password) {
  SetLoginStatus(1);
  SetAccount(account);
  SetPassword(password);
  // Reads the account back, because the folders and the login must use the lowered form:
  // "Teacher1" is stored as "teacher1".
  const std::string stored = GetAccount();

  // The folder functions need an account: with none, no folder is made (and the SDK
  // layer refuses the login below).
  if (!stored.empty()) {
    CreateDirectoryRecursive(GetUserDataPath(stored));
    CreateDirectoryRecursive(GetUserImagePath(stored));
    CreateDirectoryRecursive(GetUserAudioPath(stored));
  }

  LOG(LV_MSG, L"App Version {0}") << 0;
  LOG(LV_MSG, L"Account {0}") << UTF8ToUTF16(stored);
  LOG(LV_MSG, L"UI ThreadId {0}") << static_cast<int64_t>(nbase::Thread::CurrentId());
  LOG(LV_MSG, L"-----login begin-----");

  if (NimClient::Login(GetAppKey(), stored, GetPassword(),
                       std::bind(&LoginCallback::OnLoginCallback, std::placeholders::_1, nullptr),
                       "")) {
    return;
  }
  // No SDK login started (library not loaded, or an empty key, account or token), so no
  // result would ever come and the sign-in would wait for good: fail it as the SDK would.
  LOG_ERR(L"NimClient::Login not started");
  // Takes the path of a real result: -1 is not 200, so the status goes from 1 to 0 and the result
  // observers hear -1, unless the status has become 2 by then.
  PostTask(kThreadUiHelper, [] {
    LoginCallback::OnLoginResult(static_cast<nim::NIMResCode>(kLoginNotStarted), false);
  });
}

void LoginManager::DoLogout(bool skip, int32_t type) {
  LOG(LV_MSG, L"DoLogout: {0} {1}") << (skip ? 1 : 0) << type;
  int32_t previous = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Test and change share one lock, so of two calls at the same time one goes on and the other
    // returns without telling the observers anything.
    if (login_status_ == 4) return;
    previous = login_status_;
    login_status_ = 4;
  }
  // Without the SDK's logout export no completion would ever come: the link is down
  // all the same, so the observers hear it at once.
  const bool sdk_can_logout = nim::ClientFunction("nim_client_logout") != nullptr;
  if (previous == 0 || skip || !sdk_can_logout) {
    NotifyLinkStatus(0);
    return;
  }
  NimClient::Logout(type, &LoginCallback::OnLogoutCallback, "");
}

std::string LoginManager::GetAppKey() {
  std::lock_guard<std::mutex> lock(mutex_);
  return app_key_;
}

void LoginManager::SetAppKey(std::string app_key) {
  std::lock_guard<std::mutex> lock(mutex_);
  app_key_ = std::move(app_key);
}

std::string LoginManager::GetAccount() {
  std::lock_guard<std::mutex> lock(mutex_);
  return account_;
}

void LoginManager::SetAccount(const std::string& account) {
  // Lowered on a copy before the lock is taken, which keeps the locked part to a move.
  std::string lowered = account;
  StringToLowerAscii(lowered);
  std::lock_guard<std::mutex> lock(mutex_);
  account_ = std::move(lowered);
}

std::string LoginManager::GetPassword() {
  std::lock_guard<std::mutex> lock(mutex_);
  return password_;
}

void LoginManager::SetPassword(const std::string& password) {
  std::lock_guard<std::mutex> lock(mutex_);
  password_ = password;
}

int32_t LoginManager::GetLoginStatus() {
  std::lock_guard<std::mutex> lock(mutex_);
  return login_status_;
}

void LoginManager::SetLoginStatus(int32_t status) {
  std::lock_guard<std::mutex> lock(mutex_);
  login_status_ = status;
}

bool LoginManager::GetLoggedInFlag() {
  std::lock_guard<std::mutex> lock(mutex_);
  return logged_in_flag_;
}

void LoginManager::SetLoggedInFlag(bool flag) {
  std::lock_guard<std::mutex> lock(mutex_);
  logged_in_flag_ = flag;
}

bool LoginManager::IsSelf(const std::string& account) {
  std::string lowered = account;
  StringToLowerAscii(lowered);
  std::lock_guard<std::mutex> lock(mutex_);
  // With "abc" stored, "ABC" matches; an empty account matches while none is stored.
  return lowered == account_;
}

LoginManager::UnregisterCallback LoginManager::RegLoginResultObserver(const Observer& observer) {
  return ToWeakCallback(login_result_observers_.Add(observer));
}

LoginManager::UnregisterCallback LoginManager::RegLinkStatusObserver(const Observer& observer) {
  return ToWeakCallback(link_status_observers_.Add(observer));
}

void LoginManager::NotifyLoginResult(int code) { login_result_observers_.Notify(code); }

void LoginManager::NotifyLinkStatus(int code) { link_status_observers_.Notify(code); }

bool LoginManager::SettleFirstLoginResult(int code) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Checked under the same lock as the write below, so a give-up set from another thread cannot
  // slip in between and be overwritten.
  if (login_status_ == 2) return false;
  login_status_ = code == 200 ? 3 : 0;
  return true;
}

}  // namespace nim_comp
