/*
 * Wraps the C exports of nim_chatroom.dll in typed calls and turns the library's JSON texts into
 * value types and back. Each request finds its export by name in one shared RoomInstance; without
 * it, a do-nothing function takes its place. An asynchronous request sends a heap holder of its
 * callback through the library as user_data, and the matching wrapper parses the reply, calls the
 * closure and frees the holder. Registered callbacks live in one slot per kind and are called
 * repeatedly. Init has to run first, since earlier requests and registrations do not reach the
 * library.
 */
#include "nim/nim_chatroom.h"

#include <memory>
#include <mutex>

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

// Assigns every field whether or not its key is present, so parsing into a used object keeps
// nothing of the old content. ChatRoomMemberInfo behaves differently.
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

// Only keys that are present overwrite a field; the others keep what the object held before.
// Callers that want defaults for absent keys must therefore start from a fresh object.
void ChatRoomMemberInfo::ParseFromJsonValue(const Json::Value& v) {
  const auto has = [&](const char* key) { return JsonHas(v, key); };
  // Flags travel as numbers, and only exactly 1 counts as true: 0 and 2 both give false.
  const auto one = [&](const char* key) { return JsonInt(JsonMember(v, key)) == 1; };
  if (has("room_id")) room_id_ = static_cast<int64_t>(JsonUInt64(JsonMember(v, "room_id")));
  if (has("account_id")) account_id_ = JsonString(JsonMember(v, "account_id"));
  if (has("type")) type_ = JsonInt(JsonMember(v, "type"));
  if (has("level")) level_ = JsonInt(JsonMember(v, "level"));
  if (has("nick")) nick_ = JsonString(JsonMember(v, "nick"));
  if (has("avatar")) avatar_ = JsonString(JsonMember(v, "avatar"));
  if (has("ext")) ext_ = JsonString(JsonMember(v, "ext"));
  // The key and the field differ in name here, as they do for valid and temp_mute below;
  // ToJsonString has to use the same keys for a round trip.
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
  // The timestamp is stored under "time" in messages, unlike the *_timetag keys of the member
  // object.
  timetag_ = static_cast<int64_t>(JsonUInt64(JsonMember(v, "time")));
  from_client_type_ = static_cast<int32_t>(JsonUInt(JsonMember(v, "from_client_type")));
  from_nick_ = JsonString(JsonMember(v, "from_nick"));
  // The key is spelled "from_avator", unlike the field; changing the string would change which
  // member of the JSON is read.
  from_avatar_ = JsonString(JsonMember(v, "from_avator"));
  from_ext_ = JsonString(JsonMember(v, "from_ext"));
  msg_type_ = static_cast<int32_t>(JsonUInt(JsonMember(v, "msg_type")));
  msg_attach_ = JsonString(JsonMember(v, "msg_attach"));
  client_msg_id_ = JsonString(JsonMember(v, "client_msg_id"));
  // The settings sit in the message object itself, not in a nested one, so the same value is
  // passed on. CreateRoomMessage writes them at the same level.
  msg_setting_.ParseFromJsonValue(v);
  local_res_path_ = JsonString(JsonMember(v, "local_res_path"));
  local_res_id_ = JsonString(JsonMember(v, "res_id"));
}

void ChatRoomMsgSettings::ParseFromJsonValue(const Json::Value& v) {
  resend_flag_ = JsonUInt(JsonMember(v, "resend_flag")) == 1;
  ext_ = JsonString(JsonMember(v, "ext"));
  // Of the four settings only this one keeps its earlier value when the key is absent; the others
  // are assigned in any case.
  if (JsonHas(v, "anti_spam_enable"))
    anti_spam_enable_ = JsonInt(JsonMember(v, "anti_spam_enable")) == 1;
  anti_spam_content_ = JsonString(JsonMember(v, "anti_spam_content"));
}

// Adds its four keys to the object it is given and leaves other keys alone, which lets
// CreateRoomMessage put message and settings into one object.
void ChatRoomMsgSettings::ToJsonValue(Json::Value& object) const {
  // Written as 1 or 0 rather than as a JSON boolean, to match the comparison with 1 in
  // ParseFromJsonValue.
  object["resend_flag"] = resend_flag_ ? 1 : 0;
  object["ext"] = ext_;
  object["anti_spam_enable"] = anti_spam_enable_ ? 1 : 0;
  object["anti_spam_content"] = anti_spam_content_;
}

