// Runs both probes alternately N times (10 by default) and prints the median time from
// process start to the first paint, in one run so that both see the same machine.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double RunOnce(const QString& program, const QProcessEnvironment& env) {
  QProcess child;
  child.setProcessEnvironment(env);
  QElapsedTimer timer;
  timer.start();
  child.start(program, QStringList());
  if (!child.waitForStarted(10000)) return -1;
  QByteArray out;
  while (!out.contains("painted")) {
    if (!child.waitForReadyRead(30000)) return -1;
    out += child.readAllStandardOutput();
  }
  const double ms = timer.nsecsElapsed() / 1e6;
  child.waitForFinished(10000);
  return ms;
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

  // One unmeasured run each fills the caches: the figures are warm starts.
  RunOnce(BARE_PROBE, env);
  RunOnce(APP_PROBE, env);
  std::vector<double> bare, program;
  for (int i = 0; i < runs; ++i) {
    bare.push_back(RunOnce(BARE_PROBE, env));
    program.push_back(RunOnce(APP_PROBE, env));
  }
  if (std::count(bare.begin(), bare.end(), -1.0) || std::count(program.begin(), program.end(), -1.0)) {
    std::fprintf(stderr, "a probe did not paint\n");
    return 1;
  }
  const double b = Median(bare), p = Median(program);
  std::printf("platform: %s, runs: %d\n",
              qPrintable(env.value("QT_QPA_PLATFORM", "xcb")), runs);
  std::printf("bare Qt window, first paint:  median %.1f ms\n", b);
  std::printf("kalmorvend_tea, first paint:  median %.1f ms\n", p);
  std::printf("ratio: %.2f\n", p / b);
  return 0;
}
