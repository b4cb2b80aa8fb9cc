/*
 * Sets the case style sheet on a widget, reading it from the resources on the first call only; if
 * it cannot be opened, the sheet is empty.
 */
#include "homepage/case_style.h"

#include <QFile>
#include <QString>
#include <QWidget>

// Q_INIT_RESOURCE must stand outside any namespace.
static void InitCaseResources() { Q_INIT_RESOURCE(case_res); }

void ApplyCaseStyleSheet(QWidget* widget) {
  static const QString sheet = [] {
    InitCaseResources();
    QFile file(QStringLiteral(":/case/case_style.qss"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }();
  widget->setStyleSheet(sheet);
}
