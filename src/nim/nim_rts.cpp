/*
 * Wraps the C exports of the SDK's real-time sessions in static functions that take and hand back
 * C++ types. A command with a result gives the SDK a heap copy of the caller's function as user
 * data; the matching wrapper turns the C answer into strings and passes it on through
 * nim::Deliver, which frees that copy. A setter instead puts the function in a process-wide slot,
 * which goes on owning it while notifications read it. Exports are looked up at each call, so
 * commands and setters take effect only while the client library is loaded.
 */
#include "nim/nim_rts.h"

#include <limits>

namespace nim {

// Json::Value keeps object members sorted by key, so the order of these assignments does not
// affect the text: it begins with apns and ends with sound. The flags are written as true or
// false, not as numbers.
std::string RtsStartOptions::ToJsonString() const {
  Json::Value v;
  v["custom_video"] = custom_video;
  v["custom_audio"] = custom_audio;
  v["data_record"] = data_record;
  v["audio_record"] = audio_record;
  v["apns"] = apns;
  v["custom_info"] = custom_info;
  v["push_enable"] = push_enable;
  v["need_badge"] = need_badge;
  v["need_nick"] = need_nick;
  v["payload"] = payload;
  v["sound"] = sound;
  v["keepcalling"] = keepcalling;
  return JsonToCompactString(v);
}

}  // namespace nim

namespace {

// Tags of the notification slots.
struct StartNotifySlot;
struct AckNotifySlot;
// AckNotifyCallback and SyncAckNotifyCallback are the same std::function type, so without separate
// tags nim::Slot would give both one slot, and registering one would replace the other. The tags
// need no definition, since a template argument may be an incomplete type.
struct SyncAckNotifySlot;
struct ConnectNotifySlot;
struct MemberChangeSlot;
struct ControlNotifySlot;
struct HangupNotifySlot;
struct RecDataSlot;

// The SDK's JSON extension when it is an object; null otherwise.
Json::Value ExtensionObject(const char* json_extension) {
  Json::Value v;
  // Text such as [1] parses but is no object, and v may then hold the array, so a fresh null is
  // returned instead of v.
  if (!nim::ParseJsonObject(nim::PCharToString(json_extension), v)) return Json::Value();
  return v;
}

// Works on a null ext too, because JsonMember yields a null value for anything that is not an
// object; callers need no check after ExtensionObject.
std::string MemberText(const Json::Value& ext, const char* key) {
  return nim::JsonString(nim::JsonMember(ext, key));
}

// NIMResCode has int32_t as its fixed underlying type, so the cast is also defined for codes
// without an enumerator: 200 becomes kNIMResSuccess, 404 stays 404.
nim::NIMResCode Code(int code) { return static_cast<nim::NIMResCode>(code); }

}  // namespace

// ---- commands ----

void NimRts::Start(int channel_type, const std::string& uid, nim::RtsStartOptions options,
                   const StartCallback& cb) {
  const std::string json = options.ToJsonString();
  // CallOneShot runs the lambda before it returns, so the captured references cannot outlive the
  // arguments. An empty cb gives a null holder: the command still goes out, and
  // StartCallbackWrapper ignores its answer.
  nim::CallOneShot(cb, [&](const void* holder) {
    auto start = NIM_CLIENT_EXPORT(nim_rts_start);
    start.fn(channel_type, uid.c_str(), json.c_str(), &NimRts::StartCallbackWrapper, holder);
    return start.found;
  });
}

void NimRts::Ack(const std::string& session_id, int channel_type, bool accept, bool data_record,
                 bool audio_record, const AckCallback& cb) {
  // The answer itself travels as the separate accept argument; the JSON holds just the two
  // recording flags, which go out on a refusal too.
  Json::Value v;
  v["data_record"] = data_record;
  v["audio_record"] = audio_record;
  const std::string json = nim::JsonToCompactString(v);
  nim::CallOneShot(cb, [&](const void* holder) {
    auto ack = NIM_CLIENT_EXPORT(nim_rts_ack);
    ack.fn(session_id.c_str(), channel_type, accept, json.c_str(), &NimRts::AckCallbackWrapper,
           holder);
    return ack.found;
  });
}

