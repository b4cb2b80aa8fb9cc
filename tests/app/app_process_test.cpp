// The program run as a child process: start-up order, orderly exit and its watchdog,
// crash capture and relaunch.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>

#include <cstdlib>
#include <functional>

#include <json/json.h>

#include "support/test_env.h"
#include "testing/app/child_trace.h"
#include "testing/app/program_deployment.h"
#include "testing/service/launcher/service_launcher.h"

namespace {

struct ChildRun {
  QString dataDir;
  QString tracePath;
  int exitCode = -1;
  QProcess::ExitStatus status = QProcess::NormalExit;
  qint64 elapsedMs = 0;
  QString out;  // the child's standard output
};

// The program in `mode`; `program` and `extraEnv` replace the built child and add to its
// environment. `prepare` may fill the data folder first.
// `during` runs once the child has started, before its end is awaited.
ChildRun RunChild(const QString& mode, const QString& program = QString(KMV_APP_CHILD),
                  const QProcessEnvironment& extraEnv = QProcessEnvironment(),
                  const std::function<void(const QString& dataDir)>& prepare = nullptr,
                  const std::function<void(QProcess& child, const ChildRun& run)>& during =
                      nullptr) {
  ChildRun run;
  run.dataDir = testenv::MakeTempDir("child");
  run.tracePath = run.dataDir + "trace.txt";
  if (prepare) prepare(run.dataDir);
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const QString& key : extraEnv.keys()) env.insert(key, extraEnv.value(key));
  env.insert("XDG_DATA_HOME", run.dataDir);
  env.insert("KMV_APP_TRACE", run.tracePath);
  env.insert("KMV_APP_CHILD_MODE", mode);
  if (!extraEnv.contains("QT_QPA_PLATFORM")) env.insert("QT_QPA_PLATFORM", "offscreen");
  child.setProcessEnvironment(env);
  // What the child says on standard error (a sanitizer's report among it) shows with the
  // test's own output.
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  QElapsedTimer timer;
  timer.start();
  child.start(program, QStringList());
  EXPECT_TRUE(child.waitForStarted(10000));
  if (during) during(child, run);
  EXPECT_TRUE(child.waitForFinished(60000));
  run.elapsedMs = timer.elapsed();
  run.out = QString::fromUtf8(child.readAllStandardOutput());
  run.exitCode = child.exitCode();
  run.status = child.exitStatus();
  return run;
}

// The built child deployed in a folder of its own against `service`, started here.
QString DeployAgainst(kmvtest::ServiceDoubleProcess& service) {
  std::string error;
  EXPECT_TRUE(service.Start(&error)) << error;
  QString deployError;
  const QString program =
      program_deployment::Deploy(testenv::MakeTempDir("program"), QString(KMV_APP_CHILD),
                                 QString(KMV_QM_FILE), service, &deployError);
  EXPECT_FALSE(program.isEmpty()) << deployError.toStdString();
  return program;
}

void PrepareForSettingFile(const QString& dataDir) {
  ASSERT_TRUE(program_deployment::PrepareDataFolder(dataDir));
}

QStringList ReadLines(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll()).split(QRegularExpression("\r?\n"), Qt::SkipEmptyParts);
}

QStringList LogLines(const ChildRun& run) {
  return ReadLines(run.dataDir + "Kalmorvend_tea/NIM/log.txt");
}

// A form field of a recorded request as the client meant it (fields travel URL-escaped).
QString Field(const Json::Value& request, const char* name) {
  return QUrl::fromPercentEncoding(QByteArray::fromStdString(request["fields"][name].asString()));
}

QString RelaunchOutputPath(const ChildRun& run) {
  return run.dataDir + "Kalmorvend_tea/NIM/crash_relaunch_output.log";
}

QStringList Dumps(const ChildRun& run) {
  return QDir(run.dataDir + "Kalmorvend_tea/crash_files").entryList({"*.dmp"}, QDir::Files);
}

