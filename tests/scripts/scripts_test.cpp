// The leak suppressions of scripts/asan.sh, the check that keeps every test binary
// running repeated and shuffled, and the build options of the bench scripts.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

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
  const QString grab = writeScript("grab", "touch \"$1\"");
  struct Case {
    const char* name;
    bool display;
    bool demo;
    const char* client;  // the stand-in client's body
    int status;
  };
  const Case cases[] = {
      {"closed by the user", true, false, "exit 0", 0},
      {"failed on the display", true, false, "exit 3", 3},
      {"crashed on the display", true, false, "kill -SEGV $$", 128 + 11},
      {"demo done", false, true, "echo 'returned 0' >> \"$KMV_APP_TRACE\"", 0},
      {"demo crashed", false, true, "echo 'lesson rebuilt' >> \"$KMV_APP_TRACE\"; kill -ABRT $$",
       128 + 6},
      {"demo stalled", false, true, "echo 'failed lesson start' >> \"$KMV_APP_TRACE\"", 1},
      {"demo failed by itself", false, true, "exit 5", 5},
      {"running at the screenshot", false, false, "exec sleep 60", 0},
      // Deaf to the stop, so that its own end is what counts whenever it comes.
      {"ended by itself", false, false, "trap '' TERM; exit 4", 4},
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
  const auto write = [&](const QString& name, const QString& body, bool executable) {
    const QString path = dir.filePath(name);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
    file.write(body.toUtf8());
    file.close();
    if (executable)
      file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                          QFileDevice::ExeOwner);
  };
  write("stubs/cmake", "#!/bin/sh\nexit 0\n", true);
  write("stubs/dpkg-query", "#!/bin/sh\nprintf 'install ok installed'\n", true);
  write("build/testing/service/kmv_service_double",
        "#!/bin/bash\n"
        "while [ $# -gt 0 ]; do [ \"$1\" = --ca-out ] && ca=$2; shift; done\n"
        "echo \"CA of the double on $$\" > \"$ca\"\n"
        "echo \"kmv_service_double port=$$ wrong_host_port=1 base_url=x socket_port=$$\"\n"
        "exec sleep 300\n",
        true);
  write("build/kalmorvend_tea",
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
        "touch \"$RENDEZVOUS/done.$own\"\n",
        true);
  write("build/translations/qt_zh.qm", "qm", false);
  write("build/res/audio/ring.wav", "wav", false);
  ASSERT_TRUE(QDir().mkpath(dir.filePath("rendezvous")));

  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("PATH", dir.filePath("stubs") + ":" + environment.value("PATH"));
  environment.insert("BUILD_DIR", dir.filePath("build"));
  environment.insert("RUN_DATA", dir.filePath("data"));
  environment.insert("RENDEZVOUS", dir.filePath("rendezvous"));
  environment.insert("DISPLAY", ":kmv-no-such-display");
  environment.remove("WAYLAND_DISPLAY");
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
