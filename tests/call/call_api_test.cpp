// The call requests against the local service double: what goes on the wire (paths,
// methods, fields), what the callbacks get, and how failures reach them.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <iterator>
#include <mutex>
#include <set>
#include <string>

#include "api/api_result.h"
#include "api/https_client.h"
#include "base/utf_util.h"
#include "call/call_api.h"
#include "support/service_suite.h"

namespace {

// The arguments of every call of a callback, handed from the completion thread.
template <typename Result>
class Replies {
 public:
  // Waits for the first reply; a failure when none came within the bound.
  Result First() {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate covers a reply that came before the wait began as well as a spurious wake-up.
    // On a timeout the failure is recorded but the function still returns, handing back the
    // default Result, so callers go on to their own checks.
    if (!changed_.wait_for(lock, std::chrono::seconds(20), [this] { return calls_ > 0; }))
      ADD_FAILURE() << "no reply within the limit";
    return first_;
  }
  int Calls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }
  // Keeps the first reply and just counts later ones, so a second callback shows in Calls()
  // without changing what First() returned. Notifying under the lock means First() cannot return,
  // and its caller cannot destroy this object, until notify_all has finished.
  void Add(Result result) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (calls_++ == 0) first_ = std::move(result);
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int calls_ = 0;
  Result first_;
};

// The arguments of one prepare callback. The code starts at 99, which no test expects, so a record
// that was never filled cannot pass for a success.
struct Prepared {
  int32_t code = 99;
  std::wstring msg;
  One2OneCallInfo info;
  bool flag = false;
};

struct Account {
  int32_t code = 99;
  std::wstring msg;
  AgoraNimAccount account;
};

const char kPreparePath[] = "/im/external/im/prepare-im";
const char kLoginTokenPath[] = "/im/external/im/ext-login-token";
const char kChannelTokenPath[] = "/im/external/im/ext-im-channel-token";

class CallApiTest : public testenv::ServiceDoubleSuite {
 protected:
  void SetUp() override {
    ServiceDoubleSuite::SetUp();
    PointClientAtServiceAsDemoTeacher();
  }
  // The header values and the client's timeouts outlive the fixture, so they are put back here;
  // otherwise one test's session or short timeout would carry over into the next.
  void TearDown() override {
    SetApiHeaderValues({});
    CHttpClient::GetInstance().SetTimeouts(20000, 30000);
  }

  // Sends a prepare request and blocks until its first reply. The local sink dies when this
  // returns, so a test that watches for further calls passes its own replies, which must outlive
  // the request.
  static Prepared Prepare(const std::string& peer_id = "2001", bool trial = false,
                          Replies<Prepared>* replies = nullptr) {
    Replies<Prepared> own;
    Replies<Prepared>* sink = replies ? replies : &own;
    CallApi::PrepareIm("pc_stu_item", peer_id, trial,
                       [sink](int32_t code, const std::wstring& msg,
                              const One2OneCallInfo& info, bool flag) {
                         sink->Add(Prepared{code, msg, info, flag});
                       });
    return sink->First();
  }
  // Builds a callback that holds a bare pointer: the sink has to stay alive until the request has
  // answered.
  static CallApi::AccountCallback Collect(Replies<Account>* sink) {
    return [sink](int32_t code, const std::wstring& msg, const AgoraNimAccount& account) {
      sink->Add(Account{code, msg, account});
    };
  }

