#include "agora/camera_in_check.h"

CameraInCheck* CameraInCheck::Instance() {
  static CameraInCheck* instance = new CameraInCheck();
  return instance;
}

void CameraInCheck::Take(WId window) {
  if (window == taken_from_) return;
  GiveBack();
  taken_from_ = window;
  if (window) emit SignalChanged(window, true);
}

void CameraInCheck::GiveBack() {
  const WId window = taken_from_;
  taken_from_ = 0;
  if (window) emit SignalChanged(window, false);
}