// True while a process of this run lives (the environment names the run's trace file),
// also one forked and not yet started anew.
bool RunHasLiveProcess(const ChildRun& run) {
  const QByteArray mark = "KMV_APP_TRACE=" + run.tracePath.toUtf8();
  for (const QString& pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool numeric = false;
    pid.toInt(&numeric);
    if (!numeric) continue;
    QFile stat("/proc/" + pid + "/stat");
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QByteArray fields = stat.readAll();
    const int close = fields.lastIndexOf(')');
    if (close < 0 || fields.mid(close + 2, 1) == "Z") continue;  // ended, not yet reaped
    QFile environ("/proc/" + pid + "/environ");
    if (!environ.open(QIODevice::ReadOnly)) continue;
    for (const QByteArray& entry : environ.readAll().split('\0'))
      if (entry == mark) return true;
  }
  return false;
}

// The positions of `wanted` in the log, each found after the previous one; -1 if absent.
std::vector<int> FindInOrder(const QStringList& log, const QStringList& wanted) {
  std::vector<int> at;
  int from = 0;
  for (const QString& text : wanted) {
    int found = -1;
    for (int i = from; i < log.size(); ++i)
      if (log[i].contains(text)) {
        found = i;
        break;
      }
    at.push_back(found);
    if (found >= 0) from = found + 1;
  }
  return at;
}

// The trace without the lines the child writes after the program has returned.
QStringList ProgramLines(const QStringList& trace) {
  QStringList lines;
  for (const QString& line : trace)
    if (!line.startsWith("exit ")) lines << line;
  return lines;
}

// The exit's steps are in the log, in order, and nothing was forced.
void ExpectOrderlyExit(const ChildRun& run) {
  const QStringList exitSteps = child_trace::OrderlyExitSteps();
  const QStringList log = LogLines(run);
  for (int at : FindInOrder(log, exitSteps)) EXPECT_GE(at, 0) << log.join('\n').toStdString();
  EXPECT_FALSE(log.join('\n').contains("ExitProcess with exception"));
}

TEST(AppProcessTest, StartsInOrderAndExitsInOrderWithCodeZero) {
  const ChildRun run = RunChild("quit");
  EXPECT_EQ(run.status, QProcess::NormalExit);
  EXPECT_EQ(run.exitCode, 0);

  const QStringList expected = {
      "step high_dpi", "step application", "step meta_types", "step board_hooks",
      "step working_folder", "step configuration", "step settings", "step web_storage",
      "step cmd_version", "step translator", "step task_threads", "step nim_sdk",
      "step agora_signalling",
      "step agora_devices", "step crash_handlers", "step call_session", "step call_manager",
      "step manual_library",
      "step command_store",
      "step style_sheet", "step log_folder",
      "step first_window", "step form_manager", "step exec",
      // libcurl opens with the first request, after the first window's first paint.
      "libcurl.so not loaded", "first_window login",
      "queued_types ok", "board_hooks installed", "returned 0"};
  EXPECT_EQ(ProgramLines(ReadLines(run.tracePath)), expected);

  ExpectOrderlyExit(run);

  // The IM SDK was cleaned up step by step, voice and video chat before the client.
  const QStringList out = run.out.split('\n', Qt::SkipEmptyParts);
  const QStringList imSteps = {"SetAudioDataCb ing",    "SetAudioDataCb end",
                               "Audio clean up ing",    "Audio clean up end",
                               "VChat clean up start",  "VChat clean up end",
                               "Client clean up start", "Client clean up end"};
  for (int at : FindInOrder(out, imSteps)) EXPECT_GE(at, 0) << run.out.toStdString();
  // The IM SDK was there: no export was missing.
  EXPECT_FALSE(run.out.contains("not found")) << run.out.toStdString();
}

