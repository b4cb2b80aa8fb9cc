/*
 * Works out whether web views can be shown and keeps the answer, with the data folder, in two
 * process-wide variables. No web engine is loaded here. Shutting down only clears the flag, and a
 * later Initialize sets it afresh.
 */
#include "sdk/webview/cef_manager.h"

#include <QDebug>
#include <QGuiApplication>

#include "sdk/webview/web_engine_library.h"

namespace {
bool g_initialized = false;
QString g_folder;
}  // namespace

bool CefManager::Initialize(const QString& folder, bool enable) {
  g_folder = folder;
  const QString platform = QGuiApplication::platformName();
  // qApp is null until an application object exists, and that counts as no display.
  g_initialized = enable && qApp && platform != QLatin1String("offscreen") &&
                  platform != QLatin1String("minimal");
  if (!g_initialized) return false;
  // Only looked for here: the library, and Qt WebEngine with it, loads at the first page.
  QString error;
  if (WebEngineLibrary::Locate(&error).isEmpty()) {
    qWarning().noquote() << "web view: web pages cannot be shown:" << error;
    g_initialized = false;
  }
  return g_initialized;
}

bool CefManager::IsInitialized() { return g_initialized; }

QString CefManager::DataFolder() { return g_folder; }

void CefManager::CefShutDown() { g_initialized = false; }
