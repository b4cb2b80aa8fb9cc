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
