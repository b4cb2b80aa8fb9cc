// The leak suppressions of scripts/asan.sh, the check that keeps every test binary
// running repeated and shuffled, and the build options of the bench scripts.
#include <gtest/gtest.h>

#include "support/test_env.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

const QString kSource = QStringLiteral(KMV_SOURCE_DIR);

struct ChildRun {
  int exitCode = -1;
  QString output;  // standard output and error together
};

ChildRun Start(const QString& program, const QStringList& arguments,
          const QProcessEnvironment& environment, const QString& workingDir = QString()) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.setProcessEnvironment(environment);
  if (!workingDir.isEmpty()) process.setWorkingDirectory(workingDir);
  process.start(program, arguments);
  ChildRun run;
  // A guard against a hung child only; every run here ends by itself.
  if (!process.waitForFinished(120000)) {
    process.kill();
    process.waitForFinished();
    run.output = QStringLiteral("<did not end>");
    return run;
  }
  run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  run.output = QString::fromUtf8(process.readAll());
  return run;
}

// Writes the file `name` of `dir`, its folders made; an executable one for its owner only.
void WriteFile(const QTemporaryDir& dir, const QString& name, const QString& body,
               bool executable = true) {
  const QString path = dir.filePath(name);
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
  file.write(body.toUtf8());
  file.close();
  if (executable)
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The environment of scripts/run.sh on the build folder `dir`/build: stand-ins for cmake
// and the package check (written to `dir`/stubs) first on the path, the data folder
// `dir`/data, and no display, or one that is never opened (the client is a stand-in).
QProcessEnvironment RunScriptEnvironment(const QTemporaryDir& dir, bool display) {
  WriteFile(dir, "stubs/cmake", "#!/bin/sh\nexit 0\n");
  WriteFile(dir, "stubs/dpkg-query", "#!/bin/sh\nprintf 'install ok installed'\n");
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("PATH", dir.filePath("stubs") + ":" + environment.value("PATH"));
  environment.insert("BUILD_DIR", dir.filePath("build"));
  environment.insert("RUN_DATA", dir.filePath("data"));
  environment.remove("DISPLAY");
  environment.remove("WAYLAND_DISPLAY");
  if (display) environment.insert("DISPLAY", ":kmv-no-such-display");
  return environment;
}

#ifdef KMV_LSAN_PROBE
// The offscreen platform's start-up objects are the one leak let through; a leak made in
// an event handler, which the platform plugin's event loop calls, is reported.
TEST(LeakSuppressions, HideOnlyThePlatformsStartUpObjects) {
  struct Case {
    const char* mode;
    bool reported;
  };
  const Case cases[] = {{"start", false}, {"paint", true}};
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  environment.insert("ASAN_OPTIONS", "detect_leaks=1:fast_unwind_on_malloc=0");
  environment.insert("LSAN_OPTIONS",
                     "suppressions=" + kSource + "/scripts/lsan.supp:print_suppressions=0");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const ChildRun run = Start(QStringLiteral(KMV_LSAN_PROBE), {c.mode}, environment);
    if (c.reported) {
      EXPECT_NE(run.exitCode, 0) << run.output.toStdString();
      EXPECT_TRUE(run.output.contains("77 byte(s) leaked in 1 allocation(s)")) << run.output.toStdString();
      EXPECT_TRUE(run.output.contains("paintEvent")) << run.output.toStdString();
    } else {
      EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
      EXPECT_FALSE(run.output.contains("LeakSanitizer")) << run.output.toStdString();
    }
  }
}
#endif

// A program that links the test main or GoogleTest must be registered through the
// helpers that run it repeated and shuffled; the configuration fails otherwise.
TEST(TestRegistrationCheck, RefusesATestBinaryRegisteredOtherwise) {
  struct Case {
    const char* lib;
    bool registered;
    bool configures;
  };
  const Case cases[] = {
      {"kmv_test_main", false, false},
      {"gtest", false, false},
      {"gtest_main", false, false},
      {"kmv_test_main", true, true},
      {"m", false, true},  // no test binary
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lib) + (c.registered ? " registered" : " unregistered"));
    QTemporaryDir build;
    ASSERT_TRUE(build.isValid());
    const ChildRun run = Start(
        QStringLiteral(KMV_CMAKE_COMMAND),
        {"-S", kSource + "/tests/scripts/fixtures/test_registration", "-B", build.path(),
         "-DKMV_HELPERS=" + kSource + "/cmake/KmvHelpers.cmake",
         QStringLiteral("-DLIB=") + c.lib, c.registered ? "-DREGISTER=ON" : "-DREGISTER=OFF"},
        QProcessEnvironment::systemEnvironment());
    EXPECT_EQ(run.exitCode == 0, c.configures) << run.output.toStdString();
    EXPECT_EQ(run.output.contains("not registered"), !c.configures) << run.output.toStdString();
  }
}

