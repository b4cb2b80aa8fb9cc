/*
 * Makes the argument types of the IM services' signals known to Qt's meta-type system, once per
 * process.
 */
#include "im/im_meta_types.h"

#include <QMetaType>

#include <list>
#include <string>

#include "api/api_result.h"
#include "common/base_session_info.h"
#include "im/bubble_info.h"
#include "nim/im_message.h"
#include "nim/nim_msglog.h"
#include "nim/nim_session.h"
#include "nim/team_info.h"

void RegisterImMetaTypes() {
  // The initializer of a local static runs once, even when threads arrive together, so later calls
  // cost just a check.
  static const bool registered = [] {
    // Qt finds the type of a queued argument by its name in the signal's signature, so the string
    // must match that spelling, namespace included.
    qRegisterMetaType<std::string>("std::string");
    qRegisterMetaType<std::wstring>("std::wstring");
    qRegisterMetaType<ApiResult>("ApiResult");
    qRegisterMetaType<SessionType>("SessionType");
    qRegisterMetaType<nim::SessionData>("nim::SessionData");
    qRegisterMetaType<nim::SessionDataList>("nim::SessionDataList");
    qRegisterMetaType<nim::TeamInfo>("nim::TeamInfo");
    qRegisterMetaType<std::list<nim::TeamMemberProperty>>("std::list<nim::TeamMemberProperty>");
    qRegisterMetaType<nim::IMMessage>("nim::IMMessage");
    qRegisterMetaType<std::list<nim::IMMessage>>("std::list<nim::IMMessage>");
    qRegisterMetaType<nim::SendMessageArc>("nim::SendMessageArc");
    qRegisterMetaType<nim::QueryMsglogResult>("nim::QueryMsglogResult");
    qRegisterMetaType<nim::TeamEvent>("nim::TeamEvent");
    qRegisterMetaType<AudioBubbleInfo>("AudioBubbleInfo");
    return true;
  }();
  (void)registered;
}
