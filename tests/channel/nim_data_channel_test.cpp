// The NIM data channel against the stand-in libnim.so: conference creation and joins,
// their reports, the session switch, sends and leaving.
#include <gtest/gtest.h>

#include "channel/channel_kind.h"
#include "channel/lesson_channel_holder.h"
#include "nim/manager/login_manager.h"
#include "nim/manager/rts_callback.h"
#include "nim/manager/rts_manager.h"
#include "nim/rts_sim_controls.h"

namespace {

using nimtest::Results;
using nimtest::RtsSim;
using nimtest::Sim;
using Lines = std::vector<std::string>;

// Expected values and the log kept by Recording share this form, so a name and its code are
// compared as one string: Report("lesson", -1) gives "lesson|-1".
std::string Report(const std::string& name, int code) {
  return name + "|" + std::to_string(code);
}

// Each test starts with the RTS callbacks registered and a login status under which joins go
// ahead. The channel under test sits in the process-wide holder, so teardown has to empty it or
// the next test would inherit it.
class NimDataChannelTest : public nimtest::NimSdkTest {
 protected:
  void SetUp() override {
    NimSdkTest::SetUp();
    RtsCallback::RegisterAll();
    // A rejoin depends on this status: FailedJoinHangsUpTheHeldSessionAndRejoinWaitsForLogin sets
    // it to 1 and DoJoinChannel then does nothing.
    nim_comp::LoginManager::GetInstance()->SetLoginStatus(3);
  }
  void TearDown() override {
    // The release comes before the drain, so whatever it sets off is dealt with while the base
    // fixture is still up.
    holder()->ReleaseDataChannel();
    Sim::Drain();
    nim_comp::LoginManager::GetInstance()->SetLoginStatus(0);
    NimSdkTest::TearDown();
  }
  static LessonChannelHolder* holder() { return LessonChannelHolder::GetInstance(); }

