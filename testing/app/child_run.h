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

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <unistd.h>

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
  qint64 timeoutMs = 0;     // the time-out the run had (see TimeoutFor)
  bool cutToBinary = false;  // that time-out was cut to what the test binary had left
};

struct Options {
  QProcessEnvironment env;  // goes into the program's environment over the rest
  // The run's own bound; the test binary's time limit may cut it (see TimeoutFor).
  int timeoutMs = 480000;
  // Called with the deployment folder (ending in '/') before the start, to put beside the
  // program what the run needs and name it in `env`; false fails the run.
  std::function<bool(const QString& folder, QProcessEnvironment* env)> prepare;
  bool inProgramFolder = false;  // the program's working directory is its folder
};

// The test binary's time limit under ctest in seconds, which the build sets beside ctest's
// TIMEOUT (KMV_TEST_TIME_LIMIT_S); 0 when there is none (a run by hand).
inline qint64 BinaryLimitSeconds() {
  const char* limit = std::getenv("KMV_TEST_TIME_LIMIT_S");
  return limit ? std::max(0LL, std::atoll(limit)) : 0;
}

// How long this test process has run, from its start as the system recorded it.
inline qint64 BinaryAgeMs() {
  std::ifstream stat("/proc/self/stat");
  std::string line;
  std::getline(stat, line);
  // The fields after the command's closing parenthesis; the start time is the 22nd field.
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(line.substr(close + 2));
  std::string field;
  for (int i = 3; i <= 22; ++i) fields >> field;
  double uptime = 0;
  std::ifstream("/proc/uptime") >> uptime;
  const double started = std::atof(field.c_str()) / double(sysconf(_SC_CLK_TCK));
  return std::max<qint64>(0, qint64((uptime - started) * 1000.0));
}

// ctest ends the whole test binary at its limit, and a child hanging then would be killed
// with it before its trace was printed. So every child's time-out ends that much before
// the binary's limit: the time to kill the child, print its trace and let the tests after
// it fail fast (a tenth of the limit, 30 s at least). -1: the binary's time is spent.
inline qint64 TimeoutFor(qint64 ownMs, bool* cut) {
  *cut = false;
  const qint64 limitS = BinaryLimitSeconds();
  if (limitS <= 0) return ownMs;
  const qint64 left = limitS * 1000 - std::max<qint64>(30000, limitS * 100) - BinaryAgeMs();
  if (left <= 0) return -1;
  *cut = left < ownMs;
  return std::min(ownMs, left);
}

// Runs `binary` (deployed with `qmFile`) until it ends or its time-out passed (see
// TimeoutFor); not at all once the test binary's time is spent.
inline Outcome Run(const kmvtest::ServiceDoubleProcess& service, const QString& binary,
                   const QString& qmFile, Options options) {
  Outcome out;
  out.timeoutMs = TimeoutFor(options.timeoutMs, &out.cutToBinary);
  if (out.timeoutMs < 0) {
    out.error = QString("not started: the test binary's %1 s under ctest are spent")
                    .arg(BinaryLimitSeconds());
    return out;
  }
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
  out.finished = child.waitForFinished(int(out.timeoutMs));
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
  if (!run.finished)
    return "the program did not end within " + std::to_string(run.timeoutMs / 1000) + " s" +
           (run.cutToBinary ? " (what was left of the test binary's " +
                                  std::to_string(BinaryLimitSeconds()) + " s under ctest)"
                            : std::string()) +
           "\n" + trace;
  if (run.status != QProcess::NormalExit)
    return "the program crashed\n" + CrashDumps(run.dataDir) + trace;
  if (run.code != 0) return "the program returned " + std::to_string(run.code) + "\n" + trace;
  return std::string();
}

}  // namespace child_run
