/*
 * Passes events from the IM services to the windows, through four separate lists of observers that
 * grow as windows register. A Notify call runs the matching callbacks before it returns, so the
 * service that raised the event resumes after the last window has reacted. An event is neither
 * stored nor replayed: a window has to be registered before the event it wants to see. Callbacks
 * may register further observers or raise further events, and the walks over the lists are written
 * to allow that.
 */
#include "im/im_event_hub.h"

namespace {

// Calls one callback of every entry, in registration order. The list is walked by index
// over its size at the start: an observer that registers another one while being called
// (a window built in reaction to an event) is not called for this event, and no
// iterator is invalidated.
template <typename Observer, typename Callback, typename... Args>
void NotifyAll(const std::vector<Observer>& list, Callback Observer::*member,
               const Args&... args) {
  // With two observers registered and the first adding a third, the count stays 2; the entry at
  // index 2 is first called by the next event.
  const size_t count = list.size();
  for (size_t i = 0; i < count; ++i) {
    // Growth can reallocate the vector and destroy the function object stored there, so calling it
    // in place could pull it away while it is still running.
    const Callback callback = list[i].*member;  // a copy: the list may grow meanwhile
    if (callback) callback(args...);
  }
}

}  // namespace

ImEventHub* ImEventHub::GetInstance() {
  static ImEventHub instance;
  return &instance;
}

// Duplicates are not looked for, here or in the other Add methods: a callback registered twice
// runs twice per event.
void ImEventHub::AddUnreadObserver(std::function<void(int)> observer) {
  unreadObservers_.push_back(std::move(observer));
}

void ImEventHub::AddChatFormObserver(ChatFormObserver observer) {
  chatFormObservers_.push_back(std::move(observer));
}

void ImEventHub::AddSessionObserver(SessionObserver observer) {
  sessionObservers_.push_back(std::move(observer));
}

void ImEventHub::AddTeamMemberObserver(TeamMemberObserver observer) {
  teamMemberObservers_.push_back(std::move(observer));
}

// Must not be called from inside a callback, because a walk in progress keeps its starting count
// and would index into the emptied list.
void ImEventHub::ClearForTest() {
  unreadObservers_.clear();
  chatFormObservers_.clear();
  sessionObservers_.clear();
  teamMemberObservers_.clear();
}

// The entries of this list are bare functions, with no member for NotifyAll to select, so the same
// walk by index, with its fixed count and copied callback, is spelled out here.
void ImEventHub::NotifyUnreadCount(int total) {
  const size_t count = unreadObservers_.size();
  for (size_t i = 0; i < count; ++i) {
    const auto callback = unreadObservers_[i];
    if (callback) callback(total);
  }
}

// Observers get their own copy of the list but share the bubble records in it: a change made
// through one window's pointer is seen by the others.
void ImEventHub::NotifyAddMessages(BubbleList bubbles) {
  NotifyAll(chatFormObservers_, &ChatFormObserver::onAddMessages, bubbles);
}

void ImEventHub::NotifySendMsgSuccess(std::string sessionId, std::string msgId,
                                      int64_t timetag) {
  NotifyAll(chatFormObservers_, &ChatFormObserver::onSendMsgSuccess, sessionId, msgId, timetag);
}

void ImEventHub::NotifySendMsgFailed(std::string sessionId, std::string msgId, int code) {
  NotifyAll(chatFormObservers_, &ChatFormObserver::onSendMsgFailed, sessionId, msgId, code);
}

void ImEventHub::NotifyCleanChatList(std::string sessionId) {
  NotifyAll(chatFormObservers_, &ChatFormObserver::onCleanChatList, sessionId);
}

void ImEventHub::NotifyChatHistory(std::string sessionId, int status) {
  NotifyAll(chatFormObservers_, &ChatFormObserver::onChatHistory, sessionId, status);
}

void ImEventHub::NotifyClassDetailInfo(std::string sessionId, std::wstring dateRange,
                                       int64_t courseId) {
  NotifyAll(chatFormObservers_, &ChatFormObserver::onClassDetailInfo, sessionId, dateRange,
            courseId);
}

void ImEventHub::NotifySessionList(std::set<BaseSessionInfo> sessions, int page) {
  NotifyAll(sessionObservers_, &SessionObserver::onSessionList, sessions, page);
}

void ImEventHub::NotifyTeamInfoUpdate(std::map<std::string, BaseSessionInfo> sessions) {
  NotifyAll(sessionObservers_, &SessionObserver::onTeamInfoUpdate, sessions);
}

void ImEventHub::NotifyRemoveSession(std::string sessionId) {
  NotifyAll(sessionObservers_, &SessionObserver::onRemoveSession, sessionId);
}

void ImEventHub::NotifyShowMessage(std::string sessionId, int type, bool flag) {
  NotifyAll(sessionObservers_, &SessionObserver::onShowMessage, sessionId, type, flag);
}

void ImEventHub::NotifySelectSession(BaseSessionInfo session) {
  NotifyAll(sessionObservers_, &SessionObserver::onSelectSession, session);
}

void ImEventHub::NotifyCheckExist(std::string sessionId) {
  NotifyAll(sessionObservers_, &SessionObserver::onCheckExist, sessionId);
}

void ImEventHub::NotifySessionUnread(std::string sessionId, int unread) {
  NotifyAll(sessionObservers_, &SessionObserver::onSessionUnread, sessionId, unread);
}

void ImEventHub::NotifyReceiveMsg(std::string sessionId, std::wstring lastMsg,
                                  int64_t timetag) {
  NotifyAll(sessionObservers_, &SessionObserver::onReceiveMsg, sessionId, lastMsg, timetag);
}

void ImEventHub::NotifySessionChange(std::string sessionId, bool onTop) {
  NotifyAll(sessionObservers_, &SessionObserver::onSessionChange, sessionId, onTop);
}

void ImEventHub::NotifyTeamMembers(std::string teamId, std::vector<std::string> accountIds) {
  NotifyAll(teamMemberObservers_, &TeamMemberObserver::onTeamMembers, teamId, accountIds);
}

void ImEventHub::NotifyMyRelations(std::vector<MemberInfo> members) {
  NotifyAll(teamMemberObservers_, &TeamMemberObserver::onMyRelations, members);
}
