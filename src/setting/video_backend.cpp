/*
 * Passes camera choices to the device detector and reports the list by signal. A check stops the
 * camera, lists the devices anew, starts the selected one and then announces names and index.
 */
#include "setting/video_backend.h"

VideoBackend::VideoBackend(BaseDeviceDetect* detect) : detect_(detect) {}

VideoBackend::~VideoBackend() = default;

void VideoBackend::StartCheck(WId window, bool announce) {
  window_ = window;
  // Returns before StopCheck, so a call without a window leaves a running camera alone.
  if (!window) return;
  StopCheck();
  RefreshDevices(announce);
}

void VideoBackend::StopCheck() {
  if (detect_) detect_->StopCamera();
  listing_.loaded = false;
}

void VideoBackend::SlotOnComboCameraIndexChanged(int index) {
  // An index without an entry gives null, and the current camera stays.
  const DeviceEntry* entry = listing_.At(index);
  if (!detect_ || !entry) return;
  detect_->SetCameraDevice(*entry, window_);
}

void VideoBackend::RefreshDevices(bool announce) {
  if (!detect_ || !window_) return;
  // Listed first: the saved choice is matched against the fresh list.
  std::vector<DeviceEntry> fresh = detect_->GetCameraList();
  const int index = listing_.Refresh(std::move(fresh), detect_->GetSavedCamera(),
                                     [this] { return detect_->GetDefaultCamera(); }, announce);
  if (const DeviceEntry* entry = listing_.At(index)) detect_->SetCameraDevice(*entry, window_);
  emit SignalAllDevices(DeviceNames(listing_.current), index);
}
