#pragma once

// What every device backend does with a fresh listing: the names for the combo box, the
// device to restore and whether the reload brought a new device.

#include <QStringList>

#include <functional>
#include <string>
#include <vector>

#include "setting/base_device_detect.h"

// The index to restore, -1 for none: the saved identifier when listed (with duplicate ids
// the last one wins); otherwise the engine's current device, asked only then, when its
// index lies in the list and the entry there has its id.
int FindRestoredDevice(const std::vector<DeviceEntry>& list, const std::string& saved,
                       const std::function<DeviceChoice()>& current);

// True when `loaded` has more entries than `previous`, or an id that `previous` lacks.
// A device that disappeared alone is no news.
bool HasNewDevice(const std::vector<DeviceEntry>& previous, const std::vector<DeviceEntry>& loaded);

QStringList DeviceNames(const std::vector<DeviceEntry>& list);

// The toast after a reload that the teacher asked for.
void AnnounceReload(bool has_new_device);

// The lists a backend keeps between listings, and one listing step: the fresh list
// becomes the current one (the one before it the previous one), the teacher's device is
// found, and a reload the teacher asked for is announced.
struct DeviceListing {
  std::vector<DeviceEntry> current;
  std::vector<DeviceEntry> previous;
  std::vector<DeviceEntry> loaded_list;  // the current list as the latest listing left it
  bool loaded = false;                   // a listing ran since the last stop

  // The restored index, -1 for none.
  int Refresh(std::vector<DeviceEntry> fresh, const std::string& saved,
              const std::function<DeviceChoice()>& engine_current, bool announce);
  // The entry at a combo box index; null outside the list (-1 included).
  const DeviceEntry* At(int index) const;
};
