// Whole calls through the call manager: the call requests served by the service double,
// the signalling logins and invitations through the signalling stand-in, the lesson's
// channels scripted, and the windows around the manager as doubles.
#include <gtest/gtest.h>
#include <json/json.h>

#include <QFile>
#include <QRegularExpression>
#include <string>
#include <vector>

#include "call_manager_test_support.h"
#include "common/app_data_folder.h"
#include "common/json_util.h"
#include "login/login_user_info.h"
#include "login/service_logins.h"

namespace {

// One more than 2^32, so an id cut to 32 bits anywhere on the way would come out as 1 and fail the
// comparisons.
constexpr int64_t kTeacherId = 4294967297;
constexpr int64_t kStudentId = 880011;

class CallFlowTest : public calltest::CallManagerTest {
 protected:
  void SetUp() override {
    calltest::CallManagerTest::SetUp();
    // The user info is a singleton shared between tests, so both fields are set again each time.
    // Starting agoraUid at 0 lets the outgoing call prove that a login fills it.
    LoginUserInfo::GetInstance()->userId = kTeacherId;
    LoginUserInfo::GetInstance()->agoraUid = 0;
  }
  void TearDown() override {
    calltest::CallManagerTest::TearDown();
    // The hooks are static and one test installs its own; an empty set keeps them from reaching
    // the next test.
    NetEaseLogin::SetHooks({});
  }

  static Json::Value Calls() { return FetchJson("/__test/calls")["calls"]; }
  // rfind with position 0 can match only at the start of a line, so this is a prefix test. Callers
  // leave off trailing arguments they do not want to fix.
  static bool HasLine(const std::vector<std::string>& lines, const std::string& prefix) {
    for (const std::string& line : lines)
      if (line.rfind(prefix, 0) == 0) return true;
    return false;
  }
  // Answers the scripted data channel's join, then the media channel's, as the services
  // would once the channels are joined.
  void JoinChannels(const std::string& channel, uint32_t uid, const std::string& key) {
    // An ASSERT that fails here leaves the helper but not the test. Each answer is given after the
    // matching join has been seen, and the media join is looked for once the data channel has
    // answered.
    ASSERT_TRUE(testenv::SpinUntil(
        [&] { return HasLine(holder_->Lines(), "data:JoinChannel " + channel); }));
    holder_->Data()->Answer(channel, 0);
    // The expected line holds the channel, uid and key, so a join with a stale or empty key never
    // matches and the wait fails.
    const std::string chatJoin =
        "chat:JoinChannel " + channel + " " + std::to_string(uid) + " " + key;
    ASSERT_TRUE(testenv::SpinUntil([&] { return HasLine(holder_->Lines(), chatJoin); }))
        << ::testing::PrintToString(holder_->Lines());
    holder_->Chat()->Answer(200, channel, uid);
  }
  // Returns an empty string when the file cannot be opened, so a missing log fails the text
  // searches made on it.
  static std::string ReadFile(const std::wstring& path) {
    QFile file(QString::fromStdWString(path));
    if (!file.open(QIODevice::ReadOnly)) return std::string();
    return file.readAll().toStdString();
  }
};

TEST_F(CallFlowTest, AnOutgoingAgoraCallLogsInFetchesTheKeyAndInvitesOnceTheMediaJoins) {
  One2OneCallInfo info;
  info.peer_uid = kStudentId;
  info.parent_name = "小明";
  info.peer_head_url = "https://example.invalid/h.png";
  info.launch_from = "pc_stu_item";
  Manager()->CallStudent(info);
  ASSERT_EQ(windows_.shownCallWindows.size(), 1u);
  EXPECT_TRUE(windows_.shownCallWindows[0].is_caller);

  // Not logged in to signalling: the login account is asked for and used.
  ASSERT_TRUE(testenv::SpinUntil([] { return !SigCalls("login").empty(); }));
  EXPECT_EQ(SigCalls("login")[0].rfind(
                std::string(calltest::kAgoraAppId) + "|tea_4294967297|demo-signal-key-9b7d|", 0),
            0u)
      << SigCalls("login")[0];

  const Json::Value calls = Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0]["peerId"].asString(), "880011");
  EXPECT_EQ(calls[0]["launchFrom"].asString(), "pc_stu_item");
  EXPECT_EQ(calls[0]["type"].asString(), "");
  const std::string channel = calls[0]["channelName"].asString();
  const int64_t imId = std::stoll(calls[0]["imId"].asString());

  // The key is fetched for the uid of the login, then the channels are joined; the
  // invitation waits for the media channel. The uid is the login's once it has succeeded.
  ASSERT_TRUE(testenv::SpinUntil([] { return LoginAgora::GetInstance()->GetLoginStatus() == 2; }));
  const uint32_t uid = agora_sig_sim::ClientUid();
  JoinChannels(channel, uid, "channel-key-" + channel + "-" + std::to_string(uid));
  // One call invites the student under two accounts, the plain one and the one ending in _pc, with
  // the same extra text.
  ASSERT_TRUE(testenv::SpinUntil([] { return SigCalls("channelInviteUser2").size() == 2; }));
  const std::string extra = Manager()->GetCallInfo().invite_extra;
  EXPECT_EQ(SigCalls("channelInviteUser2"),
            (std::vector<std::string>{channel + "|student_880011|" + extra,
                                      channel + "|student_880011_pc|" + extra}));
  // The extra text is JSON and carries the im id as a string, which is how the invited side learns
  // which call it belongs to.
  Json::Value description;
  ASSERT_TRUE(json_util::ParseJson(extra, description));
  EXPECT_EQ(description["servImId"].asString(), std::to_string(imId));
  EXPECT_EQ(LoginUserInfo::GetInstance()->agoraUid, uid);
  EXPECT_EQ(windows_.imIds, std::vector<int64_t>{imId});
  // The reply's name for the student replaces the caller's.
  EXPECT_EQ(windows_.peerNames, std::vector<std::string>{"模拟学生"});

  // One launch event, and the call's own log file.
  EXPECT_EQ(WaitForReports(1), std::vector<std::string>{"Im|TeaImLaunch|Agora|"});
  // The log name is made of the im id, the word Agora, thirteen digits and the teacher's id, and
  // the file lies in class_online_log under the app data folder.
  const std::wstring path = Manager()->GetCallLogPath();
  const std::wstring folder = GetAppDataFolder() + L"class_online_log/";
  ASSERT_EQ(path.rfind(folder, 0), 0u);
  const QString name = QString::fromStdWString(path.substr(folder.size()));
  EXPECT_TRUE(QRegularExpression(QString("^%1_Agora_\\d{13}_4294967297_call\\.log$").arg(imId))
                  .match(name)
                  .hasMatch())
      << name.toStdString();
  const std::string log = ReadFile(path);
  EXPECT_NE(log.find("LoginAgora, code: 0"), std::string::npos) << log;
  EXPECT_NE(log.find("OnJoinMediaChannelSuccess, channel_id: " + channel), std::string::npos);
  // Checked again at the end, so that joining and inviting are shown not to add a second launch
  // event.
  EXPECT_EQ(Reports().size(), 1u);
}

