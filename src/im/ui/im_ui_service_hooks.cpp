// The chat widgets' hooks into the IM service: each one hands the request to the
// service's controllers or to the message model. Kept apart from the hooks' desktop
// defaults so that widget tests link the widgets without starting the service.
#include <QFileInfo>

#include "im/chat_controller.h"
#include "im/message_moduler.h"
#include "im/session_controller.h"
#include "im/ui/im_ui_hooks.h"

// Writes into the shared hooks object field by field, so hooks not named here, such as fetchFile,
// openFile, nowMs or showLoading, keep what they held. Calling it again just assigns equivalent
// closures. It must follow any ResetImUiHooks, which would empty these fields.
void InstallImServiceHooks() {
  ImUiHooks& hooks = GetImUiHooks();
  // These three capture nothing and look the instance up at each call, so installing the hooks
  // does not itself fetch a controller. The hooks must capture them by value: they are locals of
  // this function, and a reference would dangle as soon as it returns.
  auto chat = [] { return ChatController::GetInstance(); };
  auto sessions = [] { return SessionController::GetInstance(); };
  auto model = [] { return MessageModuler::GetInstance(); };

  hooks.playAudio = [chat](const AudioBubbleInfo& bubble) { chat()->PlayAudioMessage(bubble); };
  hooks.addAudioPlayObserver = [chat](std::function<void()> observer) {
    chat()->AddAudioPlayObserver(std::move(observer));
  };
  hooks.startCallWithPeer = [chat](const std::string& accId) { chat()->StartCallWithPeer(accId); };
  // The in-flight test comes before the query, so a list that asks again while scrolling gets 1
  // and starts no second query for the same session.
  hooks.queryChatHistory = [chat](const std::string& id, int type, int count) {
    // 1 when nothing was asked: no id, or a query of the session still runs.
    if (id.empty() || chat()->IsHistoryQueryInFlight(id)) return 1;
    // Only kSessionTypeTeam stays a team; any other number is passed on as kSessionTypeP2P, so the
    // controller sees just these two values.
    chat()->QueryChatHistory(id, type == kSessionTypeTeam ? kSessionTypeTeam : kSessionTypeP2P,
                             count);
    return 0;
  };
  // The anchor goes to the message model while the query itself goes to the chat controller, so a
  // caller sets the anchor first and then calls queryChatHistory.
  hooks.setHistoryAnchor = [model](const std::string& id, int64_t timeMs) {
    model()->SetHistoryAnchor(id, timeMs);
  };
  hooks.sendRichText = [chat](const QString& plain, const QString& html, const std::string& id,
                              int type) { chat()->SendRichText(plain, html, id, type); };
  hooks.sendAudio = [chat](const std::string& id, int type, const std::string& path, int ms) {
    chat()->SendAudio(id, type, path, ms);
  };
  hooks.sendFile = [chat](const std::string& id, const QString& path, int type) {
    chat()->SendFile(id, QFileInfo(path), type);
  };
  hooks.startCaptureAudio = [chat](const std::string& id) { return chat()->StartCaptureAudio(id); };
  hooks.stopCaptureAudio = [chat](const std::string& id) { chat()->StopCaptureAudio(id); };
  hooks.addCaptureAudioObserver = [chat](std::function<void()> stopped,
                                         std::function<void(std::string, std::string, int)> done) {
    // The hook takes two plain closures so that widgets need not know the controller's observer
    // type; they are packed into one observer here. Both are moved, since this lambda owns its
    // copies and has no further use for them.
    CaptureAudioObserver observer;
    observer.onCaptureStopped = std::move(stopped);
    observer.onAudioCreated = std::move(done);
    chat()->AddCaptureAudioObserver(std::move(observer));
  };
  hooks.inviteMembers = [chat](const std::string& teamId, const std::list<std::string>& ids) {
    chat()->InviteMembers(teamId, ids);
  };
  hooks.dismissTeam = [chat](const std::string& teamId) { chat()->DismissTeam(teamId); };
  hooks.leaveTeam = [chat](const std::string& teamId) { chat()->LeaveTeam(teamId); };
  hooks.checkClassDetail = [chat](const std::string& id) { chat()->CheckClassDetail(id); };
  // The reply closure is passed straight through, so its owner must make it weak if it can go
  // before the answer comes.
  hooks.getClassDetailInfo =
      [chat](const std::string& id, std::function<void(int, std::wstring, int64_t)> reply) {
        chat()->GetClassDetailInfo(id, std::move(reply));
      };
  hooks.openSession = [chat](const std::string& id) { chat()->NotifyOpenSession(id); };
  hooks.addOpenSessionObserver = [chat](std::function<void(std::string)> observer) {
    chat()->AddOpenSessionObserver(std::move(observer));
  };

  // The session controller takes a team flag in place of the type number. The order of arguments
  // differs between its methods: here the flag comes first, while DeleteRecentSession and
  // SetSessionTop take the id first.
  hooks.markSessionRead = [sessions](int type, const std::string& id) {
    sessions()->MarkSessionRead(type == kSessionTypeTeam, id);
  };
  hooks.queryTeamInfo = [sessions](const std::string& id) { sessions()->QueryTeamInfo(id); };
  hooks.getTeamMembers = [sessions](const std::string& id) { sessions()->GetTeamMembers(id); };
  hooks.deleteRecentSession = [sessions](const std::string& id, int type) {
    sessions()->DeleteRecentSession(id, type == kSessionTypeTeam);
  };
  hooks.setSessionTop = [sessions](const std::string& id, int type, bool top) {
    sessions()->SetSessionTop(id, type == kSessionTypeTeam, top);
  };
  hooks.reloadChatList = [sessions] { sessions()->LoadMoreSessions(); };
  hooks.queryChatList = [sessions] { sessions()->QueryChatList(); };
  // The test is the other way round from the hooks above: every type but kSessionTypeP2P is
  // selected as a team, whereas those treat only kSessionTypeTeam as one. The two agree for the
  // two named types and differ for any third value.
  hooks.selectSession = [sessions](const std::string& id, int type) {
    sessions()->SelectSession(id, type != kSessionTypeP2P);
  };
  // Here the type number itself is handed on, not a team flag.
  hooks.getTeamSessionInfo = [sessions](const std::string& id, int type) {
    sessions()->GetTeamSessionInfo(id, type);
  };

  // Session records and the page's state come from the message model, not from the session
  // controller that serves the list's requests above.
  hooks.getSessionInfo = [model](const std::string& id) { return model()->GetSessionInfo(id); };
  hooks.setChatWindowReady = [model] { model()->MarkChatPageOpened(); };
  hooks.setChatWindowActive = [model](bool active) { model()->SetChatWindowActive(active); };
  hooks.setCurrentSessionId = [model](const std::string& id) { model()->SetCurrentSessionId(id); };
}
