#include "im/session_controller.h"

#include "im/im_event_hub.h"
#include "im/im_meta_types.h"
#include "im/message_moduler.h"
#include "nim/manager/session_manager.h"
#include "nim/manager/team_manager.h"
#include "nim/nim_data_sync.h"
#include "ui/s_toast.h"

namespace {

constexpr int kToastSeconds = 3;
// The data syncs after which the recent sessions are loaded again.
constexpr int kSyncTypeReloadA = 2;
constexpr int kSyncTypeReloadB = 7;

nim::NIMSessionType ToNimType(bool isTeam) { return nim::NIMSessionType(isTeam ? 1 : 0); }

}  // namespace

SessionController* SessionController::GetInstance() {
  static SessionController instance;
  return &instance;
}

SessionController::SessionController() {
  RegisterImMetaTypes();
  ConnectSignals();
  RegQuerySessionListObserver();
  RegDataSyncObserver();
  RegSessionChangeObserver();
  InstallModelHooks();
}

void SessionController::ConnectSignals() {
  connect(this, &SessionController::SignalAfterQueryChatList, this,
          &SessionController::SlotAfterQueryChatList);
  connect(this, &SessionController::SignalAfterGetTeamSessionInfo, this,
          &SessionController::SlotAfterGetTeamSessionInfo);
  connect(this, &SessionController::SignalAfterCompleteDataSync, this,
          &SessionController::SlotAfterCompleteDataSync);
  connect(this, &SessionController::SignalAfterSessionChange, this,
          &SessionController::SlotAfterSessionChange);
  connect(this, &SessionController::SignalAfterGetTeamMembers, this,
          &SessionController::SlotAfterGetTeamMembers);
  connect(this, &SessionController::SignalAfterCheckExist, this,
          &SessionController::SlotAfterCheckExist);
}

// The unregister closures are dropped: the observers stay for the life of the process.
void SessionController::RegQuerySessionListObserver() {
  nim_comp::SessionManager::GetInstance()->RegQuerySessionListCb(
      ToWeakCallback([this](int unread, const nim::SessionDataList& list) {
        OnQuerySessionList(unread, list);
      }));
}

void SessionController::RegDataSyncObserver() {
  NimDataSync::RegCompleteCb(ToWeakCallback(
      [this](nim::NIMDataSyncType type, nim::NIMDataSyncStatus status, const std::string& text) {
        OnDataSyncComplete(type, status, text);
      }));
}

void SessionController::RegSessionChangeObserver() {
  nim_comp::SessionManager::GetInstance()->RegSessionChangeCb(ToWeakCallback(
      [this](nim::NIMResCode code, const nim::SessionData& data, int unread) {
        OnSessionChange(code, data, unread);
      }));
}

void SessionController::InstallModelHooks() {
  MessageModuler::GetInstance()->SetTeamGoneHandler(ToWeakCallback([this](std::string teamId) {
    ShowToast(L"您已退出该群或该群已解散", kToastSeconds);
    DeleteRecentSession(teamId, true);
  }));
}

void SessionController::OnQuerySessionList(int totalUnread, const nim::SessionDataList& list) {
  emit SignalAfterQueryChatList(totalUnread, list);
}

void SessionController::OnSessionChange(nim::NIMResCode code, const nim::SessionData& data,
                                        int totalUnread) {
  if (code != nim::kNIMResSuccess) return;
  emit SignalAfterSessionChange(data, totalUnread);
}

void SessionController::OnDataSyncComplete(nim::NIMDataSyncType type, nim::NIMDataSyncStatus,
                                           const std::string&) {
  if (type != kSyncTypeReloadA && type != kSyncTypeReloadB) return;
  emit SignalAfterCompleteDataSync();
}

void SessionController::QueryChatList() {
  nim_comp::SessionManager::GetInstance()->QueryAllRecentSession();
}

void SessionController::LoadMoreSessions() { MessageModuler::GetInstance()->LoadMoreSessions(); }

