// NimRts: what reaches the SDK, the results and notifications on task thread 3, and the
// values the trampolines read out of the SDK's texts.
#include "nim/nim_rts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nim/nim_sdk_instance.h"
#include "nim_sdk_fixture.h"
#include "rts_sim_controls.h"

namespace {

using nimtest::Ev;
using nimtest::NimSdkTest;
using nimtest::Results;
using nimtest::RtsSim;
using nimtest::Sim;

// Ev joins texts, so numbers go through here. A bool is converted to int first and appears as 1 or
// 0 in the event texts.
std::string S(int n) { return std::to_string(n); }

TEST(NimRtsStartOptions, DefaultsAndValuesAsCompactJson) {
  // The whole text is compared, so a changed default, a renamed key or an added one fails here.
  // The keys come out in alphabetical order, not in the order of the fields.
  EXPECT_EQ(nim::RtsStartOptions().ToJsonString(),
            R"({"apns":"","audio_record":false,"custom_audio":false,"custom_info":"",)"
            R"("custom_video":false,"data_record":false,"keepcalling":true,"need_badge":true,)"
            R"("need_nick":true,"payload":"","push_enable":true,"sound":""})");
  // The lesson invitation: Chinese push text as UTF-8, not escaped; quotes escaped.
  nim::RtsStartOptions lesson;
  lesson.data_record = lesson.audio_record = true;
  lesson.apns = "呼叫您进行在线辅导";
  // The value is itself JSON but travels as a plain string, which is why its quotes are escaped in
  // the expected text.
  lesson.custom_info = R"({"k":"v"})";
  lesson.keepcalling = false;
  EXPECT_EQ(lesson.ToJsonString(),
            R"({"apns":"呼叫您进行在线辅导","audio_record":true,"custom_audio":false,)"
            R"("custom_info":"{\"k\":\"v\"}","custom_video":false,"data_record":true,)"
            R"("keepcalling":false,"need_badge":true,"need_nick":true,"payload":"",)"
            R"("push_enable":true,"sound":""})");
}

// Every notification of the SDK, as one text per event, in arrival order.
class RtsEvents {
 public:
  // Registers a function for each of the eight notification kinds, all writing to the one log, so
  // the order between different kinds can be checked too. The functions capture this, so the
  // object must stay in place while notifications can arrive. Tests create it before the action
  // they watch, or early events would go missing.
  RtsEvents() {
    NimRts::SetStartNotifyCbFunc([this](const std::string& sid, int type, const std::string& uid,
                                        const std::string& info, const std::string& channel) {
      // The kind comes first in each text, followed by the arguments in the order in which the
      // function receives them.
      events.Add(Ev({"start", sid, S(type), uid, info, channel}));
    });
    NimRts::SetAckNotifyCbFunc([this](const std::string& sid, int type, bool accept,
                                      const std::string& uid) {
      events.Add(Ev({"ack", sid, S(type), S(accept), uid}));
    });
    NimRts::SetSyncAckNotifyCbFunc([this](const std::string& sid, int type, bool accept,
                                          const std::string& ext) {
      events.Add(Ev({"sync_ack", sid, S(type), S(accept), ext}));
    });
    NimRts::SetConnectNotifyCbFunc([this](const std::string& sid, int type, int code,
                                          const std::string& ext) {
      events.Add(Ev({"connect", sid, S(type), S(code), ext}));
    });
    NimRts::SetMemberChangeCbFunc([this](const std::string& sid, int type,
                                         const std::string& uid, int change) {
      events.Add(Ev({"member", sid, S(type), uid, S(change)}));
    });
    NimRts::SetControlNotifyCbFunc([this](const std::string& sid, const std::string& info,
                                          const std::string& uid) {
      events.Add(Ev({"control", sid, info, uid}));
    });
    NimRts::SetHangupNotifyCbFunc([this](const std::string& sid, const std::string& uid) {
      events.Add(Ev({"hangup", sid, uid}));
    });
    NimRts::SetRecDataCbFunc([this](const std::string& sid, int type, const std::string& uid,
                                    const std::string& data) {
      // The data may contain zero bytes. It stays a std::string with its own length all the way
      // into the event text, so nothing is cut off at the first zero.
      events.Add(Ev({"data", sid, S(type), uid, data}));
    });
  }
  // Nothing in flight may reach a destroyed log.
  ~RtsEvents() { Sim::Drain(); }
  // Filled on the SDK's callback thread and read by the test, which therefore waits for a number
  // of entries with WaitFor before looking at them.
  Results<std::string> events;
};

class NimRtsTest : public NimSdkTest {
 protected:
  // Starts a session toward `peer` and returns its id.
  std::string StartSession(const std::string& peer, int type = 5) {
    // The callback holds a reference to this local, so the function must not return before the
    // result has arrived.
    Results<std::string> result;
    NimRts::Start(type, peer, nim::RtsStartOptions(),
                  [&](nim::NIMResCode code, const std::string& sid, int t,
                      const std::string& uid, const std::string& channel) {
                    result.Add(Ev({S(code), sid, S(t), uid, channel}));
                  });
    // EXPECT and not ASSERT, because a fatal GoogleTest assertion needs a function returning void
    // and this one returns the id.
    EXPECT_TRUE(result.WaitFor(1));
    // Cuts the id out of the joined text. In "200|abc|5|..." the id starts at 4, after the
    // three-digit code and its bar; the next bar is at 7, so the length is 7 - 4 = 3. This holds
    // for three-digit codes and ids without a bar.
    const std::string sid = result.at(0).substr(4, result.at(0).find('|', 4) - 4);
    // The order matters: first let everything the start has set off finish, then take the recorded
    // calls away, so the test that follows does not find them among its own.
    Sim::Drain();
    Sim::TakeCalls();
    return sid;
  }
};

// The arguments each command hands to its export; an empty callback gives no user data.
TEST_F(NimRtsTest, CommandsHandTheirArgumentsToTheSdk) {
  // A command, the export it should reach and the arguments expected there. Pointers to functions
  // and user data are recorded as present or not: the closing true,false means that the trampoline
  // is passed even without a callback, but no user data.
  struct Case {
    std::function<void()> command;
    const char* fn;
    const char* args;  // compact JSON of the recorded arguments
  };
  // The first command captures this by reference and runs later, in the loop, so the options have
  // to outlive the table.
  nim::RtsStartOptions options;
  options.custom_info = "info";
  // The Ack cases pin down the order of the flags: after the acceptance, the fourth argument
  // becomes data_record and the fifth audio_record. For SendData the bytes are recorded as a
  // presence flag and a length; "a\0b" is built with an explicit 3, since a plain literal would
  // end at the zero byte. An empty uid gives an empty extension.
  const std::vector<Case> cases = {
      {[&] { NimRts::Start(5, "s1", options, nullptr); }, "nim_rts_start",
       R"([5,"s1","{\"apns\":\"\",\"audio_record\":false,\"custom_audio\":false,)"
       R"(\"custom_info\":\"info\",\"custom_video\":false,\"data_record\":false,)"
       R"(\"keepcalling\":true,\"need_badge\":true,\"need_nick\":true,\"payload\":\"\",)"
       R"(\"push_enable\":true,\"sound\":\"\"}",true,false])"},
      {[] { NimRts::Ack("sid", 5, false, false, false, nullptr); }, "nim_rts_ack",
       R"(["sid",5,false,"{\"audio_record\":false,\"data_record\":false}",true,false])"},
      {[] { NimRts::Ack("sid", 5, true, true, false, nullptr); }, "nim_rts_ack",
       R"(["sid",5,true,"{\"audio_record\":false,\"data_record\":true}",true,false])"},
      {[] { NimRts::Control("sid", "ctl", nullptr); }, "nim_rts_control",
       R"(["sid","ctl","",true,false])"},
      {[] { NimRts::CreateConf("room", "ci", nullptr); }, "nim_rts_create_conf",
       R"(["room","ci","",true,false])"},
      {[] { NimRts::JoinConf("room", true, nullptr); }, "nim_rts_join_conf",
       R"(["room","{\"data_record\":true}",true,false])"},
      {[] { NimRts::Hangup("sid", nullptr); }, "nim_rts_hangup", R"(["sid","",true,false])"},
      {[] { NimRts::SendData("sid", 1, std::string("a\0b", 3), ""); }, "nim_rts_send_data",
       R"(["sid",1,true,3,""])"},
      {[] { NimRts::SendData("sid", 1, "x", "a1"); }, "nim_rts_send_data",
       R"(["sid",1,true,1,"{\"uid\":\"a1\"}"])"},
  };
  for (const Case& c : cases) {
    c.command();
    // Both sides are JSON values, so spacing in the outer array is irrelevant. The options inside
    // are strings, though, and must match character by character. The arguments are checked right
    // after each command because two cases can use the same export.
    EXPECT_EQ(Sim::LastArgs(c.fn), nim::StringToJsonValue(c.args)) << c.fn << " " << c.args;
  }
  // A callback makes user data.
  NimRts::Hangup("sid", [](nim::NIMResCode, const std::string&) {});
  // Index 3 is the user data in the argument list ["sid","",true,false] of a hang-up; with a
  // callback it turns from false to true.
  EXPECT_EQ(Sim::LastArgs("nim_rts_hangup")[3].asBool(), true);
}

// An outgoing session from start to the peer's hang-up, with data both ways.
TEST_F(NimRtsTest, OutgoingSessionRunsToThePeersHangup) {
  // Set up before the session starts, so the log also catches notifications that arrive before the
  // start's own result has been looked at.
  RtsEvents seen;
  Results<std::string> result;
  NimRts::Start(5, "student1", nim::RtsStartOptions(),
                [&](nim::NIMResCode code, const std::string& sid, int type,
                    const std::string& uid, const std::string& channel) {
                  result.Add(Ev({S(code), sid, S(type), uid, channel}));
                });
  ASSERT_TRUE(result.WaitFor(1));
  // The session id and channel are made up on the simulator's side, so the expected result is
  // built from its list and not from fixed values.
  const Json::Value sessions = RtsSim::Sessions();
  ASSERT_EQ(sessions.size(), 1u);
  const std::string sid = sessions[0]["session_id"].asString();
  EXPECT_EQ(result.at(0),
            Ev({"200", sid, "5", "student1", sessions[0]["channel_id"].asString()}));
  EXPECT_TRUE(result.AllOnUiHelper());

  ASSERT_TRUE(RtsSim::PeerAck(sid, true));
  // One acceptance by the peer brings two notifications, ack and then connect. Waiting for both
  // means the session is connected before data is sent.
  ASSERT_TRUE(seen.events.WaitFor(2));
  // Three bytes with a zero in the middle. The simulator reports data as hexadecimal, so they
  // appear as 010002, and the "hi" of the next call as 6869.
  NimRts::SendData(sid, 1, std::string("\x01\x00\x02", 3), "");
  NimRts::SendData(sid, 1, "hi", "student1");
  const Json::Value sent = RtsSim::TakeSentData();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0]["data"].asString(), "010002");
  // Without a recipient the extension is an empty string, not an object with an empty uid.
  EXPECT_EQ(sent[0]["ext"].asString(), "");
  EXPECT_EQ(sent[1]["data"].asString(), "6869");
  EXPECT_EQ(sent[1]["ext"].asString(), R"({"uid":"student1"})");

  // The length 5 is given explicitly; built from the literal alone, the string would end after
  // "ab".
  const std::string five("ab\0cd", 5);
  ASSERT_TRUE(RtsSim::PeerSendData(sid, "student1", five));
  ASSERT_TRUE(RtsSim::PeerControl(sid, "student1", "pause"));
  ASSERT_TRUE(RtsSim::MemberChange(sid, "student1", 2));
  ASSERT_TRUE(RtsSim::PeerHangup(sid, "student1"));
  // The two events from the acceptance plus one for each of the four peer actions above.
  ASSERT_TRUE(seen.events.WaitFor(6));
  EXPECT_EQ(seen.events.values(),
            (std::vector<std::string>{Ev({"ack", sid, "5", "1", "student1"}),
                                      Ev({"connect", sid, "5", "200", ""}),
                                      Ev({"data", sid, "5", "student1", five}),
                                      Ev({"control", sid, "pause", "student1"}),
                                      Ev({"member", sid, "5", "student1", "2"}),
                                      Ev({"hangup", sid, "student1"})}));
  // A second check on the length: the text must be exactly five characters longer than the same
  // event with empty data. Data cut at its zero byte would add just two.
  EXPECT_EQ(seen.events.at(2).size(), Ev({"data", sid, "5", "student1", ""}).size() + 5);
  EXPECT_TRUE(seen.events.AllOnUiHelper());
  // The peer's hang-up ends the session at the simulator too; this side does not have to hang up
  // as well.
  EXPECT_EQ(RtsSim::Sessions().size(), 0u);
}

