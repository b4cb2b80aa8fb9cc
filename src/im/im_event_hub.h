#pragma once

// Where the IM services hand their results to the IM windows. Windows register observer
// sets of callbacks; an empty callback is skipped. Entries are never removed, so every
// registrant passes weak callbacks of its own: a callback whose window is gone does
// nothing. Observers are called in registration order, synchronously, with copies of the
// arguments. UI thread only, no lock.
//
// Bubble records travel as shared pointers: a window may keep one on screen after the
// model replaced it, and it stays valid for as long as the window holds it.

#include "common/base_session_info.h"
#include "common/member_info.h"
#include "im/bubble_info.h"

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using BubblePtr = std::shared_ptr<BaseBubbleInfo>;
using BubbleList = std::list<BubblePtr>;

struct ChatFormObserver {
  std::function<void(BubbleList)> onAddMessages;
  std::function<void(std::string sessionId, std::string msgId, int64_t timetag)> onSendMsgSuccess;
  std::function<void(std::string sessionId, std::string msgId, int code)> onSendMsgFailed;
  std::function<void(std::string sessionId)> onCleanChatList;
  // status 1: the history query returned messages, 2: none.
  std::function<void(std::string sessionId, int status)> onChatHistory;
  std::function<void(std::string sessionId, std::wstring dateRange, int64_t courseId)>
      onClassDetailInfo;
};

struct SessionObserver {
  // page 0: the first page after the recent sessions were queried; 1: a further page.
  std::function<void(std::set<BaseSessionInfo>, int page)> onSessionList;
  std::function<void(std::map<std::string, BaseSessionInfo>)> onTeamInfoUpdate;
  std::function<void()> unused3;  // part of the set; nothing notifies it
  std::function<void()> unused4;
  std::function<void(std::string sessionId)> onRemoveSession;
  std::function<void(std::string sessionId, int type, bool flag)> onShowMessage;
  std::function<void(BaseSessionInfo)> onSelectSession;
  std::function<void(std::string sessionId)> onCheckExist;
  std::function<void(std::string sessionId, int unread)> onSessionUnread;
  std::function<void(std::string sessionId, std::wstring lastMsg, int64_t timetag)> onReceiveMsg;
  std::function<void(std::string sessionId, bool onTop)> onSessionChange;
};

struct TeamMemberObserver {
  std::function<void(std::string teamId, std::vector<std::string> accountIds)> onTeamMembers;
  std::function<void(std::vector<MemberInfo>)> onMyRelations;
};

class ImEventHub {
 public:
  static ImEventHub* GetInstance();

  void AddUnreadObserver(std::function<void(int)> observer);
  void AddChatFormObserver(ChatFormObserver observer);
  void AddSessionObserver(SessionObserver observer);
  void AddTeamMemberObserver(TeamMemberObserver observer);

  void NotifyUnreadCount(int total);
  void NotifyAddMessages(BubbleList bubbles);
  void NotifySendMsgSuccess(std::string sessionId, std::string msgId, int64_t timetag);
  void NotifySendMsgFailed(std::string sessionId, std::string msgId, int code);
  void NotifyCleanChatList(std::string sessionId);
  void NotifyChatHistory(std::string sessionId, int status);
  void NotifyClassDetailInfo(std::string sessionId, std::wstring dateRange, int64_t courseId);
  void NotifySessionList(std::set<BaseSessionInfo> sessions, int page);
  void NotifyTeamInfoUpdate(std::map<std::string, BaseSessionInfo> sessions);
  void NotifyRemoveSession(std::string sessionId);
  void NotifyShowMessage(std::string sessionId, int type, bool flag);
  void NotifySelectSession(BaseSessionInfo session);
  void NotifyCheckExist(std::string sessionId);
  void NotifySessionUnread(std::string sessionId, int unread);
  void NotifyReceiveMsg(std::string sessionId, std::wstring lastMsg, int64_t timetag);
  void NotifySessionChange(std::string sessionId, bool onTop);
  void NotifyTeamMembers(std::string teamId, std::vector<std::string> accountIds);
  void NotifyMyRelations(std::vector<MemberInfo> members);

  // Tests start from empty lists; the program never clears them.
  void ClearForTest();

 private:
  ImEventHub() = default;

  std::vector<std::function<void(int)>> unreadObservers_;
  std::vector<ChatFormObserver> chatFormObservers_;
  std::vector<SessionObserver> sessionObservers_;
  std::vector<TeamMemberObserver> teamMemberObservers_;
};
