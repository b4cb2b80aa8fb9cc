// A student's call to the teacher, the program run as a child process against the service
// double, from the sign-in to the exit: the ring, the call window, and then the teacher's
// answer: accepted (the lesson window opens, both sides move, the student ends the lesson,
// the missed-call notice stays empty), refused, or left to its 60 s time-out (the child
// moves its replaceable clock). Each run leaves the service's actions and analytics
// reports, the missed-call count and the call's log file that its outcome gives.
// (demo_call_main.cpp in testing/student says what the child does.)
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include <json/json.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "testing/app/child_expect.h"
#include "testing/app/child_run.h"

namespace {

std::string Field(const Json::Value& request, const char* name) {
  return QUrl::fromPercentEncoding(QByteArray::fromStdString(request["fields"][name].asString()))
      .toStdString();
}

// The call analytics the double received ("Im"/"ImFail" reports), content -> count.
std::map<std::string, int> CallEvents(const kmvtest::ServiceDoubleProcess& service) {
  std::map<std::string, int> events;
  for (const Json::Value& report : service.Requests("/member/external/log/upload")) {
    const std::string type = Field(report, "type");
    if (type == "Im" || type == "ImFail")
      ++events[type + " " + Field(report, "content") + " " + Field(report, "source")];
  }
  return events;
}

// The action words reported for IM call 9001, sorted: the requests of one step are
// sent at once and may arrive in any order.
std::vector<std::string> Actions(const kmvtest::ServiceDoubleProcess& service) {
  std::vector<std::string> actions;
  for (const Json::Value& request : service.Requests("/v3/common/action-im/9001"))
    actions.push_back(Field(request, "action") + " " + Field(request, "flag"));
  std::sort(actions.begin(), actions.end());
  return actions;
}

struct ChildRun {
  QStringList trace;
  QString dataDir;
  QString screenshot;  // the picture the child was asked to take
};

// How many colours a picture holds, counted up to `enough`: a black screen has one.
int Colours(const QImage& picture, int enough) {
  std::set<QRgb> seen;
  for (int y = 0; y < picture.height() && static_cast<int>(seen.size()) < enough; y += 3)
    for (int x = 0; x < picture.width() && static_cast<int>(seen.size()) < enough; x += 3)
      seen.insert(picture.pixel(x, y));
  return static_cast<int>(seen.size());
}

// One run of the child with the teacher's answer `autoplay`.
ChildRun RunChild(kmvtest::ServiceDoubleProcess& service, const QString& autoplay) {
  ChildRun run;
  child_run::Options options;
  options.env.insert("KMV_DEMO_AUTOPLAY", autoplay);
  options.timeoutMs = 540000;
  options.prepare = [&run](const QString& folder, QProcessEnvironment* env) {
    run.screenshot = folder + "screen.png";
    env->insert("KMV_DEMO_SCREENSHOT", run.screenshot);
    return program_deployment::DeploySounds(folder, QString(KMV_AUDIO_DIR));
  };
  const child_run::Outcome outcome =
      child_run::Run(service, QString(KMV_DEMO_CALL), QString(KMV_QM_FILE), options);
  EXPECT_EQ(child_run::Failure(outcome), "");
  run.dataDir = outcome.dataDir;
  run.trace = outcome.trace;
  return run;
}

class CallProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(service_.Start(&error)) << error;
  }
  // What every run shares: the sign-in, the student's call, the ring before the window.
  static QStringList Opening() {
    return {"login clicked", "signed_in main_window", "student calling demo-call-room",
            "ring open voip_ring.wav", "ring play", "call window shown"};
  }
  // The call's log file, as the child saw it at its first "call_log" line: named after the
  // call (im id, service, time, teacher) in the lesson log folder, and written to.
  static void ExpectCallLog(const ChildRun& run) {
    for (const QString& line : run.trace) {
      if (!line.startsWith("call_log ")) continue;
      const QRegularExpressionMatch match =
          QRegularExpression("/Kalmorvend_tea/class_online_log/9001_Agora_\\d+_4294967297_call"
                             "\\.log bytes (\\d+)$")
              .match(line);
      ASSERT_TRUE(match.hasMatch()) << line.toStdString();
      EXPECT_GT(match.captured(1).toLongLong(), 0) << line.toStdString();
      return;
    }
    ADD_FAILURE() << "no call_log line";
  }

  kmvtest::ServiceDoubleProcess service_;
};

