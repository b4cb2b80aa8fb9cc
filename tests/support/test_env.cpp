/*
 * Holds the process's data folder path, numbers fresh folders under it, and polls conditions while
 * Qt events keep running.
 */
#include "support/test_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>

namespace testenv {

namespace {
QString& DataDirStorage() {
  static QString dir;
  return dir;
}
}  // namespace

// Must come before MakeTempDir(): with the path still empty, a folder would land at the root, as
// "/t_0/".
void SetDataDir(const QString& dir) { DataDirStorage() = dir; }

QString DataDir() { return DataDirStorage(); }

QString MakeTempDir(const QString& hint) {
  // One counter for all hints, atomic so that threads never share a number: "t_0/", then "qr_1/".
  static std::atomic<int> counter{0};
  QString path = DataDir() + "/" + hint + "_" + QString::number(counter++) + "/";
  QDir().mkpath(path);
  return path;
}

bool SpinUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > limit.count()) return done();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
  return true;
}

}  // namespace testenv
