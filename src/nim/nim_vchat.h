#pragma once

// The SDK's audio and video calls: the call module, calls, devices, media data, audio
// and video settings, rooms, recording and live-stream URL. The caller's C callbacks
// (call events, devices, media data) go to the SDK unchanged and run on its threads;
// results with a std::function (rooms, black list, stream URL, recording) reach the
// caller on task thread 3.

#include <cstdint>
#include <functional>
#include <string>

#include "nim/nim_sdk_instance.h"

class NimVChat {
 public:
  // (code, channel id, text).
  using Opt2Callback = std::function<void(int, int64_t, const std::string&)>;
  // (ok, code, text).
  using OptCallback = std::function<void(bool, int, const std::string&)>;
  // (ok, code, file, time).
  using Mp4OptCallback = std::function<void(bool, int, const std::string&, int64_t)>;

  // Operations with a result give false (0) when the export is missing.
  static bool Init(const std::string& json_extension);
  static void Cleanup();
  static void SetCbFunc(nim_vchat_cb_func cb);
  static bool Start(int mode, const std::string& apns_text, const std::string& custom_info,
                    const std::string& json_extension);
  static bool CalleeAck(uint64_t channel_id, bool accept, const std::string& json_extension);
  static bool Control(uint64_t channel_id, int type);
  static void End(const std::string& json_extension);
  static bool SetTalkingMode(int mode, const std::string& json_extension);
  static void SetViewerMode(bool viewer);
  static bool GetViewerMode();
  static void SetMemberInBlacklist(const std::string& uid, bool add, bool audio,
                                   const std::string& json_extension, const OptCallback& cb);

  static void EnumDeviceDevpath(nim::NIMDeviceType type,
                                nim_vchat_enum_device_devpath_sync_cb_func cb);
  // The size goes as {"height":h,"width":w} when width x height is above 0, else "".
  static void StartDevice(nim::NIMDeviceType type, const std::string& device_path, uint32_t fps,
                          int width, int height, nim_vchat_start_device_cb_func cb);
  static void EndDevice(nim::NIMDeviceType type);
  static void AddDeviceStatusCb(nim::NIMDeviceType type, nim_vchat_device_status_cb_func cb);
  static void RemoveDeviceStatusCb(nim::NIMDeviceType type);
  // The size text StartDevice passes.
  static std::string DeviceSizeJson(int width, int height);

  static void SetVideoDataCb(bool capture, nim_vchat_video_data_cb_func cb);
  static void SetAudioDataCb(bool capture, nim_vchat_audio_data_cb_func cb);
  static bool CustomVideoData(uint64_t time, const char* data, uint32_t size, uint32_t width,
                              uint32_t height, const char* json_extension);
  static void SetAudioVolumn(unsigned char volumn, bool capture);
  static unsigned char GetAudioVolumn(bool capture);
  static void SetAudioMute(bool mute);
  static bool AudioMuteEnabled();
  static void SetAudioInputAutoVolumn(bool auto_volumn);
  static bool GetAudioInputAutoVolumn();
  static void SetAudioProcessInfo(bool aec, bool ns, bool vad);

  static void SetFrameRate(int frame_rate);
  static void SetVideoBitrate(int bitrate);
  static void SetVideoQuality(int quality);
  static void SetCustomData(bool custom_audio, bool custom_video);
  static void SetRotateRemoteVideo(bool rotate);
  static bool RotateRemoteVideoEnabled();

  static void CreateRoom(const std::string& room_name, const std::string& custom_info,
                         const std::string& json_extension, const Opt2Callback& cb);
  static bool JoinRoom(int mode, const std::string& room_name, const std::string& json_extension,
                       const Opt2Callback& cb);
  static void StartRecord(const std::string& path, const Mp4OptCallback& cb);
  static void StopRecord(const Mp4OptCallback& cb);
  static void UpdateRtmpUrl(const std::string& rtmp_url, const OptCallback& cb);

  // Callbacks of the SDK.
  static void RoomOperationCallbackWrapper(int code, int64_t channel_id, const char* json,
                                           const void* user_data);
  static void OperationResultCallbackWrapper(bool ret, int code, const char* json,
                                             const void* user_data);
  static void RecordCallbackWrapper(bool ret, int code, const char* file, int64_t time,
                                    const char* json, const void* user_data);
};
