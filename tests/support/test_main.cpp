// Shared main of every test binary: each process gets its own data, config and cache
// folders (removed at exit), the offscreen Qt platform unless a display was asked for,
// and a QApplication whose event loop stands in for the UI thread.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <clocale>
#include <cstdlib>

#include "ui/high_dpi.h"
#include "ui/program_locale.h"

namespace testenv {
void SetDataDir(const QString& dir);
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);

  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // The IM stand-ins keep a bounded record of their export calls for the tests to read.
  setenv("KMV_SIM_RECORD_CALLS", "1", 1);

  QTemporaryDir root(QDir::tempPath() + "/kmv_test_XXXXXX");
  if (!root.isValid()) return 2;
  const QByteArray base = root.path().toUtf8();
  setenv("XDG_DATA_HOME", (base + "/data").constData(), 1);
  setenv("XDG_CONFIG_HOME", (base + "/config").constData(), 1);
  setenv("XDG_CACHE_HOME", (base + "/cache").constData(), 1);
  setenv("XDG_RUNTIME_DIR", (base + "/runtime").constData(), 1);
  QDir().mkpath(root.path() + "/data");
  QDir().mkpath(root.path() + "/config");
  QDir().mkpath(root.path() + "/cache");
  QDir().mkpath(root.path() + "/runtime");
  QFile::setPermissions(root.path() + "/runtime", QFileDevice::ReadOwner |
                                                      QFileDevice::WriteOwner |
                                                      QFileDevice::ExeOwner);
  testenv::SetDataDir(root.path() + "/data");

  // As the program starts: a test run with QT_SCALE_FACTOR sees what a scaled screen shows.
  ui::SetHighDpiAttributes();
  ui::UseProgramLocale();
  QApplication app(argc, argv);
  // printf-style number formats and parsing never follow the user's locale.
  setlocale(LC_NUMERIC, "C");
  return RUN_ALL_TESTS();
}