// The bench scripts build with JOBS jobs (all processors when unset), and the manual
// bench installs what it compares against first. A stand-in cmake records its
// arguments and fails, which ends the script there; a stand-in dpkg-query reports every
// package installed and records the names asked for.
TEST(BenchScripts, HonourJobsAndInstallWhatTheyCompareAgainst) {
  QTemporaryDir stubs;
  ASSERT_TRUE(stubs.isValid());
  const QString log = stubs.filePath("calls.log");
  const auto writeStub = [&](const QString& name, const QString& body) {
    QFile file(stubs.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(("#!/bin/sh\n" + body).toUtf8());
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  };
  writeStub("cmake", "echo \"cmake $*\" >> '" + log + "'\nexit 3\n");
  writeStub("dpkg-query", "for last; do :; done\necho \"dpkg-query $last\" >> '" + log +
                              "'\nprintf 'install ok installed'\n");
  QProcess nproc;
  nproc.start(QStringLiteral("nproc"), QStringList());
  ASSERT_TRUE(nproc.waitForFinished(10000));
  const QString processors = QString::fromUtf8(nproc.readAll()).trimmed();

  struct Case {
    const char* script;
    const char* jobs;  // null: JOBS unset
    QString expectJobs;
    bool installs;
  };
  const Case cases[] = {
      {"scripts/bench-manual.sh", "3", "3", true},
      {"scripts/bench-manual.sh", nullptr, processors, true},
      {"bench/channel/run.sh", "5", "5", false},
      {"bench/channel/run.sh", nullptr, processors, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.script) + " JOBS=" + (c.jobs ? c.jobs : "unset"));
    QFile::remove(log);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PATH", stubs.path() + ":" + environment.value("PATH"));
    environment.remove("JOBS");
    if (c.jobs) environment.insert("JOBS", c.jobs);
    environment.insert("KMV_MANUAL_BENCH_DIR", stubs.path());
    const ChildRun run = Start("bash", {kSource + "/" + c.script}, environment);
    EXPECT_NE(run.exitCode, 0) << "the stand-in cmake ends the script";
    QFile calls(log);
    ASSERT_TRUE(calls.open(QIODevice::ReadOnly)) << run.output.toStdString();
    const QStringList lines = QString::fromUtf8(calls.readAll()).split('\n', Qt::SkipEmptyParts);
    QStringList builds = lines.filter(QRegExp("^cmake --build "));
    ASSERT_EQ(builds.size(), 1) << lines.join('\n').toStdString();
    const QStringList words = builds[0].split(' ');
    const int j = words.indexOf("-j");
    ASSERT_GE(j, 0) << builds[0].toStdString();
    ASSERT_LT(j + 1, words.size());
    EXPECT_EQ(words[j + 1], c.expectJobs) << builds[0].toStdString();
    EXPECT_EQ(lines.contains("dpkg-query pgn-extract"), c.installs) << lines.join('\n').toStdString();
  }
}

}  // namespace

