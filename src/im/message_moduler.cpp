#include "im/message_moduler.h"

#include "base/utf_util.h"

#include <algorithm>
#include <cstdint>
#include <limits>

MessageModuler* MessageModuler::GetInstance() {
  static MessageModuler instance;
  return &instance;
}

void MessageModuler::ResetForTest() {
  shownSessions_.clear();
  allSessions_.clear();
  currentSessionId_.clear();
  totalUnread_ = 0;
  chatWindowActive_ = false;
  sessionBubbles_.clear();
  teamMemberIds_.clear();
  pendingBubbles_.clear();
  earliestMsgTimes_.clear();
  chatPageOpened_ = false;
  teamGone_ = nullptr;
}

void MessageModuler::KeepLearnt(const BaseSessionInfo& held, BaseSessionInfo& fresh) {
  if (fresh.name.empty() || fresh.name == L"--") fresh.name = held.name;
  if (fresh.iconUrl.empty()) fresh.iconUrl = held.iconUrl;
  if (fresh.type == kSessionTypeTeam && fresh.memberCount == 0) {
    fresh.memberCount = held.memberCount;
  }
  fresh.classDetail = held.classDetail;
  fresh.quitByDismiss = held.quitByDismiss;
  fresh.peerUserId = held.peerUserId;
}

void MessageModuler::SelectP2PSession(std::string sessionId) {
  SelectSession(std::move(sessionId), kSessionTypeP2P);
}

void MessageModuler::SelectTeamSession(std::string sessionId) {
  SelectSession(std::move(sessionId), kSessionTypeTeam);
}

void MessageModuler::SelectSession(std::string sessionId, SessionType type) {
  if (sessionId.empty()) return;
  BaseSessionInfo session;
  session.type = type;
  session.sessionId = sessionId;
  const auto held = allSessions_.find(sessionId);
  if (held != allSessions_.end()) KeepLearnt(held->second, session);
  ImEventHub::GetInstance()->NotifySelectSession(session);
  allSessions_[sessionId] = session;
  shownSessions_[sessionId] = session;
}

void MessageModuler::LoadMoreSessions() {
  const SessionInfoSet page = BuildSessionList(10, allSessions_, shownSessions_);
  for (const BaseSessionInfo& session : page) shownSessions_[session.sessionId] = session;
  ImEventHub::GetInstance()->NotifySessionList(page, 1);
}

BaseSessionInfo MessageModuler::GetSessionInfo(std::string sessionId) const {
  const auto found = allSessions_.find(sessionId);
  return found == allSessions_.end() ? BaseSessionInfo() : found->second;
}

void MessageModuler::CheckSessionExist(std::string sessionId, SessionType type) {
  if (shownSessions_.count(sessionId)) {
    ImEventHub::GetInstance()->NotifyCheckExist(sessionId);
    return;
  }
  if (!chatPageOpened_) return;
  SelectSession(sessionId, type == kSessionTypeP2P ? kSessionTypeP2P : kSessionTypeTeam);
  ImEventHub::GetInstance()->NotifyCheckExist(sessionId);
}

void MessageModuler::OnChatList(int totalUnread, nim::SessionDataList list) {
  for (const nim::SessionData& data : list.sessions_) {
    BaseSessionInfo session;
    FillSessionFromSessionData(session, data, allSessions_);
    const auto held = allSessions_.find(session.sessionId);
    if (held != allSessions_.end()) KeepLearnt(held->second, session);
    allSessions_[session.sessionId] = session;
  }
  const SessionInfoSet page = BuildSessionList(10, allSessions_, shownSessions_);
  if (chatPageOpened_) {
    for (const BaseSessionInfo& session : page) shownSessions_[session.sessionId] = session;
  }
  ImEventHub::GetInstance()->NotifySessionList(page, 0);
  totalUnread_ = totalUnread;
  ImEventHub::GetInstance()->NotifyUnreadCount(totalUnread_);
}

void MessageModuler::MergeSessionInfo(const BaseSessionInfo& session) {
  const auto held = allSessions_.find(session.sessionId);
  if (held == allSessions_.end()) {
    allSessions_[session.sessionId] = session;
    return;
  }
  BaseSessionInfo& stored = held->second;
  stored.lastMsgTime = session.lastMsgTime;
  stored.unreadCount = session.unreadCount;
  stored.lastMsgText = session.lastMsgText;
  stored.memberCount = session.memberCount;
  stored.onTop = session.onTop;
}

