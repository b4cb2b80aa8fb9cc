#pragma once

// The IM client's login events. Each logs what it received and, unless the event is only
// logged, posts the manager's update to task thread 3, where the SDK layer already runs
// these: the status change and the observers follow what was queued there before. The
// closures reach the manager through LoginManager::GetInstance when they run.

#include "nim/nim_client.h"

namespace nim_comp {

class LoginCallback {
 public:
  // Reports of a login DoLogin started; success reports of steps before 3 are dropped.
  static void OnLoginCallback(const nim::LoginRes& login_res, const void* user_data);
  // The SDK's automatic relogin.
  static void OnReLoginCallback(const nim::LoginRes& login_res);
  // Completion of the SDK logout DoLogout started: the link observers hear 0 whatever
  // the code; the status stays 4.
  static void OnLogoutCallback(nim::NIMResCode res_code);
  // Link observers hear 2; the status is left as it is.
  static void OnKickoutCallback(const nim::KickoutRes& res);
  // Link observers hear 1; the status is left as it is.
  static void OnDisconnectCallback();
  // Logged only.
  static void OnMultispotLoginCallback(const nim::MultiSpotLoginRes& res);
  // Neither logged nor passed on.
  static void OnKickoutOtherClientCallback(const nim::KickOtherRes& res);
  // On task thread 3: updates the manager and tells its observers.
  static void OnLoginResult(nim::NIMResCode code, bool relogin);
};

}  // namespace nim_comp