void NimRts::Control(const std::string& session_id, const std::string& info,
                     const ControlCallback& cb) {
  nim::CallOneShot(cb, [&](const void* holder) {
    auto control = NIM_CLIENT_EXPORT(nim_rts_control);
    // info is passed as a C string without a length, so anything after a zero byte in it is lost;
    // SendData is the path for binary content.
    control.fn(session_id.c_str(), info.c_str(), "", &NimRts::ControlCallbackWrapper, holder);
    return control.found;
  });
}

void NimRts::CreateConf(const std::string& name, const std::string& custom_info,
                        const CreateConfCallback& cb) {
  nim::CallOneShot(cb, [&](const void* holder) {
    auto create = NIM_CLIENT_EXPORT(nim_rts_create_conf);
    create.fn(name.c_str(), custom_info.c_str(), "", &NimRts::CreateConfCallbackWrapper, holder);
    return create.found;
  });
}

void NimRts::JoinConf(const std::string& name, bool record, const JoinConfCallback& cb) {
  Json::Value v;
  // The flag is written as data_record only; unlike in Ack, no audio_record key goes out.
  v["data_record"] = record;
  const std::string json = nim::JsonToCompactString(v);
  nim::CallOneShot(cb, [&](const void* holder) {
    auto join = NIM_CLIENT_EXPORT(nim_rts_join_conf);
    join.fn(name.c_str(), json.c_str(), &NimRts::JoinConfCallbackWrapper, holder);
    return join.found;
  });
}

void NimRts::Hangup(const std::string& session_id, const HangupCallback& cb) {
  nim::CallOneShot(cb, [&](const void* holder) {
    auto hangup = NIM_CLIENT_EXPORT(nim_rts_hangup);
    hangup.fn(session_id.c_str(), "", &NimRts::HangupCallbackWrapper, holder);
    return hangup.found;
  });
}

// There is no callback, so the caller is told neither of a refused size nor of a missing export. A
// size of 4294967295 bytes still passes the check; 4294967296 returns at once.
void NimRts::SendData(const std::string& session_id, int channel_type, const std::string& data,
                      const std::string& uid) {
  // A length cut to 32 bits would send a truncated frame as if it were whole.
  if (data.size() > std::numeric_limits<unsigned int>::max()) return;
  std::string json;
  if (!uid.empty()) {
    Json::Value v;
    v["uid"] = uid;
    json = nim::JsonToCompactString(v);
  }
  // The length goes beside the pointer, so zero bytes inside data are sent as well, and after the
  // check above the cast cannot lose bits.
  NIM_CLIENT_EXPORT(nim_rts_send_data)
      .fn(session_id.c_str(), channel_type, data.data(), static_cast<unsigned int>(data.size()),
          json.c_str());
}

// ---- notification setters ----

#define NIM_RTS_SETTER(Setter, Callback, SlotTag, export_name, Wrapper)           \
  void NimRts::Setter(const Callback& cb) {                                       \
    const void* holder = nim::Slot<Callback, SlotTag>().Replace(cb, false);       \
    NIM_CLIENT_EXPORT(export_name).fn(&NimRts::Wrapper, holder);                  \
  }

// A setter installs the new holder first and tells the SDK second, so the pointer it hands over is
// already valid. An empty cb leaves the slot empty and registers a null holder, on which the
// wrapper delivers nothing. The export is resolved at the moment of the call: before the library
// is loaded, the function lands in the slot but the SDK is not told, so setters must run after the
// load.
NIM_RTS_SETTER(SetStartNotifyCbFunc, StartNotifyCallback, StartNotifySlot,
               nim_rts_set_start_notify_cb_func, StartNotifyCallbackWrapper)
