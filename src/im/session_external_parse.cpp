/*
 * Turns SDK session data, received messages and member profiles into the session records of the
 * list, and picks the next page of that list. FillSessionFromSessionData takes the most from its
 * source and calls SetSessionLastMessageText for the preview, while the message and profile paths
 * fill just the fields their source carries. State lives in the maps the caller passes in; nothing
 * is kept between calls.
 */
#include "im/session_external_parse.h"

#include "base/utf_util.h"
#include "im/bubble_info.h"

namespace {

// The SDK's message types whose preview this list knows.
constexpr int32_t kMsgText = 0;
constexpr int32_t kMsgImage = 1;
constexpr int32_t kMsgAudio = 2;
constexpr int32_t kMsgNotification = 5;
constexpr int32_t kMsgCustom = 100;

}  // namespace

void SessionExternalParse::FillSessionFromSessionData(BaseSessionInfo& session,
                                                      nim::SessionData data,
                                                      const SessionInfoMap& cache) {
  session.sessionId = data.id_;
  // SDK type 1 means a team; other values fall back to one-to-one.
  session.type = static_cast<int32_t>(data.type_) == 1 ? kSessionTypeTeam : kSessionTypeP2P;
  session.name = L"--";
  const auto known = cache.find(session.sessionId);
  if (known != cache.end()) {
    session.iconUrl = known->second.iconUrl;
    if (session.type == kSessionTypeTeam) session.memberCount = known->second.memberCount;
  } else {
    session.iconUrl.clear();
  }
  session.lastMsgTime = data.msg_timetag_;
  session.onTop = data.placed_on_top_;
  SetSessionLastMessageText(session, data);
  session.unreadCount = data.unread_count_;
}

void SessionExternalParse::FillSessionFromMessage(BaseSessionInfo& session,
                                                  const nim::IMMessage& message) {
  session.sessionId = message.local_talk_id_;
  session.type = message.session_type_ == 1 ? kSessionTypeTeam : kSessionTypeP2P;
  session.name = UTF8ToUTF16(message.readonly_sender_nickname_);
  session.lastMsgTime = message.timetag_;
}

void SessionExternalParse::SetSessionLastMessageText(BaseSessionInfo& session,
                                                     nim::SessionData data) {
  switch (data.msg_type_) {
    case kMsgText:
      // A peer's text, bounded before any row lays it out.
      session.lastMsgText = RichTextBubbleInfo::Preview(data.msg_content_);
      break;
    case kMsgImage:
      session.lastMsgText = L"[图片消息]";
      break;
    case kMsgAudio:
      session.lastMsgText = L"[语音消息]";
      break;
    case kMsgNotification:
      session.lastMsgText = L"[系统消息]";
      break;
    case kMsgCustom:
      session.lastMsgText = L"[呼叫消息]";
      break;
    default:
      break;
  }
}

void SessionExternalParse::FillSessionFromMember(const MemberInfo& member,
                                                 SessionInfoMap& into) {
  BaseSessionInfo session;
  session.sessionId = member.accId;
  // The remark name wins over the nickname, which fills in when no remark is set.
  session.name = member.remarkName.empty() ? member.nickName : member.remarkName;
  session.iconUrl = member.portraitUrl;
  session.peerUserId = member.id;
  // An entry already under this account id is replaced whole, not merged.
  into[member.accId] = session;
}

SessionInfoSet SessionExternalParse::BuildSessionList(int limit, const SessionInfoMap& all,
                                                      const SessionInfoMap& shown) {
  SessionInfoSet ordered;
  // Copying into the set puts the records in BaseSessionInfo's own order, since the map is keyed
  // by id; two records which that order holds equal would collapse into one.
  for (const auto& entry : all) ordered.insert(entry.second);
  SessionInfoSet page;
  int count = 0;
  for (const BaseSessionInfo& session : ordered) {
    if (count >= limit) break;
    // Shown records are passed over before counting, so they use up none of the limit: with A, B,
    // C, D in order, A shown and a limit of 2, the page is B and C.
    if (shown.count(session.sessionId)) continue;
    page.insert(session);
    ++count;
  }
  return page;
}
