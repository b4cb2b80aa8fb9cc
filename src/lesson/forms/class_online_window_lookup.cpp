/*
 * Asks the window registry anew on each call and caches nothing.
 */
#include "lesson/forms/class_online_window_lookup.h"

#include "ui/window_registry.h"

QWidget* GetClassOnlineWindow() {
  return WindowRegistry::GetInstance()->GetWindow(L"ClassOnlineWindow", L"ClassOnlineWindow");
}
