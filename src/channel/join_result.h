#pragma once

#include <cstdint>

// How the callers of a channel join read its result. A data channel reports 0 when
// joined; a chat channel 200. Every other code is a failure: -1 from the channels
// themselves, and the service's own code when a NIM conference or room could not be
// created (those codes are positive, so "0 or more" would take them for success).
inline bool IsDataJoinSuccess(int32_t code) { return code == 0; }
inline bool IsChatJoinSuccess(int32_t code) { return code == 200; }
