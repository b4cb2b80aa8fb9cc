/*
 * Runs a lesson's audio and video through the shared Agora managers and keeps only its own state
 * here: the join callback, the function that removes its observer, the recording key and whether
 * devices were opened. JoinChannel registers an observer, leaves the engine's previous channel and
 * asks for the new one; success comes back through OnJoinMediaChannelSuccess. Volume and device
 * selection go through Devices(), which is null until OpenDevices has succeeded, so they have no
 * effect before that. State is copied or moved out under mutex_, and callbacks run after it is
 * unlocked.
 */
#include "channel/agora_chat_channel.h"

#include "agora/ag_vchat_manager.h"
#include "agora/agora_device_holder.h"
#include "agora/agora_device_manager.h"
#include "agora/agora_video.h"
#include "base/utf_util.h"
#include "channel/channel_kind.h"
#include "channel/native_window.h"
#include "common/log.h"

namespace {

constexpr int32_t kChatJoined = 200;

// Selects `id` when it names a listed device other than the current one; anything else
// (empty, current, unknown) changes nothing.
void SelectListedDevice(AgoraDevices* list, const std::string& id) {
  if (!list || list->GetDeviceCount() <= 0 || id.empty()) return;
  if (id == list->GetCurDeviceID()) return;
  // With devices a and b listed and a current, id b is selected on the second pass, while id c
  // runs off the end and a stays.
  for (int i = 0; i < list->GetDeviceCount(); ++i) {
    std::string name;
    std::string listed;
    if (list->GetDevice(i, name, listed) && listed == id) {
      list->SetCurDevice(UTF8ToUTF16(id));
      return;
    }
  }
}

}  // namespace

AgoraChatChannel::AgoraChatChannel(int32_t callerFlag) : BaseChatChannel(callerFlag) {}

AgoraChatChannel::~AgoraChatChannel() = default;

bool AgoraChatChannel::JoinChannel(ChatJoinCallback onJoined, int64_t uid,
                                   std::string channelName, std::string key) {
  // After release nothing is registered or joined, yet the result is true, so a caller cannot take
  // true as a sign that onJoined will come.
  if (IsReleased()) return true;
  SetChannelId(channelName);
  AGVchatManager* manager = AGVchatManager::GetInstance();
  // Registered ahead of the join request so that a quick success is not missed.
  auto unregister = manager->RegJoinChannelSuccessCb(
      BindToChannel([this](std::string channel, uint32_t joinedUid, int32_t) {
        OnJoinMediaChannelSuccess(channel, joinedUid);
      }));
  // The old unregister function is carried out of the lock and run afterwards. mutex_ is not
  // recursive, so code that came back into this object while it was held would deadlock.
  std::function<void()> previous;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    onJoined_ = std::move(onJoined);
    previous = std::move(unregisterJoinSuccess_);
    unregisterJoinSuccess_ = std::move(unregister);
  }
  // One observer per channel: a join success is reported once, to the latest callback.
  if (previous) previous();
  // The manager is shared, so whatever channel it is still in is left before the new join.
  manager->LeaveChannel();
  // Only the low 32 bits of the id are used: 4294967297 would join as 1.
  manager->JoinChannel(UTF8ToUTF16(key), UTF8ToUTF16(channelName),
                       static_cast<uint32_t>(uid & 0xffffffffu));
  return true;
}

void AgoraChatChannel::OnJoinMediaChannelSuccess(const std::string& channel, uint32_t uid) {
  ChatJoinCallback onJoined;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Copied so that the callback runs unlocked and may call methods of this channel that take
    // mutex_.
    onJoined = onJoined_;
  }
  if (!onJoined) return;
  CLOG_O2O(L"AgoraChatChannel::OnJoinMediaChannelSuccess ChannelId: {0},current userId {1}")
      << channel << uid;
  onJoined(kChatJoined, channel, uid, std::string());
}

bool AgoraChatChannel::Prepare() { return true; }

void AgoraChatChannel::LeaveChannel() {
  std::function<void()> unregister;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Copied, not moved, so a later JoinChannel or OnReleased runs the same function again; it has
    // to tolerate repeated calls.
    unregister = unregisterJoinSuccess_;
  }
  if (unregister) unregister();
  AGVchatManager::GetInstance()->LeaveChannel();
}

// Release removes the observer only; leaving the media channel is up to LeaveChannel.
void AgoraChatChannel::OnReleased() {
  std::function<void()> unregister;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    unregister = std::move(unregisterJoinSuccess_);
  }
  if (unregister) unregister();
}

// Callers check the speaker, mic or camera member as well, because a holder can exist without one
// of them.
AgoraDeviceHolder* AgoraChatChannel::Devices() const {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!devicesOpened_) return nullptr;
  }
  return AgoraDeviceManager::GetInstance()->GetDevices();
}

