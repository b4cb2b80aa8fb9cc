#pragma once

// The system's speaker volume, as the NIM device check sets it (SetSystemSpeakerVolume).
// The levels go through one process-wide SystemVolume, made on first use.

#include <memory>

#include "setting/system_volume.h"

class CVolController {
 public:
  enum Result { kVolumeNotSet = 0, kVolumeSet = 1 };

  virtual ~CVolController() = default;

  // Sets the master playback volume to `percent`, clamped to 100; kVolumeSet when the
  // machine took it, kVolumeNotSet when it has no mixer or refused (logged).
  static int SetSpeakerVolume(unsigned percent);

  // The process-wide volume; the ALSA one unless a test installed its own.
  static SystemVolume& GetSystemVolume();
  // Replaces it (tests); null restores the ALSA one.
  static void SetSystemVolume(std::unique_ptr<SystemVolume> volume);
};
