/*
 * Turns C++ calls into calls of the SDK's exported C functions and keeps no state of its own. An
 * outcome comes back in one of three ways: as the return value, through a plain C callback
 * registered with null user data, or through a std::function whose holder travels as user data. In
 * the last case the SDK hands the holder to one of the three wrappers at the end, which passes the
 * result to nim::Deliver. User data is untyped, so the holder a method makes and the type its
 * wrapper names must be the same std::function type.
 */
#include "nim/nim_vchat.h"

bool NimVChat::Init(const std::string& json_extension) {
  return NIM_CLIENT_EXPORT(nim_vchat_init).fn(json_extension.c_str());
}

void NimVChat::Cleanup() { NIM_CLIENT_EXPORT(nim_vchat_cleanup).fn(""); }

// The user data is null, so the callback gets no context from here and must find its state by
// other means.
void NimVChat::SetCbFunc(nim_vchat_cb_func cb) {
  NIM_CLIENT_EXPORT(nim_vchat_set_cb_func).fn(cb, nullptr);
}

// The C pointers belong to the caller's strings and hold at least until this returns. The mode
// goes through unchecked, and the result is just what the export answers at once.
bool NimVChat::Start(int mode, const std::string& apns_text, const std::string& custom_info,
                     const std::string& json_extension) {
  return NIM_CLIENT_EXPORT(nim_vchat_start)
      .fn(mode, apns_text.c_str(), custom_info.c_str(), json_extension.c_str(), nullptr);
}

bool NimVChat::CalleeAck(uint64_t channel_id, bool accept, const std::string& json_extension) {
  return NIM_CLIENT_EXPORT(nim_vchat_callee_ack)
      .fn(channel_id, accept, json_extension.c_str(), nullptr);
}

// Takes no extension text from the caller, unlike CalleeAck: the SDK gets an empty one.
bool NimVChat::Control(uint64_t channel_id, int type) {
  return NIM_CLIENT_EXPORT(nim_vchat_control).fn(channel_id, type, "", nullptr);
}

void NimVChat::End(const std::string& json_extension) {
  NIM_CLIENT_EXPORT(nim_vchat_end).fn(json_extension.c_str());
}

bool NimVChat::SetTalkingMode(int mode, const std::string& json_extension) {
  return NIM_CLIENT_EXPORT(nim_vchat_set_talking_mode).fn(mode, json_extension.c_str());
}

void NimVChat::SetViewerMode(bool viewer) { NIM_CLIENT_EXPORT(nim_vchat_set_viewer_mode).fn(viewer); }

bool NimVChat::GetViewerMode() { return NIM_CLIENT_EXPORT(nim_vchat_get_viewer_mode).fn(); }

void NimVChat::SetMemberInBlacklist(const std::string& uid, bool add, bool audio,
                                    const std::string& json_extension, const OptCallback& cb) {
  // The lambda captures the arguments by reference, so it is valid only while this method runs;
  // the holder is what lasts until the answer.
  nim::CallOneShot(cb, [&](const void* holder) {
    auto set = NIM_CLIENT_EXPORT(nim_vchat_set_member_in_blacklist);
    set.fn(uid.c_str(), add, audio, json_extension.c_str(),
           &NimVChat::OperationResultCallbackWrapper, holder);
    // Tells CallOneShot whether the export exists, not whether the change worked. The outcome
    // arrives later in OperationResultCallbackWrapper.
    return set.found;
  });
}

void NimVChat::EnumDeviceDevpath(nim::NIMDeviceType type,
                                 nim_vchat_enum_device_devpath_sync_cb_func cb) {
  NIM_CLIENT_EXPORT(nim_vchat_enum_device_devpath).fn(type, "", cb, nullptr);
}

// Both sides must be positive. The product alone would let two negatives through: -640 x -480
// gives 307200, and only the width test rejects it. With a positive width, a product above 0 then
// proves the height positive too. So 640 x 480 yields {"height":480,"width":640}, while 0 x 480
// yields "".
std::string NimVChat::DeviceSizeJson(int width, int height) {
  // 64-bit: a large width times a large height must not wrap into a positive size.
  if (static_cast<int64_t>(width) * height <= 0 || width <= 0) return std::string();
  // jsoncpp keeps object keys sorted, so the order of these assignments does not affect the text.
  Json::Value size;
  size["width"] = width;
  size["height"] = height;
  return nim::JsonToCompactString(size);
}