void AgoraChatChannel::OpenDevices(int32_t, std::string speakerId, std::string microphoneId) {
  if (!AgoraDeviceManager::GetInstance()->CreateDevices()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Must be set before the two selections below: they go through Devices(), which would still
    // return null and drop both ids.
    devicesOpened_ = true;
  }
  SetSpeakerDevice(speakerId);
  SetMicDevice(microphoneId);
}

void AgoraChatChannel::StartRecording(std::string recordingKey) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Kept because StopRecording takes no key and has to pass the one the recording was started
    // with.
    recordingKey_ = recordingKey;
  }
  AGVchatManager::GetInstance()->StartRecordingService(recordingKey);
}

void AgoraChatChannel::StopRecording() {
  AGVchatManager::GetInstance()->StopRecordingService(GetRecordingKey());
}

void AgoraChatChannel::SetSpeakerVolume(int32_t volume) {
  if (AgoraDeviceHolder* devices = Devices())
    if (devices->speaker) devices->speaker->SetVolume(volume);
}

void AgoraChatChannel::SetMicVolume(int32_t volume) {
  if (AgoraDeviceHolder* devices = Devices())
    if (devices->mic) devices->mic->SetVolume(volume);
}

int32_t AgoraChatChannel::GetSpeakerVolume() {
  AgoraDeviceHolder* devices = Devices();
  // 0 stands for a missing speaker as well as for a volume of zero.
  return devices && devices->speaker ? devices->speaker->GetVolume() : 0;
}

int32_t AgoraChatChannel::GetMicVolume() {
  AgoraDeviceHolder* devices = Devices();
  return devices && devices->mic ? devices->mic->GetVolume() : 0;
}

void AgoraChatChannel::CloseSpeaker() {
  if (AgoraDeviceHolder* devices = Devices())
    if (devices->speaker) devices->speaker->Close();
}

void AgoraChatChannel::CloseMicrophone() {
  if (AgoraDeviceHolder* devices = Devices())
    if (devices->mic) devices->mic->Close();
}

void AgoraChatChannel::CloseCamera() {
  AgoraDeviceHolder* devices = Devices();
  // Ends the local preview but does not close the camera list, which CloseVideo does.
  if (devices && devices->camera) ShowAgoraLocalVideo(0, false, false);
}

void AgoraChatChannel::SetSpeakerDevice(std::string deviceId) {
  AgoraDeviceHolder* devices = Devices();
  if (devices) SelectListedDevice(devices->speaker.get(), deviceId);
}

void AgoraChatChannel::SetMicDevice(std::string deviceId) {
  AgoraDeviceHolder* devices = Devices();
  if (devices) SelectListedDevice(devices->mic.get(), deviceId);
}

void AgoraChatChannel::CloseVideo(WId remoteWindow, uint32_t remoteUid) {
  AgoraDeviceHolder* devices = Devices();
  if (!devices || !devices->camera) return;
  // Both pictures are switched off before the camera is closed. Without a camera list the method
  // has already returned, and the remote picture is left as it is.
  ShowAgoraLocalVideo(0, false, false);
  ShowAgoraRemoteVideo(remoteWindow, remoteUid, false);
  devices->camera->Close();
}

void AgoraChatChannel::OpenCamera(WId window, std::string cameraId) {
  AgoraDeviceHolder* devices = Devices();
  // The id goes to the camera list without the check that SelectListedDevice makes. With an empty
  // id or no camera list the preview is still requested, with whatever camera is current.
  if (!cameraId.empty() && devices && devices->camera) {
    AGVchatManager::GetInstance()->EnableLocalVideo(true);
    devices->camera->SetCurDevice(UTF8ToUTF16(cameraId));
  }
  ShowAgoraLocalVideo(window, true, false);
}

bool AgoraChatChannel::ShowLocalVideo(WId window) {
  // The window becomes visible even when no camera is found and the method returns false.
  SetNativeWindowVisible(window, true);
  AgoraDeviceHolder* devices = Devices();
  if (!devices || !devices->camera || devices->camera->GetDeviceCount() <= 0) return false;
  const std::string cameraId = devices->camera->GetCurDeviceID();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    cameraId_ = cameraId;
  }
  devices->camera->SetCurDevice(UTF8ToUTF16(cameraId));
  ShowAgoraLocalVideo(window, true, false);
  return true;
}

void AgoraChatChannel::ShowRemoteVideo(WId window, uint32_t remoteUid) {
  SetNativeWindowVisible(window, true);
  AgoraDeviceHolder* devices = Devices();
  if (devices && devices->camera) ShowAgoraRemoteVideo(window, remoteUid, true);
}

int32_t AgoraChatChannel::SetClientRole(int32_t role, const char* permissionKey) {
  // Building a std::string from a null pointer is undefined, so null is passed on as an empty key.
  return AgoraDeviceManager::GetInstance()->SetClientRole(
      role, permissionKey ? std::string(permissionKey) : std::string());
}

std::string AgoraChatChannel::GetRecordingKey() {
  std::lock_guard<std::mutex> lock(mutex_);
  return recordingKey_;
}

int32_t AgoraChatChannel::GetType() { return kChatChannelAgora; }
