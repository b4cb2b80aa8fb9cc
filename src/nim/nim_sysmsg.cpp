/*
 * Converts system messages between records and the SDK's JSON, and wraps the SDK's functions for
 * sending, querying, marking and deleting them. Requests go out through nim::CallOneShot with a
 * holder as user_data, and the matching static wrapper copies the callback, posts it with the
 * parsed result to the UI helper and frees the holder. The two registered callbacks, for received
 * messages and for acknowledgements, keep their holders in slots instead, so their wrappers don't
 * free them. Each wrapper reads user_data as one callback type, so a request must be paired with
 * the wrapper of its own type.
 */
#include "nim/nim_sysmsg.h"

namespace nim {

namespace {

// Runs in parallel with kFlags: entry i here is the JSON key of member i there, so "push_enable"
// at index 1 belongs to need_push_. A new flag needs an entry at the same place in both arrays,
// and the bound 4 raised in both loops that use them.
const char* const kFlagKeys[] = {"push_need_badge", "push_enable", "push_prefix",
                                 "custom_save_flag"};

// Pointers to members let the writer and the reader share one table, so the two can't disagree on
// which key belongs to which flag.
int32_t SysMsgSettings::*const kFlags[] = {
    &SysMsgSettings::push_need_badge_, &SysMsgSettings::need_push_,
    &SysMsgSettings::push_need_prefix_, &SysMsgSettings::need_offline_};


}  // namespace

// Adds the settings to an object that may already hold a message's keys. What is unset or empty
// gets no key, so the receiver of the JSON can tell "not set" from "no".
void SysMsgSettings::ToJsonValue(Json::Value& message) const {
  for (size_t i = 0; i < 4; ++i)
    if (this->*kFlags[i] != -1) message[kFlagKeys[i]] = this->*kFlags[i];
  // The payload goes in as a string that holds JSON text, not as a nested object;
  // ParseSysMsgSettings turns that string back into a value.
  if (!IsEmptyJson(push_payload_)) message["push_payload"] = JsonToCompactString(push_payload_);
  if (!push_content_.empty()) message["custom_apns_text"] = push_content_;
  // Any set value other than 1 is written as 0, whereas the four flags above are written as they
  // stand.
  if (anti_spam_enable_ != -1) message["anti_spam_enable"] = anti_spam_enable_ == 1 ? 1 : 0;
  if (!anti_spam_content_.empty()) message["anti_spam_content"] = anti_spam_content_;
}

// Writes the message's own fields even when they are empty or 0, then merges the settings into the
// same object. The result code, feature and unread total belong to the envelope of a received
// message and aren't written.
std::string SysMessage::ToJsonString() const {
  Json::Value v;
  v["to_account"] = receiver_accid_;
  v["from_account"] = sender_accid_;
  v["msg_type"] = type_;
  v["attach"] = attach_;
  v["msg"] = content_;
  v["client_msg_id"] = client_msg_id_;
  v["msg_time"] = static_cast<Json::Int64>(timetag_);
  v["msg_id"] = static_cast<Json::Int64>(id_);
  v["log_status"] = status_;
  msg_setting_.ToJsonValue(v);
  return JsonToCompactString(v);
}

// A flag whose key is missing keeps the value the record already had, so pass a new record if
// absent flags are to read as -1. The payload and the two texts are overwritten in any case.
void ParseSysMsgSettings(const Json::Value& m, SysMsgSettings& s) {
  // A key that is present gives 1 for the number 1 and 0 for other numbers, so a received 5 is
  // stored as 0.
  for (size_t i = 0; i < 4; ++i)
    if (JsonHas(m, kFlagKeys[i])) s.*kFlags[i] = JsonInt(JsonMember(m, kFlagKeys[i])) == 1 ? 1 : 0;
  s.push_payload_ = StringToJsonValue(JsonString(JsonMember(m, "push_payload")));
  s.push_content_ = JsonString(JsonMember(m, "custom_apns_text"));
  if (JsonHas(m, "anti_spam_enable"))
    s.anti_spam_enable_ = JsonInt(JsonMember(m, "anti_spam_enable")) == 1 ? 1 : 0;
  s.anti_spam_content_ = JsonString(JsonMember(m, "anti_spam_content"));
}

// Reads the message itself and its settings, but not the envelope fields, which
// ParseSysMessageJson takes from the level above.
void ParseSysMessage(const Json::Value& m, SysMessage& out) {
  out.timetag_ = static_cast<int64_t>(JsonUInt64(JsonMember(m, "msg_time")));
  out.type_ = static_cast<int32_t>(JsonUInt(JsonMember(m, "msg_type")));
  out.receiver_accid_ = JsonString(JsonMember(m, "to_account"));
  out.sender_accid_ = JsonString(JsonMember(m, "from_account"));
  out.content_ = JsonString(JsonMember(m, "msg"));
  out.attach_ = JsonString(JsonMember(m, "attach"));
  out.id_ = static_cast<int64_t>(JsonUInt64(JsonMember(m, "msg_id")));
  out.status_ = static_cast<int32_t>(JsonUInt(JsonMember(m, "log_status")));
  ParseSysMsgSettings(m, out.msg_setting_);
}

// The envelope and the message end up in one record: code, feature and unread count come from the
// outer object, the rest from "content". True means only that the outer text was a JSON object;
// the content isn't checked.
bool ParseSysMessageJson(const std::string& text, SysMessage& out) {
  Json::Value v;
  if (!ParseJsonObject(text, v)) return false;
  out.rescode_ = static_cast<int32_t>(JsonUInt(JsonMember(v, "rescode")));
  out.feature_ = static_cast<int32_t>(JsonUInt(JsonMember(v, "feature")));
  out.total_unread_count_ = static_cast<int32_t>(JsonUInt(JsonMember(v, "unread_count")));
  ParseSysMessage(JsonMember(v, "content"), out);
  return true;
}

// On false neither the list nor unread_count has been changed. On true the messages are appended
// to what the list held, and their rescode_, feature_ and total_unread_count_ stay 0, because the
// envelope is read once for the whole result.
bool ParseSysMessageList(const std::string& text, std::list<SysMessage>& out,
                         int32_t& unread_count) {
  Json::Value v;
  if (!ParseJsonObject(text, v)) return false;
  unread_count = static_cast<int32_t>(JsonUInt(JsonMember(v, "unread_count")));
  const Json::Value& content = JsonMember(v, "content");
  if (content.isArray())
    for (const Json::Value& item : content) {
      SysMessage msg;
      ParseSysMessage(item, msg);
      out.push_back(msg);
    }
  return true;
}

}  // namespace nim