// Writes every field, including those the caller never set, under the keys that ParseFromJsonValue
// reads. UpdateRoomInfoAsync sends this text, so an info object filled only in part also sends its
// untouched values.
std::string ChatRoomInfo::ToJsonString() const {
  Json::Value v;
  // The cast names jsoncpp's own 64-bit type, so the choice of Json::Value constructor stays
  // unambiguous where int64_t is a different type.
  v["id"] = static_cast<Json::Int64>(id_);
  v["name"] = name_;
  v["announcement"] = announcement_;
  v["broadcast_url"] = broadcast_url_;
  v["creator_id"] = creator_id_;
  v["valid_flag"] = valid_flag_;
  v["ext"] = ext_;
  v["online_count"] = online_count_;
  v["mute_all"] = mute_all_;
  return nim::JsonToCompactString(v);
}

// The counterpart of ParseFromJsonValue, with each key always written. A text made here therefore
// overwrites every field when parsed, although the parser itself tolerates absent keys.
std::string ChatRoomMemberInfo::ToJsonString() const {
  Json::Value v;
  v["room_id"] = static_cast<Json::Int64>(room_id_);
  v["account_id"] = account_id_;
  v["type"] = type_;
  v["level"] = level_;
  v["nick"] = nick_;
  v["avatar"] = avatar_;
  v["ext"] = ext_;
  v["online_state"] = state_;
  v["guest_flag"] = guest_flag_;
  v["enter_timetag"] = static_cast<Json::Int64>(enter_timetag_);
  v["is_blacklist"] = is_blacklist_ ? 1 : 0;
  v["is_muted"] = is_muted_ ? 1 : 0;
  v["valid"] = is_valid_ ? 1 : 0;
  v["update_timetag"] = static_cast<Json::Int64>(update_timetag_);
  v["temp_mute"] = temp_muted_ ? 1 : 0;
  v["temp_mute_rest_duration"] = static_cast<Json::Int64>(temp_muted_duration_);
  return nim::JsonToCompactString(v);
}

// The id stands at the top level and everything else under "data". The id must be read first,
// because it decides which keys hold the mute values.
void ChatRoomNotification::ParseFromJsonValue(const Json::Value& v) {
  id_ = JsonUInt(JsonMember(v, "id"));
  const Json::Value& data = JsonMember(v, "data");
  ext_ = JsonString(JsonMember(data, "ext"));
  operator_id_ = JsonString(JsonMember(data, "operator"));
  operator_nick_ = JsonString(JsonMember(data, "opeNick"));
  // Nicknames and account ids arrive as two separate arrays; nothing here checks that they have
  // the same length.
  nim::JsonArrayToStrList(JsonMember(data, "tarNick"), target_nick_);
  nim::JsonArrayToStrList(JsonMember(data, "target"), target_ids_);
  // The duration has a different key depending on the id, and for other ids the mute fields stay
  // untouched. With id 301, muteTtl 60 and muted 1, mute_duration_ becomes 60 and muted_ true,
  // while temp_muted_ keeps its value because tempMuted is absent.
  if (id_ == 314 || id_ == 315) {
    mute_duration_ = JsonInt64(JsonMember(data, "muteDuration"));
  } else if (id_ == 301) {
    mute_duration_ = JsonInt64(JsonMember(data, "muteTtl"));
    if (JsonHas(data, "muted")) muted_ = JsonUInt(JsonMember(data, "muted")) == 1;
    if (JsonHas(data, "tempMuted")) temp_muted_ = JsonUInt(JsonMember(data, "tempMuted")) == 1;
  }
}

std::string ChatRoomMembersQuery::ToJsonString() const {
  Json::Value v;
  v["type"] = type_;
  v["offset"] = static_cast<Json::Int64>(offset_);
  v["limit"] = limit_;
  return nim::JsonToCompactString(v);
}

std::string ChatRoomHistoryQuery::ToJsonString() const {
  Json::Value v;
  v["start"] = static_cast<Json::Int64>(start_);
  v["limit"] = limit_;
  v["reverse"] = reverse_;
  return nim::JsonToCompactString(v);
}

