#pragma once

// What the microphone pages' backends of both engines share: the listing with the
// teacher's device restored, the device and volume the teacher picks (the remembered
// volume is applied after every listing and device change), and the live level, which
// each engine delivers its own way on a thread of its own and which reaches the page as a
// queued signal. The level observer is registered once per backend and never removed; it
// turns inert when the backend is gone.

#include <QObject>
#include <QStringList>

#include "base/weak_callback.h"
#include "setting/base_device_detect.h"
#include "setting/device_listing.h"

class MicroBackend : public QObject, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  static constexpr int kDefaultVolume = 120;

  ~MicroBackend() override;

  // Ends the level test; the next LoadDevices lists again.
  void StopCheck();
  int volume() const { return volume_; }

 signals:
  // The names of the listing and the restored index (-1 for none).
  void SignalAllDevices(QStringList names, int index);
  // One level reading.
  void SignalChangeMicroVolume(int level);

 public slots:
  void SlotOnComboMicroIndexChanged(int index);
  void SlotSetMicroVolume(int volume);

 protected:
  // `detect` is not owned; null makes every operation do nothing.
  explicit MicroBackend(BaseDeviceDetect* detect);

  // Stops the test and lists again.
  void Reload(bool announce);
  // Lists only when no listing ran since the last stop.
  void Load(bool announce);
  // Registers the engine's level observer, which emits SignalChangeMicroVolume.
  virtual void WatchMicrophoneLevel() = 0;

 private:
  void RefreshDevices(bool announce);

  BaseDeviceDetect* detect_ = nullptr;
  DeviceListing listing_;
  int volume_ = kDefaultVolume;
  bool level_watched_ = false;
};