// scripts/run.sh exits with the client's own failure, with a display or without: the
// client's exit status (128 + the signal it died of), 1 for a demo's failed step, 0 for a
// plain client that was still running when its screenshot was taken and is then stopped
// (SIGTERM).
// Stand-in clients (shell scripts) play each ending; the runs without a display go
// through xvfb-run as the script's do.
TEST(RunScript, ExitsWithTheClientsOwnFailure) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const auto writeScript = [&](const QString& name, const QString& body) {
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(("#!/bin/bash\n" + body + "\n").toUtf8());
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return dir.filePath(name);
  };
  // The screenshot; with KMV_GRAB_AFTER set, taken once that file exists (the client's
  // step before which a stop would come too early for the case).
  const QString grab = writeScript(
      "grab", "touch \"$1\"\n"
              "while [ -n \"${KMV_GRAB_AFTER:-}\" ] && [ ! -e \"$KMV_GRAB_AFTER\" ]; do sleep 0.01; done");
  struct Case {
    const char* name;
    bool display;
    bool demo;
    const char* client;  // the stand-in client's body
    int status;
    bool grabAfterReady;  // the screenshot waits for "$KMV_APP_TRACE.ready"
  };
  const Case cases[] = {
      {"closed by the user", true, false, "exit 0", 0, false},
      {"failed on the display", true, false, "exit 3", 3, false},
      {"crashed on the display", true, false, "kill -SEGV $$", 128 + 11, false},
      {"demo done", false, true, "echo 'returned 0' >> \"$KMV_APP_TRACE\"", 0, false},
      {"demo crashed", false, true, "echo 'lesson rebuilt' >> \"$KMV_APP_TRACE\"; kill -ABRT $$",
       128 + 6, false},
      {"demo stalled", false, true, "echo 'failed lesson start' >> \"$KMV_APP_TRACE\"", 1, false},
      {"demo failed by itself", false, true, "exit 5", 5, false},
      {"running at the screenshot", false, false, "exec sleep 60", 0, false},
      // Deaf to the stop, so that its own end is what counts whenever it comes; the stop
      // waits until it is deaf (a loaded machine may start it late).
      {"ended by itself", false, false, "trap '' TERM; touch \"$KMV_APP_TRACE.ready\"; exit 4", 4,
       true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString client = writeScript(QString("client%1").arg(++n), c.client);
    const QString shot = dir.filePath(QString("shot%1.png").arg(n));
    const QString trace = dir.filePath(QString("trace%1.txt").arg(n));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    if (c.display) environment.insert("DISPLAY", ":kmv-no-such-display");
    environment.insert("KMV_APP_TRACE", trace);
    environment.remove("KMV_GRAB_AFTER");
    if (c.grabAfterReady) environment.insert("KMV_GRAB_AFTER", trace + ".ready");
    const ChildRun run = Start(
        QStringLiteral("bash"),
        {"-c", "set -euo pipefail; source scripts/lib/run_client.sh; run_client \"$@\"", "run",
         client, c.demo ? "1" : "", shot, "0", grab},
        environment, kSource);
    EXPECT_EQ(run.exitCode, c.status) << run.output.toStdString();
    if (!c.display && !c.demo) {
      EXPECT_TRUE(QFile::exists(shot)) << run.output.toStdString();
    }
  }
}

