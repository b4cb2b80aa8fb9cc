/*
 * Stands between the program and the SDK layer for messages, sessions and team data. Operations go
 * out through NimTalk, NimMsgLog, NimSession, NimUser or the installed team hooks. Results of
 * history, session-list, session-change and team-list requests come back through closures bound to
 * the manager's weak flag, enter a handler and reach every observer of that kind, not just the one
 * who asked. Events from TalkCallback enter the same handlers. Team calls work only after
 * SetTeamHooks; the hooks are static and have a mutex of their own, apart from the locks of the
 * observer tables.
 */
#include "nim/manager/session_manager.h"

#include <cstdint>
#include <utility>

#include "common/log.h"
#include "nim/manager/msg_filter_manager.h"

namespace nim_comp {

// Both times are in milliseconds, and a gap of exactly five minutes counts. With old 1000, new
// 301000 gives true and 300999 gives false. A new time earlier than the old one gives false as
// well.
bool TimeGapOverFiveMinutes(int64_t old_timestamp, int64_t new_timestamp) {
  constexpr int64_t kFiveMinutes = 300000;
  // Nothing lies five minutes after a time within five minutes of the end of the range.
  if (old_timestamp > INT64_MAX - kFiveMinutes) return false;
  // The guard above keeps this sum within int64_t; signed overflow would be undefined behaviour.
  return old_timestamp + kFiveMinutes <= new_timestamp;
}

// A function-local static exists from its first use on, so hooks can be installed before any
// SessionManager is made.
std::mutex& SessionManager::HooksMutex() {
  static std::mutex mutex;
  return mutex;
}

// Hands out a reference to the shared hooks, so hold HooksMutex for as long as the result is used.
// CurrentHooks and SetTeamHooks do so.
SessionManager::TeamHooks& SessionManager::Hooks() {
  static TeamHooks hooks;
  return hooks;
}

SessionManager::TeamHooks SessionManager::CurrentHooks() {
  std::lock_guard<std::mutex> lock(HooksMutex());
  // The return value is copied before the lock guard is destroyed. Callers then run the hooks from
  // their copy with the mutex free, so a hook may itself call SetTeamHooks without deadlock.
  return Hooks();
}

void SessionManager::SetTeamHooks(TeamHooks hooks) {
  std::lock_guard<std::mutex> lock(HooksMutex());
  // Replaces the whole set: a hook left empty in the argument is missing from then on, even if it
  // was installed before. A call that has already taken its copy finishes with the old hooks.
  Hooks() = std::move(hooks);
}

SessionManager* SessionManager::GetInstance() {
  static SessionManager instance;
  return &instance;
}

SessionManager::~SessionManager() {
  // Emptying a table also cuts short a notification that is walking it, since Notify checks before
  // each call that the entry is still there. An observer already running is not waited for.
  team_list_observers_.Clear();
  session_change_observers_.Clear();
  download_observers_.Clear();
  unassigned_observers_.Clear();
  query_session_list_observers_.Clear();
  query_msg_observers_.Clear();
  send_custom_sysmsg_observers_.Clear();
  receive_msgs_observers_.Clear();
  msg_status_observers_.Clear();
  receive_msg_observers_.Clear();
  send_msg_ack_observers_.Clear();
  // The closures made with ToWeakCallback capture this. The base class is destroyed only after the
  // members, so the flag is released here, while the tables still exist.
  ReleaseWeakFlag();
}

// ---- registration ----

SessionManager::UnregisterCallback SessionManager::RegSendMsgCb(const SendMsgAckCallback& cb) {
  // The table's closure is returned as it is. It refers to the table's state weakly and never to
  // the manager, so it may be run after the manager is gone. An empty callback would be stored
  // too, but Notify passes over it.
  return send_msg_ack_observers_.Add(cb);
}
SessionManager::UnregisterCallback SessionManager::RegReceiveMsgCb(
    const ReceiveMsgCallback& cb) {
  return receive_msg_observers_.Add(cb);
}
SessionManager::UnregisterCallback SessionManager::RegMsgStatusChangedCb(
    const MsgStatusChangedCallback& cb) {
  return msg_status_observers_.Add(cb);
}
SessionManager::UnregisterCallback SessionManager::RegReceiveMsgsCb(
    const ReceiveMsgsCallback& cb) {
  return receive_msgs_observers_.Add(cb);
}
SessionManager::UnregisterCallback SessionManager::RegSendCustomSysmsgCb(
    const SendCustomSysmsgCallback& cb) {
  return send_custom_sysmsg_observers_.Add(cb);
}
SessionManager::UnregisterCallback SessionManager::RegQueryMsgCb(const QueryMsgCallback& cb) {
  return query_msg_observers_.Add(cb);
}
SessionManager::UnregisterCallback SessionManager::RegQuerySessionListCb(
    const QuerySessionListCallback& cb) {
  return query_session_list_observers_.Add(cb);
}
SessionManager::UnregisterCallback SessionManager::RegUnassignedCb(
    const UnassignedEventCallback& cb) {
  return unassigned_observers_.Add(cb);
}
SessionManager::UnregisterCallback SessionManager::RegDownloadCb(const DownloadCallback& cb) {
  return download_observers_.Add(cb);
}
SessionManager::UnregisterCallback SessionManager::RegSessionChangeCb(
    const SessionChangeCallback& cb) {
  return session_change_observers_.Add(cb);
}
SessionManager::UnregisterCallback SessionManager::RegQueryAllMyTeamsInfoCb(
    const QueryAllMyTeamsInfoCallback& cb) {
  // Observers stay registered across requests, so one that wants a single answer must unregister
  // itself, which it may do while it runs.
  return team_list_observers_.Add(cb);
}

// ---- handlers ----

void SessionManager::OnSendMsgAck(const nim::SendMessageArc& arc) {
  // Observers of all messages are called for each ack; they find their own by the ids in arc.
  send_msg_ack_observers_.Notify(arc);
}

void SessionManager::OnReceiveMsg(const nim::IMMessage& msg) {
  // A filtered message stops here: no observer is called and nothing is logged at this point.
  if (MsgFilterManager::GetInstance()->IsFilteredMsg(msg)) return;
  receive_msg_observers_.Notify(msg);
}

void SessionManager::OnMsgStatusChanged(const nim::MessageStatusChangedResult& result) {
  msg_status_observers_.Notify(result);
}

void SessionManager::OnReceiveMsgs(const std::list<nim::IMMessage>& msgs) {
  // The batch goes out as it came. Within this class the message filter is consulted for single
  // messages and for session lists.
  receive_msgs_observers_.Notify(msgs);
}

void SessionManager::OnSendCustomSysmsgAck(const nim::SendMessageArc& arc) {
  send_custom_sysmsg_observers_.Notify(arc);
}

void SessionManager::OnQueryMsgResult(nim::NIMResCode code, const std::string& session_id,
                                      nim::NIMSessionType type,
                                      const nim::QueryMsglogResult& result) {
  query_msg_observers_.Notify(code, session_id, type, result);
}

void SessionManager::OnQuerySessionList(int unread_count, const nim::SessionDataList& sessions) {
  // The filter returns a list of its own, and observers get that one instead of the list that
  // arrived. TalkCallback and QueryAllRecentSession both come through here, so neither path can
  // skip the filter.
  const nim::SessionDataList filtered =
      MsgFilterManager::GetInstance()->FilterSessionList(unread_count, sessions);
  query_session_list_observers_.Notify(unread_count, filtered);
}

void SessionManager::OnUnassignedEvent(int32_t value, const Json::Value& record) {
  unassigned_observers_.Notify(value, record);
}

void SessionManager::OnDownloadResult(const std::string& res_id, bool success) {
  download_observers_.Notify(res_id, success);
}

void SessionManager::NotifySessionChange(nim::NIMResCode code, const nim::SessionData& session,
                                         int total_unread_count) {
  // Deleting a session, setting it on top and marking it read all report here, and the arguments
  // do not say which of them caused the change.
  session_change_observers_.Notify(code, session, total_unread_count);
}

void SessionManager::NotifyQueryAllMyTeamsInfo(int team_count,
                                               const std::list<nim::TeamInfo>& teams) {
  // The observers take the list by value: each gets a copy of its own.
  team_list_observers_.Notify(team_count, teams);
}

// ---- builders and parsers ----

std::string SessionManager::CreateTextMessage(const std::string& receiver_id,
                                              nim::NIMSessionType session_type,
                                              const std::string& client_msg_id,
                                              const std::string& content,
                                              const nim::MsgSettings& msg_setting,
                                              int64_t timetag) {
  // The receiver, message id and content are all plain strings, so arguments in the wrong order
  // would compile. The result is the message's JSON text, the form that SendMsg takes.
  return NimTalk::CreateTextMessage(receiver_id, session_type, client_msg_id, content,
                                    msg_setting, timetag);
}

std::string SessionManager::CreateImageMessage(const std::string& receiver_id,
                                               nim::NIMSessionType session_type,
                                               const std::string& client_msg_id,
                                               const nim::ImageAttach& image,
                                               const std::string& file_path,
                                               const nim::MsgSettings& msg_setting,
                                               int64_t timetag) {
  // The attachment description and the file's path are separate arguments, here as in the audio,
  // video and file builders; this method does not compare them.
  return NimTalk::CreateImageMessage(receiver_id, session_type, client_msg_id, image, file_path,
                                     msg_setting, timetag);
}

std::string SessionManager::CreateAudioMessage(const std::string& receiver_id,
                                               nim::NIMSessionType session_type,
                                               const std::string& client_msg_id,
                                               const nim::AudioAttach& audio,
                                               const std::string& file_path,
                                               const nim::MsgSettings& msg_setting,
                                               int64_t timetag) {
  return NimTalk::CreateAudioMessage(receiver_id, session_type, client_msg_id, audio, file_path,
                                     msg_setting, timetag);
}

std::string SessionManager::CreateVideoMessage(const std::string& receiver_id,
                                               nim::NIMSessionType session_type,
                                               const std::string& client_msg_id,
                                               const nim::VideoAttach& video,
                                               const std::string& file_path,
                                               const nim::MsgSettings& msg_setting,
                                               int64_t timetag) {
  return NimTalk::CreateVideoMessage(receiver_id, session_type, client_msg_id, video, file_path,
                                     msg_setting, timetag);
}

std::string SessionManager::CreateLocationMessage(const std::string& receiver_id,
                                                  nim::NIMSessionType session_type,
                                                  const std::string& client_msg_id,
                                                  const nim::LocationAttach& location,
                                                  const nim::MsgSettings& msg_setting,
                                                  int64_t timetag) {
  return NimTalk::CreateLocationMessage(receiver_id, session_type, client_msg_id, location,
                                        msg_setting, timetag);
}

std::string SessionManager::CreateFileMessage(const std::string& receiver_id,
                                              nim::NIMSessionType session_type,
                                              const std::string& client_msg_id,
                                              const nim::FileAttach& file,
                                              const std::string& file_path,
                                              const nim::MsgSettings& msg_setting,
                                              int64_t timetag) {
  return NimTalk::CreateFileMessage(receiver_id, session_type, client_msg_id, file, file_path,
                                    msg_setting, timetag);
}

std::string SessionManager::CreateTipMessage(const std::string& receiver_id,
                                             nim::NIMSessionType session_type,
                                             const std::string& client_msg_id,
                                             const std::string& content,
                                             const nim::MsgSettings& msg_setting,
                                             int64_t timetag) {
  // Takes the same arguments as CreateTextMessage; the NimTalk function called is the whole
  // difference between the two.
  return NimTalk::CreateTipMessage(receiver_id, session_type, client_msg_id, content,
                                   msg_setting, timetag);
}

bool SessionManager::ParseIMMessage(const std::string& json, nim::IMMessage& msg) {
  // Nothing is logged here on failure, so the returned bool has to be checked before msg is used.
  // The same goes for the attachment parsers below.
  return NimTalk::ParseIMMessage(json, msg);
}
bool SessionManager::ParseImageAttach(const nim::IMMessage& msg, nim::ImageAttach& image) {
  return NimTalk::ParseImageAttach(msg, image);
}
bool SessionManager::ParseAudioAttach(const nim::IMMessage& msg, nim::AudioAttach& audio) {
  return NimTalk::ParseAudioAttach(msg, audio);
}
bool SessionManager::ParseFileAttach(const nim::IMMessage& msg, nim::FileAttach& file) {
  return NimTalk::ParseFileAttach(msg, file);
}
bool SessionManager::ParseVideoAttach(const nim::IMMessage& msg, nim::VideoAttach& video) {
  return NimTalk::ParseVideoAttach(msg, video);
}
bool SessionManager::ParseLocationAttach(const nim::IMMessage& msg,
                                         nim::LocationAttach& location) {
  return NimTalk::ParseLocationAttach(msg, location);
}

// ---- operations ----

NimMsgLog::QueryMsgCallback SessionManager::QueryMsgResult() {
  // Shared by the local and the online query, so an observer sees both kinds of result in the same
  // form. The weak wrapper matters because the answer comes later and the lambda uses this.
  return ToWeakCallback([this](nim::NIMResCode code, const std::string& id,
                               nim::NIMSessionType type, const nim::QueryMsglogResult& result) {
    OnQueryMsgResult(code, id, type, result);
  });
}

NimSession::ChangeCallback SessionManager::SessionChangeResult() {
  // One closure for the three operations that change a session, so that their results take the
  // same path to the observers.
  return ToWeakCallback([this](nim::NIMResCode code, const nim::SessionData& session, int total) {
    NotifySessionChange(code, session, total);
  });
}

void SessionManager::SendMsg(const std::string& json_msg, const std::string& json_extension,
                             NimTalk::FileUpPrgCallback* pcb) {
  // Returns without a result. The outcome arrives later as an ack through
  // TalkCallback::OnSendMsgCallback and goes to the observers of RegSendMsgCb.
  NimTalk::SendMsg(json_msg, json_extension, pcb);
}

bool SessionManager::StopSendMsg(const std::string& client_msg_id, int msg_type,
                                 const std::string& json_extension) {
  return NimTalk::StopSendMsg(client_msg_id, msg_type, json_extension);
}

void SessionManager::RecallMsg(const nim::IMMessage& msg, const std::string& notify,
                               const NimTalk::RecallMsgsCallback& cb,
                               const std::string& json_extension) {
  // The answer goes straight to cb; no observer table is involved.
  NimTalk::RecallMsg(msg, notify, cb, json_extension);
}

void SessionManager::QueryMsgLocal(const std::string& session_id, nim::NIMSessionType type,
                                   int limit_count, int64_t anchor_msg_time) {
  // The caller passes no callback. The result reaches all observers of RegQueryMsgCb, who tell by
  // session id and type whether it concerns them.
  NimMsgLog::QueryMsgAsync(session_id, type, limit_count, anchor_msg_time,
                           QueryMsgResult(), "");
}

void SessionManager::QueryMsgOnline(const std::string& session_id, nim::NIMSessionType type,
                                    int limit_count, int64_t from_time, int64_t end_time) {
  // The 0, false and true are the same for every query, and callers have no way to set them.
  NimMsgLog::QueryMsgOnlineAsync(
      session_id, type, limit_count, from_time, end_time, 0, false, true,
      QueryMsgResult(), "");
}

void SessionManager::InsertLocalMsg(const std::string& session_id, const nim::IMMessage& msg,
                                    bool need_update_session,
                                    const NimMsgLog::ModifySingleMsglogCallback& cb) {
  // Only cb learns the outcome; the manager's observers are not told by this call.
  NimMsgLog::InsertMsglogAsync(session_id, msg, need_update_session, cb, "");
}

void SessionManager::QueryAllRecentSession() {
  // The answer passes through OnQuerySessionList and not straight to the table, which is what gets
  // it filtered.
  NimSession::QueryAllRecentSessionAsync(
      ToWeakCallback([this](int unread_count, const nim::SessionDataList& sessions) {
        OnQuerySessionList(unread_count, sessions);
      }),
      "");
}

bool SessionManager::DeleteRecentSession(nim::NIMSessionType type, const std::string& session_id,
                                         const std::string& json_extension) {
  // The returned bool is the immediate answer to the request. The change itself is reported later
  // to the session-change observers, with its own code.
  return NimSession::DeleteRecentSessionAsync(
      type, session_id,
      SessionChangeResult(),
      json_extension);
}

bool SessionManager::SetSessionTop(nim::NIMSessionType type, const std::string& session_id,
                                   bool top, const std::string& json_extension) {
  return NimSession::SetTop(
      type, session_id, top,
      SessionChangeResult(),
      json_extension);
}

bool SessionManager::MarkSessionRead(nim::NIMSessionType type, const std::string& session_id,
                                     const std::string& json_extension) {
  // The first of two independent requests, and the one whose answer is returned. If it gives
  // false, the second is still sent and the method returns false.
  const bool accepted = NimSession::SetUnreadCountZeroAsync(
      type, session_id,
      SessionChangeResult(),
      json_extension);
  // The messages are marked read whatever the unread-count step answered.
  NimMsgLog::BatchStatusReadAsync(session_id, type, NimMsgLog::BatchStatusReadCallback(), "");
  return accepted;
}

void SessionManager::QueryAllMyTeamsInfo() {
  // One copy serves both the check and the call, so a SetTeamHooks in between cannot empty the
  // hook after it was tested.
  const TeamHooks hooks = CurrentHooks();
  if (!hooks.query_all_my_teams_info) {
    // Observers are not called in this case, so whoever waits for the team list gets no answer
    // beyond this log line.
    LOG_ERR(L"SessionManager::QueryAllMyTeamsInfo: no team module");
    return;
  }
  hooks.query_all_my_teams_info(
      ToWeakCallback([this](int team_count, const std::list<nim::TeamInfo>& teams) {
        // Goes through the notifier, so the list reaches every observer of
        // RegQueryAllMyTeamsInfoCb.
        NotifyQueryAllMyTeamsInfo(team_count, teams);
      }),
      "");
}

bool SessionManager::UpdateTeamInfo(const std::string& tid, const nim::TeamInfo& team_info,
                                    TeamEventCallback cb, const std::string& json_extension) {
  const TeamHooks hooks = CurrentHooks();
  if (!hooks.update_team_info) {
    LOG_ERR(L"SessionManager::UpdateTeamInfo: no team module");
    // cb is not called on this path; the false is all the caller learns.
    return false;
  }
  return hooks.update_team_info(tid, team_info, cb, json_extension);
}

void SessionManager::GetUserNameCard(std::list<std::string> accids, GetUserNameCardCallback cb,
                                     std::string json_extension) {
  NimUser::GetUserNameCard(
      accids,
      [cb](const std::list<nim::UserNameCard>& cards) {
        if (cb) cb(cards);  // the caller's callback takes its own copy
      },
      json_extension);
}

bool SessionManager::IsTimeGapOverFiveMinutes(int64_t old_timestamp, int64_t new_timestamp) {
  // Delegates to the free function so that both names follow one rule, the inclusive limit and the
  // overflow guard included.
  return TimeGapOverFiveMinutes(old_timestamp, new_timestamp);
}

}  // namespace nim_comp
