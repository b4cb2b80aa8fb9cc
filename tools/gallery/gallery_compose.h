#pragma once

#include <QFileInfo>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <cstdio>

// Draws a top-level window where it stands, as a compositing desktop shows it: a
// translucent window without its background, at the window's opacity.
inline void DrawWindowAsShown(QPainter& painter, QWidget* window) {
  QPixmap pixmap(window->size());
  pixmap.fill(Qt::transparent);
  window->render(&pixmap, QPoint(), QRegion(),
                 window->testAttribute(Qt::WA_TranslucentBackground)
                     ? QWidget::DrawChildren
                     : QWidget::DrawWindowBackground | QWidget::DrawChildren);
  painter.setOpacity(window->windowOpacity());
  painter.drawPixmap(window->pos(), pixmap);
}

// "<dir>/<base>_<part>.png" beside the screenshot the gallery was asked for.
inline QString ShotPath(const QString& screenshot, const char* part) {
  const QFileInfo info(screenshot);
  return info.path() + "/" + info.completeBaseName() + "_" + part + ".png";
}

// Saves a picture and says so on standard error (the scripts read the line).
template <typename Picture>
bool SaveShot(const Picture& shot, const QString& path) {
  const bool ok = shot.save(path);
  std::fprintf(stderr, ok ? "saved %s\n" : "could not save %s\n", qPrintable(path));
  return ok;
}

// A widget grabbed onto a plain background (the colour of the page it sits on).
inline bool SaveWidgetOn(QWidget* widget, const QString& path, const QColor& background) {
  QImage shot(widget->size(), QImage::Format_ARGB32);
  shot.fill(background);
  QPainter painter(&shot);
  painter.drawImage(0, 0, widget->grab().toImage());
  painter.end();
  return SaveShot(shot, path);
}
