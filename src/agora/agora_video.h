#pragma once

#include <qwindowdefs.h>

#include <cstdint>

// The local camera in `window` (show), or hidden (no window). Works on the existing engine.
bool ShowAgoraLocalVideo(WId window, bool show, bool dual_stream);
// The video of `uid` in `window` (attach), or detached: no window and uid 0.
bool ShowAgoraRemoteVideo(WId window, uint32_t uid, bool attach);