// Carries one attribute change for SetMemberAttributeAsync; notify_ext travels inside this text,
// whereas the kick, mute and update requests pass it as an argument of its own.
std::string ChatRoomMemberAttrChange::ToJsonString() const {
  Json::Value v;
  v["account_id"] = account_id_;
  v["attribute"] = attribute_;
  v["opt"] = opt_;
  v["notify_ext"] = notify_ext_;
  return nim::JsonToCompactString(v);
}

}  // namespace nim_chatroom

// On text that is not a JSON object it returns false before touching either output, so the
// caller's objects keep their values.
bool NimChatRoom::ParseEnterCallbackJson(const std::string& text,
                                         nim_chatroom::ChatRoomInfo& info,
                                         nim_chatroom::ChatRoomMemberInfo& my_info) {
  Json::Value v;
  if (!nim::ParseJsonObject(text, v)) return false;
  info.ParseFromJsonValue(nim::JsonMember(v, "room_info"));
  my_info.ParseFromJsonValue(nim::JsonMember(v, "my_info"));
  return true;
}

// Appends to the list without clearing it, so a caller that reuses a list gets the old members
// followed by the new ones. Text that is not an array leaves the list as it was.
bool NimChatRoom::ParseMemberList(const std::string& text,
                                  std::list<nim_chatroom::ChatRoomMemberInfo>& members) {
  Json::Value v;
  if (!nim::ParseJsonArray(text, v)) return false;
  for (const Json::Value& item : v) {
    // A fresh object for each item is necessary: the parser skips absent keys, so a shared one
    // would carry values such as a nickname over from the previous member.
    nim_chatroom::ChatRoomMemberInfo member;
    member.ParseFromJsonValue(item);
    members.push_back(member);
  }
  return true;
}

// Appends in the array's order, and like ParseMemberList leaves the list alone when the text is
// not an array.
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

// ---- the module ----

namespace {

using namespace nim_chatroom;

// The chat-room library's instance: absent until the first Init, gone after Cleanup.
struct RoomInstance {
  // Guards the pointer below during loading, lookup and unloading. It is not recursive, so code
  // holding it must not resolve an export.
  std::mutex mutex;
  std::unique_ptr<nim::SDKInstance> instance;
};

RoomInstance& Room() {
  static auto* room = new RoomInstance;  // the library's thread may outlive static destructors
  return *room;
}

// The lock ends with the lookup, so the export itself runs without it and a callback made during
// that run can look up further exports.
void* RoomFunction(const char* name) {
  RoomInstance& r = Room();
  std::lock_guard<std::mutex> lock(r.mutex);
  return r.instance ? r.instance->GetFunction(name) : nullptr;
}

// Gives callers something to call in every case, so they need no null test. For an absent export
// that is a function of the same type that does nothing, with found set to false; CallOneShot
// relies on that flag to know that no reply will come.
template <typename Fn>
nim::Export<Fn> ResolveRoomExport(const char* name) {
  void* address = RoomFunction(name);
  if (!address) {
    nim::ReportMissingExport(name);
    return nim::Export<Fn>{&nim::DoNothing<Fn>::Call, false};
  }
  return nim::Export<Fn>{reinterpret_cast<Fn>(address), true};
}

// The declaration in the SDK header supplies the pointer type and #fn the text to look up:
// nim_chatroom_exit becomes "nim_chatroom_exit".
#define NIM_ROOM_EXPORT(fn) ResolveRoomExport<decltype(&::fn)>(#fn)

// Calls the closure of a holder on this thread; a one-shot holder is freed afterwards.
template <typename F, typename... V>
void CallNow(const void* user_data, bool one_shot, const V&... values) {
  // Null is what a request with an empty callback sent along, so there is neither a closure to
  // call nor a holder to free.
  if (!user_data) return;
  // A registration made with an empty closure still has a holder, hence this second test. F must
  // be the type the holder was created with, as user_data itself carries no type.
  if (nim::HasFunction<F>(user_data)) (*nim::HolderOf<F>(user_data))(values...);
  // Freed only after the closure returns, because the closure lives inside the holder. A one-shot
  // holder must not be used for a second reply.
  if (one_shot) nim::FreeHolder<F>(user_data);
}

// One registration slot per room callback.
struct EnterTag {};
struct ExitTag {};
struct AckTag {};
struct ReceiveTag {};
struct NotificationTag {};
struct LinkTag {};

// The tag is part of the slot's identity, so two callbacks whose function types happen to be the
// same still get separate slots.
template <typename F, typename Tag>
nim::RegistrationSlot<F>& RoomSlot() {
  return nim::Slot<F, Tag>();
}

// Text that is not a JSON object yields a default-constructed item instead of an error, so the
// wrappers can still deliver the error code.
template <typename Item>
Item ReadObject(const char* text) {
  Item item;
  Json::Value v;
  if (nim::ParseJsonObject(nim::PCharToString(text), v)) item.ParseFromJsonValue(v);
  return item;
}

ChatRoomQueueItem ReadQueueItem(const Json::Value& v) {
  ChatRoomQueueItem item;
  item.key_ = nim::JsonString(nim::JsonMember(v, "key"));
  item.value_ = nim::JsonString(nim::JsonMember(v, "value"));
  return item;
}

}  // namespace

