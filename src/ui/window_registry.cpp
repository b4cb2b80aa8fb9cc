/*
 * Keeps guarded window pointers in a two-level map, class name first and id second, inside one
 * process-wide instance. Lookup gives null both for a pair that is absent and for a window already
 * destroyed.
 */
#include "ui/window_registry.h"

#include "ui/base_window.h"

WindowRegistry* WindowRegistry::GetInstance() {
  static WindowRegistry registry;
  return &registry;
}

bool WindowRegistry::RegisterWindow(std::wstring class_name, std::wstring window_id,
                                    BaseWindow* window) {
  windows_[std::move(class_name)][std::move(window_id)] = window;
  return true;
}

void WindowRegistry::UnregisterWindow(std::wstring class_name, std::wstring window_id) {
  // Using find instead of a subscript keeps an unknown class from gaining an empty entry.
  auto outer = windows_.find(class_name);
  if (outer == windows_.end()) return;
  outer->second.erase(window_id);
}

BaseWindow* WindowRegistry::GetWindow(const std::wstring& class_name,
                                      const std::wstring& window_id) const {
  auto outer = windows_.find(class_name);
  if (outer == windows_.end()) return nullptr;
  auto inner = outer->second.find(window_id);
  if (inner == outer->second.end()) return nullptr;
  // The guarded pointer is null once the window object is gone.
  return inner->second.data();
}
