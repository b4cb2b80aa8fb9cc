/*
 * Turns a fresh enumeration of devices into the names to show, the index to select and the news of
 * a new device. DeviceListing::Refresh shifts the kept lists, searches for the device to restore
 * and announces the result if asked; At later leads from a combo box index back to the entry.
 */
#include "setting/device_listing.h"

#include <set>

#include "ui/s_toast.h"

int FindRestoredDevice(const std::vector<DeviceEntry>& list, const std::string& saved,
                       const std::function<DeviceChoice()>& current) {
  int index = -1;
  // An empty saved id means nothing saved; a listed device never has it as its id.
  if (!saved.empty()) {
    // The loop runs on after a match: with ids A, B, A and A saved, the result is 2.
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i].id == saved) index = static_cast<int>(i);
  }
  if (index >= 0 || !current) return index;
  const DeviceChoice choice = current();
  // DeviceChoice also uses index 0 for "not found", so the index counts only if the ids agree:
  // index 0 with id X against a list starting with A gives -1.
  if (!choice.id.empty() && choice.index >= 0 && static_cast<size_t>(choice.index) < list.size() &&
      list[static_cast<size_t>(choice.index)].id == choice.id)
    return choice.index;
  return -1;
}

bool HasNewDevice(const std::vector<DeviceEntry>& previous,
                  const std::vector<DeviceEntry>& loaded) {
  // Catches growth that the id set cannot see: one A before and two now is news.
  if (loaded.size() > previous.size()) return true;
  std::set<std::string> known;
  for (const DeviceEntry& entry : previous) known.insert(entry.id);
  for (const DeviceEntry& entry : loaded)
    if (!known.count(entry.id)) return true;
  return false;
}

QStringList DeviceNames(const std::vector<DeviceEntry>& list) {
  QStringList names;
  names.reserve(static_cast<int>(list.size()));
  for (const DeviceEntry& entry : list) names << QString::fromStdString(entry.name);
  return names;
}

void AnnounceReload(bool has_new_device) {
  ShowToast(has_new_device ? L"重新加载成功" : L"未发现新的设备", 3);
}

int DeviceListing::Refresh(std::vector<DeviceEntry> fresh, const std::string& saved,
                           const std::function<DeviceChoice()>& engine_current, bool announce) {
  loaded = true;
  // The old list must move out before the fresh one replaces it, or the comparison below would
  // have nothing earlier to compare with.
  previous = std::move(current);
  current = std::move(fresh);
  const int index = FindRestoredDevice(current, saved, engine_current);
  loaded_list = current;
  if (announce) AnnounceReload(HasNewDevice(previous, loaded_list));
  return index;
}

const DeviceEntry* DeviceListing::At(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= current.size()) return nullptr;
  // Points into the current list, so the next Refresh makes it invalid.
  return &current[static_cast<size_t>(index)];
}
