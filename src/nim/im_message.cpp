/*
 * Converts messages, their settings, send receipts and recall notices between JSON text and
 * records. A received message comes in as an envelope whose "content" goes through
 * ParseMessageJsonValue, which also fills the settings and, for some types, reads the attachment
 * in advance. AttachFieldsOf later serves those stored fields as long as the attachment text still
 * has the same digest, and parses again otherwise. ToJsonString goes the other way and uses the
 * same keys, so a message written in full can be read back.
 */
#include "nim/im_message.h"

#include <functional>

#include "common/json_util.h"
#include "nim/nim_sdk_instance.h"

namespace nim {

namespace {

// The nine plain switches, with their keys.
struct Switch {
  const char* key;
  // A pointer to member lets one table drive both writing in ToJsonValue and reading in
  // ParseMsgSettings, so a new row works in both directions.
  int32_t MsgSettings::*field;
};
// Key and field names often differ, as with "cloud_history" and server_history_saved_; the pairing
// here is what counts.
const Switch kSwitches[] = {
    {"resend_flag", &MsgSettings::resend_flag_},
    {"cloud_history", &MsgSettings::server_history_saved_},
    {"roam_msg", &MsgSettings::roaming_},
    {"sync_msg", &MsgSettings::self_sync_},
    {"push_enable", &MsgSettings::need_push_},
    {"push_need_badge", &MsgSettings::push_need_badge_},
    {"push_prefix", &MsgSettings::push_need_prefix_},
    {"routable_msg", &MsgSettings::routable_},
    {"offline_msg", &MsgSettings::need_offline_},
};

// A present switch reads 1 for 1 and 0 for anything else; an absent one is kept.
void ReadSwitch(const Json::Value& object, const char* key, int32_t& field) {
  if (JsonHas(object, key)) field = JsonInt(JsonMember(object, key)) == 1 ? 1 : 0;
}

// Stands in for a second copy of the text when checking for changes. std::hash is only sure to
// repeat its result within one run of the program, so the digest must not be stored or sent.
size_t AttachDigest(const std::string& attach) { return std::hash<std::string>()(attach); }

}  // namespace

// Types outside this set are not read on arrival; AttachFieldsOf parses their attachment on
// demand.
bool ReadsAttachWithMessage(int32_t type) {
  return type == 1 || type == 2 || type == 3 || type == 6 || type == 100;
}

void ReadAttachFields(const Json::Value& o, int32_t type, AttachFields& out) {
  // Resetting first means a reused record keeps nothing from an earlier attachment. Anything but a
  // JSON object ends with the defaults and object set to false.
  out = AttachFields();
  out.object = o.isObject();
  if (!out.object) return;
  // Type 100 has its own layout and returns before the file fields, which stay at their defaults.
  // For {"type":3,"data":{"flag":1}} custom_type is 3 and custom_flag 1; if "data" is not an
  // object, custom_data is false and the flag and timespan are not read.
  if (type == 100) {
    out.custom_type = json_util::GetInt(o, "type");
    const Json::Value& data = json_util::Member(o, "data");
    out.custom_data = data.isObject();
    if (out.custom_data) {
      out.custom_flag = json_util::GetInt(data, "flag");
      out.custom_timespan = json_util::GetInt64(data, "timespan");
    }
    return;
  }
  out.md5 = JsonString(JsonMember(o, "md5"));
  out.size = static_cast<int64_t>(JsonUInt64(JsonMember(o, "size")));
  out.url = JsonString(JsonMember(o, "url"));
  out.name = JsonString(JsonMember(o, "name"));
  out.ext = JsonString(JsonMember(o, "ext"));
  out.width = static_cast<int32_t>(JsonUInt(JsonMember(o, "w")));
  out.height = static_cast<int32_t>(JsonUInt(JsonMember(o, "h")));
  out.duration = static_cast<int32_t>(JsonUInt(JsonMember(o, "dur")));
}

// The result refers either into msg or into scratch, so the caller must keep both alive and
// unchanged while using it. The digest comparison catches an attach_ that was edited after
// parsing.
const AttachFields& AttachFieldsOf(const IMMessage& msg, AttachFields& scratch) {
  if (msg.attach_read_ && msg.attach_digest_ == AttachDigest(msg.attach_))
    return msg.attach_fields_;
  Json::Value value;
  ParseJsonString(msg.attach_, value);
  ReadAttachFields(value, msg.type_, scratch);
  return scratch;
}

void MsgSettings::ToJsonValue(Json::Value& message) const {
  // -1 marks a switch as not set, and it is left out of the JSON; ReadSwitch in turn leaves the
  // field alone when the key is absent.
  for (const Switch& s : kSwitches)
    if (this->*s.field != -1) message[s.key] = this->*s.field;
  // Payload and server extension travel as JSON text inside a string, not as nested objects;
  // ParseMsgSettings expects them in that form.
  if (!IsEmptyJson(push_payload_)) message["push_payload"] = JsonToCompactString(push_payload_);
  if (!IsEmptyJson(server_ext_)) message["server_ext"] = JsonToCompactString(server_ext_);
  if (!push_content_.empty()) message["push_content"] = push_content_;
  if (!local_ext_.empty()) message["local_ext"] = local_ext_;
  if (!force_push_content_.empty()) message["force_push_content"] = force_push_content_;
  if (!anti_spam_content_.empty()) message["anti_spam_content"] = anti_spam_content_;
  // Unlike the switches in the table, these two are brought to 0 or 1 on writing: a stored 2 goes
  // out as 0.
  if (is_force_push_ != -1) message["is_force_push"] = is_force_push_ == 1 ? 1 : 0;
  if (anti_spam_enable_ != -1) message["anti_spam_enable"] = anti_spam_enable_ == 1 ? 1 : 0;
  if (!force_push_ids_list_.empty()) {
    std::string ids;
    StrListToJsonString(force_push_ids_list_, ids);
    // The ids are sent as one string holding the encoded list, and the reader ignores this key
    // unless it is a string.
    message["force_push_list"] = ids;
  }
}

// With use_to_send the sender's client details and the server id are left out. The settings are
// written into the same flat object as the message. The result code, the feature and the parsed
// attachment fields are not written in either case.
std::string IMMessage::ToJsonString(bool use_to_send) const {
  Json::Value v;
  v["to_type"] = session_type_;
  v["to_accid"] = receiver_accid_;
  v["from_id"] = sender_accid_;
  v["time"] = static_cast<Json::Int64>(timetag_);
  v["msg_type"] = type_;
  v["msg_body"] = content_;
  v["msg_attach"] = attach_;
  v["client_msg_id"] = client_msg_id_;
  v["local_res_path"] = local_res_path_;
  v["talk_id"] = local_talk_id_;
  v["res_id"] = local_res_id_;
  v["log_status"] = status_;
  v["log_sub_status"] = sub_status_;
  msg_setting_.ToJsonValue(v);
  if (!use_to_send) {
    v["from_client_type"] = readonly_sender_client_type_;
    v["from_device_id"] = readonly_sender_device_id_;
    v["from_nick"] = readonly_sender_nickname_;
    v["server_msg_id"] = static_cast<Json::Int64>(readonly_server_id_);
  }
  return JsonToCompactString(v);
}

// Switches keep their old value when the key is absent, while the text and extension fields are
// overwritten regardless. Parsing into a used record can therefore mix old switches with new
// texts.
void ParseMsgSettings(const Json::Value& message, MsgSettings& s) {
  for (const Switch& sw : kSwitches) ReadSwitch(message, sw.key, s.*sw.field);
  ReadSwitch(message, "is_force_push", s.is_force_push_);
  ReadSwitch(message, "anti_spam_enable", s.anti_spam_enable_);
  s.server_ext_ = StringToJsonValue(JsonString(JsonMember(message, "server_ext")));
  s.push_payload_ = StringToJsonValue(JsonString(JsonMember(message, "push_payload")));
  s.local_ext_ = JsonString(JsonMember(message, "local_ext"));
  s.push_content_ = JsonString(JsonMember(message, "push_content"));
  s.force_push_content_ = JsonString(JsonMember(message, "force_push_content"));
  s.anti_spam_content_ = JsonString(JsonMember(message, "anti_spam_content"));
  const Json::Value& list = JsonMember(message, "force_push_list");
  if (list.isString()) JsonArrayToStrList(StringToJsonValue(list.asString()), s.force_push_ids_list_);
}

// Leaves rescode_ and feature_ alone, since those belong to the envelope and are set by
// ParseReceiveMessage. Type and attachment text must be filled in before the attachment step at
// the end, which depends on both.
void ParseMessageJsonValue(const Json::Value& m, IMMessage& out) {
  out.session_type_ = static_cast<int32_t>(JsonUInt(JsonMember(m, "to_type")));
  out.receiver_accid_ = JsonString(JsonMember(m, "to_accid"));
  out.sender_accid_ = JsonString(JsonMember(m, "from_id"));
  out.timetag_ = static_cast<int64_t>(JsonUInt64(JsonMember(m, "time")));
  out.content_ = JsonString(JsonMember(m, "msg_body"));
  out.type_ = static_cast<int32_t>(JsonUInt(JsonMember(m, "msg_type")));
  out.attach_ = JsonString(JsonMember(m, "msg_attach"));
  out.client_msg_id_ = JsonString(JsonMember(m, "client_msg_id"));
  out.local_res_path_ = JsonString(JsonMember(m, "local_res_path"));
  out.local_talk_id_ = JsonString(JsonMember(m, "talk_id"));
  out.local_res_id_ = JsonString(JsonMember(m, "res_id"));
  out.status_ = static_cast<int32_t>(JsonUInt(JsonMember(m, "log_status")));
  out.sub_status_ = static_cast<int32_t>(JsonUInt(JsonMember(m, "log_sub_status")));
  out.readonly_sender_client_type_ = static_cast<int32_t>(JsonUInt(JsonMember(m, "from_client_type")));
  out.readonly_sender_device_id_ = JsonString(JsonMember(m, "from_device_id"));
  out.readonly_sender_nickname_ = JsonString(JsonMember(m, "from_nick"));
  out.readonly_server_id_ = static_cast<int64_t>(JsonUInt64(JsonMember(m, "server_msg_id")));
  ParseMsgSettings(m, out.msg_setting_);
  // The attachment is read here, once, on the library's thread; the chat's readers take
  // the fields instead of parsing the text again.
  out.attach_read_ = ReadsAttachWithMessage(out.type_);
  if (out.attach_read_) {
    Json::Value attach;
    ParseJsonString(out.attach_, attach);
    ReadAttachFields(attach, out.type_, out.attach_fields_);
    // Taken from the very text just parsed, so that a later change to attach_ makes AttachFieldsOf
    // parse again.
    out.attach_digest_ = AttachDigest(out.attach_);
  } else {
    // A reused message must not keep the fields of the one before. The 0 is never compared,
    // because attach_read_ is false and AttachFieldsOf tests that first.
    out.attach_fields_ = AttachFields();
    out.attach_digest_ = 0;
  }
}

bool ParseMessageJsonString(const std::string& text, IMMessage& out) {
  Json::Value value;
  if (!ParseJsonObject(text, value)) return false;
  ParseMessageJsonValue(value, out);
  return true;
}

// The result code and feature stand beside the message, which is nested under "content", as in
// {"rescode":200,"feature":0,"content":{}}.
void ParseReceiveMessage(const Json::Value& envelope, IMMessage& out) {
  out.rescode_ = static_cast<int32_t>(JsonUInt(JsonMember(envelope, "rescode")));
  out.feature_ = static_cast<int32_t>(JsonUInt(JsonMember(envelope, "feature")));
  ParseMessageJsonValue(JsonMember(envelope, "content"), out);
}

bool ParseReceiveMessageJson(const std::string& text, IMMessage& out) {
  Json::Value value;
  if (!ParseJsonObject(text, value)) return false;
  ParseReceiveMessage(value, out);
  return true;
}

bool ParseSendMessageArc(const std::string& text, SendMessageArc& out) {
  Json::Value v;
  // On failure the record is left untouched, so fields from an earlier receipt would still be
  // there.
  if (!ParseJsonObject(text, v)) return false;
  out.rescode_ = static_cast<int32_t>(JsonUInt(JsonMember(v, "rescode")));
  out.msg_id_ = JsonString(JsonMember(v, "msg_id"));
  out.talk_id_ = JsonString(JsonMember(v, "talk_id"));
  out.msg_timetag_ = JsonInt64(JsonMember(v, "msg_timetag"));
  return true;
}

// The text must be an array at the top level. Entries are added to whatever out already holds, and
// an empty array succeeds without adding any.
bool ParseRecallMsgNotifyList(const std::string& text, std::list<RecallMsgNotify>& out) {
  Json::Value list;
  if (!ParseJsonArray(text, list)) return false;
  for (const Json::Value& v : list) {
    RecallMsgNotify n;
    n.from_id_ = JsonString(JsonMember(v, "from_id"));
    n.to_id_ = JsonString(JsonMember(v, "to_id"));
    n.msg_id_ = JsonString(JsonMember(v, "msg_id"));
    n.notify_ = JsonString(JsonMember(v, "notify"));
    n.from_nick_ = JsonString(JsonMember(v, "from_nick"));
    n.session_type_ = JsonInt(JsonMember(v, "to_type"));
    // Two times are kept apart: "time" goes to the notice and "msg_time" further down to the
    // message log entry.
    n.notify_timetag_ = static_cast<int64_t>(JsonUInt64(JsonMember(v, "time")));
    n.notify_feature_ = JsonInt(JsonMember(v, "feature"));
    n.msglog_exist_ = JsonBool(JsonMember(v, "msg_exist"));
    n.msglog_timetag_ = static_cast<int64_t>(JsonUInt64(JsonMember(v, "msg_time")));
    out.push_back(n);
  }
  return true;
}

}  // namespace nim
