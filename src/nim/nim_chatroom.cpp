#include "nim/nim_chatroom.h"

#include "nim/nim_sdk_instance.h"

namespace nim_chatroom {

using nim::JsonBool;
using nim::JsonHas;
using nim::JsonInt;
using nim::JsonInt64;
using nim::JsonMember;
using nim::JsonString;
using nim::JsonUInt;
using nim::JsonUInt64;

void ChatRoomInfo::ParseFromJsonValue(const Json::Value& v) {
  id_ = static_cast<int64_t>(JsonUInt64(JsonMember(v, "id")));
  name_ = JsonString(JsonMember(v, "name"));
  announcement_ = JsonString(JsonMember(v, "announcement"));
  broadcast_url_ = JsonString(JsonMember(v, "broadcast_url"));
  creator_id_ = JsonString(JsonMember(v, "creator_id"));
  valid_flag_ = static_cast<int32_t>(JsonUInt(JsonMember(v, "valid_flag")));
  ext_ = JsonString(JsonMember(v, "ext"));
  online_count_ = static_cast<int32_t>(JsonUInt(JsonMember(v, "online_count")));
  mute_all_ = static_cast<int32_t>(JsonUInt(JsonMember(v, "mute_all")));
}

void ChatRoomMemberInfo::ParseFromJsonValue(const Json::Value& v) {
  const auto has = [&](const char* key) { return JsonHas(v, key); };
  const auto one = [&](const char* key) { return JsonInt(JsonMember(v, key)) == 1; };
  if (has("room_id")) room_id_ = static_cast<int64_t>(JsonUInt64(JsonMember(v, "room_id")));
  if (has("account_id")) account_id_ = JsonString(JsonMember(v, "account_id"));
  if (has("type")) type_ = JsonInt(JsonMember(v, "type"));
  if (has("level")) level_ = JsonInt(JsonMember(v, "level"));
  if (has("nick")) nick_ = JsonString(JsonMember(v, "nick"));
  if (has("avatar")) avatar_ = JsonString(JsonMember(v, "avatar"));
  if (has("ext")) ext_ = JsonString(JsonMember(v, "ext"));
  if (has("online_state")) state_ = JsonInt(JsonMember(v, "online_state"));
  if (has("guest_flag")) guest_flag_ = JsonInt(JsonMember(v, "guest_flag"));
  if (has("enter_timetag"))
    enter_timetag_ = static_cast<int64_t>(JsonUInt64(JsonMember(v, "enter_timetag")));
  if (has("is_blacklist")) is_blacklist_ = one("is_blacklist");
  if (has("is_muted")) is_muted_ = one("is_muted");
  if (has("valid")) is_valid_ = one("valid");
  if (has("update_timetag"))
    update_timetag_ = static_cast<int64_t>(JsonUInt64(JsonMember(v, "update_timetag")));
  if (has("temp_mute")) temp_muted_ = one("temp_mute");
  if (has("temp_mute_rest_duration"))
    temp_muted_duration_ = JsonInt64(JsonMember(v, "temp_mute_rest_duration"));
}

void ChatRoomMessage::ParseFromJsonValue(const Json::Value& v) {
  room_id_ = static_cast<int64_t>(JsonUInt64(JsonMember(v, "room_id")));
  from_id_ = JsonString(JsonMember(v, "from_id"));
  timetag_ = static_cast<int64_t>(JsonUInt64(JsonMember(v, "time")));
  from_client_type_ = static_cast<int32_t>(JsonUInt(JsonMember(v, "from_client_type")));
  from_nick_ = JsonString(JsonMember(v, "from_nick"));
  from_avatar_ = JsonString(JsonMember(v, "from_avator"));
  from_ext_ = JsonString(JsonMember(v, "from_ext"));
  msg_type_ = static_cast<int32_t>(JsonUInt(JsonMember(v, "msg_type")));
  msg_attach_ = JsonString(JsonMember(v, "msg_attach"));
  client_msg_id_ = JsonString(JsonMember(v, "client_msg_id"));
  msg_setting_.resend_flag_ = JsonUInt(JsonMember(v, "resend_flag")) == 1;
  msg_setting_.ext_ = JsonString(JsonMember(v, "ext"));
  if (JsonHas(v, "anti_spam_enable"))
    msg_setting_.anti_spam_enable_ = JsonInt(JsonMember(v, "anti_spam_enable")) == 1;
  msg_setting_.anti_spam_content_ = JsonString(JsonMember(v, "anti_spam_content"));
  local_res_path_ = JsonString(JsonMember(v, "local_res_path"));
  local_res_id_ = JsonString(JsonMember(v, "res_id"));
}

}  // namespace nim_chatroom

bool NimChatRoom::ParseEnterCallbackJson(const std::string& text,
                                         nim_chatroom::ChatRoomInfo& info,
                                         nim_chatroom::ChatRoomMemberInfo& my_info) {
  Json::Value v;
  if (!nim::ParseJsonObject(text, v)) return false;
  info.ParseFromJsonValue(nim::JsonMember(v, "room_info"));
  my_info.ParseFromJsonValue(nim::JsonMember(v, "my_info"));
  return true;
}

bool NimChatRoom::ParseMemberList(const std::string& text,
                                  std::list<nim_chatroom::ChatRoomMemberInfo>& members) {
  Json::Value v;
  if (!nim::ParseJsonArray(text, v)) return false;
  for (const Json::Value& item : v) {
    nim_chatroom::ChatRoomMemberInfo member;
    member.ParseFromJsonValue(item);
    members.push_back(member);
  }
  return true;
}

bool NimChatRoom::ParseMessageList(const std::string& text,
                                   std::list<nim_chatroom::ChatRoomMessage>& messages) {
  Json::Value v;
  if (!nim::ParseJsonArray(text, v)) return false;
  for (const Json::Value& item : v) {
    nim_chatroom::ChatRoomMessage message;
    message.ParseFromJsonValue(item);
    messages.push_back(message);
  }
  return true;
}