// A peer's invitation, answered here or on another device of the account.
TEST_F(NimRtsTest, IncomingSessionsAreAnsweredHereOrElsewhere) {
  RtsEvents seen;
  // The channel is a number in the extension but reaches the notification as the text "987", next
  // to the custom_info "x".
  const std::string sid = RtsSim::PeerStart(5, "student2", R"({"custom_info":"x","channel_id":987})");
  ASSERT_TRUE(seen.events.WaitFor(1));
  EXPECT_EQ(seen.events.at(0), Ev({"start", sid, "5", "student2", "x", "987"}));

  Results<std::string> acks;
  NimRts::Ack(sid, 5, true, true, true,
              [&](nim::NIMResCode code, const std::string& s, int type, bool accept) {
                acks.Add(Ev({S(code), s, S(type), S(accept)}));
              });
  ASSERT_TRUE(acks.WaitFor(1));
  // The answer shows up in two places: its result in acks, the connection in the event log. They
  // are waited for separately, and the test does not fix an order between the two.
  ASSERT_TRUE(seen.events.WaitFor(2));
  EXPECT_EQ(acks.at(0), Ev({"200", sid, "5", "1"}));
  EXPECT_EQ(seen.events.at(1), Ev({"connect", sid, "5", "200", ""}));
  // Answering twice is refused by the SDK.
  NimRts::Ack(sid, 5, true, true, true,
              [&](nim::NIMResCode code, const std::string& s, int type, bool accept) {
                acks.Add(Ev({S(code), s, S(type), S(accept)}));
              });
  ASSERT_TRUE(acks.WaitFor(2));
  // A refused answer still reports the session, type and acceptance it was given; the code alone
  // tells the difference.
  EXPECT_EQ(acks.at(1), Ev({"404", sid, "5", "1"}));

  const std::string other = RtsSim::PeerStart(5, "student3", "");  // no extension at all
  ASSERT_TRUE(RtsSim::SyncAck(other, false, R"({"client_type":4})"));
  // Counted over the whole test: start, connect, start, sync_ack. Since the second start is at
  // index 2, the refused answer has produced no connect event.
  ASSERT_TRUE(seen.events.WaitFor(4));
  EXPECT_EQ(seen.events.at(2), Ev({"start", other, "5", "student3", "", ""}));
  // The 0 is the refusal made on the other device, and its extension is passed on as the raw text.
  EXPECT_EQ(seen.events.at(3), Ev({"sync_ack", other, "5", "0", R"({"client_type":4})"}));
}

