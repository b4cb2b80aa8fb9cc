#pragma once

// The simulated engine's video renderer: as the engine draws into the native windows of
// its canvases, the stand-in paints a moving test picture into the widget of each canvas
// window. Everything here runs on the application's thread; the engines' state is read
// under their lock at each tick.

#include <stdint.h>

#include <vector>

namespace agora_rtc_sim {

// One canvas to draw now: the window and whose video it shows (0: the local camera).
struct DrawnCanvas {
  uintptr_t view;
  uint32_t uid;
};

// The canvases to draw, read from the current engine with its lock held by the callee.
using CanvasSource = std::vector<DrawnCanvas> (*)();

// Starts the renderer on the application's thread (a no-op on any other thread or
// without a QApplication); it ticks every 40 ms while canvases are drawn.
void WakeRenderer(CanvasSource source);

}  // namespace agora_rtc_sim
