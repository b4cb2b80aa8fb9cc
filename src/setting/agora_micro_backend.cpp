#include "setting/agora_micro_backend.h"

#include "agora/ag_device_cb_manager.h"
#include "setting/device_listing.h"

AgoraMicroBackend::AgoraMicroBackend(BaseDeviceDetect* detect) : detect_(detect) {}

AgoraMicroBackend::~AgoraMicroBackend() = default;

void AgoraMicroBackend::ReloadDevices(bool announce) {
  if (detect_) detect_->StopMicrophone();
  loaded_ = false;
  RefreshDevices(announce);
  if (detect_) detect_->SetMicrophoneVolume(volume_);
}

void AgoraMicroBackend::StopCheck() {
  if (detect_) detect_->StopMicrophone();
  loaded_ = false;
}

void AgoraMicroBackend::LoadDevices(bool announce) {
  if (loaded_) return;
  RefreshDevices(announce);
  if (detect_) detect_->SetMicrophoneVolume(volume_);
}

void AgoraMicroBackend::SlotOnComboMicroIndexChanged(int index) {
  if (!detect_ || index < 0 || static_cast<size_t>(index) >= current_.size()) return;
  detect_->SetMicrophoneDevice(current_[static_cast<size_t>(index)]);
  detect_->SetMicrophoneVolume(volume_);
}

void AgoraMicroBackend::SlotSetMicroVolume(int volume) {
  volume_ = volume;
  if (detect_) detect_->SetMicrophoneVolume(volume);
}

void AgoraMicroBackend::RefreshDevices(bool announce) {
  if (!detect_) return;
  loaded_ = true;
  previous_ = current_;
  current_ = detect_->GetMicrophoneList();
  const int index = FindRestoredDevice(current_, detect_->GetSavedMicrophone(),
                                       [this] { return detect_->GetDefaultMicrophone(); });
  if (index >= 0) detect_->SetMicrophoneDevice(current_[static_cast<size_t>(index)]);
  loaded_list_ = current_;
  if (announce) AnnounceReload(HasNewDevice(previous_, loaded_list_));
  WatchMicrophoneLevel();
  emit SignalAllDevices(DeviceNames(current_), index);
}

void AgoraMicroBackend::WatchMicrophoneLevel() {
  if (level_watched_) return;
  level_watched_ = true;
  // The unregister closure is dropped on purpose: the observer stays registered and goes
  // inert with the backend, whose weak flag it tests.
  AgDeviceCbManager::GetInstance()->RegAudioVolumeCb(
      ToWeakCallback([this](int32_t volume) { emit SignalChangeMicroVolume(volume); }));
}