TEST_F(NimRtsTest, ConferenceIsCreatedJoinedAndLeft) {
  Results<std::string> results;
  // Writes all results into one list, so the order across different commands can be checked as
  // well.
  const auto note = [&](const std::string& what) { results.Add(what); };
  NimRts::CreateConf("lesson-7", "ci", [&](nim::NIMResCode code) { note(Ev({"create", S(code)})); });
  // The name is already taken, so this gives 417. Its empty info must not replace the "ci" of the
  // first call, which the successful join below still returns.
  NimRts::CreateConf("lesson-7", "", [&](nim::NIMResCode code) { note(Ev({"create", S(code)})); });
  // Joining an unknown name gives 404 with an empty session id, the channel 0 and no info. It also
  // leaves no session behind, which the count of one below confirms.
  NimRts::JoinConf("nowhere", true,
                   [&](nim::NIMResCode code, const std::string& sid, int64_t channel,
                       const std::string& info) {
                     note(Ev({"join", S(code), sid, std::to_string(channel), info}));
                   });
  NimRts::JoinConf("lesson-7", true,
                   [&](nim::NIMResCode code, const std::string& sid, int64_t channel,
                       const std::string& info) {
                     note(Ev({"join", S(code), sid, std::to_string(channel), info}));
                   });
  ASSERT_TRUE(results.WaitFor(4));
  const Json::Value sessions = RtsSim::Sessions();
  ASSERT_EQ(sessions.size(), 1u);
  const std::string sid = sessions[0]["session_id"].asString();
  // The full list is compared, so the four results must come back in the order in which the
  // commands were given.
  EXPECT_EQ(results.values(),
            (std::vector<std::string>{
                Ev({"create", "200"}), Ev({"create", "417"}), Ev({"join", "404", "", "0", ""}),
                Ev({"join", "200", sid, sessions[0]["channel_id"].asString(), "ci"})}));

  NimRts::Control(sid, "sync", [&](nim::NIMResCode code, const std::string& s,
                                   const std::string& info) { note(Ev({"control", S(code), s, info})); });
  NimRts::Hangup(sid, [&](nim::NIMResCode code, const std::string& s) {
    note(Ev({"hangup", S(code), s}));
  });
  // The same id a second time: the first hang-up has ended the session, so this one gets 404 but
  // still names the session it was asked about.
  NimRts::Hangup(sid, [&](nim::NIMResCode code, const std::string& s) {
    note(Ev({"hangup", S(code), s}));
  });
  // Four results from creating and joining plus three from here, which puts the new ones at
  // indexes 4 to 6.
  ASSERT_TRUE(results.WaitFor(7));
  EXPECT_EQ(results.at(4), Ev({"control", "200", sid, "sync"}));
  EXPECT_EQ(results.at(5), Ev({"hangup", "200", sid}));
  EXPECT_EQ(results.at(6), Ev({"hangup", "404", sid}));
  EXPECT_TRUE(results.AllOnUiHelper());
}