void NimVChat::StartDevice(nim::NIMDeviceType type, const std::string& device_path, uint32_t fps,
                           int width, int height, nim_vchat_start_device_cb_func cb) {
  // The temporary string from DeviceSizeJson lives until the end of this whole statement, so its
  // pointer is good during the call. Storing that c_str() in a variable first would leave it
  // dangling.
  NIM_CLIENT_EXPORT(nim_vchat_start_device)
      .fn(type, device_path.c_str(), fps, DeviceSizeJson(width, height).c_str(), cb, nullptr);
}

void NimVChat::EndDevice(nim::NIMDeviceType type) {
  NIM_CLIENT_EXPORT(nim_vchat_end_device).fn(type, "");
}

void NimVChat::AddDeviceStatusCb(nim::NIMDeviceType type, nim_vchat_device_status_cb_func cb) {
  NIM_CLIENT_EXPORT(nim_vchat_add_device_status_cb).fn(type, cb, nullptr);
}

// Names only the type, so it cannot single out one callback among several added for the same type.
void NimVChat::RemoveDeviceStatusCb(nim::NIMDeviceType type) {
  NIM_CLIENT_EXPORT(nim_vchat_remove_device_status_cb).fn(type);
}

void NimVChat::SetVideoDataCb(bool capture, nim_vchat_video_data_cb_func cb) {
  // The option text is fixed here, so callers cannot choose another subtype.
  NIM_CLIENT_EXPORT(nim_vchat_set_video_data_cb).fn(capture, "{\"subtype\":2}", cb, nullptr);
}

void NimVChat::SetAudioDataCb(bool capture, nim_vchat_audio_data_cb_func cb) {
  NIM_CLIENT_EXPORT(nim_vchat_set_audio_data_cb).fn(capture, "", cb, nullptr);
}

// The extension is a raw pointer passed on as it is, so a null stays null, where the std::string
// parameters elsewhere always give a valid pointer. The caller must keep `size` in step with the
// buffer behind `data`.
bool NimVChat::CustomVideoData(uint64_t time, const char* data, uint32_t size, uint32_t width,
                               uint32_t height, const char* json_extension) {
  return NIM_CLIENT_EXPORT(nim_vchat_custom_video_data)
      .fn(time, data, size, width, height, json_extension);
}

void NimVChat::SetAudioVolumn(unsigned char volumn, bool capture) {
  NIM_CLIENT_EXPORT(nim_vchat_set_audio_volumn).fn(volumn, capture);
}

// A 0 can be a real level or the sign of a missing export; the two look the same to the caller.
unsigned char NimVChat::GetAudioVolumn(bool capture) {
  return NIM_CLIENT_EXPORT(nim_vchat_get_audio_volumn).fn(capture);
}

void NimVChat::SetAudioMute(bool mute) { NIM_CLIENT_EXPORT(nim_vchat_set_audio_mute).fn(mute); }

bool NimVChat::AudioMuteEnabled() { return NIM_CLIENT_EXPORT(nim_vchat_audio_mute_enabled).fn(); }

void NimVChat::SetAudioInputAutoVolumn(bool auto_volumn) {
  NIM_CLIENT_EXPORT(nim_vchat_set_audio_input_auto_volumn).fn(auto_volumn);
}

bool NimVChat::GetAudioInputAutoVolumn() {
  return NIM_CLIENT_EXPORT(nim_vchat_get_audio_input_auto_volumn).fn();
}

// The three switches travel together, so changing one means passing the current values of the
// other two again.
void NimVChat::SetAudioProcessInfo(bool aec, bool ns, bool vad) {
  NIM_CLIENT_EXPORT(nim_vchat_set_audio_process_info).fn(aec, ns, vad);
}

// No callback is passed, so the caller does not learn whether the SDK accepted the value. The same
// holds for the bit rate, quality and custom data setters below.
void NimVChat::SetFrameRate(int frame_rate) {
  NIM_CLIENT_EXPORT(nim_vchat_set_frame_rate).fn(frame_rate, "", nullptr, nullptr);
}

void NimVChat::SetVideoBitrate(int bitrate) {
  NIM_CLIENT_EXPORT(nim_vchat_set_video_bitrate).fn(bitrate, "", nullptr, nullptr);
}

void NimVChat::SetVideoQuality(int quality) {
  NIM_CLIENT_EXPORT(nim_vchat_set_video_quality).fn(quality, "", nullptr, nullptr);
}