  // Sends a control request to the double. A failed ASSERT leaves just this helper, not the test
  // that called it. The query goes out as given, so callers percent-encode any text that is not
  // ASCII.
  static void Post(const std::string& path_and_query) {
    const auto reply = Service().Fetch("POST", path_and_query);
    ASSERT_EQ(reply.status, 200) << path_and_query << " " << reply.body;
  }
  // Arms a fault of the given kind for a path. The delay is sent with each kind, though the
  // timeout case is where a test sets the client's limit below it.
  static void Fault(const std::string& path, const std::string& kind) {
    Post("/__test/fault?path=" + path + "&kind=" + kind + "&delay_ms=5000");
  }
  // The requests the double has seen at path, once there are count of them.
  static Json::Value RequestsAt(const std::string& path, unsigned count = 1) {
    // Polls, because the report requests have no callback to wait for. The loop asks at least
    // once, and at the deadline it returns whatever has arrived, so a missing request shows up as
    // failed expectations in the caller.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    Json::Value requests;
    do {
      requests = Service().Requests(path);
    } while (requests.size() < count && std::chrono::steady_clock::now() < deadline);
    return requests;
  }
  // The calls the double keeps, once the call im_id holds count events.
  static Json::Value CallWithEvents(const std::string& im_id, unsigned count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    Json::Value found;
    // Until the call turns up, found is null and its events count as zero, so the loop goes on.
    // Each round replaces found with the newest copy, and after the deadline the last copy is
    // returned even if it has too few events.
    do {
      const Json::Value calls = FetchJson("/__test/calls")["calls"];
      for (const Json::Value& call : calls)
        if (call["imId"].asString() == im_id) found = call;
    } while (found["events"].size() < count && std::chrono::steady_clock::now() < deadline);
    return found;
  }
};

TEST_F(CallApiTest, PrepareSendsTheCallAndReadsTheRecord) {
  // Sets what the double will answer, so it has to come before Prepare. The encoded parentName is
  // the UTF-8 form of the name expected below.
  Post("/__test/call?agoraUser=stu_m&agoraUser2=stu_pc&accId=nim_stu&parentName=%E5%B0%8F%E6%98%8E");
  const Prepared reply = Prepare("2001");
  ASSERT_EQ(reply.code, 0) << reply.msg;
  EXPECT_TRUE(reply.flag);
  const One2OneCallInfo& info = reply.info;
  EXPECT_EQ(info.parent_name, "小明");
  EXPECT_EQ(info.scholar_name, "王老师");
  EXPECT_DOUBLE_EQ(info.price, 1.5);
  EXPECT_DOUBLE_EQ(info.rel_balance, 356.5);
  EXPECT_EQ(info.rank, "业余5段");
  EXPECT_EQ(info.subject_id, 1047);
  EXPECT_EQ(info.chess_board_type, 2);
  EXPECT_EQ(info.im_id, 7000000001LL);  // above 32 bits
  EXPECT_EQ(info.peer_agora_user, "stu_m");
  EXPECT_EQ(info.peer_agora_user2, "stu_pc");
  EXPECT_EQ(info.peer_accid, "nim_stu");
  EXPECT_EQ(info.trial_balance, 30);
  EXPECT_EQ(info.channel_name, "call_7000000001");
  // This is the peer id given to Prepare, turned into a number.
  EXPECT_EQ(info.peer_uid, 2001);
  EXPECT_EQ(info.invite_method, 1);
  EXPECT_EQ(info.data_service, 1);
  EXPECT_EQ(info.audio_service, 1);
  // Nothing the reply does not name.
  EXPECT_TRUE(info.is_caller);
  EXPECT_TRUE(info.launch_from.empty());
  EXPECT_TRUE(info.channel_key.empty());

  const Json::Value sent = RequestsAt(kPreparePath)[0];
  EXPECT_EQ(sent["method"].asString(), "GET");
  EXPECT_TRUE(sent["accepted"].asBool()) << sent["rejectReason"].asString();
  EXPECT_EQ(sent["fields"]["peerId"].asString(), "2001");
  EXPECT_EQ(sent["fields"]["launchFrom"].asString(), "pc_stu_item");
  // An ordinary call leaves the field out altogether rather than sending it empty; the trial
  // lesson is what adds it.
  EXPECT_FALSE(sent["fields"].isMember("type"));

  // The double numbers its calls from 7000000001 after a reset. Later tests rely on this when they
  // name 7000000001 and 7000000002 outright.
  const Json::Value call = FetchJson("/__test/calls")["calls"][0];
  EXPECT_EQ(call["imId"].asString(), "7000000001");
  EXPECT_EQ(call["from"].asString(), "teacher");
  EXPECT_EQ(call["state"].asString(), "prepared");
}

