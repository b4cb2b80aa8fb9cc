// RtsManager: commands through the stand-in, the SDK's notifications relayed through
// RtsCallback to the observer tables on task thread 3, and the tables' rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "nim/manager/rts_callback.h"
#include "nim/manager/rts_manager.h"
#include "nim/nim_sdk_fixture.h"
#include "nim/rts_sim_controls.h"

namespace {

using nim_comp::RtsManager;
using nimtest::Ev;
using nimtest::Results;
using nimtest::RtsSim;
using nimtest::Sim;

// A bool argument converts to int, so an accepted call is written as "1" and a refused one as "0"
// in the expected texts.
std::string S(int n) { return std::to_string(n); }

RtsManager* Manager() { return RtsManager::GetInstance(); }

// The tests share one process-wide manager, so an observer left on its tables would be called in
// later tests with a fixture that no longer exists. Closures handed to Keep are run in TearDown to
// prevent that.
class RtsManagerTest : public nimtest::NimSdkTest {
 protected:
  void SetUp() override {
    NimSdkTest::SetUp();
    // As the IM start-up installs them.
    RtsCallback::RegisterAll();
  }
  void TearDown() override {
    // Draining first lets notifications already queued finish while the observers and the SDK are
    // still in place. Only then are the observers removed and the SDK layer taken down.
    Sim::Drain();
    for (auto& unregister : unregister_) unregister();
    NimSdkTest::TearDown();
  }

  // Keeps the closure so that the observer goes with the test.
  void Keep(RtsManager::UnregisterCallback unregister) { unregister_.push_back(unregister); }

  // One observer on every table, each writing its values into events_.
  void ObserveAll() {
    // The invitation's custom text and channel id both reach the observer as strings. An
    // invitation with {"custom_info":"x","channel_id":987} is written as "x" and "987".
    Keep(Manager()->RegStartNotifyCb([this](const std::string& sid, int type,
                                            const std::string& uid, const std::string& info,
                                            const std::string& channel) {
      events_.Add(Ev({"start", sid, S(type), uid, info, channel}));
    }));
    Keep(Manager()->RegAckNotifyCb([this](const std::string& sid, int type, bool accept,
                                          const std::string& uid) {
      events_.Add(Ev({"ack", sid, S(type), S(accept), uid}));
    }));
    Keep(Manager()->RegSyncAckNotifyCb([this](const std::string& sid, int type, bool accept,
                                              const std::string& ext) {
      events_.Add(Ev({"sync_ack", sid, S(type), S(accept), ext}));
    }));
    // The code is the outcome of connecting the channel: the tests see 200 for success and 11001
    // for a forced failure.
    Keep(Manager()->RegConnectNotifyCb([this](const std::string& sid, int type, int code,
                                              const std::string& ext) {
      events_.Add(Ev({"connect", sid, S(type), S(code), ext}));
    }));
    Keep(Manager()->RegMemberChangeCb([this](const std::string& sid, int type,
                                             const std::string& uid, int change) {
      events_.Add(Ev({"member", sid, S(type), uid, S(change)}));
    }));
    // Hang-up and control notices carry no session type, unlike the other tables, so their texts
    // have one value fewer.
    Keep(Manager()->RegHangupNotifyCb([this](const std::string& sid, const std::string& uid) {
      events_.Add(Ev({"hangup", sid, uid}));
    }));
    Keep(Manager()->RegControlNotifyCb([this](const std::string& sid, const std::string& info,
                                              const std::string& uid) {
      events_.Add(Ev({"control", sid, info, uid}));
    }));
    Keep(Manager()->RegRecDataCb([this](const std::string& sid, int type, const std::string& uid,
                                        const std::string& data) {
      events_.Add(Ev({"data", sid, S(type), uid, data}));
    }));
  }

  // Creates and joins a conference; returns the joined session's id.
  std::string JoinLessonConf(const std::string& name) {
    // The conference must exist before it is joined, since joining an unknown name is answered
    // with 404. Creation gets no callback because the result of the join is enough to wait for.
    Manager()->CreateConf(name, "", nullptr);
    Results<std::string> joined;
    Manager()->JoinConf(name, true, [&](nim::NIMResCode, const std::string& sid, int64_t,
                                        const std::string&) { joined.Add(sid); });
    // EXPECT is used because the ASSERT macros return without a value and cannot be used in a
    // function that returns a string. Waiting here also keeps the local collector alive until the
    // callback has used it.
    EXPECT_TRUE(joined.WaitFor(1));
    // Draining and then taking the calls leaves the caller with an empty call record, so later
    // checks see only the caller's own commands.
    Sim::Drain();
    Sim::TakeCalls();
    return joined.at(0);
  }

