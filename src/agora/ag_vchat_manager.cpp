/*
 * Joins the lesson code to the RTC engine in both directions. A command fetches the engine wrapper
 * through Engine at each call and, where it has a result, returns the wrapper's own. An event
 * arrives at one of the OnAgora functions, goes through the hub's matching Notify method and from
 * there to the observers in that event's table, all within the one call. The hub itself keeps only
 * the application id and the tables, so mute state has to be asked of the engine.
 */
#include "agora/ag_vchat_manager.h"

#include "agora/ag_engine.h"

namespace {

AGVchatManager* Hub() { return AGVchatManager::GetInstance(); }

}  // namespace

// Built at the first call, and only once even if several threads make it together; destroyed with
// the other statics at exit.
AGVchatManager* AGVchatManager::GetInstance() {
  static AGVchatManager instance;
  return &instance;
}

// GetAppId returns a copy and has let go of its mutex before AGEngine is entered, so that lock is
// not held during engine work. Reading the id afresh means that one set later goes along with the
// next command.
AGEngine* AGVchatManager::Engine() { return AGEngine::Instance(GetAppId()); }

bool AGVchatManager::EnableLocalVideo(bool enable) { return Engine()->EnableLocalVideo(enable); }
bool AGVchatManager::JoinChannel(const std::wstring& key, const std::wstring& channel,
                                 uint32_t uid) {
  return Engine()->JoinChannel(key, channel, uid);
}
bool AGVchatManager::LeaveChannel() { return Engine()->LeaveChannel(); }
int AGVchatManager::StartRecordingService(std::string recording_key) {
  return Engine()->StartRecordingService(std::move(recording_key));
}
int AGVchatManager::StopRecordingService(std::string recording_key) {
  return Engine()->StopRecordingService(std::move(recording_key));
}
bool AGVchatManager::EnableVideo(bool enable) { return Engine()->EnableVideo(enable); }
bool AGVchatManager::MuteLocalAudio(bool mute) { return Engine()->MuteLocalAudio(mute); }
bool AGVchatManager::MuteLocalVideo(bool mute) { return Engine()->MuteLocalVideo(mute); }
bool AGVchatManager::IsLocalAudioMuted() { return Engine()->IsLocalAudioMuted(); }
bool AGVchatManager::IsLocalVideoMuted() { return Engine()->IsLocalVideoMuted(); }
void AGVchatManager::SetChannelProfile(int profile) { Engine()->SetChannelProfile(profile); }
void AGVchatManager::SetClientRole(int role, std::string permission_key) {
  Engine()->SetClientRole(role, std::move(permission_key));
}
bool AGVchatManager::SetLogFile(const std::wstring& path) { return Engine()->SetLogFile(path); }

void AGVchatManager::SetAppId(std::string app_id) {
  std::lock_guard<std::mutex> lock(app_id_mutex_);
  app_id_ = std::move(app_id);
}

// Returned by value: the copy is made before the guard unlocks, so a SetAppId on another thread
// cannot change the caller's string.
std::string AGVchatManager::GetAppId() {
  std::lock_guard<std::mutex> lock(app_id_mutex_);
  return app_id_;
}

// The table has its own mutex, so registering does not take app_id_mutex_ and does not wait for a
// command in progress.
AgUnregisterCallback AGVchatManager::RegJoinChannelSuccessCb(const JoinCallback& cb) {
  return Register(join_channel_success_, cb);
}
AgUnregisterCallback AGVchatManager::RegRejoinChannelSuccessCb(const JoinCallback& cb) {
  return Register(rejoin_channel_success_, cb);
}
AgUnregisterCallback AGVchatManager::RegErrorCb(const ErrorCallback& cb) {
  return Register(error_, cb);
}
AgUnregisterCallback AGVchatManager::RegUserJoinedCb(const UserJoinedCallback& cb) {
  return Register(user_joined_, cb);
}
AgUnregisterCallback AGVchatManager::RegUserOfflineCb(const UserOfflineCallback& cb) {
  return Register(user_offline_, cb);
}
// Connection loss and leaving use the same argument-free callback type, so a function registered
// for both cannot tell which one called it.
AgUnregisterCallback AGVchatManager::RegConnectionLostCb(const EventCallback& cb) {
  return Register(connection_lost_, cb);
}
AgUnregisterCallback AGVchatManager::RegLeaveChannelCb(const EventCallback& cb) {
  return Register(leave_channel_, cb);
}
AgUnregisterCallback AGVchatManager::RegAudioQualityCb(const AudioQualityCallback& cb) {
  return Register(audio_quality_, cb);
}
AgUnregisterCallback AGVchatManager::RegNetworkQualityCb(const NetworkQualityCallback& cb) {
  return Register(network_quality_, cb);
}

void AGVchatManager::NotifyJoinChannelSuccess(std::string channel, uint32_t uid,
                                              int32_t elapsed) {
  join_channel_success_.Notify(channel, uid, elapsed);
}
void AGVchatManager::NotifyRejoinChannelSuccess(std::string channel, uint32_t uid,
                                                int32_t elapsed) {
  rejoin_channel_success_.Notify(channel, uid, elapsed);
}
void AGVchatManager::NotifyError(int32_t code, std::string message) {
  error_.Notify(code, message);
}
void AGVchatManager::NotifyUserJoined(uint32_t uid, int32_t elapsed) {
  user_joined_.Notify(uid, elapsed);
}
void AGVchatManager::NotifyUserOffline(uint32_t uid) { user_offline_.Notify(uid); }
void AGVchatManager::NotifyConnectionLost() { connection_lost_.Notify(); }
void AGVchatManager::NotifyLeaveChannel() { leave_channel_.Notify(); }
// Widened from unsigned 16 bits, so a delay of 65535 arrives as 65535 and not as -1.
void AGVchatManager::NotifyAudioQuality(uint32_t uid, int32_t quality, uint16_t delay,
                                        uint16_t lost) {
  audio_quality_.Notify(uid, quality, static_cast<int32_t>(delay), static_cast<int32_t>(lost));
}
void AGVchatManager::NotifyNetworkQuality(uint32_t uid, int32_t tx, int32_t rx) {
  network_quality_.Notify(uid, tx, rx);
}

// Switches no thread itself: the caller must already be on task thread 3, and the observers have
// run by the time it returns. The same holds for the other OnAgora functions below.
void OnAgoraJoinChannelSuccess(std::string channel, uint32_t uid, int32_t elapsed) {
  Hub()->NotifyJoinChannelSuccess(std::move(channel), uid, elapsed);
}
void OnAgoraRejoinChannelSuccess(std::string channel, uint32_t uid, int32_t elapsed) {
  Hub()->NotifyRejoinChannelSuccess(std::move(channel), uid, elapsed);
}
void OnAgoraError(int32_t code, std::string message) {
  Hub()->NotifyError(code, std::move(message));
}
void OnAgoraUserJoined(uint32_t uid, int32_t elapsed) { Hub()->NotifyUserJoined(uid, elapsed); }
void OnAgoraUserOffline(uint32_t uid) { Hub()->NotifyUserOffline(uid); }
void OnAgoraConnectionLost() { Hub()->NotifyConnectionLost(); }
void OnAgoraLeaveChannel() { Hub()->NotifyLeaveChannel(); }
void OnAgoraAudioQuality(uint32_t uid, int32_t quality, uint16_t delay, uint16_t lost) {
  Hub()->NotifyAudioQuality(uid, quality, delay, lost);
}
void OnAgoraNetworkQuality(uint32_t uid, int32_t tx, int32_t rx) {
  Hub()->NotifyNetworkQuality(uid, tx, rx);
}
