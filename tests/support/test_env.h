#pragma once

#include <QString>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>

namespace testenv {

// The private data folder of this test process (XDG_DATA_HOME); removed at exit.
QString DataDir();

// A fresh, empty folder inside the private data folder, ending with "/".
QString MakeTempDir(const QString& hint = QStringLiteral("t"));

// Runs the Qt event loop of the calling (UI) thread until `done` holds or the time is up.
// Returns the last value of `done`.
bool SpinUntil(const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(10));

// Runs a scope in a fixed time zone (a TZ name such as "Asia/Shanghai") and restores the
// previous one at its end, so that a test of local times means the same on every machine.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* tz) {
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (had_)
      setenv("TZ", old_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  bool had_ = false;
  std::string old_;
};

}  // namespace testenv
