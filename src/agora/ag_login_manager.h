#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "agora/ag_observer_table.h"

// The teacher's login to the signalling service. Start-up stores the application id and
// runs StartSdk on a detached thread of its own (it creates the SDK instance and makes the
// SDK's one start call, which lasts as long as the SDK runs). Login and Logout answer
// only through the observers, on task thread 3: a login result is (uid, 0) on success,
// (uid of the last success or 0, code) on failure, 201 for the network and 207 for a login
// elsewhere; a logout is (code): 0 asked for, 103 logged in elsewhere, 201 the network.
// No retry, no time-out: logging in again is the caller's business.
class AGLoginManager : public AgObserverManager {
 public:
  using LoginResultCallback = std::function<void(uint32_t uid, int32_t code)>;
  using LogoutCallback = std::function<void(int32_t code)>;

  static AGLoginManager* GetInstance();

  void SetAppId(std::string app_id);
  std::string GetAppId();
  uint32_t GetUid() const { return uid_.load(); }

  // The body of the start thread.
  void StartSdk();
  // Makes StartSdk return (the SDK stops delivering events).
  void StopSdk();
  void Login(std::string vendor_key, std::string account, std::string token, uint32_t uid,
             std::string device_id);
  void Logout();
  // True while logged in.
  bool GetStatus();
  int32_t GetState();

  AgUnregisterCallback RegLoginResultCb(const LoginResultCallback& callback);
  AgUnregisterCallback RegLogoutCb(const LogoutCallback& callback);

  // Task thread 3 only.
  void NotifyLoginSuccess(uint32_t uid, int32_t fd);
  void NotifyLoginFailed(int32_t code);
  void NotifyLogout(int32_t code);

 private:
  AGLoginManager() = default;

  std::atomic<uint32_t> uid_{0};
  std::mutex app_id_mutex_;
  std::string app_id_;
  AgObserverTable<uint32_t, int32_t> login_result_;
  AgObserverTable<int32_t> logout_;
};

// The thread-3 ends of the SDK's login events.
void OnAgoraLoginSuccess(uint32_t uid, int32_t fd);
void OnAgoraLoginFailed(int32_t code);
void OnAgoraLogout(int32_t code);
