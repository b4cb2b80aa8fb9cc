#pragma once
#include <QStringList>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

// Shared by QuitApplication and its watchdog for one exit: the flag, not the wake-up,
// decides, so a flag set before the watchdog starts waiting still releases it.
struct ExitSignal {
  std::mutex mutex;
  std::condition_variable cv;
  bool done = false;
};

// The one normal way out: stops the services in order on the calling (UI) thread, each
// step logged "-- ing" / "-- ok", then quits the event loop. A watchdog ends the process
// with exit code 1 when the steps take longer than max(seconds, 3) seconds.
void QuitApplication(int seconds);

// Waits for the exit steps; ends the process with code 1 when they are late.
void ExitWatchdog(std::shared_ptr<ExitSignal> signal, int seconds);
// The watchdog's limit for an exit given `seconds`: max(seconds, 3), several times that
// in a sanitizer build, whose every step runs several times slower (the watchdog is
// there for a stuck step, not a slow one).
int ExitWatchdogSeconds(int seconds);
// The watchdog's wait: true once the steps are done, false when max(seconds, 3) seconds
// of the tick clock (nbase::TimeTicks) have passed first.
bool WaitForExitSteps(ExitSignal& signal, int seconds);
// Called on the watchdog's thread once its time limit runs; for tests, which step the
// tick clock from there. Null removes it.
void SetExitWatchdogObserverForTesting(std::function<void()> observer);

// Starts the program's own executable anew, detached. `arguments` is a command line as
// QCoreApplication::arguments() gives it, the program's path first; the new process gets
// the arguments after it, less the crash relaunch's keys and values
// (WithoutCrashArguments). Does not wait and does not end this process. Tests replace the
// starter, which gets the arguments as the new process would.
bool RestartApplication(const QStringList& arguments);
void SetRestartStarterForTesting(std::function<bool(const QStringList&)> starter);
