// A whole one-to-one lesson with the simulated student, the program run as a child process
// against the service double: sign-in, the lesson opened through its entry point, start,
// a Go game, the student lost for 20 s and recovered, the end, the close, the sign-out and
// the exit, in order (lesson_child.cpp says what the child does).
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>

#include <json/json.h>

#include "support/test_env.h"
#include "testing/app/program_deployment.h"
#include "testing/service/launcher/service_launcher.h"

namespace {

QStringList ReadLines(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll()).split(QRegularExpression("\r?\n"), Qt::SkipEmptyParts);
}

// Index of each wanted line (by prefix) after the previous one; -1 where missing.
std::vector<int> InOrder(const QStringList& lines, const QStringList& wanted) {
  std::vector<int> at;
  int from = 0;
  for (const QString& w : wanted) {
    int found = -1;
    for (int i = from; i < lines.size(); ++i)
      if (lines[i].startsWith(w)) {
        found = i;
        break;
      }
    at.push_back(found);
    if (found >= 0) from = found + 1;
  }
  return at;
}

QString Field(const Json::Value& request, const char* name) {
  return QUrl::fromPercentEncoding(QByteArray::fromStdString(request["fields"][name].asString()));
}

TEST(LessonProcessTest, OneLessonWithTheSimulatedStudentFromSignInToExit) {
  kmvtest::ServiceDoubleProcess service;
  std::string error;
  ASSERT_TRUE(service.Start(&error)) << error;
  QString deployError;
  const QString program =
      program_deployment::Deploy(testenv::MakeTempDir("program"), QString(KMV_LESSON_CHILD),
                                 QString(KMV_QM_FILE), service, &deployError);
  ASSERT_FALSE(program.isEmpty()) << deployError.toStdString();

  const QString dataDir = testenv::MakeTempDir("child");
  ASSERT_TRUE(program_deployment::PrepareDataFolder(dataDir));
  const QString trace = dataDir + "trace.txt";
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  const QProcessEnvironment signIn = program_deployment::SignInEnvironment(service);
  for (const QString& key : signIn.keys()) env.insert(key, signIn.value(key));
  env.insert("XDG_DATA_HOME", dataDir);
  env.insert("KMV_APP_TRACE", trace);
  env.insert("QT_QPA_PLATFORM", "offscreen");
  QProcess child;
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(program, QStringList());
  ASSERT_TRUE(child.waitForStarted(10000));
  ASSERT_TRUE(child.waitForFinished(240000)) << ReadLines(trace).join('\n').toStdString();
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(child.exitCode(), 0);

  const QStringList lines = ReadLines(trace);
  const std::string all = lines.join('\n').toStdString();
  EXPECT_FALSE(lines.join('\n').contains("failed ")) << all;
  EXPECT_FALSE(lines.join('\n').contains("refused")) << all;
  const QStringList wanted = {"login clicked",
                              "signed_in main_window",
                              "student joined 1",
                              "lesson opened",
                              "start pressed peer_version 14",
                              "lesson started course",
                              "boards go log_vs_student equal window_vs_student equal entries 21",
                              "student dropped",
                              "student back",
                              "boards after_recovery log_vs_student equal window_vs_student equal entries 23",
                              "end requested",
                              "lesson window closed student_saw_end 1",
                              "logout popup",
                              "returned 0"};
  const std::vector<int> at = InOrder(lines, wanted);
  for (size_t i = 0; i < at.size(); ++i) EXPECT_GE(at[i], 0) << wanted[i].toStdString() << "\n" << all;

  // The service saw one lesson: started, checked, ended by the teacher, its IM ended.
  const Json::Value starts = service.Requests("/course/external/online/start");
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(Field(starts[0], "parentId"), "2001");
  EXPECT_EQ(Field(starts[0], "type"), "balance");
  EXPECT_GE(service.Requests("/course/external/online/check").size(), 1u);
  const Json::Value ends = service.Requests("/course/external/online/end");
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(Field(ends[0], "endBy"), "0");
  EXPECT_EQ(Field(ends[0], "courseId"), Field(service.Requests("/course/external/online/check")[0], "courseId"));
  EXPECT_EQ(service.Requests("/im/external/im/end-im/").size(), 1u);
}

}  // namespace
