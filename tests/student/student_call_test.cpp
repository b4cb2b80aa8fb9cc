// The simulated student's calls against the teacher's call session over both stand-ins:
// it calls the teacher (signalling invitation, IM real-time session), cancels, and
// answers the teacher's calls with acceptance, refusal, the busy answer or silence. The
// teacher's side is the landed call session and its invitations, with the lesson's
// channels scripted; every wait is on the stand-ins' delivery, never on time.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <json/value.h>

#include "channel/call_stand_ins.h"
#include "common/json_util.h"
#include "testing/student/student_call.h"

namespace {

using agoratest::Recorder;
using student::CallState;
using student::Reply;
using student::StudentCaller;

// Runs the teacher's CallSession singleton against a StudentCaller in both directions, over
// signalling and over IM. A test registers callbacks that write into recorders, starts the call
// from one side, answers it from the other, and then compares the student's call state with the
// recorded events. The session holds one call record at a time, so each case sets it with
// SetCallInfo before the teacher acts. Recorders last for a whole test, so the looping tests take
// their sizes before each case and check only the growth. The student's state is read after Settle
// and Poll, in that order.
CallSession* Session() { return CallSession::GetInstance(); }

// The teacher's client answers like this: the styled form of the busy answer.
constexpr char kTeacherBusy[] = "{\n   \"code\" : 1,\n   \"ver\" : \"1\"\n}\n";

// Two signalling accounts, one IM account and a fixed uid. Calls over signalling show up at the
// teacher as coming from stu_mobile, calls over IM from stu_nim, and the expected strings in the
// tests are built from these names.
StudentCaller::Accounts Accounts() {
  StudentCaller::Accounts accounts;
  accounts.agora = "stu_mobile";
  accounts.agoraPc = "stu_pc";
  accounts.nim = "stu_nim";
  accounts.uid = 4242;
  return accounts;
}

// The tests pass 1 for a call over signalling and 0 for one over IM. The price is a whole number
// and the balance has a fraction, so the text test sees both forms of money: 12 becomes "12.0" and
// 356.5 stays "356.5".
student::CallCard Card(int inviteMethod) {
  student::CallCard card;
  card.studentId = 2001;
  card.studentName = "模拟学生";
  card.nimAccount = "stu_nim";
  card.teacherName = "演示老师";
  card.price = 12;
  card.balance = 356.5;
  card.imId = 9001;
  card.subjectId = 1047;
  card.chessBoardType = 2;
  card.inviteMethod = inviteMethod;
  return card;
}

class StudentCallTest : public CallStandInsTest {
 protected:
  // The student's view after the stand-ins delivered everything.
  CallState OwnAfterPoll(StudentCaller& pupil) {
    // Settle comes first, because Poll can only take in what has been delivered by then.
    EXPECT_TRUE(Settle());
    pupil.Poll();
    return pupil.OwnCall();
  }
  CallState TeacherAfterPoll(StudentCaller& pupil) {
    EXPECT_TRUE(Settle());
    pupil.Poll();
    EXPECT_TRUE(Settle());  // what the student's answer caused
    return pupil.TeacherCall();
  }

