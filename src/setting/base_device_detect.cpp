/*
 * Chooses the device check for an engine type and reads and writes the saved device ids. The path
 * functions all go through Saved or Save, which look up the global settings on each call, and each
 * engine has its own three key constants, one per kind of device.
 */
#include "setting/base_device_detect.h"

#include "common/global_setting.h"
#include "setting/agora_device_detect.h"
#include "setting/nim_device_detect.h"

BaseDeviceDetect* CreateDeviceDetect(int engine_type, int in_lesson) {
  switch (engine_type) {
    case kDeviceEngineAgora:
      return new AgoraDeviceDetect(in_lesson);
    // The NIM check takes no place, so in_lesson has no effect on this branch.
    case kDeviceEngineNim:
      return new NimDeviceDetect();
    default:
      return nullptr;
  }
}

namespace {

std::string Saved(const char* key) { return GetGlobalSettingValue(GetGlobalSetting(), key); }
// The id is passed on unchecked, an empty one included; FindRestoredDevice reads an empty saved id
// as nothing saved.
void Save(const char* key, const std::string& id) {
  SetGlobalSettingValue(GetGlobalSetting(), key, id);
}

}  // namespace

std::string GetAgoraMicrophonePath() { return Saved(kSettingAgoraMicphonePath); }
std::string GetAgoraSpeakerPath() { return Saved(kSettingAgoraSpeakerPath); }
std::string GetAgoraCameraPath() { return Saved(kSettingAgoraCameraPath); }
std::string GetNimMicrophonePath() { return Saved(kSettingMicphonePath); }
std::string GetNimSpeakerPath() { return Saved(kSettingSpeakerPath); }
std::string GetNimCameraPath() { return Saved(kSettingCameraPath); }
void SetAgoraMicrophonePath(const std::string& id) { Save(kSettingAgoraMicphonePath, id); }
void SetAgoraSpeakerPath(const std::string& id) { Save(kSettingAgoraSpeakerPath, id); }
void SetAgoraCameraPath(const std::string& id) { Save(kSettingAgoraCameraPath, id); }
void SetNimMicrophonePath(const std::string& id) { Save(kSettingMicphonePath, id); }
void SetNimSpeakerPath(const std::string& id) { Save(kSettingSpeakerPath, id); }
void SetNimCameraPath(const std::string& id) { Save(kSettingCameraPath, id); }
