#pragma once

// Start and stop of the IM SDK, once each per process, on the UI thread: NimInit at
// start-up after the task threads run, Cleanup in the exit sequence after the HTTP
// client stops and before the task threads stop. No IM wrapper is called before NimInit
// or after Cleanup.
//
// NimInit ends by registering every global IM callback in one fixed order. The login
// callbacks are registered here; the handlers of the other IM managers are registered
// through their installers (SetCallbackInstaller), one per handler, named after it.

#include <functional>
#include <string>
#include <vector>

#include "base/weak_callback.h"

namespace nim_comp {

class NimInitManager : public nbase::SupportWeakCallback {
 public:
  using Installer = std::function<void()>;

  static NimInitManager* GetInstance();

  // Loads and starts the IM client with the fixed configuration, then the chat-room
  // module, then RegisterNimCallbacks. No result is looked at: without the SDK the
  // program runs on, and each wrapper call prints its missing export.
  void NimInit(std::string app_key, std::string app_data_dir);
  // Video chat and the HTTP tools start, then every registration in order.
  void RegisterNimCallbacks();
  // Detaches the audio-data observer and cleans up voice, video chat and the client,
  // tracing each step on the standard output.
  void Cleanup();

  // The handlers RegisterNimCallbacks installs through installers, in its order, then
  // "nim_comp::ChatroomManager::GetInstance" (made after the registrations) and
  // "nim_comp::VChatManager::SetAudioDataCb" (run by Cleanup with an empty function).
  static std::vector<std::string> InstallerNames();
  // Fills the entry `name` (one of InstallerNames); false, and nothing kept, for any
  // other name. Set before NimInit runs; an empty installer empties the entry.
  static bool SetCallbackInstaller(const std::string& name, Installer installer);

 private:
  NimInitManager() = default;
  ~NimInitManager() override = default;
};

// The SDK's folders of an account. The folder of the account "" is "" (logged), and so
// are its subfolders: a relative path would land in the working folder.
std::string GetUuid();
std::wstring GetUserAppDataDir(const std::string& account);
std::wstring GetUserDataPath(const std::string& account);
std::wstring GetUserAudioPath(const std::string& account);  // data path + "audio/"
std::wstring GetUserImagePath(const std::string& account);  // data path + "image/"

}  // namespace nim_comp
