/*
 * Reads and sets the recording volume and runs the microphone test, for which testing_ remembers
 * what this wrapper last asked.
 */
#include "agora/agora_mic_devices.h"

#include <cstdio>

#include "agora/ag_engine.h"
#include "agora/ag_parameter_holder.h"

namespace {

constexpr int kIndicationIntervalMs = 300;
constexpr int kIndicationSmooth = 3;

}  // namespace

int AgoraMicDevices::GetVolume() {
  int volume = 0;
  if (!manager_ || manager_->getRecordingDeviceVolume(&volume) != 0) return 0;
  return volume;
}

bool AgoraMicDevices::SetVolume(int volume) {
  return manager_ && manager_->setRecordingDeviceVolume(volume) == 0;
}

void AgoraMicDevices::TestMicrophone(bool on) {
  if (!manager_) return;
  // Repeating the same request makes no further SDK call.
  if (on && !testing_) {
    AGParameterHolder parameters(GetRtcEngine());
    if (parameters) {
      char indication[512];
      // Gives {"interval":300,"smooth":3}; the interval is the one the test itself is started
      // with.
      snprintf(indication, sizeof(indication), "{\"interval\":%d,\"smooth\":%d}",
               kIndicationIntervalMs, kIndicationSmooth);
      parameters->setObject("che.audio.volume_indication", indication);
    }
    manager_->startRecordingDeviceTest(kIndicationIntervalMs);
  } else if (!on && testing_) {
    manager_->stopRecordingDeviceTest();
  }
  testing_ = on;
}

void AgoraMicDevices::StopAnyTest() {
  if (!manager_) return;
  // The flag is not consulted: a new wrapper starts with it false, so TestMicrophone(false) would
  // skip this call.
  manager_->stopRecordingDeviceTest();
  testing_ = false;
}
