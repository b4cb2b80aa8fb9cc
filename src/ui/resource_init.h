#pragma once

// Registers the shared artwork, icons and style sheet compiled into the widget
// library (":/qss/...", ":/icon/...", ":/res/..."). Programs and tests call it once
// before the first widget is built; further calls do nothing.
void InitUiResources();

// The application style sheet shared by every window.
inline constexpr const char* kDefaultStyleSheet = ":/qss/qss/default_qss_style.qss";
