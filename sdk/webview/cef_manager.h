#pragma once

#include <QString>

// The embedded browser's process-wide set-up. Initialize keeps the browser's data in
// `folder` and reports whether web views can be shown at all: the web engine needs a
// real display (not the offscreen or minimal platforms) and its library beside the
// program (web_engine_library.h; a missing one is logged). Without them, callers show a
// message in place of the page. Qt WebEngine itself loads only with the first page.
class CefManager {
 public:
  static bool Initialize(const QString& folder, bool enable);
  static bool IsInitialized();
  static QString DataFolder();
  static void CefShutDown();
};
