// The program, stopped at the first paint of its first window.
#include <QApplication>

#include "app/startup.h"
#include "first_paint.h"

int main(int argc, char** argv) {
  static FirstPaintWatcher watcher;
  SetStartupStepObserver([](const char* step) {
    // The watcher goes in just before the first window is built.
    if (std::string(step) == "first_window") qApp->installEventFilter(&watcher);
  });
  return RunApplication(argc, argv);
}
