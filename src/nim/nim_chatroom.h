#pragma once

// Chat-room records, the JSON the program writes for chat rooms, and the chat-room
// module: the operations of the SDK's chat-room library, which is loaded into an
// instance of its own (NimChatRoom::Init). Unlike the other modules, results and
// registered callbacks are called at once on the library's thread, never posted: the
// receivers hand the work to their own threads.

#include <cstdint>
#include <functional>
#include <list>
#include <string>

#include <json/value.h>

#include "sdk/nim/nim_chatroom_sdk.h"

namespace nim_chatroom {

struct ChatRoomInfo {
  int64_t id_ = 0;
  std::string name_;
  std::string announcement_;
  std::string broadcast_url_;
  std::string creator_id_;
  int32_t valid_flag_ = 0;
  std::string ext_;
  int32_t online_count_ = 0;
  int32_t mute_all_ = 0;

  // Every key is read; a missing one gives "" or 0.
  void ParseFromJsonValue(const Json::Value& value);
  std::string ToJsonString() const;
};

struct ChatRoomMemberInfo {
  int64_t room_id_ = 0;
  std::string account_id_;
  int32_t type_ = 0;
  int32_t level_ = 0;
  std::string nick_;
  std::string avatar_;
  std::string ext_;
  int32_t state_ = 0;  // "online_state"
  int32_t guest_flag_ = 1;
  int64_t enter_timetag_ = 0;
  bool is_blacklist_ = false;
  bool is_muted_ = false;
  bool is_valid_ = false;
  int64_t update_timetag_ = 0;
  bool temp_muted_ = false;
  int64_t temp_muted_duration_ = 0;

  // Only the keys present change their fields.
  void ParseFromJsonValue(const Json::Value& value);
  // Every field; the flags as the integers 0 and 1.
  std::string ToJsonString() const;
};

struct ChatRoomMsgSettings {
  bool resend_flag_ = false;
  std::string ext_;
  bool anti_spam_enable_ = false;
  std::string anti_spam_content_;

  // The anti-spam switch only when present; the other three always.
  void ParseFromJsonValue(const Json::Value& value);
  // Adds the four keys to the object, the flags as 0 and 1.
  void ToJsonValue(Json::Value& object) const;
};

struct ChatRoomMessage {
  int64_t room_id_ = -1;
  std::string from_id_;
  int64_t timetag_ = 0;
  int32_t from_client_type_ = 0;
  std::string from_nick_;
  std::string from_avatar_;  // "from_avator"
  std::string from_ext_;
  int32_t msg_type_ = 0;
  std::string msg_attach_;
  std::string client_msg_id_;
  ChatRoomMsgSettings msg_setting_;
  std::string local_res_path_;
  std::string local_res_id_;

  // Every key is read but the anti-spam switch, which only when present.
  void ParseFromJsonValue(const Json::Value& value);
};

struct ChatRoomNotification {
  uint32_t id_ = 0;
  std::string ext_;
  std::string operator_id_;
  std::string operator_nick_;
  std::list<std::string> target_nick_;
  std::list<std::string> target_ids_;
  // The mute duration of 314 and 315, the mute time-to-live of 301; 0 for the others.
  int64_t mute_duration_ = 0;
  bool muted_ = false;       // 301 only
  bool temp_muted_ = false;  // 301 only

  // "id" and the details under "data".
  void ParseFromJsonValue(const Json::Value& value);
};

struct ChatRoomQueueItem {
  std::string key_;
  std::string value_;
};

struct ChatRoomMembersQuery {
  int32_t type_ = 0;
  int64_t offset_ = 0;
  int32_t limit_ = 0;
  std::string ToJsonString() const;
};

struct ChatRoomHistoryQuery {
  int64_t start_ = 0;
  int32_t limit_ = 0;
  bool reverse_ = false;
  std::string ToJsonString() const;
};

struct ChatRoomMemberAttrChange {
  std::string account_id_;
  int32_t attribute_ = 0;
  bool opt_ = false;
  std::string notify_ext_;
  std::string ToJsonString() const;
};

// Values of the library's own, passed through unchanged.
enum NIMChatRoomEnterStep : int32_t {};
enum NIMChatRoomExitReason : int32_t {};
enum NIMChatRoomLinkCondition : int32_t {};
enum NIMChatRoomProxyType : int32_t {};

}  // namespace nim_chatroom

