#pragma once

// The microphone page's device work on the NIM engine: lists the microphones, restores
// the teacher's last one, applies the chosen device and volume and relays the level of
// the captured audio. The level observer, installed with the first listing, stays until
// the NIM clean-up at exit clears it; it turns inert when the backend is gone.

#include <QObject>
#include <QStringList>

#include <vector>

#include "base/weak_callback.h"
#include "setting/base_device_detect.h"

class NimMicroBackend : public QObject, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  static constexpr int kDefaultVolume = 120;

  explicit NimMicroBackend(BaseDeviceDetect* detect);
  ~NimMicroBackend() override;

  void ReloadDevices();
  void StopCheck();
  int volume() const { return volume_; }

 signals:
  void SignalAllDevices(QStringList names, int index);
  // 20·log10(mean absolute sample + 1) of one captured block.
  void SignalChangeMicroVolume(int level);

 public slots:
  void SlotOnComboMicroIndexChanged(int index);
  void LoadDevices();
  void SlotSetMicroVolume(int volume);

 private:
  void RefreshDevices();
  void WatchMicrophoneLevel();

  BaseDeviceDetect* detect_ = nullptr;
  std::vector<DeviceEntry> current_;
  bool loaded_ = false;
  int volume_ = kDefaultVolume;
  bool level_watched_ = false;
};
