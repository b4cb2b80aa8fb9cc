#pragma once

// The teacher's IM identity and the state of the IM login. The sign-in sets the key,
// account and token and calls DoLogin; results and link changes reach the observers.
//
// Login status: 0 not logged in, 1 login started, 2 given up by the caller (the result
// that still comes is undone), 3 logged in, 4 logging out or logged out.
// Link status told to link observers: 0 logged out, 1 link lost, 2 kicked out.
//
// Observers run on task thread 3, except the link status 0 that DoLogout tells at once,
// which runs on the caller's thread. Every operation may be called from any thread.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "base/weak_callback.h"
#include "nim/manager/observer_table.h"

namespace nim_comp {

class LoginManager : public nbase::SupportWeakCallback {
 public:
  using Observer = std::function<void(int code)>;
  using UnregisterCallback = std::function<void()>;

  static LoginManager* GetInstance();

  // The login result told when no SDK login could be started.
  static constexpr int kLoginNotStarted = -1;

  // Sets the status to 1 and starts the SDK login with the stored application key. A
  // login the SDK layer refuses (library not loaded, an empty key, account or token)
  // ends as a failed first login with kLoginNotStarted, on task thread 3.
  void DoLogin(std::string account, std::string password);
  // skip: no SDK logout, the link observers hear 0 at once. type goes to the SDK as is.
  void DoLogout(bool skip, int32_t type);

  std::string GetAppKey();
  void SetAppKey(std::string app_key);
  std::string GetAccount();
  // Stored with ASCII letters lowered.
  void SetAccount(const std::string& account);
  std::string GetPassword();
  void SetPassword(const std::string& password);
  int32_t GetLoginStatus();
  void SetLoginStatus(int32_t status);
  bool GetLoggedInFlag();
  void SetLoggedInFlag(bool flag);
  // The account compared with the stored one after lowering its ASCII letters.
  bool IsSelf(const std::string& account);

  // The closure removes the observer; it does nothing once the manager is gone.
  UnregisterCallback RegLoginResultObserver(const Observer& observer);
  UnregisterCallback RegLinkStatusObserver(const Observer& observer);
  void NotifyLoginResult(int code);
  void NotifyLinkStatus(int code);

  // A first login's result: the status becomes 3 (200) or 0 and true comes back, unless
  // the caller gave the login up (status 2), which is left as it is (false).
  bool SettleFirstLoginResult(int code);

 private:
  LoginManager() = default;
  ~LoginManager() override = default;

  std::mutex mutex_;
  std::string account_;
  std::string password_;
  std::string app_key_;
  int32_t login_status_ = 0;
  bool logged_in_flag_ = true;  // written by the relogin results; nobody reads it
  ObserverTable<Observer> login_result_observers_;
  ObserverTable<Observer> link_status_observers_;
};

}  // namespace nim_comp