bool NimChatRoom::Init(const std::string& install_dir, const std::string& json_extension) {
  {
    // This block ends the lock before the init export is resolved below; RoomFunction takes the
    // same mutex, and keeping it would deadlock.
    RoomInstance& r = Room();
    std::lock_guard<std::mutex> lock(r.mutex);
    // A repeated Init reuses the existing instance. After a failed open the instance object also
    // stays, and the next Init opens the library through it.
    if (!r.instance) r.instance = std::make_unique<nim::SDKInstance>();
    if (!r.instance->OpenSdkLibrary(install_dir.c_str(), "nim_chatroom.dll")) return false;
  }
  // The library's own answer is not looked at: a loaded library counts as started.
  NIM_ROOM_EXPORT(nim_chatroom_init).fn(json_extension.c_str());
  return true;
}

void NimChatRoom::Cleanup(const std::string& json_extension) {
  // Has to come before the lock, since resolving the export takes the same mutex, and before the
  // close, since the export's code belongs to the library.
  NIM_ROOM_EXPORT(nim_chatroom_cleanup).fn(json_extension.c_str());
  RoomInstance& r = Room();
  std::lock_guard<std::mutex> lock(r.mutex);
  if (!r.instance) return;
  r.instance->CloseSdkLibrary();
  r.instance.reset();
}

bool NimChatRoom::Enter(int64_t room_id, const std::string& request_enter_data,
                        const Json::Value& enter_info, const std::string& json_extension) {
  // ValueToCompactText lets an empty enter_info reach the library as an empty string. The
  // temporary strings live until the call returns.
  return NIM_ROOM_EXPORT(nim_chatroom_enter)
      .fn(room_id, request_enter_data.c_str(), ValueToCompactText(enter_info).c_str(),
          json_extension.c_str());
}

void NimChatRoom::Exit(int64_t room_id, const std::string& json_extension) {
  NIM_ROOM_EXPORT(nim_chatroom_exit).fn(room_id, json_extension.c_str());
}

int32_t NimChatRoom::GetLoginState(int64_t room_id, const std::string& json_extension) {
  return NIM_ROOM_EXPORT(nim_chatroom_get_login_state).fn(room_id, json_extension.c_str());
}

void NimChatRoom::SendMsg(int64_t room_id, const std::string& message,
                          const std::string& json_extension) {
  NIM_ROOM_EXPORT(nim_chatroom_send_msg).fn(room_id, message.c_str(), json_extension.c_str());
}

void NimChatRoom::SetProxy(NIMChatRoomProxyType type, const std::string& host, int32_t port,
                           const std::string& user, const std::string& password) {
  NIM_ROOM_EXPORT(nim_chatroom_set_proxy)
      .fn(type, host.c_str(), port, user.c_str(), password.c_str());
}

// Each asynchronous operation hands the library a one-shot holder of its callback
// (null for an empty one); CallOneShot frees it again when the export is missing.
#define NIM_ROOM_CALL(cb, export_fn, ...)                           \
  nim::CallOneShot(cb, [&](const void* holder) {                    \
    auto call = NIM_ROOM_EXPORT(export_fn);                         \
    call.fn(__VA_ARGS__, holder);                                   \
    return call.found;                                              \
  })