TEST_F(CallApiTest, TrialLessonAddsItsType) {
  ASSERT_EQ(Prepare("2002", true).code, 0);
  const Json::Value sent = RequestsAt(kPreparePath)[0];
  EXPECT_EQ(sent["fields"]["type"].asString(), "trial-lesson");
  EXPECT_EQ(FetchJson("/__test/calls")["calls"][0]["type"].asString(), "trial-lesson");
}

TEST_F(CallApiTest, ChannelDigitsChooseTheServices) {
  struct Case {
    const char* channel;
    int32_t invite_method, data_service, audio_service;
  };
  // One digit each for invite method, data service and audio service. "2113" gives 2, 1, 1 and its
  // fourth digit is ignored, while "11", "1x1" and "" lack three leading digits and keep the
  // defaults 1, 1, 1. "100" shows that a zero is taken as a value and not as missing.
  const Case cases[] = {
      {"011", 0, 1, 1}, {"2113", 2, 1, 1}, {"100", 1, 0, 0},
      {"11", 1, 1, 1},  {"1x1", 1, 1, 1},  {"", 1, 1, 1},
  };
  for (const Case& c : cases) {
    Post(std::string("/__test/call?channel=") + c.channel);
    const Prepared reply = Prepare();
    ASSERT_EQ(reply.code, 0) << c.channel;
    EXPECT_EQ(reply.info.invite_method, c.invite_method) << c.channel;
    EXPECT_EQ(reply.info.data_service, c.data_service) << c.channel;
    EXPECT_EQ(reply.info.audio_service, c.audio_service) << c.channel;
  }
}

// A prepare that fails answers once, with the flag, a default record and the reason.
TEST_F(CallApiTest, FailedPrepareCallsBackOnceWithADefaultRecord) {
  struct Case {
    const char* setup;  // a fault kind, or "refuse" (the service's own refusal)
    int32_t code;
    const wchar_t* msg;
  };
  const Case cases[] = {
      {"server_error", 500, L"服务器内部错误"},
      {"not_json", -1, L"服务器未响应"},
      {"timeout", -1, L"连接服务器失败"},
      {"refuse", 30002, L"学生不存在"},
  };
  for (const Case& c : cases) {
    // Clears the fault or refusal set by the case before, which would otherwise answer this one
    // too.
    ASSERT_TRUE(Service().Reset());
    const std::string setup = c.setup;
    if (setup == "refuse") {
      Post("/__test/call?code=30002&msg=%E5%AD%A6%E7%94%9F%E4%B8%8D%E5%AD%98%E5%9C%A8");
    } else {
      Fault(kPreparePath, setup);
      // The double holds the reply far longer than the client waits.
      if (setup == "timeout") CHttpClient::GetInstance().SetTimeouts(5000, 300);
    }
    // Lives for the whole loop body, so the callback's target is still valid while the second
    // request below runs.
    Replies<Prepared> replies;
    const Prepared reply = Prepare("2001", false, &replies);
    // Restored before the follow-up request, which would otherwise run under the 300 ms limit of
    // the timeout case.
    CHttpClient::GetInstance().SetTimeouts(20000, 30000);
    EXPECT_EQ(reply.code, c.code) << setup;
    EXPECT_EQ(reply.msg, c.msg) << setup;
    EXPECT_TRUE(reply.flag) << setup;
    // Even the peer id that was asked for is left out of a failed record, unlike a success without
    // data, where it is filled in.
    EXPECT_EQ(reply.info.peer_uid, 0) << setup;
    EXPECT_EQ(reply.info.im_id, 0) << setup;
    EXPECT_EQ(reply.info.invite_method, 1) << setup;
    EXPECT_EQ(reply.info.data_service, 1) << setup;
    EXPECT_EQ(reply.info.audio_service, 1) << setup;
    // One more request through the same client has completed, so a second call of the
    // first callback would have shown by now.
    ASSERT_TRUE(Service().Reset());
    // Uses a sink of its own, so its reply does not add to the count checked next.
    Prepare();
    EXPECT_EQ(replies.Calls(), 1) << setup;
  }
}

