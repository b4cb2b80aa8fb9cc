/*
 * Forwards the shell's requests to the IM and signalling login managers and keeps an unregister
 * function for each observer set through it. The Set... methods go through Replace, which swaps a
 * slot under the mutex and runs the old unregister function afterwards. InstallServiceLogins fills
 * the sign-in's IM hooks first and then installs an AppShellServices as the shell's services.
 */
#include "app/app_shell_services.h"

#include <memory>
#include <string>
#include <utility>

#include "agora/ag_login_manager.h"
#include "api/deployment.h"
#include "api/sign_out.h"
#include "base/config_map.h"
#include "lesson/class_online_manager.h"
#include "login/login_api.h"
#include "login/login_user_info.h"
#include "login/service_logins.h"
#include "nim/manager/login_manager.h"

namespace {

nim_comp::LoginManager* Nim() { return nim_comp::LoginManager::GetInstance(); }

}  // namespace

// Putting nullptr into a slot runs the unregister function it still holds.
AppShellServices::~AppShellServices() {
  Replace(agoraLogout_, nullptr);
  Replace(nimLinkStatus_, nullptr);
  Replace(nimRelogin_, nullptr);
}

// `next` comes from a registration already made by the caller, so the old and the new observer are
// both registered for a moment.
void AppShellServices::Replace(Unregister& slot, Unregister next) {
  Unregister previous;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    previous = std::move(slot);
    slot = std::move(next);
  }
  // Runs outside the lock: the mutex is not recursive, so an unregister function that led back
  // into Replace would deadlock.
  if (previous) previous();
}

void AppShellServices::SetAgoraLogoutCallback(CodeObserver observer) {
  // An empty observer registers nothing; the call then only removes the earlier one.
  Replace(agoraLogout_, observer ? AGLoginManager::GetInstance()->RegLogoutCb(
                                       [observer](int32_t code) { observer(code); })
                                 : nullptr);
}

void AppShellServices::SetNimLinkStatusCallback(CodeObserver observer) {
  Replace(nimLinkStatus_, observer ? Nim()->RegLinkStatusObserver(observer) : nullptr);
}

void AppShellServices::SetNimReloginCallback(CodeObserver observer) {
  Replace(nimRelogin_, observer ? Nim()->RegLoginResultObserver(observer) : nullptr);
}

bool AppShellServices::IsAgoraLoggedIn() { return AGLoginManager::GetInstance()->GetStatus(); }

// Works in two steps, a token request and then the signalling login. `done` hears the token
// request's code if that is not 0, otherwise the login's result. The lambdas capture `done` but
// not `this`, so a late reply does not touch this object.
void AppShellServices::ReloginAgora(CodeObserver done) {
  RequestExtLoginToken([done](int code, std::wstring) {
    if (code != 0) {
      if (done) done(code);
      return;
    }
    // The token request has just refreshed the signalling credentials.
    LoginUserInfo* user = LoginUserInfo::GetInstance();
    LoginAgora::GetInstance()->Login(GetKeyConfig(deployment::kKeyAgoraAppId),
                                     user->GetAgoraAccount(), user->GetAgoraSignalKey(),
                                     [done](int result, std::wstring, uint32_t uid) {
                                       // Stored before `done` runs, so the observer already finds
                                       // the new uid; a failed login leaves the former one.
                                       if (result == 0) LoginUserInfo::GetInstance()->agoraUid = uid;
                                       if (done) done(result);
                                     });
  });
}

void AppShellServices::NimLogout() { Nim()->DoLogout(false, 6); }

void AppShellServices::AgoraLogout() { LoginAgora::GetInstance()->Logout(); }

// The leading :: selects the free function; without it the method would call itself endlessly.
void AppShellServices::PostTeacherLogout() { ::PostTeacherLogout(); }

void InstallServiceLogins() {
  NimLoginHooks hooks;
  hooks.getLoginStatus = [] { return Nim()->GetLoginStatus(); };
  hooks.setLoginStatus = [](int status) { Nim()->SetLoginStatus(status); };
  hooks.setAccount = [](const std::string& account) { Nim()->SetAccount(account); };
  hooks.setPassword = [](const std::string& token) { Nim()->SetPassword(token); };
  hooks.setAppKey = [](const std::string& key) { Nim()->SetAppKey(key); };
  // The sign-in's observers stay for the run.
  hooks.regLoginResultObserver = [](std::function<void(int)> observer) {
    Nim()->RegLoginResultObserver(observer);
  };
  hooks.regLinkStatusObserver = [](std::function<void(int)> observer) {
    Nim()->RegLinkStatusObserver(observer);
  };
  hooks.doLogin = [](const std::string& account, const std::string& token) {
    Nim()->DoLogin(account, token);
  };
  hooks.doLogout = [](bool skip, int type) { Nim()->DoLogout(skip, type); };
  NetEaseLogin::SetHooks(std::move(hooks));
  SetShellServices(std::make_unique<AppShellServices>());
}

bool AppShellServices::IsClassOnlineWindowOpen() {
  return ClassOnlineManager::GetInstance()->IsClassOnlineWindowOpen();
}
