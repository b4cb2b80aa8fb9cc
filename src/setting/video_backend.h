#pragma once

// The camera page's device work, for both engines: lists the cameras, restores the
// teacher's last one and starts it with the preview window.

#include <QObject>
#include <QStringList>

#include <vector>

#include "setting/base_device_detect.h"
#include "setting/device_listing.h"

class VideoBackend : public QObject {
  Q_OBJECT

 public:
  explicit VideoBackend(BaseDeviceDetect* detect);
  ~VideoBackend() override;

  // Lists the cameras for the preview `window`; without a window nothing is listed.
  void StartCheck(WId window, bool announce);
  void StopCheck();

 signals:
  void SignalAllDevices(QStringList names, int index);

 public slots:
  void SlotOnComboCameraIndexChanged(int index);

 private:
  void RefreshDevices(bool announce);

  BaseDeviceDetect* detect_ = nullptr;
  DeviceListing listing_;
  WId window_ = 0;
};
