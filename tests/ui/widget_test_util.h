#pragma once

#include <QString>

#include <chrono>
#include <functional>

namespace uitest {

// Registers the widget library's resources, applies the application style sheet
// and installs the program's translator, once per test process.
void SetUpUi();

// Runs the event loop until `done` holds or the time is up, also deleting the
// objects whose deleteLater() is pending (no exec() runs in the tests, so the
// event loop alone would keep them).
bool WaitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace uitest
