/*
 * Wraps the SDK's recent session functions in static methods that take std::function callbacks,
 * and turns the JSON that comes back into records. A request passes its callback through
 * nim::CallOneShot, which supplies the holder given to the SDK as user_data beside a static
 * wrapper. When the SDK calls that wrapper, the JSON is parsed and nim::Deliver passes the record
 * on. The change callback takes another path: its holder stays in a slot, because the SDK may
 * report changes many times. That slot is the one piece of state kept here.
 */
#include "nim/nim_session.h"

namespace nim {

// Assigns each field whether or not its key is there, so the defaults of a new record don't
// survive: without "msg_type" the initial 1000 becomes 0, and without "last_updated_msg" the
// initial true becomes false.
void ParseSessionData(const Json::Value& v, SessionData& out) {
  out.id_ = JsonString(JsonMember(v, "id"));
  out.type_ = static_cast<NIMSessionType>(JsonUInt(JsonMember(v, "type")));
  out.unread_count_ = static_cast<int32_t>(JsonUInt(JsonMember(v, "unread_count")));
  out.command_ = static_cast<int32_t>(JsonUInt(JsonMember(v, "command")));
  out.msg_id_ = JsonString(JsonMember(v, "msg_client_id"));
  out.msg_sender_accid_ = JsonString(JsonMember(v, "msg_from_account"));
  out.msg_timetag_ = static_cast<int64_t>(JsonUInt64(JsonMember(v, "msg_time")));
  out.msg_type_ = static_cast<int32_t>(JsonUInt(JsonMember(v, "msg_type")));
  out.msg_content_ = JsonString(JsonMember(v, "msg_body"));
  out.msg_attach_ = JsonString(JsonMember(v, "msg_attach"));
  out.msg_status_ = static_cast<int32_t>(JsonUInt(JsonMember(v, "msg_status")));
  out.msg_sub_status_ = static_cast<int32_t>(JsonUInt(JsonMember(v, "msg_sub_status")));
  out.last_updated_msg_ = JsonBool(JsonMember(v, "last_updated_msg"));
  out.placed_on_top_ = JsonBool(JsonMember(v, "top"));
  out.extend_data_ = JsonString(JsonMember(v, "extend_data"));
}

bool ParseSessionDataJson(const std::string& text, SessionData& out) {
  Json::Value v;
  // Parsing goes into a local value first, which is what keeps the record untouched when the text
  // is rejected.
  if (!ParseJsonObject(text, v)) return false;
  ParseSessionData(v, out);
  return true;
}

bool ParseSessionDataList(const std::string& text, SessionDataList& out) {
  Json::Value v;
  if (!ParseJsonObject(text, v)) return false;
  out.count_ = static_cast<int32_t>(JsonUInt(JsonMember(v, "count")));
  out.unread_count_ = static_cast<int32_t>(JsonUInt(JsonMember(v, "unread_counts")));
  // Content that is no array doesn't count as a failure. The text {"count":2,"unread_counts":5}
  // gives true, with count_ 2, unread_count_ 5 and no sessions. count_ is taken as sent and isn't
  // compared with the number of items.
  const Json::Value& content = JsonMember(v, "content");
  if (content.isArray())
    for (const Json::Value& item : content) {
      SessionData session;
      ParseSessionData(item, session);
      out.sessions_.push_back(session);
    }
  return true;
}

}  // namespace nim

namespace {

// Tag of the registration slot.
struct ChangeSlot;

// Common end of the operation and change wrappers, which differ in one_shot: true for a holder
// made for a single request, false for the one that stays in the slot. Parsing is skipped when the
// holder has no function to receive the session. The parse result isn't tested, so text that is no
// JSON object leaves the session at its defaults, with msg_type_ 1000, beside the code and unread
// total.
void DeliverSession(int rescode, const char* result, int total_unread, const void* user_data,
                    bool one_shot) {
  nim::SessionData session;
  if (nim::HasFunction<NimSession::ChangeCallback>(user_data))
    nim::ParseSessionDataJson(nim::PCharToString(result), session);
  // Stands outside the test above, so a one-shot holder reaches Deliver even when it carries no
  // function.
  nim::Deliver<NimSession::ChangeCallback>(user_data, one_shot,
                                           static_cast<nim::NIMResCode>(rescode), session,
                                           total_unread);
}

}  // namespace

void NimSession::QueryAllRecentSessionAsync(const QueryRecentSessionCallback& cb,
                                            const std::string& json_extension) {
  // The lambda gets the holder and reports whether the export was found. This method returns
  // nothing, so that answer stays with CallOneShot.
  nim::CallOneShot(cb, [&](const void* holder) {
    auto query = NIM_CLIENT_EXPORT(nim_session_query_all_recent_session_async);
    query.fn(json_extension.c_str(), &NimSession::QueryAllRecentSessionCallbackWrapper, holder);
    return query.found;
  });
}

