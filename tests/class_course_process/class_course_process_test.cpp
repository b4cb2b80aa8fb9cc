// The teacher's class courses from sign-in to exit, the program run as a child process
// against the service double and driven through its windows (class_course_child.cpp says
// what the child does): a course created through the wizard's four steps, left and
// resumed from the saved draft, created, found in the not-started list, its detail opened
// (lessons, students, expected income) and the course cancelled; then the orderly exit.
#include <gtest/gtest.h>

#include <cstdio>

#include <QDateTime>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimeZone>
#include <QUrl>

#include <json/json.h>

#include <memory>
#include <string>
#include <vector>

#include "testing/app/child_expect.h"
#include "testing/app/child_run.h"
#include "testing/app/child_trace.h"
#include "testing/service/launcher/service_launcher.h"

namespace {

// The program's time zone for this run: the schedule's weekdays are read in it.
const char kZone[] = "Asia/Shanghai";

Json::Value ParseJson(const std::string& text) {
  Json::Value value;
  Json::CharReaderBuilder builder;
  std::string errors;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  reader->parse(text.data(), text.data() + text.size(), &value, &errors);
  return value;
}

TEST(ClassCourseProcessTest, ACourseIsCreatedResumedFromItsDraftAndListedAsWaiting) {
  kmvtest::ServiceDoubleProcess service;
  std::string error;
  ASSERT_TRUE(service.Start(&error)) << error;
  QProcessEnvironment zone;
  zone.insert("TZ", kZone);
  // The demo teacher's chats, whose team names the course the chat link opens.
  zone.insert("KMV_NIM_SIM_DEMO", KMV_DEMO_IM_FIXTURE);
  const child_run::Outcome run = child_run::Run(service, QString(KMV_CLASS_COURSE_CHILD),
                                                QString(KMV_QM_FILE), zone, 480000);
  ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
  ASSERT_TRUE(run.finished) << child_run::Failure(run);
  EXPECT_EQ(run.status, QProcess::NormalExit) << child_run::CrashDumps(run.dataDir);
  EXPECT_EQ(run.code, 0);

  const QStringList& lines = run.trace;
  const QString title = QString::fromUtf8("周一三五围棋班");
  const QStringList wanted = {
      "login clicked",
      "signed_in class_courses clicked",
      "in_progress cards ",
      "base information filled next clicked",
      "times filled next clicked",
      "lesson names 5 first " + QString::fromUtf8("认识棋盘") + " last " + title + "05",
      "names next clicked",
      "preview shown left for demands",
      "back to class courses",
      "lists shown again create clicked",
      "draft resumed name " + title,
      "resumed preview lessons 5 first " + QString::fromUtf8("认识棋盘"),
      "create clicked",
      "creation confirmed",
      "course created waiting tab clicked",
      "waiting list shows " + title + " id ",
      "card pressed",
      "detail shown state ",
      "students clicked",
      "students rows 0",
      "students closed",
      "income shown 0元 details hidden",
      "cancel clicked",
      "cancel confirmed",
      "detail reloaded status 7 delete shown",
      "chats clicked",
      "team clicked",
      "course link clicked",
      "team course detail shown 880001 " + QString::fromUtf8("围棋启蒙班（周六上午）"),
      "user menu clicked",
      "logout clicked",
      "exit confirmed",
      "returned 0"};
  child_expect::StepsInOrder(lines, wanted);

  // Three sections saved, one per changed step, none again after the return; the last
  // carries the five lessons on Monday, Wednesday and Friday, one a day.
  std::vector<Json::Value> saves;
  for (const Json::Value& request : service.Requests("/class/external/course_plan/cache"))
    if (request["method"].asString() == "POST") saves.push_back(ParseJson(request["body"].asString()));
  ASSERT_EQ(saves.size(), 3u);
  const Json::Value lessons = saves.back()["coursePlanItemList"];
  ASSERT_EQ(lessons.size(), 5u);
  EXPECT_EQ(lessons[0]["title"].asString(), "认识棋盘");
  // Monday, Wednesday and Friday in turn from the start date, one lesson a day.
  QDate previous;
  for (Json::ArrayIndex i = 0; i < lessons.size(); ++i) {
    const QDate day = QDateTime::fromSecsSinceEpoch(lessons[i]["gmtBegin"].asInt64(),
                                                    QTimeZone(kZone)).date();
    const int weekday = day.dayOfWeek();
    EXPECT_TRUE(weekday == 1 || weekday == 3 || weekday == 5) << i << " " << weekday;
    if (i > 0) {
      const int gap = previous.dayOfWeek() == 5 ? 3 : 2;
      EXPECT_EQ(previous.daysTo(day), gap) << i;
    }
    previous = day;
  }
  EXPECT_EQ(saves.front()["title"].asString(), title.toStdString());
  EXPECT_EQ(saves.front()["countTotal"].asInt(), 5);

  // The detail showed the five lessons, the first as renamed.
  const QStringList detail = lines.filter("detail shown state ");
  ASSERT_EQ(detail.size(), 1);
  EXPECT_TRUE(detail[0].endsWith(" lessons 5 first " + QString::fromUtf8("认识棋盘")))
      << detail[0].toStdString();

  // One course made, from the draft, the one the waiting list showed.
  const Json::Value creates = service.Requests("/class/external/course_plan");
  size_t posts = 0;
  for (const Json::Value& request : creates) posts += request["method"].asString() == "POST";
  EXPECT_EQ(posts, 1u);
  const Json::Value world = ParseJson(service.Fetch("GET", "/__test/class_course").body);
  const QStringList shown = lines.filter("waiting list shows ");
  ASSERT_EQ(shown.size(), 1);
  const unsigned madeId = shown[0].section(' ', -1).toUInt();
  bool found = false;
  for (const Json::Value& course : world["courses"]) {
    if (course["courseId"].asUInt() != madeId) continue;
    found = true;
    EXPECT_EQ(course["title"].asString(), title.toStdString());
    EXPECT_EQ(course["lessons"].asInt(), 5);
    EXPECT_EQ(course["status"].asInt(), 7) << "cancelled";
  }
  EXPECT_TRUE(found) << madeId;
  // Its students were asked for, and one cancel went out for it.
  const std::string id = std::to_string(madeId);
  EXPECT_GE(service.Requests("/class/external/course_plan/intent_list/" + id).size(), 1u);
  const Json::Value cancels = service.Requests("/class/external/course_plan/" + id + "/status/7");
  ASSERT_EQ(cancels.size(), 1u);
  EXPECT_EQ(cancels[0]["method"].asString(), "PUT");
  EXPECT_TRUE(service.Requests("/class/external/course_plan/" + id + "/status/4").empty());

  // The exit ran its steps in order.
  child_expect::OrderlyExit(run.dataDir);
}

// A hostile service: 30 courses in progress for a page of ten, each titled with markup
// that names /dev/zero and asks for bold. The page shows ten cards whose titles read as
// written, and the UI thread is never held long (the whole reply laid out took minutes).
TEST(ClassCourseProcessTest, AHostileCourseListShowsOnePageOfPlainTitles) {
  kmvtest::ServiceDoubleProcess service;
  std::string error;
  ASSERT_TRUE(service.Start(&error)) << error;
  const std::string title = "<img src='/dev/zero'><b>粗体</b>";
  Json::Value reply;
  reply["code"] = 0;
  reply["msg"] = "";
  Json::Value& courses = reply["data"]["data"];
  for (int i = 0; i < 30; ++i) {
    Json::Value course;
    course["courseId"] = 900000 + i;
    course["status"] = 5;
    course["title"] = title;
    course["courseItem"]["title"] = title;
    courses.append(course);
  }
  ASSERT_EQ(service.Fetch("POST", "/__test/fault?path=/class/external/course_plan/list&kind=body",
                          Json::FastWriter().write(reply)).status,
            200);
  QProcessEnvironment env;
  env.insert("TZ", kZone);
  env.insert("KMV_CLASS_COURSE_SCENARIO", "hostile");
  const child_run::Outcome run = child_run::Run(service, QString(KMV_CLASS_COURSE_CHILD),
                                                QString(KMV_QM_FILE), env, 480000);
  ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
  ASSERT_TRUE(run.finished) << child_run::Failure(run);
  EXPECT_EQ(run.code, 0);
  const std::string all = run.trace.join('\n').toStdString();
  EXPECT_FALSE(run.trace.join('\n').contains("failed ")) << all;
  const QStringList shown = run.trace.filter("hostile cards ");
  ASSERT_EQ(shown.size(), 1) << all;
  // "hostile cards N shown V plain titles P longest stall S ms title T"
  const QStringList words = shown[0].split(' ');
  ASSERT_GE(words.size(), 12) << all;
  EXPECT_EQ(words[2], "10") << "one page of courses";
  EXPECT_GT(words[4].toInt(), 0) << "cards in sight";
  EXPECT_EQ(words[7], words[4]) << "every title shown as plain text";
  EXPECT_LT(words[10].toLongLong(), 5000) << "the UI thread's longest stall, ms";
  std::printf("hostile page figures: %s courses kept, longest UI stall %s ms\n",
              words[2].toUtf8().constData(), words[10].toUtf8().constData());
  EXPECT_EQ(shown[0].section(" ms title ", 1), QString::fromStdString(title));
}

}  // namespace
