#include "base/weak_callback.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace nbase {

namespace internal {

QThread* AppLoopThreadOf(const QObject* owner) {
  const QCoreApplication* app = QCoreApplication::instance();
  if (!owner || !app) return nullptr;
  QThread* thread = owner->thread();
  return thread == app->thread() ? thread : nullptr;
}

bool IsCurrentThread(const QThread* thread) { return QThread::currentThread() == thread; }

bool PostToAppLoop(std::function<void()> task) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return false;
  return QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
}

}  // namespace internal

const QObject* SupportWeakCallback::LoopOwner() const { return dynamic_cast<const QObject*>(this); }

}  // namespace nbase
