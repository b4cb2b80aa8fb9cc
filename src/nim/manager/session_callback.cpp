/*
 * Receives the SDK layer's message and session events as static functions and passes them to the
 * one SessionManager, which does the filtering and calls the observers. Nothing is kept between
 * calls. The functions change little on the way: a download result is cut down to an id and a
 * bool, and successful acks of custom system messages end here.
 */
#include "nim/manager/session_callback.h"

#include "common/log.h"
#include "nim/manager/session_manager.h"

using nim_comp::SessionManager;

void TalkCallback::OnSendMsgCallback(const nim::SendMessageArc& arc) {
  LOG_MSG(L"OnSendMsgCallback: id={0} msg_id={1} code={2}")
      << arc.talk_id_ << arc.msg_id_ << arc.rescode_;
  SessionManager::GetInstance()->OnSendMsgAck(arc);
}

void TalkCallback::OnReceiveMsgCallback(const nim::IMMessage& message) {
  // Logged before the manager's filter runs, so a message that no observer gets still appears in
  // the log.
  LOG_INF(L"OnReceiveMsgCallback: {0} from client:{1}")
      << message.client_msg_id_ << message.readonly_sender_client_type_;
  SessionManager::GetInstance()->OnReceiveMsg(message);
}

void TalkCallback::OnReceiveMsgsCallback(const std::list<nim::IMMessage>& messages) {
  SessionManager::GetInstance()->OnReceiveMsgs(messages);
}

void TalkCallback::OnSendCustomSysmsgCallback(const nim::SendMessageArc& arc) {
  // An observer added with RegSendCustomSysmsgCb therefore hears of failures only and must not
  // wait for a confirmation.
  if (arc.rescode_ == nim::kNIMResSuccess) return;
  LOG_ERR(L"OnSendCustomSysmsgCallback: id={0} msg_id={1} code={2}")
      << arc.talk_id_ << arc.msg_id_ << arc.rescode_;
  SessionManager::GetInstance()->OnSendCustomSysmsgAck(arc);
}

void TalkCallback::OnMsgStatusChangedCallback(const nim::MessageStatusChangedResult& result) {
  LOG_MSG(L"TalkCallback: OnMsgStatusChangedCallback");
  SessionManager::GetInstance()->OnMsgStatusChanged(result);
}

void TalkCallback::OnDownloadCallback(nim::NIMResCode res_code, const std::string& /*file_path*/,
                                      const std::string& /*call_id*/,
                                      const std::string& res_id) {
  // Every code but kNIMResSuccess becomes false, so observers cannot tell one failure from
  // another.
  SessionManager::GetInstance()->OnDownloadResult(res_id, res_code == nim::kNIMResSuccess);
}

void TalkCallback::OnQueryMsgCallback(nim::NIMResCode code, const std::string& query_id,
                                      nim::NIMSessionType query_type,
                                      const nim::QueryMsglogResult& result) {
  LOG_MSG(L"query end: id={0} type={1} code={2} source={3}")
      << query_id << static_cast<int32_t>(query_type) << static_cast<int32_t>(code)
      << result.source_;
  SessionManager::GetInstance()->OnQueryMsgResult(code, query_id, query_type, result);
}

void TalkCallback::OnQuerySessionListCallback(int unread_count,
                                              const nim::SessionDataList& session_list) {
  // The unread number logged is the list's own field; the separate unread_count argument is what
  // goes on to the manager.
  LOG_INF(L"local session list: count :{0} - unread :{1}")
      << session_list.count_ << session_list.unread_count_;
  SessionManager::GetInstance()->OnQuerySessionList(unread_count, session_list);
}

void TalkCallback::OnUnassignedEventCallback(int32_t value, const Json::Value& record) {
  SessionManager::GetInstance()->OnUnassignedEvent(value, record);
}
