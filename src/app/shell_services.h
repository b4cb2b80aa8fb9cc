#pragma once
#include <functional>
#include <memory>

// What the main window needs of the IM and signalling logins and of the lesson windows.
// The login layers install an implementation at start-up; until they exist the shell
// runs with the idle one (no events, nothing logged in). Observers are called on task
// thread 3 with the services' codes.
class ShellServices {
 public:
  using CodeObserver = std::function<void(int code)>;
  virtual ~ShellServices() = default;

  // Signalling logout (103 = signed in elsewhere).
  virtual void SetAgoraLogoutCallback(CodeObserver) {}
  // IM link status: 0 logged out, 1 disconnected, 2 kicked out.
  virtual void SetNimLinkStatusCallback(CodeObserver) {}
  // IM automatic relogin result (200 = back).
  virtual void SetNimReloginCallback(CodeObserver) {}
  virtual bool IsAgoraLoggedIn() { return false; }
  // A fresh signalling token, then the signalling login; `done` gets its code.
  virtual void ReloginAgora(CodeObserver done) { (void)done; }
  virtual void NimLogout() {}
  virtual void AgoraLogout() {}
  virtual void PostTeacherLogout() {}
  virtual bool IsClassOnlineWindowOpen() { return false; }
  virtual bool IsClassRoomWindowOpen() { return false; }
};

ShellServices& GetShellServices();
void SetShellServices(std::unique_ptr<ShellServices> services);
