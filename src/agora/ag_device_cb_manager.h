#pragma once

#include <cstdint>

#include "agora/ag_observer_table.h"

// The observers of the engine's total audio volume (0-255), which the microphone test
// makes the engine report; notified on task thread 3.
class AgDeviceCbManager : public AgObserverManager {
 public:
  using AudioVolumeCallback = std::function<void(int32_t volume)>;

  static AgDeviceCbManager* GetInstance();

  AgUnregisterCallback RegAudioVolumeCb(const AudioVolumeCallback& callback);
  // Task thread 3 only.
  void NotifyAudioVolume(int32_t volume);

 private:
  AgDeviceCbManager() = default;

  AgObserverTable<int32_t> audio_volume_;
};

// The thread-3 end of the engine's volume indication.
void OnAgoraAudioVolumeIndication(int32_t volume);
