/*
 * Drives speaker selection and a timed test sound through a detector that may be null. A refresh
 * lists the devices, applies the restored one and then announces the names; later picks and volume
 * changes go straight to the detector. Playing starts the stop timer, whose timeout ends the
 * sound.
 */
#include "setting/audio_backend.h"

AudioBackend::AudioBackend(BaseDeviceDetect* detect) : detect_(detect) {
  connect(&stop_timer_, &ClockTimer::SignalTimeout, this, &AudioBackend::SlotOnStopMusic);
}

AudioBackend::~AudioBackend() = default;

void AudioBackend::ReloadDevices(bool announce) {
  StopCheck();
  RefreshDevices(announce);
}

void AudioBackend::StopCheck() {
  stop_timer_.Stop();
  if (detect_) detect_->StopTestSound();
  // Emitted even when nothing was playing or there is no detector, so receivers must accept a stop
  // without a play.
  emit SignalStopPlayMusic();
  if (detect_) detect_->StopSpeaker();
  listing_.loaded = false;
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
  const DeviceEntry* entry = listing_.At(index);
  if (!detect_ || !entry) return;
  selected_ = *entry;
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
  // Listed first: the saved choice is matched against the fresh list.
  std::vector<DeviceEntry> fresh = detect_->GetSpeakerList();
  // The Agora detector finds its default by looking through the list GetSpeakerList filled,
  // another reason to list first.
  const int index = listing_.Refresh(std::move(fresh), detect_->GetSavedSpeaker(),
                                     [this] { return detect_->GetDefaultSpeaker(); }, announce);
  // Without a restored device the test sound stays on the device selected before.
  if (const DeviceEntry* entry = listing_.At(index)) {
    selected_ = *entry;
    detect_->SetSpeakerDevice(selected_);
  }
  // Names go out in listing order, because the combo slot looks up the returned index in the same
  // listing.
  emit SignalAllDevices(DeviceNames(listing_.current), index);
}
