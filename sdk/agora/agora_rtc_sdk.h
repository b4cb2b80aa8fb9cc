#pragma once

// RTC engine: audio and video of a media channel, the devices it uses and their tests.
//
// agora_rtc_create_engine makes an engine that does nothing until initialize() gives it
// an event handler and an application id. Integer results are 0 on success, a negative
// RtcError otherwise. Events reach the handler on the engine's own thread, never inside a
// call; once release() has returned the handler is called no more. Calls may come from
// any thread. Texts are NUL-terminated UTF-8.

#include <stddef.h>
#include <stdint.h>

namespace agora {
namespace rtc {

enum RtcError : int {
  kRtcOk = 0,
  kRtcErrFailed = -1,
  kRtcErrInvalidArgument = -2,
  kRtcErrRefused = -5,
  kRtcErrNotInitialized = -7,
  kRtcErrJoinedAlready = -17,
};

// The sub-interfaces of an engine handed out by queryInterface.
enum InterfaceId : int {
  kAudioDeviceManagerId = 1,
  kVideoDeviceManagerId = 2,
  kParameterId = 3,
};

enum ChannelProfile : int { kProfileCommunication = 0, kProfileLiveBroadcasting = 1 };
enum ClientRole : int { kRoleBroadcaster = 1, kRoleAudience = 2 };

// Buffers that device ids and names are read into.
constexpr size_t kMaxDeviceIdLength = 512;

// Where the video of one user is drawn: a native window id (0: none); uid 0 is the local
// user.
struct VideoCanvas {
  uintptr_t view;
  int renderMode;
  uint32_t uid;
  void* priv;
};

struct AudioVolumeInfo {
  uint32_t uid;
  unsigned int volume;  // 0-255
};

struct RtcStats {
  unsigned int duration;  // seconds in the channel
  unsigned int txBytes;
  unsigned int rxBytes;
  unsigned int users;
};

// The engine's events. Texts are valid only during the call.
class IRtcEngineEventHandler {
 public:
  virtual ~IRtcEngineEventHandler() {}
  virtual void onJoinChannelSuccess(const char* channel, uint32_t uid, int elapsed) {
    (void)channel, (void)uid, (void)elapsed;
  }
  virtual void onRejoinChannelSuccess(const char* channel, uint32_t uid, int elapsed) {
    (void)channel, (void)uid, (void)elapsed;
  }
  virtual void onWarning(int warn, const char* msg) { (void)warn, (void)msg; }
  // msg may be null.
  virtual void onError(int err, const char* msg) { (void)err, (void)msg; }
  virtual void onAudioQuality(uint32_t uid, int quality, unsigned short delay,
                              unsigned short lost) {
    (void)uid, (void)quality, (void)delay, (void)lost;
  }
  virtual void onAudioVolumeIndication(const AudioVolumeInfo* speakers, unsigned int count,
                                       int totalVolume) {
    (void)speakers, (void)count, (void)totalVolume;
  }
  virtual void onLeaveChannel(const RtcStats& stats) { (void)stats; }
  virtual void onNetworkQuality(uint32_t uid, int txQuality, int rxQuality) {
    (void)uid, (void)txQuality, (void)rxQuality;
  }
  virtual void onUserJoined(uint32_t uid, int elapsed) { (void)uid, (void)elapsed; }
  // reason: 0 the user left, 1 dropped (timed out), 2 became an audience.
  virtual void onUserOffline(uint32_t uid, int reason) { (void)uid, (void)reason; }
  virtual void onConnectionLost() {}
  virtual void onConnectionInterrupted() {}
};

struct RtcEngineContext {
  IRtcEngineEventHandler* eventHandler;
  const char* appId;
};

// A text the engine hands out; release() frees it.
class IText {
 public:
  virtual bool empty() const = 0;
  virtual const char* c_str() = 0;
  virtual const char* data() = 0;
  virtual size_t length() = 0;
  virtual void release() = 0;