  // A conference made by someone else, as the callee finds it.
  static void CreateConference(const std::string& name) {
    // The callback captures this local by reference, so the wait below also keeps it alive until
    // the report has come.
    Results<int> created;
    nim_comp::RtsManager::GetInstance()->CreateConf(
        name, "", [&](nim::NIMResCode code) { created.Add(code); });
    ASSERT_TRUE(created.WaitFor(1));
    Sim::Drain();
  }
  // The returned callback holds only a pointer: the Results object must outlive every report that
  // can still arrive.
  DataJoinCallback Recording(Results<std::string>* reports) {
    return [reports](std::string name, int32_t code) { reports->Add(Report(name, code)); };
  }
  static DataChannelState State(BaseDataChannel* channel) {
    DataChannelState state;
    // Planted so that a test can see whether CopyStateTo leaves a field alone that a NIM channel
    // doesn't own.
    state.channelName = "caller's";
    channel->CopyStateTo(&state);
    return state;
  }
  // The names of the stand-in's functions called since the last look.
  static Lines CalledFunctions() {
    Lines names;
    for (const Json::Value& call : Sim::TakeCalls()) names.push_back(call["fn"].asString());
    return names;
  }
};

// Flag 1 creates the conference and then joins it, while flag 0 goes straight to the join. A
// create that finds the name already taken still leads to the join; another create failure, here
// 408, ends the attempt and its code is reported unchanged.
TEST_F(NimDataChannelTest, CallerCreatesTheConferenceCalleeOnlyJoins) {
  struct Case {
    const char* what;
    int32_t callerFlag;
    bool existsAlready;
    int createFailure;
    Lines calls;
    // The expected code as text; "0" also means that the channel must count as connected
    // afterwards.
    std::string report;
  };
  const Case cases[] = {
      {"caller, new", 1, false, 0, {"nim_rts_create_conf", "nim_rts_join_conf"}, "0"},
      {"caller, 417", 1, true, 0, {"nim_rts_create_conf", "nim_rts_join_conf"}, "0"},
      {"caller, 408", 1, false, 408, {"nim_rts_create_conf"}, "408"},
      {"callee", 0, true, 0, {"nim_rts_join_conf"}, "0"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string conference = "lesson-" + std::to_string(++n);
    if (c.existsAlready) CreateConference(conference);
    if (c.createFailure) Sim::FailNext("nim_rts_create_conf", c.createFailure);
    // Drops the create call made by CreateConference, which would otherwise stand in front of the
    // channel's own calls.
    Sim::TakeCalls();

    std::shared_ptr<BaseDataChannel> channel =
        holder()->CreateDataChannel(kDataChannelNim, c.callerFlag);
    ASSERT_TRUE(channel);
    Results<std::string> reports;
    channel->JoinChannel(conference, Recording(&reports), "ignored");
    ASSERT_TRUE(reports.WaitFor(1));
    // A second report or a late call would show up during this drain, so the exact comparisons
    // below also prove that there is just one report.
    Sim::Drain();
    EXPECT_EQ(reports.values(), Lines({Report(conference, std::stoi(c.report))}));
    EXPECT_TRUE(reports.AllOnUiHelper());
    EXPECT_EQ(CalledFunctions(), c.calls);
    EXPECT_EQ(State(channel.get()).connected, c.report == "0");
  }
}

// After a join the channel goes by its session id, no longer by the conference name it was given.
// That id is what SendData, SendPeerData and LeaveChannel are called with here.
TEST_F(NimDataChannelTest, JoinedSessionNamesTheChannelAndCarriesItsData) {
  std::shared_ptr<BaseDataChannel> channel = holder()->CreateDataChannel(kDataChannelNim, 1);
  Results<std::string> reports;
  channel->JoinChannel("lesson", Recording(&reports), "");
  ASSERT_TRUE(reports.WaitFor(1));
  const Json::Value sessions = RtsSim::Sessions();
  ASSERT_EQ(sessions.size(), 1u);
  const std::string session = sessions[0]["session_id"].asString();

  EXPECT_EQ(channel->GetChannelName(), session);
  const DataChannelState state = State(channel.get());
  EXPECT_EQ(state.nimSessionId, session);
  EXPECT_EQ(state.nimChannelId, sessions[0]["channel_id"].asString());
  EXPECT_TRUE(state.connected);
  EXPECT_EQ(state.channelName, "caller's");

  // The explicit length 4 keeps the leading NUL, at which a plain literal would end. The hex 00 63
  // 6d 64 checked below shows that all four bytes were sent.
  EXPECT_TRUE(channel->SendData(channel->GetChannelName(), std::string("\0cmd", 4)));
  const Json::Value sent = RtsSim::TakeSentData();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["session_id"].asString(), session);
  EXPECT_EQ(sent[0]["channel_type"].asInt(), 1);
  EXPECT_EQ(sent[0]["data"].asString(), "00636d64");
  EXPECT_EQ(sent[0]["ext"].asString(), "");

  Sim::TakeCalls();
  EXPECT_TRUE(channel->SendPeerData(session, 5, "control text"));
  const Json::Value control = Sim::LastArgs("nim_rts_control");
  ASSERT_FALSE(control.isNull());
  EXPECT_EQ(control[0].asString(), session);
  EXPECT_EQ(control[1].asString(), "control text");

  Results<std::string> left;
  channel->LeaveChannel(session, "student", Recording(&left));
  ASSERT_TRUE(left.WaitFor(1));
  // The leave report carries the name passed to LeaveChannel, here the session id, whereas a join
  // report carries the conference name.
  EXPECT_EQ(left.values(), Lines({Report(session, 0)}));
  Sim::Drain();
  EXPECT_EQ(RtsSim::Sessions().size(), 0u);
}

// A rejoin that lands in a new session while the channel holds one: the channel keeps
// neither, hangs both up and reports the failure.
TEST_F(NimDataChannelTest, SessionSwitchDropsBothSessionsAndReportsFailure) {
  std::shared_ptr<BaseDataChannel> channel = holder()->CreateDataChannel(kDataChannelNim, 1);
  Results<std::string> reports;
  channel->JoinChannel("lesson", Recording(&reports), "");
  ASSERT_TRUE(reports.WaitFor(1));
  const std::string first = channel->GetChannelName();

  Results<std::string> rejoin;
  // DoJoinChannel takes no name: it joins the conference remembered from JoinChannel again, which
  // opens a second session beside the held one.
  channel->DoJoinChannel(Recording(&rejoin));
  ASSERT_TRUE(rejoin.WaitFor(1));
  Sim::Drain();
  EXPECT_EQ(rejoin.values(), Lines({Report("lesson", -1)}));
  // The callback of the first join isn't run again; only the one given to DoJoinChannel hears of
  // the failure.
  EXPECT_EQ(reports.size(), 1u);
  EXPECT_EQ(channel->GetChannelName(), "");
  EXPECT_FALSE(State(channel.get()).connected);
  EXPECT_EQ(RtsSim::Sessions().size(), 0u) << "both sessions hung up";

  // Not in a conference any more: the next rejoin takes its session.
  channel->DoJoinChannel(Recording(&rejoin));
  // The same Results object already holds the failed attempt, so the new report is the second one,
  // at index 1.
  ASSERT_TRUE(rejoin.WaitFor(2));
  EXPECT_EQ(rejoin.at(1), Report("lesson", 0));
  EXPECT_NE(channel->GetChannelName(), "");
  EXPECT_NE(channel->GetChannelName(), first);
  EXPECT_TRUE(State(channel.get()).connected);
}

// A rejoin that fails gives up the old session too, so the channel ends up without a name and the
// service without a session.
TEST_F(NimDataChannelTest, FailedJoinHangsUpTheHeldSessionAndRejoinWaitsForLogin) {
  std::shared_ptr<BaseDataChannel> channel = holder()->CreateDataChannel(kDataChannelNim, 1);
  Results<std::string> reports;
  channel->JoinChannel("lesson", Recording(&reports), "");
  ASSERT_TRUE(reports.WaitFor(1));

  channel->SetState(false);
  Sim::FailNext("nim_rts_join_conf", 408);
  channel->DoJoinChannel(Recording(&reports));
  ASSERT_TRUE(reports.WaitFor(2));
  Sim::Drain();
  // A failed join is reported as -1, not as the 408 it got, unlike a failed create, whose code is
  // passed on.
  EXPECT_EQ(reports.at(1), Report("lesson", -1));
  EXPECT_EQ(channel->GetChannelName(), "");
  EXPECT_EQ(RtsSim::Sessions().size(), 0u);

  // Logging in (or out): the rejoin neither joins nor reports.
  nim_comp::LoginManager::GetInstance()->SetLoginStatus(1);
  Sim::TakeCalls();
  channel->DoJoinChannel(Recording(&reports));
  Sim::Drain();
  EXPECT_TRUE(CalledFunctions().empty());
  EXPECT_EQ(reports.size(), 2u);
}

// SetChannelName stores a session id without joining: the channel takes that name but stays
// unconnected and has no channel id, and MarkLost has nothing to change.
TEST_F(NimDataChannelTest, BorrowedSessionIsNamedNotJoined) {
  std::shared_ptr<BaseDataChannel> channel = holder()->CreateDataChannel(kDataChannelNim, 0);
  channel->SetChannelName("borrowed-session");
  const DataChannelState state = State(channel.get());
  EXPECT_EQ(state.nimSessionId, "borrowed-session");
  EXPECT_FALSE(state.connected);
  EXPECT_EQ(state.nimChannelId, "");
  EXPECT_EQ(state.channelName, "caller's");
  EXPECT_EQ(channel->GetType(), kDataChannelNim);
  channel->MarkLost();
  EXPECT_FALSE(State(channel.get()).connected);
}

// A join result that arrives after the holder let the channel go changes nothing and
// reports nothing; the session it opened is the service's to time out.
TEST_F(NimDataChannelTest, ResultAfterReleaseIsDropped) {
  // This shared_ptr keeps the object alive after the holder lets go, so the test shows the effect
  // of the release itself and not of destruction. Flag 0 never creates, hence the conference made
  // next.
  std::shared_ptr<BaseDataChannel> channel = holder()->CreateDataChannel(kDataChannelNim, 0);
  CreateConference("lesson");
  Results<std::string> reports;
  {
    // The gate spans both the join and the release, so the join result can't be handled until the
    // channel is already released.
    nimtest::UiHelperGate gate;
    channel->JoinChannel("lesson", Recording(&reports), "");
    holder()->ReleaseDataChannel();
  }
  Sim::Drain();
  EXPECT_EQ(reports.size(), 0u);
  EXPECT_EQ(channel->GetChannelName(), "");
  EXPECT_FALSE(channel->SendData("any", "late"));
}

}  // namespace
