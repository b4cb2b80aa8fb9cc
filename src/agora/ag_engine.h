#pragma once

#include <qwindowdefs.h>

#include <cstdint>
#include <string>

#include "sdk/agora/agora_rtc_sdk.h"

// The program's one entry to the RTC engine. Instance creates the process's engine (and,
// given an application id, the event handler, and initializes the engine with both);
// Release ends all three. Operations work on the process's engine and report failure
// when there is none; switches go to the engine as JSON parameter texts. Video is drawn
// into native windows (a QWidget's winId()); 0 is no window. No lock: callers keep to one
// thread at a time.
class AGEngine {
 public:
  // The wrapper, creating it and the engine when missing; a non-empty id also creates the
  // handler when missing and initializes the engine (again, when it already was).
  static AGEngine* Instance(std::string app_id);
  // Releases the engine (no event reaches the handler afterwards), frees the wrapper and
  // the handler.
  static void Release();

  bool EnableVideo(bool on);
  // Local capture, rendering and sending together.
  bool EnableLocalVideo(bool on);
  // 0 communication, 1 live broadcasting; nothing without an engine.
  void SetChannelProfile(int profile);
  // 1 broadcaster, 2 audience; nothing without an engine.
  void SetClientRole(int role, std::string permission_key);
  // Joins with the texts as UTF-8; the outcome comes as the join-success event.
  bool JoinChannel(const std::wstring& key, const std::wstring& channel, uint32_t uid);
  // Stops the local preview, then leaves.
  bool LeaveChannel();
  // show: the local video in `window` (never mirrored), unmuted, then the preview; else
  // the local video muted and the preview stopped. The result is the last engine call's.
  bool ShowLocalVideo(WId window, bool show, bool dual_stream);
  bool SetupRemoteVideo(WId window, uint32_t uid);
  bool MuteLocalVideo(bool mute);
  bool MuteLocalAudio(bool mute);
  void EnableDualStream(bool on);
  bool SetLocalVideoMirror(bool on);
  // The SDK's log file: `path` when something stands there, else "AgoraSDK.log" in the
  // program's folder.
  bool SetLogFile(const std::wstring& path);
  // The SDK's result; -7 without an engine or parameter interface.
  int StartRecordingService(std::string recording_key);
  int StopRecordingService(std::string recording_key);

  bool IsVideoEnabled() const { return video_enabled_; }
  bool IsLocalAudioMuted() const { return local_audio_muted_; }
  bool IsLocalVideoMuted() const { return local_video_muted_; }
  // The window the local video was last shown in; 0 once hidden.
  WId LocalVideoWindow() const { return local_window_; }
  // The channel of the last successful join (a leave keeps it).
  std::wstring GetChannelName() const { return channel_name_; }

 private:
  AGEngine() = default;

  // 0 default, 1 forced, 2 disabled; -2 (nothing sent) for any other value.
  int SetLocalVideoMirrorMode(int mode);

  std::wstring channel_name_;
  bool video_enabled_ = false;
  bool local_audio_muted_ = false;
  bool local_video_muted_ = false;
  WId local_window_ = 0;
};

// The process's engine, created (not initialized) when there is none; null when the SDK
// cannot create one.
agora::rtc::IRtcEngine* GetRtcEngine();
