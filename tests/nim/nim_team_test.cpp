// NimTeam against the stand-in: the checks, the texts handed to the SDK, the answers
// parsed and delivered on task thread 3, the notification callback and missing exports.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "nim/nim_team.h"
#include "nim_sdk_fixture.h"
#include "sdk/nim/nim_team_sim.h"

#ifndef NIM_PARTIAL_SDK_DIR
#error NIM_PARTIAL_SDK_DIR names the folder of the partial libnim.so
#endif

namespace {

using nimtest::NimSdkTest;
using nimtest::Results;
using nimtest::Sim;

class NimTeamTest : public NimSdkTest {
 protected:
  void SetUp() override {
    // The base set-up runs first, and the login builds on it.
    NimSdkTest::SetUp();
    LogIn("teacher1");
  }

  static void PutTeam(const std::string& team, const std::string& members) {
    ASSERT_TRUE(Sim::Get<decltype(&nim_sim_team_put)>("nim_sim_team_put")(team.c_str(),
                                                                          members.c_str()));
  }
  // Sends a notification as if it came from the SDK. The team id and the text may be null, which
  // one test uses on purpose.
  static bool Notify(int code, int id, const char* tid, const char* text) {
    return Sim::Get<decltype(&nim_sim_team_notify)>("nim_sim_team_notify")(code, id, tid, text);
  }

  // Runs op with a callback that collects the event, and returns the one event.
  static nim::TeamEvent Await(const std::function<bool(const NimTeam::TeamEventCallback&)>& op) {
    // The callback given to op refers to this local, so no answer may arrive after the function
    // returns.
    Results<nim::TeamEvent> events;
    EXPECT_TRUE(op([&](const nim::TeamEvent& e) { events.Add(e); }));
    EXPECT_TRUE(events.WaitFor(1));
    // Runs whatever is still queued, so that a second, unwanted answer would be counted by the
    // next check, and so that nothing is left that could touch the local results.
    Sim::Drain();
    EXPECT_EQ(events.size(), 1u);
    EXPECT_TRUE(events.AllOnUiHelper());
    // If no answer came, the failure is already recorded. An empty event is returned so that at(0)
    // is not used on an empty list and the test can report its other checks.
    return events.values().empty() ? nim::TeamEvent() : events.at(0);
  }

