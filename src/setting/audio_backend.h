#pragma once

// The speaker page's device work, for both engines: lists the playback devices, restores
// the teacher's last one, applies the chosen device and volume and plays the test sound,
// which stops by itself 6 s after the latest play (one timer, restarted by every play, so
// a second play is never cut short by the first one's stop).

#include <QObject>
#include <QStringList>

#include <vector>

#include "setting/base_device_detect.h"
#include "setting/device_listing.h"
#include "ui/clock_timer.h"

class AudioBackend : public QObject {
  Q_OBJECT

 public:
  static constexpr int kDefaultVolume = 120;
  static constexpr int kTestSoundMs = 6000;

  explicit AudioBackend(BaseDeviceDetect* detect);
  ~AudioBackend() override;

  void ReloadDevices(bool announce);
  void StopCheck();
  void PlayTestSound(WId window);

  int volume() const { return volume_; }
  const DeviceEntry& selected_device() const { return selected_; }
  bool IsTestSoundTimerActive() const { return stop_timer_.IsActive(); }

 signals:
  void SignalAllDevices(QStringList names, int index);
  // The test sound was stopped (by the teacher, a reload, the end of the check or the
  // timer).
  void SignalStopPlayMusic();

 public slots:
  void SlotOnComboSpeakerIndexChanged(int index);
  void SlotSetSpeakerVolume(int volume);
  void SlotOnStopMusic();

 private:
  void RefreshDevices(bool announce);

  BaseDeviceDetect* detect_ = nullptr;
  DeviceListing listing_;
  int volume_ = kDefaultVolume;
  WId window_ = 0;
  DeviceEntry selected_;
  ClockTimer stop_timer_;
};
