/*
 * Starts the IM SDK, connects its events to the managers and shuts it down again; the account
 * folder functions and the uuid helper sit beside that. NimInit sets up the client and chat room,
 * installs the managers' hooks and then registers the callbacks, so an event that comes right
 * after registration finds its hooks in place. Cleanup takes the modules down in a fixed order,
 * with trace lines around each step. The audio and image folders are built on GetUserDataPath,
 * which gives an empty path when there is no account.
 */
#include "nim/manager/nim_init_manager.h"

#include <csignal>
#include <cstdio>
#include <ctime>
#include <utility>

#include <pthread.h>
#include <signal.h>

#include "base/utf_util.h"
#include "common/log.h"
#include "nim/manager/chatroom_manager.h"
#include "nim/manager/doc_manager.h"
#include "nim/manager/doc_trans_callback.h"
#include "nim/manager/login_callback.h"
#include "nim/manager/login_manager.h"
#include "nim/manager/rts_callback.h"
#include "nim/manager/session_callback.h"
#include "nim/manager/session_manager.h"
#include "nim/manager/team_callback.h"
#include "nim/manager/team_manager.h"
#include "nim/manager/vchat_manager.h"
#include "nim/nim_audio.h"
#include "nim/nim_chatroom.h"
#include "nim/nim_client.h"
#include "nim/nim_doc_trans.h"
#include "nim/nim_http.h"
#include "nim/nim_msglog.h"
#include "nim/nim_nos.h"
#include "nim/nim_sysmsg.h"
#include "nim/nim_talk.h"
#include "nim/nim_team.h"
#include "nim/nim_tool.h"
#include "nim/nim_vchat.h"

