#pragma once
#include <functional>
#include <mutex>

#include "app/shell_services.h"

// The shell's services over the real logins: the IM side over the IM login manager, the
// signalling side over the signalling login manager. Each Set... replaces the observer an
// earlier call set, so a window set up again is not told twice.
class AppShellServices : public ShellServices {
 public:
  ~AppShellServices() override;

  void SetAgoraLogoutCallback(CodeObserver observer) override;
  void SetNimLinkStatusCallback(CodeObserver observer) override;
  void SetNimReloginCallback(CodeObserver observer) override;
  bool IsAgoraLoggedIn() override;
  void ReloginAgora(CodeObserver done) override;
  // Logout type 6; without a login under way the link observer hears 0 at once.
  void NimLogout() override;
  void AgoraLogout() override;
  void PostTeacherLogout() override;
  // Asks the lesson window manager.
  bool IsClassOnlineWindowOpen() override;

 private:
  using Unregister = std::function<void()>;
  void Replace(Unregister& slot, Unregister next);

  std::mutex mutex_;
  Unregister agoraLogout_;
  Unregister nimLinkStatus_;
  Unregister nimRelogin_;
};

// Points the sign-in's IM login (NetEaseLogin) at the IM login manager and installs
// AppShellServices. Start-up calls it once the IM SDK has started.
void InstallServiceLogins();
