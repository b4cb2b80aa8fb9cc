/*
 * Stands in for a device engine by keeping one ordered call log and returning public fields that a
 * test fills beforehand. Selecting a device or setting a volume only adds to the log: the current
 * and saved choices stay as the test left them. Take() splits the log into steps, so each
 * expectation covers just the calls since the last one.
 */
#pragma once

// A device detect that records every call as "Operation" or "Operation:argument" and
// answers from lists and choices the test sets.

#include <string>
#include <vector>

#include "setting/base_device_detect.h"

namespace settingtest {

class FakeDetect : public BaseDeviceDetect {
 public:
  std::vector<DeviceEntry> microphones, speakers, cameras;
  DeviceChoice current_microphone, current_speaker, current_camera;
  std::string saved_microphone, saved_speaker, saved_camera;
  std::vector<std::string> calls;

  // The calls so far, forgotten.
  std::vector<std::string> Take() {
    // The swap leaves calls empty, so a second Take() with nothing in between returns an empty
    // list.
    std::vector<std::string> out;
    out.swap(calls);
    return out;
  }

  // The comma operator logs first, then yields the field as the returned copy.
  std::vector<DeviceEntry> GetMicrophoneList() override { return Log("GetMicrophoneList"), microphones; }
  std::vector<DeviceEntry> GetSpeakerList() override { return Log("GetSpeakerList"), speakers; }
  std::vector<DeviceEntry> GetCameraList() override { return Log("GetCameraList"), cameras; }
  DeviceChoice GetDefaultMicrophone() override { return Log("GetDefaultMicrophone"), current_microphone; }
  DeviceChoice GetDefaultSpeaker() override { return Log("GetDefaultSpeaker"), current_speaker; }
  DeviceChoice GetDefaultCamera() override { return Log("GetDefaultCamera"), current_camera; }
  // Succeeds even for an empty id, which is logged as "SetMicrophoneDevice:".
  bool SetMicrophoneDevice(DeviceEntry d) override { return Log("SetMicrophoneDevice:" + d.id), true; }
  bool SetSpeakerDevice(DeviceEntry d) override { return Log("SetSpeakerDevice:" + d.id), true; }
  // Id "c1" with window 7 is logged as "SetCameraDevice:c1@7".
  bool SetCameraDevice(DeviceEntry d, WId window) override {
    return Log("SetCameraDevice:" + d.id + "@" + std::to_string(window)), true;
  }
  void StopMicrophone() override { Log("StopMicrophone"); }
  void StopSpeaker() override { Log("StopSpeaker"); }
  void StopCamera() override { Log("StopCamera"); }
  bool SetMicrophoneVolume(int v) override { return Log("SetMicrophoneVolume:" + std::to_string(v)), true; }
  bool SetSpeakerVolume(int v) override { return Log("SetSpeakerVolume:" + std::to_string(v)), true; }
  // Volume reads leave no log entry and give 255 whatever was set before.
  int GetMicrophoneVolume() override { return 255; }
  int GetSpeakerVolume() override { return 255; }
  std::string GetSavedMicrophone() override { return Log("GetSavedMicrophone"), saved_microphone; }
  std::string GetSavedSpeaker() override { return Log("GetSavedSpeaker"), saved_speaker; }
  std::string GetSavedCamera() override { return Log("GetSavedCamera"), saved_camera; }
  void PlayTestSound(int volume, WId window, std::string name) override {
    // Volume 80, window 7 and name "a" give "PlayTestSound:80@7:a".
    Log("PlayTestSound:" + std::to_string(volume) + "@" + std::to_string(window) + ":" + name);
  }
  void StopTestSound() override { Log("StopTestSound"); }
  void StartDetect() override { Log("StartDetect"); }
  void StopDetect() override { Log("StopDetect"); }

 private:
  void Log(std::string call) { calls.push_back(std::move(call)); }
};

}  // namespace settingtest
