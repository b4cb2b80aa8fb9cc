/*
 * Turns a speaker percentage into a level between 0 and 1 for one SystemVolume shared by the whole
 * process. The mutex guards making and replacing that object; calls on the returned reference run
 * after it is released.
 */
#include "setting/vol_controller.h"

#include <algorithm>
#include <mutex>

#include "common/log.h"

namespace {

std::mutex g_mutex;
std::unique_ptr<SystemVolume>& Volume() {
  static std::unique_ptr<SystemVolume> volume;
  return volume;
}

}  // namespace

SystemVolume& CVolController::GetSystemVolume() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!Volume()) Volume() = std::make_unique<AlsaSystemVolume>();
  return *Volume();
}

void CVolController::SetSystemVolume(std::unique_ptr<SystemVolume> volume) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Volume() = std::move(volume);
}

int CVolController::SetSpeakerVolume(unsigned percent) {
  // 250 becomes 100 and sets level 1.0; 35 sets 0.35.
  const unsigned clamped = std::min(percent, 100u);
  SystemVolume& volume = GetSystemVolume();
  if (volume.SetMasterLevel(clamped / 100.0)) return kVolumeSet;
  // No mixer is a normal state (a machine without sound): the volume stays as it was.
  LOG_WAR(L"system volume not set to {0}%: {1}") << clamped << volume.LastError();
  return kVolumeNotSet;
}