NIM_RTS_SETTER(SetAckNotifyCbFunc, AckNotifyCallback, AckNotifySlot,
               nim_rts_set_ack_notify_cb_func, AckNotifyCallbackWrapper)
NIM_RTS_SETTER(SetSyncAckNotifyCbFunc, SyncAckNotifyCallback, SyncAckNotifySlot,
               nim_rts_set_sync_ack_notify_cb_func, SyncAckNotifyCallbackWrapper)
NIM_RTS_SETTER(SetConnectNotifyCbFunc, ConnectNotifyCallback, ConnectNotifySlot,
               nim_rts_set_connect_notify_cb_func, ConnectNotifyCallbackWrapper)
NIM_RTS_SETTER(SetMemberChangeCbFunc, MemberChangeCallback, MemberChangeSlot,
               nim_rts_set_member_change_cb_func, MemberChangeCallbackWrapper)
NIM_RTS_SETTER(SetControlNotifyCbFunc, ControlNotifyCallback, ControlNotifySlot,
               nim_rts_set_control_notify_cb_func, ControlNotifyCallbackWrapper)
NIM_RTS_SETTER(SetHangupNotifyCbFunc, HangupNotifyCallback, HangupNotifySlot,
               nim_rts_set_hangup_notify_cb_func, HangupNotifyCallbackWrapper)
NIM_RTS_SETTER(SetRecDataCbFunc, RecDataCallback, RecDataSlot, nim_rts_set_rec_data_cb_func,
               RecDataCallbackWrapper)

#undef NIM_RTS_SETTER

// ---- results of the commands ----

void NimRts::StartCallbackWrapper(int code, const char* session_id, int channel_type,
                                  const char* uid, const char* json_extension,
                                  const void* user_data) {
  // Deliver would ignore a null holder as well; returning here saves parsing the JSON for nobody.
  if (!user_data) return;
  const std::string channel_id = MemberText(ExtensionObject(json_extension), "channel_id");
  // The true marks a one-shot holder: Deliver copies the function into the task and then deletes
  // the holder, so the SDK may answer each command at most once. The strings are copies, which
  // lets the task run after the SDK's buffers are gone.
  nim::Deliver<StartCallback>(user_data, true, Code(code), nim::PCharToString(session_id),
                              channel_type, nim::PCharToString(uid), channel_id);
}

void NimRts::AckCallbackWrapper(int code, const char* session_id, int channel_type, bool accept,
                                const char*, const void* user_data) {
  // Null texts become empty strings before Deliver looks at the holder, so this needs no check of
  // its own.
  nim::Deliver<AckCallback>(user_data, true, Code(code), nim::PCharToString(session_id),
                            channel_type, accept);
}

void NimRts::ControlCallbackWrapper(int code, const char* session_id, const char* info,
                                    const char*, const void* user_data) {
  nim::Deliver<ControlCallback>(user_data, true, Code(code), nim::PCharToString(session_id),
                                nim::PCharToString(info));
}

void NimRts::CreateConfCallbackWrapper(int code, const char*, const void* user_data) {
  nim::Deliver<CreateConfCallback>(user_data, true, Code(code));
}

void NimRts::JoinConfCallbackWrapper(int code, const char* session_id, const char* json_extension,
                                     const void* user_data) {
  if (!user_data) return;
  const Json::Value ext = ExtensionObject(json_extension);
  // The channel id is delivered as a number here, while StartCallbackWrapper hands it on as text.
  // JsonInt64 reads both JSON forms, so 8123 and "8123" give the same id, and a missing member
  // gives 0.
  const int64_t channel_id = nim::JsonInt64(nim::JsonMember(ext, "channel_id"));
  nim::Deliver<JoinConfCallback>(user_data, true, Code(code), nim::PCharToString(session_id),
                                 channel_id, MemberText(ext, "custom_info"));
}

