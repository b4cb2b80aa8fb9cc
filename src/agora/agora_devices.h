#pragma once

#include <string>

#include "sdk/agora/agora_rtc_sdk.h"

// What the camera, speaker and microphone wrappers share: the engine's device manager of
// their kind and the devices it listed. Every operation answers false, 0 or "" without a
// device manager or a list.
class AgoraDevices {
 public:
  virtual ~AgoraDevices();
  AgoraDevices(const AgoraDevices&) = delete;
  AgoraDevices& operator=(const AgoraDevices&) = delete;

  // Takes the device manager from `engine` and lists the devices; false when the engine
  // refuses the manager or gives no list.
  bool Create(agora::rtc::IRtcEngine* engine);
  // Releases the list and forgets the device manager.
  void Close();
  // The count read when the list was made.
  int GetDeviceCount() const { return count_; }
  // Lists the devices again; the new count (0 when that fails).
  int RefreshDeviceCount();
  // Fills name and id of the device at `index`; false (both untouched) for an index
  // outside the list or one the SDK refuses.
  bool GetDevice(int index, std::string& name, std::string& id) const;
  std::string GetCurDeviceID();
  // Selects the device by its id (whole, as UTF-8).
  bool SetCurDevice(const std::wstring& id);

 protected:
  AgoraDevices() = default;

  // Kind-specific calls of the device manager; each is reached only while one is held.
  virtual bool TakeManager(agora::rtc::IRtcEngine* engine) = 0;
  virtual bool HasManager() const = 0;
  virtual void ForgetManager() = 0;
  virtual agora::rtc::IDeviceCollection* Enumerate() = 0;
  virtual int ReadCurrent(char* id) = 0;
  virtual int WriteCurrent(const char* id) = 0;

  // The engine's device manager `iid` in *manager; null and false when refused.
  template <typename Manager>
  static bool QueryManager(agora::rtc::IRtcEngine* engine, agora::rtc::InterfaceId iid,
                           Manager** manager) {
    void* found = nullptr;
    const bool ok = engine->queryInterface(iid, &found) == 0 && found;
    *manager = ok ? static_cast<Manager*>(found) : nullptr;
    return ok;
  }

 private:
  void ReleaseList();

  agora::rtc::IDeviceCollection* collection_ = nullptr;
  int count_ = 0;
};

// The audio side's device manager, shared by the speaker and the microphone wrappers.
class AgoraAudioDevices : public AgoraDevices {
 protected:
  bool TakeManager(agora::rtc::IRtcEngine* engine) override {
    return QueryManager(engine, agora::rtc::kAudioDeviceManagerId, &manager_);
  }
  bool HasManager() const override { return manager_ != nullptr; }
  void ForgetManager() override { manager_ = nullptr; }

  agora::rtc::IAudioDeviceManager* manager_ = nullptr;
};
