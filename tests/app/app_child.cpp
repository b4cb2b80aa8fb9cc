// The program itself, run as a child by the start-up, crash and exit tests. It records
// what it does in the file named by KMV_APP_TRACE (one line each) and, once the event
// loop is about to run, acts as KMV_APP_CHILD_MODE says:
//   quit        the orderly exit
//   block-exit  a task thread never finishes its closure, then the orderly exit
//   segv        a null write; abort: abort(); terminate: an exception nobody catches
//   signin      signs in on the login window as KMV_DEMO_MOBILE / KMV_DEMO_PASSWORD, then
//               logs out from the main window's user popup
//   logout-at-login  the log-out that ends a child's run, on the login window
//   signin-crash  signs in the same way, then a null write on the main window; the
//               relaunch waits until its dump is delivered (or left waiting), records
//               which, and quits
//   crash-again a null write, and the relaunch crashes the same way (records "pid N")
//   closed-output  standard output and error are a pipe nobody reads; writes to both,
//               then the orderly exit
//   exit-in-flight  a request to the service's echo, then at once the orderly exit; the
//               reply is recorded as "echo reply <code>"
//   import      signs in the same way, then imports one game file of the teacher's subject
//               into the library's root folder as the library's import entry does (the
//               file chooser answers with that file) and records the import dialog's
//               outcome ("import <status>"), then the orderly exit
// A relaunch after a crash records its first window, writes a line to its standard
// output and error, and quits. Once the program has
// returned, lines starting "exit " record what the exit left behind: the signalling
// loop's thread, the calls the signalling stand-in received, the RTC engines.
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QMetaType>
#include <QScreen>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>
#include <stdexcept>
#include <thread>

#include <unistd.h>

#include "api/api_caller.h"
#include "api/qiniu_upload.h"
#include "app/app_tool.h"
#include "app/exit_cleanup_flags.h"
#include "app/signalling_loop_thread.h"
#include "app/crash_form_ex.h"
#include "app/crash_handler.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "base/config_map.h"
#include "base/base_thread_manager.h"
#include "base/message_loop.h"
#include "base/q_thread_manager.h"
#include "base/time.h"
#include "base/utf_util.h"
#include "game/go_rule_registry.h"
#include "game/go_rule_wrapper.h"
#include "lesson/forms/go_auto_take_helper.h"
#include "login/large_login_form_ex.h"
#include "login/login_user_info.h"
#include "login/service_logins.h"
#include "manual/chess_manual_controller.h"
#include "manual/ui/leading_in_form.h"
#include "nim/nim_client.h"
#include "sdk/agora/agora_rtc_sim_control.h"
#include "sdk/agora/agora_sig_sim_control.h"
#include "testing/app/demo_sign_in.h"
#include "ui/window_registry.h"

namespace {

void Trace(const std::string& line) {
  const char* path = std::getenv("KMV_APP_TRACE");
  if (!path) return;
  std::ofstream out(path, std::ios::app);
  out << line << "\n";
}

volatile int* g_null = nullptr;

std::string Mode() {
  const char* mode = std::getenv("KMV_APP_CHILD_MODE");
  return mode ? mode : "";
}

// Whether a shared library whose file name contains `name` is mapped into the process.
bool IsLoaded(const char* name) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find(name) != std::string::npos) return true;
  return false;
}

void ThrowUncaught() { throw std::runtime_error("nobody catches this"); }

// What start-up must have set up for the features that run later.
void TraceWiring() {
  std::string missing;
  for (const char* type : {"ApiResult", "ChessCmdInfoVector"})
    if (QMetaType::type(type) == QMetaType::UnknownType) missing += std::string(" ") + type;
  Trace("queued_types" + (missing.empty() ? std::string(" ok") : missing));

  // As a Go board form registers its rule object.
  auto rule = std::make_shared<game::GoRuleWrapper>(9, false, false);
  game::RegisterGoRule(rule);
  Trace(std::string("board_hooks ") +
        (GoAutoTakeHelper::GetInstance()->GetGoRule() == rule ? "installed" : "missing"));
  game::RegisterGoRule(nullptr);
}

void TraceExit() {
  Trace(std::string("exit signalling_loop ") +
        (SignallingLoopThread::GetInstance().IsStarted() ? "running" : "joined"));
  std::string ops;
  for (const agora_sig_sim::Call& call : agora_sig_sim::Calls()) ops += " " + call.op;
  Trace("exit signalling_calls" + ops);
  Trace("exit rtc_engines created " + std::to_string(agora_rtc_sim::EnginesCreated()) +
        " released " + std::to_string(agora_rtc_sim::EnginesReleased()));
}

