#pragma once

#include <QCoreApplication>

namespace ui {

// Set before the QApplication is made. Windows follow the screen's scale, and pictures
// Qt makes for them (icons, style-sheet images, pixmaps asked of a QIcon) are made at the
// screen's pixel density rather than stretched from their own size.
inline void SetHighDpiAttributes() {
  QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
  QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, true);
}

}  // namespace ui
