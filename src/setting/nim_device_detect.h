#pragma once

// The device check over the NIM video chat. The video-chat manager enumerates the
// devices, remembers one selected path per device type and shares started devices among
// owners; the check acts as the device-check owner, so ending the check leaves a device
// that a running call still uses alone. Keeps no state of its own.

#include <string>
#include <vector>

#include "setting/engine_device_detect.h"

class NimDeviceDetect : public EngineDeviceDetect {
  Q_OBJECT

 public:
  NimDeviceDetect() : EngineDeviceDetect(kDeviceEngineNim) {}
  ~NimDeviceDetect() override = default;

  // Microphones in the manager's order; speakers and cameras last to first.
  std::vector<DeviceEntry> GetMicrophoneList() override;
  std::vector<DeviceEntry> GetSpeakerList() override;
  std::vector<DeviceEntry> GetCameraList() override;
  // The index is the position within the list the matching list operation returns.
  DeviceChoice GetDefaultMicrophone() override;
  DeviceChoice GetDefaultSpeaker() override;
  DeviceChoice GetDefaultCamera() override;
  bool SetMicrophoneDevice(DeviceEntry device) override;
  bool SetSpeakerDevice(DeviceEntry device) override;
  // The window is not used: the camera page draws the manager's frames itself.
  bool SetCameraDevice(DeviceEntry device, WId window) override;
  void StopMicrophone() override;
  void StopSpeaker() override;
  void StopCamera() override;
  // Sets the NIM playback and capture volumes alike.
  bool SetMicrophoneVolume(int volume) override;
  // The system's master playback volume, as that many percent.
  bool SetSpeakerVolume(int volume) override;
  int GetMicrophoneVolume() override;
  int GetSpeakerVolume() override;
  void StartDetect() override {}
  void StopDetect() override {}
};