// With KMV_SCREENSHOT_DIR set, a picture of the whole screen as <dir>/<name>.png, taken
// once the windows had `settleMs` to paint.
void Screenshot(const char* name, int settleMs) {
  const char* dir = std::getenv("KMV_SCREENSHOT_DIR");
  if (!dir || !*dir) return;
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < settleMs) QApplication::processEvents(QEventLoop::AllEvents, 20);
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QString path = QString::fromLocal8Bit(dir) + "/" + name + ".png";
  Trace(std::string("screenshot ") + name + (screen->grabWindow(0).save(path, "PNG") ? " saved" : " failed"));
}

// Types the demo teacher in once the login is unlocked, then, on the main window, logs
// out through the user popup (or, with `crash`, crashes there).
void SignIn(bool crash = false) {
  auto* timer = new QTimer(qApp);
  auto stage = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [timer, stage, crash] {
    if (*stage == 0) {
      if (!demo_sign_in::ReadyLoginButton()) return;
      Screenshot("login_window", 800);
      if (!demo_sign_in::ClickLogin()) return;
      Trace("login clicked");
      *stage = 1;
    } else if (*stage == 1) {
      if (!demo_sign_in::MainWindowStands()) return;
      Trace("signed_in main_window");
      *stage = 2;
      timer->stop();
      if (crash) *g_null = 1;
      Screenshot("main_window", 1500);
      Trace(std::string("logout ") + (demo_sign_in::LogOutAndExit() ? "popup" : "window"));
    }
  });
  timer->start(20);
}

// Signs in as SignIn does, then imports one small game of the teacher's subject, waits for the
// import dialog to finish (60 s at most) and quits.
void SignInAndImport() {
  auto* timer = new QTimer(qApp);
  auto stage = std::make_shared<int>(0);
  auto clock = std::make_shared<QElapsedTimer>();
  QObject::connect(timer, &QTimer::timeout, [timer, stage, clock] {
    if (*stage == 0) {
      if (!demo_sign_in::ClickLogin()) return;
      Trace("login clicked");
      *stage = 1;
    } else if (*stage == 1) {
      if (!demo_sign_in::MainWindowStands()) return;
      Trace("signed_in main_window");
      const bool go = LoginUserInfo::GetInstance()->subjectId == kSubjectGo;
      const char* data = std::getenv("XDG_DATA_HOME");
      const std::string path = std::string(data ? data : ".") + (go ? "/game.sgf" : "/game.pgn");
      std::ofstream(path) << (go ? "(;GM[1]FF[4]SZ[19];B[pd];W[dp];B[pp];W[dd])\n"
                                 : "[Event \"run\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Qh5 Nc6 "
                                   "3. Bc4 Nf6 4. Qxf7# 1-0\n");
      ChessManualController::GetInstance()->SetFileChooser(
          [path](const QString&, const QString&, const QString&) {
            return QStringList{QString::fromStdString(path)};
          });
      ChessManualController::GetInstance()->ImportFiles(0);
      clock->start();
      *stage = 2;
    } else if (*stage == 2) {
      for (QWidget* widget : QApplication::allWidgets()) {
        auto* dialog = qobject_cast<LeadingInForm*>(widget);
        if (!dialog || !dialog->IsFinished()) continue;
        Trace("import " + dialog->StatusLabel()->text().toStdString());
        *stage = 3;
      }
      if (*stage == 2 && clock->elapsed() < 60000) return;
      if (*stage == 2) Trace("import unfinished");
      timer->stop();
      QuitApplication(3);
    }
  });
  timer->start(20);
}

