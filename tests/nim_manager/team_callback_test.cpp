// Team notifications and system messages from the stand-in through the team callbacks:
// the log lines in order, the team lookup, and the team manager's observers.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "common/log.h"
#include "nim/manager/team_callback.h"
#include "nim/manager/team_manager.h"
#include "base/utf_util.h"
#include "support/test_env.h"
#include "team_test_util.h"

namespace {

using nim_comp::TeamCallback;
using nim_comp::TeamManager;
using nimtest::Results;
using nimtest::Sim;
using teamtest::TeamManagerTest;

// Holds copies of what one observer call delivered, so a test can inspect them after the callback
// has returned.
struct Notification {
  nim::TeamEvent event;
  std::string tid;
  nim::TeamInfo info;
};

class TeamCallbackTest : public TeamManagerTest {
 protected:
  void SetUp() override {
    // The base fixture goes first; the log and the callbacks are then set on top of what it
    // prepared.
    TeamManagerTest::SetUp();
    log_path_ = testenv::MakeTempDir(QStringLiteral("teamlog")).toStdString() + "log.txt";
    LogCommon::Instance()->GetWriter()->SetPath(::UTF8ToUTF16(log_path_));
    // The lowest threshold used here keeps level filtering from hiding lines the tests search for.
    LogCommon::Instance()->GetWriter()->SetMinLevel(0);
    NimTeam::RegTeamEventCb(&TeamCallback::OnTeamEventCallback);
    NimSysMsg::RegSysmsgCb(&TeamCallback::OnReceiveSysmsgCallback);
    // Registration returns a closure that unregisters the observer, and Keep takes it. The
    // observer captures this, so it must not be called once the fixture is gone.
    Keep(TeamManager::GetInstance()->RegTeamNotificationCb(
        [this](const nim::TeamEvent& e, const std::string& tid, const nim::TeamInfo& info) {
          notifications_.Add({e, tid, info});
        }));
    // Discards calls recorded during set-up, so that a test counts only its own.
    Sim::TakeCalls();
  }
  void TearDown() override {
    // The base is torn down while the log path still points at this test's file; only then is the
    // writer moved off it.
    TeamManagerTest::TearDown();
    LogCommon::Instance()->GetWriter()->SetPath(L"");
  }

  // Reads the whole file anew on each call. Binary mode keeps the \r\n line ends, which one test
  // searches for.
  std::string Log() const {
    std::ifstream in(log_path_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string log_path_;
  Results<Notification> notifications_;
};

TEST_F(TeamCallbackTest, AnEventIsLoggedLookedUpAndHandedToTheManager) {
  // The stored team and the event carry different names on purpose, so the checks below can tell
  // which record came from where.
  PutTeam(R"({"tid":"c1","name":"围棋班"})", R"([{"accid":"teacher1"}])");
  // The code comes first and the notification id second: 200 and 3 here, logged as notify_id=3
  // code=200.
  ASSERT_TRUE(Notify(200, 3, "c1", R"({"data":{"team_info":{"tid":"c1","name":"新名"}}})"));
  ASSERT_TRUE(notifications_.WaitFor(1));
  EXPECT_TRUE(notifications_.AllOnUiHelper());
  const Notification n = notifications_.at(0);
  EXPECT_EQ(n.tid, "c1");
  EXPECT_EQ(n.event.notification_id, 3);
  EXPECT_EQ(n.event.team_info.GetName(), "新名");  // the event's own record
  EXPECT_EQ(n.info.GetName(), "围棋班");            // the lookup's answer
  const std::string log = Log();
  const size_t arrived = log.find("OnTeamEventCallback: notify_id=3 code=200 tid=c1");
  const size_t handed = log.find("TeamEvent: notify_id=3 tid=c1 code=200");
  // Both positions must be found before they are compared, since npos is the largest size_t and
  // would distort the order check.
  ASSERT_NE(arrived, std::string::npos) << log;
  ASSERT_NE(handed, std::string::npos) << log;
  EXPECT_LT(arrived, handed);
}

// Without a team id the lookup is refused: one line, no observer.
TEST_F(TeamCallbackTest, AnEventWithoutTeamIdIsOnlyLogged) {
  ASSERT_TRUE(Notify(-408, -2, "", R"({"data":{}})"));
  // There is no result to wait for, so the queues are drained instead. The second pass gives work
  // posted during the first a chance to run.
  Sim::Drain();
  Sim::Drain();
  EXPECT_EQ(notifications_.size(), 0u);
  const std::string log = Log();
  // The line end belongs to the searched text: without it, "tid=" would also match a line with a
  // team id.
  EXPECT_NE(log.find("OnTeamEventCallback: notify_id=-2 code=-408 tid=\r\n"), std::string::npos)
      << log;
  EXPECT_EQ(log.find("TeamEvent: notify_id="), std::string::npos) << log;
  EXPECT_EQ(Count("nim_team_query_team_info_async"), 0);
}

// A lookup that knows nothing still completes the event, with an empty record; two
// events of one team get one lookup each, with their own event.
TEST_F(TeamCallbackTest, EveryEventGetsItsOwnLookup) {
  ASSERT_TRUE(Notify(200, 2, "c404", R"({"data":{"id":"s1"}})"));
  ASSERT_TRUE(Notify(200, 5, "c404", R"({"data":{"id":"s2"}})"));
  ASSERT_TRUE(notifications_.WaitFor(2));
  // The two events differ in their account, so a mix-up or a swapped order between the lookups
  // would show here.
  EXPECT_EQ(notifications_.at(0).event.account_ids, (std::list<std::string>{"s1"}));
  EXPECT_EQ(notifications_.at(1).event.account_ids, (std::list<std::string>{"s2"}));
  EXPECT_EQ(notifications_.at(0).tid, "c404");
  EXPECT_TRUE(notifications_.at(0).info.ToJsonValue().isNull());
  EXPECT_EQ(Count("nim_team_query_team_info_async"), 2);
}

TEST_F(TeamCallbackTest, SystemMessagesAreLoggedAndHandedToTheManager) {
  Results<nim::SysMessage> messages;
  Keep(TeamManager::GetInstance()->RegReceiveSysmsgCb(
      [&](const nim::SysMessage& m) { messages.Add(m); }));
  ASSERT_TRUE(Sim::ReceiveSysmsg(R"({"msg":"申请入群","attach":"{\"tid\":\"c1\"}","type":0})"));
  // These two bytes are not valid UTF-8. The observer still gets them as they came, while the log
  // line below shows an empty content and keeps the attachment.
  ASSERT_TRUE(Sim::ReceiveSysmsg("{\"msg\":\"bad \xff\xfe\",\"attach\":\"a\"}"));
  ASSERT_TRUE(messages.WaitFor(2));
  EXPECT_TRUE(messages.AllOnUiHelper());
  EXPECT_EQ(messages.at(0).content_, "申请入群");
  EXPECT_EQ(messages.at(1).content_, "bad \xff\xfe");  // passed on unchanged
  const std::string log = Log();
  EXPECT_NE(log.find("OnReceiveSysmsgCallback: content: 申请入群 - attach : {\"tid\":\"c1\"}"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("OnReceiveSysmsgCallback: content:  - attach : a"), std::string::npos) << log;
}

}  // namespace
