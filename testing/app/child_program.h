#pragma once
// The main() of a program run as a child process: the program itself, with the child's own
// run started once the event loop turns.
#include <QCoreApplication>
#include <QString>
#include <QTimer>

#include <functional>
#include <string>
#include <utility>

#include "app/startup.h"
#include "testing/app/child_trace.h"

namespace child_program {

// Runs the program as its own main() does. `start` is called on the event loop's first turn
// (the windows of the start-up exist by then); `stop`, when given, once the program has
// returned. The program's exit code is traced as "returned <code>" and returned.
inline int Run(int argc, char** argv, std::function<void()> start,
               std::function<void()> stop = nullptr) {
  static std::function<void()> begin;
  begin = std::move(start);
  SetStartupStepObserver([](const char* step) {
    if (std::string(step) == "exec") QTimer::singleShot(0, [] { begin(); });
  });
  const int code = RunApplication(argc, argv);
  if (stop) stop();
  child_trace::Write("returned " + std::to_string(code));
  return code;
}

// The deployment's CA: "all.pem" beside the program (the service double's, in a test).
inline std::string DeploymentCaFile() {
  return (QCoreApplication::applicationDirPath() + "/all.pem").toStdString();
}

}  // namespace child_program
