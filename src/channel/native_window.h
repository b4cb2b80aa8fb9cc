#pragma once

#include <qwindowdefs.h>

// Shows or hides the widget whose native window is `window` (a WId that this process's
// QWidget::winId handed out). Unknown handles and 0 are ignored; false then. UI thread.
bool SetNativeWindowVisible(WId window, bool visible);
