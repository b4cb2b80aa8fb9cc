#pragma once

#include <QPointer>

#include <map>
#include <string>
#include <utility>

#include "ui/base_window.h"

// Directory of the open top-level windows by (window class name, window id), so
// that code finds "the" window of a kind instead of opening a second one. Entries
// hold their windows weakly: a deleted window is never returned. UI thread only.
class WindowRegistry {
 public:
  static WindowRegistry* GetInstance();

  // Registers the window under the pair, replacing a window registered before.
  bool RegisterWindow(std::wstring class_name, std::wstring window_id, BaseWindow* window);
  // Removes the pair; unknown pairs are ignored. The class itself stays known.
  void UnregisterWindow(std::wstring class_name, std::wstring window_id);
  // The live window registered under the pair, or null.
  BaseWindow* GetWindow(const std::wstring& class_name, const std::wstring& window_id) const;

 private:
  WindowRegistry() = default;

  std::map<std::wstring, std::map<std::wstring, QPointer<BaseWindow>>> windows_;
};

// The one-window-per-kind idiom: shows, raises and activates the open window
// registered under (key, key), or constructs one with `args`, initialises (which
// registers it) and shows it. Returns the window.
template <typename Window, typename... Args>
Window* ShowSingleWindow(const std::wstring& key, Args&&... args) {
  if (BaseWindow* open = WindowRegistry::GetInstance()->GetWindow(key, key)) {
    if (auto* window = dynamic_cast<Window*>(open)) {
      window->show();
      window->raise();
      window->activateWindow();
      return window;
    }
  }
  auto* window = new Window(std::forward<Args>(args)...);
  window->InitWindow();
  window->show();
  return window;
}
