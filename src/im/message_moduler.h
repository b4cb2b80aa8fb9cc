#pragma once

// The one in-memory model of the teacher's chats: every recent session the client knows,
// which of them the session list already shows, unread counts, the message records of
// each session with the time of its oldest loaded message, and the members of each team.
// The services hand it their results; it tells the windows through ImEventHub.
//
// Until the chat page is opened once (MarkChatPageOpened), messages of unknown sessions
// create nothing, pages of the session list are not marked as shown, and new message
// records wait to be delivered with the next AddMessages.
//
// Replacing a known session record (a new session list, a selection) keeps what only the
// model learnt about it: its name, head image, member count and class-course detail.
// Message records are shared: a window may keep one it shows after the model replaced it.
// The model keeps at most kMaxRecordsPerSession records of a session (the latest it was
// handed; older ones are paged back from the IM library's history) and, until the chat
// page opens, at most kMaxPendingRecords records waiting for it, the newest.
// UI thread only.

#include "base/weak_callback.h"
#include "im/chat_bubble_external_parse.h"
#include "im/im_event_hub.h"
#include "im/session_external_parse.h"
#include "nim/nim_msglog.h"
#include "nim/nim_session.h"
#include "nim/team_info.h"

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

class MessageModuler : public SessionExternalParse,
                       public ChatBubbleExternalParse,
                       public nbase::SupportWeakCallback {
 public:
  static MessageModuler* GetInstance();

  void SelectP2PSession(std::string sessionId);
  void SelectTeamSession(std::string sessionId);
  void LoadMoreSessions();
  BaseSessionInfo GetSessionInfo(std::string sessionId) const;
  void CheckSessionExist(std::string sessionId, SessionType type);

  void OnChatList(int totalUnread, nim::SessionDataList list);
  void OnSessionChange(nim::SessionData data, int totalUnread);
  void OnTeamInfo(std::string teamId, nim::TeamInfo info);
  void OnTeamMembers(std::string teamId, int count, std::list<nim::TeamMemberProperty> members);

  // mode 0: the session was read; positive: one message arrived.
  void UpdateUnread(std::string sessionId, int mode);
  // `count` messages of the session arrived together: one notice of the new counts. Not
  // counted while the session is the one shown in the active chat page.
  void AddUnread(const std::string& sessionId, int count);
  void OnReceiveMessage(const std::string& sessionId, const nim::IMMessage& message);
  void RegisterBubble(const BubblePtr& bubble);
  void AddMessages(std::string sessionId, BubbleList bubbles);
  void OnChatHistory(std::string sessionId, SessionType type, nim::QueryMsglogResult result);
  int64_t GetEarliestMsgTime(std::string sessionId) const;
  // The next history query of the session pages back from `timeMs` (what its window
  // shows oldest); 0 or less: from the newest message.
  void SetHistoryAnchor(const std::string& sessionId, int64_t timeMs);
  BubblePtr FindBubble(std::string msgId, std::string sessionId) const;
  void OnSendMsgSuccess(std::string msgId, std::string sessionId, int64_t timetag);
  void SetClassDetail(std::string sessionId, std::wstring dateRange, int64_t courseId);

  void SetCurrentSessionId(std::string sessionId) { currentSessionId_ = std::move(sessionId); }
  void SetChatWindowActive(bool active) { chatWindowActive_ = active; }
  void MarkChatPageOpened() { chatPageOpened_ = true; }

  // The session service deletes the recent session of a team the teacher is no longer
  // in (and tells the teacher); the model itself changes nothing then.
  void SetTeamGoneHandler(std::function<void(std::string teamId)> handler) {
    teamGone_ = std::move(handler);
  }

  int GetTotalUnread() const { return totalUnread_; }
  bool IsShown(const std::string& sessionId) const { return shownSessions_.count(sessionId) != 0; }
  size_t GetBubbleCount(const std::string& sessionId) const;
  std::vector<std::string> GetTeamMemberIds(const std::string& teamId) const;

  static constexpr size_t kMaxRecordsPerSession = 200;
  static constexpr size_t kMaxPendingRecords = 2000;

  // Tests start from an empty model; the program keeps one to the end.
  void ResetForTest();

  static void UpdateEarliestMsgTime(int64_t time, const std::string& sessionId,
                                    std::map<std::string, int64_t>& earliest);

 private:
  MessageModuler() = default;

  void SelectSession(std::string sessionId, SessionType type);
  void RemoveSession(const std::string& sessionId);
  void StoreBubble(const BubblePtr& bubble);
  void MergeSessionInfo(const BaseSessionInfo& session);
  // What a replaced record keeps of the one the model held.
  static void KeepLearnt(const BaseSessionInfo& held, BaseSessionInfo& fresh);

  SessionInfoMap shownSessions_;
  SessionInfoMap allSessions_;
  std::string currentSessionId_;
  int totalUnread_ = 0;
  bool chatWindowActive_ = false;
  // Per session, the records by client message id: one record per message.
  struct SessionRecords {
    std::unordered_map<std::string, BubblePtr> byId;
    // The ids, the oldest handed first: the keys of `byId` themselves (a node's key stays
    // where it is until the node goes), so a record costs no copy of its id.
    std::list<const std::string*> order;
  };
  std::map<std::string, SessionRecords> sessionBubbles_;
  std::map<std::string, std::vector<std::string>> teamMemberIds_;
  BubbleList pendingBubbles_;
  std::map<std::string, int64_t> earliestMsgTimes_;
  bool chatPageOpened_ = false;
  std::function<void(std::string)> teamGone_;
};
