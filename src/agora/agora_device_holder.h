#pragma once

#include <memory>

#include "agora/agora_camera_devices.h"
#include "agora/agora_mic_devices.h"
#include "agora/agora_speaker_devices.h"

// The device wrappers that AgoraDeviceManager::CreateDevices made, owned by the manager.
struct AgoraDeviceHolder {
  std::unique_ptr<AgoraCameraDevices> camera;
  std::unique_ptr<AgoraSpeakerDevices> speaker;
  std::unique_ptr<AgoraMicDevices> mic;
};