// Two runs of scripts/run.sh on one build folder at once: each client reads the settings
// and the CA of its own run's service double, from beside the program as the client does,
// also after the other run has set itself up; and the runs leave the build folder's own
// files alone. The build folder holds stand-ins: the double prints a port of its own and
// writes a CA naming it, and the client (started on a display, as on a desktop) reads what
// lies beside it, waits until both runs' clients have started, then reads again and fails
// when anything is no longer its run's. cmake and the package check are stand-ins too.
TEST(RunScript, TwoRunsOnOneBuildFolderKeepTheirOwnSettings) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  WriteFile(dir, "build/testing/service/kmv_service_double",
        "#!/bin/bash\n"
        "while [ $# -gt 0 ]; do [ \"$1\" = --ca-out ] && ca=$2; shift; done\n"
        "echo \"CA of the double on $$\" > \"$ca\"\n"
        "echo \"kmv_service_double port=$$ wrong_host_port=1 base_url=x socket_port=$$\"\n"
        "exec sleep 300\n");
  WriteFile(dir, "build/kalmorvend_tea",
        "#!/bin/bash\n"
        "here=$(dirname \"$0\")\n"
        "own=${KMV_NIM_SIM_BASE_URL##*:}\n"
        "check() {\n"
        "  grep -q \"\\\"API_PORT\\\" Value=\\\"$own\\\"\" \"$here/res/setting.xml\" &&\n"
        "  [ \"$(cat \"$here/all.pem\")\" = \"CA of the double on $own\" ] &&\n"
        "  [ \"$(cat \"$KMV_EXTRA_CA_FILE\")\" = \"CA of the double on $own\" ] &&\n"
        "  [ -f \"$here/translations/qt_zh.qm\" ] && [ -f \"$here/res/audio/ring.wav\" ]\n"
        "}\n"
        "fail() { echo \"run $own: $1\"; touch \"$RENDEZVOUS/failed.$own\"; exit \"$2\"; }\n"
        "check || fail 'not its own at the start' 3\n"
        "touch \"$RENDEZVOUS/started.$own\"\n"
        "started() { [ \"$(ls \"$RENDEZVOUS\" | grep -c '^started')\" -ge 2 ]; }\n"
        "for _ in $(seq 1200); do\n"
        "  started || ls \"$RENDEZVOUS\" | grep -q '^failed' && break\n"
        "  sleep 0.05\n"
        "done\n"
        "started || fail \"the other run's client never started\" 4\n"
        "check || fail 'not its own once the other had started' 5\n"
        "touch \"$RENDEZVOUS/done.$own\"\n");
  WriteFile(dir, "build/translations/qt_zh.qm", "qm", false);
  WriteFile(dir, "build/res/audio/ring.wav", "wav", false);
  ASSERT_TRUE(QDir().mkpath(dir.filePath("rendezvous")));

  QProcessEnvironment environment = RunScriptEnvironment(dir, true);
  environment.insert("RENDEZVOUS", dir.filePath("rendezvous"));
  QProcess runs[2];
  for (QProcess& run : runs) {
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.setProcessEnvironment(environment);
    run.start("bash", {kSource + "/scripts/run.sh"});
  }
  for (QProcess& run : runs) {
    // A guard against a hung run only.
    if (!run.waitForFinished(120000)) run.kill();
    run.waitForFinished();
    const QString output = QString::fromUtf8(run.readAll());
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
  }
  const QStringList ends =
      QDir(dir.filePath("rendezvous")).entryList({"done.*"}, QDir::Files);
  EXPECT_EQ(ends.size(), 2) << ends.join(' ').toStdString();
  // The build's own files stay as the build left them, and the runs' folders go.
  EXPECT_FALSE(QFile::exists(dir.filePath("build/res/setting.xml")));
  EXPECT_FALSE(QFile::exists(dir.filePath("build/all.pem")));
  EXPECT_EQ(QDir(dir.filePath("build/runs")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            QStringList());
  EXPECT_TRUE(QFile::exists(dir.filePath("build/service-double.log")));
}

namespace {

// Whether a process runs (a zombie has ended).
bool Alive(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (pid <= 0 || !stat.open(QIODevice::ReadOnly)) return false;
  const QByteArray line = stat.readAll();
  const int end = line.lastIndexOf(')');
  return end >= 0 && end + 2 < line.size() && line[end + 2] != 'Z' && line[end + 2] != 'X';
}

// Waits until `done` holds (a process's state, which no signal of ours reports), 60 s at
// most (a guard against a hung run only).
bool WaitFor(const std::function<bool()>& done) {
  return testenv::SpinUntil(done, std::chrono::seconds(60));
}

}  // namespace

