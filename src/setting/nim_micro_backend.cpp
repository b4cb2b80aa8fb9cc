#include "setting/nim_micro_backend.h"

#include "nim/manager/vchat_manager.h"
#include "setting/device_listing.h"

NimMicroBackend::NimMicroBackend(BaseDeviceDetect* detect) : detect_(detect) {}

NimMicroBackend::~NimMicroBackend() = default;

void NimMicroBackend::ReloadDevices() {
  if (detect_) detect_->StopMicrophone();
  loaded_ = false;
  RefreshDevices();
  if (detect_) detect_->SetMicrophoneVolume(volume_);
}

void NimMicroBackend::StopCheck() {
  if (detect_) detect_->StopMicrophone();
  loaded_ = false;
}

void NimMicroBackend::LoadDevices() {
  if (loaded_) return;
  RefreshDevices();
  if (detect_) detect_->SetMicrophoneVolume(volume_);
}

void NimMicroBackend::SlotOnComboMicroIndexChanged(int index) {
  if (!detect_ || index < 0 || static_cast<size_t>(index) >= current_.size()) return;
  detect_->SetMicrophoneDevice(current_[static_cast<size_t>(index)]);
  detect_->SetMicrophoneVolume(volume_);
}

void NimMicroBackend::SlotSetMicroVolume(int volume) {
  volume_ = volume;
  if (detect_) detect_->SetMicrophoneVolume(volume);
}

void NimMicroBackend::RefreshDevices() {
  if (!detect_) return;
  loaded_ = true;
  current_ = detect_->GetMicrophoneList();
  const int index = FindRestoredDevice(current_, detect_->GetSavedMicrophone(),
                                       [this] { return detect_->GetDefaultMicrophone(); });
  if (index >= 0) detect_->SetMicrophoneDevice(current_[static_cast<size_t>(index)]);
  WatchMicrophoneLevel();
  emit SignalAllDevices(DeviceNames(current_), index);
}

void NimMicroBackend::WatchMicrophoneLevel() {
  if (level_watched_) return;
  level_watched_ = true;
  // Called on the SDK's audio thread; the weak callback carries the level to the UI
  // thread and drops it once the backend is gone. The NIM clean-up at exit clears it.
  nim_comp::VChatManager::GetInstance()->SetAudioDataCb(
      ToWeakCallback([this](int level) { emit SignalChangeMicroVolume(level); }));
}
