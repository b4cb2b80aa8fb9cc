#pragma once

#include <QStringList>
#include <QWidget>

#include <memory>
#include <string>

#include "setting/device_page_frame.h"

class AudioBackend;
class BaseDeviceDetect;
class NimMicroBackend;
class QComboBox;
class QProgressBar;
class QSlider;

// The microphone page on the NIM engine: microphone and speaker lists, microphone volume
// and live level.
class NimMicroSettingFormEx : public QWidget {
  Q_OBJECT

 public:
  NimMicroSettingFormEx(BaseDeviceDetect* detect, QWidget* parent = nullptr);
  ~NimMicroSettingFormEx() override;

  void StartTest(bool reload);
  void StopTest();
  void SetServiceTel(const std::wstring& text);
  void HideOkAndService(bool hide);

  NimMicroBackend* micro_backend() const { return micro_backend_.get(); }
  AudioBackend* speaker_backend() const { return speaker_backend_.get(); }
  QComboBox* micro_combo() const { return combo_micro_; }
  QComboBox* speaker_combo() const { return combo_speaker_; }
  QSlider* volume_slider() const { return slider_volume_; }
  QProgressBar* level_bar() const { return pro_voice_; }
  const DevicePageFrame& frame() const { return frame_; }

 signals:
  void SignalCloseWindow();

 public slots:
  void SlotShowMicroDevices(QStringList names, int index);
  void SlotShowSpeakerDevices(QStringList names, int index);
  void SlotOnReloadMicroDevices();
  void SlotSetMicroWeave(int level);

 private:
  std::unique_ptr<NimMicroBackend> micro_backend_;
  std::unique_ptr<AudioBackend> speaker_backend_;
  DevicePageFrame frame_;
  QComboBox* combo_micro_ = nullptr;
  QComboBox* combo_speaker_ = nullptr;
  QSlider* slider_volume_ = nullptr;
  QProgressBar* pro_voice_ = nullptr;
};