class NimChatRoom {
 public:
  using EnterCallback = std::function<void(
      int64_t room_id, nim_chatroom::NIMChatRoomEnterStep step, int32_t error_code,
      const nim_chatroom::ChatRoomInfo& info, const nim_chatroom::ChatRoomMemberInfo& my_info)>;
  using ExitCallback = std::function<void(int64_t room_id, int32_t error_code,
                                          nim_chatroom::NIMChatRoomExitReason reason)>;
  using SendMsgAckCallback = std::function<void(int64_t room_id, int32_t error_code,
                                                const nim_chatroom::ChatRoomMessage& message)>;
  using ReceiveMsgCallback =
      std::function<void(int64_t room_id, const nim_chatroom::ChatRoomMessage& message)>;
  using ReceiveNotificationCallback = std::function<void(
      int64_t room_id, const nim_chatroom::ChatRoomNotification& notification)>;
  using LinkConditionCallback =
      std::function<void(int64_t room_id, nim_chatroom::NIMChatRoomLinkCondition condition)>;
  using GetInfoCallback = std::function<void(int64_t room_id, int32_t error_code,
                                             const nim_chatroom::ChatRoomInfo& info)>;
  using GetMembersCallback =
      std::function<void(int64_t room_id, int32_t error_code,
                         const std::list<nim_chatroom::ChatRoomMemberInfo>& members)>;
  using GetMsgHistoryCallback =
      std::function<void(int64_t room_id, int32_t error_code,
                         const std::list<nim_chatroom::ChatRoomMessage>& messages)>;
  using SetMemberAttributeCallback = std::function<void(
      int64_t room_id, int32_t error_code, const nim_chatroom::ChatRoomMemberInfo& member)>;
  using TempMuteMemberCallback = SetMemberAttributeCallback;
  using QueueListCallback =
      std::function<void(int64_t room_id, int32_t error_code,
                         const std::list<nim_chatroom::ChatRoomQueueItem>& items)>;
  using QueuePollCallback = std::function<void(int64_t room_id, int32_t error_code,
                                               const nim_chatroom::ChatRoomQueueItem& item)>;
  using CodeCallback = std::function<void(int64_t room_id, int32_t error_code)>;

  // ---- the library ----
  // Loads install_dir + the chat-room library into the module's instance (made on first
  // use) and starts it; false, with nothing called, when the library does not load.
  static bool Init(const std::string& install_dir, const std::string& json_extension = "");
  // Stops the library, unloads it and forgets the instance.
  static void Cleanup(const std::string& json_extension = "");

  // ---- rooms ----
  // The library's answer; false when the export is missing.
  static bool Enter(int64_t room_id, const std::string& request_enter_data,
                    const Json::Value& enter_info, const std::string& json_extension = "");
  static void Exit(int64_t room_id, const std::string& json_extension = "");
  // 0 when the export is missing.
  static int32_t GetLoginState(int64_t room_id, const std::string& json_extension = "");
  static void SendMsg(int64_t room_id, const std::string& message,
                      const std::string& json_extension = "");
  static void SetProxy(nim_chatroom::NIMChatRoomProxyType type, const std::string& host,
                       int32_t port, const std::string& user, const std::string& password);

  // ---- queries and management; an empty callback drops the result ----
  static void GetInfoAsync(int64_t room_id, const GetInfoCallback& cb,
                           const std::string& json_extension = "");
  static void GetMembersOnlineAsync(int64_t room_id,
                                    const nim_chatroom::ChatRoomMembersQuery& query,
                                    const GetMembersCallback& cb,
                                    const std::string& json_extension = "");
  static void GetMembersByIdsOnlineAsync(int64_t room_id, const std::list<std::string>& ids,
                                         const GetMembersCallback& cb,
                                         const std::string& json_extension = "");
  static void GetMsgHistoryOnlineAsync(int64_t room_id,
                                       const nim_chatroom::ChatRoomHistoryQuery& query,
                                       const GetMsgHistoryCallback& cb,
                                       const std::string& json_extension = "");
  static void KickMemberAsync(int64_t room_id, const std::string& account_id,
                              const std::string& notify_ext, const CodeCallback& cb,
                              const std::string& json_extension = "");
  static void SetMemberAttributeAsync(int64_t room_id,
                                      const nim_chatroom::ChatRoomMemberAttrChange& change,
                                      const SetMemberAttributeCallback& cb,
                                      const std::string& json_extension = "");
  static void TempMuteMemberAsync(int64_t room_id, const std::string& account_id,
                                  int64_t duration, bool notify, const std::string& notify_ext,
                                  const TempMuteMemberCallback& cb,
                                  const std::string& json_extension = "");
  static void UpdateMyRoleAsync(int64_t room_id, const nim_chatroom::ChatRoomMemberInfo& info,
                                bool notify, const std::string& notify_ext,
                                const CodeCallback& cb, const std::string& json_extension = "");
  static void UpdateRoomInfoAsync(int64_t room_id, const nim_chatroom::ChatRoomInfo& info,
                                  bool notify, const std::string& notify_ext,
                                  const CodeCallback& cb,
                                  const std::string& json_extension = "");
  static void QueueOfferAsync(int64_t room_id, const nim_chatroom::ChatRoomQueueItem& item,
                              const CodeCallback& cb, const std::string& json_extension = "");
  static void QueuePollAsync(int64_t room_id, const std::string& key,
                             const QueuePollCallback& cb,
                             const std::string& json_extension = "");
  static void QueueListAsync(int64_t room_id, const QueueListCallback& cb,
                             const std::string& json_extension = "");
  static void QueueDropAsync(int64_t room_id, const CodeCallback& cb,
                             const std::string& json_extension = "");

