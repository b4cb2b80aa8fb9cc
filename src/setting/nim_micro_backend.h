#pragma once

// The microphone page's backend on the NIM engine: the level is that of each captured
// audio block, 20·log10(mean absolute sample + 1), delivered on the SDK's audio thread.
// The observer stays installed until the NIM clean-up at exit clears it.

#include "setting/micro_backend.h"

class NimMicroBackend : public MicroBackend {
  Q_OBJECT

 public:
  explicit NimMicroBackend(BaseDeviceDetect* detect);
  ~NimMicroBackend() override;

  // Stops the test and lists again; a NIM reload is never announced.
  void ReloadDevices() { Reload(false); }

 public slots:
  void LoadDevices() { Load(false); }

 protected:
  void WatchMicrophoneLevel() override;
};