// A success without data fills nothing from the reply but the caller's own peer id.
TEST_F(CallApiTest, PrepareWithoutDataKeepsTheDefaults) {
  Fault(kPreparePath, "missing_field");
  const Prepared reply = Prepare("2003");
  EXPECT_EQ(reply.code, 0);
  EXPECT_EQ(reply.info.peer_uid, 2003);
  EXPECT_EQ(reply.info.im_id, 0);
  EXPECT_TRUE(reply.info.channel_name.empty());
  EXPECT_EQ(reply.info.invite_method, 1);
}

// Hostile values in the reply read as defaults: no exception, no misread services.
TEST_F(CallApiTest, PrepareReadsAHostileReplyLeniently) {
  // Each field has the wrong type or range. Text that is no number, an array and an object read as
  // 0, the string "3" reads as 3, the number 7 becomes the text "7", and 1e300 is clamped to
  // INT32_MAX. The channel is an array instead of text, so the invite method keeps its default of
  // 1.
  const std::string body =
      R"({"code":0,"msg":"","data":{"price":"abc","relBalance":[1],"subjectId":{"a":1},)"
      R"("chessBoardType":"3","imId":18446744073709551615,"peerAccount":"x",)"
      R"("trialBalance":1e300,"channelName":7,"channel":[1,2,3],"rank":null}})";
  ASSERT_EQ(Service()
                .Fetch("POST", "/__test/fault?path=" + std::string(kPreparePath) + "&kind=body",
                       body)
                .status,
            200);
  const Prepared reply = Prepare("-5");
  ASSERT_EQ(reply.code, 0);
  EXPECT_EQ(reply.info.price, 0);
  EXPECT_EQ(reply.info.rel_balance, 0);
  EXPECT_EQ(reply.info.subject_id, 0);
  EXPECT_EQ(reply.info.chess_board_type, 3);
  // The id is the largest unsigned 64-bit value, which a signed field holds as -1. The cast shows
  // that all the bits survived.
  EXPECT_EQ(static_cast<uint64_t>(reply.info.im_id), 18446744073709551615ULL);
  EXPECT_TRUE(reply.info.peer_agora_user.empty());
  EXPECT_EQ(reply.info.trial_balance, INT32_MAX);
  EXPECT_EQ(reply.info.channel_name, "7");
  EXPECT_EQ(reply.info.invite_method, 1);
  EXPECT_EQ(reply.info.peer_uid, -5);
}

TEST_F(CallApiTest, PrepareWantsTheSession) {
  // Drops the values that SetUp installed, so the request goes out without a session. The double
  // must then refuse it and create no call.
  SetApiHeaderValues({});
  const Prepared reply = Prepare();
  EXPECT_NE(reply.code, 0);
  EXPECT_EQ(reply.info.peer_uid, 0);
  EXPECT_TRUE(FetchJson("/__test/calls")["calls"].empty());
}

TEST_F(CallApiTest, LoginTokenFillsTheLoginAccount) {
  Replies<Account> replies;
  CallApi::GetExtLoginToken(Collect(&replies));
  const Account reply = replies.First();
  ASSERT_EQ(reply.code, 0) << reply.msg;
  EXPECT_EQ(reply.account.accid, "kmvtea4294967297s");
  EXPECT_EQ(reply.account.token, "demo-nim-token-5c1e");
  EXPECT_EQ(reply.account.agora_user, "tea_4294967297");
  EXPECT_EQ(reply.account.key, "demo-signal-key-9b7d");
  // The login reply carries no recording key; that one comes with the channel token.
  EXPECT_TRUE(reply.account.recording_key.empty());
  const Json::Value sent = RequestsAt(kLoginTokenPath)[0];
  EXPECT_EQ(sent["method"].asString(), "GET");
  EXPECT_TRUE(sent["accepted"].asBool());
}