void NimVChat::SetCustomData(bool custom_audio, bool custom_video) {
  NIM_CLIENT_EXPORT(nim_vchat_set_custom_data).fn(custom_audio, custom_video, "", nullptr, nullptr);
}

void NimVChat::SetRotateRemoteVideo(bool rotate) {
  NIM_CLIENT_EXPORT(nim_vchat_set_rotate_remote_video).fn(rotate);
}

bool NimVChat::RotateRemoteVideoEnabled() {
  return NIM_CLIENT_EXPORT(nim_vchat_rotate_remote_video_enabled).fn();
}

// Every std::function below gets a holder, also an empty one: the SDK answers once and
// the wrapper frees it.
void NimVChat::CreateRoom(const std::string& room_name, const std::string& custom_info,
                          const std::string& json_extension, const Opt2Callback& cb) {
  auto create = NIM_CLIENT_EXPORT(nim_vchat_create_room);
  // Checked before the holder is allocated: without the export no answer would come to free it.
  // The caller's function is then never run.
  if (!create.found) return;
  create.fn(room_name.c_str(), custom_info.c_str(), json_extension.c_str(),
            &NimVChat::RoomOperationCallbackWrapper, new Opt2Callback(cb));
}

// On false the callback does not run, so the caller must handle a refusal from the return value.
// On true the outcome arrives through RoomOperationCallbackWrapper.
bool NimVChat::JoinRoom(int mode, const std::string& room_name, const std::string& json_extension,
                        const Opt2Callback& cb) {
  auto join = NIM_CLIENT_EXPORT(nim_vchat_join_room);
  if (!join.found) return false;
  auto* holder = new Opt2Callback(cb);
  const bool ok = join.fn(mode, room_name.c_str(), json_extension.c_str(),
                          &NimVChat::RoomOperationCallbackWrapper, holder);
  // A refused join gets no answer: nothing else would free the holder. Not freed when
  // the SDK took it, since its answer may already be on the way.
  if (!ok) delete holder;
  return ok;
}

void NimVChat::StartRecord(const std::string& path, const Mp4OptCallback& cb) {
  auto start = NIM_CLIENT_EXPORT(nim_vchat_start_record);
  if (!start.found) return;
  // The holder has its own copy of the function, so the caller's may go out of scope while
  // recording starts.
  start.fn(path.c_str(), "", &NimVChat::RecordCallbackWrapper, new Mp4OptCallback(cb));
}

void NimVChat::StopRecord(const Mp4OptCallback& cb) {
  auto stop = NIM_CLIENT_EXPORT(nim_vchat_stop_record);
  if (!stop.found) return;
  // Uses a new holder, separate from the one StartRecord made, so each of the two calls gets its
  // own answer through the shared wrapper.
  stop.fn("", &NimVChat::RecordCallbackWrapper, new Mp4OptCallback(cb));
}

void NimVChat::UpdateRtmpUrl(const std::string& rtmp_url, const OptCallback& cb) {
  auto update = NIM_CLIENT_EXPORT(nim_vchat_update_rtmp_url);
  if (!update.found) return;
  // The holder type must stay OptCallback, since OperationResultCallbackWrapper also serves
  // SetMemberInBlacklist and reads both as that type.
  update.fn(rtmp_url.c_str(), "", &NimVChat::OperationResultCallbackWrapper, new OptCallback(cb));
}

// Serves CreateRoom and JoinRoom, which both pass an Opt2Callback. PCharToString runs before
// Deliver is entered, so the SDK's text is converted while this callback is still running.
void NimVChat::RoomOperationCallbackWrapper(int code, int64_t channel_id, const char* json,
                                            const void* user_data) {
  nim::Deliver<Opt2Callback>(user_data, true, code, channel_id, nim::PCharToString(json));
}

void NimVChat::OperationResultCallbackWrapper(bool ret, int code, const char* json,
                                              const void* user_data) {
  nim::Deliver<OptCallback>(user_data, true, ret, code, nim::PCharToString(json));
}

// The SDK's JSON argument is left unnamed and dropped; the caller gets only the file and time
// beside the result.
void NimVChat::RecordCallbackWrapper(bool ret, int code, const char* file, int64_t time,
                                     const char*, const void* user_data) {
  nim::Deliver<Mp4OptCallback>(user_data, true, ret, code, nim::PCharToString(file), time);
}
