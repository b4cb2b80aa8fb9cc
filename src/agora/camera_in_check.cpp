#include "agora/camera_in_check.h"

CameraInCheck* CameraInCheck::Instance() {
  static CameraInCheck* instance = new CameraInCheck();
  return instance;
}

void CameraInCheck::Take(WId window) {
  // A second check takes the picture from the first one's preview, not from the view that
  // lost it: that view is without it until the first check gives it back.
  if (taken_from_ || !window) return;
  taken_from_ = window;
  emit SignalChanged(window, true);
}

void CameraInCheck::GiveBack() {
  const WId window = taken_from_;
  taken_from_ = 0;
  if (window) emit SignalChanged(window, false);
}
