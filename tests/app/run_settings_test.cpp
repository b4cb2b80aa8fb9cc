// What scripts/run.sh sets for the program (scripts/lib/run_settings.sh: the setting file, the
// data folder's switch and the environment) is all a deployment needs against the service
// double: with it alone the program signs in and imports a game whose upload reaches the
// double's storage and whose manual lands in the library.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include <json/json.h>

#include "support/test_env.h"
#include "testing/app/child_trace.h"
#include "testing/service/launcher/service_launcher.h"

namespace {

// The environment after write_run_settings, run by bash from the given one.
QProcessEnvironment RunSettings(const QProcessEnvironment& from, const QStringList& args,
                                QString* error) {
  QProcess bash;
  bash.setProcessEnvironment(from);
  bash.start("bash", QStringList{"-c", "source \"$0\" && write_run_settings \"$@\" && env -0",
                                 QString(KMV_SOURCE_DIR) + "/scripts/lib/run_settings.sh"} +
                         args);
  QProcessEnvironment env;
  if (!bash.waitForFinished(30000) || bash.exitCode() != 0) {
    *error = QString::fromUtf8(bash.readAllStandardError());
    return env;
  }
  for (const QByteArray& entry : bash.readAllStandardOutput().split('\0')) {
    const int eq = entry.indexOf('=');
    if (eq > 0) env.insert(QString::fromUtf8(entry.left(eq)), QString::fromUtf8(entry.mid(eq + 1)));
  }
  return env;
}

TEST(RunSettingsTest, AnImportWithTheRunScriptsSettingsReachesTheDoublesStorage) {
  kmvtest::ServiceDoubleProcess service;
  std::string error;
  ASSERT_TRUE(service.Start(&error)) << error;
  const QString folder = testenv::MakeTempDir("program");
  const QString dataDir = testenv::MakeTempDir("child");
  ASSERT_TRUE(QFile::copy(QString(KMV_APP_CHILD), folder + "kalmorvend_tea"));
  ASSERT_TRUE(QDir().mkpath(folder + "translations"));
  ASSERT_TRUE(QFile::copy(QString(KMV_QM_FILE), folder + "translations/qt_zh.qm"));
  ASSERT_TRUE(QFile::copy(QString::fromStdString(service.CaFile()), folder + "all.pem"));

  // Nothing of the test's own environment points anywhere: only the script does.
  QProcessEnvironment base = QProcessEnvironment::systemEnvironment();
  for (const QString& key : base.keys())
    if (key.startsWith("KMV_")) base.remove(key);
  QString scriptError;
  QProcessEnvironment env = RunSettings(
      base,
      {folder, dataDir, QString::number(service.Port()), QString::number(service.SocketPort()),
       folder + "all.pem"},
      &scriptError);
  ASSERT_FALSE(env.isEmpty()) << scriptError.toStdString();
  ASSERT_TRUE(QFile::exists(folder + "res/setting.xml"));

  const Json::Value demo = kmvtest::ServiceDoubleProcess::DemoTeacher();
  env.insert("KMV_DEMO_MOBILE", QString::fromStdString(demo["mobile"].asString()));
  env.insert("KMV_DEMO_PASSWORD", QString::fromStdString(demo["password"].asString()));
  env.insert("XDG_DATA_HOME", dataDir);
  const QString trace = dataDir + "trace.txt";
  env.insert("KMV_APP_TRACE", trace);
  env.insert("KMV_APP_CHILD_MODE", "import");
  env.insert("QT_QPA_PLATFORM", "offscreen");
  QProcess child;
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(folder + "kalmorvend_tea", QStringList());
  ASSERT_TRUE(child.waitForStarted(10000));
  ASSERT_TRUE(child.waitForFinished(180000));
  const QStringList lines = child_trace::ReadLines(trace);
  EXPECT_EQ(child.exitCode(), 0) << lines.join('\n').toStdString();

  const std::vector<int> at =
      child_trace::InOrder(lines, {"signed_in main_window", "import 成功1个,失败0个", "returned 0"});
  for (int i : at) EXPECT_GE(i, 0) << lines.join('\n').toStdString();
  // The game's commands were stored, and the manual created in the library.
  int stored = 0;
  for (const std::string& key : service.Storage().getMemberNames())
    if (key.find("kalmorvend_course_") != std::string::npos) ++stored;
  EXPECT_EQ(stored, 1) << Json::FastWriter().write(service.Storage());
  int created = 0;
  for (const Json::Value& request : service.Requests("/resource/external/user_resources/"))
    if (request["method"].asString() == "POST") ++created;
  EXPECT_EQ(created, 1);
}

}  // namespace