namespace {

// Tags of the registration slots.
struct SysmsgSlot;
// An incomplete type is enough for a tag. nim_talk.cpp has an AckSlot too; the unnamed namespaces
// make them different types, so the two registrations can't end up sharing a slot.
struct AckSlot;


}  // namespace

// Sends the text as given, for example one built by CreateCustomNotificationMsg. Nothing is
// returned here; the outcome comes through the callback set with RegCustomNotificationAckCb, so
// register that first if it matters.
void NimSysMsg::SendCustomNotification(const std::string& json_msg) {
  NIM_CLIENT_EXPORT(nim_sysmsg_send_custom_notification).fn(json_msg.c_str(), nullptr);
}

void NimSysMsg::RegSysmsgCb(const ReceiveMsgCallback& cb, const std::string& json_extension) {
  // The slot owns the holder for as long as the registration lasts, which is why
  // SysmsgCallbackWrapper must not free it.
  const void* holder = nim::Slot<ReceiveMsgCallback, SysmsgSlot>().Replace(cb, false);
  NIM_CLIENT_EXPORT(nim_sysmsg_reg_sysmsg_cb)
      .fn(json_extension.c_str(), &NimSysMsg::SysmsgCallbackWrapper, holder);
}

void NimSysMsg::RegCustomNotificationAckCb(const SendCustomSysmsgCallback& cb,
                                           const std::string& json_extension) {
  const void* holder = nim::Slot<SendCustomSysmsgCallback, AckSlot>().Replace(cb, false);
  NIM_CLIENT_EXPORT(nim_sysmsg_reg_custom_notification_ack_cb)
      .fn(json_extension.c_str(), &NimSysMsg::CustomNotificationAckCallbackWrapper, holder);
}

