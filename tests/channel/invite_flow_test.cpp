// The call session and its invitations against the stand-ins: Agora invitations through
// the signalling stand-in's scripted peers, NIM invitations through the stand-in's
// real-time sessions, with the channels of the lesson scripted by the test and the
// NIM start's re-send stepped on the manual clock.
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "agora/agora_device_manager.h"
#include "agora/agora_test_support.h"
#include "base/time.h"
#include "channel/call_session.h"
#include "channel/nim_invite.h"
#include "nim/manager/rts_callback.h"
#include "nim/nim_sdk_fixture.h"
#include "nim/rts_sim_controls.h"
#include "call_stand_ins.h"
#include "scripted_channels.h"
#include "sdk/nim/nim_rts_sdk.h"
#include "support/signalling_start_thread.h"

namespace {

using agoratest::Recorder;
using nimtest::RtsSim;
using nimtest::Sim;

CallSession* Session() { return CallSession::GetInstance(); }

// Holds the IM stand-in's own thread, so that the results of the commands given
// meanwhile wait: a start-notify callback of the test's own blocks that thread.
class SdkThreadGate {
 public:
  SdkThreadGate() {
    current_ = this;
    Sim::Get<decltype(&nim_rts_set_start_notify_cb_func)>("nim_rts_set_start_notify_cb_func")(
        &SdkThreadGate::Block, nullptr);
    RtsSim::PeerStart(1, "gatekeeper");
    std::unique_lock<std::mutex> lock(mutex_);
    // The wait returns the predicate's value, so after ten seconds without a call entered_ stays
    // false. Tests assert entered() before relying on the gate.
    entered_ = cond_.wait_for(lock, std::chrono::seconds(10), [this] { return entered_; });
  }
  ~SdkThreadGate() {
    Release();
    current_ = nullptr;
    RtsCallback::RegisterAll();  // the client's own start-notify callback again
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    cond_.notify_all();
  }
  bool entered() {
    std::lock_guard<std::mutex> lock(mutex_);
    return entered_;
  }

 private:
  // A plain C callback with no user data passed, so it finds its gate through the static pointer.
  // Waiting on the condition gives up the mutex, which is what lets entered() and Release() run
  // while the SDK thread is held here.
  static void Block(const char*, int, const char*, const char*, const void*) {
    SdkThreadGate* gate = current_;
    if (!gate) return;
    std::unique_lock<std::mutex> lock(gate->mutex_);
    gate->entered_ = true;
    gate->cond_.notify_all();
    gate->cond_.wait(lock, [gate] { return gate->released_; });
  }

