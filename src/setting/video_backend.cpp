#include "setting/video_backend.h"

#include "setting/device_listing.h"

VideoBackend::VideoBackend(BaseDeviceDetect* detect) : detect_(detect) {}

VideoBackend::~VideoBackend() = default;

void VideoBackend::StartCheck(WId window, bool announce) {
  window_ = window;
  if (!window) return;
  if (detect_) detect_->StopCamera();
  loaded_ = false;
  RefreshDevices(announce);
}

void VideoBackend::StopCheck() {
  if (detect_) detect_->StopCamera();
  loaded_ = false;
}

void VideoBackend::SlotOnComboCameraIndexChanged(int index) {
  if (!detect_ || index < 0 || static_cast<size_t>(index) >= current_.size()) return;
  detect_->SetCameraDevice(current_[static_cast<size_t>(index)], window_);
}

void VideoBackend::RefreshDevices(bool announce) {
  if (!detect_ || !window_) return;
  loaded_ = true;
  previous_ = current_;
  current_ = detect_->GetCameraList();
  const int index = FindRestoredDevice(current_, detect_->GetSavedCamera(),
                                       [this] { return detect_->GetDefaultCamera(); });
  if (index >= 0) detect_->SetCameraDevice(current_[static_cast<size_t>(index)], window_);
  loaded_list_ = current_;
  if (announce) AnnounceReload(HasNewDevice(previous_, loaded_list_));
  emit SignalAllDevices(DeviceNames(current_), index);
}