TEST_F(CallProcessTest, AnAcceptedCallBecomesALessonAndLeavesNoMissedCall) {
  const ChildRun run = RunChild(service_, "accept");
  // The teacher's steps and the student's run side by side: each in its own order.
  child_expect::StepsInOrder(
      run.trace,
      Opening() + QStringList{"accept clicked", "lesson window opened", "call_log ",
                              "start pressed peer_version 14", "lesson started course",
                              "lesson window closed missed_calls 0", "logout popup", "returned 0"});
  child_expect::StepsInOrder(
      run.trace, {"accept clicked", "student accepted", "student lesson joined 1", "start pressed",
                  "student moves done 10", "student lesson ended 1", "lesson window closed"});
  // Both sides saw the same Go game, moves both ways.
  child_expect::StepsInOrder(
      run.trace, {"lesson started course", "boards log_vs_student equal", "lesson window closed"});
  EXPECT_EQ(Actions(service_), (std::vector<std::string>{"scholar_accept true"}));
  const Json::Value accepts = service_.Requests("/im/external/im/accept-im");
  ASSERT_EQ(accepts.size(), 1u);
  EXPECT_EQ(Field(accepts[0], "imId"), "9001");
  EXPECT_EQ(Field(accepts[0], "peerId"), "2001");
  EXPECT_EQ(CallEvents(service_), (std::map<std::string, int>{{"Im TeaImAccept Agora", 1},
                                                              {"Im StuImAccepted Agora", 1}}));
  const Json::Value ends = service_.Requests("/course/external/online/end");
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(Field(ends[0], "endBy"), "1") << "the student ended it";
  ExpectCallLog(run);
  // The demo's picture is of the lesson, taken once half the moves are played: ten stones.
  child_expect::StepsInOrder(
      run.trace,
      {"lesson started course", "screenshot mid_lesson stones 10 saved", "lesson window closed"});
  EXPECT_TRUE(run.trace.filter("screenshot ").size() == 1) << run.trace.join('\n').toStdString();
  EXPECT_GE(Colours(QImage(run.screenshot), 16), 16) << run.screenshot.toStdString();
}

TEST_F(CallProcessTest, ARefusedCallIsOneMissedCall) {
  const ChildRun run = RunChild(service_, "refuse");
  child_expect::StepsInOrder(
      run.trace,
      Opening() + QStringList{"refuse clicked", "student call refused",
                              "call window closed missed_calls 1", "logout popup", "returned 0"});
  EXPECT_EQ(Actions(service_),
            (std::vector<std::string>{"scholar_cancel false", "scholar_decline false"}));
  const Json::Value rejects = service_.Requests("/im/external/im/reject-im");
  ASSERT_EQ(rejects.size(), 1u);
  EXPECT_EQ(Field(rejects[0], "type"), "3");
  EXPECT_TRUE(service_.Requests("/im/external/im/accept-im").empty());
  EXPECT_EQ(CallEvents(service_), (std::map<std::string, int>{{"Im TeaImReject Agora", 1},
                                                              {"Im TeaImMiss Agora", 1}}));
  EXPECT_FALSE(run.trace.join('\n').contains("lesson window opened"));
  ExpectCallLog(run);
  // No lesson to picture: the last screen before the log-out is kept.
  child_expect::StepsInOrder(
      run.trace, {"call window closed", "screenshot last_screen saved", "logout popup"});
  EXPECT_GE(Colours(QImage(run.screenshot), 16), 16) << run.screenshot.toStdString();
}

TEST_F(CallProcessTest, AnUnansweredCallTimesOutIntoOneMissedCall) {
  const ChildRun run = RunChild(service_, "timeout");
  child_expect::StepsInOrder(
      run.trace, Opening() + QStringList{"clock moved 60s", "call window closed missed_calls 1",
                                         "logout popup", "returned 0"});
  EXPECT_EQ(Actions(service_),
            (std::vector<std::string>{"scholar_decline false", "scholar_wait_timeout false"}));
  EXPECT_TRUE(service_.Requests("/im/external/im/accept-im").empty());
  EXPECT_TRUE(service_.Requests("/im/external/im/reject-im").empty());
  EXPECT_EQ(CallEvents(service_), (std::map<std::string, int>{{"Im TeaImMiss Agora", 1}}));
  EXPECT_FALSE(run.trace.join('\n').contains("lesson window opened"));
  ExpectCallLog(run);
}

}  // namespace