  // One pointer serves the whole class, so only one gate may exist at a time.
  static SdkThreadGate* current_;
  std::mutex mutex_;
  std::condition_variable cond_;
  bool entered_ = false;
  bool released_ = false;
};
SdkThreadGate* SdkThreadGate::current_ = nullptr;

class InviteFlowTest : public CallStandInsTest {
 protected:
  // A record for the Agora route, chosen by invite_method 1. It names two accounts for the same
  // peer, so an outgoing call invites both; with caller false the same record describes an
  // incoming call.
  static One2OneCallInfo AgoraCall(bool caller) {
    One2OneCallInfo info;
    info.is_caller = caller;
    info.invite_method = 1;
    info.data_service = 1;
    info.audio_service = 1;
    info.channel_name = "lesson-7";
    info.peer_agora_user = "stu_mobile";
    info.peer_agora_user2 = "stu_pc";
    info.agora_uid = 77;
    info.channel_key = "media-key";
    info.invite_extra = R"({"sessionId":"lesson-7"})";
    return info;
  }
  // A record for the NIM route, chosen by invite_method 0. It needs no channel name or key,
  // because the start itself creates the session and its result supplies the id.
  static One2OneCallInfo NimCall() {
    One2OneCallInfo info;
    info.is_caller = true;
    info.invite_method = 0;
    info.peer_accid = "stu1";
    info.invite_extra = R"({"k":1})";
    return info;
  }
};

TEST_F(InviteFlowTest, OutgoingAgoraCallJoinsDataThenMediaThenInvitesBothAccounts) {
  agora_sig_sim::AddPeer("stu_mobile");
  agora_sig_sim::AddPeer("stu_pc");
  // As the calls subsystem does: the invitation goes out once the media channel is in.
  std::vector<std::string> joins;
  Session()->AddJoinObserver([&joins](std::string channel, int uid) {
    joins.push_back(channel + " " + std::to_string(uid));
    Session()->SendInvite();
  });
  Session()->SetCallInfo(AgoraCall(true));
  Session()->JoinChannels();
  // The second number of each Create line follows is_caller: 1 here, 0 in the incoming call's
  // test.
  EXPECT_EQ(holder_->Lines(), (std::vector<std::string>{"data:Create 1 1", "chat:Create 1 1",
                                                       "data:JoinChannel lesson-7 "}));
  holder_->ClearLines();
  ASSERT_TRUE(Settle());
  // Checked after settling, so an invitation already under way would have shown up.
  EXPECT_TRUE(SignallingOps("channelInvite").empty()) << "no invitation before the channels";

  holder_->Data()->Answer("lesson-7", 0);
  EXPECT_EQ(holder_->Lines(),
            (std::vector<std::string>{"chat:JoinChannel lesson-7 77 media-key"}));
  EXPECT_TRUE(joins.empty());
  // The observer runs inside this answer, so its entry can be checked on the next line without
  // waiting. It also sends the invitations, which are therefore started only by the chat channel's
  // 200.
  holder_->Chat()->Answer(200, "lesson-7", 77);
  EXPECT_EQ(joins, (std::vector<std::string>{"lesson-7 77"}));
  EXPECT_EQ(Session()->FormatStatusFlags(), "111");

  ASSERT_TRUE(Settle());
  const std::string extra = AgoraCall(true).invite_extra;
  EXPECT_EQ(SignallingOps("channelInvite"),
            (std::vector<std::string>{"channelInviteUser2 lesson-7 stu_mobile " + extra,
                                      "channelInviteUser2 lesson-7 stu_pc " + extra}));
  for (const char* peer : {"stu_mobile", "stu_pc"}) {
    auto inbox = agora_sig_sim::PeerInbox(peer);
    ASSERT_EQ(inbox.size(), 1u) << peer;
    EXPECT_EQ(inbox[0].kind, "invite");
    EXPECT_EQ(inbox[0].channel, "lesson-7");
    EXPECT_EQ(inbox[0].text, extra);
  }

  // The peer's accepting account reaches the calls' observer; the other account's
  // invitation is then ended, and a hang-up leaves and ends both.
  // The session keeps its registrations for the life of the process, past this test:
  // the observer owns its recorder.
  auto accepted = std::make_shared<Recorder<std::string>>();
  Session()->RegInviteAcceptedByPeerCb(
      [accepted](std::string channel, std::string account, uint32_t, std::string) {
        accepted->Add(channel + " " + account);
      });
  ASSERT_TRUE(agora_sig_sim::PeerAccept("stu_pc", "lesson-7", ""));
  ASSERT_TRUE(accepted->WaitFor(1));
  EXPECT_EQ(accepted->Items()[0], "lesson-7 stu_pc");
  // stu_mobile's invitation is ended here and again by the hang-up, which ends both accounts'
  // invitations whatever happened to them before. That is why its channelInviteEnd line is
  // expected twice, with channelLeave in between.
  Session()->DropInvite("stu_mobile");
  Session()->Hangup();
  ASSERT_TRUE(Settle());
  EXPECT_EQ(SignallingOps("channel"),
            (std::vector<std::string>{"channelInviteEnd lesson-7 stu_mobile 0",
                                      "channelLeave lesson-7",
                                      "channelInviteEnd lesson-7 stu_mobile 0",
                                      "channelInviteEnd lesson-7 stu_pc 0"}));
}

TEST_F(InviteFlowTest, AgoraJoinFailuresClearTheirFlagAndStopTheSequence) {
  struct Case {
    int dataCode;
    int chatCode;
    // One digit per step: a failed NIM start clears the first, a failed data join the second and a
    // failed media join the third. A data answer of 417 thus gives "101", and a chat answer of 408
    // gives "110".
    const char* flags;
    bool mediaJoined;
  };
  // Success is 0 from a data channel and 200 from a chat channel, nothing else.
  const std::vector<Case> cases = {
      {-1, 0, "101", false}, {417, 0, "101", false}, {0, -1, "110", true},
      {0, 408, "110", true}, {0, 200, "111", true},
  };
  int joined = 0;
  Session()->AddJoinObserver([&joined](std::string, int) { ++joined; });
  for (const Case& c : cases) {
    // Sets the digits again that the previous case cleared; without it the 0 in "101" would carry
    // over into the next round.
    Session()->MarkFinished();
    joined = 0;
    Session()->SetCallInfo(AgoraCall(true));
    Session()->JoinChannels();
    // Drops the lines of creation and of the data join, so that any line found after the data
    // answer stands for the media join.
    holder_->ClearLines();
    holder_->Data()->Answer("other-lesson", -1);  // another channel: ignored
    EXPECT_EQ(Session()->FormatStatusFlags(), "111");
    holder_->Data()->Answer("lesson-7", c.dataCode);
    EXPECT_EQ(!holder_->Lines().empty(), c.mediaJoined) << c.dataCode;
    if (c.mediaJoined) holder_->Chat()->Answer(c.chatCode, "lesson-7", 77);
    EXPECT_EQ(Session()->FormatStatusFlags(), c.flags) << c.dataCode << " " << c.chatCode;
    EXPECT_EQ(joined, c.chatCode == 200 && c.mediaJoined ? 1 : 0);
  }
  ASSERT_TRUE(Settle());
  // Even the case that joins fully sends no invitation, because this observer only counts. Joining
  // does not invite by itself; whoever observes the join has to call SendInvite.
  EXPECT_TRUE(SignallingOps("channelInvite").empty());
}

TEST_F(InviteFlowTest, IncomingAgoraCallIsAcceptedOnlyOnceInTheMediaChannel) {
  agora_sig_sim::AddPeer("stu_mobile");
  // The calls subsystem's part: the received invitation becomes the call record.
  auto received = std::make_shared<Recorder<std::string>>();  // outlives the test, as above
  Session()->RegInviteReceivedCb(
      [received](std::string channel, std::string account, uint32_t, std::string extra) {
        received->Add(channel + "|" + account + "|" + extra);
      });
  // The acceptance is tied to the join, just as the invitation is for a caller, so the peer hears
  // of it only when the media channel is in.
  Session()->AddJoinObserver([](std::string, int) { Session()->SendAccept(); });
  ASSERT_TRUE(agora_sig_sim::PeerInvite("stu_mobile", "lesson-7", R"({"dataService":1})"));
  ASSERT_TRUE(received->WaitFor(1));
  EXPECT_EQ(received->Items()[0], R"(lesson-7|stu_mobile|{"dataService":1})");

  One2OneCallInfo info = AgoraCall(false);
  Session()->SetCallInfo(info);
  Session()->JoinChannels();  // a callee's record is only handed over
  EXPECT_TRUE(holder_->Lines().empty());

  Session()->Accept();  // joins the channels first
  EXPECT_EQ(holder_->Lines(), (std::vector<std::string>{"data:Create 1 0", "chat:Create 1 0",
                                                       "data:JoinChannel lesson-7 "}));
  ASSERT_TRUE(Settle());
  // The filter also matches channelInviteAccept, so this shows that Accept has sent nothing to the
  // peer while the data channel is still unanswered.
  EXPECT_TRUE(SignallingOps("channelInvite").empty());
  holder_->Data()->Answer("lesson-7", 0);
  holder_->Chat()->Answer(200, "lesson-7", 77);
  ASSERT_TRUE(Settle());
  // The record names two accounts, but only stu_mobile, which sent the invitation, gets the
  // acceptance. The trailing space in the line is the empty extra.
  EXPECT_EQ(SignallingOps("channelInvite"),
            (std::vector<std::string>{"channelInviteAccept lesson-7 stu_mobile 0 "}));
  auto inbox = agora_sig_sim::PeerInbox("stu_mobile");
  ASSERT_FALSE(inbox.empty());
  EXPECT_EQ(inbox.back().kind, "accept");
}

TEST_F(InviteFlowTest, RefusingAnAgoraCallSendsAnEmptyExtra) {
  agora_sig_sim::AddPeer("stu_mobile");
  ASSERT_TRUE(agora_sig_sim::PeerInvite("stu_mobile", "lesson-7", "{}"));
  Session()->SetCallInfo(AgoraCall(false));
  // No JoinChannels comes first: a refusal needs the call record and the received invitation, but
  // no channel. The record's own invite_extra is not sent along.
  Session()->Refuse();
  ASSERT_TRUE(Settle());
  EXPECT_EQ(SignallingOps("channelInvite"),
            (std::vector<std::string>{"channelInviteRefuse lesson-7 stu_mobile 0 "}));
  EXPECT_EQ(Session()->FormatStatusFlags(), "111");
}

TEST_F(InviteFlowTest, OutgoingNimCallIsResentEvery3SecondsUntilItsResult) {
  Session()->SetCallInfo(NimCall());
  {
    SdkThreadGate gate;  // the start's result waits on the stand-in's thread
    ASSERT_TRUE(gate.entered());
    // TakeCalls empties the log as it returns it, so each count below covers only the calls made
    // since the previous one.
    Sim::TakeCalls();
    Session()->JoinChannels();  // NIM: the start itself
    Json::Value calls = Sim::TakeCalls();
    ASSERT_EQ(CountCalls(calls, "nim_rts_start"), 1);
    Json::Value args;
    // Other SDK calls may stand beside the start, so its arguments are picked out by function
    // name.
    for (const Json::Value& call : calls)
      if (call["fn"].asString() == "nim_rts_start") args = call["args"];
    EXPECT_EQ(args[0].asInt(), NimInvite::kChannelType);
    EXPECT_EQ(args[1].asString(), "stu1");
    // The options travel as JSON text inside one argument and have to be parsed a second time. The
    // record's invite_extra arrives unchanged as custom_info.
    Json::Value options = nim::StringToJsonValue(args[2].asString());
    EXPECT_EQ(options["custom_info"].asString(), R"({"k":1})");
    EXPECT_EQ(options["apns"].asString(), "呼叫您进行在线辅导");
    EXPECT_TRUE(options["data_record"].asBool());
    EXPECT_TRUE(options["audio_record"].asBool());
    EXPECT_TRUE(options["keepcalling"].asBool());
    EXPECT_FALSE(options["custom_video"].asBool());

    // The interval is tested at its edge: nothing after 2999 ms, one start at 3000 and the next at
    // 6000. With the first one, three starts are then waiting for results.
    Step(2999);
    EXPECT_EQ(CountCalls(Sim::TakeCalls(), "nim_rts_start"), 0);
    Step(1);
    EXPECT_EQ(CountCalls(Sim::TakeCalls(), "nim_rts_start"), 1);
    Step(3000);
    EXPECT_EQ(CountCalls(Sim::TakeCalls(), "nim_rts_start"), 1);
  }
  // The results arrive: the first ends the re-send, the later ones carry an old id.
  Sim::Drain();
  ASSERT_TRUE(Settle());
  const std::string sessionId = Session()->GetCallInfo().rts_session_id;
  EXPECT_FALSE(sessionId.empty());
  EXPECT_EQ(Session()->FormatStatusFlags(), "111");
  // Two more full intervals pass to show that the re-send has really ended and that the id taken
  // from the first result stays in place.
  Step(3000);
  Step(3000);
  EXPECT_EQ(CountCalls(Sim::TakeCalls(), "nim_rts_start"), 0);
  EXPECT_EQ(Session()->GetCallInfo().rts_session_id, sessionId);
}

TEST_F(InviteFlowTest, AFailedNimStartIsReportedOnceAndNotResent) {
  std::vector<int> results;
  Session()->SetResultCallback([&results](int code) { results.push_back(code); });
  // Sets all the flags, so that the digit cleared by the failed start stands out: "111" becomes
  // "011".
  Session()->MarkFinished();
  Session()->SetCallInfo(NimCall());
  // Has to be set before JoinChannels, which issues the start itself.
  Sim::FailNext("nim_rts_start", 408);
  Session()->JoinChannels();
  ASSERT_TRUE(Settle());
  EXPECT_EQ(results, (std::vector<int>{408}));
  EXPECT_EQ(Session()->FormatStatusFlags(), "011");
  // Removes the failed start from the log, so the count after a full interval would show only a
  // re-send.
  Sim::TakeCalls();
  Step(3000);
  EXPECT_EQ(CountCalls(Sim::TakeCalls(), "nim_rts_start"), 0);
}

TEST_F(InviteFlowTest, StopTasksEndsTheResendAndLateResultsAreDropped) {
  Session()->SetCallInfo(NimCall());
  {
    // The inner scope sets the order: the invitation is closed while the start's result is held
    // back, and the end of the scope lets that result through.
    SdkThreadGate gate;
    ASSERT_TRUE(gate.entered());
    Session()->JoinChannels();
    Session()->Close();  // stops and deletes the invitation while its result waits
    EXPECT_FALSE(Session()->HasInvite());
    Sim::TakeCalls();
    Step(3000);
    EXPECT_EQ(CountCalls(Sim::TakeCalls(), "nim_rts_start"), 0);
  }
  ASSERT_TRUE(Settle());
  // The result has arrived by now but finds no invitation, so it neither stores a session id nor
  // sets a flag.
  EXPECT_TRUE(Session()->GetCallInfo().rts_session_id.empty());
  EXPECT_EQ(Session()->FormatStatusFlags(), "000");
}

TEST_F(InviteFlowTest, IncomingNimCallTakesItsIdsAndAnswersThroughTheSession) {
  auto starts = std::make_shared<Recorder<std::string>>();  // outlives the test, as above
  Session()->RegRtsStartNotifyCb([starts](const std::string& sid, int type, const std::string& uid,
                                          const std::string&, const std::string& channel) {
    starts->Add(sid + "|" + std::to_string(type) + "|" + uid + "|" + channel);
  });
  const std::string sid = RtsSim::PeerStart(NimInvite::kChannelType, "stu1");
  ASSERT_TRUE(starts->WaitFor(1));
  const std::string start = starts->Items()[0];
  // Takes the last field of the recorded line: from "s|5|stu1|9" the text after the final bar is
  // "9".
  const std::string channelId = start.substr(start.rfind('|') + 1);

  std::vector<std::string> answers;
  Session()->SetAckCallback([&answers](int code, std::string id, int type, bool accepted) {
    answers.push_back(std::to_string(code) + " " + id + " " + std::to_string(type) + " " +
                      (accepted ? "yes" : "no"));
  });
  One2OneCallInfo info = NimCall();
  info.is_caller = false;
  // A callee has no start result of its own, so the session id and the channel id are copied from
  // the start notification into the record.
  info.rts_session_id = sid;
  info.rts_notify_extra = channelId;
  Session()->SetCallInfo(info);
  Sim::TakeCalls();
  // Joining as a callee must not start a second session; the answer goes out only with Accept
  // below.
  Session()->JoinChannels();  // the callee's Invite sends nothing
  EXPECT_EQ(CountCalls(Sim::TakeCalls(), "nim_rts_start"), 0);

  Session()->Accept();  // a NIM call is accepted at once
  ASSERT_TRUE(Settle());
  // The parts are result code, session id, channel type and whether the call was accepted. Unlike
  // an Agora call, no channel answer is needed before this.
  EXPECT_EQ(answers, (std::vector<std::string>{"200 " + sid + " 5 yes"}));
  EXPECT_EQ(Session()->FormatStatusFlags(), "000") << "Accept changes no flag";
}

TEST_F(InviteFlowTest, ControlMessagesNeedNoInvitation) {
  agora_sig_sim::AddPeer("stu_mobile");
  ASSERT_FALSE(Session()->HasInvite());
  // The first argument picks the route: true sends an instant signalling message to an account,
  // false sends a control message to a NIM session, and the second argument is read accordingly.
  Session()->SendControlMessage(true, "stu_mobile", 0, "busy");
  ASSERT_TRUE(Settle());
  auto inbox = agora_sig_sim::PeerInbox("stu_mobile");
  ASSERT_EQ(inbox.size(), 1u);
  EXPECT_EQ(inbox[0].kind, "instant");
  EXPECT_EQ(inbox[0].text, "busy");

  Sim::TakeCalls();
  Session()->SendControlMessage(false, "rts-session", 0, "busy");
  Json::Value args = Sim::LastArgs("nim_rts_control");
  ASSERT_FALSE(args.isNull());
  EXPECT_EQ(args[0].asString(), "rts-session");
  EXPECT_EQ(args[1].asString(), "busy");
}

}  // namespace

