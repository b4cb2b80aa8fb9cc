#pragma once

// Start and stop of the IM SDK, once each per process, on the UI thread: NimInit at
// start-up after the task threads run, Cleanup in the exit sequence after the HTTP
// client stops and before the task threads stop. No IM wrapper is called before NimInit
// or after Cleanup.
//
// NimInit installs the managers' SDK hooks (team queries of the session manager, the
// document storage, the team manager's own-account check), then registers every global
// IM callback in one fixed order and creates the chat-room manager.

#include <string>

#include "base/weak_callback.h"

namespace nim_comp {

class NimInitManager : public nbase::SupportWeakCallback {
 public:
  static NimInitManager* GetInstance();

  // Loads and starts the IM client with the fixed configuration, then the chat-room
  // module, then RegisterNimCallbacks. No result is looked at: without the SDK the
  // program runs on, and each wrapper call prints its missing export.
  void NimInit(std::string app_key, std::string app_data_dir);
  // Video chat starts, then every registration in order.
  void RegisterNimCallbacks();
  // Loads and starts the HTTP tools of the IM file transfers, logging a failure. Their
  // first use loads them too: the program calls this once its first window is shown, so
  // that a missing library is reported early without delaying that window.
  void LoadHttpTools();
  // Detaches the audio-data observer and cleans up voice, video chat and the client,
  // tracing each step on the standard output.
  void Cleanup();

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
