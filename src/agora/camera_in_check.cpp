/*
 * Records in taken_ which check took the camera picture from which window, and announces through
 * SignalChanged when a window's picture is taken or given back. Take and GiveBack are paired by
 * the check's pointer, used only as a key.
 */
#include "agora/camera_in_check.h"

#include <algorithm>

CameraInCheck* CameraInCheck::Instance() {
  static CameraInCheck* instance = new CameraInCheck();
  return instance;
}

void CameraInCheck::Take(const void* check, WId preview, WId from, QObject* from_object) {
  if (!check) return;
  const auto own = std::find_if(taken_.begin(), taken_.end(),
                                [check](const Taken& t) { return t.check == check; });
  // A repeated Take changes nothing: the first source stays.
  if (own != taken_.end()) return;
  if (from == preview) from = 0;
  taken_.push_back({check, preview, from});
  if (!from) return;
  // One watch per window serves all checks that took from it.
  if (from_object && !watched_.count(from)) {
    watched_[from] = connect(from_object, &QObject::destroyed, this, [this, from] { Closed(from); });
  }
  emit SignalChanged(from, true);
}

WId CameraInCheck::GiveBack(const void* check) {
  const auto own = std::find_if(taken_.begin(), taken_.end(),
                                [check](const Taken& t) { return t.check == check; });
  if (own == taken_.end()) return 0;
  // Copied first, as erasing invalidates the iterator.
  const Taken done = *own;
  taken_.erase(own);
  // A second check that took the picture from this one's preview gives it back, when it is
  // done, to the window this one took it from.
  for (Taken& later : taken_) {
    if (later.from != done.preview || !done.preview) continue;
    // If A took from window 5 into preview 7 and B from 7 into 9, A's end returns 0 and B's later
    // end returns 5.
    later.from = done.from;
    return 0;
  }
  if (!done.from) return 0;
  if (!Holds(done.from)) {
    const auto watch = watched_.find(done.from);
    if (watch != watched_.end()) {
      disconnect(watch->second);
      watched_.erase(watch);
    }
  }
  emit SignalChanged(done.from, false);
  return done.from;
}

bool CameraInCheck::Holds(WId window) const {
  return window != 0 && std::any_of(taken_.begin(), taken_.end(),
                                    [window](const Taken& t) { return t.from == window; });
}

void CameraInCheck::Closed(WId window) {
  watched_.erase(window);
  // With the source zeroed, GiveBack neither signals nor returns the closed window.
  for (Taken& t : taken_)
    if (t.from == window) t.from = 0;
}
