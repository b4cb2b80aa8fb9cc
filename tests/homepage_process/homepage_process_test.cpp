// The demo lesson and what follows it, the program run as a child process against the
// service double: the student's call is accepted, the lesson played and ended by the
// student; the evaluation window opens for that lesson and the teacher rates the student;
// the teacher opens the homepage from the user menu, where the rating stands first among
// the evaluations, refreshes it, opens the full evaluation list from the ratings card, and
// takes a demand on the demand page. Every step of the teacher is a click or a key on the
// program's widgets (demo_call_main.cpp in testing/student says what the child does).
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <QUrl>

#include <json/json.h>

#include <string>
#include <vector>

#include "testing/app/child_run.h"

namespace {

using child_trace::InOrder;

std::string Field(const Json::Value& request, const char* name) {
  return QUrl::fromPercentEncoding(QByteArray::fromStdString(request["fields"][name].asString()))
      .toStdString();
}

// One run of the demo with the teacher's part played by KMV_DEMO_AUTOPLAY=autoplay.
QStringList RunDemo(kmvtest::ServiceDoubleProcess& service, const QString& autoplay) {
  child_run::Options options;
  options.env.insert("KMV_DEMO_AUTOPLAY", autoplay);
  options.timeoutMs = 540000;
  options.prepare = [](const QString& folder, QProcessEnvironment*) {
    return program_deployment::DeploySounds(folder, QString(KMV_AUDIO_DIR));
  };
  const child_run::Outcome run =
      child_run::Run(service, QString(KMV_DEMO_CALL), QString(KMV_QM_FILE), options);
  EXPECT_EQ(child_run::Failure(run), "");
  return run.trace;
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

TEST_F(HomepageProcessTest, TheDemoLessonIsRatedAndTheRatingLeadsTheHomepageEvaluations) {
  // The lesson's end asks for the teacher's evaluation.
  ASSERT_EQ(service_.Fetch("POST", "/__test/lesson?action=appraise&value=1").status, 200);
  const QStringList trace = RunDemo(service_, "homepage");
  const QString rating = QStringLiteral("进步很快，继续加油");
  ExpectInOrder(trace, {"login clicked", "signed_in main_window", "accept clicked",
                        "lesson window opened", "start pressed", "lesson started course",
                        "lesson window closed", "evaluation window shown student ",
                        "evaluation score 4 comment " + rating, "evaluation window closed",
                        "homepage chosen",
                        "homepage shown teacher 王老师 evaluations 全部(27) first " + rating,
                        "homepage refresh clicked",
                        "homepage shown teacher 王老师 evaluations 全部(27) first " + rating,
                        "evaluations more clicked", "evaluations page rows 20 first " + rating,
                        "demands chosen", "demand grab clicked ", "demand taken ",
                        "logout popup", "returned 0"});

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

  // One demand taken, the one whose button was pressed.
  const Json::Value picks = service_.Requests("/demand/external/demand/pick");
  ASSERT_EQ(picks.size(), 1u);
  const QStringList taken = trace.filter("demand taken ");
  ASSERT_EQ(taken.size(), 1);
  EXPECT_EQ(Field(picks[0], "demandId"), taken[0].section(' ', 2).toStdString());
}

}  // namespace