TEST_F(CallFlowTest, AtMostFivePrepareRequestsGoOutForOneCall) {
  // Holding the replies leaves each prepare unanswered, so neither a success nor a failure can end
  // the call while the attempts are counted.
  ASSERT_EQ(
      Service().Fetch("POST", "/__test/fault?path=/im/external/im/prepare-im&kind=hold").status,
      200);
  QSignalSpy failed(Manager(), &CallManager::SignalFailCall);
  One2OneCallInfo info;
  info.peer_uid = kStudentId;
  Manager()->CallStudent(info);
  // CallStudent makes the first attempt and the four restarts bring the count to 5, the most that
  // one call may use.
  for (int i = 0; i < 4; ++i) CallSession::GetInstance()->NotifyRestart();
  EXPECT_EQ(Manager()->GetStartAttemptsForTesting(), 5);
  // The requests leave asynchronously, so the double is polled until all five are waiting there.
  ASSERT_TRUE(testenv::SpinUntil([] { return FetchJson("/__test/held")["held"].asInt() == 5; }));
  EXPECT_EQ(failed.count(), 0);

  // The sixth fails the call, sends nothing and shows no box.
  CallSession::GetInstance()->NotifyRestart();
  EXPECT_EQ(failed.count(), 1);
  // Failing the call also sets the counter back to 0, ready for the next call.
  EXPECT_EQ(Manager()->GetStartAttemptsForTesting(), 0);
  EXPECT_EQ(OpenBoxCount(), 0);
  EXPECT_EQ(FetchJson("/__test/held")["held"].asInt(), 5);
}