void MessageModuler::RemoveSession(const std::string& sessionId) {
  allSessions_.erase(sessionId);
  shownSessions_.erase(sessionId);
  earliestMsgTimes_.erase(sessionId);
}

void MessageModuler::OnSessionChange(nim::SessionData data, int totalUnread) {
  constexpr int kSessionUpdated = 9;
  constexpr int kSessionRemoved = 1;
  if (data.command_ == kSessionUpdated) {
    BaseSessionInfo session;
    FillSessionFromSessionData(session, data, allSessions_);
    MergeSessionInfo(session);
    ImEventHub::GetInstance()->NotifySessionUnread(session.sessionId, session.unreadCount);
    ImEventHub::GetInstance()->NotifySessionChange(session.sessionId, session.onTop);
    UpdateEarliestMsgTime(data.msg_timetag_, data.id_, earliestMsgTimes_);
  } else if (data.command_ == kSessionRemoved) {
    RemoveSession(data.id_);
    ImEventHub::GetInstance()->NotifyRemoveSession(data.id_);
  }
  totalUnread_ = totalUnread;
  ImEventHub::GetInstance()->NotifyUnreadCount(totalUnread_);
}

void MessageModuler::OnTeamInfo(std::string teamId, nim::TeamInfo info) {
  const std::string id = info.GetTeamId();
  if (!info.IsValid()) {
    if (teamGone_) teamGone_(teamId);
    return;
  }
  BaseSessionInfo session = GetSessionInfo(id);
  session.sessionId = id;
  session.memberCount = static_cast<int32_t>(std::min<uint32_t>(info.GetMemberCount(), INT32_MAX));
  session.name = UTF8ToUTF16(info.GetName());
  session.type = kSessionTypeTeam;
  allSessions_[id] = session;
  ImEventHub::GetInstance()->NotifyTeamInfoUpdate({{id, session}});
}

void MessageModuler::OnTeamMembers(std::string teamId, int /*count*/,
                                   std::list<nim::TeamMemberProperty> members) {
  std::vector<std::string> ids;
  ids.reserve(members.size());
  for (const nim::TeamMemberProperty& member : members) ids.push_back(member.GetAccountId());
  teamMemberIds_[teamId] = ids;
  ImEventHub::GetInstance()->NotifyTeamMembers(teamId, ids);
}

std::vector<std::string> MessageModuler::GetTeamMemberIds(const std::string& teamId) const {
  const auto found = teamMemberIds_.find(teamId);
  return found == teamMemberIds_.end() ? std::vector<std::string>() : found->second;
}

void MessageModuler::UpdateUnread(std::string sessionId, int mode) {
  if (mode > 0) {
    AddUnread(sessionId, 1);
    return;
  }
  const auto found = allSessions_.find(sessionId);
  if (found == allSessions_.end() || mode != 0) return;
  BaseSessionInfo& session = found->second;
  session.unreadCount = 0;
  ImEventHub::GetInstance()->NotifySessionUnread(sessionId, session.unreadCount);
  ImEventHub::GetInstance()->NotifyUnreadCount(totalUnread_);
}

void MessageModuler::AddUnread(const std::string& sessionId, int count) {
  const auto found = allSessions_.find(sessionId);
  if (found == allSessions_.end() || count <= 0) return;
  if (sessionId == currentSessionId_ && chatWindowActive_) return;
  BaseSessionInfo& session = found->second;
  // Counts stop at the largest int rather than wrap to a negative count.
  session.unreadCount = static_cast<int>(
      std::min<int64_t>(int64_t(session.unreadCount) + count, std::numeric_limits<int>::max()));
  totalUnread_ = static_cast<int>(
      std::min<int64_t>(int64_t(totalUnread_) + count, std::numeric_limits<int>::max()));
  ImEventHub::GetInstance()->NotifySessionUnread(sessionId, session.unreadCount);
  ImEventHub::GetInstance()->NotifyUnreadCount(totalUnread_);
}

void MessageModuler::OnReceiveMessage(const std::string& sessionId,
                                      const nim::IMMessage& message) {
  // Only the session and its type matter here: nothing else of the message is copied.
  const SessionType type = message.session_type_ == 1 ? kSessionTypeTeam : kSessionTypeP2P;
  if (!shownSessions_.count(sessionId)) {
    if (!chatPageOpened_) return;
    SelectSession(message.local_talk_id_, type);
  }
  ImEventHub::GetInstance()->NotifyShowMessage(sessionId, type, false);
}

