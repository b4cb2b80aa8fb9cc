/*
 * Holds the one process-wide set of hooks that the chat widgets call through, and fills it with
 * defaults that need only the file fetcher, the picture viewer and Qt. The set is built on first
 * access and handed out by reference, so a hook replaced by start-up or a test is seen by every
 * later caller. A reset builds the defaults afresh and assigns them over the whole set.
 */
#include "im/ui/im_ui_hooks.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QFileInfo>
#include <QUrl>

#include "courseware/image_tools/image_view_manager.h"

namespace {

// Hooks that need the IM service are left empty here, which is why callers test a hook before
// calling it.
ImUiHooks MakeDefaults() {
  ImUiHooks hooks;
  hooks.fetchFile = [](const std::string& url, const std::string& folder,
                       const FetchCompletion& completion, const FetchProgress& progress,
                       const std::string& fileName) {
    // The fetcher may go right after the call: the download carries on without it.
    FileFetcher fetcher;
    fetcher.FetchFile(url, folder, completion, true, progress, fileName, std::string());
  };
  hooks.fetchImage = [](const std::string& url, const std::string& folder,
                        const FetchCompletion& completion) {
    FileFetcher fetcher;
    fetcher.FetchImage(url, folder, completion, true, FetchProgress(), std::string());
  };
  hooks.openFile = [](const QString& path) {
    // One URL argument: a path with spaces or quotes stays one path.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
  };
  hooks.showImage = [](const std::wstring& path) {
    ImageViewManager::GetInstance()->ShowImage(path);
  };
  hooks.nowMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
  hooks.getOpenFileName = [](const QString& caption, const QString& folder,
                             const QString& filter) {
    return QFileDialog::getOpenFileName(nullptr, caption, folder, filter);
  };
  hooks.grabScreen = [] {
    QScreen* screen = QGuiApplication::primaryScreen();
    // Window id 0 stands for the whole screen; without a screen the caller gets a null pixmap.
    return screen ? screen->grabWindow(0) : QPixmap();
  };
  return hooks;
}

}  // namespace

ImUiHooks& GetImUiHooks() {
  static ImUiHooks hooks = MakeDefaults();
  return hooks;
}

// Assigns the whole struct, so hooks set by InstallImServiceHooks become empty again until it is
// called anew.
void ResetImUiHooks() { GetImUiHooks() = MakeDefaults(); }

// Q_INIT_RESOURCE must be called outside any namespace.
static void InitImUiResourcesImpl() { Q_INIT_RESOURCE(im_ui_res); }

void InitImUiResources() {
  // The static's initialiser runs once per process, so each widget may call this from its
  // constructor at no cost.
  static const bool done = [] {
    InitImUiResourcesImpl();
    return true;
  }();
  (void)done;
}
