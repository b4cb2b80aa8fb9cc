#pragma once

#include "agora/agora_devices.h"

// The playback devices of the engine's audio device manager.
class AgoraSpeakerDevices : public AgoraAudioDevices {
 public:
  // 0-255; 0 without a device manager.
  int GetVolume();
  bool SetVolume(int volume);

 protected:
  agora::rtc::IDeviceCollection* Enumerate() override {
    return manager_->enumeratePlaybackDevices();
  }
  int ReadCurrent(char* id) override { return manager_->getPlaybackDevice(id); }
  int WriteCurrent(const char* id) override { return manager_->setPlaybackDevice(id); }
};
