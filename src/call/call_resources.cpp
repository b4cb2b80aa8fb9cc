/*
 * Registers the compiled-in call resources once and styles windows with the sheet read from them,
 * which is loaded on first use and then shared.
 */
#include "call/call_resources.h"

#include <QFile>
#include <QString>
#include <QWidget>

// Q_INIT_RESOURCE must be called outside any namespace.
static void InitCallResourcesImpl() { Q_INIT_RESOURCE(call_res); }

void InitCallResources() {
  static const bool done = [] {
    InitCallResourcesImpl();
    return true;
  }();
  (void)done;
}

void ApplyCallStyleSheet(QWidget* window) {
  static const QString sheet = [] {
    InitCallResources();
    QFile file(QStringLiteral(":/call/call_style.qss"));
    // A failed open gives an empty sheet, kept until exit.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }();
  window->setStyleSheet(sheet);
}
