#pragma once

// How session records are made from the SDK's session data and from received messages,
// the preview text of a last message, and the pages of the session list. Stateless: the
// message model owns every record and reaches these through this base.

#include "common/base_session_info.h"
#include "common/member_info.h"
#include "nim/im_message.h"
#include "nim/nim_session.h"

#include <map>
#include <set>
#include <string>

using SessionInfoMap = std::map<std::string, BaseSessionInfo>;
using SessionInfoSet = std::set<BaseSessionInfo>;

class SessionExternalParse {
 public:
  virtual ~SessionExternalParse() = default;

  // Fills `session` (a fresh record) from the SDK's data. The name stays "--" until the
  // team or profile is known; the head image and a team's member count come from the
  // record already cached for the id, if any.
  static void FillSessionFromSessionData(BaseSessionInfo& session, nim::SessionData data,
                                         const SessionInfoMap& cache);
  // Identity, type, sender's name and time of a received message; nothing else.
  static void FillSessionFromMessage(BaseSessionInfo& session, const nim::IMMessage& message);
  // The preview by the last message's type; other types leave the text as it was.
  static void SetSessionLastMessageText(BaseSessionInfo& session, nim::SessionData data);
  // A one-to-one record from a profile, stored under the member's account id.
  static void FillSessionFromMember(const MemberInfo& member, SessionInfoMap& into);
  // At most `limit` cached records in list order, leaving out those already shown.
  static SessionInfoSet BuildSessionList(int limit, const SessionInfoMap& all,
                                         const SessionInfoMap& shown);
};
