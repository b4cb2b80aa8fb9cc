/*
 * Shared set-up and time control for widget tests: a one-time initialisation, a bounded wait and a
 * hand-moved clock installed for a scope.
 */
#include "widget_test_util.h"

#include <QApplication>
#include <QFile>
#include <QTranslator>

#include "support/test_env.h"
#include "ui/resource_init.h"

namespace uitest {

void SetUpUi() {
  static bool done = false;
  if (done) return;
  done = true;
  InitUiResources();
  QFile sheet(kDefaultStyleSheet);
  if (sheet.open(QIODevice::ReadOnly)) qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
  auto* translator = new QTranslator(qApp);
  if (translator->load(QStringLiteral(KMV_QM_FILE))) QApplication::installTranslator(translator);
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  return testenv::SpinUntil(
      [&] {
        // A null receiver means every object. The type must be named, as a general flush leaves
        // deferred deletions queued while no event loop runs.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return done();
      },
      limit);
}

ManualClock::ManualClock() { nbase::TimeTicks::SetClockForTesting(&clock_); }

// The pointer is withdrawn while clock_ still exists, as members go after the destructor's body.
ManualClock::~ManualClock() { nbase::TimeTicks::SetClockForTesting(nullptr); }

void ManualClock::Advance(int ms) {
  clock_.Advance(nbase::TimeDelta::FromMilliseconds(ms));
  // The timers look at the moved clock through posted events.
  QCoreApplication::sendPostedEvents();
}

}  // namespace uitest
