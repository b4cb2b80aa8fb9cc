// The program, signing the demo teacher in against the service double: says
// "login_constructing", "login_native_window" and "login_shown" as the login window is
// built, gets its native window and is shown, "login_painted" at its first paint,
// "clicked" as it clicks the login button, "main_constructing" and "main_shown" as the
// main window is built and shown, and "main_painted" at its first paint, where it ends
// at once. Each line, and one "step <name>" per start-up step, ends with the
// milliseconds since the bench started it.
#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <unistd.h>

#include "app/main_window.h"
#include "app/startup.h"
#include "login/large_login_form_ex.h"
#include "testing/app/demo_sign_in.h"

namespace {

// Milliseconds since the bench started this process (KMV_BENCH_T0_NS, CLOCK_MONOTONIC).
double SinceStart() {
  const char* t0 = std::getenv("KMV_BENCH_T0_NS");
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const double ns = now.tv_sec * 1e9 + now.tv_nsec;
  return t0 ? (ns - std::atof(t0)) / 1e6 : 0;
}

// Each line carries its own time too, so that the bench can say where the time goes.
void Say(const std::string& line) {
  std::printf("%s %.3f\n", line.c_str(), SinceStart());
  std::fflush(stdout);
}

class SignInWatcher : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!loginShown_) NoteLoginWindow(watched, event);
    if (clicked_ && !mainShown_) NoteMainWindow(watched, event);
    if (event->type() != QEvent::Paint) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !widget->window()->isVisible()) return false;
    QWidget* window = widget->window();
    if (!loginPainted_ && window == FindLoginWindow()) {
      loginPainted_ = true;
      Say("login_painted");
      StartClicking();
    } else if (clicked_ && window == GetMainWindow()) {
      Say("main_painted");
      _exit(0);
    }
    return false;
  }

 private:
  // The button stays locked until the version check has answered; a short poll adds at
  // most its period to the figure.
  void StartClicking() {
    auto* timer = new QTimer(this);
    QObject::connect(timer, &QTimer::timeout, [this, timer] {
      if (QPushButton* button = demo_sign_in::ReadyLoginButton()) {
        timer->stop();
        clicked_ = true;
        Say("clicked");
        button->click();
      }
    });
    timer->start(2);
  }

  // Splits the time after the click: the first event the main window receives comes
  // while its constructor runs (its children announce themselves to it), so what lies
  // before is the sign-in's requests and what lies after is building and showing it.
  void NoteMainWindow(QObject* watched, QEvent* event) {
    auto* main = dynamic_cast<MainWindow*>(watched);
    if (!main) return;
    if (!mainSeen_) {
      mainSeen_ = true;
      Say("main_constructing");
    }
    if (event->type() == QEvent::Show) {
      mainShown_ = true;
      Say("main_shown");
    }
  }

  // Splits the first window's step: building the window (from its first event, while
  // its children are made), making its native window (the window system's and the GL
  // driver's part, which the bare window pays too) and showing it.
  void NoteLoginWindow(QObject* watched, QEvent* event) {
    if (!dynamic_cast<LargeLoginFormEx*>(watched)) return;
    if (!loginSeen_) {
      loginSeen_ = true;
      Say("login_constructing");
    }
    if (event->type() == QEvent::WinIdChange && !loginNative_) {
      loginNative_ = true;
      Say("login_native_window");
    }
    if (event->type() == QEvent::Show) {
      loginShown_ = true;
      Say("login_shown");
    }
  }

  bool loginSeen_ = false;
  bool loginNative_ = false;
  bool loginShown_ = false;
  bool mainSeen_ = false;
  bool mainShown_ = false;
  bool loginPainted_ = false;
  bool clicked_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  // Everything before this line is the loader and static initialisers.
  Say("step main");
  static SignInWatcher watcher;
  SetStartupStepObserver([](const char* step) {
    Say(std::string("step ") + step);
    if (std::string(step) == "first_window") qApp->installEventFilter(&watcher);
  });
  return RunApplication(argc, argv);
}
