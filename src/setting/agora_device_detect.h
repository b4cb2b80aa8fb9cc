#pragma once

// The device check over the Agora RTC engine's device set. Inside a lesson it works on the
// lesson's set and never creates or releases one; outside a lesson (the settings page) it
// creates the engine and the set when none exist and releases only a set it created
// itself, and not while a lesson that started meanwhile has taken it over.
//
// The set belongs to AgoraDeviceManager, which deletes it whenever a lesson opens its
// devices: every operation reads the manager's current set, so a check that runs while a
// lesson starts goes on with the lesson's set and never touches a deleted one. The check
// ends only what it started itself (the microphone test, the camera picture in its own
// window, which goes back to the window that showed it before while that window exists).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "setting/engine_device_detect.h"

struct AgoraDeviceHolder;

class AgoraDeviceDetect : public EngineDeviceDetect {
  Q_OBJECT

 public:
  // True while a one-to-one or classroom lesson window is open. The lesson folders sit
  // above this one, so start-up installs the question; without it no lesson is open.
  using LessonOpenQuery = std::function<bool()>;
  static void SetLessonOpenQuery(LessonOpenQuery query);

  explicit AgoraDeviceDetect(int in_lesson);
  ~AgoraDeviceDetect() override;

  std::vector<DeviceEntry> GetMicrophoneList() override;
  std::vector<DeviceEntry> GetSpeakerList() override;
  std::vector<DeviceEntry> GetCameraList() override;
  DeviceChoice GetDefaultMicrophone() override;
  DeviceChoice GetDefaultSpeaker() override;
  DeviceChoice GetDefaultCamera() override;
  bool SetMicrophoneDevice(DeviceEntry device) override;
  bool SetSpeakerDevice(DeviceEntry device) override;
  bool SetCameraDevice(DeviceEntry device, WId window) override;
  void StopMicrophone() override;
  void StopSpeaker() override;
  void StopCamera() override;
  bool SetMicrophoneVolume(int volume) override;
  bool SetSpeakerVolume(int volume) override;
  // The engine's wrappers keep no readable level for the check: always 255.
  int GetMicrophoneVolume() override;
  int GetSpeakerVolume() override;
  void StartDetect() override;
  void StopDetect() override;

  // For tests: whether StartDetect made the device set.
  bool created_by_check() const { return created_by_check_; }
  // The set every call works on: the manager's current one between StartDetect and
  // StopDetect, else null. Never kept: a lesson may replace the set meanwhile.
  AgoraDeviceHolder* Devices() const;

 private:

  std::vector<DeviceEntry> microphones_;
  std::vector<DeviceEntry> speakers_;
  std::vector<DeviceEntry> cameras_;
  int in_lesson_ = 0;
  bool detecting_ = false;
  bool created_by_check_ = false;
  // The number of the set this check made (AgoraDeviceManager::devices_serial).
  uint64_t own_set_ = 0;
  bool mic_testing_ = false;
  // The camera picture is in the check's preview, `preview_window_`; CameraInCheck keeps
  // the window it goes back to.
  bool camera_shown_ = false;
  WId preview_window_ = 0;
};
