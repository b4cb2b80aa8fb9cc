#pragma once

// The SDK's message records and their JSON: one instant message with its settings, the
// send acknowledgement and the notice of a recalled message. Readers never throw: a
// text that is not JSON of the expected kind leaves the record as it was.

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>

#include <json/value.h>

namespace nim {

// Switches: -1 not set, 0 no, 1 yes; a writer writes only what is set.
struct MsgSettings {
  int32_t resend_flag_ = -1;
  int32_t server_history_saved_ = -1;  // "cloud_history"
  int32_t roaming_ = -1;
  int32_t self_sync_ = -1;  // "sync_msg"
  int32_t need_push_ = -1;  // "push_enable"
  int32_t push_need_badge_ = -1;
  int32_t push_need_prefix_ = -1;
  int32_t routable_ = -1;
  int32_t need_offline_ = -1;  // "offline_msg"
  Json::Value push_payload_;
  std::string push_content_;
  Json::Value server_ext_;
  std::string local_ext_;
  int32_t is_force_push_ = -1;
  std::list<std::string> force_push_ids_list_;
  std::string force_push_content_;
  int32_t anti_spam_enable_ = -1;
  std::string anti_spam_content_;

  // Adds the set settings to a message's object.
  void ToJsonValue(Json::Value& message) const;
};

// What the chat reads of a message's attachment. A received or stored message has them
// read with the message itself, on the library's thread, so that the chat never parses
// `attach_` a second time: the file keys of a picture (1), voice (2), video (3) or file
// (6) with its sizes and duration, and the kind and call record of a custom message
// (100). Other kinds read their attachment when asked.
struct AttachFields {
  bool object = false;  // the attachment is a JSON object
  std::string md5;
  int64_t size = 0;
  std::string url;
  std::string name;
  std::string ext;
  int32_t width = 0;
  int32_t height = 0;
  int32_t duration = 0;  // ms
  int32_t custom_type = 0;
  bool custom_data = false;  // "data" is an object
  int32_t custom_flag = 0;
  int64_t custom_timespan = 0;
};

// Whether a message of `type` has its attachment read with it.
bool ReadsAttachWithMessage(int32_t type);
// The fields of a message of `type` from its attachment (any JSON value).
void ReadAttachFields(const Json::Value& attach, int32_t type, AttachFields& out);

struct IMMessage {
  int32_t rescode_ = 0;
  int32_t feature_ = 0;
  int32_t session_type_ = 0;
  std::string receiver_accid_;
  std::string sender_accid_;
  int64_t timetag_ = 0;
  std::string content_;
  int32_t type_ = 0;
  std::string attach_;
  std::string client_msg_id_;
  MsgSettings msg_setting_;
  std::string local_res_path_;
  std::string local_talk_id_;
  std::string local_res_id_;
  int32_t status_ = 0;
  int32_t sub_status_ = 0;
  int32_t readonly_sender_client_type_ = 0;
  std::string readonly_sender_device_id_;
  std::string readonly_sender_nickname_;
  int64_t readonly_server_id_ = 0;
  // `attach_` as read with the message, and a digest of the text it was read from: a
  // message built by hand, or whose `attach_` changed since, has its attachment read
  // again when asked (AttachFieldsOf).
  AttachFields attach_fields_;
  bool attach_read_ = false;
  size_t attach_digest_ = 0;

  // The compact JSON text; for sending, without the four sender keys.
  std::string ToJsonString(bool use_to_send) const;
};

// The fields of `msg`'s attachment: those read with the message while `attach_` is the
// text they came from, else read now into `scratch`.
const AttachFields& AttachFieldsOf(const IMMessage& msg, AttachFields& scratch);

struct SendMessageArc {
  std::string talk_id_;
  std::string msg_id_;
  int32_t rescode_ = 0;
  int64_t msg_timetag_ = 0;
};

struct RecallMsgNotify {
  std::string from_id_;
  std::string to_id_;
  std::string msg_id_;
  std::string notify_;
  std::string from_nick_;
  int32_t session_type_ = 0;
  int64_t notify_timetag_ = 0;
  int32_t notify_feature_ = 0;
  bool msglog_exist_ = true;
  int64_t msglog_timetag_ = 0;
};

void ParseMsgSettings(const Json::Value& message, MsgSettings& settings);
void ParseMessageJsonValue(const Json::Value& message, IMMessage& out);
bool ParseMessageJsonString(const std::string& text, IMMessage& out);
// A received envelope {rescode, feature, content}.
void ParseReceiveMessage(const Json::Value& envelope, IMMessage& out);
bool ParseReceiveMessageJson(const std::string& text, IMMessage& out);
bool ParseSendMessageArc(const std::string& text, SendMessageArc& out);
bool ParseRecallMsgNotifyList(const std::string& text, std::list<RecallMsgNotify>& out);

}  // namespace nim
