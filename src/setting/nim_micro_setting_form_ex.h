/*
 * Declares a form that owns one backend for microphones and one for speakers, and takes each
 * device list as names plus an index through its slots.
 */
#pragma once

#include <QStringList>

#include <memory>

#include "setting/micro_setting_form_base.h"

class AudioBackend;
class BaseDeviceDetect;
class NimMicroBackend;

// The microphone page on the NIM engine: microphone and speaker lists, microphone volume
// and live level.
class NimMicroSettingFormEx : public MicroSettingFormBase {
  Q_OBJECT

 public:
  NimMicroSettingFormEx(BaseDeviceDetect* detect, QWidget* parent = nullptr);
  ~NimMicroSettingFormEx() override;

  void StartTest(bool reload) override;

  // The form keeps ownership, so the pointer is valid only while the form lives.
  NimMicroBackend* micro_backend() const { return micro_backend_.get(); }
  AudioBackend* speaker_backend() const { return speaker_backend_.get(); }
  QComboBox* micro_combo() const { return combo_micro_; }
  QComboBox* speaker_combo() const { return combo_speaker_; }

 public slots:
  void SlotShowMicroDevices(QStringList names, int index);
  void SlotShowSpeakerDevices(QStringList names, int index);

 private:
  // The backend types are only declared above, so the destructor belongs where they are complete.
  std::unique_ptr<NimMicroBackend> micro_backend_;
  std::unique_ptr<AudioBackend> speaker_backend_;
  QComboBox* combo_speaker_ = nullptr;
};
