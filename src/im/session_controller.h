#pragma once

// The IM service's front for the teacher's recent sessions and the teams behind group
// chats. The windows call it to load and page the session list, open, delete, pin and
// mark sessions read, and to look up a team's info and members; it hands each request
// to the IM session and team managers or to the message model. The managers' answers
// come back through weak callbacks of the controller, cross to the UI thread and go to
// the message model, which keeps every record and tells the windows through ImEventHub.
// The controller keeps no data of its own.
//
// One instance per process, made on the UI thread by the IM start-up; its observers
// stay registered for the life of the process. Requests: UI thread only.

#include <QObject>

#include <list>
#include <string>

#include "base/weak_callback.h"
#include "nim/nim_session.h"
#include "nim/nim_sdk_instance.h"
#include "nim/team_info.h"

class SessionController : public QObject, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  static SessionController* GetInstance();

  void QueryChatList();
  void LoadMoreSessions();
  void SelectSession(std::string sessionId, bool isTeam);
  void DeleteRecentSession(std::string sessionId, bool isTeam);
  void SetSessionTop(std::string sessionId, bool isTeam, bool top);
  // An empty id asks the SDK nothing; the model's count is cleared all the same.
  void MarkSessionRead(bool isTeam, std::string sessionId);
  void GetTeamMembers(std::string teamId);
  void QueryTeamInfo(std::string teamId);
  // Opens a session once it is known to exist; sessionType 0 one-to-one, 1 team.
  void GetTeamSessionInfo(std::string sessionId, int sessionType);

  // The message model's handler for a team the teacher is no longer in: the team's
  // recent session is deleted and the teacher told. The constructor installs it; a
  // test that reset the model installs it again.
  void InstallModelHooks();
  // The library keeps one data-sync observer for the process, registered with the
  // loaded library: the constructor registers it, and so does whoever loads the
  // library anew.
  void RegDataSyncObserver();

  // The observers of the IM layer's answers, each a weak callback of the controller.
  // The constructor registers all three; public so that a test can see one answer's
  // path without the SDK.
  void OnQuerySessionList(int totalUnread, const nim::SessionDataList& list);
  void OnSessionChange(nim::NIMResCode code, const nim::SessionData& data, int totalUnread);
  void OnDataSyncComplete(nim::NIMDataSyncType type, nim::NIMDataSyncStatus status,
                          const std::string& text);

 signals:
  void SignalAfterQueryChatList(int totalUnread, nim::SessionDataList list);
  void SignalAfterGetTeamSessionInfo(std::string teamId, nim::TeamInfo info, bool valid);
  void SignalAfterCompleteDataSync();
  void SignalAfterSessionChange(nim::SessionData data, int totalUnread);
  void SignalAfterGetTeamMembers(std::string teamId, int count,
                                 std::list<nim::TeamMemberProperty> members);
  void SignalAfterCheckExist(std::string teamId, bool exists);

 private slots:
  void SlotAfterQueryChatList(int totalUnread, nim::SessionDataList list);
  void SlotAfterGetTeamSessionInfo(std::string teamId, nim::TeamInfo info, bool valid);
  void SlotAfterCompleteDataSync();
  void SlotAfterSessionChange(nim::SessionData data, int totalUnread);
  void SlotAfterGetTeamMembers(std::string teamId, int count,
                               std::list<nim::TeamMemberProperty> members);
  void SlotAfterCheckExist(std::string teamId, bool exists);

 private:
  SessionController();

  void ConnectSignals();
  void RegQuerySessionListObserver();
  void RegSessionChangeObserver();
};
