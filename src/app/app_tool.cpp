#include "app/app_tool.h"

#include <QCoreApplication>
#include <QProcess>

#include <chrono>
#include <thread>
#include <unistd.h>

#include "agora/agora_device_manager.h"
#include "api/https_client.h"
#include "api/qiniu_upload.h"
#include "app/crash_handler.h"
#include "app/crash_reports.h"
#include "app/exit_cleanup_flags.h"
#include "app/signalling_loop_thread.h"
#include "base/base_thread_manager.h"
#include "base/file_util.h"
#include "base/time.h"
#include "channel/call_session.h"
#include "channel/class_manager.h"
#include "common/log.h"
#include "im/chat_controller.h"
#include "nim/manager/nim_init_manager.h"
#include "nim/nim_http.h"
#include "sdk/webview/cef_manager.h"

namespace {

std::function<bool(const QStringList&)>& RestartStarter() {
  static std::function<bool(const QStringList&)> starter;
  return starter;
}

std::function<void()>& ExitWatchdogObserver() {
  static std::function<void()> observer;
  return observer;
}

}  // namespace

bool WaitForExitSteps(ExitSignal& signal, int seconds) {
  const int limit = seconds > 3 ? seconds : 3;
  // The limit runs on the program's tick clock, so that a test can step past it.
  const nbase::TimeTicks deadline =
      nbase::TimeTicks::Now() + nbase::TimeDelta::FromSeconds(limit);
  nbase::TimeTicks::AddClockListener(&signal, [&signal] {
    std::lock_guard<std::mutex> lock(signal.mutex);
    signal.cv.notify_all();
  });
  if (ExitWatchdogObserver()) ExitWatchdogObserver()();
  bool on_time = false;
  {
    std::unique_lock<std::mutex> lock(signal.mutex);
    for (;;) {
      if (signal.done) {
        on_time = true;
        break;
      }
      const nbase::TimeTicks now = nbase::TimeTicks::Now();
      if (now >= deadline) break;
      signal.cv.wait_for(lock, std::chrono::microseconds((deadline - now).InMicroseconds()));
    }
  }
  nbase::TimeTicks::RemoveClockListener(&signal);
  return on_time;
}

void SetExitWatchdogObserverForTesting(std::function<void()> observer) {
  ExitWatchdogObserver() = std::move(observer);
}

int ExitWatchdogSeconds(int seconds) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  constexpr int kSlowBuildFactor = 5;
#else
  constexpr int kSlowBuildFactor = 1;
#endif
  return (seconds > 3 ? seconds : 3) * kSlowBuildFactor;
}

void ExitWatchdog(std::shared_ptr<ExitSignal> signal, int seconds) {
  if (WaitForExitSteps(*signal, ExitWatchdogSeconds(seconds))) return;
  LOG(4, L"ExitProcess with exception");
  // Nothing more may run: a step is stuck, and destructors could wait on it.
  _exit(1);
}

void QuitApplication(int seconds) {
  auto signal = std::make_shared<ExitSignal>();
  std::thread watchdog(ExitWatchdog, signal, seconds);

  // Services that land later add their steps in their place: the embedded browser is
  // shut down after the task threads.

  // The current call and the lesson's channels end while the services still run, so
  // the peer sees the lesson left and no invitation is re-sent during the exit.
  LOG(2, L"CallSession::Close -- ing");
  ClassManager::GetInstance()->StopSendTimer();
  CallSession::GetInstance()->Close();
  LOG(2, L"CallSession::Close -- ok");
  AgoraDeviceManager::GetInstance()->ReleaseEngine();
  // The signalling events go to the task threads: the loop stops before they do.
  SignallingLoopThread::GetInstance().Stop();

  // Requests already sent (the sign-out above all) and storage uploads (a crash dump, a
  // log) get a moment to finish: stopping the client abandons them, and the process's
  // end would cut an upload off. An upload's reply starts a report, a token reply an
  // upload: wait until both are idle together. Well inside the watchdog's three seconds.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  bool announced = false;
  for (;;) {
    if (CHttpClient::GetInstance().WaitUntilIdle(std::chrono::milliseconds(0)) &&
        WaitForStorageUploads(std::chrono::milliseconds(0)))
      break;
    if (!announced) LOG(2, L"CHttpClient: waiting for requests in flight");
    announced = true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      LOG(4, L"CHttpClient: requests still unfinished at exit");
      break;
    }
    if (CHttpClient::GetInstance().WaitUntilIdle(left)) WaitForStorageUploads(left);
  }
  // Storage uploads are stopped before the process ends, where the TLS library is torn
  // down beneath a transfer still running: none may begin from now on (a token reply
  // may still come), and one under way is ended. The stop is repeated while waiting:
  // a thread that was only about to begin its transfer is caught by the next.
  const bool uploading = !WaitForStorageUploads(std::chrono::milliseconds(0));
  StopStorageUploads();
  if (uploading) {
    LOG(4, L"storage uploads still unfinished at exit: stopped");
    const auto stopBy = std::chrono::steady_clock::now() + std::chrono::milliseconds(1200);
    while (!WaitForStorageUploads(std::chrono::milliseconds(200))) {
      if (std::chrono::steady_clock::now() >= stopBy) {
        LOG(4, L"storage uploads did not stop");
        break;
      }
      StopStorageUploads();
    }
  }
  LOG(2, L"CHttpClient::Stop -- ing");
  CHttpClient::GetInstance().Stop();
  LOG(2, L"CHttpClient::Stop -- ok");

  // While the task threads still run: the SDK's last callbacks post to them. Downloads
  // still under way (a head image, courseware) are aborted and their thread joined, so
  // no completion runs after the application is gone.
  LOG(2, L"UnloadNimHttpTools -- ing");
  UnloadNimHttpTools();
  LOG(2, L"UnloadNimHttpTools -- ok");
  // No voice recording or playback outlives the IM layer.
  LOG(2, L"ChatController::Shutdown -- ing");
  ChatController::GetInstance()->Shutdown();
  LOG(2, L"ChatController::Shutdown -- ok");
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

  // The session ends with the program; a crash from here on has none to hand over.
  crash_reports::ForgetSession();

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
  // A session that began as a crash relaunch must not start the next one as another.
  // The list starts with the program's own path, which the new process gets as its
  // program, not as an argument.
  const QStringList fresh = WithoutCrashArguments(arguments).mid(1);
  if (RestartStarter()) return RestartStarter()(fresh);
  const QString program = QString::fromStdWString(GetCurrentModulePath());
  return QProcess::startDetached(program, fresh);
}

void SetRestartStarterForTesting(std::function<bool(const QStringList&)> starter) {
  RestartStarter() = std::move(starter);
}