void MessageModuler::StoreBubble(const BubblePtr& bubble) {
  if (!bubble) return;
  // A record with the message id of a held one replaces it; a window that still shows
  // the old one keeps it alive through its own reference.
  SessionRecords& records = sessionBubbles_[bubble->GetSessionId()];
  const auto placed = records.byId.emplace(bubble->GetMsgId(), bubble);
  if (placed.second) {
    records.order.push_back(&placed.first->first);
  } else {
    placed.first->second = bubble;
  }
  // Bounded: the record handed longest ago goes (its window keeps its own reference).
  while (records.order.size() > kMaxRecordsPerSession) {
    const auto oldest = records.byId.find(*records.order.front());
    records.order.pop_front();
    if (oldest != records.byId.end()) records.byId.erase(oldest);
  }
}

void MessageModuler::SetHistoryAnchor(const std::string& sessionId, int64_t timeMs) {
  if (timeMs <= 0) {
    earliestMsgTimes_.erase(sessionId);
  } else {
    earliestMsgTimes_[sessionId] = timeMs;
  }
}

void MessageModuler::UpdateEarliestMsgTime(int64_t time, const std::string& sessionId,
                                           std::map<std::string, int64_t>& earliest) {
  const auto found = earliest.find(sessionId);
  if (found == earliest.end()) {
    earliest[sessionId] = time;
  } else if (time < found->second) {
    found->second = time;
  }
}

void MessageModuler::RegisterBubble(const BubblePtr& bubble) {
  if (!bubble) return;
  StoreBubble(bubble);
  UpdateEarliestMsgTime(bubble->msgTime, bubble->GetSessionId(), earliestMsgTimes_);
}

void MessageModuler::AddMessages(std::string /*sessionId*/, BubbleList bubbles) {
  if (!chatPageOpened_) {
    pendingBubbles_.splice(pendingBubbles_.end(), bubbles);
    while (pendingBubbles_.size() > kMaxPendingRecords) pendingBubbles_.pop_front();
    return;
  }
  bubbles.splice(bubbles.end(), pendingBubbles_);
  ImEventHub::GetInstance()->NotifyAddMessages(bubbles);
}

void MessageModuler::OnChatHistory(std::string sessionId, SessionType type,
                                   nim::QueryMsglogResult result) {
  BubbleList list;
  for (const nim::IMMessage& message : result.msglogs_) {
    BubblePtr bubble(ConvertMsgToBubbleInfo(message, type));
    if (!bubble) continue;
    StoreBubble(bubble);
    UpdateEarliestMsgTime(bubble->msgTime, bubble->GetSessionId(), earliestMsgTimes_);
    list.push_back(bubble);
  }
  AddMessages(sessionId, list);
}

int64_t MessageModuler::GetEarliestMsgTime(std::string sessionId) const {
  const auto found = earliestMsgTimes_.find(sessionId);
  return found == earliestMsgTimes_.end() ? 0 : found->second;
}

BubblePtr MessageModuler::FindBubble(std::string msgId, std::string sessionId) const {
  const auto session = sessionBubbles_.find(sessionId);
  if (session == sessionBubbles_.end()) return nullptr;
  const auto found = session->second.byId.find(msgId);
  return found == session->second.byId.end() ? nullptr : found->second;
}

size_t MessageModuler::GetBubbleCount(const std::string& sessionId) const {
  const auto session = sessionBubbles_.find(sessionId);
  return session == sessionBubbles_.end() ? 0 : session->second.byId.size();
}

void MessageModuler::OnSendMsgSuccess(std::string msgId, std::string sessionId,
                                      int64_t timetag) {
  const BubblePtr bubble = FindBubble(msgId, sessionId);
  if (!bubble) return;
  bubble->msgTime = timetag;
  StoreBubble(bubble);
}

void MessageModuler::SetClassDetail(std::string sessionId, std::wstring dateRange,
                                    int64_t courseId) {
  for (SessionInfoMap* map : {&allSessions_, &shownSessions_}) {
    const auto found = map->find(sessionId);
    if (found == map->end()) continue;
    found->second.classDetail.hasDetail = true;
    found->second.classDetail.dateRangeText = dateRange;
    found->second.classDetail.courseId = courseId;
  }
}
