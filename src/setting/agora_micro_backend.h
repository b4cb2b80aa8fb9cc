#pragma once

// The microphone page's device work on the Agora engine: lists the microphones, restores
// the teacher's last one, applies the chosen device and volume and relays the level the
// engine reports while its recording test runs. The level observer is registered once
// and stays for the life of the process; it turns inert when the backend is gone.

#include <QObject>
#include <QStringList>

#include <vector>

#include "base/weak_callback.h"
#include "setting/base_device_detect.h"

class AgoraMicroBackend : public QObject, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  static constexpr int kDefaultVolume = 120;

  // `detect` is not owned; null makes every operation do nothing.
  explicit AgoraMicroBackend(BaseDeviceDetect* detect);
  ~AgoraMicroBackend() override;

  // Stops the test and lists again; `announce` tells the teacher whether a new device
  // showed up.
  void ReloadDevices(bool announce);
  void StopCheck();
  int volume() const { return volume_; }

 signals:
  // The names of the listing and the restored index (-1 for none).
  void SignalAllDevices(QStringList names, int index);
  // One level reading, 0-255.
  void SignalChangeMicroVolume(int level);

 public slots:
  void SlotOnComboMicroIndexChanged(int index);
  // Lists only when no listing ran since the last stop.
  void LoadDevices(bool announce);
  void SlotSetMicroVolume(int volume);

 private:
  void RefreshDevices(bool announce);
  void WatchMicrophoneLevel();

  BaseDeviceDetect* detect_ = nullptr;
  std::vector<DeviceEntry> current_;
  std::vector<DeviceEntry> previous_;
  std::vector<DeviceEntry> loaded_list_;
  bool loaded_ = false;
  int volume_ = kDefaultVolume;
  bool level_watched_ = false;
};
