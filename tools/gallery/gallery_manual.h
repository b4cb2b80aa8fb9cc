#pragma once

#include <QString>

class QWidget;

// The manual library as the teacher sees it, with sample folders and manuals: the
// library page, and the move dialog over the dimmed window. Requests that the pages
// make go to a closed local port and fail at once; the gallery waits for them before
// it is shown, so that their notices do not cover it.
struct ManualGallery {
  QWidget* page = nullptr;
  QWidget* move = nullptr;
};
ManualGallery BuildManualGallery();
// Saves each window's picture beside `screenshot` ("x.png" -> "x-manual.png",
// "x-manual-move.png"); false when one could not be saved.
bool SaveManualGallery(const ManualGallery& gallery, const QString& screenshot);
