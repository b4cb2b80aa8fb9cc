#include "setting/agora_micro_backend.h"

#include "agora/ag_device_cb_manager.h"

AgoraMicroBackend::AgoraMicroBackend(BaseDeviceDetect* detect) : MicroBackend(detect) {}

AgoraMicroBackend::~AgoraMicroBackend() = default;

void AgoraMicroBackend::WatchMicrophoneLevel() {
  // The unregister closure is dropped on purpose: the observer stays registered and goes
  // inert with the backend, whose weak flag it tests.
  AgDeviceCbManager::GetInstance()->RegAudioVolumeCb(
      ToWeakCallback([this](int32_t volume) { emit SignalChangeMicroVolume(volume); }));
}
