#pragma once

#include <QMetaType>

#include <cstdint>
#include <string>

// 0 one-to-one, 1 team; the value the IM managers take as the session type.
enum SessionType : int32_t {
  kSessionTypeP2P = 0,
  kSessionTypeTeam = 1,
};

// The class course that a team session belongs to, once the chat service has read it.
struct SessionClassDetail {
  bool hasDetail = false;
  std::wstring dateRangeText;
  int64_t courseId = 0;
};

// One entry of the recent-session list. The IM service and the chat windows share this
// one record; the windows' names for its fields map as follows:
//   iconUrl = portraitUrl, lastMsgText = lastMsg, sessionId = id, onTop = isTop,
//   peerUserId = the unnamed 64-bit value, quitByDismiss = the unnamed second flag,
//   classDetail.{hasDetail, dateRangeText, courseId} = known, period, classCourseId.
struct BaseSessionInfo {
  SessionType type = kSessionTypeP2P;
  std::string iconUrl;  // the peer's or team's head image; "" shows the default
  std::wstring name;
  std::wstring lastMsgText;
  int64_t lastMsgTime = 0;  // the last message's time tag in ms, as the SDK gives it
  std::string sessionId;    // the peer's account id, or the team id: the identity
  int64_t peerUserId = 0;   // the one-to-one peer's user id on the service
  int32_t unreadCount = 0;
  int32_t memberCount = 0;  // members of a team session
  bool onTop = false;
  bool quitByDismiss = false;  // the team was dismissed rather than left
  SessionClassDetail classDetail;

  std::string GetAccId() const { return sessionId; }

  // The list order: pinned first, then the newest last message, then the most unread,
  // then the smaller id. Records with the same id are equivalent, so a set keyed by this
  // order holds one record per session. The last step makes the order total over ids.
  bool operator<(const BaseSessionInfo& other) const {
    if (sessionId == other.sessionId) return false;
    if (onTop != other.onTop) return onTop;
    if (lastMsgTime != other.lastMsgTime) return lastMsgTime > other.lastMsgTime;
    if (unreadCount != other.unreadCount) return unreadCount > other.unreadCount;
    return sessionId < other.sessionId;
  }
};

Q_DECLARE_METATYPE(BaseSessionInfo)
Q_DECLARE_METATYPE(SessionType)