 protected:
  ~IText() = default;
};

// Switches of the engine as JSON texts and typed values. Release after use.
class IRtcEngineParameter {
 public:
  virtual void release() = 0;
  // One JSON object: every member is a switch.
  virtual int setParameters(const char* json) = 0;
  virtual int setBool(const char* key, bool value) = 0;
  virtual int setUInt(const char* key, unsigned int value) = 0;
  virtual int setString(const char* key, const char* value) = 0;
  // value is a JSON object text.
  virtual int setObject(const char* key, const char* value) = 0;
  // The engine's form of a file path, in *value (release it).
  virtual int convertPath(const char* path, IText** value) = 0;

 protected:
  ~IRtcEngineParameter() = default;
};

// The devices of one kind at the moment of the enumeration.
class IDeviceCollection {
 public:
  virtual int getCount() = 0;
  // name and id are buffers of kMaxDeviceIdLength bytes; 0 when filled.
  virtual int getDevice(int index, char name[kMaxDeviceIdLength],
                        char id[kMaxDeviceIdLength]) = 0;
  virtual void release() = 0;

 protected:
  ~IDeviceCollection() = default;
};

// Owned by the engine: valid until the engine is released.
class IAudioDeviceManager {
 public:
  virtual IDeviceCollection* enumeratePlaybackDevices() = 0;
  virtual IDeviceCollection* enumerateRecordingDevices() = 0;
  virtual int setPlaybackDevice(const char* id) = 0;
  virtual int getPlaybackDevice(char id[kMaxDeviceIdLength]) = 0;
  virtual int setRecordingDevice(const char* id) = 0;
  virtual int getRecordingDevice(char id[kMaxDeviceIdLength]) = 0;
  // Volumes 0-255.
  virtual int setPlaybackDeviceVolume(int volume) = 0;
  virtual int getPlaybackDeviceVolume(int* volume) = 0;
  virtual int setRecordingDeviceVolume(int volume) = 0;
  virtual int getRecordingDeviceVolume(int* volume) = 0;
  // While it runs, onAudioVolumeIndication reports the microphone's level every
  // `indicationInterval` ms.
  virtual int startRecordingDeviceTest(int indicationInterval) = 0;
  virtual int stopRecordingDeviceTest() = 0;
  virtual void release() = 0;

 protected:
  ~IAudioDeviceManager() = default;
};

// Owned by the engine: valid until the engine is released.
class IVideoDeviceManager {
 public:
  virtual IDeviceCollection* enumerateVideoDevices() = 0;
  virtual int setDevice(const char* id) = 0;
  virtual int getDevice(char id[kMaxDeviceIdLength]) = 0;
  virtual void release() = 0;

 protected:
  ~IVideoDeviceManager() = default;
};

class IRtcEngine {
 public:
  // Ends the engine; sync waits for its thread. No event follows either way.
  virtual void release(bool sync = false) = 0;
  virtual int initialize(const RtcEngineContext& context) = 0;
  // 0 and the interface in *inter: kAudioDeviceManagerId gives an IAudioDeviceManager,
  // kVideoDeviceManagerId an IVideoDeviceManager, kParameterId an IRtcEngineParameter.
  virtual int queryInterface(InterfaceId iid, void** inter) = 0;
  // Answered by onJoinChannelSuccess with the uid (one is given when uid is 0).
  virtual int joinChannel(const char* channelKey, const char* channelName, const char* info,
                          uint32_t uid) = 0;
  // Answered by onLeaveChannel when in a channel.
  virtual int leaveChannel() = 0;
  virtual int setChannelProfile(ChannelProfile profile) = 0;
  virtual int setClientRole(ClientRole role, const char* permissionKey) = 0;
  virtual int enableVideo() = 0;
  virtual int disableVideo() = 0;
  virtual int startPreview() = 0;
  virtual int stopPreview() = 0;
  virtual int setupLocalVideo(const VideoCanvas& canvas) = 0;
  virtual int setupRemoteVideo(const VideoCanvas& canvas) = 0;

 protected:
  ~IRtcEngine() = default;
};

}  // namespace rtc
}  // namespace agora

// A new engine, not initialized; null when out of resources.
extern "C" __attribute__((visibility("default"))) agora::rtc::IRtcEngine*
agora_rtc_create_engine();
// The SDK's version text; *build (when not null) gets its build number.
extern "C" __attribute__((visibility("default"))) const char* agora_rtc_sdk_version(int* build);