void Act() {
  const QStringList args = QCoreApplication::arguments();
  if (!GetArgValue(L"AppCrash", args).empty()) {
    auto* crash = dynamic_cast<CrashFormEx*>(
        WindowRegistry::GetInstance()->GetWindow(L"CrashFormEx", L"CrashFormEx"));
    QStringList rest = args.mid(1);
    Trace("relaunched " + rest.join('|').toStdString());
    Trace(std::string("first_window ") + (crash ? "crash" : "other") +
          (GetMainWindow() ? " main" : ""));
    std::fputs("relaunched output\n", stdout);
    std::fflush(stdout);
    std::fputs("relaunched error output\n", stderr);
    if (Mode() == "crash-again") *g_null = 1;
    if (Mode() == "signin-crash" && crash) {
      // Quits once the dump is delivered or left waiting for the next sign-in.
      auto* timer = new QTimer(qApp);
      QObject::connect(timer, &QTimer::timeout, [timer, crash] {
        if (crash->delivery() == CrashFormEx::Delivery::kRunning) return;
        timer->stop();
        Trace(std::string("delivery ") +
              (crash->delivery() == CrashFormEx::Delivery::kDelivered ? "delivered" : "waiting"));
        QuitApplication(3);
      });
      timer->start(20);
      return;
    }
    QuitApplication(3);
    return;
  }
  const std::string mode = Mode();
  Trace(std::string("first_window ") +
        (FindLoginWindow() ? "login" : GetMainWindow() ? "main" : "other"));
  TraceWiring();
  if (mode == "signin") {
    SignIn();
  } else if (mode == "quit") {
    // As after a sign-in: the main window stands when the teacher leaves.
    ShowMainWindow();
    QuitApplication(3);
  } else if (mode == "quit-clear-cache") {
    // As after the teacher chose the tray's cache entry and confirmed the exit.
    ShowMainWindow();
    ExitCleanupFlags::GetInstance().Set(1, true);
    ExitCleanupFlags::GetInstance().Set(0, true);
    QuitApplication(3);
  } else if (mode == "block-exit") {
    // The watchdog runs on a stepped tick clock. A closure that never ends keeps the task
    // threads' stop from returning; once that stop has begun (the thread's loop takes no
    // more tasks), the closure moves the clock past the watchdog's limit, so the
    // run does not wait them out.
    static nbase::ManualTickClock clock;
    nbase::TimeTicks::SetClockForTesting(&clock);
    PostTask(kThreadApi, [] {
      nbase::MessageLoop* loop = nbase::MessageLoop::Current();
      while (loop && loop->AcceptsTasks()) std::this_thread::yield();
      clock.Advance(nbase::TimeDelta::FromSeconds(ExitWatchdogSeconds(3)));
      static std::mutex m;
      static std::condition_variable never;
      std::unique_lock<std::mutex> lock(m);
      never.wait(lock, [] { return false; });
    });
    QuitApplication(3);
  } else if (mode == "logout-at-login") {
    // As a child whose step failed before the sign-in ends its run.
    Trace(std::string("logout ") + (demo_sign_in::LogOutAndExit() ? "popup" : "window"));
  } else if (mode == "signin-crash") {
    SignIn(true);
  } else if (mode == "segv" || mode == "crash-again") {
    *g_null = 1;
  } else if (mode == "closed-output") {
    std::fputs("a line nobody reads\n", stdout);
    std::fflush(stdout);
    std::fputs("an error nobody reads\n", stderr);
    Trace("wrote to the closed output");
    QuitApplication(3);
  } else if (mode == "exit-in-flight") {
    ApiCaller caller;
    ApiParams params;
    params["what"] = "in flight at exit";
    caller.AsyncPost("/test/external/echo", params, [](ApiResult result) {
      Trace("echo reply " + std::to_string(result.GetCode()));
    }, false);
    QuitApplication(3);
  } else if (mode == "exit-upload-in-flight") {
    // An upload the storage holds (any token: the hold comes first); the exit begins
    // once the test has seen it held, gives it its while, then stops it.
    const std::string data = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    std::ofstream(data + "/held.log") << "held bytes";
    QiNiuUploadInfo info;
    info.key = L"held.log";
    info.localPath = UTF8ToUTF16(data + "/held.log");
    info.token = "held";
    StartStorageUploadThread([info] {
      QiNiuUploadFile(info, [](bool ok, std::string text) {
        Trace(std::string("upload ") + (ok ? "stored" : "failed ") + text);
      });
    });
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, [poll, data] {
      if (!std::ifstream(data + "/exit_now")) return;
      poll->stop();
      QuitApplication(3);
    });
    poll->start(20);
  } else if (mode == "import") {
    SignInAndImport();
  } else if (mode == "abort") {
    std::abort();
  } else if (mode == "terminate") {
    ThrowUncaught();
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (Mode() == "crash-again") Trace("pid " + std::to_string(getpid()));
  if (Mode() == "closed-output") {
    // A pipe whose reader is gone: every write to it raises SIGPIPE.
    int fds[2];
    if (pipe(fds) == 0) {
      close(fds[0]);
      dup2(fds[1], 1);
      dup2(fds[1], 2);
      close(fds[1]);
    }
  }
  SetStartupStepObserver([](const char* step) {
    Trace(std::string("step ") + step);
    if (std::string(step) != "exec") return;
    // What the start-up has loaded by the time the event loop runs its first window.
    Trace(std::string("libcurl.so") + (IsLoaded("libcurl.so") ? " loaded" : " not loaded"));
    QTimer::singleShot(0, [] { Act(); });
  });
  const int code = RunApplication(argc, argv);
  Trace("returned " + std::to_string(code));
  TraceExit();
  return code;
}