bool NimSession::DeleteRecentSessionAsync(nim::NIMSessionType to_type, const std::string& id,
                                          const DeleteRecentSessionCallback& cb,
                                          const std::string& json_extension) {
  // Refused before CallOneShot, so no holder is made for a request that won't be sent.
  if (id.empty()) return false;
  return nim::CallOneShot(cb, [&](const void* holder) {
    auto del = NIM_CLIENT_EXPORT(nim_session_delete_recent_session_async);
    del.fn(to_type, id.c_str(), json_extension.c_str(),
           &NimSession::SessionOperationCallbackWrapper, holder);
    return del.found;
  });
}

void NimSession::DeleteAllRecentSessionAsync(const DeleteAllRecentSessionCallback& cb,
                                             const std::string& json_extension) {
  nim::CallOneShot(cb, [&](const void* holder) {
    auto del = NIM_CLIENT_EXPORT(nim_session_delete_all_recent_session_async);
    del.fn(json_extension.c_str(), &NimSession::SessionOperationCallbackWrapper, holder);
    return del.found;
  });
}

bool NimSession::SetUnreadCountZeroAsync(nim::NIMSessionType to_type, const std::string& id,
                                         const SetUnreadCountZeroCallback& cb,
                                         const std::string& json_extension) {
  if (id.empty()) return false;
  return nim::CallOneShot(cb, [&](const void* holder) {
    auto set = NIM_CLIENT_EXPORT(nim_session_set_unread_count_zero_async);
    set.fn(to_type, id.c_str(), json_extension.c_str(),
           &NimSession::SessionOperationCallbackWrapper, holder);
    return set.found;
  });
}

bool NimSession::SetTop(nim::NIMSessionType to_type, const std::string& id, bool top,
                        const SetTopCallback& cb, const std::string& json_extension) {
  if (id.empty()) return false;
  return nim::CallOneShot(cb, [&](const void* holder) {
    auto set = NIM_CLIENT_EXPORT(nim_session_set_top);
    set.fn(to_type, id.c_str(), top, json_extension.c_str(),
           &NimSession::SessionOperationCallbackWrapper, holder);
    return set.found;
  });
}

bool NimSession::SetExtendData(nim::NIMSessionType to_type, const std::string& id,
                               const std::string& data, const SetExtendDataCallback& cb,
                               const std::string& json_extension) {
  // The limit counts bytes, not characters, and 4096 itself is accepted. With characters of 3
  // bytes in UTF-8, 1365 of them (4095 bytes) pass and 1366 (4098 bytes) are refused.
  if (id.empty() || data.size() > kMaxExtendDataBytes) return false;
  return nim::CallOneShot(cb, [&](const void* holder) {
    auto set = NIM_CLIENT_EXPORT(nim_session_set_extend_data);
    set.fn(to_type, id.c_str(), data.c_str(), json_extension.c_str(),
           &NimSession::SessionOperationCallbackWrapper, holder);
    return set.found;
  });
}

void NimSession::RegChangeCb(const ChangeCallback& cb, const std::string& json_extension) {
  // The slot keeps the holder, since the SDK uses the same pointer for each change it reports. A
  // one-shot holder would be gone after the first.
  const void* holder = nim::Slot<ChangeCallback, ChangeSlot>().Replace(cb, true);
  NIM_CLIENT_EXPORT(nim_session_reg_change_cb)
      .fn(json_extension.c_str(), &NimSession::ChangeCallbackWrapper, holder);
}

void NimSession::UnregisterCallbacks() { nim::Slot<ChangeCallback, ChangeSlot>().Release(); }

void NimSession::SessionOperationCallbackWrapper(int rescode, const char* result,
                                                 int total_unread, const char*,
                                                 const void* user_data) {
  DeliverSession(rescode, result, total_unread, user_data, true);
}

void NimSession::ChangeCallbackWrapper(int rescode, const char* result, int total_unread,
                                       const char*, const void* user_data) {
  DeliverSession(rescode, result, total_unread, user_data, false);
}

// This SDK callback has no result code; its first argument is the unread total. The callback gets
// that total as well as the list, whose own unread_count_ is read from the JSON.
void NimSession::QueryAllRecentSessionCallbackWrapper(int total_unread, const char* result,
                                                      const char*, const void* user_data) {
  nim::SessionDataList list;
  if (nim::HasFunction<QueryRecentSessionCallback>(user_data))
    nim::ParseSessionDataList(nim::PCharToString(result), list);
  nim::Deliver<QueryRecentSessionCallback>(user_data, true, total_unread, list);
}
