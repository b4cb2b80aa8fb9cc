#pragma once

class QWidget;

// The open one-to-one lesson window (registered as "ClassOnlineWindow" under the same
// id), or null. The side forms reach it only through its slots and signals by name, so
// that they need not include the lesson window.
QWidget* GetClassOnlineWindow();
