/*
 * Carries a lesson's audio and video by turning channel calls into VChatManager calls. A join runs
 * from JoinChannel through CreateRoom and OnCreateRoom, for the caller only, to JoinRoom and
 * OnJoinRoom, which hands the service's answer to the stored callback. Each JoinChannel takes a
 * new number that its results and retries carry, so those of a superseded join call nobody back.
 * The mutex guards callback, room name, retry count and number; callbacks run with it free, so
 * they may start another join.
 */
#include "channel/nim_chat_channel.h"

#include "base/base_thread_manager.h"
#include "base/q_thread_manager.h"
#include "base/time.h"
#include "channel/channel_kind.h"
#include "channel/native_window.h"
#include "common/log.h"
#include "nim/manager/vchat_manager.h"

namespace {

using nim_comp::VChatManager;

constexpr int32_t kRoomOk = 200;
constexpr int kVideoMode = 2;
constexpr uint8_t kFullVolume = 255;
constexpr int64_t kJoinRetryDelayMs = 2000;
// The service reads it when the room is created; passed unchanged.
const char kRoomCustomInfo[] = "vlmt-pc";

// Ends the channel's hold on a device; the device stops when no other owner holds it.
void EndOwnDevice(int type) {
  VChatManager::GetInstance()->EndDevice(type, nim_comp::kOwnerLessonChannel, false);
}

// Starts the device at `path`, or the default device of the type when it is empty.
void StartOwnDevice(int type, std::string path) {
  if (path.empty()) {
    int index = 0;
    VChatManager::GetInstance()->GetDefaultDevice(index, path, type);
  }
  VChatManager::GetInstance()->StartDevice(type, path, nim_comp::kOwnerLessonChannel);
}

}  // namespace

NimChatChannel::NimChatChannel(int32_t callerFlag) : BaseChatChannel(callerFlag) {}

NimChatChannel::~NimChatChannel() = default;

bool NimChatChannel::JoinChannel(ChatJoinCallback onJoined, int64_t, std::string channelName,
                                 std::string) {
  if (IsReleased()) return true;
  // The room name serves as the channel id until OnJoinRoom puts the service's numeric id in its
  // place.
  SetChannelId(channelName);
  uint64_t join;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    onJoined_ = onJoined;
    roomName_ = channelName;
    joinRetries_ = 0;
    // The number is taken before the check for an empty name, so even a join refused there retires
    // the one before it: with join 4 pending, an empty name becomes join 5, and the result of 4
    // finds no callback.
    join = ++join_;
  }
  if (channelName.empty()) {
    if (onJoined) onJoined(-1, std::string(), 0, std::string());
    return true;
  }
  if (isCaller) {
    VChatManager::GetInstance()->CreateRoom(
        channelName, kRoomCustomInfo,
        BindToChannel([this, join](int code, int64_t, const std::string& json) {
          OnCreateRoom(join, code, json);
        }));
  } else {
    JoinRoom(join);
  }
  return true;
}

ChatJoinCallback NimChatChannel::CallbackOf(uint64_t join, std::string* roomName) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The room name is left untouched for an outdated join, so the callers' log lines then show an
  // empty room.
  if (join != join_) return ChatJoinCallback();
  *roomName = roomName_;
  return onJoined_;
}

void NimChatChannel::OnCreateRoom(uint64_t join, int32_t code, const std::string& json) {
  if (code == kRoomOk) {
    // The number is passed on, so JoinRoom stops if another JoinChannel ran while the room was
    // being created.
    JoinRoom(join);
    return;
  }
  std::string room;
  ChatJoinCallback onJoined = CallbackOf(join, &room);
  LOG_WAR(L"NimChatChannel::OnCreateRoom {0} failed: {1}") << room << code;
  if (onJoined) onJoined(code, room, 0, json);
}

void NimChatChannel::JoinRoom(uint64_t join) {
  std::string room;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (join != join_) return;
    room = roomName_;
  }
  const std::string session = GetSessionId();
  // The return value tells only whether the request was taken. The outcome of a taken request
  // arrives in OnJoinRoom, and a failure code there is reported, not retried.
  const bool taken = VChatManager::GetInstance()->JoinRoom(
      kVideoMode, room, std::string(), false, session,
      BindToChannel([this, join](int code, int64_t channelId, const std::string& json) {
        OnJoinRoom(join, code, channelId, json);
      }));
  if (taken) return;

  bool giveUp = false;
  ChatJoinCallback onJoined;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The lock was free during the request, so a newer JoinChannel may have reset the count;
    // counting this refusal would cost the newer join a retry.
    if (join != join_) return;
    // Tested before the increment: refusals 1 to 6 raise the count from 0 to 6 and each schedule a
    // retry, and the seventh finds 6 and gives up, at least 12 s (6 x 2000 ms) after the first
    // request.
    if (joinRetries_ >= kMaxJoinRetries) {
      giveUp = true;
      onJoined = onJoined_;
    } else {
      ++joinRetries_;
    }
  }
  if (giveUp) {
    LOG_WAR(L"NimChatChannel::JoinRoom {0} refused, no retry left") << room;
    if (onJoined) onJoined(-1, room, 0, std::string());
    return;
  }
  LOG_WAR(L"NimChatChannel::JoinRoom {0} refused, retry in 2 s") << room;
  VChatManager::GetInstance()->EndChat(session);
  PostDelayedTask(kThreadUiHelper, BindToChannel([this, join] { JoinRoom(join); }),
                  nbase::TimeDelta::FromMilliseconds(kJoinRetryDelayMs));
}

