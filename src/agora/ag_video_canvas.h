#pragma once

#include "sdk/agora/agora_rtc_sdk.h"

// The engine's video canvas, set up for a local view: no window, render mode 1 (fit with
// black bars), uid 0, no private data.
struct AGVideoCanvas : agora::rtc::VideoCanvas {
  AGVideoCanvas() : agora::rtc::VideoCanvas{0, 1, 0, nullptr} {}
};
