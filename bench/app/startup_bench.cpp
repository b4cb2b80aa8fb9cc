// Runs the probes alternately N times (10 by default) and prints the median times, in
// one run so that all see the same machine (a probe run that fails or stays silent for
// 30 s is left out of its medians, and the summary says how many did and why):
//   - process start -> first paint, for a bare Qt widgets program and for the program
//     (its login window), with the processor time and the resident memory of each by
//     that paint;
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
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "testing/app/program_deployment.h"
#include "testing/service/launcher/service_launcher.h"

namespace {

using Marks = std::map<std::string, double>;  // line said -> ms after the start

double MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1e9 + now.tv_nsec;
}

// Runs `program` until it has said each of `lines`, noting when. A line "<name> <ms>"
// carries the probe's own time since the start (it knows the start from
// KMV_BENCH_T0_NS); a bare "<name>" is timed on arrival. Lines "step <name> <ms>" and
// the `optional` ones are noted too. Empty when the probe did not reach its end, with
// `why` saying how.
Marks RunOnce(const QString& program, QProcessEnvironment env,
              const std::vector<std::string>& lines,
              const std::vector<std::string>& optional = {}, std::string* why = nullptr) {
  QProcess child;
  const double t0 = MonotonicNs();
  env.insert("KMV_BENCH_T0_NS", QString::number(t0, 'f', 0));
  child.setProcessEnvironment(env);
  child.start(program, QStringList());
  if (!child.waitForStarted(10000)) {
    if (why) *why = "did not start";
    return {};
  }
  Marks marks;
  QByteArray pending;
  auto missing = [&] {
    for (const std::string& line : lines)
      if (!marks.count(line)) return true;
    return false;
  };
  while (missing()) {
    if (!child.waitForReadyRead(30000)) {
      const bool ended = child.state() == QProcess::NotRunning;
      if (why) *why = ended ? "ended before its last mark" : "was silent for 30 s";
      child.kill();
      child.waitForFinished(10000);
      return {};
    }
    const double arrived = (MonotonicNs() - t0) / 1e6;
    pending += child.readAllStandardOutput();
    // The program prints other lines too: only whole lines that are marks count.
    int end;
    while ((end = pending.indexOf('\n')) >= 0) {
      const std::string line = pending.left(end).toStdString();
      pending.remove(0, end + 1);
      const size_t space = line.rfind(' ');
      const std::string name = space == std::string::npos ? line : line.substr(0, space);
      char* rest = nullptr;
      const double ms = space == std::string::npos ? 0 : std::strtod(line.c_str() + space + 1, &rest);
      const bool timed = rest && *rest == '\0' && rest != line.c_str() + space + 1;
      if (std::find(lines.begin(), lines.end(), line) != lines.end())
        marks.emplace(line, arrived);
      else if (timed && (name.rfind("step ", 0) == 0 ||
                         std::find(lines.begin(), lines.end(), name) != lines.end() ||
                         std::find(optional.begin(), optional.end(), name) != optional.end()))
        marks.emplace(name, ms);
    }
  }
  child.waitForFinished(10000);
  return marks;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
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
  auto signIn = [&](std::string* why) -> Marks {
    const QString dataDir = QString("%1/signin-%2/").arg(data.path()).arg(signIns++);
    if (!program_deployment::PrepareDataFolder(dataDir)) {
      *why = "had no data folder";
      return {};
    }
    QProcessEnvironment runEnv = signInEnv;
    runEnv.insert("XDG_DATA_HOME", dataDir);
    return RunOnce(signInProgram, runEnv, {"login_painted", "clicked", "main_painted"},
                   {"login_constructing", "login_native_window", "login_shown",
                    "main_constructing", "main_shown"},
                   why);
  };

  // One unmeasured run each fills the caches: the figures are warm starts.
  std::string unused;
  RunOnce(BARE_PROBE, env, {"painted"});
  RunOnce(APP_PROBE, env, {"painted"});
  signIn(&unused);
  // A probe's figures over the runs that reached its first paint.
  struct Probe {
    std::vector<double> painted, mb, cpu;
  };
  Probe bareRuns, programRuns;
  std::vector<double> loginPaint, mainPaint, afterClick;
  std::map<std::string, std::vector<double>> steps;  // sign-in runs: when each began
  // A run that does not reach its end is left out of its kind's figures and counted:
  // one slow start on a loaded machine must not lose the other runs' figures.
  std::map<std::string, int> lost;  // "<kind> <why>" -> runs
  auto note = [&](int run, const char* kind, const std::string& why) {
    std::fprintf(stderr, "run %d: %s %s\n", run, kind, why.c_str());
    ++lost[std::string(kind) + " " + why];
  };
  auto probe = [&](int run, const QString& binary, const char* kind, Probe* into) {
    std::string why;
    const Marks marks = RunOnce(binary, env, {"painted"}, {"rss_mb", "cpu_ms"}, &why);
    if (marks.empty()) {
      note(run, kind, why);
      return;
    }
    into->painted.push_back(marks.at("painted"));
    into->mb.push_back(marks.count("rss_mb") ? marks.at("rss_mb") : 0);
    into->cpu.push_back(marks.count("cpu_ms") ? marks.at("cpu_ms") : 0);
  };
  for (int i = 0; i < runs; ++i) {
    probe(i + 1, BARE_PROBE, "the bare program", &bareRuns);
    probe(i + 1, APP_PROBE, "the program", &programRuns);
    std::string why;
    const Marks s = signIn(&why);
    if (s.empty()) {
      note(i + 1, "the sign-in", why);
    } else {
      loginPaint.push_back(s.at("login_painted"));
      mainPaint.push_back(s.at("main_painted"));
      afterClick.push_back(s.at("main_painted") - s.at("clicked"));
      for (const auto& mark : s) steps[mark.first].push_back(mark.second);
    }
  }
  const std::vector<double>& bare = bareRuns.painted;
  const std::vector<double>& program = programRuns.painted;
  const double b = Median(bare), p = Median(program), m = Median(mainPaint);
  std::printf("platform: %s, runs: %d (ended: bare %zu, program %zu, sign-in %zu)\n",
              qPrintable(env.value("QT_QPA_PLATFORM", "xcb")), runs, bare.size(),
              program.size(), mainPaint.size());
  for (const auto& entry : lost)
    std::printf("  not in the figures: %d run(s) of %s\n", entry.second, entry.first.c_str());
  if (bare.empty() || program.empty() || mainPaint.empty()) {
    std::printf("no figures: no run of %s reached its end\n",
                bare.empty() ? "the bare program" : program.empty() ? "the program" : "the sign-in");
    return 1;
  }
  const double bMb = Median(bareRuns.mb), pMb = Median(programRuns.mb);
  const double bCpu = Median(bareRuns.cpu), pCpu = Median(programRuns.cpu);
  std::printf("bare Qt window, first paint:                median %7.1f ms, processor %7.1f ms, "
              "memory %6.1f MB\n",
              b, bCpu, bMb);
  std::printf("kalmorvend_tea, first paint (login window): median %7.1f ms, processor %7.1f ms, "
              "memory %6.1f MB\n",
              p, pCpu, pMb);
  std::printf("  login window against the bare window:     time x%.2f, processor x%.2f, "
              "memory %+.1f MB\n",
              p / b, pCpu / bCpu, pMb - bMb);
  std::printf("kalmorvend_tea, login window in sign-in:   median %7.1f ms\n",
              Median(loginPaint));
  std::printf("kalmorvend_tea, start -> main window:      median %7.1f ms  (ratio %.2f)\n",
              m, m / b);
  std::printf("  of which click -> main window:           median %7.1f ms\n",
              Median(afterClick));
  // Where the time goes: when each start-up step and mark of the sign-in run was
  // reached, in the order of their medians, and how long until the next one: a step's
  // own time ("main" is the loader and the static initialisers before it).
  std::vector<std::pair<double, std::string>> order;
  for (const auto& step : steps) order.emplace_back(Median(step.second), step.first);
  std::sort(order.begin(), order.end());
  std::printf("sign-in run, reached at (medians, ms since start), and its own time:\n");
  for (size_t i = 0; i < order.size(); ++i) {
    const double own = (i + 1 < order.size() ? order[i + 1].first : order[i].first) -
                       order[i].first;
    if (i == 0)
      std::printf("  %-26s %7.1f  (before it: %.1f)\n", order[i].second.c_str(),
                  order[i].first, order[i].first);
    else
      std::printf("  %-26s %7.1f  (%.1f)\n", order[i].second.c_str(), order[i].first, own);
  }
  return 0;
}
