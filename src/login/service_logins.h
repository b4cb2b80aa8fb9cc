#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "base/weak_callback.h"

// The logins to the two outside services a signed-in teacher needs: the signalling
// service (LoginAgora over AGLoginManager) and the IM service (NetEaseLogin over the IM
// layer's login manager). Each turns the SDK's code into a message for the teacher and
// binds the caller's closure weakly to the process-wide wrapper. A signalling login's
// observer lasts for that login; the other observers stay for the whole run and hear
// every later result of their kind.

class LoginBase : public nbase::SupportWeakCallback {
 public:
  ~LoginBase() override = default;
};

class LoginAgora : public LoginBase {
 public:
  using LoginDone = std::function<void(int code, std::wstring message, uint32_t uid)>;
  using LogoutDone = std::function<void(int code, std::wstring message)>;

  static LoginAgora* GetInstance();

  // Already logged in (a retry after a failed IM login): done(0, "", uid) at once, so the
  // caller goes on. A login under way: ignored, done is never called. Otherwise done
  // hears this login's one result; its observer is removed then, or when the next
  // login starts, whichever comes first.
  void Login(const std::string& appId, const std::string& account, const std::string& signalKey,
             LoginDone done);
  void Logout();
  int GetLoginStatus();
  void SetLogoutCallback(LogoutDone done);

  static std::wstring LoginMessage(int code);
  static std::wstring LogoutMessage(int code);

 private:
  // One sign-in's result observer; Remove runs its unregister closure once.
  struct Registration {
    void Set(std::function<void()> unregister);
    void Remove();
    std::mutex mutex;
    std::function<void()> unregister;
  };

  std::mutex mutex_;
  std::shared_ptr<Registration> pending_;  // the latest sign-in's observer
};

// What NetEaseLogin needs of the IM layer's login manager; the IM layer installs it at
// start-up. Observers run on task thread 3; the closures registered stay for the run.
struct NimLoginHooks {
  std::function<int()> getLoginStatus;  // 1 = logged in
  std::function<void(int)> setLoginStatus;
  std::function<void(const std::string&)> setAccount;
  std::function<void(const std::string&)> setPassword;
  std::function<void(const std::string&)> setAppKey;
  std::function<void(std::function<void(int code)>)> regLoginResultObserver;
  std::function<void(std::function<void(int code)>)> regLinkStatusObserver;
  std::function<void(const std::string& account, const std::string& token)> doLogin;
  std::function<void(bool, int)> doLogout;
};

class NetEaseLogin : public LoginBase {
 public:
  using Done = std::function<void(int code, std::wstring message)>;

  static NetEaseLogin* GetInstance();
  static void SetHooks(NimLoginHooks hooks);

  // done hears every later login result (200 = logged in). Without an installed IM layer
  // it hears -1 at once.
  void Login(const std::string& appKey, const std::string& account, const std::string& token,
             Done done);
  void Logout();
  bool GetLoginStatus();
  void SetReloginCallback(std::function<void(int code)> done);
  void SetLogoutCallback(Done done);

  static std::wstring LoginMessage(int code);
  static std::wstring LinkStatusMessage(int code);
};
