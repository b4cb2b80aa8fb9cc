#pragma once

#include <QString>

// Applies the style sheet file at path (":/" for compiled-in resources) to the whole
// application. False, with the current look kept, when the file cannot be opened or no
// QApplication exists. UI thread only.
bool LoadStyleSheet(const QString& path);