// scripts/run.sh ends what it started however it ends, and removes the folders of runs that
// are gone. Runs on one build folder of stand-ins: three are killed (SIGKILL) while their
// clients run, one on a display, one without (xvfb-run), one demo without a display (the
// client straight under xvfb-run); one without a display is terminated (SIGTERM) while
// its client runs; the last starts once they are gone. A killed run's client, its X
// server and its service double end with it (a killed script runs nothing, so each ends
// by itself), and its folder stays until a later run removes it; a live run's folder is
// left alone (the first killed run still runs when the terminated one starts); the
// terminated run ends its client, xvfb-run's X server and its double, and removes its
// folder; so does xvfb-run's temporary folder (the display's Xauthority) of a killed run.
// Each stand-in client writes its pid, its folder, the double's pid (the port the double
// printed) and, under xvfb-run, the X server's pid (the display's lock file), the folder of
// its XAUTHORITY and its TMPDIR.
TEST(RunScript, EndsWhatItStartedHoweverItEndsAndSweepsTheFoldersOfGoneRuns) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  WriteFile(dir, "build/testing/service/kmv_service_double",
        "#!/bin/bash\n"
        "while [ $# -gt 0 ]; do [ \"$1\" = --ca-out ] && ca=$2; shift; done\n"
        "echo CA > \"$ca\"\n"
        "echo \"kmv_service_double port=$$ wrong_host_port=1 base_url=x socket_port=$$\"\n"
        "exec sleep 300\n");
  const QString clientScript =
        "#!/bin/bash\n"
        "out=$RENDEZVOUS/$RUN_TAG\n"
        "echo \"${KMV_NIM_SIM_BASE_URL##*:}\" > \"$out.double\"\n"
        "dirname \"$0\" > \"$out.folder\"\n"
        "if [ -z \"${DISPLAY%%:kmv*}\" ]; then :; else\n"
        "  read -r x < \"/tmp/.X${DISPLAY#:}-lock\"; echo \"$x\" > \"$out.xvfb\"\n"
        "  dirname \"$XAUTHORITY\" > \"$out.xauth\"; echo \"${TMPDIR-unset}\" > \"$out.tmpdir\"\n"
        "fi\n"
        "echo $$ > \"$out.client.new\"; mv \"$out.client.new\" \"$out.client\"\n"
        "[ \"$RUN_TAG\" = last ] && exit 0\n"
        "exec sleep 300\n";
  WriteFile(dir, "build/kalmorvend_tea", clientScript);
  WriteFile(dir, "build/kmv_demo_class", clientScript);
  ASSERT_TRUE(QDir().mkpath(dir.filePath("rendezvous")));
  const auto read = [&](const QString& tag, const char* what) {
    QFile file(dir.filePath("rendezvous/" + tag + "." + what));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
  };
  const auto pid = [&](const QString& tag, const char* what) { return read(tag, what).toLongLong(); };
  // Whatever a failed check leaves running is ended here.
  std::vector<qint64> started;
  struct EndAll {
    std::vector<qint64>* pids;
    ~EndAll() {
      for (qint64 p : *pids)
        if (Alive(p)) ::kill(static_cast<pid_t>(p), SIGKILL);
    }
  } endAll{&started};

  const auto start = [&](QProcess& run, const QString& tag, bool display,
                         const QStringList& arguments = {}) {
    QProcessEnvironment environment = RunScriptEnvironment(dir, display);
    environment.insert("RENDEZVOUS", dir.filePath("rendezvous"));
    environment.insert("RUN_TAG", tag);
    environment.insert("SHOT_SECONDS", "300");
    environment.remove("KMV_DEMO_AUTOPLAY");
    environment.remove("KMV_APP_TRACE");
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.setProcessEnvironment(environment);
    run.start("bash", QStringList{kSource + "/scripts/run.sh"} + arguments);
    ASSERT_TRUE(run.waitForStarted());
    started.push_back(run.processId());
  };
  const auto finish = [](QProcess& run) {
    if (!run.waitForFinished(120000)) run.kill();
    run.waitForFinished();
    return QString::fromUtf8(run.readAll());
  };
  // The pids a run's client wrote once it runs: client, double and, without a display,
  // the X server.
  const auto running = [&](QProcess& run, const QString& tag, bool display) {
    if (!WaitFor([&] { return pid(tag, "client") > 0; }))
      return ::testing::AssertionFailure() << "the client never ran: " << finish(run).toStdString();
    started.insert(started.end(), {pid(tag, "client"), pid(tag, "double"), pid(tag, "xvfb")});
    if (!display && pid(tag, "xvfb") <= 0)
      return ::testing::AssertionFailure() << "no X server";
    return ::testing::AssertionSuccess();
  };

  // The first killed run; it still runs when the terminated one starts.
  QProcess first;
  start(first, "killed", true);
  ASSERT_TRUE(running(first, "killed", true));
  const QString firstFolder = read("killed", "folder");
  ASSERT_TRUE(firstFolder.startsWith(dir.filePath("build/runs/run."))) << firstFolder.toStdString();

  // Terminated while its client runs under xvfb-run; the first run's folder stays.
  QProcess terminated;
  start(terminated, "terminated", false);
  ASSERT_TRUE(running(terminated, "terminated", false));
  const qint64 client = pid("terminated", "client");
  const qint64 xvfb = pid("terminated", "xvfb");
  const qint64 service = pid("terminated", "double");
  EXPECT_TRUE(QFileInfo::exists(firstFolder)) << "a live run's folder was removed";
  EXPECT_TRUE(Alive(client) && Alive(xvfb) && Alive(service));
  ::kill(static_cast<pid_t>(terminated.processId()), SIGTERM);
  const QString terminatedOutput = finish(terminated);
  EXPECT_EQ(terminated.exitStatus(), QProcess::NormalExit) << terminatedOutput.toStdString();
  EXPECT_EQ(terminated.exitCode(), 128 + SIGTERM) << terminatedOutput.toStdString();
  EXPECT_FALSE(Alive(client)) << "the client outlived the terminated script";
  EXPECT_FALSE(Alive(xvfb)) << "the X server outlived the terminated script";
  EXPECT_FALSE(Alive(service)) << "the service double outlived the terminated script";
  EXPECT_FALSE(QFileInfo::exists(read("terminated", "folder")));

  // Killed while their clients run: on a display, under xvfb-run, and a demo under it.
  struct Killed {
    const char* tag;
    bool display;
    QStringList arguments;
  };
  const Killed killed[] = {{"killed", true, {}},
                           {"killed-xvfb", false, {}},
                           {"killed-demo", false, {"--demo-class"}}};
  QStringList killedFolders;
  QStringList xvfbFolders;
  const QProcessEnvironment callers = RunScriptEnvironment(dir, false);
  const QString callersTmp = callers.contains("TMPDIR") ? callers.value("TMPDIR") : "unset";
  QString laterOutput;  // what the runs after the first killed one said
  for (const Killed& k : killed) {
    SCOPED_TRACE(k.tag);
    QProcess other;
    QProcess& run = QString(k.tag) == "killed" ? first : other;
    if (&run == &other) {
      start(run, k.tag, k.display, k.arguments);
      ASSERT_TRUE(running(run, k.tag, k.display));
    }
    ::kill(static_cast<pid_t>(run.processId()), SIGKILL);
    const QString output = finish(run);
    if (&run == &other) laterOutput += output;
    EXPECT_TRUE(WaitFor([&] { return !Alive(pid(k.tag, "client")); }))
        << "the client outlived the killed script";
    if (!k.display) {
      EXPECT_TRUE(WaitFor([&] { return !Alive(pid(k.tag, "xvfb")); }))
          << "the X server outlived the killed script";
    }
    EXPECT_TRUE(WaitFor([&] { return !Alive(pid(k.tag, "double")); }))
        << "the service double outlived the killed script";
    killedFolders << read(k.tag, "folder");
    EXPECT_TRUE(QFileInfo::exists(killedFolders.back()));
    if (!k.display) {
      // xvfb-run's temporary folder, with the display's Xauthority, which its clean-up
      // would have removed; the client under it keeps the caller's TMPDIR.
      xvfbFolders << read(k.tag, "xauth");
      EXPECT_TRUE(QFileInfo::exists(xvfbFolders.back() + "/Xauthority")) << xvfbFolders.back().toStdString();
      EXPECT_EQ(read(k.tag, "tmpdir"), callersTmp);
    }
  }

  // The runs after each killed one removed its folder, the last run the last one's.
  QProcess last;
  start(last, "last", true);
  const QString lastOutput = finish(last);
  EXPECT_EQ(last.exitCode(), 0) << lastOutput.toStdString();
  laterOutput += lastOutput;
  for (const QString& folder : killedFolders)
    EXPECT_TRUE(laterOutput.contains("removed the folder of a run that is gone: " + folder))
        << laterOutput.toStdString();
  EXPECT_EQ(QDir(dir.filePath("build/runs")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            QStringList());
  for (const QString& folder : xvfbFolders)
    EXPECT_FALSE(QFileInfo::exists(folder)) << "xvfb-run's folder stays: " << folder.toStdString();
}

