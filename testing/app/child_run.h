#pragma once
// One run of a program as a child process against the service double, for the process
// tests: deployed in a folder of its own, signed in as the demo teacher, offscreen, its
// trace and data folder kept for the test to read.
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>

#include "support/test_env.h"
#include "testing/app/child_trace.h"
#include "testing/app/program_deployment.h"
#include "testing/service/launcher/service_launcher.h"

namespace child_run {

struct Outcome {
  QString error;       // set when the program could not be deployed or started
  bool finished = false;
  QProcess::ExitStatus status = QProcess::CrashExit;
  int code = -1;
  QString dataDir;     // XDG_DATA_HOME of the run, ending in '/'
  QStringList trace;   // the lines of KMV_APP_TRACE
};

struct Options {
  QProcessEnvironment env;  // goes into the program's environment over the rest
  int timeoutMs = 480000;
  // Called with the deployment folder (ending in '/') before the start, to put beside the
  // program what the run needs and name it in `env`; false fails the run.
  std::function<bool(const QString& folder, QProcessEnvironment* env)> prepare;
  bool inProgramFolder = false;  // the program's working directory is its folder
};

// Runs `binary` (deployed with `qmFile`) until it ends or `options.timeoutMs` passed.
inline Outcome Run(const kmvtest::ServiceDoubleProcess& service, const QString& binary,
                   const QString& qmFile, Options options) {
  Outcome out;
  const QString folder = testenv::MakeTempDir("program");
  const QString program =
      program_deployment::Deploy(folder, binary, qmFile, service, &out.error);
  if (program.isEmpty()) return out;
  if (options.prepare && !options.prepare(folder, &options.env)) {
    out.error = "cannot prepare the deployment";
    return out;
  }
  out.dataDir = testenv::MakeTempDir("child");
  if (!program_deployment::PrepareDataFolder(out.dataDir)) {
    out.error = "cannot prepare the data folder";
    return out;
  }
  const QString trace = out.dataDir + "trace.txt";
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  const QProcessEnvironment signIn = program_deployment::SignInEnvironment(service);
  for (const QString& key : signIn.keys()) env.insert(key, signIn.value(key));
  env.insert("XDG_DATA_HOME", out.dataDir);
  env.insert("KMV_APP_TRACE", trace);
  env.insert("QT_QPA_PLATFORM", "offscreen");
  for (const QString& key : options.env.keys()) env.insert(key, options.env.value(key));
  QProcess child;
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  if (options.inProgramFolder) child.setWorkingDirectory(folder);
  child.start(program, QStringList());
  if (!child.waitForStarted(10000)) {
    out.error = "the program did not start";
    return out;
  }
  out.finished = child.waitForFinished(options.timeoutMs);
  if (!out.finished) {
    child.kill();
    child.waitForFinished(10000);
  }
  out.status = child.exitStatus();
  out.code = child.exitCode();
  out.trace = child_trace::ReadLines(trace);
  return out;
}

inline Outcome Run(const kmvtest::ServiceDoubleProcess& service, const QString& binary,
                   const QString& qmFile, const QProcessEnvironment& extra, int timeoutMs) {
  Options options;
  options.env = extra;
  options.timeoutMs = timeoutMs;
  return Run(service, binary, qmFile, options);
}

// The crash dumps a run left in its data folder (their text has the backtrace), for the
// message of a failed exit.
inline std::string CrashDumps(const QString& dataDir) {
  std::string out;
  QDirIterator it(dataDir, {"*.dmp"}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile dump(it.next());
    if (dump.open(QIODevice::ReadOnly)) out += dump.read(64 * 1024).toStdString() + "\n";
  }
  return out;
}

// Why a run did not end well: not started, not ended in time, crashed (with the dumps it
// left) or a non-zero exit, each with the trace; empty when it returned 0.
inline std::string Failure(const Outcome& run) {
  if (!run.error.isEmpty()) return run.error.toStdString();
  const std::string trace = run.trace.join('\n').toStdString();
  if (!run.finished) return "the program did not end in time\n" + trace;
  if (run.status != QProcess::NormalExit)
    return "the program crashed\n" + CrashDumps(run.dataDir) + trace;
  if (run.code != 0) return "the program returned " + std::to_string(run.code) + "\n" + trace;
  return std::string();
}

}  // namespace child_run
