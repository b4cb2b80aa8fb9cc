#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "agora/ag_observer_table.h"
#include "agora/agora_device_holder.h"

class AGEngine;
namespace agora {
namespace rtc {
class IRtcEngine;
}
}  // namespace agora

// The engine's mode and the devices of the RTC engine. A change of mode re-creates the
// engine, initialized with the application id, with video on and the channel profile of
// the mode (1 communication: profile 0; 2 live broadcasting: profile 1; 0 none). The
// devices live from CreateDevices to ReleaseDevices. No lock: one thread at a time.
class AgoraDeviceManager : public nbase::SupportWeakCallback {
 public:
  static AgoraDeviceManager* GetInstance();

  void SetAppId(std::string app_id);
  void SetEngineMode(int mode);
  int GetEngineMode() const { return mode_; }
  // Null before the first change of mode.
  AGEngine* GetEngine() const { return engine_; }
  // Null without devices.
  AgoraDeviceHolder* GetDevices() const { return devices_.get(); }
  // Null in mode 0 (earlier devices stay); otherwise a new set replaces the earlier one,
  // which is deleted: holders of a set read GetDevices again rather than keep it.
  AgoraDeviceHolder* CreateDevices();
  // Counts the sets made: tells a holder whether the current set is still the one it made
  // (0 before the first).
  uint64_t devices_serial() const { return devices_serial_; }
  // Hides the local preview and closes camera, microphone and speaker.
  void ReleaseDevices();
  // The engine's result; -1 without an engine.
  int SetClientRole(int role, std::string permission_key);
  // The exit's release: devices, then the engine; the mode goes back to 0.
  void ReleaseEngine();

 private:
  AgoraDeviceManager() = default;

  std::string app_id_;
  int mode_ = 0;
  AGEngine* engine_ = nullptr;
  agora::rtc::IRtcEngine* rtc_engine_ = nullptr;
  std::unique_ptr<AgoraDeviceHolder> devices_;
  uint64_t devices_serial_ = 0;
};
