/*
 * Forwards login requests to the signalling wrapper and hands login and logout events to two
 * observer tables. Each request fetches the wrapper with the application id held at that moment,
 * so SetAppId belongs before StartSdk and Login. Events arrive through the OnAgora functions at
 * the end.
 */
#include "agora/ag_login_manager.h"

#include "agora/ag_signalling_api.h"

AGLoginManager* AGLoginManager::GetInstance() {
  static AGLoginManager instance;
  return &instance;
}

void AGLoginManager::SetAppId(std::string app_id) {
  std::lock_guard<std::mutex> lock(app_id_mutex_);
  app_id_ = std::move(app_id);
}

std::string AGLoginManager::GetAppId() {
  std::lock_guard<std::mutex> lock(app_id_mutex_);
  // The copy is made while the lock is held, so a SetAppId on another thread cannot change it
  // midway.
  return app_id_;
}

void AGLoginManager::StartSdk() { AGSignallingApi::Instance(GetAppId())->Start(); }

void AGLoginManager::StopSdk() { AGSignallingApi::Instance(GetAppId())->Stop(); }

void AGLoginManager::Login(std::string vendor_key, std::string account, std::string token,
                           uint32_t uid, std::string device_id) {
  AGSignallingApi::Instance(GetAppId())
      ->Login(std::move(vendor_key), std::move(account), std::move(token), uid,
              std::move(device_id));
}

void AGLoginManager::Logout() { AGSignallingApi::Instance(GetAppId())->Logout(); }

bool AGLoginManager::GetStatus() { return AGSignallingApi::Instance(GetAppId())->GetStatus(); }

int32_t AGLoginManager::GetState() { return AGSignallingApi::Instance(GetAppId())->GetState(); }

AgUnregisterCallback AGLoginManager::RegLoginResultCb(const LoginResultCallback& callback) {
  return Register(login_result_, callback);
}

AgUnregisterCallback AGLoginManager::RegLogoutCb(const LogoutCallback& callback) {
  return Register(logout_, callback);
}

void AGLoginManager::NotifyLoginSuccess(uint32_t uid, int32_t) {
  // Kept for NotifyLoginFailed, whose event brings only a code: after uid 7 logs in, a later
  // failure is reported with 7. Observers tell success by the code 0.
  uid_ = uid;
  login_result_.Notify(uid, 0);
}

void AGLoginManager::NotifyLoginFailed(int32_t code) { login_result_.Notify(uid_.load(), code); }

void AGLoginManager::NotifyLogout(int32_t code) { logout_.Notify(code); }

void OnAgoraLoginSuccess(uint32_t uid, int32_t fd) {
  AGLoginManager::GetInstance()->NotifyLoginSuccess(uid, fd);
}

void OnAgoraLoginFailed(int32_t code) { AGLoginManager::GetInstance()->NotifyLoginFailed(code); }

void OnAgoraLogout(int32_t code) { AGLoginManager::GetInstance()->NotifyLogout(code); }