// The callback type and the wrapper have to match: the holder passes through the library as a
// const void*, and GetInfoCallbackWrapper casts it back to GetInfoCallback. The compiler cannot
// notice a wrong pairing. The same holds for the requests below.
void NimChatRoom::GetInfoAsync(int64_t room_id, const GetInfoCallback& cb,
                               const std::string& json_extension) {
  NIM_ROOM_CALL(cb, nim_chatroom_get_info_async, room_id, json_extension.c_str(),
                &NimChatRoom::GetInfoCallbackWrapper);
}

void NimChatRoom::GetMembersOnlineAsync(int64_t room_id, const ChatRoomMembersQuery& query,
                                        const GetMembersCallback& cb,
                                        const std::string& json_extension) {
  NIM_ROOM_CALL(cb, nim_chatroom_get_members_online_async, room_id,
                query.ToJsonString().c_str(), json_extension.c_str(),
                &NimChatRoom::GetMembersCallbackWrapper);
}

// The ids are sent as a single JSON array text, and the reply has the form of
// GetMembersOnlineAsync's, so both share one wrapper.
void NimChatRoom::GetMembersByIdsOnlineAsync(int64_t room_id, const std::list<std::string>& ids,
                                             const GetMembersCallback& cb,
                                             const std::string& json_extension) {
  std::string ids_text;
  nim::StrListToJsonString(ids, ids_text);
  NIM_ROOM_CALL(cb, nim_chatroom_get_members_by_ids_online_async, room_id, ids_text.c_str(),
                json_extension.c_str(), &NimChatRoom::GetMembersCallbackWrapper);
}

void NimChatRoom::GetMsgHistoryOnlineAsync(int64_t room_id, const ChatRoomHistoryQuery& query,
                                           const GetMsgHistoryCallback& cb,
                                           const std::string& json_extension) {
  NIM_ROOM_CALL(cb, nim_chatroom_get_msg_history_online_async, room_id,
                query.ToJsonString().c_str(), json_extension.c_str(),
                &NimChatRoom::GetMsgHistoryOnlineCallbackWrapper);
}

void NimChatRoom::KickMemberAsync(int64_t room_id, const std::string& account_id,
                                  const std::string& notify_ext, const CodeCallback& cb,
                                  const std::string& json_extension) {
  NIM_ROOM_CALL(cb, nim_chatroom_kick_member_async, room_id, account_id.c_str(),
                notify_ext.c_str(), json_extension.c_str(), &NimChatRoom::CodeCallbackWrapper);
}

// Replies with a member object as well as a code, so it needs its own wrapper rather than
// CodeCallbackWrapper.
void NimChatRoom::SetMemberAttributeAsync(int64_t room_id, const ChatRoomMemberAttrChange& change,
                                          const SetMemberAttributeCallback& cb,
                                          const std::string& json_extension) {
  NIM_ROOM_CALL(cb, nim_chatroom_set_member_attribute_async, room_id,
                change.ToJsonString().c_str(), json_extension.c_str(),
                &NimChatRoom::SetMemberAttributeCallbackWrapper);
}

void NimChatRoom::TempMuteMemberAsync(int64_t room_id, const std::string& account_id,
                                      int64_t duration, bool notify,
                                      const std::string& notify_ext,
                                      const TempMuteMemberCallback& cb,
                                      const std::string& json_extension) {
  NIM_ROOM_CALL(cb, nim_chatroom_temp_mute_member_async, room_id, account_id.c_str(), duration,
                notify, notify_ext.c_str(), json_extension.c_str(),
                &NimChatRoom::TempMuteMemberCallbackWrapper);
}

// The whole member object is sent, not just the changed fields, because ToJsonString writes each
// of them.
void NimChatRoom::UpdateMyRoleAsync(int64_t room_id, const ChatRoomMemberInfo& info, bool notify,
                                    const std::string& notify_ext, const CodeCallback& cb,
                                    const std::string& json_extension) {
  NIM_ROOM_CALL(cb, nim_chatroom_update_my_role_async, room_id, info.ToJsonString().c_str(),
                notify, notify_ext.c_str(), json_extension.c_str(),
                &NimChatRoom::CodeCallbackWrapper);
}