// Scripted failures: the SDK's code reaches the caller unchanged.
TEST_F(NimRtsTest, FailuresPassTheSdksCodeThrough) {
  RtsEvents seen;
  // Applies to the next call of this export and is used up by it; StartSession below succeeds
  // again without any reset.
  Sim::FailNext("nim_rts_start", 408);
  Results<std::string> result;
  NimRts::Start(5, "s1", nim::RtsStartOptions(),
                [&](nim::NIMResCode code, const std::string& sid, int type,
                    const std::string& uid, const std::string& channel) {
                  result.Add(Ev({S(code), sid, S(type), uid, channel}));
                });
  ASSERT_TRUE(result.WaitFor(1));
  // On failure the type and uid are still reported, so a caller can tell which start it was, while
  // session id and channel are empty.
  EXPECT_EQ(result.at(0), Ev({"408", "", "5", "s1", ""}));

  const std::string sid = StartSession("s2");
  // This code is not the result of a command but appears in the connect notification. The peer's
  // acceptance itself succeeds, and the event at index 0 is its ack.
  Sim::FailNext("rts_connect", 11001);
  ASSERT_TRUE(RtsSim::PeerAck(sid, true));
  ASSERT_TRUE(seen.events.WaitFor(2));
  EXPECT_EQ(seen.events.at(1), Ev({"connect", sid, "5", "11001", ""}));

  Sim::FailNext("nim_rts_send_data", 500);
  // Called on the spot to get a const id. The inner Results is a local captured by reference, so
  // the wait has to come before the return.
  const std::string conf_sid = [&] {
    NimRts::CreateConf("c", "", nullptr);
    Results<std::string> joined;
    NimRts::JoinConf("c", false, [&](nim::NIMResCode, const std::string& s, int64_t,
                                     const std::string&) { joined.Add(s); });
    EXPECT_TRUE(joined.WaitFor(1));
    return joined.at(0);
  }();
  // SendData takes no callback here, so a failed send can be seen just by its absence from the
  // simulator's list. The first call uses up the failure, the second goes through.
  NimRts::SendData(conf_sid, 1, "lost", "");
  NimRts::SendData(conf_sid, 1, "kept", "");
  const Json::Value sent = RtsSim::TakeSentData();
  ASSERT_EQ(sent.size(), 1u);
  // The hexadecimal form of "kept": 6b 65 70 74.
  EXPECT_EQ(sent[0]["data"].asString(), "6b657074");
}