// The cache the teacher chose to clear from the tray is gone after the orderly exit;
// the rest of the data folder is kept, and a plain exit keeps the cache.
TEST(AppProcessTest, OrderlyExitClearsTheCacheOnlyWhenChosen) {
  const auto fill = [](const QString& dataDir) {
    const QString files = dataDir + "Kalmorvend_tea/files/";
    ASSERT_TRUE(QDir().mkpath(files + "courseware"));
    for (const QString& name : {files + "portrait.png", files + "courseware/page1.png",
                                dataDir + "Kalmorvend_tea/kept.dat"}) {
      QFile file(name);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write("cached");
    }
  };
  struct Case {
    const char* mode;
    bool cleared;
  } cases[] = {{"quit-clear-cache", true}, {"quit", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const ChildRun run = RunChild(c.mode, QString(KMV_APP_CHILD), QProcessEnvironment(), fill);
    EXPECT_EQ(run.exitCode, 0);
    ExpectOrderlyExit(run);
    const QDir files(run.dataDir + "Kalmorvend_tea/files");
    EXPECT_TRUE(files.exists());
    EXPECT_EQ(files.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot), c.cleared);
    EXPECT_TRUE(QFile::exists(run.dataDir + "Kalmorvend_tea/kept.dat"));
  }
}

TEST(AppProcessTest, OrderlyExitStopsAndJoinsTheSignallingLoopAndReleasesTheEngine) {
  const ChildRun run = RunChild("quit");
  EXPECT_EQ(run.status, QProcess::NormalExit);
  EXPECT_EQ(run.exitCode, 0);
  const QStringList trace = ReadLines(run.tracePath);
  EXPECT_TRUE(trace.contains("exit signalling_loop joined")) << trace.join('\n').toStdString();

  // The loop ran and the SDK was told to stop after it had begun (a stop asked before
  // the loop began is asked again).
  const QStringList calls = trace.filter(QRegularExpression("^exit signalling_calls"));
  ASSERT_EQ(calls.size(), 1);
  const QStringList ops = calls[0].split(' ', Qt::SkipEmptyParts).mid(2);
  ASSERT_GE(ops.lastIndexOf("start"), 0) << calls[0].toStdString();
  EXPECT_EQ(ops.last(), "stop") << calls[0].toStdString();

  // The main window made the engine (for its log file); the exit released it.
  EXPECT_TRUE(trace.contains("exit rtc_engines created 1 released 1"))
      << trace.join('\n').toStdString();
  EXPECT_TRUE(QFile::exists(run.dataDir + "Kalmorvend_tea/NIM/AgoraSDK.log"));
}

