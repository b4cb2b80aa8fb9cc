#pragma once

#include <qwindowdefs.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>

#include "base/weak_callback.h"
#include "channel/channel_bound_callback.h"

// (code, channel name, uid, extra): 200 joined, -1 failed; a NIM room creation that
// fails passes the service's own code. extra is the SDK's JSON text for NIM, empty for
// Agora.
using ChatJoinCallback =
    std::function<void(int32_t code, std::string channelName, uint32_t uid, std::string extra)>;

// The lesson's audio/video channel; it owns the local devices while the lesson runs.
// Video is rendered into the native window of a Qt widget (its WId). Owned by
// LessonChannelHolder by std::shared_ptr, like the data channel: once released, late
// service results are dropped.
class BaseChatChannel : public nbase::SupportWeakCallback,
                        public std::enable_shared_from_this<BaseChatChannel> {
 public:
  explicit BaseChatChannel(int32_t callerFlag);
  ~BaseChatChannel() override;

  // Keeps onJoined, remembers the channel name as the channel id and joins.
  virtual bool JoinChannel(ChatJoinCallback onJoined, int64_t uid, std::string channelName,
                           std::string key) = 0;
  virtual bool Prepare() = 0;
  virtual void LeaveChannel() = 0;
  // mode: 1 one-to-one lesson, 2 classroom.
  virtual void OpenDevices(int32_t mode, std::string speakerId, std::string microphoneId) = 0;
  virtual void StartRecording(std::string recordingKey) = 0;
  virtual void StopRecording() = 0;
  virtual void SetSpeakerVolume(int32_t volume) = 0;
  virtual void SetMicVolume(int32_t volume) = 0;
  virtual int32_t GetSpeakerVolume() = 0;
  virtual int32_t GetMicVolume() = 0;
  virtual void CloseSpeaker() = 0;
  virtual void CloseMicrophone() = 0;
  virtual void CloseCamera() = 0;
  virtual void SetSpeakerDevice(std::string deviceId) = 0;
  virtual void SetMicDevice(std::string deviceId) = 0;
  virtual void CloseVideo(WId remoteWindow, uint32_t remoteUid) = 0;
  virtual void OpenCamera(WId window, std::string cameraId) = 0;
  // False when there is no camera.
  virtual bool ShowLocalVideo(WId window) = 0;
  virtual void ShowRemoteVideo(WId window, uint32_t remoteUid) = 0;
  virtual int32_t SetClientRole(int32_t role, const char* permissionKey) = 0;
  virtual std::string GetRecordingKey() = 0;
  virtual int32_t GetType() = 0;

  // The channel name given to JoinChannel; the NIM kind replaces it by the room's
  // channel id once joined.
  std::string GetChannelId() const;
  void SetChannelId(std::string id);
  // The video-chat session id the NIM kind sends; never written by the channels.
  std::string GetSessionId() const;
  void SetSessionId(std::string id);

  void MarkReleased();
  bool IsReleased() const { return released_.load(std::memory_order_acquire); }

  const int32_t isCaller;

 protected:
  template <typename F>
  ChannelBoundCallback<BaseChatChannel, std::decay_t<F>> BindToChannel(F&& f) {
    return ChannelBoundCallback<BaseChatChannel, std::decay_t<F>>(weak_from_this(),
                                                                  std::forward<F>(f));
  }

  // Called once by MarkReleased, for a kind that must stop work of its own.
  virtual void OnReleased();

 private:
  mutable std::mutex idMutex_;
  std::string channelId_;
  std::string sessionId_;
  std::atomic<bool> released_{false};
};
