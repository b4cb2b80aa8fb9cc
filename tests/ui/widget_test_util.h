#pragma once

#include <QString>

namespace uitest {

// Registers the widget library's resources, applies the application style sheet
// and installs the program's translator, once per test process.
void SetUpUi();

}  // namespace uitest
