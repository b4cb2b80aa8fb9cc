#pragma once

#include "app/shell_services.h"

// The main window's services over the login layer: the signalling and IM logins of the
// signed-in teacher (LoginAgora, NetEaseLogin) and the service's sign-out.
class LoginShellServices : public ShellServices {
 public:
  void SetAgoraLogoutCallback(CodeObserver observer) override;
  void SetNimLinkStatusCallback(CodeObserver observer) override;
  void SetNimReloginCallback(CodeObserver observer) override;
  bool IsAgoraLoggedIn() override;
  void ReloginAgora(CodeObserver done) override;
  void NimLogout() override;
  void AgoraLogout() override;
  void PostTeacherLogout() override;
};
