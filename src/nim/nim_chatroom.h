#pragma once

// Chat-room records and the readers of the chat-room library's results. The chat-room
// module's operations (its own library instance) join this class.

#include <cstdint>
#include <list>
#include <string>

#include <json/value.h>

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
};

struct ChatRoomMessageSetting {
  bool resend_flag_ = false;
  std::string ext_;
  bool anti_spam_enable_ = false;
  std::string anti_spam_content_;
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
  ChatRoomMessageSetting msg_setting_;
  std::string local_res_path_;
  std::string local_res_id_;

  // Every key is read but the anti-spam switch, which only when present.
  void ParseFromJsonValue(const Json::Value& value);
};

}  // namespace nim_chatroom

class NimChatRoom {
 public:
  // False unless a JSON object; the room from "room_info", the own member from "my_info".
  static bool ParseEnterCallbackJson(const std::string& text, nim_chatroom::ChatRoomInfo& info,
                                     nim_chatroom::ChatRoomMemberInfo& my_info);
  // False unless a JSON array; entries are appended.
  static bool ParseMemberList(const std::string& text,
                              std::list<nim_chatroom::ChatRoomMemberInfo>& members);
  static bool ParseMessageList(const std::string& text,
                               std::list<nim_chatroom::ChatRoomMessage>& messages);
};
