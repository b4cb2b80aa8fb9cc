#include "sdk/webview/cef_manager.h"

#include <QGuiApplication>

namespace {
bool g_initialized = false;
QString g_folder;
}  // namespace

bool CefManager::Initialize(const QString& folder, bool enable) {
  g_folder = folder;
  const QString platform = QGuiApplication::platformName();
  g_initialized = enable && qApp && platform != QLatin1String("offscreen") &&
                  platform != QLatin1String("minimal");
  return g_initialized;
}

bool CefManager::IsInitialized() { return g_initialized; }

QString CefManager::DataFolder() { return g_folder; }

void CefManager::CefShutDown() { g_initialized = false; }
