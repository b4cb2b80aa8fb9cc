#pragma once

// Test control of the simulated RTC engine: the state of the current engine (the last one
// created and not released), the calls it received, scripted events of the network and
// of remote users, injected failures and the device lists. Any thread may call these.

#include <stdint.h>

#include <map>
#include <string>
#include <vector>

#define AGORA_RTC_SIM_EXPORT __attribute__((visibility("default")))

namespace agora_rtc_sim {

// One call an engine or one of its interfaces received: its name ("joinChannel",
// "setParameters", "setupLocalVideo" ...) and its arguments as texts.
struct Call {
  std::string op;
  std::vector<std::string> args;
};

struct Device {
  std::string name;
  std::string id;
};

enum DeviceKind { kPlayback = 0, kRecording = 1, kCamera = 2 };

// Calls of every engine since the last ClearCalls.
AGORA_RTC_SIM_EXPORT std::vector<Call> Calls();
AGORA_RTC_SIM_EXPORT void ClearCalls();
// Engines created and released so far.
AGORA_RTC_SIM_EXPORT int EnginesCreated();
AGORA_RTC_SIM_EXPORT int EnginesReleased();

// The current engine; each is false/0/empty without one.
AGORA_RTC_SIM_EXPORT bool HasEngine();
AGORA_RTC_SIM_EXPORT int InitializeCount();
AGORA_RTC_SIM_EXPORT const void* Handler();
AGORA_RTC_SIM_EXPORT std::string AppId();
AGORA_RTC_SIM_EXPORT int ChannelProfile();  // -1 when never set
AGORA_RTC_SIM_EXPORT int ClientRole();      // -1 when never set
AGORA_RTC_SIM_EXPORT bool VideoEnabled();
AGORA_RTC_SIM_EXPORT bool Previewing();
AGORA_RTC_SIM_EXPORT std::string Channel();  // "" when not in a channel
AGORA_RTC_SIM_EXPORT uint32_t LocalUid();
// Canvases by uid (0: local) with their window ids.
AGORA_RTC_SIM_EXPORT std::map<uint32_t, uintptr_t> Canvases();
AGORA_RTC_SIM_EXPORT bool RecordingTestRunning();
// Frames of the moving test picture painted into the widget of window `view` since it
// became a drawn canvas: the local canvas while the preview runs, a remote canvas while the
// engine is in a channel (0 when not drawn). Drawing needs a QApplication and canvases set
// on its thread.
AGORA_RTC_SIM_EXPORT int RenderedFrames(uintptr_t view);
AGORA_RTC_SIM_EXPORT std::string CurrentDevice(DeviceKind kind);

// Events of the current engine (nothing without one or, for the channel events, outside a
// channel). msg null sends a null message.
AGORA_RTC_SIM_EXPORT void UserJoined(uint32_t uid, int elapsed);
AGORA_RTC_SIM_EXPORT void UserOffline(uint32_t uid, int reason);
AGORA_RTC_SIM_EXPORT void ConnectionLost();
AGORA_RTC_SIM_EXPORT void ConnectionInterrupted();
AGORA_RTC_SIM_EXPORT void Rejoin(int elapsed);
AGORA_RTC_SIM_EXPORT void Error(int code, const char* msg);
AGORA_RTC_SIM_EXPORT void AudioQuality(uint32_t uid, int quality, unsigned short delay,
                                       unsigned short lost);
AGORA_RTC_SIM_EXPORT void NetworkQuality(uint32_t uid, int tx, int rx);
AGORA_RTC_SIM_EXPORT void VolumeIndication(int total);
// The level the recording test reports (0-255).
AGORA_RTC_SIM_EXPORT void SetTestVolume(int volume);

// The next call named `op` of any engine returns `code` and does nothing.
AGORA_RTC_SIM_EXPORT void FailNext(const std::string& op, int code);
// Engines refuse (or hand out again) the interface with this id.
AGORA_RTC_SIM_EXPORT void RefuseInterface(int iid, bool refuse);
// The next agora_rtc_create_engine returns null.
AGORA_RTC_SIM_EXPORT void FailNextCreate();

// Device lists that replace the machine's, from the next enumeration on (an empty list
// is a machine without such devices); UseMachineDevices goes back to the machine's
// (Qt Multimedia, with a fixed list where the machine has none).
AGORA_RTC_SIM_EXPORT void SetDevices(DeviceKind kind, const std::vector<Device>& devices);
AGORA_RTC_SIM_EXPORT void UseMachineDevices();
AGORA_RTC_SIM_EXPORT std::vector<Device> MachineDevices(DeviceKind kind);

// Blocks until the current engine's queued events have reached its handler (or `ms`
// passed); false on time-out.
AGORA_RTC_SIM_EXPORT bool WaitDelivered(int ms = 10000);

// Injected failures, device lists and the call log back to their start.
AGORA_RTC_SIM_EXPORT void Reset();

}  // namespace agora_rtc_sim
