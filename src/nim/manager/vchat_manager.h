#pragma once

// The program's one entry to the IM SDK's audio and video chat: room and call commands,
// devices shared by several owners, volumes and modes, the SDK's call events, the
// microphone level of captured audio, and the cache of the newest video frames.
//
// Threads: call events and device-status reports reach OnVChatEvent and
// RemoveDeviceStatusCb on task thread 3; captured audio reaches OnAudioData on the SDK's
// audio thread, where the audio-level observer runs; video frames are stored on the
// SDK's video threads and read by the views through frame_cache(). Device enumeration
// answers on the caller's thread. The manager keeps no call: its users keep channel and
// session ids.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/weak_callback.h"
#include "nim/manager/audio_sample_cache.h"
#include "nim/manager/video_frame_cache.h"
#include "nim/nim_vchat.h"

namespace nim_comp {

struct VChatDeviceEntry {
  std::string path;  // the SDK's identifier, given back to start the device
  std::string name;  // display name
};

// Device types of the SDK the program uses; type 2 shares the path slot of type 1.
enum VChatDeviceType { kDeviceMicrophone = 0, kDeviceSpeaker = 1, kDeviceCallSpeaker = 2,
                       kDeviceCamera = 3 };
// Owner bits of StartDevice and EndDevice.
enum VChatDeviceOwner : uint32_t { kOwnerDeviceCheck = 2, kOwnerLessonChannel = 4 };

class VChatManager : public nbase::SupportWeakCallback {
 public:
  using Event7Observer = std::function<void(int code)>;
  using MemberObserver = std::function<void(const std::string& uid, bool code_is_zero)>;
  using VolumeObserver =
      std::function<void(int own_level, const std::map<std::string, int>& levels)>;
  using AudioLevelObserver = std::function<void(int level)>;
  using RoomCallback = NimVChat::Opt2Callback;

  static constexpr int kDeviceTypes = 4;
  static constexpr uint32_t kDeviceFrameRate = 50;

  static VChatManager* GetInstance();
  ~VChatManager() override;

  // ---- rooms and calls ----
  void CreateRoom(const std::string& room_name, const std::string& custom_info,
                  const RoomCallback& cb);
  bool JoinRoom(int mode, const std::string& room_name, const std::string& rtmp_url,
                bool bypass_rtmp, const std::string& session_id, const RoomCallback& cb);
  bool StartChat(int mode, const std::string& uid, const std::string& session_id);
  bool VChatCalleeAck(int64_t channel_id, bool accept, const std::string& session_id);
  void VChatControl(int64_t channel_id, int type);
  void EndChat(const std::string& session_id);

  // The extension texts of the commands above: compact, keys sorted, one line feed.
  static std::string JoinRoomJson(const std::string& rtmp_url, bool bypass_rtmp,
                                  const std::string& session_id);
  static std::string StartChatJson(const std::string& uid, const std::string& session_id);
  static std::string CalleeAckJson(bool accept, const std::string& session_id);
  static std::string EndChatJson(const std::string& session_id);

  // ---- media settings ----
  bool SetVoipMode(int mode);
  void SetAudioVolume(uint8_t volume, bool capture);
  uint8_t GetAudioVolume(bool capture);
  void SetAudioInputAutoVolume(bool on);
  void SetAudioMute(bool mute);
  bool AudioMuteEnabled();
  void SetViewerMode(bool viewer);
  bool GetViewerMode();
  void SetMemberInBlacklist(const std::string& uid, bool add, bool audio,
                            const NimVChat::OptCallback& cb);

  // ---- devices (types 0..3; others are ignored) ----
  std::vector<VChatDeviceEntry> GetDeviceList(int type);
  bool GetDefaultDevice(int& index, std::string& path, int type);
  void SetDevicePath(int type, const std::string& path);
  void StartDevice(int type, std::string path, uint32_t owner);
  void EndDevice(int type, uint32_t owners, bool force);
  uint32_t OwnerMask(int type) const;

  // ---- observers ----
  void SetAudioDataCb(AudioLevelObserver observer);
  void SetVChatCallbacks(Event7Observer event7, MemberObserver member, VolumeObserver volume);

  // ---- entry points of the SDK's callbacks ----
  void OnVChatEvent(int type, int64_t channel_id, int code, const std::string& json);
  void OnAudioData(uint64_t time, const char* data, uint32_t size, const char* json,
                   const void* user_data);
  // The level of 16-bit little-endian PCM: trunc(20 log10(mean |sample| + 1)); 0 for a
  // block without a whole sample.
  static int CalcAudioLevel(const char* data, uint32_t size);
  void RemoveDeviceStatusCb(int type, unsigned status, const std::string& path);
  void OnEnumDevices(bool ok, int type, const std::string& json);

  VideoFrameCache& frame_cache() { return frame_cache_; }
  AudioSampleCache& sample_cache() { return sample_cache_; }

 private:
  VChatManager();
  static bool ValidType(int type) { return type >= 0 && type < kDeviceTypes; }
  // Type 2 (the call's speaker) keeps its path in the slot of type 1.
  static int PathSlot(int type) { return type == kDeviceCallSpeaker ? kDeviceSpeaker : type; }

  VideoFrameCache frame_cache_;
  AudioSampleCache sample_cache_;

  // Device lists and paths: the users' threads and the enumeration callback.
  mutable std::mutex device_mutex_;
  std::array<std::vector<VChatDeviceEntry>, kDeviceTypes> devices_;
  std::array<std::string, kDeviceTypes> paths_;
  // Read by the status handler on thread 3.
  std::array<std::atomic<uint32_t>, kDeviceTypes> owners_{};

  // Set from the UI thread, called on thread 3 (events) and the audio thread (level):
  // copied out under the lock, called without it.
  std::mutex observer_mutex_;
  Event7Observer event7_observer_;
  MemberObserver member_observer_;
  VolumeObserver volume_observer_;
  std::shared_ptr<const AudioLevelObserver> audio_level_observer_;
};

// The plain functions the SDK calls; each reaches the manager through GetInstance.
namespace VChatCallback {
void OnVChatEvent(int type, uint64_t channel_id, int code, const char* json,
                  const void* user_data);
void OnCaptureVideoData(uint64_t time, const char* data, unsigned int size, unsigned int width,
                        unsigned int height, const char* json, const void* user_data);
void OnRecVideoData(uint64_t time, const char* data, unsigned int size, unsigned int width,
                    unsigned int height, const char* json, const void* user_data);
void OnAudioData(uint64_t time, const char* data, unsigned int size, const char* json,
                 const void* user_data);
void OnDeviceStatus(int type, unsigned int status, const char* path, const char* json,
                    const void* user_data);
void OnStartDevice(int type, bool ok, const char* json, const void* user_data);
void OnEnumDevices(bool ok, int type, const char* json, const void* user_data);
}  // namespace VChatCallback

}  // namespace nim_comp
