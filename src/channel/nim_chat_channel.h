#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "channel/base_chat_channel.h"

// The chat channel of kind 0: the lesson's audio and video in a multi-party NIM
// video-chat room. The caller creates the room, then every side joins it; a join request
// the service refuses at once is retried every 2 s (task thread 3, the replaceable
// clock), six times per JoinChannel, then reported as -1. Every room result is reported:
// 200 joined, any other code as the service gave it. It selects, starts and ends the NIM
// devices under its own owner bit, and renders no video: the windows it is given are
// hidden.
class NimChatChannel : public BaseChatChannel {
 public:
  explicit NimChatChannel(int32_t callerFlag);
  ~NimChatChannel() override;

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

  // Retries after the first request that the service refuses at once.
  static constexpr int32_t kMaxJoinRetries = 6;

 private:
  // One join request of the join numbered `join`; a retry of an older join does nothing.
  void JoinRoom(uint64_t join);
  void OnCreateRoom(uint64_t join, int32_t code, const std::string& json);
  void OnJoinRoom(uint64_t join, int32_t code, int64_t channelId, const std::string& json);
  // The callback of `join` when it is still the latest join; empty otherwise.
  ChatJoinCallback CallbackOf(uint64_t join, std::string* roomName);

  std::mutex mutex_;
  ChatJoinCallback onJoined_;
  std::string roomName_;
  int32_t joinRetries_ = 0;
  uint64_t join_ = 0;
};