void NimChatRoom::UpdateRoomInfoAsync(int64_t room_id, const ChatRoomInfo& info, bool notify,
                                      const std::string& notify_ext, const CodeCallback& cb,
                                      const std::string& json_extension) {
  NIM_ROOM_CALL(cb, nim_chatroom_update_room_info_async, room_id, info.ToJsonString().c_str(),
                notify, notify_ext.c_str(), json_extension.c_str(),
                &NimChatRoom::CodeCallbackWrapper);
}

// Key and value go out as two plain strings, whereas QueuePollAsync and QueueListAsync get them
// back as JSON objects with "key" and "value".
void NimChatRoom::QueueOfferAsync(int64_t room_id, const ChatRoomQueueItem& item,
                                  const CodeCallback& cb, const std::string& json_extension) {
  NIM_ROOM_CALL(cb, nim_chatroom_queue_offer_async, room_id, item.key_.c_str(),
                item.value_.c_str(), json_extension.c_str(), &NimChatRoom::CodeCallbackWrapper);
}

void NimChatRoom::QueuePollAsync(int64_t room_id, const std::string& key,
                                 const QueuePollCallback& cb, const std::string& json_extension) {
  NIM_ROOM_CALL(cb, nim_chatroom_queue_poll_async, room_id, key.c_str(), json_extension.c_str(),
                &NimChatRoom::QueuePollCallbackWrapper);
}

void NimChatRoom::QueueListAsync(int64_t room_id, const QueueListCallback& cb,
                                 const std::string& json_extension) {
  NIM_ROOM_CALL(cb, nim_chatroom_queue_list_async, room_id, json_extension.c_str(),
                &NimChatRoom::QueueListCallbackWrapper);
}

void NimChatRoom::QueueDropAsync(int64_t room_id, const CodeCallback& cb,
                                 const std::string& json_extension) {
  NIM_ROOM_CALL(cb, nim_chatroom_queue_drop_async, room_id, json_extension.c_str(),
                &NimChatRoom::CodeCallbackWrapper);
}

#undef NIM_ROOM_CALL

// A registration keeps a holder even for an empty closure (the library then reaches
// nobody); a replaced holder stays alive, since the library may be calling it now.
#define NIM_ROOM_REG(F, Tag, export_fn, wrapper)                                     \
  NIM_ROOM_EXPORT(export_fn)                                                         \
      .fn(json_extension.c_str(), &NimChatRoom::wrapper, RoomSlot<F, Tag>().Replace(cb, true))

// NIM_ROOM_REG picks up cb and json_extension by name from the enclosing function, so these
// parameters cannot be renamed here alone. Replace runs while the arguments are evaluated, so the
// slot takes the new closure even when the export is absent and the library hears nothing of it.
void NimChatRoom::RegEnterCb(const EnterCallback& cb, const std::string& json_extension) {
  NIM_ROOM_REG(EnterCallback, EnterTag, nim_chatroom_reg_enter_cb, EnterCallbackWrapper);
}

void NimChatRoom::RegExitCb(const ExitCallback& cb, const std::string& json_extension) {
  NIM_ROOM_REG(ExitCallback, ExitTag, nim_chatroom_reg_exit_cb, ExitCallbackWrapper);
}

void NimChatRoom::RegSendMsgAckCb(const SendMsgAckCallback& cb,
                                  const std::string& json_extension) {
  NIM_ROOM_REG(SendMsgAckCallback, AckTag, nim_chatroom_reg_send_msg_ack_cb,
               SendMsgAckCallbackWrapper);
}

void NimChatRoom::RegReceiveMsgCb(const ReceiveMsgCallback& cb,
                                  const std::string& json_extension) {
  NIM_ROOM_REG(ReceiveMsgCallback, ReceiveTag, nim_chatroom_reg_receive_msg_cb,
               ReceiveMsgCallbackWrapper);
}

void NimChatRoom::RegReceiveNotificationCb(const ReceiveNotificationCallback& cb,
                                           const std::string& json_extension) {
  NIM_ROOM_REG(ReceiveNotificationCallback, NotificationTag,
               nim_chatroom_reg_receive_notification_cb, ReceiveNotificationCallbackWrapper);
}