void NimRts::HangupCallbackWrapper(int code, const char* session_id, const char*,
                                   const void* user_data) {
  nim::Deliver<HangupCallback>(user_data, true, Code(code), nim::PCharToString(session_id));
}

// ---- notifications ----

void NimRts::StartNotifyCallbackWrapper(const char* session_id, int channel_type,
                                        const char* uid, const char* json_extension,
                                        const void* user_data) {
  // Looks at the function inside the holder as well as at the pointer, so the JSON is parsed only
  // when there is someone to receive it.
  if (!nim::HasFunction<StartNotifyCallback>(user_data)) return;
  const Json::Value ext = ExtensionObject(json_extension);
  // The false leaves the holder alone: the registration slot owns it and the SDK passes it again
  // with the next notification, so freeing it here would leave a dangling pointer.
  nim::Deliver<StartNotifyCallback>(user_data, false, nim::PCharToString(session_id),
                                    channel_type, nim::PCharToString(uid),
                                    MemberText(ext, "custom_info"), MemberText(ext, "channel_id"));
}

void NimRts::AckNotifyCallbackWrapper(const char* session_id, int channel_type, bool accept,
                                      const char* uid, const char*, const void* user_data) {
  nim::Deliver<AckNotifyCallback>(user_data, false, nim::PCharToString(session_id), channel_type,
                                  accept, nim::PCharToString(uid));
}

void NimRts::SyncAckNotifyCallbackWrapper(const char* session_id, int channel_type, bool accept,
                                          const char* json_extension, const void* user_data) {
  // The extension goes on as the SDK's raw text, unparsed, so the receiver has to cope with empty
  // or ill-formed JSON.
  nim::Deliver<SyncAckNotifyCallback>(user_data, false, nim::PCharToString(session_id),
                                      channel_type, accept, nim::PCharToString(json_extension));
}

void NimRts::ConnectNotifyCallbackWrapper(const char* session_id, int channel_type, int code,
                                          const char* json_extension, const void* user_data) {
  // code stays a plain int, as the callback's signature has it, instead of going through Code().
  nim::Deliver<ConnectNotifyCallback>(user_data, false, nim::PCharToString(session_id),
                                      channel_type, code, nim::PCharToString(json_extension));
}

void NimRts::MemberChangeCallbackWrapper(const char* session_id, int channel_type, int type,
                                         const char* uid, const char*, const void* user_data) {
  // The account moves before the code.
  nim::Deliver<MemberChangeCallback>(user_data, false, nim::PCharToString(session_id),
                                     channel_type, nim::PCharToString(uid), type);
}

void NimRts::ControlNotifyCallbackWrapper(const char* session_id, const char* info,
                                          const char* uid, const char*, const void* user_data) {
  nim::Deliver<ControlNotifyCallback>(user_data, false, nim::PCharToString(session_id),
                                      nim::PCharToString(info), nim::PCharToString(uid));
}

void NimRts::HangupNotifyCallbackWrapper(const char* session_id, const char* uid, const char*,
                                         const void* user_data) {
  nim::Deliver<HangupNotifyCallback>(user_data, false, nim::PCharToString(session_id),
                                     nim::PCharToString(uid));
}

void NimRts::RecDataCallbackWrapper(const char* session_id, int channel_type, const char* uid,
                                    const char* data, unsigned int size, const char*,
                                    const void* user_data) {
  // Checked before the copy below, so a large frame is not duplicated when no function is
  // registered.
  if (!nim::HasFunction<RecDataCallback>(user_data)) return;
  // By pointer and length: zero bytes inside the data stay in it.
  std::string bytes = data ? std::string(data, size) : std::string();
  // The move hands the buffer to Deliver's by-value parameter and saves one copy of the data; the
  // posted task still captures its own.
  nim::Deliver<RecDataCallback>(user_data, false, nim::PCharToString(session_id), channel_type,
                                nim::PCharToString(uid), std::move(bytes));
}
