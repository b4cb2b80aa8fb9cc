#include "nim/manager/nim_init_manager.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <ctime>

#include <pthread.h>
#include <signal.h>
#include <map>
#include <mutex>

#include "base/utf_util.h"
#include "common/log.h"
#include "nim/manager/login_callback.h"
#include "nim/nim_audio.h"
#include "nim/nim_chatroom.h"
#include "nim/nim_client.h"
#include "nim/nim_http.h"
#include "nim/nim_tool.h"
#include "nim/nim_vchat.h"

namespace nim_comp {

namespace {

// The key of the SDK's local database.
constexpr char kDatabaseKey[] = "Qm5Tz8Wp2Rk7Lc4Nv9Hb3Xf6Js1";

constexpr char kChatroomManager[] = "nim_comp::ChatroomManager::GetInstance";
constexpr char kAudioDataOff[] = "nim_comp::VChatManager::SetAudioDataCb";

// One global registration: made here (direct) or by the installer of its handler.
struct Registration {
  const char* handler;
  void (*direct)();
};

// Every global callback, in the order the SDK gets them.
const Registration kRegistrations[] = {
    {"LoginCallback::OnReLoginCallback",
     [] { NimClient::RegAutoReloginCb(&LoginCallback::OnReLoginCallback, ""); }},
    {"LoginCallback::OnKickoutCallback",
     [] { NimClient::RegKickoutCb(&LoginCallback::OnKickoutCallback, ""); }},
    {"LoginCallback::OnDisconnectCallback",
     [] { NimClient::RegDisconnectCb(&LoginCallback::OnDisconnectCallback, ""); }},
    {"LoginCallback::OnMultispotLoginCallback",
     [] { NimClient::RegMultispotLoginNotifyCb(&LoginCallback::OnMultispotLoginCallback, ""); }},
    {"LoginCallback::OnKickoutOtherClientCallback",
     [] { NimClient::RegKickoutOtherClientCb(&LoginCallback::OnKickoutOtherClientCallback, ""); }},
    {"TalkCallback::OnSendMsgCallback", nullptr},             // NimTalk::RegAckCb
    {"TalkCallback::OnReceiveMsgCallback", nullptr},          // NimTalk::RegReceiveCb
    {"TalkCallback::OnReceiveMsgsCallback", nullptr},         // NimTalk::RegReceiveMsgsCb
    {"TalkCallback::OnSendCustomSysmsgCallback", nullptr},    // NimSysMsg::RegCustomNotificationAckCb
    {"TalkCallback::OnMsgStatusChangedCallback", nullptr},    // NimMsgLog::RegStatusChangedCb
    {"TeamCallback::OnTeamEventCallback", nullptr},           // NimTeam::RegTeamEventCb
    {"TeamCallback::OnReceiveSysmsgCallback", nullptr},       // NimSysMsg::RegSysmsgCb
    {"TalkCallback::OnDownloadCallback", nullptr},            // NimNOS::RegDownloadCb
    {"VChatCallback::OnCaptureVideoData", nullptr},           // NimVChat::SetVideoDataCb(true)
    {"VChatCallback::OnRecVideoData", nullptr},               // NimVChat::SetVideoDataCb(false)
    {"VChatCallback::OnVChatEvent", nullptr},                 // NimVChat::SetCbFunc
    {"RtsCallback::OnStartNotify", nullptr},                  // NimRts::SetStartNotifyCbFunc
    {"RtsCallback::OnAckNotify", nullptr},                    // NimRts::SetAckNotifyCbFunc
    {"RtsCallback::OnSyncAckNotify", nullptr},                // NimRts::SetSyncAckNotifyCbFunc
    {"RtsCallback::OnConnectNotify", nullptr},                // NimRts::SetConnectNotifyCbFunc
    {"RtsCallback::OnMemberChange", nullptr},                 // NimRts::SetMemberChangeCbFunc
    {"RtsCallback::OnHangupNotify", nullptr},                 // NimRts::SetHangupNotifyCbFunc
    {"RtsCallback::OnControlNotify", nullptr},                // NimRts::SetControlNotifyCbFunc
    {"RtsCallback::OnRecData", nullptr},                      // NimRts::SetRecDataCbFunc
    {"nim_comp::DocManager::OnDocTransNotify", nullptr},      // NimDocTrans::RegNotifyCb
};

struct Installers {
  std::mutex mutex;
  std::map<std::string, NimInitManager::Installer> by_name;
};

Installers& GetInstallers() {
  static Installers installers;
  return installers;
}

// Runs the installer of `name`; a handler whose manager never filled it stays
// unregistered, and the log says so.
void RunInstaller(const char* name) {
  NimInitManager::Installer installer;
  {
    Installers& installers = GetInstallers();
    std::lock_guard<std::mutex> lock(installers.mutex);
    auto it = installers.by_name.find(name);
    if (it != installers.by_name.end()) installer = it->second;
  }
  if (!installer) {
    LOG(LV_ERR, L"NimInitManager: nothing installs {0}") << name;
    return;
  }
  installer();
}

// The shut-down's trace goes to the console, flushed, so that it is there even when a
// later step never returns. A console that is gone (the reading end of a pipe closed, as
// for a program relaunched after a crash) must not end the exit: the SIGPIPE of this
// thread's write is held back and dropped.
void Trace(const char* line) {
  sigset_t pipe_signal, old_mask;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &old_mask);
  std::printf("%s\n", line);
  std::fflush(stdout);
  if (!sigismember(&old_mask, SIGPIPE)) {
    const timespec no_wait{0, 0};
    while (sigtimedwait(&pipe_signal, nullptr, &no_wait) > 0) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
}

std::wstring Subfolder(const std::string& account, const wchar_t* name) {
  const std::wstring base = GetUserDataPath(account);
  return base.empty() ? base : base + name;
}

}  // namespace

NimInitManager* NimInitManager::GetInstance() {
  static NimInitManager instance;
  return &instance;
}

void NimInitManager::NimInit(std::string app_key, std::string app_data_dir) {
  NimClientConfig config;
  config.database_encrypt_key_ = kDatabaseKey;
  config.sync_session_ack_ = true;
  NimClient::Init(app_key, app_data_dir, "", config);
  NimChatRoom::Init("", "");
  RegisterNimCallbacks();
}

void NimInitManager::RegisterNimCallbacks() {
  NimVChat::Init("");
  std::string error;
  if (!LoadNimHttpTools(&error)) LOG(LV_ERR, L"LoadNimHttpTools: {0}") << error;
  for (const Registration& registration : kRegistrations) {
    if (registration.direct)
      registration.direct();
    else
      RunInstaller(registration.handler);
  }
  RunInstaller(kChatroomManager);
}

void NimInitManager::Cleanup() {
  Trace("SetAudioDataCb ing");
  RunInstaller(kAudioDataOff);
  Trace("SetAudioDataCb end");
  Trace("Audio clean up ing");
  NimAudio::UninitModule();
  Trace("Audio clean up end");
  Trace("VChat clean up start");
  NimVChat::Cleanup();
  Trace("VChat clean up end");
  Trace("Client clean up start");
  NimClient::Cleanup("");
  Trace("Client clean up end");
}

std::vector<std::string> NimInitManager::InstallerNames() {
  std::vector<std::string> names;
  for (const Registration& registration : kRegistrations)
    if (!registration.direct) names.push_back(registration.handler);
  names.push_back(kChatroomManager);
  names.push_back(kAudioDataOff);
  return names;
}

bool NimInitManager::SetCallbackInstaller(const std::string& name, Installer installer) {
  const std::vector<std::string> names = InstallerNames();
  if (std::find(names.begin(), names.end(), name) == names.end()) return false;
  Installers& installers = GetInstallers();
  std::lock_guard<std::mutex> lock(installers.mutex);
  installers.by_name[name] = std::move(installer);
  return true;
}

std::string GetUuid() { return NimTool::GetUuid(); }

std::wstring GetUserAppDataDir(const std::string& account) {
  return UTF8ToUTF16(NimTool::GetUserAppdataDir(account));
}

std::wstring GetUserDataPath(const std::string& account) {
  if (account.empty()) {
    LOG(LV_ERR, L"GetUserDataPath: no account");
    return std::wstring();
  }
  return GetUserAppDataDir(account);
}

std::wstring GetUserAudioPath(const std::string& account) { return Subfolder(account, L"audio/"); }

std::wstring GetUserImagePath(const std::string& account) { return Subfolder(account, L"image/"); }

}  // namespace nim_comp
