/*
 * Wraps two login managers behind one pattern: register a result observer, start the login, then
 * pass the code and a readable message to the caller's closure. LoginAgora calls AGLoginManager
 * directly and tracks one pending observer per sign-in. NetEaseLogin reaches its manager only
 * through the installed hooks, so SetHooks has to run before its other calls have any effect.
 * Success is code 0 for the first service and 200 for the second.
 */
#include "login/service_logins.h"

#include <memory>
#include <mutex>

#include "agora/ag_login_manager.h"
#include "api/deployment.h"

namespace {

std::wstring Decimal(int code) { return std::to_wstring(code); }

std::mutex g_hooksMutex;
NimLoginHooks g_hooks;

// Returns a copy, so the hooks are called after the lock is released and one of them may itself
// use SetHooks or Hooks.
NimLoginHooks Hooks() {
  std::lock_guard<std::mutex> lock(g_hooksMutex);
  return g_hooks;
}

}  // namespace

LoginAgora* LoginAgora::GetInstance() {
  static LoginAgora instance;
  return &instance;
}

// Success gives an empty text; an unlisted code is appended as a number, so 500 gives "登录错误码：500".
std::wstring LoginAgora::LoginMessage(int code) {
  switch (code) {
    case 0: return L"";
    case 201: return L"您的网络出现问题，请检查网络";
    case 207: return L"您已在其他地方登录";
    default: return L"登录错误码：" + Decimal(code);
  }
}

std::wstring LoginAgora::LogoutMessage(int code) {
  switch (code) {
    case 0: return L"登出成功";
    case 103: return L"您已在其他地方登录";
    case 201: return L"网络问题";
    default: return L"登出码" + Decimal(code);
  }
}

void LoginAgora::Login(const std::string& appId, const std::string& account,
                       const std::string& signalKey, LoginDone done) {
  AGLoginManager* manager = AGLoginManager::GetInstance();
  if (manager->GetStatus()) {
    if (done) done(0, L"", manager->GetUid());
    return;
  }
  // A nonzero state without a finished login means one is under way; a second would compete with
  // it, so the call ends here.
  if (manager->GetState() != 0) return;
  // This sign-in's observer leaves with its result, so that a later sign-in's results
  // never reach this caller.
  auto registration = std::make_shared<Registration>();
  // The observer removes itself before calling done, so a new Login started from inside done is
  // not heard by this one.
  auto observer = ToWeakCallback([done, registration](uint32_t uid, int32_t code) {
    registration->Remove();
    if (done) done(code, LoginMessage(code), uid);
  });
  // Registered before manager->Login below, so even an immediate result finds its observer.
  registration->Set(manager->RegLoginResultCb(observer));
  std::shared_ptr<Registration> previous;
  {
    // Only the swap happens under the lock; the old observer is removed after it, so the manager
    // is never called with mutex_ held.
    std::lock_guard<std::mutex> lock(mutex_);
    previous = std::move(pending_);
    pending_ = registration;
  }
  // A sign-in that never heard its result (its login was given up) ends here.
  if (previous) previous->Remove();
  manager->Login(appId, account, signalKey, 0, "");
}

void LoginAgora::Registration::Set(std::function<void()> unregister) {
  std::lock_guard<std::mutex> lock(mutex);
  this->unregister = std::move(unregister);
}

// The closure is moved out under the lock and run outside it. A second call, from the result or
// from the next Login, finds nothing left to run.
void LoginAgora::Registration::Remove() {
  std::function<void()> taken;
  {
    std::lock_guard<std::mutex> lock(mutex);
    taken = std::move(unregister);
    // A moved-from std::function has an unspecified value, so it is emptied explicitly.
    unregister = nullptr;
  }
  if (taken) taken();
}

void LoginAgora::Logout() { AGLoginManager::GetInstance()->Logout(); }

int LoginAgora::GetLoginStatus() { return AGLoginManager::GetInstance()->GetState(); }

void LoginAgora::SetLogoutCallback(LogoutDone done) {
  AGLoginManager::GetInstance()->RegLogoutCb(ToWeakCallback([done](int32_t code) {
    if (done) done(code, LogoutMessage(code));
  }));
}

NetEaseLogin* NetEaseLogin::GetInstance() {
  static NetEaseLogin instance;
  return &instance;
}

void NetEaseLogin::SetHooks(NimLoginHooks hooks) {
  std::lock_guard<std::mutex> lock(g_hooksMutex);
  g_hooks = std::move(hooks);
}

std::wstring NetEaseLogin::LoginMessage(int code) {
  switch (code) {
    case 200: return L"";
    case 302: return L"用户名或密码错误，请重新输入";
    case 408: return L"连接超时";
    case 415: return L"网络出现问题，请确认网络连接";
    case 417: return L"你在其他设备上登录过，请重新登录";
    default: return L"登录失败，错误码" + Decimal(code);
  }
}

std::wstring NetEaseLogin::LinkStatusMessage(int code) {
  switch (code) {
    case 0: return L"登出成功";
    case 2: return L"你在其他设备上登录过，请重新登录";
    case 408: return L"连接超时";
    case 415: return L"网络出现问题，请确认网络连接";
    default: return L"错误码：" + Decimal(code);
  }
}

void NetEaseLogin::Login(const std::string& appKey, const std::string& account,
                         const std::string& token, Done done) {
  const NimLoginHooks hooks = Hooks();
  if (!hooks.doLogin || !hooks.regLoginResultObserver) {
    if (done) done(-1, LoginMessage(-1));
    return;
  }
  // No early (0, "") for an account already logged in: callers read only 200 as success,
  // so an early call would end their login as a failure. The new result follows anyway.
  const std::string key = appKey.empty() ? std::string(deployment::kNimAppKey) : appKey;
  // The account data goes to the manager before doLogin starts; each setter is optional and
  // skipped when not installed.
  if (hooks.setAccount) hooks.setAccount(account);
  if (hooks.setPassword) hooks.setPassword(token);
  if (hooks.setAppKey) hooks.setAppKey(key);
  auto setStatus = hooks.setLoginStatus;
  // The status is set before done runs, so the manager has been told of the login by the time the
  // caller goes on.
  hooks.regLoginResultObserver(ToWeakCallback([done, setStatus](int code) {
    if (code == 200 && setStatus) setStatus(1);
    if (done) done(code, LoginMessage(code));
  }));
  hooks.doLogin(account, token);
}

void NetEaseLogin::Logout() {
  const NimLoginHooks hooks = Hooks();
  if (hooks.doLogout) hooks.doLogout(false, 6);
}

bool NetEaseLogin::GetLoginStatus() {
  const NimLoginHooks hooks = Hooks();
  // Without an installed hook this reads as not logged in.
  return hooks.getLoginStatus && hooks.getLoginStatus() == 1;
}

void NetEaseLogin::SetReloginCallback(std::function<void(int code)> done) {
  const NimLoginHooks hooks = Hooks();
  // Passed on without a weak wrapper, so whatever done captures must stay valid as long as the
  // observer is registered.
  if (hooks.regLoginResultObserver && done) hooks.regLoginResultObserver(done);
}

void NetEaseLogin::SetLogoutCallback(Done done) {
  const NimLoginHooks hooks = Hooks();
  // Without the hook, done is dropped silently and never called.
  if (!hooks.regLinkStatusObserver) return;
  hooks.regLinkStatusObserver(ToWeakCallback([done](int code) {
    if (done) done(code, LinkStatusMessage(code));
  }));
}
