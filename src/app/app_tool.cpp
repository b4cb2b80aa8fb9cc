#include "app/app_tool.h"

#include <QCoreApplication>
#include <QProcess>

#include <chrono>
#include <thread>
#include <unistd.h>

#include "agora/agora_device_manager.h"
#include "api/https_client.h"
#include "app/exit_cleanup_flags.h"
#include "app/signalling_loop_thread.h"
#include "base/base_thread_manager.h"
#include "base/file_util.h"
#include "common/log.h"
#include "nim/manager/nim_init_manager.h"
#include "nim/nim_http.h"
#include "sdk/webview/cef_manager.h"

namespace {

std::function<bool(const QStringList&)>& RestartStarter() {
  static std::function<bool(const QStringList&)> starter;
  return starter;
}

}  // namespace

void ExitWatchdog(std::shared_ptr<ExitSignal> signal, int seconds) {
  const int limit = seconds > 3 ? seconds : 3;
  std::unique_lock<std::mutex> lock(signal->mutex);
  if (signal->cv.wait_for(lock, std::chrono::seconds(limit), [&] { return signal->done; }))
    return;
  LOG(4, L"ExitProcess with exception");
  // Nothing more may run: a step is stuck, and destructors could wait on it.
  _exit(1);
}

void QuitApplication(int seconds) {
  auto signal = std::make_shared<ExitSignal>();
  std::thread watchdog(ExitWatchdog, signal, seconds);

  // Services that land later add their steps in their place: the embedded browser is
  // shut down after the task threads.
  AgoraDeviceManager::GetInstance()->ReleaseEngine();
  // The signalling events go to the task threads: the loop stops before they do.
  SignallingLoopThread::GetInstance().Stop();

  // Requests already sent (the sign-out above all) get a moment to finish: stopping
  // the client abandons them. Well inside the watchdog's three seconds.
  if (!CHttpClient::GetInstance().WaitUntilIdle(std::chrono::milliseconds(1500)))
    LOG(4, L"CHttpClient: requests still unfinished at exit");
  LOG(2, L"CHttpClient::Stop -- ing");
  CHttpClient::GetInstance().Stop();
  LOG(2, L"CHttpClient::Stop -- ok");

  // While the task threads still run: the SDK's last callbacks post to them. Downloads
  // still under way (a head image, courseware) are aborted and their thread joined, so
  // no completion runs after the application is gone.
  LOG(2, L"UnloadNimHttpTools -- ing");
  UnloadNimHttpTools();
  LOG(2, L"UnloadNimHttpTools -- ok");
  LOG(2, L"NimInitManager::Cleanup -- ing");
  nim_comp::NimInitManager::GetInstance()->Cleanup();
  LOG(2, L"NimInitManager::Cleanup -- ok");

  LOG(2, L"BaseThreadManager::Cleanup -- ing");
  BaseThreadManager::GetInstance().Stop();
  LOG(2, L"BaseThreadManager::Cleanup -- ok");

  // Nothing writes into the cache any more.
  LOG(2, L"ExitCleanupFlags::RunAtExit -- ing");
  ExitCleanupFlags::GetInstance().RunAtExit();
  LOG(2, L"ExitCleanupFlags::RunAtExit -- ok");

  LOG(2, L"CefManager::CefShutDown -- ing");
  CefManager::CefShutDown();
  LOG(2, L"CefManager::CefShutDown -- ok");

  {
    std::lock_guard<std::mutex> lock(signal->mutex);
    signal->done = true;
  }
  signal->cv.notify_all();
  watchdog.join();

  LOG(2, L"QApplication::quit() -- ing");
  QCoreApplication::quit();
  LOG(2, L"QApplication::quit() -- ok");
}

bool RestartApplication(const QStringList& arguments) {
  if (RestartStarter()) return RestartStarter()(arguments);
  const QString program = QString::fromStdWString(GetCurrentModulePath());
  return QProcess::startDetached(program, arguments);
}

void SetRestartStarterForTesting(std::function<bool(const QStringList&)> starter) {
  RestartStarter() = std::move(starter);
}
