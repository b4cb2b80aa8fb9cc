#pragma once

// The hub between the IM SDK's message and session events and the program's IM side.
// Events arrive on task thread 3, through the static TalkCallback functions and through
// the results of the operations below, and go to the observers of one of eleven tables,
// in ascending registration id (not registration order). Single received messages and
// the recent-session list pass MsgFilterManager first; received batches do not.
//
// Observers may be registered and unregistered from any thread, also while a
// notification runs (see ObserverTable). Asynchronous results reach callers only as
// observers; a result that arrives after the manager is gone is dropped.

#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <string>

#include "base/weak_callback.h"
#include "nim/im_message.h"
#include "nim/manager/observer_table.h"
#include "nim/nim_msglog.h"
#include "nim/nim_session.h"
#include "nim/nim_talk.h"
#include "nim/nim_user.h"
#include "nim/team_info.h"

namespace nim_comp {

// Whether two messages lie far enough apart for a time line between them.
bool TimeGapOverFiveMinutes(int64_t old_timestamp, int64_t new_timestamp);

class SessionManager : public nbase::SupportWeakCallback {
 public:
  using UnregisterCallback = std::function<void()>;

  using SendMsgAckCallback = std::function<void(const nim::SendMessageArc&)>;
  using ReceiveMsgCallback = std::function<void(const nim::IMMessage&)>;
  using MsgStatusChangedCallback = std::function<void(const nim::MessageStatusChangedResult&)>;
  using ReceiveMsgsCallback = std::function<void(const std::list<nim::IMMessage>&)>;
  using SendCustomSysmsgCallback = std::function<void(const nim::SendMessageArc&)>;
  using QueryMsgCallback = std::function<void(nim::NIMResCode, const std::string&,
                                              nim::NIMSessionType, const nim::QueryMsglogResult&)>;
  using QuerySessionListCallback = std::function<void(int, const nim::SessionDataList&)>;
  // Nothing produces this event; it carries one value and one record.
  using UnassignedEventCallback = std::function<void(int32_t, const Json::Value&)>;
  using DownloadCallback = std::function<void(const std::string&, bool)>;
  using SessionChangeCallback =
      std::function<void(nim::NIMResCode, const nim::SessionData&, int)>;
  using QueryAllMyTeamsInfoCallback = std::function<void(int, std::list<nim::TeamInfo>)>;

  using TeamEventCallback = std::function<void(const nim::TeamEvent&)>;
  using GetUserNameCardCallback = std::function<void(std::list<nim::UserNameCard>)>;

  // The team module's two operations this manager forwards to. The team layer is
  // installed at start-up; until then the team query reaches nobody and the update
  // answers false.
  struct TeamHooks {
    // (result callback of (team count, teams), JSON extension)
    std::function<void(const std::function<void(int, const std::list<nim::TeamInfo>&)>&,
                       const std::string&)>
        query_all_my_teams_info;
    // (team id, team info, result callback, JSON extension) -> accepted
    std::function<bool(const std::string&, const nim::TeamInfo&, const TeamEventCallback&,
                       const std::string&)>
        update_team_info;
  };
  static void SetTeamHooks(TeamHooks hooks);

  static SessionManager* GetInstance();

  // Public for tests, which use instances of their own; the program uses GetInstance.
  SessionManager() = default;
  ~SessionManager() override;

  // Registration: the returned closure removes the observer (once; afterwards, and
  // after the manager is gone, it does nothing).
  UnregisterCallback RegSendMsgCb(const SendMsgAckCallback& cb);
  UnregisterCallback RegReceiveMsgCb(const ReceiveMsgCallback& cb);
  UnregisterCallback RegMsgStatusChangedCb(const MsgStatusChangedCallback& cb);
  UnregisterCallback RegReceiveMsgsCb(const ReceiveMsgsCallback& cb);
  UnregisterCallback RegSendCustomSysmsgCb(const SendCustomSysmsgCallback& cb);
  UnregisterCallback RegQueryMsgCb(const QueryMsgCallback& cb);
  UnregisterCallback RegQuerySessionListCb(const QuerySessionListCallback& cb);
  UnregisterCallback RegUnassignedCb(const UnassignedEventCallback& cb);
  UnregisterCallback RegDownloadCb(const DownloadCallback& cb);
  UnregisterCallback RegSessionChangeCb(const SessionChangeCallback& cb);
  UnregisterCallback RegQueryAllMyTeamsInfoCb(const QueryAllMyTeamsInfoCallback& cb);

  // Handlers: each calls the observers of its table.
  void OnSendMsgAck(const nim::SendMessageArc& arc);
  void OnReceiveMsg(const nim::IMMessage& msg);
  void OnMsgStatusChanged(const nim::MessageStatusChangedResult& result);
  void OnReceiveMsgs(const std::list<nim::IMMessage>& msgs);
  void OnSendCustomSysmsgAck(const nim::SendMessageArc& arc);
  void OnQueryMsgResult(nim::NIMResCode code, const std::string& session_id,
                        nim::NIMSessionType type, const nim::QueryMsglogResult& result);
  void OnQuerySessionList(int unread_count, const nim::SessionDataList& sessions);
  void OnUnassignedEvent(int32_t value, const Json::Value& record);
  void OnDownloadResult(const std::string& res_id, bool success);
  void NotifySessionChange(nim::NIMResCode code, const nim::SessionData& session,
                           int total_unread_count);
  void NotifyQueryAllMyTeamsInfo(int team_count, const std::list<nim::TeamInfo>& teams);

