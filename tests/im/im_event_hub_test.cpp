/*
 * Exercises the hub that passes IM events from the model and services to registered observers.
 * Sets of callbacks are added to the one hub of the process, a Notify call then runs the matching
 * callback of each set in registration order, and the tests compare a log of what arrived. The
 * cases cover empty and partly filled sets, owners destroyed before the event, arguments changed
 * by an observer, and registration from inside a notification. The hub keeps its observers between
 * tests, so it is cleared before and after each one.
 */
#include "im/im_event_hub.h"

#include "base/weak_callback.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class ImEventHubTest : public ::testing::Test {
 protected:
  void SetUp() override { hub()->ClearForTest(); }
  // Several tests register callbacks that capture their locals by reference, so the hub must drop
  // them before a later test notifies.
  void TearDown() override { hub()->ClearForTest(); }
  static ImEventHub* hub() { return ImEventHub::GetInstance(); }
};

// A registrant that records what reaches it, by name.
struct Window : public nbase::SupportWeakCallback {
  explicit Window(std::string name, std::vector<std::string>* log) : name(std::move(name)), log(log) {}
  std::string name;
  std::vector<std::string>* log;

  // Fills two of the callbacks and leaves the rest empty, so the hub has to test a callback before
  // it calls it. Both are tied to this window's lifetime and do nothing once it is gone.
  SessionObserver Partial() {
    SessionObserver o;
    o.onRemoveSession = ToWeakCallback([this](std::string id) { log->push_back(name + ":remove " + id); });
    o.onSessionUnread = ToWeakCallback(
        [this](std::string id, int n) { log->push_back(name + ":unread " + id + "=" + std::to_string(n)); });
    return o;
  }
};

// With no observers each notification has to return quietly, also for empty lists, maps and
// default records.
TEST_F(ImEventHubTest, NothingRegisteredDoesNothing) {
  hub()->NotifyUnreadCount(3);
  hub()->NotifyAddMessages({});
  hub()->NotifySendMsgSuccess("s", "m", 1);
  hub()->NotifySendMsgFailed("s", "m", 408);
  hub()->NotifyCleanChatList("s");
  hub()->NotifyChatHistory("s", 2);
  hub()->NotifyClassDetailInfo("s", L"", 0);
  hub()->NotifySessionList({}, 0);
  hub()->NotifyTeamInfoUpdate({});
  hub()->NotifyRemoveSession("s");
  hub()->NotifyShowMessage("s", 0, false);
  hub()->NotifySelectSession(BaseSessionInfo());
  hub()->NotifyCheckExist("s");
  hub()->NotifySessionUnread("s", 1);
  hub()->NotifyReceiveMsg("s", L"x", 1);
  hub()->NotifySessionChange("s", true);
  hub()->NotifyTeamMembers("t", {});
  hub()->NotifyMyRelations({});
  SUCCEED();
}

TEST_F(ImEventHubTest, PartialSetsGetOnlyTheirEventsInRegistrationOrder) {
  std::vector<std::string> log;
  Window a("a", &log);
  Window b("b", &log);
  hub()->AddSessionObserver(a.Partial());
  SessionObserver selectOnly;
  // The callback belongs to b and captures the log directly, so this set reacts to selection
  // alone.
  selectOnly.onSelectSession = b.ToWeakCallback(
      [&log](BaseSessionInfo s) { log.push_back("b:select " + s.sessionId); });
  hub()->AddSessionObserver(selectOnly);
  hub()->AddSessionObserver(a.Partial());  // registered twice: called twice

  hub()->NotifyRemoveSession("s1");
  BaseSessionInfo s;
  s.sessionId = "s2";
  hub()->NotifySelectSession(s);
  hub()->NotifySessionUnread("s3", 4);
  hub()->NotifyShowMessage("s4", 1, false);  // nobody listens
  // The set of a is in the hub twice, so its two events show up twice each, while the set of b
  // between them adds nothing to those events.
  EXPECT_EQ(log, (std::vector<std::string>{"a:remove s1", "a:remove s1", "b:select s2",
                                           "a:unread s3=4", "a:unread s3=4"}));
}

TEST_F(ImEventHubTest, DroppedOwnerIsSkippedAndOthersStillCalled) {
  std::vector<std::string> log;
  auto gone = std::make_unique<Window>("gone", &log);
  Window kept("kept", &log);
  hub()->AddSessionObserver(gone->Partial());
  hub()->AddSessionObserver(kept.Partial());
  // The starting value is one that the notification below doesn't send: a callback that still ran
  // would leave 9 here.
  int unreadSeen = -1;
  hub()->AddUnreadObserver(gone->ToWeakCallback([&unreadSeen](int n) { unreadSeen = n; }));
  // Destroying the window doesn't unregister it. Its entries stay in the hub, and the weak
  // callbacks turn into no-ops.
  gone.reset();
  hub()->NotifyRemoveSession("s1");
  hub()->NotifyUnreadCount(9);
  EXPECT_EQ(log, std::vector<std::string>{"kept:remove s1"});
  EXPECT_EQ(unreadSeen, -1);
}

TEST_F(ImEventHubTest, EachObserverGetsItsOwnCopy) {
  std::vector<std::vector<std::string>> seen;
  TeamMemberObserver mutating;
  // Taking the ids by value lets this observer change its list; the next one must still see what
  // the caller passed.
  mutating.onTeamMembers = [&seen](std::string, std::vector<std::string> ids) {
    ids.push_back("added by the first");
    seen.push_back(ids);
  };
  TeamMemberObserver reading;
  reading.onTeamMembers = [&seen](std::string, std::vector<std::string> ids) { seen.push_back(ids); };
  hub()->AddTeamMemberObserver(mutating);
  hub()->AddTeamMemberObserver(reading);
  hub()->NotifyTeamMembers("t1", {"a"});
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1], std::vector<std::string>{"a"});
}

TEST_F(ImEventHubTest, ObserverRegisteredDuringANotificationWaitsForTheNext) {
  int late = 0;
  int early = 0;
  hub()->AddUnreadObserver([&](int) {
    ++early;
    // Adding to the list while the hub walks it would invalidate a plain iterator over a vector.
    // The condition registers a single late observer, so the counts below stay exact.
    if (early == 1) hub()->AddUnreadObserver([&](int) { ++late; });
  });
  hub()->NotifyUnreadCount(1);
  EXPECT_EQ(late, 0);
  hub()->NotifyUnreadCount(2);
  EXPECT_EQ(early, 2);
  // The late observer misses the first event and gets the second, while the early one gets both.
  EXPECT_EQ(late, 1);
}

}  // namespace
