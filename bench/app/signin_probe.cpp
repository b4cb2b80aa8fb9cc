// The program, signing the demo teacher in against the service double: says
// "login_painted" at the login window's first paint, "clicked" as it clicks the login
// button, and "main_painted" at the main window's first paint, where it ends at once.
#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "app/main_window.h"
#include "app/startup.h"
#include "login/large_login_form_ex.h"
#include "testing/app/demo_sign_in.h"

namespace {

void Say(const char* line) {
  std::fputs(line, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

class SignInWatcher : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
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

  bool loginPainted_ = false;
  bool clicked_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  static SignInWatcher watcher;
  SetStartupStepObserver([](const char* step) {
    if (std::string(step) == "first_window") qApp->installEventFilter(&watcher);
  });
  return RunApplication(argc, argv);
}