// The values the result trampolines read out of the SDK's extension.
TEST_F(NimRtsTest, ResultTrampolinesReadTheExtensionLeniently) {
  // The same extension is read by two trampolines in two ways: a start passes the channel on as
  // text, a join as a number.
  struct Case {
    const char* ext;
    const char* start_channel;  // as text
    int64_t join_channel;       // as a number
    const char* join_info;
  };
  // Traced for "-42abc": the start gets the text unchanged, the join reads digits up to the "a"
  // and gets -42. "x1" has no leading number and gives 0, 12.9 loses its fraction, and true
  // becomes "true" and 1. Arrays and objects as values give empty text or 0, as do a root that is
  // no object, broken text and a null pointer.
  const Case cases[] = {
      {R"({"channel_id":12345})", "12345", 12345, ""},
      {R"({"channel_id":"678","custom_info":"ci"})", "678", 678, "ci"},
      {R"({"channel_id":"x1"})", "x1", 0, ""},
      {R"({"channel_id":"-42abc"})", "-42abc", -42, ""},
      {R"({"channel_id":true,"custom_info":7})", "true", 1, "7"},
      {R"({"channel_id":12.9})", "12.9", 12, ""},
      {R"({"channel_id":[1],"custom_info":{}})", "", 0, ""},
      {R"([{"channel_id":1}])", "", 0, ""},
      {"", "", 0, ""},
      {"not json", "", 0, ""},
      {nullptr, "", 0, ""},
  };
  for (const Case& c : cases) {
    Results<std::string> got;
    NimRts::StartCallback start = [&](nim::NIMResCode code, const std::string& sid, int type,
                                      const std::string& uid, const std::string& channel) {
      got.Add(Ev({S(code), sid, S(type), uid, channel}));
    };
    NimRts::JoinConfCallback join = [&](nim::NIMResCode code, const std::string& sid,
                                        int64_t channel, const std::string& info) {
      got.Add(Ev({S(code), sid, std::to_string(channel), info}));
    };
    // Called directly, as the SDK would do it, which allows texts the simulator does not produce,
    // such as a null session id. Each call gets a holder of its own.
    NimRts::StartCallbackWrapper(200, nullptr, 5, "u", c.ext, nim::NewHolder(start));
    NimRts::JoinConfCallbackWrapper(200, "s", c.ext, nim::NewHolder(join));
    // Both callbacks refer to locals of this round, so the round may not end before they have run.
    ASSERT_TRUE(got.WaitFor(2));
    // For the failure message: a std::string must not be built from a null pointer, and one case
    // has exactly that.
    const std::string ext = c.ext ? c.ext : "(null)";
    EXPECT_EQ(got.at(0), Ev({"200", "", "5", "u", c.start_channel})) << ext;
    EXPECT_EQ(got.at(1), Ev({"200", "s", std::to_string(c.join_channel), c.join_info})) << ext;
  }
}

