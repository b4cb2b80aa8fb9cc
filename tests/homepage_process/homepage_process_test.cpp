// The demo lesson and what the teacher finds on the homepage after it, the program run as
// a child process against the service double: the student's call is accepted, the lesson
// played and ended by the student; then the teacher opens the homepage from the user
// menu, refreshes it and opens the full evaluation list from the ratings card. Every step
// of the teacher is a click on the program's widgets (demo_call_main.cpp in
// testing/student says what the child does).
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <QUrl>

#include <json/json.h>

#include <string>
#include <vector>

#include "support/test_env.h"
#include "testing/app/child_trace.h"
#include "testing/app/program_deployment.h"
#include "testing/service/launcher/service_launcher.h"

namespace {

using child_trace::InOrder;
using child_trace::ReadLines;

std::string Field(const Json::Value& request, const char* name) {
  return QUrl::fromPercentEncoding(QByteArray::fromStdString(request["fields"][name].asString()))
      .toStdString();
}

// One run of the demo with the teacher's part played by KMV_DEMO_AUTOPLAY=autoplay.
QStringList RunDemo(kmvtest::ServiceDoubleProcess& service, const QString& autoplay) {
  QString deployError;
  const QString folder = testenv::MakeTempDir("program");
  const QString program = program_deployment::Deploy(folder, QString(KMV_DEMO_CALL),
                                                     QString(KMV_QM_FILE), service, &deployError);
  EXPECT_FALSE(program.isEmpty()) << deployError.toStdString();
  EXPECT_TRUE(program_deployment::DeploySounds(folder, QString(KMV_AUDIO_DIR)));
  if (program.isEmpty()) return {};
  const QString dataDir = testenv::MakeTempDir("child");
  EXPECT_TRUE(program_deployment::PrepareDataFolder(dataDir));
  const QString trace = dataDir + "trace.txt";
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  const QProcessEnvironment signIn = program_deployment::SignInEnvironment(service);
  for (const QString& key : signIn.keys()) env.insert(key, signIn.value(key));
  env.insert("XDG_DATA_HOME", dataDir);
  env.insert("KMV_APP_TRACE", trace);
  env.insert("KMV_DEMO_AUTOPLAY", autoplay);
  env.insert("QT_QPA_PLATFORM", "offscreen");
  QProcess child;
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(program, QStringList());
  EXPECT_TRUE(child.waitForStarted(10000));
  EXPECT_TRUE(child.waitForFinished(540000)) << ReadLines(trace).join('\n').toStdString();
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(child.exitCode(), 0);
  return ReadLines(trace);
}

void ExpectInOrder(const QStringList& trace, const QStringList& wanted, bool anywhere = false) {
  const std::string all = trace.join('\n').toStdString();
  EXPECT_FALSE(trace.join('\n').contains("failed ")) << all;
  const std::vector<int> at = InOrder(trace, wanted, anywhere);
  for (size_t i = 0; i < at.size(); ++i)
    EXPECT_GE(at[i], 0) << wanted[i].toStdString() << "\n" << all;
}

class HomepageProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(service_.Start(&error)) << error;
  }
  kmvtest::ServiceDoubleProcess service_;
};

TEST_F(HomepageProcessTest, AfterTheDemoLessonTheHomepageShowsTheTeacherAndTheEvaluations) {
  const QStringList trace = RunDemo(service_, "homepage");
  ExpectInOrder(trace, {"login clicked", "signed_in main_window", "accept clicked",
                        "lesson window opened", "start pressed", "lesson started course",
                        "lesson window closed", "homepage chosen",
                        "homepage shown teacher 王老师 evaluations 全部(26)",
                        "homepage refresh clicked", "homepage shown teacher 王老师",
                        "evaluations more clicked", "evaluations page rows 20",
                        "logout popup", "returned 0"});
  // The homepage asked for the signed-in teacher: once on opening, once on the refresh.
  const Json::Value details =
      service_.Requests("/member/external/teacher/teachers/detail-view");
  ASSERT_EQ(details.size(), 2u);
  for (const Json::Value& request : details) EXPECT_EQ(Field(request, "teacherId"), "4294967297");
  const Json::Value lists = service_.Requests("/rate/external/course-appraise");
  ASSERT_GE(lists.size(), 3u) << "two ratings reloads and the full list's first page";
  EXPECT_EQ(Field(lists[lists.size() - 1], "pageSize"), "20");
  EXPECT_EQ(Field(lists[lists.size() - 1], "teacherId"), "4294967297");
}

}  // namespace