  // Message builders: compact JSON of one message ("time" only for a time above 0).
  std::string CreateTextMessage(const std::string& receiver_id, nim::NIMSessionType session_type,
                                const std::string& client_msg_id, const std::string& content,
                                const nim::MsgSettings& msg_setting, int64_t timetag);
  std::string CreateImageMessage(const std::string& receiver_id,
                                 nim::NIMSessionType session_type,
                                 const std::string& client_msg_id,
                                 const nim::ImageAttach& image, const std::string& file_path,
                                 const nim::MsgSettings& msg_setting, int64_t timetag);
  std::string CreateAudioMessage(const std::string& receiver_id,
                                 nim::NIMSessionType session_type,
                                 const std::string& client_msg_id,
                                 const nim::AudioAttach& audio, const std::string& file_path,
                                 const nim::MsgSettings& msg_setting, int64_t timetag);
  std::string CreateVideoMessage(const std::string& receiver_id,
                                 nim::NIMSessionType session_type,
                                 const std::string& client_msg_id,
                                 const nim::VideoAttach& video, const std::string& file_path,
                                 const nim::MsgSettings& msg_setting, int64_t timetag);
  std::string CreateLocationMessage(const std::string& receiver_id,
                                    nim::NIMSessionType session_type,
                                    const std::string& client_msg_id,
                                    const nim::LocationAttach& location,
                                    const nim::MsgSettings& msg_setting, int64_t timetag);
  std::string CreateFileMessage(const std::string& receiver_id, nim::NIMSessionType session_type,
                                const std::string& client_msg_id, const nim::FileAttach& file,
                                const std::string& file_path,
                                const nim::MsgSettings& msg_setting, int64_t timetag);
  std::string CreateTipMessage(const std::string& receiver_id, nim::NIMSessionType session_type,
                               const std::string& client_msg_id, const std::string& content,
                               const nim::MsgSettings& msg_setting, int64_t timetag);

  bool ParseIMMessage(const std::string& json, nim::IMMessage& msg);
  bool ParseImageAttach(const nim::IMMessage& msg, nim::ImageAttach& image);
  bool ParseAudioAttach(const nim::IMMessage& msg, nim::AudioAttach& audio);
  bool ParseFileAttach(const nim::IMMessage& msg, nim::FileAttach& file);
  bool ParseVideoAttach(const nim::IMMessage& msg, nim::VideoAttach& video);
  bool ParseLocationAttach(const nim::IMMessage& msg, nim::LocationAttach& location);

  // The ack reaches the send-ack observers.
  void SendMsg(const std::string& json_msg, const std::string& json_extension = "",
               NimTalk::FileUpPrgCallback* pcb = nullptr);
  bool StopSendMsg(const std::string& client_msg_id, int msg_type,
                   const std::string& json_extension = "");
  void RecallMsg(const nim::IMMessage& msg, const std::string& notify,
                 const NimTalk::RecallMsgsCallback& cb, const std::string& json_extension = "");
  // Results reach the history-query observers.
  void QueryMsgLocal(const std::string& session_id, nim::NIMSessionType type, int limit_count,
                     int64_t anchor_msg_time);
  void QueryMsgOnline(const std::string& session_id, nim::NIMSessionType type, int limit_count,
                      int64_t from_time, int64_t end_time);
  void InsertLocalMsg(const std::string& session_id, const nim::IMMessage& msg,
                      bool need_update_session, const NimMsgLog::ModifySingleMsglogCallback& cb);
  // The (filtered) list reaches the session-list observers.
  void QueryAllRecentSession();
  // Results reach the session-change observers; false when the request was refused.
  bool DeleteRecentSession(nim::NIMSessionType type, const std::string& session_id,
                           const std::string& json_extension = "");
  bool SetSessionTop(nim::NIMSessionType type, const std::string& session_id, bool top,
                     const std::string& json_extension = "");
  // Zeroes the unread count (its result to the session-change observers) and marks
  // every message of the session read; the answer is the first step's.
  bool MarkSessionRead(nim::NIMSessionType type, const std::string& session_id,
                       const std::string& json_extension = "");
  // The result reaches the team-list observers.
  void QueryAllMyTeamsInfo();
  bool UpdateTeamInfo(const std::string& tid, const nim::TeamInfo& team_info,
                      TeamEventCallback cb, const std::string& json_extension = "");
  void GetUserNameCard(std::list<std::string> accids, GetUserNameCardCallback cb,
                       std::string json_extension = "");

  bool IsTimeGapOverFiveMinutes(int64_t old_timestamp, int64_t new_timestamp);

 private:
  static std::mutex& HooksMutex();
  static TeamHooks& Hooks();
  static TeamHooks CurrentHooks();
  // The results of the SDK requests, bound to the handlers while the manager lives.
  NimMsgLog::QueryMsgCallback QueryMsgResult();
  NimSession::ChangeCallback SessionChangeResult();

  ObserverTable<SendMsgAckCallback> send_msg_ack_observers_;
  ObserverTable<ReceiveMsgCallback> receive_msg_observers_;
  ObserverTable<MsgStatusChangedCallback> msg_status_observers_;
  ObserverTable<ReceiveMsgsCallback> receive_msgs_observers_;
  ObserverTable<SendCustomSysmsgCallback> send_custom_sysmsg_observers_;
  ObserverTable<QueryMsgCallback> query_msg_observers_;
  ObserverTable<QuerySessionListCallback> query_session_list_observers_;
  ObserverTable<UnassignedEventCallback> unassigned_observers_;
  ObserverTable<DownloadCallback> download_observers_;
  ObserverTable<SessionChangeCallback> session_change_observers_;
  ObserverTable<QueryAllMyTeamsInfoCallback> team_list_observers_;
};

}  // namespace nim_comp
