#pragma once

#include "agora/agora_devices.h"

// The recording devices of the engine's audio device manager, and the microphone test.
class AgoraMicDevices : public AgoraAudioDevices {
 public:
  // 0-255; 0 without a device manager.
  int GetVolume();
  bool SetVolume(int volume);
  // On: the engine reports the microphone's volume every 300 ms (AgDeviceCbManager)
  // until the test is switched off; closing the wrapper does not stop it.
  void TestMicrophone(bool on);
  // Stops the engine's test even when the wrapper of a set since replaced started it.
  void StopAnyTest();

 protected:
  agora::rtc::IDeviceCollection* Enumerate() override {
    return manager_->enumerateRecordingDevices();
  }
  int ReadCurrent(char* id) override { return manager_->getRecordingDevice(id); }
  int WriteCurrent(const char* id) override { return manager_->setRecordingDevice(id); }

 private:
  bool testing_ = false;
};
