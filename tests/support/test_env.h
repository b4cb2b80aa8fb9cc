#pragma once

#include <QString>

#include <chrono>
#include <functional>

namespace testenv {

// The private data folder of this test process (XDG_DATA_HOME); removed at exit.
QString DataDir();

// A fresh, empty folder inside the private data folder, ending with "/".
QString MakeTempDir(const QString& hint = QStringLiteral("t"));

// Runs the Qt event loop of the calling (UI) thread until `done` holds or the time is up.
// Returns the last value of `done`.
bool SpinUntil(const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace testenv
