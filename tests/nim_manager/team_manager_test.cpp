// The team manager against the stand-in: operations reaching the team-event observers,
// the online checks, the cache and its fetches, and the observer tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "nim/manager/team_manager.h"
#include "team_test_util.h"

namespace {

using nim_comp::TeamManager;
using nimtest::Results;
using nimtest::Sim;
using teamtest::TeamManagerTest;

// The manager is a single shared instance that outlives a test body, which is why the tests use
// team ids of their own.
TeamManager& M() { return *TeamManager::GetInstance(); }

TEST_F(TeamManagerTest, InviteDismissAndLeaveReachTheTeamEventObservers) {
  // teacher1 is the user the operations run as and owns the team, which decides the answers:
  // inviting and dismissing succeed, leaving does not.
  PutTeam(R"({"tid":"m1"})", R"([{"accid":"teacher1","type":1},{"accid":"s1"}])");
  Results<nim::TeamEvent> events;
  Keep(M().RegTeamEventCb([&](const nim::TeamEvent& e) { events.Add(e); }));

  M().Invite("m1", {"s2"}, "", "");
  M().Invite("m1", {}, "", "");  // refused by the wrapper: nobody hears of it
  M().Leave("m1", "");           // the owner may not leave
  M().Dismiss("m1", "");
  ASSERT_TRUE(events.WaitFor(3));
  // Three events have arrived by now. Draining lets an unwanted fourth, from the refused
  // invitation, show up before the exact count is checked.
  Sim::Drain();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_TRUE(events.AllOnUiHelper());
  // In call order: the invitation gives id 0, leaving gives 2 and dismissing gives 4. The refused
  // leave is still reported, with code 403, so observers have to look at the code.
  struct Expected {
    int notification_id;
    int code;
  } expected[] = {{0, 200}, {2, 403}, {4, 200}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(events.at(i).notification_id, expected[i].notification_id) << i;
    EXPECT_EQ(events.at(i).result_code, expected[i].code) << i;
    EXPECT_EQ(events.at(i).team_id, "m1") << i;
  }
  EXPECT_EQ(events.at(0).account_ids, (std::list<std::string>{"s2"}));
}

TEST_F(TeamManagerTest, MembersComeBackToTheCallersClosure) {
  PutTeam(R"({"tid":"m2"})", R"([{"accid":"teacher1","type":1},{"accid":"s1"}])");
  Results<int> counts;
  // The answer comes later, so the closure records the count in Results and the test waits for it.
  // The count and the list length have to agree, both 2 here.
  M().QueryTeamMembers(
      "m2",
      [&](const std::string& tid, int count, const std::list<nim::TeamMemberProperty>& list) {
        EXPECT_EQ(tid, "m2");
        EXPECT_EQ(list.size(), 2u);
        counts.Add(count);
      },
      "");
  ASSERT_TRUE(counts.WaitFor(1));
  EXPECT_EQ(counts.at(0), 2);
  EXPECT_TRUE(counts.AllOnUiHelper());
}

// Registering twice keeps two copies; an unregister closure removes its own copy, once;
// an observer may unregister another one during the walk.
TEST_F(TeamManagerTest, ObserverTablesKeepCopiesAndAllowUnregisteringDuringTheWalk) {
  int calls = 0;
  // One closure object is registered twice, so a table that recognised equal observers would show
  // 1 call instead of 2.
  const TeamManager::TeamEventCallback counter = [&](const nim::TeamEvent&) { ++calls; };
  auto first = M().RegTeamEventCb(counter);
  auto second = M().RegTeamEventCb(counter);
  // NotifyTeamEvent runs the observers before it returns, so a plain int can be read straight
  // after it.
  M().NotifyTeamEvent(nim::TeamEvent());
  EXPECT_EQ(calls, 2);
  first();
  first();  // a second run does nothing
  M().NotifyTeamEvent(nim::TeamEvent());
  // Only the second copy is left, so the count goes from 2 to 3. Had the repeated first() removed
  // that copy as well, it would have stayed at 2.
  EXPECT_EQ(calls, 3);
  second();
  M().NotifyTeamEvent(nim::TeamEvent());
  EXPECT_EQ(calls, 3);

  // Two observers that each remove the other: whichever the walk reaches first runs,
  // the other is skipped, now and later.
  std::vector<std::function<void()>> remove(2);
  // Records which observer ran. The walk order is left open, so the checks compare with ran[0] and
  // not with a fixed index.
  std::vector<int> ran;
  for (int i = 0; i < 2; ++i)
    remove[i] = M().RegTeamEventCb([&, i](const nim::TeamEvent&) {
      // i is captured by value because the loop changes it. remove is captured by reference, as
      // its second entry is filled only after the first observer exists.
      ran.push_back(i);
      remove[1 - i]();
    });
  M().NotifyTeamEvent(nim::TeamEvent());
  ASSERT_EQ(ran.size(), 1u);
  M().NotifyTeamEvent(nim::TeamEvent());
  // The survivor of the first walk runs again and the removed one stays silent, so the same index
  // stands twice.
  EXPECT_EQ(ran, (std::vector<int>{ran[0], ran[0]}));
  // One of these closures already ran during the walk. Calling both is fine because a second run
  // does nothing, and it leaves no observer holding references to this test's locals.
  remove[0]();
  remove[1]();
}

TEST_F(TeamManagerTest, OnlineChecksTellExistenceAndValidity) {
  PutTeam(R"({"tid":"v1","valid":1})", R"([{"accid":"teacher1"}])");
  PutTeam(R"({"tid":"v0","valid":0})", R"([{"accid":"teacher1"}])");
  // A failed query and a team without a record both read as not existing: v1 is stored and valid,
  // yet code 408 gives false for both answers.
  struct Case {
    const char* tid;
    int scripted;  // a scripted answer code, 0 for none
    bool exists;
    bool valid;
  } cases[] = {
      {"v1", 0, true, true},
      {"v0", 0, true, false},  // exists whatever "valid" holds
      {"v404", 0, false, false},
      {"v1", 408, false, false},
      {"v1", 200, false, false},  // success without a team record
  };
  for (const Case& c : cases) {
    Results<bool> exists;
    Results<std::pair<nim::TeamInfo, bool>> ex;
    // A scripted answer serves a single query, so it is armed again before the second one.
    if (c.scripted) Sim::FailNext("nim_team_query_team_info_online_async", c.scripted);
    M().QueryTeamInfoOnline(c.tid, [&](bool b) { exists.Add(b); });
    if (c.scripted) Sim::FailNext("nim_team_query_team_info_online_async", c.scripted);
    M().QueryTeamInfoOnlineEx(c.tid, [&](const nim::TeamInfo& info, bool valid) {
      ex.Add({info, valid});
    });
    ASSERT_TRUE(exists.WaitFor(1) && ex.WaitFor(1)) << c.tid;
    EXPECT_EQ(exists.at(0), c.exists) << c.tid << " " << c.scripted;
    EXPECT_EQ(ex.at(0).second, c.valid) << c.tid << " " << c.scripted;
    // When the lookup brings no record, the closure still runs and gets a team info with an empty
    // id.
    EXPECT_EQ(ex.at(0).first.GetTeamId(), c.exists ? c.tid : "") << c.tid;
  }
  // An empty closure is allowed.
  M().QueryTeamInfoOnline("v1", nullptr);
  // Lets the answer for the empty closure arrive within this test, where a crash would be noticed.
  Sim::Drain();
}

TEST_F(TeamManagerTest, LocalQueryGivesTheRecord) {
  PutTeam(R"({"tid":"q1","name":"象棋班"})", R"([{"accid":"teacher1"}])");
  Results<nim::TeamInfo> info;
  // Unlike the online checks, this hands over the record itself, without a validity flag.
  M().QueryTeamInfo("q1", [&](const nim::TeamInfo& t) { info.Add(t); });
  ASSERT_TRUE(info.WaitFor(1));
  EXPECT_EQ(info.at(0).GetName(), "象棋班");
}

// A cache miss fetches the team once: the id stands in for the name meanwhile, the
// fetched record is cached and announced to the team-added observers.
TEST_F(TeamManagerTest, ACacheMissFetchesTheTeamOnce) {
  PutTeam(R"({"tid":"n1","name":"数学","type":1,"icon":"n1.png"})",
          R"([{"accid":"teacher1"},{"accid":"s1"}])");
  Results<std::string> added;
  Keep(M().RegAddTeamCb([&](const std::string& tid, const std::string& name, int type) {
    added.Add(tid + "/" + name + "/" + std::to_string(type));
  }));
  // Forgets the calls made so far, so the fetch count below starts from the first look-up.
  Sim::TakeCalls();
  // -1 means the team is not cached. It cannot be confused with type 0, which real teams have.
  EXPECT_EQ(M().GetTeamType("n1"), -1);
  EXPECT_EQ(M().GetTeamName("n1"), L"n1");
  // Under way (or done already): either way no second fetch starts.
  M().GetTeamName("n1");
  std::string icon;
  M().GetTeamIcon("n1", icon);
  ASSERT_TRUE(added.WaitFor(1));
  EXPECT_EQ(added.at(0), "n1/数学/1");
  // The announcement may come before the fetch has fully ended, so the rest is drained before
  // counting.
  DrainFetch();
  EXPECT_EQ(Count("nim_team_query_team_info_online_async"), 1);
  EXPECT_EQ(M().GetTeamName("n1"), L"数学");
  EXPECT_TRUE(M().GetTeamIcon("n1", icon));
  EXPECT_EQ(icon, "n1.png");
  EXPECT_EQ(M().GetTeamType("n1"), 1);

  // A fetch the server refused ends: each later look-up fetches again, and once the
  // server knows the team its name is shown.
  EXPECT_EQ(M().GetTeamName("late"), L"late");
  DrainFetch();
  // The count covers the calls since the previous check, not a running total: 1 here for a single
  // look-up, and 2 further down for a name and an icon look-up.
  EXPECT_EQ(Count("nim_team_query_team_info_online_async"), 1);
  EXPECT_EQ(M().GetTeamName("late"), L"late");
  DrainFetch();
  // The preset text shows that a miss returns false and leaves the caller's string untouched.
  icon = "kept";
  EXPECT_FALSE(M().GetTeamIcon("late", icon));
  EXPECT_EQ(icon, "kept");
  DrainFetch();
  EXPECT_EQ(Count("nim_team_query_team_info_online_async"), 2);
  EXPECT_EQ(M().GetTeamType("late"), -1);
  PutTeam(R"({"tid":"late","name":"物理","type":0})", R"([{"accid":"teacher1"}])");
  // The server knows the team now, but the look-up answers from the cache at once and only starts
  // the fetch, so the id is returned one last time.
  EXPECT_EQ(M().GetTeamName("late"), L"late");
  ASSERT_TRUE(added.WaitFor(2));
  EXPECT_EQ(added.at(1), "late/物理/0");
  DrainFetch();
  EXPECT_EQ(M().GetTeamName("late"), L"物理");
}

TEST_F(TeamManagerTest, AFetchedTeamTheUserIsNotInIsCachedButNotAnnounced) {
  // Only s1 is a member, so teacher1 has no part in this team.
  PutTeam(R"({"tid":"n2","type":0})", R"([{"accid":"s1","type":1}])");
  int added = 0;
  Keep(M().RegAddTeamCb([&](const std::string&, const std::string&, int) { ++added; }));
  EXPECT_EQ(M().GetTeamName("n2"), L"n2");
  DrainFetch();
  // Type 0 instead of -1 proves that the record was cached, even though no observer was told.
  EXPECT_EQ(M().GetTeamType("n2"), 0);
  EXPECT_EQ(M().GetTeamName("n2"), L"n2");  // cached without a name: still the id
  EXPECT_EQ(added, 0);
}

TEST_F(TeamManagerTest, AllMyTeamsAreMergedAndAnnounced) {
  PutTeam(R"({"tid":"a1","name":"一班"})", R"([{"accid":"teacher1"}])");
  PutTeam(R"({"tid":"a2"})", R"([{"accid":"teacher1"}])");
  // Only s1 is in a3, so it must be missing from the list, the count and the cache.
  PutTeam(R"({"tid":"a3","name":"别人的"})", R"([{"accid":"s1"}])");
  Results<std::string> renamed;
  Results<int> mine;
  int added = 0;
  Keep(M().RegTeamNameChangedCb([&](const nim::TeamInfo& t) { renamed.Add(t.GetTeamId()); }));
  Keep(M().RegMyTeamsCb([&](int count, const std::list<nim::TeamInfo>& teams) {
    EXPECT_EQ(teams.size(), 2u);
    mine.Add(count);
  }));
  Keep(M().RegAddTeamCb([&](const std::string&, const std::string&, int) { ++added; }));
  M().QueryAllMyTeamsInfo();
  ASSERT_TRUE(mine.WaitFor(1));
  EXPECT_EQ(mine.at(0), 2);
  // The names are read as soon as the my-teams observer has fired, so they have to be announced
  // before it. a2 has no name and is left out.
  EXPECT_EQ(renamed.values(), (std::vector<std::string>{"a1"}));  // only named teams
  EXPECT_TRUE(mine.AllOnUiHelper());
  // Merging the whole list does not count as adding teams, so these observers stay silent.
  EXPECT_EQ(added, 0);
  EXPECT_EQ(M().GetTeamName("a1"), L"一班");
  EXPECT_EQ(M().GetTeamType("a3"), -1);
  std::vector<std::string> cached;
  for (const nim::TeamInfo& t : M().GetCachedTeams()) cached.push_back(t.GetTeamId());
  // The cache may hold other teams as well, so the test searches for a2 instead of comparing the
  // full list. The cached teams come sorted by id.
  EXPECT_NE(std::find(cached.begin(), cached.end(), "a2"), cached.end());
  EXPECT_TRUE(std::is_sorted(cached.begin(), cached.end()));
}

TEST_F(TeamManagerTest, ATeamListSyncFeedsTheCache) {
  std::vector<std::string> added, renamed;
  Keep(M().RegAddTeamCb([&](const std::string& tid, const std::string&, int) {
    added.push_back(tid);
  }));
  Keep(M().RegTeamNameChangedCb([&](const nim::TeamInfo& t) { renamed.push_back(t.GetTeamId()); }));
  // y1 and y2 differ in member_valid: both get cached, but only y1, where it is 1, is announced as
  // added.
  const char* list =
      R"([{"tid":"y1","name":"围棋","type":1,"valid":1,"member_valid":1},)"
      R"({"tid":"y2","type":0,"valid":1,"member_valid":0}])";
  M().OnTeamListSync(2, 0, list);  // another kind: nothing
  EXPECT_EQ(M().GetTeamType("y1"), -1);
  // Text that does not parse is ignored: no observer hears of it, as the single entry in added
  // confirms.
  M().OnTeamListSync(3, 0, "not json");
  M().OnTeamListSync(3, 0, list);
  EXPECT_EQ(added, (std::vector<std::string>{"y1"}));
  EXPECT_TRUE(renamed.empty());
  EXPECT_EQ(M().GetTeamType("y1"), 1);
  EXPECT_EQ(M().GetTeamType("y2"), 0);
  // The same record again: the team is cached, so its name is announced, unchanged.
  M().OnTeamListSync(3, 0, list);
  EXPECT_EQ(added.size(), 1u);
  // A known team goes to the name observers instead of the team-added ones, even when nothing
  // changed. y2 is cached too but has no name, so it is not listed.
  EXPECT_EQ(renamed, (std::vector<std::string>{"y1"}));
}

TEST_F(TeamManagerTest, RemovingTheUserFromATeamDropsItFromTheCache) {
  // The hook decides which account counts as the user, and so whether a member's removal also
  // drops the team from the cache.
  TeamManager::SetIsSelfHook([](const std::string& account) { return account == "teacher1"; });
  M().OnTeamListSync(3, 0, R"([{"tid":"r1","type":1},{"tid":"r2","type":1}])");
  std::vector<std::string> removed_members, removed_teams;
  Keep(M().RegRemoveTeamMemberCb([&](const std::string& tid, const std::string& uid) {
    removed_members.push_back(tid + ":" + uid);
  }));
  Keep(M().RegRemoveTeamCb([&](const std::string& tid) { removed_teams.push_back(tid); }));
  M().RemoveTeamMember("r1", "s1");
  // Another member's removal leaves the team cached; only the user's own removal turns the type
  // into -1.
  EXPECT_EQ(M().GetTeamType("r1"), 1);
  M().RemoveTeamMember("r1", "teacher1");
  EXPECT_EQ(M().GetTeamType("r1"), -1);
  M().RemoveTeam("r2");
  EXPECT_EQ(M().GetTeamType("r2"), -1);
  EXPECT_EQ(removed_members, (std::vector<std::string>{"r1:s1", "r1:teacher1"}));
  // Dropping r1 through the member's removal does not reach the team-removed observers; only
  // RemoveTeam does.
  EXPECT_EQ(removed_teams, (std::vector<std::string>{"r2"}));
  // The hook is static and would otherwise stay in force for the tests that follow.
  TeamManager::SetIsSelfHook(nullptr);
}

TEST_F(TeamManagerTest, MemberChangesNameTheMemberByTeamAndAccount) {
  std::vector<std::string> seen;
  Keep(M().RegMemberChangedCb([&](const std::string& key, const std::string& value) {
    seen.push_back(key + "=" + value);
  }));
  // Team and account are joined with # into one key, here 42#abc, and the value is passed on as it
  // is.
  M().NotifyMemberChanged("42", "abc", "x");
  EXPECT_EQ(seen, (std::vector<std::string>{"42#abc=x"}));
}

}  // namespace