void NimChatRoom::RegLinkConditionCb(const LinkConditionCallback& cb,
                                     const std::string& json_extension) {
  NIM_ROOM_REG(LinkConditionCallback, LinkTag, nim_chatroom_reg_link_condition_cb,
               LinkConditionCallbackWrapper);
}

#undef NIM_ROOM_REG

// Releases the slots on this side without calling any export, so the library is not told and still
// has the pointers it was given. The list is kept by hand: a new registration with its own tag
// needs a line here too.
void NimChatRoom::UnregChatroomCb() {
  RoomSlot<EnterCallback, EnterTag>().Release();
  RoomSlot<ExitCallback, ExitTag>().Release();
  RoomSlot<SendMsgAckCallback, AckTag>().Release();
  RoomSlot<ReceiveMsgCallback, ReceiveTag>().Release();
  RoomSlot<ReceiveNotificationCallback, NotificationTag>().Release();
  RoomSlot<LinkConditionCallback, LinkTag>().Release();
}

// Builds the text that SendMsg expects as its message, using the keys that
// ChatRoomMessage::ParseFromJsonValue reads. Sender, room and time are not part of it.
std::string NimChatRoom::CreateRoomMessage(int32_t msg_type, const std::string& client_msg_id,
                                           const std::string& attach,
                                           const ChatRoomMsgSettings& settings) {
  Json::Value v;
  v["msg_type"] = msg_type;
  v["msg_attach"] = attach;
  v["client_msg_id"] = client_msg_id;
  // Adds the settings beside the message keys; none of the names overlap, so the order of these
  // writes does not matter.
  settings.ToJsonValue(v);
  return nim::JsonToCompactString(v);
}

// Sends an empty string for an empty value, where jsoncpp would write a null value as the text
// null.
std::string NimChatRoom::ValueToCompactText(const Json::Value& value) {
  return nim::IsEmptyJson(value) ? std::string() : nim::JsonToCompactString(value);
}

// ---- trampolines ----

void NimChatRoom::EnterCallbackWrapper(int64_t room_id, int step, int error_code,
                                       const char* result, const char*, const void* user_data) {
  // The parser's answer is ignored on purpose of the flow: without a usable result both objects
  // stay default-constructed, and the closure still learns the step and the error code.
  ChatRoomInfo info;
  ChatRoomMemberInfo my_info;
  ParseEnterCallbackJson(nim::PCharToString(result), info, my_info);
  // false keeps the holder alive, since the slot owns it and the library uses the same pointer for
  // the next event.
  CallNow<EnterCallback>(user_data, false, room_id, NIMChatRoomEnterStep(step), error_code, info,
                         my_info);
}

void NimChatRoom::ExitCallbackWrapper(int64_t room_id, int error_code, int exit_reason,
                                      const char*, const void* user_data) {
  // The cast from int checks no range, so a number without an enumerator reaches the closure
  // unchanged. The casts of the enter step and the link condition work the same way.
  CallNow<ExitCallback>(user_data, false, room_id, error_code, NIMChatRoomExitReason(exit_reason));
}

// Messages and notifications that are not JSON at all reach nobody.
void NimChatRoom::SendMsgAckCallbackWrapper(int64_t room_id, int error_code, const char* result,
                                            const char*, const void* user_data) {
  Json::Value v;
  // Returning here drops the error code together with the message, unlike the one-shot wrappers,
  // which call their closure whatever the text holds. No holder is lost, as the slot keeps it.
  if (!nim::ParseJsonString(nim::PCharToString(result), v)) return;
  ChatRoomMessage message;
  message.ParseFromJsonValue(v);
  CallNow<SendMsgAckCallback>(user_data, false, room_id, error_code, message);
}

void NimChatRoom::ReceiveMsgCallbackWrapper(int64_t room_id, const char* content, const char*,
                                            const void* user_data) {
  Json::Value v;
  if (!nim::ParseJsonString(nim::PCharToString(content), v)) return;
  ChatRoomMessage message;
  message.ParseFromJsonValue(v);
  CallNow<ReceiveMsgCallback>(user_data, false, room_id, message);
}