TEST_F(CallFlowTest, AnIncomingNimCallAcceptedOpensTheLessonOnItsSession) {
  NimLoginHooks hooks;
  hooks.getLoginStatus = [] { return 1; };
  NetEaseLogin::SetHooks(hooks);
  // The three zeros choose the Nim route, as the log name and the session used below show. The im
  // id travels as text and does not fit in 32 bits.
  const std::string extra =
      "{\"inviteMethod\":0,\"dataService\":0,\"audioService\":0,\"servImId\":\"7000000009\","
      "\"sId\":\"880011\",\"sName\":\"小明\",\"sNimId\":\"kmvstu880011\"}";
  QSignalSpy succ(Manager(), &CallManager::SignalNimAcceptSucc);
  Manager()->OnRtsStartNotify("sess-1", 2, "0", extra, "chan-1");

  ASSERT_EQ(windows_.shownCallWindows.size(), 1u);
  EXPECT_FALSE(windows_.shownCallWindows[0].is_caller);
  EXPECT_EQ(windows_.shownCallWindows[0].parent_name, "小明");
  EXPECT_EQ(windows_.imIds, std::vector<int64_t>{7000000009});
  EXPECT_NE(Manager()->GetCallLogPath().find(L"/7000000009_Nim_"), std::wstring::npos);
  EXPECT_TRUE(CallSession::GetInstance()->HasInvite());
  EXPECT_EQ(CallSession::GetInstance()->GetCallInfo().rts_session_id, "sess-1");

  Manager()->AcceptCall();
  // The ack is delivered by hand and names the session from the start notification, which
  // completes the acceptance.
  CallSession::GetInstance()->NotifyAckResult(200, "sess-1", 2, true);
  EXPECT_EQ(succ.count(), 1);

  // Drops earlier lines so that the exact comparison below covers just what opening the lesson
  // does.
  holder_->ClearLines();
  Manager()->OnEnterOnlineClass();
  ASSERT_EQ(windows_.openedLessons.size(), 1u);
  const One2OneCallInfo& lesson = windows_.openedLessons[0];
  EXPECT_EQ(lesson.peer_uid, kStudentId);
  EXPECT_EQ(lesson.im_id, 7000000009);
  EXPECT_FALSE(lesson.is_caller);
  EXPECT_EQ(holder_->Lines(), (std::vector<std::string>{"data:Create 0 0", "chat:Create 0 0"}));
  // On this route the data channel goes by the session id, not by the "chan-1" passed with the
  // notification.
  EXPECT_EQ(holder_->Data()->GetChannelName(), "sess-1");
  // An incoming call is not a launch.
  EXPECT_TRUE(Reports().empty());
}

TEST_F(CallFlowTest, AnIncomingAgoraCallAcceptedJoinsThenAccepts) {
  // Signed in to signalling, as after the teacher's sign-in.
  AGLoginManager::GetInstance()->Login(calltest::kAgoraAppId, "tea_4294967297", "key", 0, "");
  ASSERT_TRUE(testenv::SpinUntil([] { return LoginAgora::GetInstance()->GetLoginStatus() == 2; }));
  const uint32_t uid = agora_sig_sim::ClientUid();
  // Set by hand because the login above was made directly and not as part of a call. The channel
  // key and the media join are both expected to carry this uid.
  LoginUserInfo::GetInstance()->agoraUid = uid;
  // The double creates the call first, so that the invitation can name a real channel and im id.
  // If that fails, the null value gives an empty channel and the ASSERT below stops the test.
  const Json::Value incoming =
      Service().Fetch("POST", "/__test/call?action=incoming&peerId=880011").status == 200
          ? FetchJson("/__test/calls")["calls"][0]
          : Json::Value();
  const std::string channel = incoming["channelName"].asString();
  const std::string imId = incoming["imId"].asString();
  ASSERT_FALSE(channel.empty());

  const std::string extra =
      "{\"inviteMethod\":1,\"dataService\":1,\"audioService\":1,"
      "\"servImId\":\"" +
      imId + "\",\"sId\":\"880011\",\"sName\":\"小明\"}";
  QSignalSpy accepted(Manager(), &CallManager::SignalAcceptByPeer);
  Manager()->OnSignallingInviteReceived(channel, "student_880011", 31, extra);
  ASSERT_EQ(windows_.shownCallWindows.size(), 1u);
  // The key is fetched, but the callee joins nothing before the teacher accepts.
  ASSERT_TRUE(testenv::SpinUntil([&] {
    const Json::Value calls = Calls();
    for (const Json::Value& e : calls[0]["events"])
      if (e["kind"].asString() == "channel-token") return true;
    return false;
  }));
  // The event shows that the double served the key, not that the client has it. Waiting for the
  // key itself makes the next check meaningful: everything needed to join is there, yet nothing
  // has joined.
  ASSERT_TRUE(testenv::SpinUntil(
      [] { return CallSession::GetInstance()->GetCallInfo().channel_key.size() > 0; }));
  EXPECT_TRUE(holder_->Lines().empty());

  Manager()->AcceptCall();
  JoinChannels(channel, uid, "channel-key-" + channel + "-" + std::to_string(uid));
  ASSERT_TRUE(testenv::SpinUntil([] { return !SigCalls("channelInviteAccept").empty(); }));
  EXPECT_EQ(SigCalls("channelInviteAccept")[0].rfind(channel + "|student_880011|", 0), 0u);
  EXPECT_EQ(accepted.count(), 1);
  // An incoming call answers an invitation and must not send any of its own.
  EXPECT_TRUE(SigCalls("channelInviteUser2").empty());

  Manager()->OnEnterOnlineClass();
  ASSERT_EQ(windows_.openedLessons.size(), 1u);
  EXPECT_EQ(windows_.openedLessons[0].channel_name, channel);
  EXPECT_EQ(std::to_string(windows_.openedLessons[0].im_id), imId);
}

