// Runs the probes alternately N times (10 by default) and prints the median times, in
// one run so that all see the same machine:
//   - process start -> first paint, for a bare Qt widgets program and for the program
//     (its login window);
//   - process start -> first paint of the main window after the program has signed the
//     demo teacher in against the local service double, and the part of it after the
//     click on the login button.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "testing/app/program_deployment.h"
#include "testing/service/launcher/service_launcher.h"

namespace {

using Marks = std::map<std::string, double>;  // line said -> ms after the start

// Runs `program` until it has said `last` on a line of its own, noting when each of
// `lines` was said. Empty when the probe failed or took more than 30 s for a step.
Marks RunOnce(const QString& program, const QProcessEnvironment& env,
              const std::vector<std::string>& lines) {
  QProcess child;
  child.setProcessEnvironment(env);
  QElapsedTimer timer;
  timer.start();
  child.start(program, QStringList());
  if (!child.waitForStarted(10000)) return {};
  Marks marks;
  QByteArray out;
  while (marks.size() < lines.size()) {
    if (!child.waitForReadyRead(30000)) {
      child.kill();
      child.waitForFinished(10000);
      return {};
    }
    const double ms = timer.nsecsElapsed() / 1e6;
    out += child.readAllStandardOutput();
    // The program prints other lines too: only whole lines count.
    const QList<QByteArray> said = out.split('\n');
    for (const std::string& line : lines)
      if (!marks.count(line) && said.mid(0, said.size() - 1).contains(QByteArray(line.c_str())))
        marks[line] = ms;
  }
  child.waitForFinished(10000);
  return marks;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
  QTemporaryDir data;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_DATA_HOME", data.path());
  if (!env.contains("DISPLAY") && !env.contains("QT_QPA_PLATFORM"))
    env.insert("QT_QPA_PLATFORM", "offscreen");

  // The sign-in runs the program deployed in a folder of its own, pointed at the double.
  kmvtest::ServiceDoubleProcess service;
  std::string error;
  if (!service.Start(&error)) {
    std::fprintf(stderr, "the service double did not start: %s\n", error.c_str());
    return 1;
  }
  QTemporaryDir deployment;
  QString deployError;
  const QString signInProgram = program_deployment::Deploy(
      deployment.path() + "/", SIGNIN_PROBE, QM_FILE, service, &deployError);
  if (signInProgram.isEmpty()) {
    std::fprintf(stderr, "cannot deploy the program: %s\n", qPrintable(deployError));
    return 1;
  }
  QProcessEnvironment signInEnv = env;
  const QProcessEnvironment credentials = program_deployment::SignInEnvironment(service);
  for (const QString& key : credentials.keys()) signInEnv.insert(key, credentials.value(key));
  // Each sign-in starts from a data folder of its own, as a teacher's first sign-in on
  // the machine does; an earlier run's remembered settings would change what it does.
  int signIns = 0;
  auto signIn = [&]() -> Marks {
    const QString dataDir = QString("%1/signin-%2/").arg(data.path()).arg(signIns++);
    if (!program_deployment::PrepareDataFolder(dataDir)) return {};
    QProcessEnvironment runEnv = signInEnv;
    runEnv.insert("XDG_DATA_HOME", dataDir);
    return RunOnce(signInProgram, runEnv, {"login_painted", "clicked", "main_painted"});
  };

  // One unmeasured run each fills the caches: the figures are warm starts.
  RunOnce(BARE_PROBE, env, {"painted"});
  RunOnce(APP_PROBE, env, {"painted"});
  signIn();
  std::vector<double> bare, program, loginPaint, mainPaint, afterClick;
  bool failed = false;
  for (int i = 0; i < runs && !failed; ++i) {
    const Marks b = RunOnce(BARE_PROBE, env, {"painted"});
    const Marks p = RunOnce(APP_PROBE, env, {"painted"});
    const Marks s = signIn();
    failed = b.empty() || p.empty() || s.empty();
    if (failed) {
      std::fprintf(stderr, "run %d: %s did not reach its end\n", i + 1,
                   b.empty() ? "the bare program" : p.empty() ? "the program" : "the sign-in");
      break;
    }
    bare.push_back(b.at("painted"));
    program.push_back(p.at("painted"));
    loginPaint.push_back(s.at("login_painted"));
    mainPaint.push_back(s.at("main_painted"));
    afterClick.push_back(s.at("main_painted") - s.at("clicked"));
  }
  if (failed) return 1;
  const double b = Median(bare), p = Median(program), m = Median(mainPaint);
  std::printf("platform: %s, runs: %d\n",
              qPrintable(env.value("QT_QPA_PLATFORM", "xcb")), runs);
  std::printf("bare Qt window, first paint:               median %7.1f ms\n", b);
  std::printf("kalmorvend_tea, first paint (login window): median %7.1f ms  (ratio %.2f)\n",
              p, p / b);
  std::printf("kalmorvend_tea, login window in sign-in:   median %7.1f ms\n",
              Median(loginPaint));
  std::printf("kalmorvend_tea, start -> main window:      median %7.1f ms  (ratio %.2f)\n",
              m, m / b);
  std::printf("  of which click -> main window:           median %7.1f ms\n",
              Median(afterClick));
  return 0;
}
