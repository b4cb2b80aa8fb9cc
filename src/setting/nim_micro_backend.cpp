#include "setting/nim_micro_backend.h"

#include "nim/manager/vchat_manager.h"

NimMicroBackend::NimMicroBackend(BaseDeviceDetect* detect) : MicroBackend(detect) {}

NimMicroBackend::~NimMicroBackend() = default;

void NimMicroBackend::WatchMicrophoneLevel() {
  // The weak callback carries the level from the audio thread to the UI thread and drops
  // it once the backend is gone.
  nim_comp::VChatManager::GetInstance()->SetAudioDataCb(
      ToWeakCallback([this](int level) { emit SignalChangeMicroVolume(level); }));
}
