/*
 * Registers the embedded resources, and hands out one cached style sheet and ready-named frames.
 */
#include "setting/setting_style.h"

#include <QFile>
#include <QString>
#include <QWidget>

// The macro declares an external function, so it has to be used outside any namespace.
static void InitSettingResourcesImpl() { Q_INIT_RESOURCE(setting_res); }

void InitSettingResources() {
  static const bool done = [] {
    InitSettingResourcesImpl();
    return true;
  }();
  (void)done;
}

void ApplySettingStyleSheet(QWidget* widget) {
  // Read once per process; a failed open is cached as an empty sheet too.
  static const QString sheet = [] {
    InitSettingResources();
    QFile file(QStringLiteral(":/setting/setting_style.qss"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }();
  widget->setStyleSheet(sheet);
}

QFrame* NewSettingFrame(QWidget* parent, const char* name, QFrame::Shape shape) {
  auto* frame = new QFrame(parent);
  frame->setObjectName(QLatin1String(name));
  frame->setFrameShape(shape);
  frame->setFrameShadow(QFrame::Raised);
  return frame;
}
