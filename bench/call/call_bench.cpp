// A student's call to the teacher's program, timed inside the program (the demo program
// with its simulated student, KMV_DEMO_AUTOPLAY=bench) against the local service double:
//   - call window: the student's invitation handed to the signalling stand-in -> the first
//     paint of the call window;
//   - lesson window: the click on accept -> the first paint of the lesson window.
// One program run takes all the calls one after the other (each lesson ended and both
// windows closed before the next call). Prints every figure and the medians.
//   call_bench [calls]   (20 by default)
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "testing/app/child_trace.h"
#include "testing/app/program_deployment.h"
#include "testing/service/launcher/service_launcher.h"

namespace {

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// The figures of the trace line "<name> a b c ...".
std::vector<double> Figures(const QStringList& lines, const QString& name) {
  std::vector<double> values;
  for (const QString& line : lines) {
    if (!line.startsWith(name + " ")) continue;
    for (const QString& figure : line.mid(name.size() + 1).split(' ', Qt::SkipEmptyParts))
      values.push_back(figure.toDouble());
  }
  return values;
}

void Print(const char* what, const std::vector<double>& values, double goal) {
  std::printf("%-40s median %8.1f ms  min %8.1f  max %8.1f  (goal %.0f ms, %zu calls)\n", what,
              Median(values), values.empty() ? 0 : *std::min_element(values.begin(), values.end()),
              values.empty() ? 0 : *std::max_element(values.begin(), values.end()), goal,
              values.size());
  std::printf("  each:");
  for (double value : values) std::printf(" %.1f", value);
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int calls = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;

  kmvtest::ServiceDoubleProcess service;
  std::string error;
  if (!service.Start(&error)) {
    std::fprintf(stderr, "the service double did not start: %s\n", error.c_str());
    return 1;
  }
  QTemporaryDir folder;
  QString deployError;
  QDir().mkpath(folder.path() + "/program");
  const QString program = program_deployment::Deploy(
      folder.path() + "/program/", QString(DEMO_CALL), QString(QM_FILE), service, &deployError);
  const QString dataDir = folder.path() + "/data/";
  if (program.isEmpty() || !program_deployment::PrepareDataFolder(dataDir) ||
      !program_deployment::DeploySounds(folder.path() + "/program/", QString(AUDIO_DIR))) {
    std::fprintf(stderr, "cannot deploy the program: %s\n", deployError.toStdString().c_str());
    return 1;
  }
  const QString trace = dataDir + "trace.txt";
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  const QProcessEnvironment signIn = program_deployment::SignInEnvironment(service);
  for (const QString& key : signIn.keys()) env.insert(key, signIn.value(key));
  env.insert("XDG_DATA_HOME", dataDir);
  env.insert("KMV_APP_TRACE", trace);
  env.insert("KMV_DEMO_AUTOPLAY", "bench");
  env.insert("KMV_DEMO_RUNS", QString::number(calls));
  if (!env.contains("QT_QPA_PLATFORM")) env.insert("QT_QPA_PLATFORM", "offscreen");

  QProcess child;
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(program, QStringList());
  if (!child.waitForStarted(10000) || !child.waitForFinished(60000 + calls * 30000)) {
    std::fprintf(stderr, "the program did not finish\n");
    child.kill();
    child.waitForFinished(10000);
  }
  const QStringList lines = child_trace::ReadLines(trace);
  const std::vector<double> window = Figures(lines, "bench call_window_ms");
  const std::vector<double> lesson = Figures(lines, "bench lesson_paint_ms");
  if (window.empty() || lesson.empty()) {
    std::fprintf(stderr, "no figures; the program's steps:\n%s\n",
                 lines.join('\n').toStdString().c_str());
    return 1;
  }
  Print("invitation -> call window painted", window, 100);
  Print("accept -> lesson window painted", lesson, 500);
  return 0;
}
