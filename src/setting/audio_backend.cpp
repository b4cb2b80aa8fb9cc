#include "setting/audio_backend.h"

#include "setting/device_listing.h"

AudioBackend::AudioBackend(BaseDeviceDetect* detect) : detect_(detect) {
  connect(&stop_timer_, &ClockTimer::SignalTimeout, this, &AudioBackend::SlotOnStopMusic);
}

AudioBackend::~AudioBackend() = default;

void AudioBackend::ReloadDevices(bool announce) {
  loaded_ = false;
  stop_timer_.Stop();
  if (detect_) detect_->StopTestSound();
  emit SignalStopPlayMusic();
  if (detect_) detect_->StopSpeaker();
  RefreshDevices(announce);
}

void AudioBackend::StopCheck() {
  stop_timer_.Stop();
  if (detect_) {
    detect_->StopTestSound();
  }
  emit SignalStopPlayMusic();
  if (detect_) detect_->StopSpeaker();
  loaded_ = false;
}

void AudioBackend::PlayTestSound(WId window) {
  window_ = window;
  if (detect_) detect_->PlayTestSound(volume_, window, selected_.name);
  // One timer, restarted: the stop belongs to the latest play.
  stop_timer_.StartMs(kTestSoundMs, false);
}

void AudioBackend::SlotOnStopMusic() {
  stop_timer_.Stop();
  if (detect_) detect_->StopTestSound();
  emit SignalStopPlayMusic();
}

void AudioBackend::SlotOnComboSpeakerIndexChanged(int index) {
  if (!detect_ || index < 0 || static_cast<size_t>(index) >= current_.size()) return;
  selected_ = current_[static_cast<size_t>(index)];
  detect_->SetSpeakerDevice(selected_);
}

void AudioBackend::SlotSetSpeakerVolume(int volume) {
  if (!detect_) {
    volume_ = 0;
    return;
  }
  volume_ = volume;
  detect_->SetSpeakerVolume(volume);
}

void AudioBackend::RefreshDevices(bool announce) {
  if (!detect_) return;
  loaded_ = true;
  previous_ = current_;
  current_ = detect_->GetSpeakerList();
  const int index = FindRestoredDevice(current_, detect_->GetSavedSpeaker(),
                                       [this] { return detect_->GetDefaultSpeaker(); });
  if (index >= 0) {
    selected_ = current_[static_cast<size_t>(index)];
    detect_->SetSpeakerDevice(selected_);
  }
  loaded_list_ = current_;
  if (announce) AnnounceReload(HasNewDevice(previous_, loaded_list_));
  emit SignalAllDevices(DeviceNames(current_), index);
}
