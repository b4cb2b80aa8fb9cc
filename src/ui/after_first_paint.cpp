#include "ui/after_first_paint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

// Watches the application's events for the first paint inside its widget; a child of
// that widget, so that it goes with it.
class FirstPaintWaiter : public QObject {
 public:
  FirstPaintWaiter(QWidget* widget, std::function<void()> work)
      : QObject(widget), widget_(widget), work_(std::move(work)) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
    auto* painted = static_cast<QWidget*>(watched);
    if (painted != widget_ && !widget_->isAncestorOf(painted)) return false;
    // Posted: the paint in progress and its flush to the screen end first.
    QCoreApplication::instance()->removeEventFilter(this);
    QPointer<QWidget> alive(widget_);
    std::function<void()> work = std::move(work_);
    QTimer::singleShot(0, widget_, [alive, work] {
      if (alive && work) work();
    });
    deleteLater();
    return false;
  }

 private:
  QWidget* widget_;
  std::function<void()> work_;
};

}  // namespace

void RunAfterFirstPaint(QWidget* widget, std::function<void()> work) {
  if (!widget || !work) return;
  QCoreApplication::instance()->installEventFilter(new FirstPaintWaiter(widget, std::move(work)));
}