// End to end against the service double with the signalling and IM stand-ins: the
// program opens on the login window, signs the demo teacher in, shows the main window,
// logs out from the user popup and exits in order. The program runs from a folder of
// its own that holds the deployment's "res/setting.xml" and "all.pem", as a deployment
// pointed at another service would.
TEST(AppProcessTest, SignsInShowsTheMainWindowLogsOutAndExitsInOrder) {
  kmvtest::ServiceDoubleProcess service;
  std::string error;
  ASSERT_TRUE(service.Start(&error)) << error;
  const QString folder = testenv::MakeTempDir("program");
  QString deployError;
  const QString program = program_deployment::Deploy(folder, QString(KMV_APP_CHILD),
                                                     QString(KMV_QM_FILE), service, &deployError);
  ASSERT_FALSE(program.isEmpty()) << deployError.toStdString();

  QProcessEnvironment env = program_deployment::SignInEnvironment(service);
  // Run under xvfb-run with KMV_SCREENSHOT_DIR set, the program shows on that display
  // and saves pictures of the login window and of the main window there.
  if (const char* shots = std::getenv("KMV_SCREENSHOT_DIR")) {
    env.insert("KMV_SCREENSHOT_DIR", QString::fromLocal8Bit(shots));
    env.insert("QT_QPA_PLATFORM", "xcb");
  }
  const ChildRun run = RunChild("signin", program, env, [](const QString& dataDir) {
    ASSERT_TRUE(program_deployment::PrepareDataFolder(dataDir));
  });
  const QStringList trace = ReadLines(run.tracePath);
  EXPECT_EQ(run.status, QProcess::NormalExit);
  EXPECT_EQ(run.exitCode, 0) << trace.join('\n').toStdString();

  const QStringList wanted = {"first_window login", "login clicked", "signed_in main_window",
                              "logout popup", "returned 0"};
  for (const QString& line : wanted) EXPECT_TRUE(trace.contains(line)) << line.toStdString();
  const QStringList calls = trace.filter(QRegularExpression("^exit signalling_calls"));
  ASSERT_EQ(calls.size(), 1);
  const QStringList ops = calls[0].split(' ', Qt::SkipEmptyParts).mid(2);
  EXPECT_GE(ops.indexOf("login"), 0) << calls[0].toStdString();
  EXPECT_GT(ops.lastIndexOf("logout"), ops.indexOf("login")) << calls[0].toStdString();

  // Every request of the chain once, and the sign-out.
  for (const char* path :
       {"/member/external/app-version/v3/winpc", "/member/external/teacher/login",
        "/member/external/teacher/getFinished", "/member/external/teacher/detail",
        "/member/external/getConfigByType", "/im/external/im/ext-login-token",
        "/member/external/teacher/teacher/logout"})
    EXPECT_EQ(service.Requests(path).size(), 1u) << path;

  // The logout report was answered before the sign-out was sent, so the session stood.
  int64_t reportSeq = -1;
  for (const Json::Value& r : service.Requests("/member/external/log/upload"))
    if (Field(r, "type") == "Logout" && r["accepted"].asBool())
      reportSeq = r["seq"].asInt64();
  const Json::Value signOut = service.Requests("/member/external/teacher/teacher/logout");
  ASSERT_EQ(signOut.size(), 1u);
  EXPECT_GE(reportSeq, 0);
  EXPECT_LT(reportSeq, signOut[0]["seq"].asInt64());

  ExpectOrderlyExit(run);
}