  // The teacher's record of a call over signalling in `channel`.
  static One2OneCallInfo AgoraRecord(bool caller, const std::string& channel) {
    // Both student accounts are named, so an invitation goes to each of them. The extra text
    // carries the channel, for example {"sessionId":"t-accept"}, which lets a test tell one case's
    // invitation from another's.
    One2OneCallInfo info;
    info.is_caller = caller;
    info.invite_method = 1;
    info.channel_name = channel;
    info.peer_agora_user = "stu_mobile";
    info.peer_agora_user2 = "stu_pc";
    info.agora_uid = 77;
    info.channel_key = "media-key";
    info.invite_extra = R"({"sessionId":")" + channel + R"("})";
    return info;
  }
  // The teacher's media channel is joined: the scripted channels answer.
  void JoinMedia(const std::string& channel) {
    // Both scripted channels have to answer, the data channel with 0 and the chat channel with
    // 200, the channel name and uid 77, the agora_uid of AgoraRecord. Join observers send the
    // acceptance or the invitation, so a signalling test that leaves this out would see neither.
    holder_->Data()->Answer(channel, 0);
    holder_->Chat()->Answer(200, channel, 77);
  }
};

TEST(StudentCallTextTest, TheBusyAnswerIsAnIntegerCodeOfOne) {
  // Layout and further members do not matter, as the styled form shows, but the type does: the
  // text "1" and the fraction 1.5 are no busy answer. Neither is an array, plain text or empty
  // input, which must give false and not an error.
  const std::vector<std::pair<std::string, bool>> cases = {
      {student::kBusyAnswer, true},
      {kTeacherBusy, true},
      {R"({"code":2,"ver":"1"})", false},
      {R"({"code":"1"})", false},
      {R"({"code":1.5})", false},
      {R"([1])", false},
      {"busy", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(student::IsBusyAnswer(c.first), c.second) << c.first;
}

TEST(StudentCallTextTest, TheInvitationCarriesTheMembersTheTeachersReaderTakes) {
  Json::Value root;
  ASSERT_TRUE(json_util::ParseJson(student::InvitationText(Card(0)), root));
  // Numbers of the teacher's side travel as text, with one decimal for money.
  EXPECT_EQ(root["sId"], Json::Value("2001"));
  EXPECT_EQ(root["sName"], Json::Value("模拟学生"));
  EXPECT_EQ(root["sNimId"], Json::Value("stu_nim"));
  // Comparing with a Json::Value checks the type as well: the number 12.0 would not equal the text
  // "12.0".
  EXPECT_EQ(root["tOnlinePrice"], Json::Value("12.0"));
  EXPECT_EQ(root["balance"], Json::Value("356.5"));
  EXPECT_EQ(root["servImId"], Json::Value("9001"));
  EXPECT_EQ(root["tSubjectName"], Json::Value("1047"));
  // The service numbers are integers.
  for (const char* key : {"chessBoardType", "inviteMethod", "dataService", "audioService"})
    EXPECT_TRUE(root[key].isInt()) << key;
  // A missing member would also read as 0 here. The isInt check above is what proves that the zero
  // is really written, since a null value is not an integer.
  EXPECT_EQ(root["inviteMethod"].asInt(), 0);
  EXPECT_EQ(root["chessBoardType"].asInt(), 2);
}

TEST_F(StudentCallTest, TheTeacherAnswersTheStudentsSignallingCall) {
  auto received = std::make_shared<Recorder<std::string>>();  // the session keeps it
  Session()->RegInviteReceivedCb(
      [received](std::string channel, std::string account, uint32_t uid, std::string extra) {
        received->Add(channel + "|" + account + "|" + std::to_string(uid) + "|" + extra);
      });
  struct Case {
    const char* channel;
    const char* answer;
    CallState expected;
  };
  const std::vector<Case> cases = {{"call-a", "accept", CallState::kAccepted},
                                   {"call-r", "refuse", CallState::kRefused},
                                   {"call-b", "busy", CallState::kBusy}};
  // Accept alone does not answer the student: the acceptance is sent from this observer, once the
  // channels report the join. The observer stays for all cases, but only the first one joins
  // media.
  Session()->AddJoinObserver([](std::string, int) { Session()->SendAccept(); });
  for (const Case& c : cases) {
    StudentCaller pupil(Accounts());
    // A student on signalling goes online before it calls; the IM tests do without this step.
    const uint32_t uid = pupil.GoOnline();
    EXPECT_EQ(uid, 4242u);
    const std::string invitation = student::InvitationText(Card(1));
    const size_t before = received->size();
    ASSERT_TRUE(pupil.CallOverSignalling(c.channel, invitation));
    EXPECT_EQ(pupil.OwnCall(), CallState::kRinging);
    ASSERT_TRUE(received->WaitFor(before + 1)) << c.channel;
    EXPECT_EQ(received->Items().back(),
              std::string(c.channel) + "|stu_mobile|4242|" + invitation);

    const std::string answer = c.answer;
    // The record marks the teacher as the callee and names the student's channel and accounts, so
    // it must be in place before Accept or Refuse.
    Session()->SetCallInfo(AgoraRecord(false, c.channel));
    if (answer == "accept") {
      Session()->Accept();  // the acceptance follows the media channel
      EXPECT_EQ(OwnAfterPoll(pupil), CallState::kRinging) << "not before the media channel";
      JoinMedia(c.channel);
    } else if (answer == "refuse") {
      Session()->Refuse();
    } else {
      // The busy answer is a message to the student's account and uid, not a refusal, so the
      // student has to recognise its text to tell kBusy from kRefused.
      Session()->SendControlMessage(true, "stu_mobile", uid, kTeacherBusy);
    }
    EXPECT_EQ(OwnAfterPoll(pupil), c.expected) << answer;
  }
}

TEST_F(StudentCallTest, TheStudentCancelsItsCallOnEitherPath) {
  auto ended = std::make_shared<Recorder<std::string>>();
  Session()->RegInviteEndByPeerCb(
      [ended](std::string channel, std::string account, uint32_t, std::string) {
        ended->Add(channel + "|" + account);
      });
  auto hungUp = std::make_shared<Recorder<std::string>>();
  Session()->RegRtsHangupNotifyCb(
      [hungUp](const std::string& session, const std::string& account) {
        hungUp->Add(session + "|" + account);
      });

  StudentCaller overSignalling(Accounts());
  overSignalling.GoOnline();
  EXPECT_FALSE(overSignalling.Cancel()) << "nothing to cancel yet";
  ASSERT_TRUE(overSignalling.CallOverSignalling("call-c", student::InvitationText(Card(1))));
  // A cancel works once: it ends the student's call at once and reaches the teacher as an end by
  // the peer. The same call is refused before there is an invitation and after it is gone.
  ASSERT_TRUE(overSignalling.Cancel());
  ASSERT_TRUE(ended->WaitFor(1));
  EXPECT_EQ(ended->Items()[0], "call-c|stu_mobile");
  EXPECT_EQ(overSignalling.OwnCall(), CallState::kEnded);
  EXPECT_FALSE(overSignalling.Cancel()) << "the invitation is gone";

  StudentCaller overIm(Accounts());
  ASSERT_TRUE(overIm.CallOverIm(student::InvitationText(Card(0))));
  ASSERT_TRUE(overIm.Cancel());
  ASSERT_TRUE(hungUp->WaitFor(1));
  // Over IM the call's target is the session id, where over signalling it is the channel name, and
  // the teacher hears of the cancel as a hang-up.
  EXPECT_EQ(hungUp->Items()[0], overIm.OwnCallTarget() + "|stu_nim");
  EXPECT_EQ(overIm.OwnCall(), CallState::kEnded);
}

TEST_F(StudentCallTest, TheTeacherAnswersTheStudentsImCall) {
  auto starts = std::make_shared<Recorder<std::string>>();
  Session()->RegRtsStartNotifyCb([starts](const std::string& session, int type,
                                          const std::string& account, const std::string& custom,
                                          const std::string& channel) {
    starts->Add(session + "|" + std::to_string(type) + "|" + account + "|" + channel + "|" +
                custom);
  });
  const std::vector<std::pair<std::string, CallState>> cases = {
      {"accept", CallState::kAccepted}, {"refuse", CallState::kRefused},
      {"busy", CallState::kBusy}, {"hangup", CallState::kEnded}};
  for (const auto& c : cases) {
    StudentCaller pupil(Accounts());
    const std::string invitation = student::InvitationText(Card(0));
    const size_t before = starts->size();
    ASSERT_TRUE(pupil.CallOverIm(invitation));
    const std::string session = pupil.OwnCallTarget();
    ASSERT_TRUE(starts->WaitFor(before + 1)) << c.first;
    const std::string start = starts->Items().back();
    // The 11 characters after the session id are "|5|stu_nim|": three for the type with its bars,
    // seven for the account and one for the last bar. The channel that follows is not compared, so
    // the invitation is matched from the end of the text.
    EXPECT_EQ(start.substr(0, session.size() + 11), session + "|5|stu_nim|") << start;
    EXPECT_EQ(start.substr(start.size() - invitation.size()), invitation);

    One2OneCallInfo info;
    info.is_caller = false;
    info.invite_method = 0;
    // The session id ties the teacher's answer to this student's call; Accept, Refuse and
    // CancelInvite below are given no id of their own.
    info.rts_session_id = session;
    Session()->SetCallInfo(info);
    Session()->JoinChannels();  // a callee's invitation only takes the ids
    if (c.first == "accept") Session()->Accept();
    if (c.first == "refuse") Session()->Refuse();
    // With false as the first argument the message goes over IM, so it is addressed by session id
    // and the uid is 0.
    if (c.first == "busy") Session()->SendControlMessage(false, session, 0, kTeacherBusy);
    if (c.first == "hangup") Session()->CancelInvite();  // a callee's Hangup of the session
    EXPECT_EQ(OwnAfterPoll(pupil), c.second) << c.first;
  }
}

TEST_F(StudentCallTest, TheStudentAnswersTheTeachersSignallingCallAsTold) {
  auto accepted = std::make_shared<Recorder<std::string>>();
  auto refused = std::make_shared<Recorder<std::string>>();
  auto instant = std::make_shared<Recorder<std::string>>();
  Session()->RegInviteAcceptedByPeerCb(
      [accepted](std::string channel, std::string account, uint32_t, std::string) {
        accepted->Add(channel + "|" + account);
      });
  Session()->RegInviteRefusedByPeerCb(
      [refused](std::string channel, std::string account, uint32_t, std::string) {
        refused->Add(channel + "|" + account);
      });
  Session()->RegMessageInstantReceiveCb(
      [instant](std::string account, uint32_t, std::string message) {
        instant->Add(account + "|" + message);
      });
  // The invitation leaves only after the join is reported, so each case must set the record, join
  // the channels and then let the media channel answer.
  Session()->AddJoinObserver([](std::string, int) { Session()->SendInvite(); });

  struct Case {
    Reply reply;
    const char* channel;
    CallState expected;
  };
  const std::vector<Case> cases = {{Reply::kAccept, "t-accept", CallState::kAccepted},
                                   {Reply::kRefuse, "t-refuse", CallState::kRefused},
                                   {Reply::kBusy, "t-busy", CallState::kBusy},
                                   {Reply::kSilent, "t-silent", CallState::kRinging}};
  for (const Case& c : cases) {
    StudentCaller pupil(Accounts());
    pupil.GoOnline();
    pupil.SetReply(c.reply);
    const size_t before[] = {accepted->size(), refused->size(), instant->size()};
    const One2OneCallInfo record = AgoraRecord(true, c.channel);
    Session()->SetCallInfo(record);
    Session()->JoinChannels();
    JoinMedia(c.channel);  // the invitation goes to both of the student's accounts
    // The first Settle brings the invitation to the student, Poll makes it answer as told, and the
    // second Settle brings that answer to the teacher. The recorders may be compared only after
    // this.
    EXPECT_EQ(TeacherAfterPoll(pupil), c.expected) << c.channel;
    EXPECT_EQ(pupil.TeacherCalls(), 1u) << "both accounts invited, one call";
    EXPECT_EQ(pupil.TeacherInvitation(), record.invite_extra);
    EXPECT_EQ(pupil.TeacherCallTarget(), c.channel);
    EXPECT_FALSE(pupil.TeacherCallOverIm());
    // Each reply shows up in one recorder only: acceptance, refusal or, for busy, an instant
    // message. A silent student adds nothing to any of them, and its call goes on ringing.
    EXPECT_EQ(accepted->size() - before[0], c.reply == Reply::kAccept ? 1u : 0u) << c.channel;
    EXPECT_EQ(refused->size() - before[1], c.reply == Reply::kRefuse ? 1u : 0u) << c.channel;
    EXPECT_EQ(instant->size() - before[2], c.reply == Reply::kBusy ? 1u : 0u) << c.channel;
    if (c.reply == Reply::kAccept) {
      EXPECT_EQ(accepted->Items().back(), std::string(c.channel) + "|stu_mobile");
    }
    if (c.reply == Reply::kBusy) {
      // The recorded text is "stu_mobile|" and then the message, so cutting 11 characters leaves
      // the message alone.
      EXPECT_TRUE(student::IsBusyAnswer(instant->Items().back().substr(11)));
    }

    // The teacher gives up (its time-out): a call still ringing or answered busy ends.
    Session()->Hangup();
    const CallState after = TeacherAfterPoll(pupil);
    // A refusal is final: the teacher's hang-up must not turn it into kEnded.
    if (c.reply == Reply::kSilent || c.reply == Reply::kBusy) {
      EXPECT_EQ(after, CallState::kEnded) << c.channel;
    } else if (c.reply == Reply::kRefuse) {
      EXPECT_EQ(after, CallState::kRefused);
    }
  }
}

TEST_F(StudentCallTest, TheStudentAnswersTheTeachersImCallAsTold) {
  auto acks = std::make_shared<Recorder<std::string>>();
  auto controls = std::make_shared<Recorder<std::string>>();
  Session()->RegRtsAckNotifyCb(
      [acks](const std::string& session, int, bool accepted, const std::string& account) {
        acks->Add(session + "|" + (accepted ? "yes" : "no") + "|" + account);
      });
  Session()->RegRtsControlNotifyCb(
      [controls](const std::string& session, const std::string& info, const std::string&) {
        controls->Add(session + "|" + info);
      });
  const std::vector<std::pair<Reply, CallState>> cases = {{Reply::kAccept, CallState::kAccepted},
                                                          {Reply::kRefuse, CallState::kRefused},
                                                          {Reply::kBusy, CallState::kBusy},
                                                          {Reply::kSilent, CallState::kRinging}};
  for (const auto& c : cases) {
    StudentCaller pupil(Accounts());
    pupil.SetReply(c.first);
    const size_t before[] = {acks->size(), controls->size()};
    One2OneCallInfo info;
    info.is_caller = true;
    info.invite_method = 0;
    info.peer_accid = "stu_nim";
    info.invite_extra = R"({"tName":"演示老师"})";
    Session()->SetCallInfo(info);
    // No media answer is needed on this path. The start itself creates the session, and its id
    // lands in the session's call info, where the check below compares it with the student's
    // target.
    Session()->JoinChannels();  // the real-time session's start
    const CallState state = TeacherAfterPoll(pupil);
    EXPECT_EQ(state, c.second) << static_cast<int>(c.first);
    EXPECT_TRUE(pupil.TeacherCallOverIm());
    EXPECT_EQ(pupil.TeacherInvitation(), info.invite_extra);
    const std::string session = pupil.TeacherCallTarget();
    EXPECT_EQ(session, Session()->GetCallInfo().rts_session_id);
    // Acceptance and refusal both come back as an acknowledgement, told apart by its flag. Busy
    // travels as a control message and silence as nothing, so both leave this count at 0.
    const size_t answers = acks->size() - before[0];
    EXPECT_EQ(answers, c.first == Reply::kAccept || c.first == Reply::kRefuse ? 1u : 0u);
    if (answers) {
      EXPECT_EQ(acks->Items().back(),
                session + (c.first == Reply::kAccept ? "|yes|" : "|no|") + "stu_nim");
    }
    EXPECT_EQ(controls->size() - before[1], c.first == Reply::kBusy ? 1u : 0u);
    if (c.first == Reply::kBusy) {
      EXPECT_EQ(controls->Items().back(), session + "|" + student::kBusyAnswer);
    }

    // The teacher hangs up: a ringing, busy or accepted call ends for the student.
    Session()->Hangup();
    const CallState after = TeacherAfterPoll(pupil);
    // An accepted call ends here like a ringing or busy one; a refused call keeps its state.
    EXPECT_EQ(after, c.first == Reply::kRefuse ? CallState::kRefused : CallState::kEnded);
  }
}

TEST_F(StudentCallTest, AnOversizedInvitationFromTheTeacherIsKeptBounded) {
  Session()->AddJoinObserver([](std::string, int) { Session()->SendInvite(); });
  StudentCaller pupil(Accounts());
  pupil.GoOnline();
  One2OneCallInfo record = AgoraRecord(true, "t-large");
  // The text is 4096 bytes over the limit and is not JSON. The student must keep exactly the first
  // part up to the limit and still ring, since no reply has been set for it.
  record.invite_extra = std::string(StudentCaller::kMaxInvitationBytes + 4096, 'x');
  Session()->SetCallInfo(record);
  Session()->JoinChannels();
  JoinMedia("t-large");
  EXPECT_EQ(TeacherAfterPoll(pupil), CallState::kRinging);
  EXPECT_EQ(pupil.TeacherInvitation().size(), StudentCaller::kMaxInvitationBytes);
}

}  // namespace
