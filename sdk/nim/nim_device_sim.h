#pragma once

/*
 * The stand-in IM library's device lists: the machine's devices as Qt Multimedia sees
 * them, or a fixed simulated device of the type where the machine has none, unless a
 * test set a list of its own.
 *
 * The export below is a test control: tests resolve it with dlsym.
 */

#ifdef __cplusplus
extern "C" {
#endif

/* The devices of `type` (0 microphone, 1 and 2 speaker, 3 camera) from the next
 * enumeration on: a JSON array of {"name", "path"} (at most 64; "[]" for a machine
 * without such devices); null goes back to the machine's. */
void nim_sim_set_devices(int type, const char* devices_json);

#ifdef __cplusplus
}

#include <string>

namespace nim_sim {
// The device list of `type` as the enumeration export answers it: a JSON array text.
std::string DeviceListJson(int type);
}  // namespace nim_sim
#endif
