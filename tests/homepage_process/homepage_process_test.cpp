// The demo lesson and what follows it, the program run as a child process against the
// service double: the student's call is accepted, the lesson played and ended by the
// student; the evaluation window opens for that lesson and the teacher rates the student;
// the teacher opens the homepage from the user menu, where the rating stands first among
// the evaluations, refreshes it, opens the full evaluation list from the ratings card, and
// takes two demands on the demand page, the service's answers held back by the double so
// that a take's answer and a reload of the list arrive in both orders. Every step of the teacher is a click or a key on the
// program's widgets (demo_call_main.cpp in testing/student says what the child does).
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QUrl>

#include <json/json.h>

#include <string>
#include <vector>

#include "testing/app/child_expect.h"
#include "testing/app/child_run.h"

namespace {

using child_expect::StepsInOrder;

Json::Value ParseJson(const std::string& text) {
  Json::Value value;
  Json::Reader().parse(text, value);
  return value;
}

std::string Field(const Json::Value& request, const char* name) {
  return QUrl::fromPercentEncoding(QByteArray::fromStdString(request["fields"][name].asString()))
      .toStdString();
}

// One run of the demo with the teacher's part played by KMV_DEMO_AUTOPLAY=autoplay.
QStringList RunDemo(kmvtest::ServiceDoubleProcess& service, const QString& autoplay,
                    const QString& demandPicture) {
  child_run::Options options;
  options.env.insert("KMV_DEMO_AUTOPLAY", autoplay);
  options.env.insert("KMV_DEMO_DEMANDS_SCREENSHOT", demandPicture);
  options.timeoutMs = 540000;
  options.prepare = [](const QString& folder, QProcessEnvironment*) {
    return program_deployment::DeploySounds(folder, QString(KMV_AUDIO_DIR));
  };
  const child_run::Outcome run =
      child_run::Run(service, QString(KMV_DEMO_CALL), QString(KMV_QM_FILE), options);
  EXPECT_EQ(child_run::Failure(run), "");
  return run.trace;
}

class HomepageProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(service_.Start(&error)) << error;
  }
  kmvtest::ServiceDoubleProcess service_;
};

TEST_F(HomepageProcessTest, TheDemoLessonIsRatedAndTheRatingLeadsTheHomepageEvaluations) {
  // The lesson's end asks for the teacher's evaluation.
  ASSERT_EQ(service_.Fetch("POST", "/__test/lesson?action=appraise&value=1").status, 200);
  const QString picture = testenv::MakeTempDir("pictures") + "demand_page.png";
  const QStringList trace = RunDemo(service_, "homepage", picture);
  const QString rating = QStringLiteral("进步很快，继续加油");
  StepsInOrder(trace, {"login clicked", "signed_in main_window", "accept clicked",
                       "lesson window opened", "start pressed", "lesson started course",
                       "lesson window closed", "evaluation window shown student ",
                       "evaluation score 4 comment " + rating, "evaluation window closed",
                       "homepage chosen",
                       "homepage shown teacher 王老师 evaluations 全部(27) first " + rating,
                       "homepage refresh clicked",
                       "homepage shown teacher 王老师 evaluations 全部(27) first " + rating,
                       "evaluations more clicked", "evaluations page rows 20 first " + rating,
                       "demands chosen", "demand grab clicked ", "demands refreshed",
                       "demand taken ", "demands refreshed list held", "demand grab clicked ",
                       "demand taken ", "screenshot demand page saved", "logout popup",
                       "returned 0"});

  // The rating reached the service for the lesson that ended.
  const Json::Value ends = service_.Requests("/course/external/online/end");
  ASSERT_EQ(ends.size(), 1u);
  const Json::Value feedback =
      service_.Requests("/rate/external/course-appraise/course-feedback");
  ASSERT_EQ(feedback.size(), 1u);
  EXPECT_EQ(Field(feedback[0], "courseId"), Field(ends[0], "courseId"));
  EXPECT_EQ(Field(feedback[0], "score"), "4");
  EXPECT_EQ(Field(feedback[0], "comment"), rating.toStdString());

  // The homepage asked for the signed-in teacher: once on opening, once on the refresh.
  const Json::Value details =
      service_.Requests("/member/external/teacher/teachers/detail-view");
  ASSERT_EQ(details.size(), 2u);
  for (const Json::Value& request : details) EXPECT_EQ(Field(request, "teacherId"), "4294967297");
  const Json::Value lists = service_.Requests("/rate/external/course-appraise");
  ASSERT_GE(lists.size(), 3u) << "two ratings reloads and the full list's first page";
  EXPECT_EQ(Field(lists[lists.size() - 1], "pageSize"), "20");
  EXPECT_EQ(Field(lists[lists.size() - 1], "teacherId"), "4294967297");

  // Two demands taken, those whose buttons were pressed, once each: the answers came in
  // both orders (the list that counts the take before the pick's answer, then the pick's
  // answer before a list answered earlier), and each tile counts the take once and shows
  // it, disabled.
  const Json::Value picks = service_.Requests("/demand/external/demand/pick");
  ASSERT_EQ(picks.size(), 2u);
  const QStringList taken = trace.filter("demand taken ");
  ASSERT_EQ(taken.size(), 2);
  const Json::Value demands =
      ParseJson(service_.Fetch("GET", "/__test/demands").body)["demands"];
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(taken[i].toStdString());
    const QStringList words = taken[i].split(' ');
    ASSERT_GE(words.size(), 8);
    EXPECT_EQ(Field(picks[i], "demandId"), words[2].toStdString());
    Json::Value atService;
    for (const Json::Value& d : demands)
      if (std::to_string(d["id"].asInt64()) == words[2].toStdString()) atService = d;
    ASSERT_TRUE(atService.isObject());
    EXPECT_TRUE(atService["isPicked"].asBool());
    EXPECT_EQ(words[4].toInt(), atService["pickCount"].asInt()) << "the take counted once";
    EXPECT_EQ(words[7], "disabled");
  }
  EXPECT_EQ(taken[1].split(' ')[6], QStringLiteral("已抢单"));
  EXPECT_TRUE(QFileInfo(picture).size() > 0);
  // Kept for a person to look at.
  QFile::remove("/tmp/kmv_demand_page_after_take.png");
  QFile::copy(picture, "/tmp/kmv_demand_page_after_take.png");
}

}  // namespace