TEST_F(NimRtsTest, NotificationTrampolinesPassValuesOnAndDropWithoutAFunction) {
  RtsEvents seen;
  // No holder, or a holder with an empty function, posts nothing.
  NimRts::RecDataCallback empty;
  // The two ways of having no function: a null user data pointer here, and in the next line a
  // valid pointer to an empty std::function. The trampoline has to check for both before posting.
  NimRts::RecDataCallbackWrapper("s", 1, "u", "x", 1, "", nullptr);
  NimRts::RecDataCallbackWrapper("s", 1, "u", "x", 1, "", &empty);
  NimRts::StartNotifyCallbackWrapper("s", 1, "u", "{}", nullptr);
  // Null texts read as empty, null data of a stated length as no data.
  NimRts::MemberChangeCallback member = [&](const std::string& sid, int type,
                                            const std::string& uid, int change) {
    seen.events.Add(Ev({"direct", sid, S(type), uid, S(change)}));
  };
  NimRts::RecDataCallback data = [&](const std::string& sid, int, const std::string&,
                                     const std::string& bytes) {
    seen.events.Add(Ev({"direct-data", sid, S(static_cast<int>(bytes.size()))}));
  };
  // The SDK's side passes the change before the uid, the C++ function receives it after, hence the
  // 2 at the end of the expected event. The user data is a plain pointer to a local function, so
  // it must still exist when the posted call runs.
  NimRts::MemberChangeCallbackWrapper(nullptr, 1, 2, nullptr, nullptr, &member);
  // A length of 9 with a null pointer: the trampoline must go by the pointer, since copying 9
  // bytes from it would crash. The function sees a size of 0.
  NimRts::RecDataCallbackWrapper("s", 1, "u", nullptr, 9, nullptr, &data);
  // Dropped notifications cannot be waited for by number, so everything posted is allowed to
  // finish first. The exact list then shows that the three calls without a function added nothing.
  Sim::Drain();
  EXPECT_EQ(seen.events.values(),
            (std::vector<std::string>{Ev({"direct", "", "1", "", "2"}),
                                      Ev({"direct-data", "s", "0"})}));

  // Through the SDK: a kind set to an empty function hands the SDK no user data and is
  // dropped, the others keep arriving; a new registration replaces the old one.
  const std::string sid = RtsSim::PeerStart(1, "p", R"({"channel_id":"abc"})");
  NimRts::SetRecDataCbFunc(nullptr);
  // Setting an empty function still registers the trampoline, the true, but without user data, the
  // false. The trampoline's own check is what drops the data sent next.
  EXPECT_EQ(Sim::LastArgs("nim_rts_set_rec_data_cb_func"), nim::StringToJsonValue("[true,false]"));
  ASSERT_TRUE(RtsSim::PeerSendData(sid, "p", "gone"));
  Results<std::string> replaced;
  NimRts::SetControlNotifyCbFunc([&](const std::string& s, const std::string& info,
                                     const std::string& uid) {
    replaced.Add(Ev({"control", s, info, uid}));
  });
  ASSERT_TRUE(RtsSim::PeerControl(sid, "p", "c1"));
  ASSERT_TRUE(replaced.WaitFor(1));
  // By now a wrongly delivered "gone" or a second copy of the control event would have arrived.
  // The log holds three entries: the two direct ones and the start.
  Sim::Drain();
  EXPECT_EQ(seen.events.size(), 3u);
  // A channel that is not a number passes through as text, and the missing custom_info reads as
  // empty.
  EXPECT_EQ(seen.events.at(2), Ev({"start", sid, "1", "p", "", "abc"}));
  EXPECT_EQ(replaced.values(), std::vector<std::string>{Ev({"control", sid, "c1", "p"})});
}