TEST_F(CallApiTest, ChannelTokenFillsOnlyTheKeys) {
  // Creates the call that owns the channel named below, so that the double has a call on which to
  // record the token event.
  ASSERT_EQ(Prepare().code, 0);
  Replies<Account> replies;
  // The largest 32-bit uid: passed through a signed type it would reach the wire as -1 instead of
  // 4294967295.
  CallApi::GetExtImChannelToken(4294967295u, "call_7000000001", Collect(&replies));
  const Account reply = replies.First();
  ASSERT_EQ(reply.code, 0) << reply.msg;
  EXPECT_EQ(reply.account.key, "channel-key-call_7000000001-4294967295");
  EXPECT_EQ(reply.account.recording_key, "recording-key-call_7000000001");
  EXPECT_TRUE(reply.account.accid.empty());
  EXPECT_TRUE(reply.account.token.empty());
  EXPECT_TRUE(reply.account.agora_user.empty());

  const Json::Value fields = RequestsAt(kChannelTokenPath)[0]["fields"];
  EXPECT_EQ(fields["extUid"].asString(), "4294967295");
  EXPECT_EQ(fields["channelName"].asString(), "call_7000000001");
  EXPECT_EQ(fields["channelType"].asString(), "agora");
  EXPECT_EQ(CallWithEvents("7000000001", 1)["events"][0]["kind"].asString(), "channel-token");
}

TEST_F(CallApiTest, FailedTokenRequestsGiveAnEmptyAccount) {
  // The first two kinds must give a code other than 0. With missing_field the request itself
  // succeeds with code 0, so a caller cannot take a zero code as proof that the account is filled.
  for (const char* kind : {"server_error", "not_json", "missing_field"}) {
    ASSERT_TRUE(Service().Reset());
    Fault(kLoginTokenPath, kind);
    Fault(kChannelTokenPath, kind);
    Replies<Account> login;
    Replies<Account> channel;
    CallApi::GetExtLoginToken(Collect(&login));
    CallApi::GetExtImChannelToken(7, "room", Collect(&channel));
    // Both requests are already under way here; waiting for each in turn keeps the sinks alive
    // until both have answered.
    for (Replies<Account>* replies : {&login, &channel}) {
      const Account reply = replies->First();
      EXPECT_EQ(reply.code != 0, std::string(kind) != "missing_field") << kind;
      EXPECT_TRUE(reply.account.accid.empty() && reply.account.token.empty() &&
                  reply.account.agora_user.empty() && reply.account.key.empty() &&
                  reply.account.recording_key.empty())
          << kind;
    }
  }
}

