#pragma once

#include <QString>

#include "sdk/webview/web_page_library.h"

// The program's side of the web-engine library (web_page_library.h). Locate only looks
// for the file, so start-up can tell whether pages can be shown without loading Qt
// WebEngine; Open loads the library at the first page and keeps it for the rest of the
// run (Qt WebEngine cannot be unloaded). A failed Open is tried again at the next page.
// UI thread only.
class WebEngineLibrary {
 public:
  // The library's path: beside the program, else in the loader's folders for it; empty
  // with `error` set when it is in none.
  static QString Locate(QString* error);
  // The library's entry points; null with `error` set when the library is missing, is not
  // a loadable library, lacks the entry or is of another version.
  static const KmvWebPageLibrary* Open(QString* error);
  // Looks only at `path` from now on (an empty path restores the search) and forgets
  // the library in use, without unloading it.
  static void SetPathForTesting(const QString& path);
};
