// A whole one-to-one Go lesson over the IM real-time session with the simulated student, the
// program run as a child process against the service double (im_lesson_child.cpp says what the
// child does): the lesson runs two minutes past the moves with the student there and nobody is
// declared lost; the student is then lost for 20 s, recovers from the whiteboard files the
// teacher's client recorded on this channel, and the teacher ends the lesson.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QUrl>

#include <json/json.h>

#include <vector>

#include "support/test_env.h"
#include "testing/app/child_expect.h"
#include "testing/app/child_run.h"
#include "tests/lesson_process/lesson_child_run.h"

namespace {

QString Field(const Json::Value& request, const char* name) {
  return QUrl::fromPercentEncoding(QByteArray::fromStdString(request["fields"][name].asString()));
}

TEST(ImLessonProcessTest, AGoLessonOverTheImSessionOutlastsTwoMinutesRecoversAndEnds) {
  kmvtest::ServiceDoubleProcess service;
  std::string error;
  ASSERT_TRUE(service.Start(&error)) << error;
  const child_run::Outcome run = RunLessonChild(service, QString(KMV_IM_LESSON_CHILD));
  ASSERT_EQ(child_run::Failure(run), "");

  const QStringList& lines = run.trace;
  const std::string all = lines.join('\n').toStdString();
  EXPECT_FALSE(lines.join('\n').contains("refused")) << all;
  EXPECT_FALSE(lines.join('\n').contains("differ")) << all;
  const QStringList wanted = {
      "login clicked",
      "signed_in main_window",
      "im session ",
      "lesson opened",
      "start pressed peer_version 14",
      "lesson started course",
      "boards game log_vs_student equal window_vs_student equal moves 20 student_moves 20",
      // Two minutes with the student there: no side lost, no countdown run out.
      "present 120 s peer_losses 0 own_losses 0 timeouts 0",
      "student dropped",
      "teacher saw student lost",
      "student back",
      "boards after_recovery log_vs_student equal window_vs_student equal moves 22 "
      "student_moves 22",
      "final_board ",
      "end requested",
      "lesson window closed student_saw_end 1",
      // The loss was the student's alone, once; the IM session cannot show the own side.
      "watch peer_losses 1 own_losses 0 timeouts 0",
      "logout popup",
      "returned 0"};
  child_expect::StepsInOrder(lines, wanted);

  // The lesson was started, checked and ended by the teacher.
  ASSERT_EQ(service.Requests("/course/external/online/start").size(), 1u);
  const Json::Value ends = service.Requests("/course/external/online/end");
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(Field(ends[0], "endBy"), "0");
  EXPECT_GE(service.Requests("/course/external/online/check").size(), 1u);
}

}  // namespace