namespace {

// The same call over the client's real Agora channels: the signalling stand-in's channel
// and the RTC stand-in's engine.
class AgoraInviteOverRealChannelsTest : public InviteFlowTest {
 protected:
  // The base sets up first and its scripted holder is then dropped, since it would otherwise keep
  // supplying scripted channels. The logs are cleared last, so that calls made by the setup itself
  // do not appear in a test's comparison.
  void SetUp() override {
    InviteFlowTest::SetUp();
    holder_.reset();  // the holder makes the real channels again
    agora_rtc_sim::Reset();
    AgoraDeviceManager::GetInstance()->SetAppId(agoratest::kAppId);
    AgoraDeviceManager::GetInstance()->SetEngineMode(1);
    agora_rtc_sim::ClearCalls();
    agora_sig_sim::ClearCalls();
  }
  // The channels are released and settled while the engine still exists, since leaving the media
  // channel needs it; the base's teardown comes last.
  void TearDown() override {
    LessonChannelHolder::GetInstance()->ReleaseDataChannel();
    LessonChannelHolder::GetInstance()->ReleaseChatChannel();
    Settle();
    AgoraDeviceManager::GetInstance()->ReleaseEngine();
    InviteFlowTest::TearDown();
  }
};

TEST_F(AgoraInviteOverRealChannelsTest, DataThenMediaThenTheInvitation) {
  agora_sig_sim::AddPeer("stu_mobile");
  agora_sig_sim::AddPeer("stu_pc");
  // The real channels answer in their own time, so the join is awaited through a recorder instead
  // of being read straight after JoinChannels.
  Recorder<std::string> joined;
  Session()->AddJoinObserver([&joined](std::string channel, int uid) {
    joined.Add(channel + " " + std::to_string(uid));
    Session()->SendInvite();
  });
  Session()->SetCallInfo(AgoraCall(true));
  Session()->JoinChannels();
  ASSERT_TRUE(joined.WaitFor(1));
  EXPECT_EQ(joined.Items()[0], "lesson-7 77");
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Session()->FormatStatusFlags(), "111");

