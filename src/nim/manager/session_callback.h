#pragma once

// The IM SDK's message and session notifications, as the SDK layer delivers them on
// task thread 3: each logs its arrival and hands the data to the session manager.
// Registered with the SDK layer at IM start-up; the history, session-list and
// unassigned callbacks have no SDK registration (their results come through the
// session manager's own operations).

#include <cstdint>
#include <list>
#include <string>

#include <json/value.h>

#include "nim/im_message.h"
#include "nim/nim_msglog.h"
#include "nim/nim_session.h"

class TalkCallback {
 public:
  static void OnSendMsgCallback(const nim::SendMessageArc& arc);
  static void OnReceiveMsgCallback(const nim::IMMessage& message);
  static void OnReceiveMsgsCallback(const std::list<nim::IMMessage>& messages);
  // Only failed acks are logged and passed on.
  static void OnSendCustomSysmsgCallback(const nim::SendMessageArc& arc);
  static void OnMsgStatusChangedCallback(const nim::MessageStatusChangedResult& result);
  // The file path and call id stay here: observers learn the resource id and success.
  static void OnDownloadCallback(nim::NIMResCode res_code, const std::string& file_path,
                                 const std::string& call_id, const std::string& res_id);
  static void OnQueryMsgCallback(nim::NIMResCode code, const std::string& query_id,
                                 nim::NIMSessionType query_type,
                                 const nim::QueryMsglogResult& result);
  static void OnQuerySessionListCallback(int unread_count,
                                         const nim::SessionDataList& session_list);
  static void OnUnassignedEventCallback(int32_t value, const Json::Value& record);
};
