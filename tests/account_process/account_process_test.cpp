// The teacher's account and my-students pages from sign-in to exit, the program run as a
// child process against the service double and driven through its windows
// (account_child.cpp says what the child does): the balance and the bills paged once with
// the wheel, the get-cash notice opened and closed; the students in pages, the searches, a remark name kept after a refresh,
// a call from a student's tile; from the chats, a student's detail popup through the
// session menu and a group's class course entered from its session menu; and the orderly
// exit.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QUrl>

#include <json/json.h>

#include "testing/app/child_expect.h"
#include "testing/app/child_run.h"
#include "testing/app/child_trace.h"
#include "testing/app/program_deployment.h"
#include "testing/service/launcher/service_launcher.h"

namespace {


QString Field(const Json::Value& request, const char* name) {
  return QUrl::fromPercentEncoding(QByteArray::fromStdString(request["fields"][name].asString()));
}

TEST(AccountProcessTest, AccountAndMyStudentsFromSignInToExit) {
  kmvtest::ServiceDoubleProcess service;
  std::string error;
  ASSERT_TRUE(service.Start(&error)) << error;
  // The demo teacher's chats and groups, which the IM stand-in loads at the IM login.
  const child_run::Outcome run = child_run::Run(
      service, QString(KMV_ACCOUNT_CHILD), QString(KMV_QM_FILE),
      program_deployment::ImWorldEnvironment(QString(KMV_DEMO_IM_FIXTURE)), 480000);
  ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
  ASSERT_TRUE(run.finished) << child_run::Failure(run);
  EXPECT_EQ(run.status, QProcess::NormalExit) << child_run::CrashDumps(run.dataDir);
  EXPECT_EQ(run.code, 0);

  const QStringList& lines = run.trace;
  const QStringList wanted = {
      "login clicked",           "signed_in account clicked",
      "account balance 1234.50 total 86500.00 bills 10",
      "bills 20",                "cash notice shown",
      "cash notice closed my_students clicked",
      "trial tip closed",        "cards below header ",     "students 20",
      "students 40",             "search name found 2001",
      "remark clicked",          "remark typed 小棋迷",
      "remark shown",            "remark after refresh 小棋迷",
      "search remark found 2003", "call clicked",
      "normal lesson chosen",    "call window open",
      "call window closed chats clicked",
      "student session right-clicked", "student detail chosen",
      "student popup kmvstu2001 林小雨",
      "student popup closed my_students clicked",
      "groups clicked",          "group message clicked",
      "group course detail chosen",
      "course detail 880001 enter clicked",
      "classroom open close clicked", "classroom leave confirmed",
      "classroom closed",        "user menu clicked",
      "logout clicked",          "exit confirmed",
      "returned 0"};
  child_expect::StepsInOrder(lines, wanted);

  // The first row of cards stands clear of the page's header, as far as the rows stand
  // apart, with every star badge whole.
  QString cardsLine;
  for (const QString& line : lines)
    if (line.startsWith("cards below header ")) cardsLine = line;
  const QRegularExpressionMatch cards =
      QRegularExpression("^cards below header (-?\\d+) rows apart (-?\\d+) stars (.*)$")
          .match(cardsLine);
  ASSERT_TRUE(cards.hasMatch()) << lines.join('\n').toStdString();
  EXPECT_GT(cards.captured(1).toInt(), 0) << cards.captured(0).toStdString();
  EXPECT_EQ(cards.captured(1).toInt(), cards.captured(2).toInt()) << cards.captured(0).toStdString();
  EXPECT_EQ(cards.captured(3).toStdString(), "in");

  // The balance was asked for; the bills came in two pages of ten, one request each, and
  // none past them.
  EXPECT_GE(service.Requests("/trade/external/account/tea-balance").size(), 1u);
  const Json::Value bills = service.Requests("/trade/external/bill/query");
  ASSERT_EQ(bills.size(), 2u);
  for (Json::ArrayIndex i = 0; i < bills.size(); ++i) {
    EXPECT_EQ(Field(bills[i], "offset"), QString::number(10 * i));
    EXPECT_EQ(Field(bills[i], "limit"), "10");
  }

  // One remark change reached the service; the call was a normal lesson from the tile.
  const Json::Value remarks = service.Requests("/im/external/tea-stu/remark-name");
  ASSERT_EQ(remarks.size(), 1u);
  EXPECT_EQ(Field(remarks[0], "peerId"), "2003");
  EXPECT_EQ(Field(remarks[0], "remarkName"), QString::fromUtf8("小棋迷"));
  const Json::Value prepares = service.Requests("/im/external/im/prepare-im");
  ASSERT_EQ(prepares.size(), 1u);
  EXPECT_EQ(Field(prepares[0], "peerId"), "2013");
  EXPECT_EQ(Field(prepares[0], "launchFrom"), "pc_stu_item");
  EXPECT_TRUE(Field(prepares[0], "type").isEmpty());

  // The classroom was entered for the group's course.
  const Json::Value enters =
      service.Requests("/class/external/class_room/enter/course/" + std::to_string(880001));
  EXPECT_GE(enters.size(), 1u);

  // The exit ran its steps in order.
  child_expect::OrderlyExit(run.dataDir);
}

}  // namespace
