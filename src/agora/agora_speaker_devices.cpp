/*
 * Reads and sets the playback volume through the device manager; a failed read gives 0.
 */
#include "agora/agora_speaker_devices.h"

int AgoraSpeakerDevices::GetVolume() {
  int volume = 0;
  if (!manager_ || manager_->getPlaybackDeviceVolume(&volume) != 0) return 0;
  return volume;
}

bool AgoraSpeakerDevices::SetVolume(int volume) {
  return manager_ && manager_->setPlaybackDeviceVolume(volume) == 0;
}