  // Signalling: the channel joined before either invitation went out.
  std::vector<std::string> ops;
  // Only these two operations are kept, because their relative order is the point and other
  // signalling calls would disturb an exact comparison.
  for (const agora_sig_sim::Call& call : agora_sig_sim::Calls())
    if (call.op == "channelJoin" || call.op == "channelInviteUser2")
      ops.push_back(call.op + " " + call.args[0] + (call.args.size() > 1 ? " " + call.args[1] : ""));
  EXPECT_EQ(ops, (std::vector<std::string>{"channelJoin lesson-7",
                                           "channelInviteUser2 lesson-7 stu_mobile",
                                           "channelInviteUser2 lesson-7 stu_pc"}));
  // Media: communication profile, then the join with the record's key, channel and uid.
  std::vector<std::string> media;
  for (const agora_rtc_sim::Call& call : agora_rtc_sim::Calls()) {
    if (call.op == "setChannelProfile") media.push_back("profile " + call.args[0]);
    if (call.op == "joinChannel")
      media.push_back("join " + call.args[0] + " " + call.args[1] + " " + call.args.back());
  }
  // Fatal on a mismatch, because the next lines index both entries.
  ASSERT_EQ(media.size(), 2u);
  EXPECT_EQ(media[0], "profile 0");
  EXPECT_EQ(media[1], "join media-key lesson-7 77");
  for (const char* peer : {"stu_mobile", "stu_pc"}) {
    // The whole inbox is searched, since with a real channel other events may stand beside the
    // invitation.
    bool invited = false;
    for (const auto& event : agora_sig_sim::PeerInbox(peer))
      invited = invited || (event.kind == "invite" && event.channel == "lesson-7");
    EXPECT_TRUE(invited) << peer;
  }
}

}  // namespace