// The call window's reports: the action with the im id in the path, then the answer.
TEST_F(CallApiTest, ActionAcceptAndRejectReachTheCall) {
  ASSERT_EQ(Prepare("2001").code, 0);
  ASSERT_EQ(Prepare("2002").code, 0);
  CallApi::ActionIm(7000000001ULL, true, CallApi::kActionScholarAccept);
  // Requests may overtake each other, so the test waits for this one before sending the next on
  // the same call. The event indexes below depend on that order.
  const Json::Value action = RequestsAt("/v3/common/action-im/7000000001")[0];
  EXPECT_EQ(action["method"].asString(), "POST");
  EXPECT_EQ(action["fields"]["flag"].asString(), "true");
  EXPECT_EQ(action["fields"]["action"].asString(), "scholar_accept");
  // Another student's answer is refused and leaves the call unanswered.
  CallApi::AcceptIm(7000000001ULL, 2002);
  // Two events are expected: the action, then the refused answer. The double records a refusal as
  // an event but leaves the state alone.
  const Json::Value wrong = CallWithEvents("7000000001", 2);
  EXPECT_TRUE(wrong["events"][1]["refused"].asBool());
  EXPECT_EQ(wrong["state"].asString(), "prepared");
  CallApi::AcceptIm(7000000001ULL, 2001);
  CallApi::ActionIm(7000000002ULL, false, CallApi::kActionScholarDecline);
  // Waits for the decline to be recorded before rejecting, which fixes it as events[0] and the
  // rejection as events[1].
  const Json::Value declined = CallWithEvents("7000000002", 1);
  CallApi::RejectIm(7000000002ULL, 2002, 3);

  // The third event is the right student's answer, after the action and the refused one.
  const Json::Value accepted = CallWithEvents("7000000001", 3);
  EXPECT_EQ(accepted["state"].asString(), "accepted");
  EXPECT_EQ(accepted["events"][2]["kind"].asString(), "accept");
  EXPECT_EQ(accepted["events"][2]["peerId"].asString(), "2001");
  EXPECT_FALSE(accepted["events"][2]["refused"].asBool());
  const Json::Value rejected = CallWithEvents("7000000002", 2);
  EXPECT_EQ(rejected["state"].asString(), "rejected");
  EXPECT_EQ(rejected["events"][0]["action"].asString(), "scholar_decline");
  EXPECT_EQ(rejected["events"][0]["flag"].asString(), "false");
  EXPECT_EQ(rejected["events"][1]["type"].asString(), "3");
  const Json::Value put = RequestsAt("/im/external/im/reject-im")[0];
  EXPECT_EQ(put["method"].asString(), "PUT");
  EXPECT_EQ(put["fields"]["imId"].asString(), "7000000002");

  // A second answer to an answered call is refused and shows as such.
  CallApi::AcceptIm(7000000002ULL, 2002);
  const Json::Value again = CallWithEvents("7000000002", 3);
  EXPECT_TRUE(again["events"][2]["refused"].asBool());
  EXPECT_EQ(again["state"].asString(), "rejected");
}

// The action words all reach the service; the double refuses any other word.
TEST_F(CallApiTest, EveryActionWordIsAccepted) {
  const char* words[] = {CallApi::kActionScholarAccept, CallApi::kActionScholarDecline,
                         CallApi::kActionScholarCancel, CallApi::kActionScholarWaitTimeout,
                         CallApi::kActionBusy};
  for (const char* word : words) CallApi::ActionIm(42, false, word);
  // A misspelt word on purpose: it must reach the double but leave no event, which makes six
  // requests and five events.
  CallApi::ActionIm(42, false, "scholar_acept");
  const Json::Value sent = RequestsAt("/v3/common/action-im/42", 6);
  ASSERT_EQ(sent.size(), 6u);
  const Json::Value call = CallWithEvents("42", 5);
  // No prepare was made for id 42, so the double has no caller to name.
  EXPECT_EQ(call["from"].asString(), "unknown");
  // The requests run side by side, so they may arrive in any order.
  std::multiset<std::string> recorded;
  for (const Json::Value& event : call["events"]) recorded.insert(event["action"].asString());
  // A multiset also catches a word that was recorded twice in place of another, which a set would
  // hide.
  EXPECT_EQ(recorded, std::multiset<std::string>(std::begin(words), std::end(words)));
}

// Faults on the fire-and-forget requests change nothing for the caller and record no
// answer; a fault on the action prefix covers every im id.
TEST_F(CallApiTest, FaultsOnReportsLeaveTheCallUnanswered) {
  ASSERT_EQ(Prepare("2001").code, 0);
  Fault("/v3/common/action-im/", "server_error");
  Fault("/im/external/im/accept-im", "not_json");
  CallApi::ActionIm(7000000001ULL, true, CallApi::kActionScholarAccept);
  CallApi::AcceptIm(7000000001ULL, 2001);
  // Waiting until both requests have been seen comes first; otherwise the check for no events
  // could pass simply because nothing had arrived yet.
  EXPECT_EQ(RequestsAt("/v3/common/action-im/7000000001")[0]["status"].asInt(), 500);
  EXPECT_EQ(RequestsAt("/im/external/im/accept-im")[0]["status"].asInt(), 502);
  const Json::Value call = FetchJson("/__test/calls")["calls"][0];
  EXPECT_EQ(call["state"].asString(), "prepared");
  EXPECT_TRUE(call["events"].empty());
}

}  // namespace