// The content is stored under "attach", not under "msg", so a reader using ParseSysMessage finds
// it in attach_. No sender is written.
std::string NimSysMsg::CreateCustomNotificationMsg(const std::string& receiver_id, int32_t type,
                                                   const std::string& client_msg_id,
                                                   const std::string& content,
                                                   const nim::SysMsgSettings& msg_setting,
                                                   int64_t timetag) {
  Json::Value v;
  v["to_account"] = receiver_id;
  v["msg_type"] = type;
  v["attach"] = content;
  v["client_msg_id"] = client_msg_id;
  msg_setting.ToJsonValue(v);
  // Zero, the default, or a negative time leaves the key out instead of sending a meaningless
  // time.
  if (timetag > 0) v["msg_time"] = static_cast<Json::Int64>(timetag);
  return nim::JsonToCompactString(v);
}

bool NimSysMsg::QueryMsgAsync(int limit_count, int64_t last_time, const QueryMsgCallback& cb,
                              const std::string& json_extension) {
  // A limit of 0 or less is refused before a holder exists; 1 is the smallest that is sent.
  // last_time is passed on unchecked.
  if (limit_count < 1) return false;
  return nim::CallOneShot(cb, [&](const void* holder) {
    auto query = NIM_CLIENT_EXPORT(nim_sysmsg_query_msg_async);
    query.fn(limit_count, last_time, json_extension.c_str(), &NimSysMsg::QueryMsgCallbackWrapper,
             holder);
    return query.found;
  });
}

void NimSysMsg::QueryUnreadCount(const ReadAllCallback& cb, const std::string& json_extension) {
  nim::CallOneShot(cb, [&](const void* holder) {
    auto query = NIM_CLIENT_EXPORT(nim_sysmsg_query_unread_count);
    query.fn(json_extension.c_str(), &NimSysMsg::UnreadCountCallbackWrapper, holder);
    return query.found;
  });
}

// The result tells whether the request was handed over, not whether the status changed; that comes
// with the code in the callback. DeleteAsync works the same way and shares its wrapper.
bool NimSysMsg::SetStatusAsync(int64_t msg_id, int status, const OperateSysMsgCallback& cb,
                               const std::string& json_extension) {
  return nim::CallOneShot(cb, [&](const void* holder) {
    auto set = NIM_CLIENT_EXPORT(nim_sysmsg_set_status_async);
    set.fn(msg_id, status, json_extension.c_str(), &NimSysMsg::MsgOperationCallbackWrapper,
           holder);
    return set.found;
  });
}

// Shares UnreadCountCallbackWrapper with the unread query, the delete-all call and the two by-type
// calls, since they all report a code and an unread count to a ReadAllCallback.
void NimSysMsg::ReadAllAsync(const ReadAllCallback& cb, const std::string& json_extension) {
  nim::CallOneShot(cb, [&](const void* holder) {
    auto read = NIM_CLIENT_EXPORT(nim_sysmsg_read_all_async);
    read.fn(json_extension.c_str(), &NimSysMsg::UnreadCountCallbackWrapper, holder);
    return read.found;
  });
}

bool NimSysMsg::DeleteAsync(int64_t msg_id, const OperateSysMsgCallback& cb,
                            const std::string& json_extension) {
  return nim::CallOneShot(cb, [&](const void* holder) {
    auto del = NIM_CLIENT_EXPORT(nim_sysmsg_delete_async);
    del.fn(msg_id, json_extension.c_str(), &NimSysMsg::MsgOperationCallbackWrapper, holder);
    return del.found;
  });
}

void NimSysMsg::DeleteAllAsync(const ReadAllCallback& cb, const std::string& json_extension) {
  nim::CallOneShot(cb, [&](const void* holder) {
    auto del = NIM_CLIENT_EXPORT(nim_sysmsg_delete_all_async);
    del.fn(json_extension.c_str(), &NimSysMsg::UnreadCountCallbackWrapper, holder);
    return del.found;
  });
}

void NimSysMsg::SetLogsStatusByTypeAsync(int type, int status, const ReadAllCallback& cb,
                                         const std::string& json_extension) {
  nim::CallOneShot(cb, [&](const void* holder) {
    auto set = NIM_CLIENT_EXPORT(nim_sysmsg_set_logs_status_by_type_async);
    set.fn(type, status, json_extension.c_str(), &NimSysMsg::UnreadCountCallbackWrapper, holder);
    return set.found;
  });
}

