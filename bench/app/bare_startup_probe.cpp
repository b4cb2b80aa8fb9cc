// A bare Qt widgets program showing one window of the main window's size.
#include <QApplication>
#include <QWidget>

#include "first_paint.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  FirstPaintWatcher watcher;
  app.installEventFilter(&watcher);
  QWidget window;
  window.resize(1000, 680);
  window.show();
  return app.exec();
}