// scripts/lib/ends_with_parent runs its command only while the starter that named itself
// is still its parent: one gone before the parent-death signal was set (its child then has
// another parent) would never send it, and the command would outlive every stop.
TEST(EndsWithParent, RunsItsCommandOnlyUnderTheStarterThatNamedItself) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const struct {
    const char* name;
    const char* parent;  // what the starter names, in its shell
    bool runs;
  } cases[] = {{"its own starter", "$$", true}, {"a starter already gone", "1", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString ran = dir.filePath(c.name);
    const ChildRun run = Start(
        "bash",
        // A list, so that the shell forks for the command rather than becoming it.
        {"-c",
         QString("ENDS_WITH_PARENT_PID=%1 scripts/lib/ends_with_parent touch \"$0\"; exit $?")
             .arg(c.parent),
         ran},
        QProcessEnvironment::systemEnvironment(), kSource);
    EXPECT_EQ(QFile::exists(ran), c.runs) << run.output.toStdString();
    EXPECT_EQ(run.exitCode, c.runs ? 0 : 129) << run.output.toStdString();
  }
}

#ifdef KMV_BUILD_DIR
namespace {

// The build folder `dir`/build holding the built `program`, double and screenshot helper
// (hard links, as the script's own run folder does), the build's translations and
// resources.
void DeployBuilt(const QTemporaryDir& dir, const QString& program) {
  const QString built = QStringLiteral(KMV_BUILD_DIR);
  for (const QString& name :
       {program, QStringLiteral("testing/service/kmv_service_double"),
        QStringLiteral("tests/app/kmv_screen_grab")}) {
    const QString to = dir.filePath("build/" + name);
    QDir().mkpath(QFileInfo(to).path());
    if (::link(QFile::encodeName(built + "/" + name).constData(),
               QFile::encodeName(to).constData()) != 0) {
      ASSERT_TRUE(QFile::copy(built + "/" + name, to)) << name.toStdString();
    }
  }
  ASSERT_TRUE(QFile::link(built + "/translations", dir.filePath("build/translations")));
  ASSERT_TRUE(QDir().mkpath(dir.filePath("build/res")));
  for (const QString& entry :
       QDir(built + "/res").entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
    if (entry == "CMakeFiles" || entry.endsWith(".cmake")) continue;
    ASSERT_TRUE(QFile::link(built + "/res/" + entry, dir.filePath("build/res/" + entry)));
  }
}

// The lines of a file, none when it cannot be read.
QStringList FileLines(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split('\n')
                                        : QStringList();
}

}  // namespace

