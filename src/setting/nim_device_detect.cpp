/*
 * Carries out the device check through the shared video-chat manager. The public methods differ
 * mainly in device type and list order, so four helpers do the work: List enumerates, Current
 * finds the selected device in that list, Start saves and starts a device, End releases it.
 * Listing and default lookup must use the same `reversed` flag for a type, or the index would
 * point at another device.
 */
#include "setting/nim_device_detect.h"

#include <algorithm>

#include "nim/manager/vchat_manager.h"
#include "setting/sound_test_player.h"

namespace {

using nim_comp::VChatManager;

std::vector<DeviceEntry> List(int type, bool reversed) {
  std::vector<DeviceEntry> list;
  for (const nim_comp::VChatDeviceEntry& device : VChatManager::GetInstance()->GetDeviceList(type))
    list.push_back({device.name, device.path});
  if (reversed) std::reverse(list.begin(), list.end());
  return list;
}

// The manager counts its own order; the index returned is the position in the list that
// the matching list operation gives, reversed or not.
DeviceChoice Current(int type, bool reversed) {
  // Returned as it is when the manager has no default device for the type.
  DeviceChoice choice;
  int index = 0;
  std::string path;
  if (!VChatManager::GetInstance()->GetDefaultDevice(index, path, type)) return choice;
  choice.id = path;
  const std::vector<DeviceEntry> list = List(type, reversed);
  const int n = static_cast<int>(list.size());
  // Mirrors the manager's index for a reversed list: with three devices, its index 0 becomes
  // position 3 - 1 - 0 = 2.
  const int position = reversed ? n - 1 - index : index;
  // The range test comes first because the list may have shrunk since the index was read;
  // comparing the path then shows whether the position still means the same device.
  if (position >= 0 && position < n && list[static_cast<size_t>(position)].id == path) {
    choice.index = position;
    return choice;
  }
  // The devices changed between the two enumerations: look the path up.
  for (int i = 0; i < n; ++i) {
    if (list[static_cast<size_t>(i)].id == path) {
      choice.index = i;
      break;
    }
  }
  // If the path is not listed either, the choice carries the path in `id` while `index` keeps its
  // initial value.
  return choice;
}

bool Start(int type, const std::string& id, void (*save)(const std::string&)) {
  // An entry without a path is refused before saving, so it can't overwrite the remembered device.
  if (id.empty()) return false;
  save(id);
  VChatManager::GetInstance()->StartDevice(type, id, nim_comp::kOwnerDeviceCheck);
  // True says that the id was not empty and a start was requested; it does not report whether the
  // device opened.
  return true;
}

void End(int type) {
  VChatManager::GetInstance()->EndDevice(type, nim_comp::kOwnerDeviceCheck, false);
}

}  // namespace

std::vector<DeviceEntry> NimDeviceDetect::GetMicrophoneList() {
  return List(nim_comp::kDeviceMicrophone, false);
}
std::vector<DeviceEntry> NimDeviceDetect::GetSpeakerList() {
  return List(nim_comp::kDeviceSpeaker, true);
}
std::vector<DeviceEntry> NimDeviceDetect::GetCameraList() {
  return List(nim_comp::kDeviceCamera, true);
}

DeviceChoice NimDeviceDetect::GetDefaultMicrophone() {
  return Current(nim_comp::kDeviceMicrophone, false);
}
DeviceChoice NimDeviceDetect::GetDefaultSpeaker() { return Current(nim_comp::kDeviceSpeaker, true); }
DeviceChoice NimDeviceDetect::GetDefaultCamera() { return Current(nim_comp::kDeviceCamera, true); }

bool NimDeviceDetect::SetMicrophoneDevice(DeviceEntry device) {
  return Start(nim_comp::kDeviceMicrophone, device.id, &SetNimMicrophonePath);
}
bool NimDeviceDetect::SetSpeakerDevice(DeviceEntry device) {
  return Start(nim_comp::kDeviceSpeaker, device.id, &SetNimSpeakerPath);
}
bool NimDeviceDetect::SetCameraDevice(DeviceEntry device, WId /*window*/) {
  return Start(nim_comp::kDeviceCamera, device.id, &SetNimCameraPath);
}

void NimDeviceDetect::StopMicrophone() { End(nim_comp::kDeviceMicrophone); }
void NimDeviceDetect::StopSpeaker() { End(nim_comp::kDeviceSpeaker); }
void NimDeviceDetect::StopCamera() { End(nim_comp::kDeviceCamera); }

bool NimDeviceDetect::SetMicrophoneVolume(int volume) {
  if (volume < 0) return false;
  // The SDK takes a byte: a slider past 255 means the top, not a wrap to silence.
  const auto level = static_cast<uint8_t>(std::min(volume, 255));
  // The flag picks the side: false is playback, true is capture.
  VChatManager::GetInstance()->SetAudioVolume(level, false);
  VChatManager::GetInstance()->SetAudioVolume(level, true);
  return true;
}

bool NimDeviceDetect::SetSpeakerVolume(int volume) {
  if (volume < 0) return false;
  SetSystemSpeakerVolume(static_cast<double>(volume));
  return true;
}

int NimDeviceDetect::GetMicrophoneVolume() { return VChatManager::GetInstance()->GetAudioVolume(true); }
int NimDeviceDetect::GetSpeakerVolume() { return VChatManager::GetInstance()->GetAudioVolume(false); }
