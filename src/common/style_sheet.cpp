/*
 * Replaces the application's whole style sheet with a file's UTF-8 text.
 */
#include "common/style_sheet.h"

#include <QApplication>
#include <QFile>

bool LoadStyleSheet(const QString& path) {
  // Null also for a plain QCoreApplication, which has no style sheet.
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!app) return false;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  app->setStyleSheet(QString::fromUtf8(file.readAll()));
  return true;
}