namespace nim_comp {

namespace {

// The key of the SDK's local database.
constexpr char kDatabaseKey[] = "Qm5Tz8Wp2Rk7Lc4Nv9Hb3Xf6Js1";

// Every global callback, in the order the SDK gets them. The extensions are "".
void RegisterGlobalCallbacks() {
  NimClient::RegAutoReloginCb(&LoginCallback::OnReLoginCallback, "");
  NimClient::RegKickoutCb(&LoginCallback::OnKickoutCallback, "");
  NimClient::RegDisconnectCb(&LoginCallback::OnDisconnectCallback, "");
  NimClient::RegMultispotLoginNotifyCb(&LoginCallback::OnMultispotLoginCallback, "");
  NimClient::RegKickoutOtherClientCb(&LoginCallback::OnKickoutOtherClientCallback, "");
  NimTalk::RegAckCb(&TalkCallback::OnSendMsgCallback, "");
  NimTalk::RegReceiveCb(&TalkCallback::OnReceiveMsgCallback, "");
  NimTalk::RegReceiveMsgsCb(&TalkCallback::OnReceiveMsgsCallback, "");
  NimSysMsg::RegCustomNotificationAckCb(&TalkCallback::OnSendCustomSysmsgCallback, "");
  NimMsgLog::RegStatusChangedCb(&TalkCallback::OnMsgStatusChangedCallback, "");
  NimTeam::RegTeamEventCb(&TeamCallback::OnTeamEventCallback, "");
  NimSysMsg::RegSysmsgCb(&TeamCallback::OnReceiveSysmsgCallback, "");
  NimNOS::RegDownloadCb(&TalkCallback::OnDownloadCallback);
  NimVChat::SetVideoDataCb(true, &VChatCallback::OnCaptureVideoData);
  NimVChat::SetVideoDataCb(false, &VChatCallback::OnRecVideoData);
  NimVChat::SetCbFunc(&VChatCallback::OnVChatEvent);
  RtsCallback::RegisterAll();
  NimDocTrans::RegNotifyCb(&DocTransCallback::OnNotify);
}

// The managers that reach the SDK or each other through a replaceable hook get the
// program's own here; tests install their own after the start-up.
void InstallManagerHooks() {
  SessionManager::TeamHooks team_hooks;
  team_hooks.query_all_my_teams_info =
      [](const NimTeam::QueryAllMyTeamsInfoCallback& cb, const std::string& json_extension) {
        NimTeam::QueryAllMyTeamsInfoAsync(cb, json_extension);
      };
  team_hooks.update_team_info = [](const std::string& tid, const nim::TeamInfo& info,
                                   const NimTeam::TeamEventCallback& cb,
                                   const std::string& json_extension) {
    return NimTeam::UpdateTeamInfoAsync(tid, info, cb, json_extension);
  };
  SessionManager::SetTeamHooks(std::move(team_hooks));

  DocStorage storage;
  storage.upload = [](const std::string& file_path, const std::string& json_extension,
                      const DocUploadResultCb& result, const DocUploadProgressCb& progress) {
    // DocStorage promises false for a transfer that was not started, so the SDK layer's answer is
    // handed back unchanged.
    return NimNOS::UploadEx(file_path, json_extension, result, progress);
  };
  storage.download = [](const std::string& url, const DocPageDownloadCb& result) {
    return NimNOS::Download(url, result);
  };
  DocManager::SetStorage(storage);

  // Looks the account up when asked, so an account stored after the start-up counts as well.
  TeamManager::SetIsSelfHook(
      [](const std::string& account) { return LoginManager::GetInstance()->IsSelf(account); });
}

// The shut-down's trace goes to the console, flushed, so that it is there even when a
// later step never returns. A console that is gone (the reading end of a pipe closed, as
// for a program relaunched after a crash) must not end the exit: the SIGPIPE of this
// thread's write is held back and dropped.
void Trace(const char* line) {
  sigset_t pipe_signal, old_mask;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  // Changes the mask of this thread only; a SIGPIPE raised by the write below then stays pending
  // instead of ending the process.
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &old_mask);
  std::printf("%s\n", line);
  // The flush must come while the signal is still blocked, since buffered output may reach the
  // pipe only here.
  std::fflush(stdout);
  // When the caller had SIGPIPE blocked already, a pending one may be the caller's own, so it is
  // left alone.
  if (!sigismember(&old_mask, SIGPIPE)) {
    const timespec no_wait{0, 0};
    // With a zero timeout the call takes a pending SIGPIPE and returns its number, or returns -1
    // at once when none is left.
    while (sigtimedwait(&pipe_signal, nullptr, &no_wait) > 0) {
    }
  }
  // Comes after the draining: unblocking first would deliver the pending signal.
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
}

std::wstring Subfolder(const std::string& account, const wchar_t* name) {
  const std::wstring base = GetUserDataPath(account);
  // No separator is added, so the base must end in one: "/data/u1/" gives "/data/u1/audio/". An
  // empty base stays empty, or the result would be "audio/" under the working directory.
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
  InstallManagerHooks();
  RegisterNimCallbacks();
}

void NimInitManager::RegisterNimCallbacks() {
  NimVChat::Init("");
  RegisterGlobalCallbacks();
  // Its construction registers the chat-room callbacks.
  ChatroomManager::GetInstance();
}

void NimInitManager::LoadHttpTools() {
  std::string error;
  // A failed load is logged and nothing more: the caller is not told and goes on.
  if (!LoadNimHttpTools(&error)) LOG(LV_ERR, L"LoadNimHttpTools: {0}") << error;
}

void NimInitManager::Cleanup() {
  Trace("SetAudioDataCb ing");
  // Takes the audio data callback away before the audio and video chat modules go down; the
  // client, which the start-up sets up first, goes last.
  VChatManager::GetInstance()->SetAudioDataCb(nullptr);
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

std::string GetUuid() { return NimTool::GetUuid(); }

std::wstring GetUserAppDataDir(const std::string& account) {
  return UTF8ToUTF16(NimTool::GetUserAppdataDir(account));
}

std::wstring GetUserDataPath(const std::string& account) {
  // An empty account is stopped here, so GetUserAudioPath and GetUserImagePath return an empty
  // path too.
  if (account.empty()) {
    LOG(LV_ERR, L"GetUserDataPath: no account");
    return std::wstring();
  }
  return GetUserAppDataDir(account);
}

std::wstring GetUserAudioPath(const std::string& account) { return Subfolder(account, L"audio/"); }

std::wstring GetUserImagePath(const std::string& account) { return Subfolder(account, L"image/"); }

}  // namespace nim_comp
