/*
 * Declares the hub between lesson code and the RTC engine. Callers register for the events they
 * need before they issue commands: an event that fires with no observer is lost, since the tables
 * keep no past events. A command's return value is the engine wrapper's immediate answer, while a
 * later outcome such as a completed join comes through the observers. Events enter by the Notify
 * methods, which the free functions at the end call on the single instance.
 */
#pragma once

#include <cstdint>
#include <string>

#include "agora/ag_observer_table.h"

class AGEngine;

// The lesson's way to the RTC engine's media channel: commands forwarded to AGEngine (the
// hub never initializes the engine: its app id stays empty unless set), and one observer
// table per engine event, notified on task thread 3. Filters nothing: an observer that
// cares about one channel compares the event's channel name itself.
class AGVchatManager : public AgObserverManager {
 public:
  using JoinCallback = std::function<void(std::string channel, uint32_t uid, int32_t elapsed)>;
  using ErrorCallback = std::function<void(int32_t code, std::string message)>;
  using UserJoinedCallback = std::function<void(uint32_t uid, int32_t elapsed)>;
  using UserOfflineCallback = std::function<void(uint32_t uid)>;
  using EventCallback = std::function<void()>;
  using AudioQualityCallback =
      std::function<void(uint32_t uid, int32_t quality, int32_t delay, int32_t lost)>;
  using NetworkQualityCallback = std::function<void(uint32_t uid, int32_t tx, int32_t rx)>;

  static AGVchatManager* GetInstance();

  bool EnableLocalVideo(bool enable);
  bool JoinChannel(const std::wstring& key, const std::wstring& channel, uint32_t uid);
  bool LeaveChannel();
  int StartRecordingService(std::string recording_key);
  int StopRecordingService(std::string recording_key);
  bool EnableVideo(bool enable);
  bool MuteLocalAudio(bool mute);
  bool MuteLocalVideo(bool mute);
  bool IsLocalAudioMuted();
  bool IsLocalVideoMuted();
  void SetChannelProfile(int profile);
  void SetClientRole(int role, std::string permission_key);
  bool SetLogFile(const std::wstring& path);
  // Each command hands the stored id to AGEngine::Instance, so set it before the first command
  // that should carry it.
  void SetAppId(std::string app_id);
  std::string GetAppId();

  // Keep the returned closure to end the registration: dropping it does not remove the observer.
  // Registering one callback twice makes two entries, and each has to be removed by its own
  // closure.
  AgUnregisterCallback RegJoinChannelSuccessCb(const JoinCallback& callback);
  AgUnregisterCallback RegRejoinChannelSuccessCb(const JoinCallback& callback);
  AgUnregisterCallback RegErrorCb(const ErrorCallback& callback);
  AgUnregisterCallback RegUserJoinedCb(const UserJoinedCallback& callback);
  AgUnregisterCallback RegUserOfflineCb(const UserOfflineCallback& callback);
  AgUnregisterCallback RegConnectionLostCb(const EventCallback& callback);
  AgUnregisterCallback RegLeaveChannelCb(const EventCallback& callback);
  AgUnregisterCallback RegAudioQualityCb(const AudioQualityCallback& callback);
  AgUnregisterCallback RegNetworkQualityCb(const NetworkQualityCallback& callback);

  // Task thread 3 only.
  void NotifyJoinChannelSuccess(std::string channel, uint32_t uid, int32_t elapsed);
  void NotifyRejoinChannelSuccess(std::string channel, uint32_t uid, int32_t elapsed);
  void NotifyError(int32_t code, std::string message);
  void NotifyUserJoined(uint32_t uid, int32_t elapsed);
  void NotifyUserOffline(uint32_t uid);
  void NotifyConnectionLost();
  void NotifyLeaveChannel();
  // delay and lost reach the observers zero-extended.
  void NotifyAudioQuality(uint32_t uid, int32_t quality, uint16_t delay, uint16_t lost);
  void NotifyNetworkQuality(uint32_t uid, int32_t tx, int32_t rx);

 private:
  AGVchatManager() = default;

  // Fetched at each command and not kept in a field: AgoraDeviceManager releases the engine
  // wrapper when the mode changes, and a stored pointer could outlast it.
  AGEngine* Engine();

  // Guards app_id_ alone; each table locks itself.
  std::mutex app_id_mutex_;
  std::string app_id_;
  AgObserverTable<std::string, uint32_t, int32_t> join_channel_success_;
  // Same arguments as a first join but a separate table, so an observer that must react to both
  // registers with both.
  AgObserverTable<std::string, uint32_t, int32_t> rejoin_channel_success_;
  AgObserverTable<int32_t, std::string> error_;
  AgObserverTable<uint32_t, int32_t> user_joined_;
  AgObserverTable<uint32_t> user_offline_;
  AgObserverTable<> connection_lost_;
  AgObserverTable<> leave_channel_;
  // The type list must equal the callback's parameter list: Register deduces it from both, so a
  // uint16_t here would not compile against the int32_t in AudioQualityCallback.
  AgObserverTable<uint32_t, int32_t, int32_t, int32_t> audio_quality_;
  AgObserverTable<uint32_t, int32_t, int32_t> network_quality_;
};

// The thread-3 ends of the engine's events.
void OnAgoraJoinChannelSuccess(std::string channel, uint32_t uid, int32_t elapsed);
void OnAgoraRejoinChannelSuccess(std::string channel, uint32_t uid, int32_t elapsed);
void OnAgoraError(int32_t code, std::string message);
void OnAgoraUserJoined(uint32_t uid, int32_t elapsed);
void OnAgoraUserOffline(uint32_t uid);
void OnAgoraConnectionLost();
void OnAgoraLeaveChannel();
void OnAgoraAudioQuality(uint32_t uid, int32_t quality, uint16_t delay, uint16_t lost);
void OnAgoraNetworkQuality(uint32_t uid, int32_t tx, int32_t rx);
