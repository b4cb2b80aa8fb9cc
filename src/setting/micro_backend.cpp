/*
 * Runs the microphone side of a device page: lists the devices, selects the restored one, applies
 * the remembered volume and signals the names and index to the page. Load and Reload share
 * RefreshDevices; a stop marks the listing stale, so the next Load lists again. Without a
 * detection object nothing is listed or signalled.
 */
#include "setting/micro_backend.h"

MicroBackend::MicroBackend(BaseDeviceDetect* detect) : detect_(detect) {}

MicroBackend::~MicroBackend() = default;

void MicroBackend::StopCheck() {
  if (detect_) detect_->StopMicrophone();
  listing_.loaded = false;
}

void MicroBackend::Reload(bool announce) {
  StopCheck();
  RefreshDevices(announce);
  if (detect_) detect_->SetMicrophoneVolume(volume_);
}

void MicroBackend::Load(bool announce) {
  if (listing_.loaded) return;
  RefreshDevices(announce);
  if (detect_) detect_->SetMicrophoneVolume(volume_);
}

void MicroBackend::SlotOnComboMicroIndexChanged(int index) {
  const DeviceEntry* entry = listing_.At(index);
  if (!detect_ || !entry) return;
  detect_->SetMicrophoneDevice(*entry);
  detect_->SetMicrophoneVolume(volume_);
}

void MicroBackend::SlotSetMicroVolume(int volume) {
  volume_ = volume;
  if (detect_) detect_->SetMicrophoneVolume(volume);
}

void MicroBackend::RefreshDevices(bool announce) {
  if (!detect_) return;
  // Listed first: the saved choice is matched against the fresh list.
  std::vector<DeviceEntry> fresh = detect_->GetMicrophoneList();
  const int index = listing_.Refresh(std::move(fresh), detect_->GetSavedMicrophone(),
                                     [this] { return detect_->GetDefaultMicrophone(); }, announce);
  // With no device to restore the index is -1 and there is no entry, so nothing is selected, but
  // the page still gets the signal.
  if (const DeviceEntry* entry = listing_.At(index)) detect_->SetMicrophoneDevice(*entry);
  if (!level_watched_) {
    level_watched_ = true;
    WatchMicrophoneLevel();
  }
  emit SignalAllDevices(DeviceNames(listing_.current), index);
}
