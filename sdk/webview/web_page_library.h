#pragma once

// The boundary between the program and its web-engine library
// ("libkmv_webview_engine.so"), which the program opens only when the first web page is
// shown, so that starting the program never loads Qt WebEngine. Both sides are built
// from this tree against the same Qt; the version guards against a stale library left
// beside a newer program.

#include <QString>

class QWidget;

// Hands one call of a page to the view that hosts it; runs on the UI thread.
using KmvWebPageCallSink = void (*)(void* context, const QString& name, const QString& args);

struct KmvWebPageLibrary {
  int version;  // stays the first field in every version
  // A widget showing `url` as a child of `parent` (owned by it). Every call the page makes
  // through window.kmvHost.invoke(name, args) goes to `sink` with `context` until the
  // widget is deleted.
  QWidget* (*createPage)(const QString& url, QWidget* parent, KmvWebPageCallSink sink,
                         void* context);
};

constexpr int kKmvWebPageLibraryVersion = 1;
constexpr char kKmvWebPageLibraryFile[] = "libkmv_webview_engine.so";
// The library's one export: extern "C" const KmvWebPageLibrary* kmv_web_page_library().
constexpr char kKmvWebPageLibraryEntry[] = "kmv_web_page_library";
extern "C" {
using KmvWebPageLibraryEntry = const KmvWebPageLibrary* (*)();
}
