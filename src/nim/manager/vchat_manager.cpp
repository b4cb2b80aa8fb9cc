/*
 * Puts calls, rooms, media settings and devices of NimVChat behind one manager, building the JSON
 * texts the SDK takes and parsing those it returns. Call events and device status are copied and
 * posted to the kThreadUiHelper thread, whereas audio, video frames and device lists are handled
 * on the thread that delivers them. Device lists and remembered paths are guarded by
 * device_mutex_, and observers by observer_mutex_. An observer is copied under its lock and called
 * after the release. A bit mask per device type records who uses a device, which decides when it
 * is really ended.
 */
#include "nim/manager/vchat_manager.h"

#include <cmath>

#include <json/value.h>

#include "base/base_thread_manager.h"
#include "base/q_thread_manager.h"
#include "common/json_util.h"
#include "common/log.h"
#include "nim/nim_sdk_instance.h"

namespace nim_comp {

namespace {

// What of an SDK text goes into a log line.
constexpr size_t kMaxLoggedJson = 1024;

// The SDK wants its extension texts ending in one line feed.
std::string ExtensionText(const Json::Value& value) {
  return nim::JsonToCompactString(value) + "\n";
}

nim::NIMDeviceType DeviceType(int type) { return static_cast<nim::NIMDeviceType>(type); }

}  // namespace

VChatManager* VChatManager::GetInstance() {
  static VChatManager manager;
  return &manager;
}

VChatManager::VChatManager() {
  // The callback is registered for the manager's whole life and finds it through GetInstance.
  // Audio that arrives while no observer is set is dropped in OnAudioData.
  NimVChat::SetAudioDataCb(true, &VChatCallback::OnAudioData);
}

VChatManager::~VChatManager() = default;

// ---- rooms and calls ----

std::string VChatManager::JoinRoomJson(const std::string& rtmp_url, bool bypass_rtmp,
                                       const std::string& session_id) {
  Json::Value value;
  value["session_id"] = session_id;
  value["rtmp_url"] = rtmp_url;
  // Sent as the number 1 or 0; assigning the bool itself would write true or false into the JSON.
  value["bypass_rtmp"] = bypass_rtmp ? 1 : 0;
  value["rtmp_record"] = 0;
  value["high_rate"] = 1;
  value["split_mode"] = 2;
  return ExtensionText(value);
}

std::string VChatManager::StartChatJson(const std::string& uid, const std::string& session_id) {
  Json::Value value;
  value["session_id"] = session_id;
  // Appending to a member that does not exist yet makes it an array, so uid "bob" becomes
  // "uids":["bob"].
  value["uids"].append(uid);
  value["sound"] = "video_chat_tip_receiver.aac";
  value["need_badge"] = 0;
  value["need_nick"] = 0;
  value["video_quality"] = 0;
  value["record"] = 0;
  value["video_record"] = 0;
  return ExtensionText(value);
}

std::string VChatManager::CalleeAckJson(bool accept, const std::string& session_id) {
  // A refusal carries no extension text at all, not even the line feed, and the session id is
  // ignored.
  if (!accept) return std::string();
  Json::Value value;
  value["video_quality"] = 0;
  value["record"] = 0;
  value["video_record"] = 0;
  value["session_id"] = session_id;
  return ExtensionText(value);
}

std::string VChatManager::EndChatJson(const std::string& session_id) {
  Json::Value value;
  value["session_id"] = session_id;
  return ExtensionText(value);
}

void VChatManager::CreateRoom(const std::string& room_name, const std::string& custom_info,
                              const RoomCallback& cb) {
  NimVChat::CreateRoom(room_name, custom_info, "", cb);
}

bool VChatManager::JoinRoom(int mode, const std::string& room_name, const std::string& rtmp_url,
                            bool bypass_rtmp, const std::string& session_id,
                            const RoomCallback& cb) {
  return NimVChat::JoinRoom(mode, room_name, JoinRoomJson(rtmp_url, bypass_rtmp, session_id),
                            cb);
}

bool VChatManager::StartChat(int mode, const std::string& uid, const std::string& session_id) {
  LOG_MSG(L"StartChat mode={0}, uid={1}") << mode << uid;
  // Mode 1 is announced as audio and any other value as video.
  return NimVChat::Start(mode, mode == 1 ? "audio" : "video", "test custom info",
                         StartChatJson(uid, session_id));
}

bool VChatManager::VChatCalleeAck(int64_t channel_id, bool accept,
                                  const std::string& session_id) {
  LOG_MSG(L"VChatCalleeAck channel_id={0}, accept={1}") << channel_id << accept;
  return NimVChat::CalleeAck(static_cast<uint64_t>(channel_id), accept,
                             CalleeAckJson(accept, session_id));
}

void VChatManager::VChatControl(int64_t channel_id, int type) {
  LOG_MSG(L"VChatControl channel_id={0}, type={1}") << channel_id << type;
  NimVChat::Control(static_cast<uint64_t>(channel_id), type);
}

void VChatManager::EndChat(const std::string& session_id) {
  LOG_MSG(L"EndChat {0}") << session_id.substr(0, kMaxLoggedJson);
  NimVChat::End(EndChatJson(session_id));
}

// ---- media settings ----

bool VChatManager::SetVoipMode(int mode) {
  LOG_MSG(L"SetVoipMode mode={0}") << mode;
  return NimVChat::SetTalkingMode(mode, "");
}

void VChatManager::SetAudioVolume(uint8_t volume, bool capture) {
  NimVChat::SetAudioVolumn(volume, capture);
}

uint8_t VChatManager::GetAudioVolume(bool capture) { return NimVChat::GetAudioVolumn(capture); }

void VChatManager::SetAudioInputAutoVolume(bool on) { NimVChat::SetAudioInputAutoVolumn(on); }

void VChatManager::SetAudioMute(bool mute) { NimVChat::SetAudioMute(mute); }

bool VChatManager::AudioMuteEnabled() { return NimVChat::AudioMuteEnabled(); }

void VChatManager::SetViewerMode(bool viewer) { NimVChat::SetViewerMode(viewer); }

bool VChatManager::GetViewerMode() { return NimVChat::GetViewerMode(); }

void VChatManager::SetMemberInBlacklist(const std::string& uid, bool add, bool audio,
                                        const NimVChat::OptCallback& cb) {
  NimVChat::SetMemberInBlacklist(uid, add, audio, "", cb);
}

// ---- devices ----

std::vector<VChatDeviceEntry> VChatManager::GetDeviceList(int type) {
  // The type is used as an index into devices_, so an invalid one has to be turned away first.
  if (!ValidType(type)) return {};
  // The SDK answers through OnEnumDevices before this returns.
  NimVChat::EnumDeviceDevpath(DeviceType(type), &VChatCallback::OnEnumDevices);
  // Locked only after the enumeration: OnEnumDevices takes the same mutex before EnumDeviceDevpath
  // returns, so holding it across that call would deadlock.
  std::lock_guard<std::mutex> lock(device_mutex_);
  return devices_[type];
}

void VChatManager::OnEnumDevices(bool ok, int type, const std::string& json) {
  if (!ValidType(type)) return;
  std::vector<VChatDeviceEntry> list;
  Json::Value root;
  // A failed enumeration, or a text that is not a JSON array, leaves the list empty, and that
  // empty list replaces the old one, so devices from an earlier answer do not linger.
  if (ok && json_util::ParseJson(json, root) && root.isArray()) {
    for (const Json::Value& element : root)
      list.push_back({json_util::GetString(element, "path"), json_util::GetString(element, "name")});
  }
  std::lock_guard<std::mutex> lock(device_mutex_);
  devices_[type] = std::move(list);
}

bool VChatManager::GetDefaultDevice(int& index, std::string& path, int type) {
  index = 0;
  path.clear();
  // The call speaker shares the list and the remembered path of the ordinary speaker.
  if (type == kDeviceCallSpeaker) type = kDeviceSpeaker;
  if (!ValidType(type)) return false;
  // Called to refresh devices_; the returned copy is dropped because the list is read below under
  // the same lock as the remembered path.
  GetDeviceList(type);
  std::lock_guard<std::mutex> lock(device_mutex_);
  const std::vector<VChatDeviceEntry>& list = devices_[type];
  // With no device at all the remembered path is kept, so that device is chosen again if it is
  // listed later.
  if (list.empty()) return false;
  std::string& remembered = paths_[PathSlot(type)];
  if (!remembered.empty()) {
    for (size_t i = 0; i < list.size(); ++i) {
      if (list[i].path == remembered) {
        index = static_cast<int>(i);
        path = remembered;
        break;
      }
    }
  }
  // Reached with an empty path when nothing was remembered or the remembered device is not listed.
  // With devices A and B and B remembered, the result is index 1 and B; if only A is listed, it is
  // index 0 and A, and A is remembered from then on.
  if (path.empty()) {
    index = 0;
    path = list.front().path;
    remembered = path;
  }
  return true;
}

void VChatManager::SetDevicePath(int type, const std::string& path) {
  if (!ValidType(type)) return;
  std::lock_guard<std::mutex> lock(device_mutex_);
  // The path is stored without a look at the device list; GetDefaultDevice compares it with the
  // list when it is next needed. A running device is not switched here.
  paths_[PathSlot(type)] = path;
}

void VChatManager::StartDevice(int type, std::string path, uint32_t owner) {
  if (!ValidType(type)) return;
  if (path.empty()) {
    int index = 0;
    // Fills in the remembered device if it is still listed, otherwise the first one. It locks
    // device_mutex_ itself, so it must run before the lock below.
    GetDefaultDevice(index, path, type);
  }
  {
    std::lock_guard<std::mutex> lock(device_mutex_);
    paths_[PathSlot(type)] = path;
  }
  NimVChat::StartDevice(DeviceType(type), path, kDeviceFrameRate, 0, 0,
                        &VChatCallback::OnStartDevice);
  // Only the first owner registers the status callback. If owner 1 starts the device the mask
  // becomes 1; when owner 2 follows, the mask becomes 3 and nothing is registered again.
  if (owners_[type].load() == 0)
    NimVChat::AddDeviceStatusCb(DeviceType(type), &VChatCallback::OnDeviceStatus);
  owners_[type] |= owner;
}

void VChatManager::EndDevice(int type, uint32_t owners, bool force) {
  if (!ValidType(type)) return;
  // Takes the given bits out and keeps the resulting mask: 3 without owner 1 leaves 2, so the
  // device runs on until owner 2 ends it as well. With force it ends at once, but the remaining
  // bits stay set.
  const uint32_t left = owners_[type] &= ~owners;
  if (left == 0 || force) NimVChat::EndDevice(DeviceType(type));
}

uint32_t VChatManager::OwnerMask(int type) const {
  return ValidType(type) ? owners_[type].load() : 0;
}

void VChatManager::RemoveDeviceStatusCb(int type, unsigned /*status*/,
                                        const std::string& /*path*/) {
  if (!ValidType(type)) return;
  // EndDevice leaves the status callback registered; it is removed here, when a status report
  // arrives and nobody owns the device. The mask is read at this point because the report was
  // posted, and the device may have been started again since.
  if (owners_[type].load() == 0) NimVChat::RemoveDeviceStatusCb(DeviceType(type));
}

// ---- observers ----

void VChatManager::SetAudioDataCb(AudioLevelObserver observer) {
  std::shared_ptr<const AudioLevelObserver> stored;
  // An empty observer is stored as a null pointer, which switches the level reports off. Sharing
  // the function lets the audio thread copy a pointer instead of the closure, and keeps a replaced
  // observer alive until a call in progress is done.
  if (observer) stored = std::make_shared<const AudioLevelObserver>(std::move(observer));
  std::lock_guard<std::mutex> lock(observer_mutex_);
  audio_level_observer_ = std::move(stored);
}

void VChatManager::SetVChatCallbacks(Event7Observer event7, MemberObserver member,
                                     VolumeObserver volume) {
  // The three are replaced together, and an empty one switches its event off. An event that has
  // already copied the old observer may still call it after this returns.
  std::lock_guard<std::mutex> lock(observer_mutex_);
  event7_observer_ = std::move(event7);
  member_observer_ = std::move(member);
  volume_observer_ = std::move(volume);
}

// ---- events ----

void VChatManager::OnVChatEvent(int type, int64_t channel_id, int code, const std::string& json) {
  if (type != 14 && type != 15) {
    LOG_MSG(L"OnVChatEvent type={0}, channel_id={1}, code={2}, json={3}")
        << type << channel_id << code << json.substr(0, kMaxLoggedJson);
  }
  Json::Value root;
  switch (type) {
    case 1:
      LOG_ERR(L"ChatStart no window");
      EndChat(json);
      break;
    case 2:
      // Calls are made through the lesson's own channels: every incoming one is refused.
      if (json_util::ParseJson(json, root)) {
        VChatControl(channel_id, 9);
        // With accept false the ack carries an empty extension text, so the session id given here
        // has no effect. If the event's JSON does not parse, neither the control nor the ack is
        // sent.
        VChatCalleeAck(channel_id, false, "");
      }
      break;
    case 7: {
      Event7Observer observer;
      {
        std::lock_guard<std::mutex> lock(observer_mutex_);
        // The copy lets the observer run without the lock, so it may itself call
        // SetVChatCallbacks.
        observer = event7_observer_;
      }
      if (observer) observer(code);
      break;
    }
    case 8: {
      MemberObserver observer;
      {
        std::lock_guard<std::mutex> lock(observer_mutex_);
        observer = member_observer_;
      }
      if (!observer || !json_util::ParseJson(json, root)) break;
      const std::string uid = json_util::GetString(root, "uid");
      // Code 0 is reported as true and any other code as false; an event without a uid is dropped.
      if (!uid.empty()) observer(uid, code == 0);
      break;
    }
    case 15: {
      VolumeObserver observer;
      {
        std::lock_guard<std::mutex> lock(observer_mutex_);
        observer = volume_observer_;
      }
      if (!observer || !json_util::ParseJson(json, root) || !root.isObject()) break;
      // The text {"audio_volume":{"self":{"status":5},"receiver":[{"uid":"a","status":3}]}} calls
      // the observer with 5 and {a: 3}. If "receiver" is not an array, the user's own level is
      // still reported, with an empty map.
      const Json::Value& volume = json_util::Member(root, "audio_volume");
      if (!volume.isObject()) break;
      const int own = json_util::GetInt(json_util::Member(volume, "self"), "status");
      std::map<std::string, int> levels;
      const Json::Value& receivers = json_util::Member(volume, "receiver");
      if (receivers.isArray()) {
        for (const Json::Value& element : receivers)
          levels[json_util::GetString(element, "uid")] = json_util::GetInt(element, "status");
      }
      observer(own, levels);
      break;
    }
    default:
      break;
  }
}

int VChatManager::CalcAudioLevel(const char* data, uint32_t size) {
  // The data is read as 16-bit samples, so an odd last byte is ignored: 5 bytes give 2 samples.
  const uint32_t samples = size / 2;
  if (!data || samples == 0) return 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(data);
  uint64_t sum = 0;
  for (uint32_t i = 0; i < samples; ++i) {
    // Low byte first, whatever the machine's own byte order: 0x18 0xFC becomes 0xFC18, which is
    // -1000.
    const int16_t sample = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    // Widened before the sign is turned, because the positive of -32768 does not fit into 16 bits.
    // The 64-bit sum cannot overflow for any 32-bit size.
    sum += static_cast<uint64_t>(sample < 0 ? -static_cast<int32_t>(sample) : sample);
  }
  const uint64_t mean = sum / samples;
  // Adding 1 keeps silence away from log10(0) and maps it to level 0. A mean of 1000 gives 60, and
  // the largest possible mean, 32768, gives 90.
  return static_cast<int>(20.0 * std::log10(static_cast<double>(mean) + 1.0));
}

void VChatManager::OnAudioData(uint64_t /*time*/, const char* data, uint32_t size,
                               const char* /*json*/, const void* /*user_data*/) {
  std::shared_ptr<const AudioLevelObserver> observer;
  {
    std::lock_guard<std::mutex> lock(observer_mutex_);
    observer = audio_level_observer_;
  }
  // The level is computed only if someone listens, and on the thread that delivered the audio, so
  // a slow observer holds that thread up.
  if (observer) (*observer)(CalcAudioLevel(data, size));
}

// ---- the SDK's callbacks ----

namespace VChatCallback {

void OnVChatEvent(int type, uint64_t channel_id, int code, const char* json,
                  const void* /*user_data*/) {
  // Copied now, because the task runs after this callback has returned and the SDK's pointer may
  // no longer be valid by then.
  const std::string text = nim::PCharToString(json);
  // The manager uses signed channel ids; VChatControl and VChatCalleeAck cast them back to the
  // SDK's unsigned type, which restores the same value.
  const auto channel = static_cast<int64_t>(channel_id);
  PostTask(kThreadUiHelper, [type, channel, code, text] {
    VChatManager::GetInstance()->OnVChatEvent(type, channel, code, text);
  });
}

void OnCaptureVideoData(uint64_t time, const char* data, unsigned int size, unsigned int width,
                        unsigned int height, const char* json, const void* /*user_data*/) {
  // The first argument tells captured frames (true) from received ones (false). The frame goes
  // into the cache directly, without a posted task, while the SDK's buffer is still at hand.
  VChatManager::GetInstance()->frame_cache().AddFrame(true, time, data, size, width, height,
                                                      nim::PCharToString(json),
                                                      VideoFrameCache::kI420);
}

void OnRecVideoData(uint64_t time, const char* data, unsigned int size, unsigned int width,
                    unsigned int height, const char* json, const void* /*user_data*/) {
  VChatManager::GetInstance()->frame_cache().AddFrame(false, time, data, size, width, height,
                                                      nim::PCharToString(json),
                                                      VideoFrameCache::kI420);
}

void OnAudioData(uint64_t time, const char* data, unsigned int size, const char* json,
                 const void* user_data) {
  VChatManager::GetInstance()->OnAudioData(time, data, size, json, user_data);
}

void OnDeviceStatus(int type, unsigned int status, const char* path, const char* /*json*/,
                    const void* /*user_data*/) {
  const std::string device = nim::PCharToString(path);
  PostTask(kThreadUiHelper, [type, status, device] {
    VChatManager::GetInstance()->RemoveDeviceStatusCb(type, status, device);
  });
}

// The manager does not act on a device's start result.
void OnStartDevice(int /*type*/, bool /*ok*/, const char* /*json*/, const void* /*user_data*/) {}

void OnEnumDevices(bool ok, int type, const char* json, const void* /*user_data*/) {
  // Must not be posted like the events above: GetDeviceList reads the stored list as soon as the
  // enumeration call returns.
  VChatManager::GetInstance()->OnEnumDevices(ok, type, nim::PCharToString(json));
}

}  // namespace VChatCallback

}  // namespace nim_comp