// scripts/run.sh --demo-call without a display: the script tells the service double that
// the lesson asks for its evaluation (answered 200), and the demo, playing the teacher,
// finds the evaluation window when the lesson ends and rates the student, whose rating the
// double takes. When the double refuses, the script says so and stops before the client
// starts. The build folder holds the built demo, double and screenshot helper (hard links,
// as the script's own run folder does), the build's translations and resources; cmake and
// the package check are stand-ins, and so is curl in the refused run.
TEST(RunScript, TheDemoCallAsksForItsEvaluationAndStopsWhenRefused) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  WriteFile(dir, "refusing/curl",
        "#!/bin/sh\necho 'curl: (22) The requested URL returned error: 400' >&2\nexit 22\n");
  DeployBuilt(dir, "kmv_demo_call");
  if (HasFatalFailure()) return;

  struct Case {
    const char* name;
    bool refused;
  };
  const Case cases[] = {{"answered", false}, {"refused", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString trace = dir.filePath("build/demo-call-trace.txt");
    const QString log = dir.filePath("build/service-double.log");
    QFile::remove(trace);
    QFile::remove(log);
    QProcessEnvironment environment = RunScriptEnvironment(dir, false);
    if (c.refused)
      environment.insert("PATH", dir.filePath("refusing") + ":" + environment.value("PATH"));
    environment.insert("RUN_DATA", dir.filePath(QString("data-") + c.name));
    environment.remove("KMV_DEMO_AUTOPLAY");
    environment.remove("KMV_APP_TRACE");
    const ChildRun run =
        Start("bash", {kSource + "/scripts/run.sh", "--demo-call"}, environment, kSource);
    QFile traceFile(trace);
    const QString steps =
        traceFile.open(QIODevice::ReadOnly) ? QString::fromUtf8(traceFile.readAll()) : QString();
    QFile logFile(log);
    const QString requests =
        logFile.open(QIODevice::ReadOnly) ? QString::fromUtf8(logFile.readAll()) : QString();
    if (c.refused) {
      EXPECT_EQ(run.exitCode, 1) << run.output.toStdString();
      EXPECT_TRUE(run.output.contains(
          "the service double refused the demo lesson's evaluation: curl: (22) The requested "
          "URL returned error: 400"))
          << run.output.toStdString();
      EXPECT_TRUE(steps.isEmpty()) << "the client did not start: " << steps.toStdString();
      continue;
    }
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains("the demo lesson will ask for its evaluation"))
        << run.output.toStdString();
    const QStringList lines = steps.split('\n');
    const auto at = [&](const QString& start) {
      for (int i = 0; i < lines.size(); ++i)
        if (lines[i].startsWith(start)) return i;
      return -1;
    };
    const int closed = at("lesson window closed");
    const int shown = at("evaluation window shown student ");
    const int rated = at(QStringLiteral("evaluation score 4 comment "));
    EXPECT_GE(closed, 0) << steps.toStdString();
    EXPECT_GT(shown, closed) << steps.toStdString();
    EXPECT_GT(rated, shown) << steps.toStdString();
    EXPECT_EQ(at("failed "), -1) << steps.toStdString();
    EXPECT_TRUE(requests.contains(
        QRegExp("POST /rate/external/course-appraise/course-feedback\\S* -> 200")))
        << requests.toStdString();
  }
}
#endif