// A library without the RTS exports: every operation prints the missing name and no
// callback ever runs.
using NimRtsMissingExports = nimtest::NimPartialSdkTest;

TEST_F(NimRtsMissingExports, CommandsPrintTheNameAndNeverCallBack) {
  // Each callback would add a number of its own, and the list must stay empty to the end.
  Results<int> calls;
  // The missing names are printed to standard output, so capturing has to begin before the first
  // command.
  testing::internal::CaptureStdout();
  NimRts::Start(5, "a", nim::RtsStartOptions(),
                [&](nim::NIMResCode, const std::string&, int, const std::string&,
                    const std::string&) { calls.Add(1); });
  NimRts::Ack("s", 5, true, true, true,
              [&](nim::NIMResCode, const std::string&, int, bool) { calls.Add(2); });
  NimRts::Control("s", "c", [&](nim::NIMResCode, const std::string&, const std::string&) {
    calls.Add(3);
  });
  NimRts::CreateConf("c", "", [&](nim::NIMResCode) { calls.Add(4); });
  NimRts::JoinConf("c", true, [&](nim::NIMResCode, const std::string&, int64_t,
                                  const std::string&) { calls.Add(5); });
  NimRts::Hangup("s", [&](nim::NIMResCode, const std::string&) { calls.Add(6); });
  NimRts::SendData("s", 1, "d", "");
  // Setters go through the same lookup as commands and print their missing name too.
  NimRts::SetHangupNotifyCbFunc([&](const std::string&, const std::string&) { calls.Add(7); });
  // The second hang-up, this time without a callback, shows that the name is printed again on each
  // attempt and whether or not there is a callback.
  NimRts::Hangup("s", nullptr);
  const std::string out = testing::internal::GetCapturedStdout();
  // nim_rts_hangup is left out of this list because its two appearances are counted separately
  // below.
  for (const char* name : {"nim_rts_start", "nim_rts_ack", "nim_rts_control",
                           "nim_rts_create_conf", "nim_rts_join_conf", "nim_rts_send_data",
                           "nim_rts_set_hangup_notify_cb_func"})
    EXPECT_NE(out.find("function [ " + std::string(name) + " ] not found \n"), std::string::npos)
        << name << "\n" << out;
  // Once per command.
  size_t hangups = 0;
  // Each search starts one character after the last hit, so a line is not counted twice. The
  // brackets belong to the search text and keep it to this exact name.
  for (size_t at = out.find("[ nim_rts_hangup ]"); at != std::string::npos;
       at = out.find("[ nim_rts_hangup ]", at + 1))
    ++hangups;
  EXPECT_EQ(hangups, 2u);
  // Whatever had been posted to thread 3 has run by the time this marker does.
  Results<int> marker;
  PostTask(kThreadUiHelper, [&] { marker.Add(0); });
  ASSERT_TRUE(marker.WaitFor(1));
  EXPECT_EQ(calls.size(), 0u);
}

}  // namespace
