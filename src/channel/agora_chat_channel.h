#pragma once

#include <functional>
#include <mutex>
#include <string>

#include "channel/base_chat_channel.h"

class AgoraDeviceHolder;

// The chat channel of kind 1: the lesson's audio and video in a channel of the Agora RTC
// engine. Joins and leaves the media channel, runs the server-side recording, selects and
// releases the devices and puts the local preview and the remote video into windows.
// Join failures are not observed: onJoined is called with 200 only, on every join
// success of the engine while the observer is registered; time-outs are the callers'.
//
// The device lists belong to AgoraDeviceManager, which may replace them; the channel
// reads the manager's current lists from OpenDevices on, never a pointer of its own.
class AgoraChatChannel : public BaseChatChannel {
 public:
  explicit AgoraChatChannel(int32_t callerFlag);
  ~AgoraChatChannel() override;

  bool JoinChannel(ChatJoinCallback onJoined, int64_t uid, std::string channelName,
                   std::string key) override;
  bool Prepare() override;
  void LeaveChannel() override;
  void OpenDevices(int32_t mode, std::string speakerId, std::string microphoneId) override;
  void StartRecording(std::string recordingKey) override;
  void StopRecording() override;
  void SetSpeakerVolume(int32_t volume) override;
  void SetMicVolume(int32_t volume) override;
  int32_t GetSpeakerVolume() override;
  int32_t GetMicVolume() override;
  void CloseSpeaker() override;
  void CloseMicrophone() override;
  void CloseCamera() override;
  void SetSpeakerDevice(std::string deviceId) override;
  void SetMicDevice(std::string deviceId) override;
  void CloseVideo(WId remoteWindow, uint32_t remoteUid) override;
  void OpenCamera(WId window, std::string cameraId) override;
  bool ShowLocalVideo(WId window) override;
  void ShowRemoteVideo(WId window, uint32_t remoteUid) override;
  int32_t SetClientRole(int32_t role, const char* permissionKey) override;
  std::string GetRecordingKey() override;
  int32_t GetType() override;

 protected:
  void OnReleased() override;

 private:
  void OnJoinMediaChannelSuccess(const std::string& channel, uint32_t uid);
  // The manager's lists once OpenDevices found them; null before.
  AgoraDeviceHolder* Devices() const;

  mutable std::mutex mutex_;
  ChatJoinCallback onJoined_;
  std::string cameraId_;
  std::string recordingKey_;
  bool devicesOpened_ = false;
  std::function<void()> unregisterJoinSuccess_;
};
