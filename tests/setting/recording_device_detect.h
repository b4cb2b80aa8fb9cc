/*
 * Writes its calls into a log that the test owns, so entries from several detects, one replacing
 * another, line up in a single sequence. The list getters answer from fields set by the test,
 * while default devices and volumes are fixed. Reads of defaults, saved choices and volumes, and
 * volume changes, add no entry, so expected sequences must leave them out.
 */
#pragma once

// A device detection that records every call, with lists and saved choices set by the
// test, for the pages, the dialog and the popup.

#include <string>
#include <vector>

#include "setting/base_device_detect.h"

class RecordingDeviceDetect : public BaseDeviceDetect {
 public:
  std::vector<DeviceEntry> microphones;
  std::vector<DeviceEntry> speakers;
  std::vector<DeviceEntry> cameras;
  std::string saved_microphone, saved_speaker, saved_camera;
  std::vector<std::string>* log;  // shared, so that it outlives a replaced detect

  // The pointer is kept and used without a null check, so a valid vector must be passed.
  explicit RecordingDeviceDetect(std::vector<std::string>* shared_log) : log(shared_log) {}
  // Destruction is an entry too, which shows when a detect was released relative to its stop
  // calls; the log must still exist then.
  ~RecordingDeviceDetect() override { Note("~detect"); }

  void Note(const std::string& call) { log->push_back(call); }

  std::vector<DeviceEntry> GetMicrophoneList() override { Note("GetMicrophoneList"); return microphones; }
  std::vector<DeviceEntry> GetSpeakerList() override { Note("GetSpeakerList"); return speakers; }
  std::vector<DeviceEntry> GetCameraList() override { Note("GetCameraList"); return cameras; }
  DeviceChoice GetDefaultMicrophone() override { return {}; }
  DeviceChoice GetDefaultSpeaker() override { return {}; }
  DeviceChoice GetDefaultCamera() override { return {}; }
  // Logged before the id is judged: an empty id leaves "SetMicrophoneDevice " with its trailing
  // space and returns false.
  bool SetMicrophoneDevice(DeviceEntry d) override { Note("SetMicrophoneDevice " + d.id); return !d.id.empty(); }
  bool SetSpeakerDevice(DeviceEntry d) override { Note("SetSpeakerDevice " + d.id); return !d.id.empty(); }
  // The window is dropped, so the log cannot tell which preview was given.
  bool SetCameraDevice(DeviceEntry d, WId) override { Note("SetCameraDevice " + d.id); return !d.id.empty(); }
  void StopMicrophone() override { Note("StopMicrophone"); }
  void StopSpeaker() override { Note("StopSpeaker"); }
  void StopCamera() override { Note("StopCamera"); }
  bool SetMicrophoneVolume(int) override { return true; }
  bool SetSpeakerVolume(int) override { return true; }
  int GetMicrophoneVolume() override { return 255; }
  int GetSpeakerVolume() override { return 255; }
  std::string GetSavedMicrophone() override { return saved_microphone; }
  std::string GetSavedSpeaker() override { return saved_speaker; }
  std::string GetSavedCamera() override { return saved_camera; }
  void PlayTestSound(int, WId, std::string name) override { Note("PlayTestSound " + name); }
  void StopTestSound() override { Note("StopTestSound"); }
  void StartDetect() override { Note("StartDetect"); }
  void StopDetect() override { Note("StopDetect"); }
};