void NimChatChannel::OnJoinRoom(uint64_t join, int32_t code, int64_t channelId,
                                const std::string& json) {
  std::string room;
  ChatJoinCallback onJoined = CallbackOf(join, &room);
  if (code == kRoomOk) {
    SetChannelId(std::to_string(static_cast<long long>(channelId)));
  } else {
    LOG_WAR(L"NimChatChannel::OnJoinRoom {0} failed: {1}") << room << code;
  }
  // The uid is reported as 0 even on success, so it cannot be used to identify the NIM user.
  if (onJoined) onJoined(code, room, 0, json);
}

bool NimChatChannel::Prepare() { return true; }

void NimChatChannel::LeaveChannel() { VChatManager::GetInstance()->EndChat(GetSessionId()); }

void NimChatChannel::OpenDevices(int32_t, std::string speakerId, std::string microphoneId) {
  VChatManager* manager = VChatManager::GetInstance();
  manager->SetVoipMode(kVideoMode);
  // The flag picks the side: true is the microphone, false the speaker, as in SetMicVolume and
  // SetSpeakerVolume.
  manager->SetAudioVolume(kFullVolume, true);
  manager->SetAudioVolume(kFullVolume, false);
  // An empty id is allowed here and for the microphone: StartOwnDevice then looks up the default
  // device.
  SetSpeakerDevice(speakerId);
  SetMicDevice(microphoneId);
}

// Recording requests have no effect on this channel, and GetRecordingKey accordingly returns an
// empty key.
void NimChatChannel::StartRecording(std::string) {}

void NimChatChannel::StopRecording() {}

void NimChatChannel::SetSpeakerVolume(int32_t volume) {
  VChatManager::GetInstance()->SetAudioInputAutoVolume(false);
  // Only the low byte is passed on: 200 stays 200, but 256 would arrive as 0, so callers must keep
  // to 0-255.
  VChatManager::GetInstance()->SetAudioVolume(static_cast<uint8_t>(volume & 0xff), false);
}

void NimChatChannel::SetMicVolume(int32_t volume) {
  VChatManager::GetInstance()->SetAudioInputAutoVolume(false);
  VChatManager::GetInstance()->SetAudioVolume(static_cast<uint8_t>(volume & 0xff), true);
}

int32_t NimChatChannel::GetSpeakerVolume() {
  return VChatManager::GetInstance()->GetAudioVolume(false) & 0xff;
}

int32_t NimChatChannel::GetMicVolume() {
  return VChatManager::GetInstance()->GetAudioVolume(true) & 0xff;
}

void NimChatChannel::CloseSpeaker() { EndOwnDevice(nim_comp::kDeviceCallSpeaker); }

void NimChatChannel::CloseMicrophone() { EndOwnDevice(nim_comp::kDeviceMicrophone); }

void NimChatChannel::CloseCamera() { EndOwnDevice(nim_comp::kDeviceCamera); }

void NimChatChannel::SetSpeakerDevice(std::string deviceId) {
  // The device check's playback goes too: the call's speaker takes the device over.
  VChatManager::GetInstance()->EndDevice(nim_comp::kDeviceSpeaker, nim_comp::kOwnerDeviceCheck,
                                         false);
  // The hold on the old device ends before the new one starts, so changing speakers does not leave
  // the channel holding both.
  EndOwnDevice(nim_comp::kDeviceCallSpeaker);
  StartOwnDevice(nim_comp::kDeviceCallSpeaker, std::move(deviceId));
}

void NimChatChannel::SetMicDevice(std::string deviceId) {
  EndOwnDevice(nim_comp::kDeviceMicrophone);
  StartOwnDevice(nim_comp::kDeviceMicrophone, std::move(deviceId));
}

void NimChatChannel::CloseVideo(WId, uint32_t) { EndOwnDevice(nim_comp::kDeviceCamera); }

// The camera id is not used; ShowLocalVideo picks the default camera.
void NimChatChannel::OpenCamera(WId window, std::string) { ShowLocalVideo(window); }

bool NimChatChannel::ShowLocalVideo(WId window) {
  SetNativeWindowVisible(window, false);
  // The hold is dropped before the lookup, so when no default camera is found and false is
  // returned, the channel holds no camera.
  EndOwnDevice(nim_comp::kDeviceCamera);
  int index = 0;
  std::string path;
  if (!VChatManager::GetInstance()->GetDefaultDevice(index, path, nim_comp::kDeviceCamera))
    return false;
  VChatManager::GetInstance()->StartDevice(nim_comp::kDeviceCamera, path,
                                           nim_comp::kOwnerLessonChannel);
  return true;
}

void NimChatChannel::ShowRemoteVideo(WId window, uint32_t) {
  SetNativeWindowVisible(window, false);
}

// Roles have no effect here; 0 is returned whatever role or key is given.
int32_t NimChatChannel::SetClientRole(int32_t, const char*) { return 0; }

std::string NimChatChannel::GetRecordingKey() { return std::string(); }

int32_t NimChatChannel::GetType() { return kChatChannelNim; }
