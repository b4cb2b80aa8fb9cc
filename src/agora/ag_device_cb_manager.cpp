/*
 * Carries each volume figure from the engine's indication through one process-wide instance to the
 * observers in its table, which callers join through the registering method.
 */
#include "agora/ag_device_cb_manager.h"

AgDeviceCbManager* AgDeviceCbManager::GetInstance() {
  static AgDeviceCbManager instance;
  return &instance;
}

AgUnregisterCallback AgDeviceCbManager::RegAudioVolumeCb(const AudioVolumeCallback& callback) {
  return Register(audio_volume_, callback);
}

void AgDeviceCbManager::NotifyAudioVolume(int32_t volume) { audio_volume_.Notify(volume); }

void OnAgoraAudioVolumeIndication(int32_t volume) {
  AgDeviceCbManager::GetInstance()->NotifyAudioVolume(volume);
}
