// Device lists of the stand-in IM library, from Qt Multimedia.

#include "sdk/nim/nim_device_sim.h"

#include <QAudioDeviceInfo>
#include <QCameraInfo>

#include <json/json.h>

#include <map>
#include <mutex>

#include "sdk/nim/sim_support.h"

namespace nim_sim {
namespace {

// Answers device queries by type from two sources: a list set through nim_sim_set_devices, or else
// the lists read from the machine. DeviceListJson looks in the overrides first, under the same
// mutex the setter takes, so a new list shows at the next query. The two speaker types, 1 and 2,
// share override slot 1, but each has its own entry in the cached machine lists.
constexpr unsigned kMaxDevices = 64;

// Keys are 0, 1 or 3, since both functions turn type 2 into 1. An entry holding an empty array is
// still an override and means no devices.
struct Devices {
  std::mutex mutex;
  std::map<int, Json::Value> overrides;
};

Devices& D() {
  static Devices* devices = new Devices;  // never destroyed: SDK threads may still ask
  return *devices;
}

void Add(Json::Value& list, const std::string& name, const std::string& path) {
  Json::Value device;
  device["name"] = name;
  device["path"] = path;
  list.append(device);
}

// The type also indexes the fallback tables below, so it must be 0 to 3; both speaker types read
// the audio outputs.
Json::Value MachineDevices(int type) {
  Json::Value list(Json::arrayValue);
  if (type == 3) {
    for (const QCameraInfo& camera : QCameraInfo::availableCameras())
      if (!camera.deviceName().isEmpty() && list.size() < kMaxDevices)
        Add(list, camera.description().toStdString(), camera.deviceName().toStdString());
  } else {
    const auto mode = type == 0 ? QAudio::AudioInput : QAudio::AudioOutput;
    for (const QAudioDeviceInfo& device : QAudioDeviceInfo::availableDevices(mode)) {
      // Without a sound server the audio plugin lists one nameless device.
      const std::string name = device.deviceName().toStdString();
      if (!name.empty() && list.size() < kMaxDevices) Add(list, name, name);
    }
  }
  if (list.empty()) {
    static const char* const kNames[] = {"Simulated microphone", "Simulated speakers",
                                         "Simulated speakers", "Simulated camera"};
    static const char* const kPaths[] = {"sim-microphone-0", "sim-speaker-0", "sim-speaker-0",
                                         "sim-camera-0"};
    Add(list, kNames[type], kPaths[type]);
  }
  return list;
}

}  // namespace

std::string DeviceListJson(int type) {
  if (type < 0 || type > 3) return "[]";
  {
    std::lock_guard<std::mutex> lock(D().mutex);
    auto found = D().overrides.find(type == 2 ? 1 : type);
    if (found != D().overrides.end()) return Compact(found->second);
  }
  // The machine's devices are read once: the plugins' enumeration is slow.
  static std::once_flag once;
  static Json::Value machine[4];
  // Concurrent first callers wait here until all four lists are filled; afterwards the array is
  // only read, so it needs no lock.
  std::call_once(once, [] {
    for (int t = 0; t < 4; ++t) machine[t] = MachineDevices(t);
  });
  return Compact(machine[type]);
}

}  // namespace nim_sim

NIM_EXPORT void nim_sim_set_devices(int type, const char* devices_json) {
  if (type < 0 || type > 3) return;
  const int slot = type == 2 ? 1 : type;
  std::lock_guard<std::mutex> lock(nim_sim::D().mutex);
  if (!devices_json) {
    nim_sim::D().overrides.erase(slot);
    return;
  }
  Json::Value parsed;
  Json::Value list(Json::arrayValue);
  // Text that is not an array leaves the list empty, which is stored as "no devices" and does not
  // bring the machine's list back. Entries without a string name and path are skipped.
  if (nim_sim::Parse(devices_json, parsed) && parsed.isArray()) {
    for (const Json::Value& device : parsed)
      if (device.isObject() && device["name"].isString() && device["path"].isString() &&
          list.size() < nim_sim::kMaxDevices)
        nim_sim::Add(list, device["name"].asString(), device["path"].asString());
  }
  nim_sim::D().overrides[slot] = list;
}