  // Filled from the notification thread and read by the test body, which waits for the expected
  // number of entries before it looks at one.
  Results<std::string> events_;
  std::vector<RtsManager::UnregisterCallback> unregister_;
};

// The lesson data channel: create, join, send both ways, control texts, hang up.
TEST_F(RtsManagerTest, LessonConferenceCarriesDataBothWays) {
  // The observers are registered before the first command, so no notice can be missed.
  ObserveAll();
  Results<std::string> results;
  Manager()->CreateConf("lesson-42", "", [&](nim::NIMResCode code) {
    results.Add(Ev({"create", S(code)}));
  });
  Manager()->JoinConf("lesson-42", true, [&](nim::NIMResCode code, const std::string& sid,
                                             int64_t channel, const std::string& info) {
    results.Add(Ev({"join", S(code), sid, std::to_string(channel), info}));
  });
  // Both commands are issued without waiting in between, and their answers must come in the order
  // of issue: create at 0, join at 1.
  ASSERT_TRUE(results.WaitFor(2));
  // The session and channel ids are chosen by the simulated SDK, so the expected texts take them
  // from its session list.
  const Json::Value sessions = RtsSim::Sessions();
  ASSERT_EQ(sessions.size(), 1u);
  const std::string sid = sessions[0]["session_id"].asString();
  EXPECT_EQ(results.at(0), Ev({"create", "200"}));
  EXPECT_EQ(results.at(1), Ev({"join", "200", sid, sessions[0]["channel_id"].asString(), ""}));
  // The true passed to JoinConf must arrive at the SDK as the data_record option in the JSON
  // argument.
  EXPECT_EQ(Sim::LastArgs("nim_rts_join_conf")[1].asString(), R"({"data_record":true})");

  // Out: every byte, zero bytes included, to all members or to one.
  Manager()->SendData(sid, 1, std::string("\0frame\0", 7), "");
  // A named receiver is turned into a uid entry in the extension, while an empty receiver leaves
  // the extension empty.
  Manager()->SendData(sid, 1, "to-one", "student9");
  const Json::Value sent = RtsSim::TakeSentData();
  ASSERT_EQ(sent.size(), 2u);
  // The sent bytes are reported in hex: 00, then 66 72 61 6d 65 for "frame", then 00. The explicit
  // length 7 above is what keeps the zero bytes, as a plain C string would end at the first one.
  EXPECT_EQ(sent[0]["data"].asString(), "006672616d6500");
  EXPECT_EQ(sent[0]["ext"].asString(), "");
  EXPECT_EQ(sent[1]["ext"].asString(), R"({"uid":"student9"})");

  // In.
  const std::string frame("\x07\x00\x00\x01", 4);
  ASSERT_TRUE(RtsSim::MemberChange(sid, "student9", 1));
  ASSERT_TRUE(RtsSim::PeerSendData(sid, "student9", frame));
  ASSERT_TRUE(RtsSim::PeerControl(sid, "student9", "resend"));
  // The callback of Control reports on our own outgoing text, while the peer's "resend" comes
  // through the observer table. The two land in different collectors, so each is waited for
  // separately.
  Manager()->Control(sid, "ok", [&](nim::NIMResCode code, const std::string& s,
                                    const std::string& info) {
    results.Add(Ev({"control", S(code), s, info}));
  });
  ASSERT_TRUE(events_.WaitFor(3));
  ASSERT_TRUE(results.WaitFor(3));
  // The notices must keep the order in which the peer's actions were injected. A joined conference
  // reports session type 0, where the invitations further down use 5.
  EXPECT_EQ(events_.values(), (std::vector<std::string>{
                                  Ev({"member", sid, "0", "student9", "1"}),
                                  Ev({"data", sid, "0", "student9", frame}),
                                  Ev({"control", sid, "resend", "student9"})}));
  EXPECT_EQ(results.at(2), Ev({"control", "200", sid, "ok"}));

  Manager()->Hangup(sid, [&](nim::NIMResCode code, const std::string& s) {
    results.Add(Ev({"hangup", S(code), s}));
  });
  ASSERT_TRUE(results.WaitFor(4));
  EXPECT_EQ(results.at(3), Ev({"hangup", "200", sid}));
  // Command callbacks and observers are held to the same rule: both run on the task thread and not
  // on the SDK's.
  EXPECT_TRUE(results.AllOnUiHelper());
  EXPECT_TRUE(events_.AllOnUiHelper());
  // Hanging up must also remove the session on the SDK's side, not only answer with 200.
  EXPECT_EQ(RtsSim::Sessions().size(), 0u);
}

// The call invitation: start toward a student, the answer and the hang-up notices; an
// incoming invitation answered here, or on another device of the account.
TEST_F(RtsManagerTest, InvitationsAndHangupNotices) {
  ObserveAll();
  nim_comp::RtsStartOptions options;
  // Several options are set so that the comparison with ToJsonString below covers flags, non-ASCII
  // text and nested JSON in one go.
  options.data_record = options.audio_record = true;
  options.apns = "呼叫您进行在线辅导";
  options.custom_info = R"({"lesson":1})";
  Results<std::string> results;
  Manager()->Start(5, "student1", options,
                   [&](nim::NIMResCode code, const std::string& sid, int type,
                       const std::string& uid, const std::string& channel) {
                     results.Add(Ev({"start", S(code), sid, S(type), uid, channel}));
                   });
  ASSERT_TRUE(results.WaitFor(1));
  const Json::Value start_args = Sim::LastArgs("nim_rts_start");
  // The options must arrive as the third argument in exactly the text that ToJsonString gives.
  EXPECT_EQ(start_args[2].asString(), options.ToJsonString());
  Json::Value sessions = RtsSim::Sessions();
  ASSERT_EQ(sessions.size(), 1u);
  const std::string out = sessions[0]["session_id"].asString();
  EXPECT_EQ(results.at(0),
            Ev({"start", "200", out, "5", "student1", sessions[0]["channel_id"].asString()}));

  // One accepted answer causes two notices, the ack and then the connect with code 200. Waiting
  // for both before the peer hangs up fixes the hang-up as the third event.
  ASSERT_TRUE(RtsSim::PeerAck(out, true));
  ASSERT_TRUE(events_.WaitFor(2));
  ASSERT_TRUE(RtsSim::PeerHangup(out, "student1"));

  const std::string in = RtsSim::PeerStart(5, "student2", R"({"custom_info":"x","channel_id":987})");
  // Four events so far: ack, connect and hang-up of the outgoing call, then the start of the
  // incoming one.
  ASSERT_TRUE(events_.WaitFor(4));
  // The invitation is refused, yet both record flags still go to the SDK. A refusal brings no
  // connect notice, which the full event list at the end confirms.
  Manager()->Ack(in, 5, false, true, true, [&](nim::NIMResCode code, const std::string& sid,
                                               int type, bool accept) {
    results.Add(Ev({"ack", S(code), sid, S(type), S(accept)}));
  });
  ASSERT_TRUE(results.WaitFor(2));
  EXPECT_EQ(Sim::LastArgs("nim_rts_ack")[3].asString(),
            R"({"audio_record":true,"data_record":true})");
  EXPECT_EQ(results.at(1), Ev({"ack", "200", in, "5", "0"}));

  // Extension text that is not JSON must not lose the invitation: the start notice still arrives,
  // with custom text and channel left empty.
  const std::string elsewhere = RtsSim::PeerStart(5, "student3", "not json");
  ASSERT_TRUE(RtsSim::SyncAck(elsewhere, true, R"({"client_type":2})"));
  // Two more than before: the start of the second invitation and the sync-ack for it.
  ASSERT_TRUE(events_.WaitFor(6));
  // A sync-ack carries the SDK's extension where an ack carries the answering account.
  EXPECT_EQ(events_.values(),
            (std::vector<std::string>{Ev({"ack", out, "5", "1", "student1"}),
                                      Ev({"connect", out, "5", "200", ""}),
                                      Ev({"hangup", out, "student1"}),
                                      Ev({"start", in, "5", "student2", "x", "987"}),
                                      Ev({"start", elsewhere, "5", "student3", "", ""}),
                                      Ev({"sync_ack", elsewhere, "5", "1", R"({"client_type":2})"})}));
  EXPECT_TRUE(events_.AllOnUiHelper());
}

// The SDK's failure codes reach the caller unchanged; an empty callback still issues the
// command and hears nothing.
TEST_F(RtsManagerTest, FailuresAndEmptyCallbacks) {
  ObserveAll();
  Results<std::string> results;
  // The forced code applies to the next start only. A failed start hands back an empty session id
  // and an empty channel.
  Sim::FailNext("nim_rts_start", 408);
  Manager()->Start(5, "s1", nim_comp::RtsStartOptions(),
                   [&](nim::NIMResCode code, const std::string& sid, int, const std::string&,
                       const std::string& channel) {
                     results.Add(Ev({"start", S(code), sid, channel}));
                   });
  // Joining a conference nobody created is answered with 404, an empty session id and channel 0.
  Manager()->JoinConf("missing", false, [&](nim::NIMResCode code, const std::string& sid,
                                            int64_t channel, const std::string&) {
    results.Add(Ev({"join", S(code), sid, std::to_string(channel)}));
  });
  // Unlike the failed start and join, a failed hang-up returns the id it was given, so the caller
  // can tell which session is meant.
  Manager()->Hangup("no-such-session", [&](nim::NIMResCode code, const std::string& sid) {
    results.Add(Ev({"hangup", S(code), sid}));
  });
  ASSERT_TRUE(results.WaitFor(3));
  EXPECT_EQ(results.values(), (std::vector<std::string>{Ev({"start", "408", "", ""}),
                                                         Ev({"join", "404", "", "0"}),
                                                         Ev({"hangup", "404", "no-such-session"})}));

  // An accepted session whose channel fails to connect.
  const std::string sid = RtsSim::PeerStart(5, "s2");
  // The failure is set on the connect step that follows an accepted answer, not on the answer
  // itself. The code therefore shows up in the connect notice and not in an ack result.
  Sim::FailNext("rts_connect", 11001);
  // Empties the call record, so the list compared at the end holds just the three commands issued
  // without a callback.
  Sim::TakeCalls();
  Manager()->Ack(sid, 5, true, true, true, nullptr);
  Manager()->Hangup(sid, nullptr);
  Manager()->Control(sid, "x", nullptr);
  // The first event is the incoming start and the second is the failed connect, hence index 1
  // below.
  ASSERT_TRUE(events_.WaitFor(2));
  Sim::Drain();
  EXPECT_EQ(events_.at(1), Ev({"connect", sid, "5", "11001", ""}));
  // Still the three results from the first half: the commands with a null callback added none. The
  // drain above gives a stray result time to arrive before the count is read.
  EXPECT_EQ(results.size(), 3u);
  const Json::Value calls = Sim::TakeCalls();
  std::vector<std::string> issued;
  for (const Json::Value& call : calls) issued.push_back(call["fn"].asString());
  EXPECT_EQ(issued, (std::vector<std::string>{"nim_rts_ack", "nim_rts_hangup", "nim_rts_control"}));
}

// Every observer of a table hears every notification, in the same order each time; the
// same callable registered twice is two entries, each removed only by its own closure.
TEST_F(RtsManagerTest, ObserversAreCalledInOneStableOrder) {
  Results<std::string> heard;
  // Builds an observer that writes its name and the data, such as "a:1". The name is copied as a
  // pointer, which is fine because the callers pass string literals.
  const auto observer = [&](const char* name) {
    return [&heard, name](const std::string&, int, const std::string&, const std::string& data) {
      heard.Add(std::string(name) + ":" + data);
    };
  };
  for (const char* name : {"a", "b", "c", "d"}) Keep(Manager()->RegRecDataCb(observer(name)));
  // One callable object is registered twice below, so entries have to be told apart by
  // registration and not by the callable.
  const nim_comp::RtsRecDataCb twice = observer("t");
  // This closure is not handed to Keep because the test runs it itself between the two rounds.
  const auto first_t = Manager()->RegRecDataCb(twice);
  Keep(Manager()->RegRecDataCb(twice));

  const std::string sid = JoinLessonConf("order");
  ASSERT_TRUE(RtsSim::PeerSendData(sid, "p", "1"));
  // Four named observers and two entries of the same callable make six calls. Waiting for all of
  // them before the removal keeps the two rounds from mixing.
  ASSERT_TRUE(heard.WaitFor(6));
  first_t();
  first_t();  // a second time: nothing more
  ASSERT_TRUE(RtsSim::PeerSendData(sid, "p", "2"));
  // Six calls from round one and five from round two make eleven.
  ASSERT_TRUE(heard.WaitFor(11));
  // Lets an unwanted twelfth call arrive before the size is checked.
  Sim::Drain();
  const std::vector<std::string> all = heard.values();
  ASSERT_EQ(all.size(), 11u);
  std::vector<std::string> round1, round2;
  // Only the first character is kept, the observer's name, so the two rounds can be compared
  // although their data differs.
  for (size_t i = 0; i < 6; ++i) round1.push_back(all[i].substr(0, 1));
  for (size_t i = 6; i < 11; ++i) round2.push_back(all[i].substr(0, 1));
  EXPECT_EQ(std::count(round1.begin(), round1.end(), "t"), 2);
  EXPECT_EQ(std::count(round2.begin(), round2.end(), "t"), 1);
  // Round two is round one without one of the two entries of the same callable.
  const auto without = [&](bool last) {
    std::vector<std::string> rest = round1;
    // The base of a reverse iterator points one past the element found, so one is subtracted. With
    // a, t, b, t the search finds index 3, base gives 4, and minus 1 is 3 again.
    auto t = last ? std::find(rest.rbegin(), rest.rend(), "t").base() - 1
                  : std::find(rest.begin(), rest.end(), "t");
    rest.erase(t);
    return rest;
  };
  // The test does not settle which of the two entries stands first in the table, so removing
  // either one is accepted. The order of the others must not change.
  EXPECT_TRUE(round2 == without(false) || round2 == without(true));
  EXPECT_TRUE(heard.AllOnUiHelper());
}

// Observers that unregister during a notification: of two that remove each other exactly
// one ever runs, whatever their order; one that removes itself runs once.
TEST_F(RtsManagerTest, ObserverRemovedDuringANotification) {
  Results<std::string> heard;
  // Declared ahead of the observers, which capture these variables by reference and run them when
  // a notification comes, long after all three have been assigned.
  RtsManager::UnregisterCallback remove_a, remove_b, remove_self;
  remove_a = Manager()->RegHangupNotifyCb([&](const std::string&, const std::string&) {
    heard.Add("a");
    // The removal happens while the table is being walked. If b has not had its turn yet, it must
    // be skipped in this same notification.
    remove_b();
  });
  remove_b = Manager()->RegHangupNotifyCb([&](const std::string&, const std::string&) {
    heard.Add("b");
    remove_a();
  });
  remove_self = Manager()->RegHangupNotifyCb([&](const std::string&, const std::string&) {
    heard.Add("self");
    remove_self();
  });
  Keep(Manager()->RegHangupNotifyCb([&](const std::string&, const std::string& uid) {
    heard.Add("stays:" + uid);
  }));
  // These copies run again in TearDown although some entries are already gone, which relies on a
  // repeated unregister doing nothing.
  Keep(remove_a);
  Keep(remove_b);
  Keep(remove_self);

  // The first hang-up is heard by one of a and b, by self and by stays, which is three calls. The
  // second is heard by the same survivor and by stays, so five in total.
  for (const char* peer : {"p1", "p2"}) {
    const std::string sid = JoinLessonConf(std::string("c-") + peer);
    ASSERT_TRUE(RtsSim::PeerHangup(sid, peer));
  }
  ASSERT_TRUE(heard.WaitFor(5));
  Sim::Drain();
  std::vector<std::string> got = heard.values();
  ASSERT_EQ(got.size(), 5u) << ::testing::PrintToString(got);
  // The order inside a notification is not fixed here, so each round is sorted by itself. In round
  // one the survivor's single letter sorts first, then "self", then "stays:p1".
  std::sort(got.begin(), got.begin() + 3);
  // The first of a and b to run removed the other one for good.
  EXPECT_TRUE(got[0] == "a" || got[0] == "b") << got[0];
  EXPECT_EQ(got[1], "self");
  EXPECT_EQ(got[2], "stays:p1");
  std::sort(got.begin() + 3, got.end());
  // The survivor of round one must be the one heard in round two; a change from a to b would mean
  // the removal did not last.
  EXPECT_EQ(got[3], got[0]);
  EXPECT_EQ(got[4], "stays:p2");
}

// Unregister closures do nothing once their manager is gone; notifying an empty table
// does nothing.
TEST(RtsManagerTables, ClosuresOutlivingTheManagerDoNothing) {
  std::atomic<int> calls{0};
  RtsManager::UnregisterCallback unregister;
  {
    // A manager of its own instead of the shared one, so it can be destroyed while the closure is
    // still held.
    RtsManager manager;
    // Sent before any observer is registered, so this is the empty-table case and adds nothing to
    // the count.
    manager.NotifyControl("s", "x", "u");
    unregister = manager.RegControlNotifyCb(
        [&](const std::string&, const std::string&, const std::string&) { ++calls; });
    manager.NotifyControl("s", "x", "u");
  }
  // The manager is already destroyed at this point, so the closure has to notice that by itself
  // and must not reach into the old tables.
  unregister();
  unregister();
  // Only the notification sent between registration and destruction counts. No wait is needed,
  // since NotifyControl is expected to run its observers before it returns.
  EXPECT_EQ(calls, 1);
}

}  // namespace
