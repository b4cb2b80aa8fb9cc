/*
 * Turns the SDK's login events into status changes and observer calls of the login manager. First
 * logins and relogins share one filter, PostLoginResult, which hands the result to OnLoginResult
 * with a flag telling the two apart; logout, kick-out and disconnect post a bare link status
 * instead. OnLoginResult also takes the failure that DoLogin posts itself, so a login that never
 * started ends the same way as a refused one.
 */
#include "nim/manager/login_callback.h"

#include "base/base_thread_manager.h"
#include "common/log.h"
#include "nim/manager/login_manager.h"

namespace nim_comp {

namespace {

// The closure holds its own copy of the task, since the reference may be dead by the time the
// closure runs.
void PostToManager(const std::function<void(LoginManager*)>& task) {
  PostTask(kThreadUiHelper, [task] { task(LoginManager::GetInstance()); });
}

void PostLoginResult(const nim::LoginRes& login_res, bool relogin) {
  // A 200 at step 2 is dropped and a 200 at step 3 goes on, but a failure such as 408 goes on from
  // whatever step it comes.
  if (login_res.res_code_ == nim::kNIMResSuccess && login_res.login_step_ != 3) return;
  const nim::NIMResCode code = static_cast<nim::NIMResCode>(login_res.res_code_);
  PostTask(kThreadUiHelper, [code, relogin] { LoginCallback::OnLoginResult(code, relogin); });
}

}  // namespace

void LoginCallback::OnLoginCallback(const nim::LoginRes& login_res, const void*) {
  LOG(LV_MSG, L"OnLoginCallback: {0} - {1}") << login_res.login_step_ << login_res.res_code_;
  PostLoginResult(login_res, false);
}

void LoginCallback::OnReLoginCallback(const nim::LoginRes& login_res) {
  LOG(LV_MSG, L"OnReLoginCallback: {0} - {1}") << login_res.login_step_ << login_res.res_code_;
  PostLoginResult(login_res, true);
}

void LoginCallback::OnLogoutCallback(nim::NIMResCode res_code) {
  LOG(LV_MSG, L"OnLogoutCallback: {0}") << static_cast<int32_t>(res_code);
  LOG(LV_MSG, L"-----logout end-----");
  PostToManager([](LoginManager* manager) { manager->NotifyLinkStatus(0); });
}

void LoginCallback::OnKickoutCallback(const nim::KickoutRes& res) {
  LOG(LV_MSG, L"OnKickoutCallback: {0} - {1}") << res.client_type_ << res.kick_reason_;
  PostToManager([](LoginManager* manager) { manager->NotifyLinkStatus(2); });
}

void LoginCallback::OnDisconnectCallback() {
  LOG(LV_MSG, L"OnDisconnectCallback");
  PostToManager([](LoginManager* manager) { manager->NotifyLinkStatus(1); });
}

void LoginCallback::OnMultispotLoginCallback(const nim::MultiSpotLoginRes& res) {
  LOG(LV_MSG, L"OnMultispotLoginCallback: {0} - {1}")
      << res.notify_type_ << static_cast<int64_t>(res.other_clients_.size());
}

void LoginCallback::OnKickoutOtherClientCallback(const nim::KickOtherRes&) {}

void LoginCallback::OnLoginResult(nim::NIMResCode code, bool relogin) {
  LoginManager* manager = LoginManager::GetInstance();
  if (relogin) {
    LOG(LV_MSG, L"-----relogin end {0}-----") << static_cast<int32_t>(code);
    if (code == nim::kNIMResSuccess) {
      manager->SetLoginStatus(3);
      manager->SetLoggedInFlag(true);
      manager->NotifyLoginResult(code);
    } else if (code == 408 || code == 415) {
      manager->SetLoginStatus(0);
      manager->SetLoggedInFlag(false);
      manager->NotifyLoginResult(code);
    } else {
      // Other codes set the status back without telling the result observers, and the logged-in
      // flag keeps its value.
      manager->SetLoginStatus(0);
    }
    return;
  }

  LOG(LV_MSG, L"-----login end {0}-----") << static_cast<int32_t>(code);
  if (manager->SettleFirstLoginResult(code)) {
    manager->NotifyLoginResult(code);
    return;
  }
  // The caller gave this login up: a success is undone, a failure only ends the link.
  LOG(LV_MSG, L"-----login cancel end-----");
  // With the status still 2, DoLogout neither returns early nor skips the SDK's logout where that
  // export exists, and the completion brings the link observers 0.
  if (code == nim::kNIMResSuccess)
    manager->DoLogout(false, 1);
  else
    manager->NotifyLinkStatus(0);
}

}  // namespace nim_comp
