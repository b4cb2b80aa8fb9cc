#include "base/weak_callback.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include <deque>
#include <mutex>

namespace nbase {

namespace internal {

QThread* AppLoopThreadOf(const QObject* owner) {
  const QCoreApplication* app = QCoreApplication::instance();
  if (!owner || !app) return nullptr;
  QThread* thread = owner->thread();
  return thread == app->thread() ? thread : nullptr;
}

bool IsCurrentThread(const QThread* thread) { return QThread::currentThread() == thread; }

namespace {

// Tasks for the application's loop, one posted event each. A task travels under this
// queue's own lock, which race checkers see; the event only wakes the loop and is never
// read here (Qt hands a posted call over under locks of its own that an uninstrumented
// Qt keeps from the checkers, so they would see every queued call as a race).
class AppLoopQueue : public QObject {
 public:
  void Push(std::function<void()> task) {
    std::lock_guard<std::mutex> lock(mutex_);
    tasks_.push_back(std::move(task));
  }

 protected:
  void customEvent(QEvent*) override {
    std::function<void()> task;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (tasks_.empty()) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    if (task) task();
  }

 private:
  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
};

constexpr QEvent::Type kAppLoopTask = QEvent::Type(QEvent::User + 17);

}  // namespace

bool PostToAppLoop(std::function<void()> task) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return false;
  // Made once, on whichever thread posts first, and handed to the application's thread;
  // it lives as long as the process.
  static AppLoopQueue* queue = [app] {
    auto* q = new AppLoopQueue;
    q->moveToThread(app->thread());
    return q;
  }();
  queue->Push(std::move(task));
  QCoreApplication::postEvent(queue, new QEvent(kAppLoopTask));
  return true;
}

}  // namespace internal

const QObject* SupportWeakCallback::LoopOwner() const { return dynamic_cast<const QObject*>(this); }

}  // namespace nbase
