#pragma once

// The SDK's system messages: custom notifications to other clients, the callbacks for
// received system messages and for the acknowledgement of a sent notification, and the
// SDK's store of system messages. Results reach the callbacks on task thread 3.

#include <cstdint>
#include <functional>
#include <list>
#include <string>

#include <json/value.h>

#include "nim/im_message.h"
#include "nim/nim_sdk_instance.h"

namespace nim {

// Flags: -1 not set, 0 no, 1 yes; a writer writes only what is set.
struct SysMsgSettings {
  int32_t need_push_ = -1;
  int32_t push_need_badge_ = -1;
  int32_t push_need_prefix_ = -1;
  int32_t need_offline_ = -1;  // "custom_save_flag"
  Json::Value push_payload_;
  std::string push_content_;  // "custom_apns_text"
  int32_t anti_spam_enable_ = -1;
  std::string anti_spam_content_;

  void ToJsonValue(Json::Value& message) const;
};

struct SysMessage {
  int64_t timetag_ = 0;
  int32_t type_ = 1000;
  std::string receiver_accid_;
  std::string sender_accid_;
  std::string content_;
  std::string attach_;
  int64_t id_ = 0;
  int32_t status_ = 0;
  SysMsgSettings msg_setting_;
  int32_t rescode_ = 0;
  int32_t feature_ = 0;
  int32_t total_unread_count_ = 0;
  std::string client_msg_id_;

  std::string ToJsonString() const;
};

void ParseSysMsgSettings(const Json::Value& message, SysMsgSettings& settings);
void ParseSysMessage(const Json::Value& message, SysMessage& out);
// A received system message {rescode, feature, unread_count, content}.
bool ParseSysMessageJson(const std::string& text, SysMessage& out);
// A query result {unread_count, content: [...]}.
bool ParseSysMessageList(const std::string& text, std::list<SysMessage>& out,
                         int32_t& unread_count);

}  // namespace nim

class NimSysMsg {
 public:
  using ReceiveMsgCallback = std::function<void(const nim::SysMessage&)>;
  using SendCustomSysmsgCallback = std::function<void(const nim::SendMessageArc&)>;
  // (count, unread count, messages).
  using QueryMsgCallback = std::function<void(int, int, const std::list<nim::SysMessage>&)>;
  // (code, unread count).
  using ReadAllCallback = std::function<void(nim::NIMResCode, int)>;
  // (code, message id, unread count).
  using OperateSysMsgCallback = std::function<void(nim::NIMResCode, int64_t, int)>;

  static void SendCustomNotification(const std::string& json_msg);
  static void RegSysmsgCb(const ReceiveMsgCallback& cb, const std::string& json_extension = "");
  static void RegCustomNotificationAckCb(const SendCustomSysmsgCallback& cb,
                                         const std::string& json_extension = "");
  static std::string CreateCustomNotificationMsg(const std::string& receiver_id, int32_t type,
                                                 const std::string& client_msg_id,
                                                 const std::string& content,
                                                 const nim::SysMsgSettings& msg_setting,
                                                 int64_t timetag = 0);
  // The operations that return bool give false, with no call, for a limit below 1 or a
  // missing export.
  static bool QueryMsgAsync(int limit_count, int64_t last_time, const QueryMsgCallback& cb,
                            const std::string& json_extension = "");
  static void QueryUnreadCount(const ReadAllCallback& cb, const std::string& json_extension = "");
  static bool SetStatusAsync(int64_t msg_id, int status, const OperateSysMsgCallback& cb,
                             const std::string& json_extension = "");
  static void ReadAllAsync(const ReadAllCallback& cb, const std::string& json_extension = "");
  static bool DeleteAsync(int64_t msg_id, const OperateSysMsgCallback& cb,
                          const std::string& json_extension = "");
  static void DeleteAllAsync(const ReadAllCallback& cb, const std::string& json_extension = "");
  static void SetLogsStatusByTypeAsync(int type, int status, const ReadAllCallback& cb,
                                       const std::string& json_extension = "");
  static void DeleteLogsByTypeAsync(int type, const ReadAllCallback& cb,
                                    const std::string& json_extension = "");

  // Callbacks of the SDK.
  static void SysmsgCallbackWrapper(const char* content, const char* json_extension,
                                    const void* user_data);
  static void CustomNotificationAckCallbackWrapper(const char* result, const void* user_data);
  static void QueryMsgCallbackWrapper(int count, const char* result, const char* json_extension,
                                      const void* user_data);
  static void UnreadCountCallbackWrapper(int rescode, int unread_count, const char* json_extension,
                                         const void* user_data);
  static void MsgOperationCallbackWrapper(int rescode, int64_t msg_id, int unread_count,
                                          const char* json_extension, const void* user_data);
};
