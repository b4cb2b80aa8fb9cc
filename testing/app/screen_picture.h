#pragma once
// The picture of the screen that a demo run leaves for whoever looks at it afterwards.
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QString>
#include <QWidget>

#include <string>

#include "testing/app/child_trace.h"
#include "testing/app/demo_sign_in.h"

namespace screen_picture {

// The whole screen where the platform can grab it, else the windows shown, painted into
// one picture in their places (the off-screen platform grabs no screen). Null when nothing
// is shown.
inline QImage ScreenPicture() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return QImage();
  const QImage grabbed = screen->grabWindow(0).toImage();
  if (!grabbed.isNull()) return grabbed;
  QImage picture(screen->geometry().size(), QImage::Format_RGB32);
  picture.fill(Qt::black);
  QPainter painter(&picture);
  bool any = false;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (!window->isVisible()) continue;
    painter.drawPixmap(window->geometry().topLeft(), window->grab());
    any = true;
  }
  return any ? picture : QImage();
}

// One picture per run, as a PNG to the file KMV_DEMO_SCREENSHOT names (none without it).
class Screenshot {
 public:
  // A picture is asked for and none is saved yet.
  bool Wanted() const { return !saved_ && !Path().isEmpty(); }

  // Saves the picture unless one was saved; traces "screenshot <what> saved" (or "failed").
  void SaveOnce(const std::string& what) {
    if (!Wanted()) return;
    saved_ = true;
    const QImage picture = ScreenPicture();
    const bool saved = !picture.isNull() && picture.save(Path(), "PNG");
    child_trace::Write("screenshot " + what + (saved ? " saved" : " failed"));
  }

 private:
  static QString Path() { return demo_sign_in::EnvText("KMV_DEMO_SCREENSHOT"); }

  bool saved_ = false;
};

}  // namespace screen_picture
