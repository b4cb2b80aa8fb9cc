#pragma once

#include <QStringList>
#include <QWidget>

#include <memory>
#include <string>

#include "setting/device_page_frame.h"

class AgoraMicroBackend;
class BaseDeviceDetect;
class QComboBox;
class QProgressBar;
class QSlider;

// The microphone page on the Agora engine: device list, volume, live level.
class AgoraMicroSettingFormEx : public QWidget {
  Q_OBJECT

 public:
  AgoraMicroSettingFormEx(BaseDeviceDetect* detect, QWidget* parent = nullptr);
  ~AgoraMicroSettingFormEx() override;

  void StartTest(bool reload);
  void StopTest();
  void SetServiceTel(const std::wstring& text);
  void HideOkAndService(bool hide);

  AgoraMicroBackend* backend() const { return backend_.get(); }
  QComboBox* combo() const { return combo_micro_; }
  QSlider* volume_slider() const { return slider_volume_; }
  QProgressBar* level_bar() const { return pro_voice_; }
  const DevicePageFrame& frame() const { return frame_; }

 signals:
  void SignalCloseWindow();

 public slots:
  void SlotShowDevices(QStringList names, int index);
  void SlotOnReloadMicroDevices();
  void SlotSetMicroWeave(int level);

 private:
  std::unique_ptr<AgoraMicroBackend> backend_;
  DevicePageFrame frame_;
  QComboBox* combo_micro_ = nullptr;
  QSlider* slider_volume_ = nullptr;
  QProgressBar* pro_voice_ = nullptr;
};