#ifdef KMV_DEMO_CLASS_BUILT
// scripts/run.sh --demo-class without a display: the demo, playing the teacher through the
// X server of xvfb-run, seats the first student on the bottom seat, on the top seat too,
// takes him off the top with its cancel button and seats the second there; the students
// follow the seats as the room has them, so the duel it then starts, on each board the
// duel dialog offers, has its stones from both sides, black from the first and white from
// the second, all of them on that board, and the demo ends in order.
class DemoClassDuel : public ::testing::TestWithParam<int> {};

TEST_P(DemoClassDuel, PlaysItsDuelFromBothSidesAfterTheSeatDetour) {
  const int board = GetParam();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  DeployBuilt(dir, "kmv_demo_class");
  if (HasFatalFailure()) return;
  QProcessEnvironment environment = RunScriptEnvironment(dir, false);
  environment.remove("KMV_DEMO_AUTOPLAY");
  environment.remove("KMV_APP_TRACE");
  environment.insert("KMV_DEMO_DUEL_LINES", QString::number(board));
  const ChildRun run =
      Start("bash", {kSource + "/scripts/run.sh", "--demo-class"}, environment, kSource);
  const QStringList lines = FileLines(dir.filePath("build/demo-class-trace.txt"));
  const QString steps = lines.join('\n');
  EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
  const auto at = [&](const QString& start) {
    for (int i = 0; i < lines.size(); ++i)
      if (lines[i].startsWith(start)) return i;
    return -1;
  };
  int last = at("lesson started");
  EXPECT_GE(last, 0) << steps.toStdString();
  for (const QString& step : {QString("seated bottom stu3001"), QString("seated top stu3001"),
                              QString("left top stu3001"), QString("seated top stu3002"),
                              QString("duel created %1 lines").arg(board)}) {
    const int i = at(step);
    EXPECT_GT(i, last) << step.toStdString() << "\n" << steps.toStdString();
    last = std::max(i, last);
  }
  const int stones = at("duel stones ");
  ASSERT_GT(stones, last) << steps.toStdString();
  QRegExp count("duel stones (\\d+) black (\\d+) white (\\d+) on (\\d+) lines");
  ASSERT_TRUE(count.exactMatch(lines[stones])) << lines[stones].toStdString();
  EXPECT_GT(count.cap(2).toInt(), 0) << "no black stone";
  EXPECT_GT(count.cap(3).toInt(), 0) << "no white stone";
  EXPECT_EQ(count.cap(4).toInt(), board);
  EXPECT_GT(at("classroom closed"), stones) << steps.toStdString();
  EXPECT_EQ(at("failed "), -1) << steps.toStdString();
}

INSTANTIATE_TEST_SUITE_P(RunScript, DemoClassDuel, ::testing::Values(9, 13, 19),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "OnBoardOf" + std::to_string(info.param) + "Lines";
                         });
#endif