void NimChatRoom::ReceiveNotificationCallbackWrapper(int64_t room_id, const char* content,
                                                     const char*, const void* user_data) {
  Json::Value v;
  // Any valid JSON passes this test, not only objects; after that the notification parser decides
  // what it can take from it.
  if (!nim::ParseJsonString(nim::PCharToString(content), v)) return;
  ChatRoomNotification notification;
  notification.ParseFromJsonValue(v);
  CallNow<ReceiveNotificationCallback>(user_data, false, room_id, notification);
}

void NimChatRoom::LinkConditionCallbackWrapper(int64_t room_id, int condition, const char*,
                                               const void* user_data) {
  CallNow<LinkConditionCallback>(user_data, false, room_id, NIMChatRoomLinkCondition(condition));
}

void NimChatRoom::GetInfoCallbackWrapper(int64_t room_id, int error_code, const char* result,
                                         const char*, const void* user_data) {
  // The object from ReadObject is a temporary that lasts until CallNow returns; a closure that
  // needs it longer has to copy it.
  CallNow<GetInfoCallback>(user_data, true, room_id, error_code,
                           ReadObject<ChatRoomInfo>(result));
}

void NimChatRoom::GetMembersCallbackWrapper(int64_t room_id, int error_code, const char* result,
                                            const char*, const void* user_data) {
  std::list<ChatRoomMemberInfo> members;
  // The result is not tested, and an early return would be wrong here: the holder is freed only
  // inside CallNow. A failed request thus gives the closure an empty list and the error code.
  ParseMemberList(nim::PCharToString(result), members);
  CallNow<GetMembersCallback>(user_data, true, room_id, error_code, members);
}

void NimChatRoom::GetMsgHistoryOnlineCallbackWrapper(int64_t room_id, int error_code,
                                                     const char* result, const char*,
                                                     const void* user_data) {
  std::list<ChatRoomMessage> messages;
  // As with the members, unusable text leads to an empty list, and the closure is still called
  // once and freed.
  ParseMessageList(nim::PCharToString(result), messages);
  CallNow<GetMsgHistoryCallback>(user_data, true, room_id, error_code, messages);
}

void NimChatRoom::SetMemberAttributeCallbackWrapper(int64_t room_id, int error_code,
                                                    const char* result, const char*,
                                                    const void* user_data) {
  CallNow<SetMemberAttributeCallback>(user_data, true, room_id, error_code,
                                      ReadObject<ChatRoomMemberInfo>(result));
}

void NimChatRoom::TempMuteMemberCallbackWrapper(int64_t room_id, int error_code,
                                                const char* result, const char*,
                                                const void* user_data) {
  CallNow<TempMuteMemberCallback>(user_data, true, room_id, error_code,
                                  ReadObject<ChatRoomMemberInfo>(result));
}

void NimChatRoom::QueueListCallbackWrapper(int64_t room_id, int error_code, const char* result,
                                           const char*, const void* user_data) {
  std::list<ChatRoomQueueItem> items;
  Json::Value v;
  // Only an array fills the list. Each element becomes one entry in the order received, without
  // any check for repeated keys.
  if (nim::ParseJsonArray(nim::PCharToString(result), v))
    for (const Json::Value& item : v) items.push_back(ReadQueueItem(item));
  CallNow<QueueListCallback>(user_data, true, room_id, error_code, items);
}

void NimChatRoom::QueuePollCallbackWrapper(int64_t room_id, int error_code, const char* result,
                                           const char*, const void* user_data) {
  ChatRoomQueueItem item;
  Json::Value v;
  // If the text is not an object, the closure gets a default-constructed item, so it should look
  // at the error code before using the key.
  if (nim::ParseJsonObject(nim::PCharToString(result), v)) item = ReadQueueItem(v);
  CallNow<QueuePollCallback>(user_data, true, room_id, error_code, item);
}

// Shared by the requests whose reply is a code alone: kicking, updating the own role or the room
// info, and offering to or dropping the queue. All of them use CodeCallback, which is what makes
// the cast in CallNow valid.
void NimChatRoom::CodeCallbackWrapper(int64_t room_id, int error_code, const char*,
                                      const void* user_data) {
  CallNow<CodeCallback>(user_data, true, room_id, error_code);
}