void NimSysMsg::DeleteLogsByTypeAsync(int type, const ReadAllCallback& cb,
                                      const std::string& json_extension) {
  nim::CallOneShot(cb, [&](const void* holder) {
    auto del = NIM_CLIENT_EXPORT(nim_sysmsg_delete_logs_by_type_async);
    del.fn(type, json_extension.c_str(), &NimSysMsg::UnreadCountCallbackWrapper, holder);
    return del.found;
  });
}

// ---- callbacks of the SDK ----

void NimSysMsg::SysmsgCallbackWrapper(const char* content, const char*, const void* user_data) {
  if (!nim::HasFunction<ReceiveMsgCallback>(user_data)) return;
  nim::SysMessage msg;
  // Text that is no JSON object is dropped without calling the callback.
  if (!nim::ParseSysMessageJson(nim::PCharToString(content), msg)) return;
  // Copied out of the holder because the posted task runs later, when the slot may already hold
  // another callback.
  ReceiveMsgCallback callback = *nim::HolderOf<ReceiveMsgCallback>(user_data);
  nim::PostToUiHelper([callback, msg] { callback(msg); });
}

void NimSysMsg::CustomNotificationAckCallbackWrapper(const char* result, const void* user_data) {
  if (!nim::HasFunction<SendCustomSysmsgCallback>(user_data)) return;
  nim::SendMessageArc arc;
  if (!nim::ParseSendMessageArc(nim::PCharToString(result), arc)) return;
  SendCustomSysmsgCallback callback = *nim::HolderOf<SendCustomSysmsgCallback>(user_data);
  nim::PostToUiHelper([callback, arc] { callback(arc); });
}

void NimSysMsg::QueryMsgCallbackWrapper(int count, const char* result, const char*,
                                        const void* user_data) {
  // Without user_data there is neither a callback to run nor a holder to free.
  if (!user_data) return;
  std::list<nim::SysMessage> list;
  int32_t unread = 0;
  // The callback runs only if the result could be parsed; count comes from the SDK's argument,
  // while unread and the list come from the JSON.
  if (nim::HasFunction<QueryMsgCallback>(user_data) &&
      nim::ParseSysMessageList(nim::PCharToString(result), list, unread)) {
    QueryMsgCallback callback = *nim::HolderOf<QueryMsgCallback>(user_data);
    nim::PostToUiHelper([callback, count, unread, list] { callback(count, unread, list); });
  }
  // Freed on each path that gets here, also when there was no function or the parse failed. The
  // posted task has its own copy of the callback, so it doesn't depend on the holder.
  nim::FreeHolder<QueryMsgCallback>(user_data);
}

void NimSysMsg::UnreadCountCallbackWrapper(int rescode, int unread_count, const char*,
                                           const void* user_data) {
  if (!user_data) return;
  if (nim::HasFunction<ReadAllCallback>(user_data)) {
    ReadAllCallback callback = *nim::HolderOf<ReadAllCallback>(user_data);
    const auto code = static_cast<nim::NIMResCode>(rescode);
    nim::PostToUiHelper([callback, code, unread_count] { callback(code, unread_count); });
  }
  // Must come after the copy above, and with the same type the request used to make the holder.
  nim::FreeHolder<ReadAllCallback>(user_data);
}

// Serves SetStatusAsync and DeleteAsync. The message id is passed along so that one callback can
// tell several requests apart.
void NimSysMsg::MsgOperationCallbackWrapper(int rescode, int64_t msg_id, int unread_count,
                                            const char*, const void* user_data) {
  if (!user_data) return;
  if (nim::HasFunction<OperateSysMsgCallback>(user_data)) {
    OperateSysMsgCallback callback = *nim::HolderOf<OperateSysMsgCallback>(user_data);
    const auto code = static_cast<nim::NIMResCode>(rescode);
    nim::PostToUiHelper(
        [callback, code, msg_id, unread_count] { callback(code, msg_id, unread_count); });
  }
  nim::FreeHolder<OperateSysMsgCallback>(user_data);
}