void SessionController::SelectSession(std::string sessionId, bool isTeam) {
  if (isTeam) {
    MessageModuler::GetInstance()->SelectTeamSession(std::move(sessionId));
  } else {
    MessageModuler::GetInstance()->SelectP2PSession(std::move(sessionId));
  }
}

void SessionController::DeleteRecentSession(std::string sessionId, bool isTeam) {
  nim_comp::SessionManager::GetInstance()->DeleteRecentSession(ToNimType(isTeam), sessionId, "");
}

void SessionController::SetSessionTop(std::string sessionId, bool isTeam, bool top) {
  nim_comp::SessionManager::GetInstance()->SetSessionTop(ToNimType(isTeam), sessionId, top, "");
}

void SessionController::MarkSessionRead(bool isTeam, std::string sessionId) {
  if (!sessionId.empty()) {
    nim_comp::SessionManager::GetInstance()->MarkSessionRead(ToNimType(isTeam), sessionId, "");
  }
  MessageModuler::GetInstance()->UpdateUnread(sessionId, 0);
}

void SessionController::GetTeamMembers(std::string teamId) {
  nim_comp::TeamManager::GetInstance()->QueryTeamMembers(
      teamId,
      ToWeakCallback([this](const std::string& id, int count,
                            const std::list<nim::TeamMemberProperty>& members) {
        emit SignalAfterGetTeamMembers(id, count, members);
      }),
      "");
}

void SessionController::QueryTeamInfo(std::string teamId) {
  nim_comp::TeamManager::GetInstance()->QueryTeamInfoOnlineEx(
      teamId, ToWeakCallback([this, teamId](const nim::TeamInfo& info, bool valid) {
        emit SignalAfterGetTeamSessionInfo(teamId, info, valid);
      }));
}

void SessionController::GetTeamSessionInfo(std::string sessionId, int sessionType) {
  if (sessionId.empty()) {
    ShowToast(L"该群会话ID为空~", kToastSeconds);
    return;
  }
  MessageModuler* model = MessageModuler::GetInstance();
  const BaseSessionInfo known = model->GetSessionInfo(sessionId);
  if (known.sessionId.empty() && sessionType == kSessionTypeTeam) {
    nim_comp::TeamManager::GetInstance()->QueryTeamInfoOnline(
        sessionId, ToWeakCallback([this, sessionId](bool exists) {
          emit SignalAfterCheckExist(sessionId, exists);
        }));
    return;
  }
  model->CheckSessionExist(sessionId, SessionType(sessionType == 0 ? 0 : 1));
}

void SessionController::SlotAfterQueryChatList(int totalUnread, nim::SessionDataList list) {
  MessageModuler::GetInstance()->OnChatList(totalUnread, std::move(list));
}

void SessionController::SlotAfterSessionChange(nim::SessionData data, int totalUnread) {
  MessageModuler::GetInstance()->OnSessionChange(std::move(data), totalUnread);
}

void SessionController::SlotAfterCompleteDataSync() {
  nim_comp::SessionManager::GetInstance()->QueryAllRecentSession();
}

void SessionController::SlotAfterGetTeamMembers(std::string teamId, int count,
                                                std::list<nim::TeamMemberProperty> members) {
  MessageModuler::GetInstance()->OnTeamMembers(std::move(teamId), count, std::move(members));
}

void SessionController::SlotAfterGetTeamSessionInfo(std::string teamId, nim::TeamInfo info,
                                                    bool valid) {
  if (valid) {
    MessageModuler::GetInstance()->OnTeamInfo(std::move(teamId), std::move(info));
    return;
  }
  DeleteRecentSession(teamId, true);
  ImEventHub::GetInstance()->NotifyRemoveSession(teamId);
}

void SessionController::SlotAfterCheckExist(std::string teamId, bool exists) {
  if (exists) {
    MessageModuler::GetInstance()->CheckSessionExist(std::move(teamId), kSessionTypeTeam);
    return;
  }
  ShowToast(L"该群不存在或已解散", kToastSeconds);
}