  // A team "t1" owned by the user, with members s1 and s2.
  static void PutOwnTeam() {
    // The member entry with type 1 is the owner; s1 and s2 give no type and are plain members.
    PutTeam(R"({"tid":"t1","name":"Go 1","type":1})",
            R"([{"accid":"teacher1","type":1},{"accid":"s1"},{"accid":"s2"}])");
  }
};

nim::TeamInfo TeamOfType(int type, const std::string& tid = "") {
  nim::TeamInfo info;
  info.SetType(type);
  // An empty id must not be set, since that would add a "tid" key. The tests need records that
  // really lack it, both for the refused update and for the exact text {"type":1}.
  if (!tid.empty()) info.SetTeamId(tid);
  return info;
}

// Every refused call: false, no export reached, no callback ever.
TEST_F(NimTeamTest, RefusedCallsReachNothing) {
  Results<int> called;
  const NimTeam::TeamEventCallback cb = [&](const nim::TeamEvent&) { called.Add(1); };
  // Each record lacks one of the two ids: the first has an account but no team, the second a team
  // but no account. They are passed to the operation that needs the missing one.
  nim::TeamMemberProperty no_tid, no_accid;
  no_tid.SetAccountId("a");
  no_accid.SetTeamId("t1");
  // Each entry holds one call with one required value left out, and its text names the case when
  // it fails. Updating a team needs the id twice, as the argument and inside the record, so both
  // gaps are listed. Creating a team without ids is refused for type 0; the next test shows type 1
  // accepted with an equally empty list.
  const std::vector<std::pair<const char*, std::function<bool()>>> cases = {
      {"invite, no ids", [&] { return NimTeam::InviteAsync("t1", {}, "", cb); }},
      {"invite, no team", [&] { return NimTeam::InviteAsync("", {"a"}, "", cb); }},
      {"kick, no ids", [&] { return NimTeam::KickAsync("t1", {}, cb); }},
      {"create type 0 alone", [&] { return NimTeam::CreateTeamAsync(TeamOfType(0), {}, "", cb); }},
      {"update, record lacks tid",
       [&] { return NimTeam::UpdateTeamInfoAsync("t1", TeamOfType(1), cb); }},
      {"update, no team id",
       [&] { return NimTeam::UpdateTeamInfoAsync("", TeamOfType(1, "t1"), cb); }},
      {"my property, no tid", [&] { return NimTeam::UpdateMyPropertyAsync(no_tid, cb); }},
      {"other nick, no accid", [&] { return NimTeam::UpdateOtherNickAsync(no_accid, cb); }},
      {"mute, no member", [&] { return NimTeam::MuteMemberAsync("t1", "", true, cb); }},
      {"transfer, no owner", [&] { return NimTeam::TransferTeamAsync("t1", "", false, cb); }},
      {"accept, no team", [&] { return NimTeam::AcceptInvitationAsync("", "x", cb); }},
      {"reject invitation, no invitor",
       [&] { return NimTeam::RejectInvitationAsync("t1", "", "", cb); }},
      {"pass apply, no applicant", [&] { return NimTeam::PassJoinApplyAsync("t1", "", cb); }},
      {"reject apply, no applicant",
       [&] { return NimTeam::RejectJoinApplyAsync("t1", "", "", cb); }},
      {"add managers, no ids", [&] { return NimTeam::AddManagersAsync("t1", {}, cb); }},
      {"remove managers, no ids", [&] { return NimTeam::RemoveManagersAsync("t1", {}, cb); }},
      {"apply, no team", [&] { return NimTeam::ApplyJoinAsync("", "r", cb); }},
      {"leave, no team", [&] { return NimTeam::LeaveAsync("", cb); }},
      {"dismiss, no team", [&] { return NimTeam::DismissAsync("", cb); }},
      {"online, no team", [&] { return NimTeam::QueryTeamInfoOnlineAsync("", cb); }},
      {"info, no team",
       [&] {
         // The queries take callbacks of other types than the shared cb, so they count into the
         // same result through their own lambdas.
         return NimTeam::QueryTeamInfoAsync(
             "", [&](const std::string&, const nim::TeamInfo&) { called.Add(1); });
       }},
      {"members, no team",
       [&] {
         return NimTeam::QueryTeamMembersAsync(
             "", [&](const std::string&, int, const std::list<nim::TeamMemberProperty>&) {
               called.Add(1);
             });
       }},
      {"member, no account",
       [&] {
         return NimTeam::QueryTeamMemberAsync(
             "t1", "", [&](const nim::TeamMemberProperty&) { called.Add(1); });
       }},
      {"mute list, no team",
       [&] {
         return NimTeam::QueryMuteListOnlineAsync(
             "", [&](nim::NIMResCode, const std::string&,
                     const std::list<nim::TeamMemberProperty>&) { called.Add(1); });
       }},
  };
  for (const auto& c : cases) EXPECT_FALSE(c.second()) << c.first;
  // Drained before counting, so that a callback posted late would still be seen.
  Sim::Drain();
  EXPECT_EQ(Sim::TakeCalls().size(), 0u);
  EXPECT_EQ(called.size(), 0u);
}

// What each operation hands the SDK, in order: texts, the ids as a JSON array (an empty
// list as null), then whether a callback and a holder were given.
TEST_F(NimTeamTest, ArgumentsReachTheExportInOrder) {
  const NimTeam::TeamEventCallback cb = [](const nim::TeamEvent&) {};
  nim::TeamMemberProperty prop;
  prop.SetTeamId("t1");
  prop.SetAccountId("s1");
  prop.SetNick("小明");
  // The export's name serves as the key for looking up the recorded arguments and as the label of
  // a failure.
  struct Case {
    const char* fn;
    std::function<void()> call;
    const char* args;
  };
  // The last two flags follow one rule in the asynchronous rows: the layer gives the SDK its own
  // callback in each of them, but a holder just when the caller gave a function. So a cb ends in
  // true,true and a nullptr in true,false. The blocking query has neither, and its list ends after
  // the team id. In the texts, records appear as JSON strings with sorted keys, whatever the order
  // of the setters.
  const Case cases[] = {
      {"nim_team_invite_async", [&] { NimTeam::InviteAsync("t1", {"a", "b"}, "ps", cb, "x"); },
       R"(["t1","[\"a\",\"b\"]","ps","x",true,true])"},
      {"nim_team_create_team_async",
       [&] { NimTeam::CreateTeamAsync(TeamOfType(1), {}, "hi", cb); },
       R"(["{\"type\":1}","null","hi","",true,true])"},
      {"nim_team_transfer_team_async",
       [&] { NimTeam::TransferTeamAsync("t1", "s1", true, nullptr); },
       R"(["t1","s1",true,"",true,false])"},
      {"nim_team_mute_member_async", [&] { NimTeam::MuteMemberAsync("t1", "s2", false, cb); },
       R"(["t1","s2",false,"",true,true])"},
      {"nim_team_update_other_nick_async", [&] { NimTeam::UpdateOtherNickAsync(prop, cb); },
       R"(["{\"accid\":\"s1\",\"nick\":\"小明\",\"tid\":\"t1\"}","",true,true])"},
      {"nim_team_update_team_info_async",
       [&] { NimTeam::UpdateTeamInfoAsync("t1", TeamOfType(2, "t1"), cb, "e"); },
       R"(["t1","{\"tid\":\"t1\",\"type\":2}","e",true,true])"},
      {"nim_team_query_team_members_async",
       [&] { NimTeam::QueryTeamMembersAsync("t1", nullptr); }, R"(["t1",true,"",true,false])"},
      {"nim_team_query_all_my_teams_async", [&] { NimTeam::QueryAllMyTeamsAsync(nullptr); },
       R"(["",true,false])"},
      {"nim_team_reject_join_apply_async",
       [&] { NimTeam::RejectJoinApplyAsync("t1", "s9", "full", cb); },
       R"(["t1","s9","full","",true,true])"},
      {"nim_team_query_team_info_block", [&] { NimTeam::QueryTeamInfoBlock("t1"); },
       R"(["t1"])"},
  };
  for (const Case& c : cases) {
    c.call();
    // The arguments are recorded during the call itself, so they can be read before the answer
    // arrives.
    EXPECT_EQ(nim::JsonToCompactString(Sim::LastArgs(c.fn)), c.args) << c.fn;
    // Lets the answer to this call finish before the next row starts.
    Sim::Drain();
  }
}

// A team's life through the operations: the SDK's answers arrive parsed.
TEST_F(NimTeamTest, OperationsChangeTheTeamAndAnswerParsed) {
  // The steps below build on one another: members and rights at each point result from the
  // operations before, so their order cannot be changed freely.
  nim::TeamInfo info = TeamOfType(1);
  info.SetName("围棋一班");
  nim::TeamEvent created = Await([&](const NimTeam::TeamEventCallback& cb) {
    return NimTeam::CreateTeamAsync(info, {"s1"}, "", cb);
  });
  EXPECT_EQ(created.result_code, 200);
  // Creation has its own notification id, 1000, by which a receiver can tell it from the
  // invitation below, which reports 0.
  EXPECT_EQ(created.notification_id, 1000);
  const std::string tid = created.team_info.GetTeamId();
  // The SDK chooses the team id, and every later step uses it. With an empty one the layer would
  // refuse those calls, so the test stops here.
  ASSERT_FALSE(tid.empty());
  EXPECT_EQ(created.team_id, tid);
  EXPECT_EQ(created.team_info.GetName(), "围棋一班");
  // The request named no owner; the logged-in user becomes it.
  EXPECT_EQ(created.team_info.GetOwnerId(), "teacher1");
  EXPECT_TRUE(created.team_info.IsMemberValid());

  nim::TeamEvent invited = Await([&](const NimTeam::TeamEventCallback& cb) {
    return NimTeam::InviteAsync(tid, {"s2", "s3"}, "来下棋", cb);
  });
  EXPECT_EQ(invited.notification_id, 0);
  EXPECT_EQ(invited.account_ids, (std::list<std::string>{"s2", "s3"}));
  // The invitation's text comes back as the event's attachment.
  EXPECT_EQ(invited.attachment, "来下棋");

  nim::TeamEvent muted = Await([&](const NimTeam::TeamEventCallback& cb) {
    return NimTeam::MuteMemberAsync(tid, "s2", true, cb);
  });
  // The flag repeats the requested state, true for muting, and the account list names the member
  // concerned.
  EXPECT_TRUE(muted.flag);
  EXPECT_EQ(muted.account_ids, (std::list<std::string>{"s2"}));

  nim::TeamEvent kicked = Await([&](const NimTeam::TeamEventCallback& cb) {
    // Removing s3 leaves teacher1, s1 and s2, the three members that the queries below expect.
    return NimTeam::KickAsync(tid, {"s3"}, cb);
  });
  EXPECT_EQ(kicked.account_ids, (std::list<std::string>{"s3"}));

  // No account is set: changing one's own property needs just the team id, and the event names the
  // user, "teacher1", by itself.
  nim::TeamMemberProperty mine;
  mine.SetTeamId(tid);
  mine.SetNick("王老师");
  nim::TeamEvent renamed = Await([&](const NimTeam::TeamEventCallback& cb) {
    return NimTeam::UpdateMyPropertyAsync(mine, cb);
  });
  EXPECT_EQ(renamed.member.GetNick(), "王老师");
  EXPECT_EQ(renamed.account_ids, (std::list<std::string>{"teacher1"}));

  // Declared in the test's own scope because the callbacks write into it by reference after the
  // query has returned. The three queries are started together and waited for together.
  Results<std::list<nim::TeamMemberProperty>> members;
  ASSERT_TRUE(NimTeam::QueryTeamMembersAsync(
      tid, [&](const std::string& id, int count, const std::list<nim::TeamMemberProperty>& list) {
        EXPECT_EQ(id, tid);
        EXPECT_EQ(count, 3);
        members.Add(list);
      }));
  // Just s2 was muted above and is still a member, so the list has one entry. This callback also
  // gets a result code, which the plain member query lacks.
  Results<std::list<nim::TeamMemberProperty>> muted_list;
  ASSERT_TRUE(NimTeam::QueryMuteListOnlineAsync(
      tid, [&](nim::NIMResCode code, const std::string& id,
               const std::list<nim::TeamMemberProperty>& list) {
        EXPECT_EQ(code, 200);
        EXPECT_EQ(id, tid);
        muted_list.Add(list);
      }));
  Results<nim::TeamInfo> local;
  ASSERT_TRUE(NimTeam::QueryTeamInfoAsync(
      tid, [&](const std::string&, const nim::TeamInfo& t) { local.Add(t); }));
  ASSERT_TRUE(members.WaitFor(1) && muted_list.WaitFor(1) && local.WaitFor(1));
  std::vector<std::string> accounts;
  for (const auto& m : members.at(0)) accounts.push_back(m.GetAccountId());
  // The expected order is by account, not by joining: the owner, who was there first, comes last.
  EXPECT_EQ(accounts, (std::vector<std::string>{"s1", "s2", "teacher1"}));
  // Stops the test before front() is used on a list that might be empty.
  ASSERT_EQ(muted_list.at(0).size(), 1u);
  EXPECT_TRUE(muted_list.at(0).front().IsMute());
  EXPECT_EQ(local.at(0).GetMemberCount(), 3u);

  // The blocking queries answer on the caller's thread; unknown ones give null records.
  EXPECT_EQ(NimTeam::QueryTeamInfoBlock(tid).GetName(), "围棋一班");
  // User type 1 marks the owner, the same number that the hand-made teams give their owner.
  EXPECT_EQ(NimTeam::QueryTeamMemberBlock(tid, "teacher1").GetUserType(), 1u);
  EXPECT_TRUE(NimTeam::QueryTeamInfoBlock("nope").ToJsonValue().isNull());
  EXPECT_TRUE(NimTeam::QueryTeamMemberBlock(tid, "nobody").ToJsonValue().isNull());

  nim::TeamEvent transferred = Await([&](const NimTeam::TeamEventCallback& cb) {
    // The true asks to leave the team along with handing it over. It returns as the event's flag,
    // and the account listed is the new owner, s1.
    return NimTeam::TransferTeamAsync(tid, "s1", true, cb);
  });
  EXPECT_TRUE(transferred.flag);
  EXPECT_EQ(transferred.account_ids, (std::list<std::string>{"s1"}));
  Results<std::list<std::string>> mine_after;
  NimTeam::QueryAllMyTeamsAsync(
      [&](int count, const std::list<std::string>& ids) {
        // Having left the one team, the user belongs to none: the count is 0 and the list is
        // empty.
        EXPECT_EQ(count, 0);
        mine_after.Add(ids);
      });
  ASSERT_TRUE(mine_after.WaitFor(1));
  EXPECT_TRUE(mine_after.at(0).empty());
}

// Codes the SDK reports come through unchanged, with the ids the call named.
TEST_F(NimTeamTest, FailuresReachTheCallbackWithTheirCodes) {
  PutOwnTeam();
  // Applies to the next dismiss call alone. That call answers 408 and the team stays in place,
  // which the last steps of this test rely on.
  Sim::FailNext("nim_team_dismiss_async", 408);
  nim::TeamEvent timed_out = Await(
      [&](const NimTeam::TeamEventCallback& cb) { return NimTeam::DismissAsync("t1", cb); });
  EXPECT_EQ(timed_out.result_code, 408);
  EXPECT_EQ(timed_out.team_id, "t1");
  // The failed answer still carries notification id 4, so a receiver knows which operation failed.
  EXPECT_EQ(timed_out.notification_id, 4);

  nim::TeamEvent unknown = Await([&](const NimTeam::TeamEventCallback& cb) {
    return NimTeam::QueryTeamInfoOnlineAsync("t404", cb);
  });
  EXPECT_EQ(unknown.result_code, 404);
  // The failed lookup gives no team data, so the record's own id reads as empty.
  EXPECT_EQ(unknown.team_info.GetTeamId(), "");

  // The owner cannot leave; a member cannot dismiss.
  EXPECT_EQ(Await([&](const NimTeam::TeamEventCallback& cb) {
              // "teacher1" owns t1, so leaving is refused with 403.
              return NimTeam::LeaveAsync("t1", cb);
            }).result_code,
            403);
  // In t2 the owner is "boss" and the user is a plain member, the reverse of t1.
  PutTeam(R"({"tid":"t2"})", R"([{"accid":"boss","type":1},{"accid":"teacher1"}])");
  EXPECT_EQ(Await([&](const NimTeam::TeamEventCallback& cb) {
              return NimTeam::DismissAsync("t2", cb);
            }).result_code,
            403);
  EXPECT_EQ(Await([&](const NimTeam::TeamEventCallback& cb) {
              // The same call that failed with 408 at the start now succeeds, because neither that
              // failure nor the refused leave removed the team.
              return NimTeam::DismissAsync("t1", cb);
            }).result_code,
            200);
  // After the dismissal the blocking query finds no team, and the id of the empty record reads as
  // "".
  EXPECT_EQ(NimTeam::QueryTeamInfoBlock("t1").GetTeamId(), "");
}

// An answer's text of the wrong shape still reaches the callback, with empty records.
TEST_F(NimTeamTest, AnswersOfTheWrongShapeGiveEmptyRecords) {
  // Team t1 has to exist so that the second query fails on the member and not on the team. The
  // first query uses t9, which does not exist.
  PutOwnTeam();
  Results<std::list<nim::TeamMemberProperty>> members;
  Results<nim::TeamMemberProperty> member;
  ASSERT_TRUE(NimTeam::QueryTeamMembersAsync(
      "t9", [&](const std::string&, int count, const std::list<nim::TeamMemberProperty>& list) {
        // A query for an unknown team still answers, with a count of 0 and an empty list. A caller
        // waiting for the callback is therefore not left hanging.
        EXPECT_EQ(count, 0);
        members.Add(list);
      }));
  ASSERT_TRUE(NimTeam::QueryTeamMemberAsync(
      "t1", "nobody", [&](const nim::TeamMemberProperty& m) { member.Add(m); }));
  ASSERT_TRUE(members.WaitFor(1) && member.WaitFor(1));
  EXPECT_TRUE(members.at(0).empty());
  // The record is null, not an object with empty values, so a missing member can be told from one
  // without data.
  EXPECT_TRUE(member.at(0).ToJsonValue().isNull());
}

// Notifications reach the registered callback on thread 3 until it is replaced.
TEST_F(NimTeamTest, NotificationsReachTheRegisteredCallback) {
  Results<nim::TeamEvent> first;
  // The registration is a standing one: its holder serves every notification until another
  // registration takes its place, whereas an operation's callback answers once.
  NimTeam::RegTeamEventCb([&](const nim::TeamEvent& e) { first.Add(e); });
  EXPECT_EQ(nim::JsonToCompactString(Sim::LastArgs("nim_team_reg_team_event_cb")),
            R"(["",true,true])");
  ASSERT_TRUE(Notify(200, 6, "t9", R"({"data":{"id":"s5","leave":true}})"));
  // A code other than 200 does not stop the text from being read: the event has code 414 and also
  // the flag from "mute", which is false for 0.
  ASSERT_TRUE(Notify(414, 2008, "t9", R"({"data":{"id":"s6","mute":0}})"));
  // Null for both the team id and the text must give an empty id and a null record, while the code
  // -1 passes through unchanged.
  ASSERT_TRUE(Notify(-1, 3, nullptr, nullptr));
  ASSERT_TRUE(first.WaitFor(3));
  EXPECT_TRUE(first.AllOnUiHelper());
  EXPECT_TRUE(first.at(0).flag);
  EXPECT_EQ(first.at(0).account_ids, (std::list<std::string>{"s5"}));
  EXPECT_FALSE(first.at(1).flag);
  EXPECT_EQ(first.at(1).result_code, 414);
  EXPECT_EQ(first.at(2).result_code, -1);
  EXPECT_EQ(first.at(2).team_id, "");
  EXPECT_TRUE(first.at(2).team_info.ToJsonValue().isNull());

  // An empty callback replaces it: the SDK still gets a holder, and nobody hears.
  NimTeam::RegTeamEventCb(nullptr);
  // An operation without a callback gives the SDK no holder, but the registration does so even for
  // an empty function, so the flags are the same as for the first registration.
  EXPECT_EQ(nim::JsonToCompactString(Sim::LastArgs("nim_team_reg_team_event_cb")),
            R"(["",true,true])");
  ASSERT_TRUE(Notify(200, 2, "t9", R"({"data":{"id":"s5"}})"));
  Sim::Drain();
  // The count stays at the three events from before, which shows that the first callback was
  // really replaced and not kept beside the new one.
  EXPECT_EQ(first.size(), 3u);
}

// A library without the team exports: each call prints the missing name, reports
// failure and never calls back; the blocking queries give empty records.
class NimTeamMissingExports : public nimtest::NimPartialSdkTest {};

TEST_F(NimTeamMissingExports, OperationsFailAndNeverCallBack) {
  Results<int> calls;
  // Capturing starts before the first call, because the layer reports a missing export by printing
  // to standard output.
  testing::internal::CaptureStdout();
  EXPECT_FALSE(NimTeam::InviteAsync("t1", {"a"}, "", [&](const nim::TeamEvent&) { calls.Add(1); }));
  // Repeated on purpose: the missing name has to be printed again on the second call, and the two
  // matching lines are counted below.
  EXPECT_FALSE(NimTeam::InviteAsync("t1", {"a"}, "", [&](const nim::TeamEvent&) { calls.Add(1); }));
  EXPECT_TRUE(NimTeam::QueryTeamInfoBlock("t1").ToJsonValue().isNull());
  NimTeam::QueryAllMyTeamsAsync([&](int, const std::list<std::string>&) { calls.Add(1); });
  const std::string out = testing::internal::GetCapturedStdout();
  // The space before the line break belongs to the printed text and must be kept for the search to
  // match.
  const std::string line = "function [ nim_team_invite_async ] not found \n";
  const size_t first = out.find(line);
  ASSERT_NE(first, std::string::npos) << out;
  // The search restarts one character after the first hit, so it can succeed just on a second,
  // separate line.
  EXPECT_NE(out.find(line, first + 1), std::string::npos) << out;  // once per call
  EXPECT_NE(out.find("function [ nim_team_query_team_info_block ] not found \n"),
            std::string::npos);
  // Neither the refused invitations nor the team list query may call back, even though each was
  // given a function.
  EXPECT_EQ(calls.size(), 0u);
}

}  // namespace
