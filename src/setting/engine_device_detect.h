#pragma once

// What the Agora and NIM device checks do alike: the saved choices are read from the
// settings store under the engine's own keys, and the speaker test sound is played by
// the check's own player, whichever engine carries the lesson.

#include <string>

#include "setting/base_device_detect.h"

class EngineDeviceDetect : public BaseDeviceDetect {
  Q_OBJECT

 public:
  // `engine_type` is a DeviceEngineType.
  explicit EngineDeviceDetect(int engine_type) : engine_type_(engine_type) {}
  ~EngineDeviceDetect() override = default;

  std::string GetSavedMicrophone() override;
  std::string GetSavedSpeaker() override;
  std::string GetSavedCamera() override;
  void PlayTestSound(int volume, WId window, std::string device_name) override;
  void StopTestSound() override;

 private:
  int engine_type_;
};