  // ---- room callbacks: one closure per kind, replaced by the next registration ----
  static void RegEnterCb(const EnterCallback& cb, const std::string& json_extension = "");
  static void RegExitCb(const ExitCallback& cb, const std::string& json_extension = "");
  static void RegSendMsgAckCb(const SendMsgAckCallback& cb,
                              const std::string& json_extension = "");
  static void RegReceiveMsgCb(const ReceiveMsgCallback& cb,
                              const std::string& json_extension = "");
  static void RegReceiveNotificationCb(const ReceiveNotificationCallback& cb,
                                       const std::string& json_extension = "");
  static void RegLinkConditionCb(const LinkConditionCallback& cb,
                                 const std::string& json_extension = "");
  // Drops the six registered closures; the library is told nothing.
  static void UnregChatroomCb();

  // ---- texts ----
  // A message to send: type, attachment, client id and the settings' four keys.
  static std::string CreateRoomMessage(int32_t msg_type, const std::string& client_msg_id,
                                       const std::string& attach,
                                       const nim_chatroom::ChatRoomMsgSettings& settings);
  // "" for null, {} and []; else the compact text.
  static std::string ValueToCompactText(const Json::Value& value);

  // False unless a JSON object; the room from "room_info", the own member from "my_info".
  static bool ParseEnterCallbackJson(const std::string& text, nim_chatroom::ChatRoomInfo& info,
                                     nim_chatroom::ChatRoomMemberInfo& my_info);
  // False unless a JSON array; entries are appended.
  static bool ParseMemberList(const std::string& text,
                              std::list<nim_chatroom::ChatRoomMemberInfo>& members);
  static bool ParseMessageList(const std::string& text,
                               std::list<nim_chatroom::ChatRoomMessage>& messages);

 private:
  // The library's callbacks: each reads the texts into records and calls the closure
  // that its user data holds, there and then.
  static void EnterCallbackWrapper(int64_t room_id, int step, int error_code, const char* result,
                                   const char* ext, const void* user_data);
  static void ExitCallbackWrapper(int64_t room_id, int error_code, int exit_reason,
                                  const char* ext, const void* user_data);
  static void SendMsgAckCallbackWrapper(int64_t room_id, int error_code, const char* result,
                                        const char* ext, const void* user_data);
  static void ReceiveMsgCallbackWrapper(int64_t room_id, const char* content, const char* ext,
                                        const void* user_data);
  static void ReceiveNotificationCallbackWrapper(int64_t room_id, const char* content,
                                                 const char* ext, const void* user_data);
  static void LinkConditionCallbackWrapper(int64_t room_id, int condition, const char* ext,
                                           const void* user_data);
  static void GetInfoCallbackWrapper(int64_t room_id, int error_code, const char* result,
                                     const char* ext, const void* user_data);
  static void GetMembersCallbackWrapper(int64_t room_id, int error_code, const char* result,
                                        const char* ext, const void* user_data);
  static void GetMsgHistoryOnlineCallbackWrapper(int64_t room_id, int error_code,
                                                 const char* result, const char* ext,
                                                 const void* user_data);
  static void SetMemberAttributeCallbackWrapper(int64_t room_id, int error_code,
                                                const char* result, const char* ext,
                                                const void* user_data);
  static void TempMuteMemberCallbackWrapper(int64_t room_id, int error_code, const char* result,
                                            const char* ext, const void* user_data);
  static void QueueListCallbackWrapper(int64_t room_id, int error_code, const char* result,
                                       const char* ext, const void* user_data);
  static void QueuePollCallbackWrapper(int64_t room_id, int error_code, const char* result,
                                       const char* ext, const void* user_data);
  static void CodeCallbackWrapper(int64_t room_id, int error_code, const char* ext,
                                  const void* user_data);
};
