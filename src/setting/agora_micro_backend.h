#pragma once

// The microphone page's backend on the Agora engine: the level is the engine's total
// volume (0-255), reported every 300 ms while the recording test that the microphone
// setter starts runs, and delivered on task thread 3.

#include "setting/micro_backend.h"

class AgoraMicroBackend : public MicroBackend {
  Q_OBJECT

 public:
  explicit AgoraMicroBackend(BaseDeviceDetect* detect);
  ~AgoraMicroBackend() override;

  // Stops the test and lists again; `announce` tells the teacher whether a new device
  // showed up (the page's reload button), false when the dialog starts the page.
  void ReloadDevices(bool announce) { Reload(announce); }

 public slots:
  void LoadDevices(bool announce) { Load(announce); }

 protected:
  void WatchMicrophoneLevel() override;
};