// A child whose run fails before the main window stands (its sign-in refused, or a step
// before it given up) ends the program from the login window at once, in order, with the
// failed step in its trace; neither waits for a main window that will not come.
TEST(AppProcessTest, AChildThatFailsBeforeTheMainWindowEndsAtOnceFromTheLoginWindow) {
  kmvtest::ServiceDoubleProcess service;
  const QString program = DeployAgainst(service);
  ASSERT_FALSE(program.isEmpty());
  struct Case {
    const char* mode;
    const char* password;  // null: the demo teacher's own
    QStringList wanted;
  } cases[] = {
      {"signin", "wrong-password-1",
       {"first_window login", "login clicked", "failed sign-in: 账号或密码错误", "returned 0"}},
      {"logout-at-login", nullptr, {"first_window login", "logout window", "returned 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    QProcessEnvironment env = program_deployment::SignInEnvironment(service);
    if (c.password) env.insert("KMV_DEMO_PASSWORD", QString::fromUtf8(c.password));
    const ChildRun run = RunChild(c.mode, program, env, [](const QString& dataDir) {
      ASSERT_TRUE(program_deployment::PrepareDataFolder(dataDir));
    });
    const QStringList trace = ProgramLines(ReadLines(run.tracePath));
    const std::string all = trace.join('\n').toStdString();
    EXPECT_EQ(run.status, QProcess::NormalExit) << all;
    EXPECT_EQ(run.exitCode, 0) << all;
    for (int at : FindInOrder(trace, c.wanted)) EXPECT_GE(at, 0) << all;
    EXPECT_FALSE(trace.contains("signed_in main_window")) << all;
    ExpectOrderlyExit(run);
  }
}

TEST(AppProcessTest, WatchdogEndsABlockedExitWithCodeOne) {
  const ChildRun run = RunChild("block-exit");
  EXPECT_EQ(run.status, QProcess::NormalExit);
  EXPECT_EQ(run.exitCode, 1);

  const QString log = LogLines(run).join('\n');
  EXPECT_TRUE(log.contains("BaseThreadManager::Cleanup -- ing"));
  EXPECT_FALSE(log.contains("BaseThreadManager::Cleanup -- ok"));
  EXPECT_TRUE(log.contains("ExitProcess with exception"));
  EXPECT_FALSE(log.contains("QApplication::quit() -- ing"));
  EXPECT_FALSE(ReadLines(run.tracePath).contains("returned 0"));
}

struct CrashCase {
  const char* mode;
  const char* errCode;      // the signal number in hex
  const char* signalLine;
};

class AppCrashTest : public ::testing::TestWithParam<CrashCase> {};

TEST_P(AppCrashTest, WritesADumpAndRelaunchesIntoTheCrashReport) {
  const CrashCase& c = GetParam();
  const ChildRun run = RunChild(c.mode);
  EXPECT_EQ(run.status, QProcess::CrashExit);

  // The relaunched program is detached: wait until it has shown its first window and
  // ended by itself.
  ASSERT_TRUE(testenv::SpinUntil(
      [&] { return ReadLines(run.tracePath).filter("returned 0").size() == 1; },
      std::chrono::seconds(60)))
      << ReadLines(run.tracePath).join('\n').toStdString();
  const QStringList trace = ReadLines(run.tracePath);
  EXPECT_TRUE(trace.contains("first_window crash")) << trace.join('\n').toStdString();

  const QDir crashDir(run.dataDir + "Kalmorvend_tea/crash_files");
  const QStringList dumps = crashDir.entryList({"*.dmp"}, QDir::Files);
  ASSERT_EQ(dumps.size(), 1);
  EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d{2}-\\d{2}-\\d{6}\\.dmp$").match(dumps[0]).hasMatch())
      << dumps[0].toStdString();
  const QString dumpPath = crashDir.filePath(dumps[0]);

  const QStringList relaunch = trace.filter("relaunched ");
  ASSERT_EQ(relaunch.size(), 1);
  const QString expectedArgs = "relaunched AppCrash|" + dumpPath + "|Account||ErrCode|" +
                               c.errCode + "|LoginCookie||UserId|0";
  EXPECT_EQ(relaunch[0], expectedArgs);

  QFile dump(dumpPath);
  ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(dump.readAll());
  EXPECT_TRUE(text.contains(c.signalLine)) << text.toStdString();
  EXPECT_TRUE(text.contains("\naddress: 0x"));
  EXPECT_TRUE(text.contains("\nthread: "));
  EXPECT_TRUE(text.contains("\nbacktrace:\n"));
  EXPECT_GT(text.count('\n'), 5) << "the backtrace has frames";
  EXPECT_EQ(dump.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
  EXPECT_TRUE(text.contains("\nuser_id: 0\n")) << "no one was signed in";

  // The relaunch writes to the log folder, not to the crashed process's output.
  const QStringList output = ReadLines(RelaunchOutputPath(run));
  EXPECT_TRUE(output.contains("relaunched output")) << output.join('\n').toStdString();
  EXPECT_TRUE(output.contains("relaunched error output"));
  EXPECT_FALSE(run.out.contains("relaunched output"));
}

INSTANTIATE_TEST_SUITE_P(
    Signals, AppCrashTest,
    ::testing::Values(CrashCase{"segv", "b", "signal: 11 (SIGSEGV)"},
                      CrashCase{"abort", "6", "signal: 6 (SIGABRT)"},
                      CrashCase{"terminate", "6", "signal: 6 (SIGABRT)"}),
    [](const ::testing::TestParamInfo<CrashCase>& info) { return std::string(info.param.mode); });

// A crash while signed in: the relaunch carries the teacher's account and id (never the
// session's secrets), takes the session from its owner-only file, uploads the dump and
// reports it with the teacher's id; the delivered dump and the used session file are gone.
TEST(AppCrashDeliveryTest, ASignedInCrashReachesTheServiceWithTheTeachersId) {
  kmvtest::ServiceDoubleProcess service;
  const QString program = DeployAgainst(service);
  ASSERT_FALSE(program.isEmpty());
  QProcessEnvironment env = program_deployment::SignInEnvironment(service);
  env.insert("KMV_QINIU_UP_HOST", QString::fromStdString(service.StorageUploadHost()));
  const ChildRun run = RunChild("signin-crash", program, env, PrepareForSettingFile);
  EXPECT_EQ(run.status, QProcess::CrashExit);
  ASSERT_TRUE(testenv::SpinUntil(
      [&] { return ReadLines(run.tracePath).filter("returned 0").size() == 1; },
      std::chrono::seconds(90)))
      << ReadLines(run.tracePath).join('\n').toStdString();
  const QStringList trace = ReadLines(run.tracePath);
  ASSERT_TRUE(trace.contains("signed_in main_window")) << trace.join('\n').toStdString();
  EXPECT_TRUE(trace.contains("delivery delivered"))
      << trace.join('\n').toStdString() << "\n" << LogLines(run).join('\n').toStdString();

  const Json::Value demo = kmvtest::ServiceDoubleProcess::DemoTeacher();
  const QString userId = QString::number(demo["userId"].asInt64());
  const QStringList relaunch = trace.filter("relaunched ");
  ASSERT_EQ(relaunch.size(), 1);
  EXPECT_TRUE(relaunch[0].contains("|Account|kmvtea" + userId + "s|")) << relaunch[0].toStdString();
  EXPECT_TRUE(relaunch[0].contains("|LoginCookie||UserId|" + userId)) << relaunch[0].toStdString();
  EXPECT_FALSE(relaunch[0].contains(QString::fromStdString(demo["token"].asString())));
  EXPECT_FALSE(relaunch[0].contains(QString::fromStdString(demo["auth"].asString())));

  // The upload token was asked for with the crashed session, and the dump was stored.
  bool tokenWithSession = false;
  for (const Json::Value& r : service.Requests("/third/external/qiniu/get-uploadToken"))
    if (r["accepted"].asBool() && r["headers"]["token"].asString() == demo["token"].asString())
      tokenWithSession = true;
  EXPECT_TRUE(tokenWithSession);
  bool dumpStored = false;
  for (const std::string& key : service.Storage().getMemberNames())
    if (QString::fromStdString(key).endsWith(".dmp")) dumpStored = true;
  EXPECT_TRUE(dumpStored) << Json::FastWriter().write(service.Storage());

  bool reported = false;
  for (const Json::Value& r : service.Requests("/member/external/log/upload")) {
    if (Field(r, "type") == "Crash" && Field(r, "content") == "pc_crash" &&
        Field(r, "bizId") == userId && r["accepted"].asBool()) {
      reported = true;
      EXPECT_TRUE(Field(r, "logUrls").contains(".dmp")) << Field(r, "logUrls").toStdString();
    }
  }
  EXPECT_TRUE(reported) << Json::FastWriter().write(service.Requests("/member/external/log/upload"));

  for (const QString& name : Dumps(run)) {
    QFile left(run.dataDir + "Kalmorvend_tea/crash_files/" + name);
    left.open(QIODevice::ReadOnly);
    ADD_FAILURE() << "a dump is left: " << name.toStdString() << "\n" << left.readAll().toStdString();
  }
  EXPECT_FALSE(QFile::exists(run.dataDir + "Kalmorvend_tea/crash_files/crash_session.dat"));
}

// A program that crashes right after each start is relaunched once, not without end:
// the relaunch's own crash writes its dump and starts nothing.
TEST(AppCrashDeliveryTest, ACrashSoonAfterACrashRelaunchIsNotRelaunched) {
  const ChildRun run = RunChild("crash-again");
  EXPECT_EQ(run.status, QProcess::CrashExit);
  // Done once the relaunch has started and every process of the run is gone (a further
  // relaunch would be forked before its parent dies, so it would still be seen live).
  ASSERT_TRUE(testenv::SpinUntil(
      [&] {
        return ReadLines(run.tracePath).filter(QRegularExpression("^pid ")).size() >= 2 &&
               !RunHasLiveProcess(run);
      },
      std::chrono::seconds(90)))
      << ReadLines(run.tracePath).join('\n').toStdString();
  const QStringList trace = ReadLines(run.tracePath);
  EXPECT_EQ(trace.filter(QRegularExpression("^pid ")).size(), 2) << trace.join('\n').toStdString();
  EXPECT_EQ(trace.filter("relaunched ").size(), 1);
  // Both dumps wait for delivery, also when the two crashes fall within one second of the
  // clock (the second then takes a numbered name).
  const QStringList dumps = Dumps(run);
  ASSERT_EQ(dumps.size(), 2) << dumps.join(' ').toStdString();
  for (const QString& name : dumps)
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d{2}-\\d{2}-\\d{6}(_\\d+)?\\.dmp$").match(name).hasMatch())
        << name.toStdString();
}

// Writing to an output whose reader is gone fails the write and nothing else: the
// program starts, writes and exits in order.
TEST(AppProcessTest, WritesToAClosedOutputDoNotEndTheProgram) {
  const ChildRun run = RunChild("closed-output");
  EXPECT_EQ(run.status, QProcess::NormalExit);
  EXPECT_EQ(run.exitCode, 0);
  const QStringList trace = ReadLines(run.tracePath);
  EXPECT_TRUE(trace.contains("wrote to the closed output")) << trace.join('\n').toStdString();
  EXPECT_TRUE(trace.contains("returned 0"));
}

// The exit lets a request in flight finish before it stops the client: the double
// holds the request until the exit is seen waiting for it, then answers.
TEST(AppProcessTest, TheExitWaitsForARequestInFlight) {
  kmvtest::ServiceDoubleProcess service;
  const QString program = DeployAgainst(service);
  ASSERT_FALSE(program.isEmpty());
  ASSERT_EQ(service.Fetch("POST", "/__test/fault?path=/test/external/echo&kind=hold").status, 200);

  // Released once the double holds it and the exit waits for it, or once the exit went
  // on without it.
  auto release = [&service](QProcess& child, const ChildRun& run) {
    const QString log = run.dataDir + "Kalmorvend_tea/NIM/log.txt";
    EXPECT_TRUE(testenv::SpinUntil(
        [&] {
          return child.state() == QProcess::NotRunning ||
                 (ReadLines(log).join('\n').contains("CHttpClient: waiting for requests in flight") &&
                  service.Fetch("GET", "/__test/held").body == "{\"held\":1}");
        },
        std::chrono::seconds(60)));
    EXPECT_EQ(service.Fetch("POST", "/__test/release").status, 200);
  };
  const ChildRun run = RunChild("exit-in-flight", program,
                                program_deployment::SignInEnvironment(service),
                                PrepareForSettingFile, release);
  EXPECT_EQ(run.status, QProcess::NormalExit);
  EXPECT_EQ(run.exitCode, 0);

  const QStringList trace = ReadLines(run.tracePath);
  const std::vector<int> at = FindInOrder(trace, {"echo reply 0", "returned 0"});
  EXPECT_GE(at[0], 0) << "the reply reached the caller: " << trace.join('\n').toStdString();
  EXPECT_GE(at[1], 0);
  const std::vector<int> logAt = FindInOrder(
      LogLines(run), {"CHttpClient: waiting for requests in flight", "CHttpClient::Stop -- ing"});
  EXPECT_GE(logAt[1], 0);
}

// An upload still under way when the exit has waited its while is stopped, and its
// thread ends before the process does (ended beneath it, the transfer crashes inside the
// TLS library as the process's end tears it down).
TEST(AppProcessTest, TheExitStopsAnUploadStillUnderWay) {
  kmvtest::ServiceDoubleProcess service;
  std::string error;
  ASSERT_TRUE(service.Start(&error)) << error;
  ASSERT_EQ(service.Fetch("POST", "/__test/fault?path=/storage/&kind=hold").status, 200);
  QProcessEnvironment env = program_deployment::SignInEnvironment(service);
  env.insert("KMV_QINIU_UP_HOST", QString::fromStdString(service.StorageUploadHost()));
  auto exitOnceHeld = [&service](QProcess& child, const ChildRun& run) {
    EXPECT_TRUE(testenv::SpinUntil(
        [&] {
          return child.state() == QProcess::NotRunning ||
                 service.Fetch("GET", "/__test/held").body == "{\"held\":1}";
        },
        std::chrono::seconds(60)));
    QFile go(run.dataDir + "exit_now");
    EXPECT_TRUE(go.open(QIODevice::WriteOnly));
  };
  const ChildRun run = RunChild("exit-upload-in-flight", QString(KMV_APP_CHILD), env,
                                PrepareForSettingFile, exitOnceHeld);
  EXPECT_EQ(service.Fetch("POST", "/__test/release").status, 200);
  const QStringList trace = ReadLines(run.tracePath);
  EXPECT_EQ(run.status, QProcess::NormalExit);
  EXPECT_EQ(run.exitCode, 0) << trace.join('\n').toStdString();
  const std::vector<int> at = FindInOrder(trace, {"upload failed upload error", "returned 0"});
  EXPECT_GE(at[0], 0) << trace.join('\n').toStdString();
  EXPECT_GE(at[1], 0);
  const std::vector<int> logAt = FindInOrder(
      LogLines(run), {"storage uploads still unfinished at exit: stopped", "CHttpClient::Stop -- ing"});
  EXPECT_GE(logAt[1], 0) << LogLines(run).join('\n').toStdString();
  EXPECT_FALSE(LogLines(run).join('\n').contains("storage uploads did not stop"));
  EXPECT_TRUE(service.Storage().empty());
}

// Problems with res/setting.xml are logged before the log folder exists; they are kept
// and written there once it is.
TEST(AppProcessTest, SettingFileProblemsReachTheLog) {
  const struct {
    const char* what;
    const char* xml;
    const char* logged;
  } cases[] = {
      {"broken file", "<ProjectSetting><Using>A</Using><A><e Name=", "load xml fail"},
      {"plain http host",
       "<ProjectSetting><Using>A</Using><A><e Name=\"WEB_HOST\" Value=\"http://web.example\"/>"
       "</A></ProjectSetting>",
       "host WEB_HOST refused"},
  };
  for (const auto& c : cases) {
    const QString folder = testenv::MakeTempDir("program");
    const QString program = folder + "kalmorvend_tea";
    ASSERT_TRUE(QFile::copy(QString(KMV_APP_CHILD), program));
    ASSERT_TRUE(QDir().mkpath(folder + "res"));
    QFile xml(folder + "res/setting.xml");
    ASSERT_TRUE(xml.open(QIODevice::WriteOnly));
    xml.write(c.xml);
    xml.close();
    const ChildRun run = RunChild("quit", program, QProcessEnvironment(), PrepareForSettingFile);
    EXPECT_EQ(run.exitCode, 0) << c.what;
    const std::vector<int> at = FindInOrder(LogLines(run), {c.logged, "CHttpClient::Stop -- ing"});
    EXPECT_GE(at[0], 0) << c.what << ": " << LogLines(run).join('\n').toStdString();
    EXPECT_GE(at[1], 0) << c.what;
  }
}

}  // namespace
