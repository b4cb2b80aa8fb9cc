/*
 * Declares a widget that drives one speaker test: callers start and stop it, the backend's signals
 * return through the public slots, and the accessors lend out plain pointers that remain the
 * page's property.
 */
#pragma once

#include <QStringList>
#include <QWidget>

#include <memory>
#include <string>

#include "setting/device_page_frame.h"

class AudioBackend;
class BaseDeviceDetect;
class QComboBox;
class QLabel;
class QMovie;
class QPushButton;
class QSlider;

// The speaker page: device list, volume and the test sound with its animation.
class AudioSettingFormEx : public QWidget {
  Q_OBJECT

 public:
  // The detect pointer goes straight to the backend; the page neither keeps nor deletes it.
  AudioSettingFormEx(BaseDeviceDetect* detect, QWidget* parent = nullptr);
  ~AudioSettingFormEx() override;

  void StartTest(bool reload);
  void StopTest();
  void SetServiceTel(const std::wstring& text);
  void HideOkAndService(bool hide);

  AudioBackend* backend() const { return backend_.get(); }
  QComboBox* combo() const { return combo_speaker_; }
  QSlider* volume_slider() const { return slider_volume_; }
  QPushButton* play_button() const { return btn_play_; }
  QLabel* animation_label() const { return lb_movie_; }
  // Derived from the animation label rather than from a flag, so it cannot disagree with what the
  // page shows.
  bool IsPlaying() const;
  const DevicePageFrame& frame() const { return frame_; }

 signals:
  void SignalCloseWindow();

 public slots:
  void SlotShowDevices(QStringList names, int index);
  void SlotOnReloadSpeakerDevices();
  void SlotOnStopMusic();
  void SlotSwitchDevice(int index);
  void SlotShowPlayImage();
  void SlotOnPlayMusic();

 private:
  void ShowIdle();

  // The page's only owning pointer; the controls below are Qt children, deleted with the page.
  std::unique_ptr<AudioBackend> backend_;
  DevicePageFrame frame_;
  QLabel* lb_movie_ = nullptr;
  QMovie* movie_ = nullptr;
  QPushButton* btn_play_ = nullptr;
  QComboBox* combo_speaker_ = nullptr;
  QSlider* slider_volume_ = nullptr;
};
