/*
 * Forwards the main window's login requests to the signalling and IM singletons. Observers here
 * take only a result code, so the wrappers drop the message text that the login layer adds. The
 * one operation with several steps is ReloginAgora, which chains two asynchronous requests.
 */
#include "app/login_shell_services.h"

#include "agora/ag_login_manager.h"
#include "api/deployment.h"
#include "api/sign_out.h"
#include "base/config_map.h"
#include "login/login_api.h"
#include "login/login_user_info.h"
#include "login/service_logins.h"

void LoginShellServices::SetAgoraLogoutCallback(CodeObserver observer) {
  LoginAgora::GetInstance()->SetLogoutCallback(
      [observer](int code, std::wstring) { if (observer) observer(code); });
}

// The link status is delivered through the IM login's logout callback, so both meanings share one
// observer.
void LoginShellServices::SetNimLinkStatusCallback(CodeObserver observer) {
  NetEaseLogin::GetInstance()->SetLogoutCallback(
      [observer](int code, std::wstring) { if (observer) observer(code); });
}

void LoginShellServices::SetNimReloginCallback(CodeObserver observer) {
  NetEaseLogin::GetInstance()->SetReloginCallback(observer);
}

bool LoginShellServices::IsAgoraLoggedIn() { return AGLoginManager::GetInstance()->GetStatus(); }

void LoginShellServices::ReloginAgora(CodeObserver done) {
  // A fresh signalling key first: the old one may have expired with the session.
  RequestExtLoginToken([done](int code, std::wstring) {
    // Without a new key no login is tried; the caller gets the token request's code as the final
    // result.
    if (code != 0) {
      if (done) done(code);
      return;
    }
    // Account and key are read inside the reply, not before the request, so that the login uses
    // what is current after it.
    LoginUserInfo* info = LoginUserInfo::GetInstance();
    LoginAgora::GetInstance()->Login(GetKeyConfig(deployment::kKeyAgoraAppId),
                                     info->GetAgoraAccount(), info->GetAgoraSignalKey(),
                                     [done](int result, std::wstring, uint32_t uid) {
                                       // Stored before done runs, so the observer already sees the
                                       // new uid. A failed login keeps the earlier one.
                                       if (result == 0) LoginUserInfo::GetInstance()->agoraUid = uid;
                                       if (done) done(result);
                                     });
  });
}

void LoginShellServices::NimLogout() { NetEaseLogin::GetInstance()->Logout(); }

void LoginShellServices::AgoraLogout() { LoginAgora::GetInstance()->Logout(); }

// The leading :: selects the free function; without it the method would call itself without end.
void LoginShellServices::PostTeacherLogout() { ::PostTeacherLogout(); }