TEST_F(CallFlowTest, AnAcceptBeforeTheMediaKeyArrivesIsCarriedOutWhenItDoes) {
  AGLoginManager::GetInstance()->Login(calltest::kAgoraAppId, "tea_4294967297", "key", 0, "");
  ASSERT_TRUE(testenv::SpinUntil([] { return LoginAgora::GetInstance()->GetLoginStatus() == 2; }));
  const uint32_t uid = agora_sig_sim::ClientUid();
  LoginUserInfo::GetInstance()->agoraUid = uid;
  ASSERT_EQ(Service().Fetch("POST", "/__test/call?action=incoming&peerId=880011").status, 200);
  const Json::Value incoming = Calls()[0];
  const std::string channel = incoming["channelName"].asString();
  ASSERT_FALSE(channel.empty());
  // The media key's reply is held, so the invitation is not ready when the teacher clicks.
  ASSERT_EQ(Service()
                .Fetch("POST", "/__test/fault?path=/im/external/im/ext-im-channel-token&kind=hold")
                .status,
            200);

  const std::string extra =
      "{\"inviteMethod\":1,\"dataService\":1,\"audioService\":1,\"servImId\":\"" +
      incoming["imId"].asString() + "\",\"sId\":\"880011\",\"sName\":\"小明\"}";
  QSignalSpy accepted(Manager(), &CallManager::SignalAcceptByPeer);
  Manager()->OnSignallingInviteReceived(channel, "student_880011", 31, extra);
  // Waits until the key request is held at the double, so the click below surely comes before the
  // key. The isObject check keeps a reply of another shape from being indexed by name.
  ASSERT_TRUE(testenv::SpinUntil([] {
    Json::Value held;
    Json::Reader().parse(Service().Fetch("GET", "/__test/held").body, held);
    return held.isObject() && held["held"].asInt() == 1;
  }));
  // The invitation does not count as present until its key has arrived, so the accept that follows
  // has to be remembered.
  EXPECT_FALSE(CallSession::GetInstance()->HasInvite());
  Manager()->AcceptCall();
  EXPECT_TRUE(holder_->Lines().empty()) << "nothing is joined before the key";

  // Letting the reply go is the sole trigger from here on: AcceptCall is not repeated, so the join
  // and the acceptance must come from the remembered click.
  ASSERT_EQ(Service().Fetch("POST", "/__test/release").status, 200);
  JoinChannels(channel, uid, "channel-key-" + channel + "-" + std::to_string(uid));
  ASSERT_TRUE(testenv::SpinUntil([] { return !SigCalls("channelInviteAccept").empty(); }));
  EXPECT_EQ(SigCalls("channelInviteAccept")[0].rfind(channel + "|student_880011|", 0), 0u);
  // The remembered accept is carried out once, not again when the channels have joined.
  EXPECT_EQ(accepted.count(), 1);
}

}  // namespace
