#pragma once

#include <QString>

// The board record windows and board dialogs with sample games:
//   kmv_gallery --records [--screenshot <file.png>]
// Returns the program's exit code.
int RunRecordsGallery(const QString& screenshot);
