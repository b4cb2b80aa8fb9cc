// The session manager against the stand-in libnim.so: events from the stand-in's thread
// reaching the observers on task thread 3 through the session callbacks, the filter on
// single messages and the session list, observers leaving during a notification, and
// what the operations and message builders hand the SDK.
#include "nim/manager/session_manager.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/file_util.h"
#include "common/log.h"
#include "nim/manager/msg_filter_manager.h"
#include "nim/manager/session_callback.h"
#include "nim/manager/session_util.h"
#include "nim/nim_msglog.h"
#include "nim/nim_sdk_fixture.h"
#include "nim/nim_sdk_instance.h"
#include "nim/nim_sysmsg.h"
#include "nim/nim_talk.h"
#include "support/test_env.h"

namespace {

using nim_comp::SessionManager;
using nimtest::NimSdkTest;
using nimtest::Results;
using nimtest::Sim;

// The same session type 0 that MessageFrom writes as to_type.
const auto kP2P = nim::NIMSessionType(0);

std::string Compact(const Json::Value& value) { return nim::JsonToCompactString(value); }

// Builds the JSON text of a message to teacher1, the account the fixture logs in. The client type
// 2 set here comes back as the "/2" in the arrival-order test, and the attachment is what the
// filter test varies.
std::string MessageFrom(const std::string& from, const std::string& id,
                        const std::string& attach = "") {
  Json::Value msg;
  msg["from_id"] = from;
  msg["to_accid"] = "teacher1";
  msg["to_type"] = 0;
  msg["client_msg_id"] = id;
  msg["msg_type"] = 0;
  msg["msg_body"] = "hello";
  msg["msg_attach"] = attach;
  msg["from_client_type"] = 2;
  return Compact(msg);
}

// A received message as the SDK delivers it: {rescode, feature, content}.
Json::Value Envelope(const std::string& message, int feature) {
  // The content is nested as a JSON object and not as a quoted string, which is why the message
  // text is parsed back before it is put in.
  Json::Value envelope;
  envelope["rescode"] = 200;
  envelope["feature"] = feature;
  envelope["content"] = nim::StringToJsonValue(message);
  return envelope;
}

// The export calls since the last look, by name and in order.
std::vector<std::string> CallNames(const Json::Value& calls) {
  std::vector<std::string> names;
  for (const Json::Value& call : calls) names.push_back(call["fn"].asString());
  return names;
}

// Returns the arguments of the first call with that name. If there is none the result is a null
// value, which reads as zero or an empty string, so the tests that use this also compare the list
// from CallNames.
Json::Value ArgsOf(const Json::Value& calls, const std::string& fn) {
  for (const Json::Value& call : calls)
    if (call["fn"].asString() == fn) return call["args"];
  return Json::Value();
}

// Observers registered on the singletons for one test, removed when it ends.
class Registrations {
 public:
  // Running the closures in the destructor removes the observers even when a failed ASSERT leaves
  // the test early. As a fixture member this happens after TearDown.
  ~Registrations() {
    for (auto& u : unregister_) u();
  }
  void Add(std::function<void()> u) { unregister_.push_back(std::move(u)); }

 private:
  std::vector<std::function<void()>> unregister_;
};

// The IM start-up's registrations of the session callbacks with the SDK layer.
class SessionManagerSdkTest : public NimSdkTest {
 protected:
  // The base set-up comes first. The callbacks are then registered before the login, so nothing
  // that arrives for the account can find them missing.
  void SetUp() override {
    NimSdkTest::SetUp();
    NimTalk::RegAckCb(&TalkCallback::OnSendMsgCallback);
    NimTalk::RegReceiveCb(&TalkCallback::OnReceiveMsgCallback);
    NimTalk::RegReceiveMsgsCb(&TalkCallback::OnReceiveMsgsCallback);
    NimSysMsg::RegCustomNotificationAckCb(&TalkCallback::OnSendCustomSysmsgCallback);
    NimMsgLog::RegStatusChangedCb(&TalkCallback::OnMsgStatusChangedCallback);
    LogIn("teacher1");
  }
  void TearDown() override {
    NimSdkTest::TearDown();
    // The filter manager is a singleton, so an account added by one test would go on holding back
    // messages in the next. It is removed after each test, including those that added none.
    MsgFilterManager::GetInstance()->RemoveSystemAccount("sys_admin");
  }

  SessionManager& manager() { return *SessionManager::GetInstance(); }
  Registrations reg_;
};

TEST_F(SessionManagerSdkTest, ReceivedMessagesReachEveryObserverInArrivalOrderOnThread3) {
  Results<std::string> seen;
  for (int observer = 0; observer < 2; ++observer)
    reg_.Add(manager().RegReceiveMsgCb([&seen, observer](const nim::IMMessage& msg) {
      seen.Add(msg.client_msg_id_ + "/" + std::to_string(msg.readonly_sender_client_type_) +
               "@" + std::to_string(observer));
    }));
  // Three messages for two observers make the six entries waited for below.
  for (const char* id : {"m1", "m2", "m3"}) ASSERT_TRUE(Sim::ReceiveMessage(MessageFrom("s1", id)));
  ASSERT_TRUE(seen.WaitFor(6));
  EXPECT_TRUE(seen.AllOnUiHelper());
  // Each event reaches both observers before the next event reaches either.
  const std::vector<std::string> values = seen.values();
  // Message m1 fills entries 0 and 1, m2 entries 2 and 3, m3 entries 4 and 5. Which observer comes
  // first within a pair is left open; the two entries only have to differ.
  for (size_t event = 0; event < 3; ++event) {
    const std::string prefix = "m" + std::to_string(event + 1) + "/2@";
    // With position 0, rfind looks at the start of the string alone, so this asks whether the
    // entry begins with, for example, "m1/2@".
    EXPECT_EQ(values[2 * event].rfind(prefix, 0), 0u) << values[2 * event];
    EXPECT_EQ(values[2 * event + 1].rfind(prefix, 0), 0u) << values[2 * event + 1];
    EXPECT_NE(values[2 * event], values[2 * event + 1]);
  }
}

TEST_F(SessionManagerSdkTest, SentMessageReachesTheSdkAndItsAckTheObservers) {
  Results<nim::SendMessageArc> acks;
  // The ack is matched to the message by the id "c-1" and the receiver, both of which were given
  // to CreateTextMessage.
  reg_.Add(manager().RegSendMsgCb([&](const nim::SendMessageArc& arc) { acks.Add(arc); }));
  const std::string text =
      manager().CreateTextMessage("student1", kP2P, "c-1", "你好", nim::MsgSettings(), 0);
  manager().SendMsg(text);
  ASSERT_TRUE(acks.WaitFor(1));
  EXPECT_TRUE(acks.AllOnUiHelper());
  EXPECT_EQ(acks.at(0).talk_id_, "student1");
  EXPECT_EQ(acks.at(0).msg_id_, "c-1");
  EXPECT_EQ(acks.at(0).rescode_, 200);
  const Json::Value args = Sim::LastArgs("nim_talk_send_msg");
  ASSERT_TRUE(args.isArray());
  // The manager must pass the built text on unchanged; the next check reads the body back to show
  // that non-ASCII text survives.
  EXPECT_EQ(args[0].asString(), text);
  EXPECT_EQ(nim::StringToJsonValue(args[0].asString())["msg_body"].asString(), "你好");
}

TEST_F(SessionManagerSdkTest, SystemMessageHeldBackAloneButPassesInABatch) {
  // The account has to be known to the filter before the first message is injected.
  MsgFilterManager::GetInstance()->AddSystemAccount("sys_admin");
  Results<std::string> single;
  Results<size_t> batches;
  reg_.Add(manager().RegReceiveMsgCb(
      [&](const nim::IMMessage& msg) { single.Add(msg.client_msg_id_); }));
  reg_.Add(manager().RegReceiveMsgsCb(
      [&](const std::list<nim::IMMessage>& msgs) { batches.Add(msgs.size()); }));

  // Three messages from the system account follow. Attachment id 3 with feature 1 is held back, id
  // 2 with feature 1 passes, and feature 3 without an attachment passes as well.
  const std::string held = MessageFrom("sys_admin", "held", "{\"id\":3}");
  // Injecting the raw callback lets the test choose the feature in the envelope.
  ASSERT_TRUE(Sim::Inject("nim_talk_reg_receive_cb", 0, 0, Compact(Envelope(held, 1)).c_str()));
  ASSERT_TRUE(Sim::Inject("nim_talk_reg_receive_cb", 0, 0,
                          Compact(Envelope(MessageFrom("sys_admin", "shown", "{\"id\":2}"), 1))
                              .c_str()));
  ASSERT_TRUE(Sim::Inject("nim_talk_reg_receive_cb", 0, 0,
                          Compact(Envelope(MessageFrom("sys_admin", "feature3"), 3)).c_str()));
  ASSERT_TRUE(Sim::ReceiveMessage(MessageFrom("student1", "ordinary")));
  // The batch contains the very message that was held back above, so the difference in outcome
  // comes from the batch path alone.
  Json::Value batch(Json::arrayValue);
  batch.append(Envelope(held, 1));
  batch.append(Envelope(MessageFrom("student1", "b2"), 1));
  ASSERT_TRUE(Sim::Inject("nim_talk_reg_receive_msgs_cb", 0, 0, Compact(batch).c_str()));
  // A message that is held back gives nothing to wait for, so the queues are drained before the
  // lists are compared.
  Sim::Drain();

  EXPECT_EQ(single.values(), (std::vector<std::string>{"shown", "feature3", "ordinary"}));
  // One batch of two messages: the held one was not taken out.
  EXPECT_EQ(batches.values(), std::vector<size_t>{2});
}

TEST_F(SessionManagerSdkTest, ObserversRemovedDuringANotificationAreNotCalled) {
  std::atomic<int> calls{0};
  // Sized to three before any closure exists, so the elements stay in place while the observers
  // refer to the vector by reference.
  std::vector<SessionManager::UnregisterCallback> unregister(3);
  for (auto& u : unregister) {
    u = manager().RegReceiveMsgCb([&](const nim::IMMessage&) {
      ++calls;
      // Whichever runs first removes all three, itself included, twice over.
      for (auto& each : unregister) each();
      // By now the running observer has removed its own entry, yet it still reads its captures.
      // The callable must therefore live until its call has ended, and running a closure again
      // must do nothing.
      for (auto& each : unregister) each();
    });
  }
  ASSERT_TRUE(Sim::ReceiveMessage(MessageFrom("s1", "first")));
  // The table is empty for the second message, so the count stays at 1.
  ASSERT_TRUE(Sim::ReceiveMessage(MessageFrom("s1", "second")));
  Sim::Drain();
  EXPECT_EQ(calls.load(), 1);
}

// A stale unregister closure run again must leave a chat observer registered later alone.
TEST_F(SessionManagerSdkTest, StaleUnregisterRunAgainKeepsALaterChatObserver) {
  Results<std::string> seen;
  auto observer = [&seen](const std::string& name) {
    return [&seen, name](const nim::IMMessage& msg) { seen.Add(name + ":" + msg.client_msg_id_); };
  };
  // A and B are both registered and removed before C is added, which gives C the chance to take a
  // place that A once held.
  SessionManager::UnregisterCallback a = manager().RegReceiveMsgCb(observer("A"));
  a();
  SessionManager::UnregisterCallback b = manager().RegReceiveMsgCb(observer("B"));
  b();
  reg_.Add(manager().RegReceiveMsgCb(observer("C")));
  // A's closure already did its work. If entries were identified by something that is reused, such
  // as a slot or an address, this second run could remove C.
  a();
  ASSERT_TRUE(Sim::ReceiveMessage(MessageFrom("s1", "m1")));
  ASSERT_TRUE(seen.WaitFor(1));
  // Gives any further call time to arrive, so the comparison shows that C ran exactly once and
  // that A and B stayed silent.
  Sim::Drain();
  EXPECT_EQ(seen.values(), std::vector<std::string>{"C:m1"});
}

TEST_F(SessionManagerSdkTest, SameObserverRegisteredTwiceRunsTwice) {
  Results<std::string> seen;
  const SessionManager::ReceiveMsgCallback observer = [&](const nim::IMMessage& msg) {
    seen.Add(msg.client_msg_id_);
  };
  // Registrations are counted one by one and equal callables are not merged, so a single message
  // gives two calls.
  reg_.Add(manager().RegReceiveMsgCb(observer));
  reg_.Add(manager().RegReceiveMsgCb(observer));
  ASSERT_TRUE(Sim::ReceiveMessage(MessageFrom("s1", "twice")));
  Sim::Drain();
  EXPECT_EQ(seen.values(), (std::vector<std::string>{"twice", "twice"}));
}

TEST_F(SessionManagerSdkTest, SessionListComesFilteredOncePerQuery) {
  // Added before the messages arrive, so the single messages and the session list both meet a
  // filter that knows the account.
  MsgFilterManager::GetInstance()->AddSystemAccount("sys_admin");
  ASSERT_TRUE(Sim::ReceiveMessage(MessageFrom("student1", "a")));
  ASSERT_TRUE(Sim::ReceiveMessage(MessageFrom("sys_admin", "b")));
  ASSERT_TRUE(Sim::ReceiveMessage(MessageFrom("sys_admin", "c")));
  Sim::Drain();
  // Drops the calls made so far, leaving only the two queries in the record compared at the end.
  Sim::TakeCalls();

  // Holds plain copies of the values handed to the observer, so the test body can check them after
  // the notification is over.
  struct List {
    int total;
    int count;
    int unread;
    std::vector<std::string> ids;
  };
  Results<List> lists;
  reg_.Add(manager().RegQuerySessionListCb([&](int total, const nim::SessionDataList& sessions) {
    List l{total, sessions.count_, sessions.unread_count_, {}};
    for (const auto& s : sessions.sessions_) l.ids.push_back(s.id_);
    lists.Add(l);
  }));
  // Two queries must lead to two SDK calls and two notifications; a second query is neither merged
  // with the first nor answered twice.
  manager().QueryAllRecentSession();
  manager().QueryAllRecentSession();
  ASSERT_TRUE(lists.WaitFor(2));
  EXPECT_TRUE(lists.AllOnUiHelper());
  for (const List& l : lists.values()) {
    // Three messages came in, one from student1 and two from sys_admin. The system account's
    // session is taken out of the list, and the total, the count and the unread number must all be
    // adjusted with it, which leaves 1 each.
    EXPECT_EQ(l.total, 1);
    EXPECT_EQ(l.count, 1);
    EXPECT_EQ(l.unread, 1);
    EXPECT_EQ(l.ids, std::vector<std::string>{"student1"});
  }
  const Json::Value calls = Sim::TakeCalls();
  EXPECT_EQ(CallNames(calls), (std::vector<std::string>{
                                  "nim_session_query_all_recent_session_async",
                                  "nim_session_query_all_recent_session_async"}));
  EXPECT_EQ(ArgsOf(calls, "nim_session_query_all_recent_session_async")[0].asString(), "");
}

TEST_F(SessionManagerSdkTest, SessionChangesReachTheSdkAndTheirResultsTheObservers) {
  // Creates the session with student1 that the three changes below act on.
  ASSERT_TRUE(Sim::ReceiveMessage(MessageFrom("student1", "a")));
  Sim::Drain();
  // The calls made until now are discarded, so the list below begins with the first change.
  Sim::TakeCalls();
  Results<std::pair<int, std::string>> changes;
  reg_.Add(manager().RegSessionChangeCb(
      [&](nim::NIMResCode code, const nim::SessionData& session, int) {
        changes.Add({code, session.id_});
      }));

  // The returned true only says that the command was issued. The outcome comes later, through the
  // session change observer.
  EXPECT_TRUE(manager().SetSessionTop(kP2P, "student1", true, "ext-top"));
  EXPECT_TRUE(manager().MarkSessionRead(kP2P, "student1", "ext-read"));
  EXPECT_TRUE(manager().DeleteRecentSession(kP2P, "student1", "ext-del"));
  ASSERT_TRUE(changes.WaitFor(3));
  EXPECT_TRUE(changes.AllOnUiHelper());
  for (const auto& c : changes.values()) {
    EXPECT_EQ(c.first, 200);
    EXPECT_EQ(c.second, "student1");
  }
  const Json::Value calls = Sim::TakeCalls();
  // Three operations make four SDK calls, because marking a session read first clears the unread
  // count and then marks its messages as read. The order of the two steps is part of the check.
  EXPECT_EQ(CallNames(calls), (std::vector<std::string>{
                                  "nim_session_set_top",
                                  "nim_session_set_unread_count_zero_async",
                                  "nim_msglog_batch_status_read_async",
                                  "nim_session_delete_recent_session_async"}));
  // The session calls take the type first and the id second, followed by their own arguments.
  const Json::Value top = ArgsOf(calls, "nim_session_set_top");
  EXPECT_EQ(top[0].asInt(), 0);
  EXPECT_EQ(top[1].asString(), "student1");
  EXPECT_TRUE(top[2].asBool());
  EXPECT_EQ(top[3].asString(), "ext-top");
  EXPECT_EQ(ArgsOf(calls, "nim_session_set_unread_count_zero_async")[2].asString(), "ext-read");
  const Json::Value read = ArgsOf(calls, "nim_msglog_batch_status_read_async");
  // The message log call takes the id first and the type second, the reverse of the session calls.
  EXPECT_EQ(read[0].asString(), "student1");
  EXPECT_EQ(read[1].asInt(), 0);
  EXPECT_EQ(read[2].asString(), "");  // the read step carries no extension of the caller
  EXPECT_EQ(ArgsOf(calls, "nim_session_delete_recent_session_async")[2].asString(), "ext-del");
}

TEST_F(SessionManagerSdkTest, FailedOrRefusedSessionChanges) {
  // Only the code is collected, because the question here is how many notifications arrive and
  // with which result.
  Results<int> codes;
  reg_.Add(manager().RegSessionChangeCb(
      [&](nim::NIMResCode code, const nim::SessionData&, int) { codes.Add(code); }));
  // Refused at once: no SDK call, no observer call, ever.
  EXPECT_FALSE(manager().MarkSessionRead(kP2P, ""));
  // An empty id is refused for each of the three operations, and the false return is the caller's
  // only sign of it.
  EXPECT_FALSE(manager().SetSessionTop(kP2P, "", true));
  EXPECT_FALSE(manager().DeleteRecentSession(kP2P, ""));
  // A failed unread-count step still reaches the observers with its code, and the read
  // step still goes out.
  Sim::FailNext("nim_session_set_unread_count_zero_async", 414);
  EXPECT_TRUE(manager().MarkSessionRead(kP2P, "student1"));
  ASSERT_TRUE(codes.WaitFor(1));
  // The drain lets late notifications arrive, so that the exact comparison below also rules out
  // extra ones.
  Sim::Drain();
  // A single entry: the refused calls added nothing, and neither did the read step that followed
  // the failed one.
  EXPECT_EQ(codes.values(), std::vector<int>{414});
  EXPECT_EQ(CallNames(Sim::TakeCalls()), (std::vector<std::string>{
                                             "nim_session_set_unread_count_zero_async",
                                             "nim_msglog_batch_status_read_async"}));
}

TEST_F(SessionManagerSdkTest, HistoryQueriesReachTheHistoryObservers) {
  // Two messages are stored first, so both the local and the online query have the same two to
  // return.
  ASSERT_TRUE(Sim::ReceiveMessage(MessageFrom("student1", "h1")));
  ASSERT_TRUE(Sim::ReceiveMessage(MessageFrom("student1", "h2")));
  Sim::Drain();
  Sim::TakeCalls();
  // Local and online results go to the same observers, so they are collected in one type and
  // checked alike.
  struct Result {
    int code;
    std::string id;
    int type;
    size_t count;
  };
  Results<Result> results;
  reg_.Add(manager().RegQueryMsgCb([&](nim::NIMResCode code, const std::string& id,
                                       nim::NIMSessionType type,
                                       const nim::QueryMsglogResult& r) {
    results.Add({code, id, type, r.msglogs_.size()});
  }));
  manager().QueryMsgLocal("student1", kP2P, 0, 0);  // refused by the layer: nothing comes
  // An empty id is refused in the same way as the limit of 0 before it.
  manager().QueryMsgLocal("", kP2P, 20, 0);
  manager().QueryMsgLocal("student1", kP2P, 20, 0);
  // The end time 9000000000000 does not fit in 32 bits, so it also shows that times are passed on
  // in full width.
  manager().QueryMsgOnline("student1", kP2P, 10, 5, 9000000000000LL);
  // Four queries were made, but only two have results to wait for.
  ASSERT_TRUE(results.WaitFor(2));
  // A result from one of the refused queries would have arrived after this, and the size check
  // would catch it.
  Sim::Drain();
  ASSERT_EQ(results.size(), 2u);
  for (const Result& r : results.values()) {
    EXPECT_EQ(r.code, 200);
    EXPECT_EQ(r.id, "student1");
    EXPECT_EQ(r.type, 0);
    EXPECT_EQ(r.count, 2u);
  }
  const Json::Value calls = Sim::TakeCalls();
  // The refused queries are missing here too, so they were stopped before reaching the SDK.
  EXPECT_EQ(CallNames(calls), (std::vector<std::string>{"nim_msglog_query_msg_async",
                                                        "nim_msglog_query_msg_online_async"}));
  const Json::Value local = ArgsOf(calls, "nim_msglog_query_msg_async");
  // The local query passes the limit 20 as its third argument and the time 0 as its fourth.
  EXPECT_EQ(local[0].asString(), "student1");
  EXPECT_EQ(local[2].asInt(), 20);
  EXPECT_EQ(local[3].asInt64(), 0);
  EXPECT_EQ(local[4].asString(), "");
  // (id, type, limit, from, end, end message id, reverse, save locally, extension, ...)
  const Json::Value online = ArgsOf(calls, "nim_msglog_query_msg_online_async");
  EXPECT_EQ(online[2].asInt(), 10);
  EXPECT_EQ(online[3].asInt64(), 5);
  EXPECT_EQ(online[4].asInt64(), 9000000000000LL);
  EXPECT_EQ(online[5].asInt64(), 0);
  // The caller of QueryMsgOnline gives neither of these two values; the manager itself supplies
  // false for the order and true for saving.
  EXPECT_FALSE(online[6].asBool());
  EXPECT_TRUE(online[7].asBool());
  EXPECT_EQ(online[8].asString(), "");
}

TEST_F(SessionManagerSdkTest, CustomNotificationAcksOnlyWhenFailedAndLogged) {
  // A fresh folder gives the test a log with no lines from other tests in it.
  const std::wstring log = testenv::MakeTempDir("session_log").toStdWString() + L"log.txt";
  LogCommon::Instance()->GetWriter()->SetPath(log);
  Results<int> acks;
  reg_.Add(manager().RegSendCustomSysmsgCb(
      [&](const nim::SendMessageArc& arc) { acks.Add(arc.rescode_); }));
  // An ack with code 200 goes through the same callback but must reach neither the observers nor
  // the log.
  ASSERT_TRUE(Sim::Inject("nim_sysmsg_reg_custom_notification_ack_cb", 0, 0,
                          R"({"talk_id":"student1","msg_id":"ok-1","rescode":200})"));
  // The callback may still be queued, and reading the log any earlier would prove nothing about a
  // line being absent.
  Sim::Drain();
  std::string text;
  ReadFileToString(log, &text);
  EXPECT_EQ(text.find("OnSendCustomSysmsgCallback"), std::string::npos);
  ASSERT_TRUE(Sim::Inject("nim_sysmsg_reg_custom_notification_ack_cb", 0, 0,
                          R"({"talk_id":"student1","msg_id":"bad-1","rescode":414})"));
  Sim::Drain();
  // The log writer is shared by the process, so it is taken off this file before the results are
  // checked.
  LogCommon::Instance()->GetWriter()->SetPath(L"");
  // Only the failed ack was passed on, although two were injected.
  EXPECT_EQ(acks.values(), std::vector<int>{414});
  ReadFileToString(log, &text);
  EXPECT_NE(text.find("OnSendCustomSysmsgCallback: id=student1 msg_id=bad-1 code=414"),
            std::string::npos)
      << text;
}

TEST_F(SessionManagerSdkTest, MessageStatusChangesReachTheirObservers) {
  Results<std::string> changes;
  // One notification can carry several results, so the observer goes through the list and records
  // each conversation id.
  reg_.Add(manager().RegMsgStatusChangedCb([&](const nim::MessageStatusChangedResult& r) {
    for (const auto& c : r.results_) changes.Add(c.talk_id_);
  }));
  // The result code 200 is passed as an argument of the callback, and the changes themselves as a
  // JSON array.
  ASSERT_TRUE(Sim::Inject("nim_msglog_reg_status_changed_cb", 200, 0,
                          R"([{"talk_id":"student1","status":6,"msg_timetag":5}])"));
  ASSERT_TRUE(changes.WaitFor(1));
  EXPECT_TRUE(changes.AllOnUiHelper());
  EXPECT_EQ(changes.at(0), "student1");
}

TEST_F(SessionManagerSdkTest, NameCardsReachTheCallersOwnCallback) {
  Sim::SetNameCard(R"({"accid":"student1","name":"小明"})");
  Results<std::string> names;
  // This callback belongs to the one request and is in no observer table, so there is nothing to
  // unregister afterwards.
  manager().GetUserNameCard({"student1"}, [&](std::list<nim::UserNameCard> cards) {
    for (const auto& card : cards) names.Add(card.GetName());
  });
  ASSERT_TRUE(names.WaitFor(1));
  EXPECT_EQ(names.at(0), "小明");
  // The list of accounts is handed to the SDK as the text of a JSON array.
  EXPECT_EQ(Sim::LastArgs("nim_user_get_user_name_card")[0].asString(), "[\"student1\"]");
}

TEST_F(SessionManagerSdkTest, FileDigestComesFromTheSdk) {
  const QString path = testenv::MakeTempDir("md5") + "data.bin";
  {
    // The inner scope closes the file, which writes out its buffered bytes before the digest is
    // taken.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("some bytes to digest");
  }
  // The expected value is calculated separately by Qt. Its toHex gives lower-case digits, so the
  // digest from the SDK must be lower case as well.
  const std::string expected =
      QCryptographicHash::hash("some bytes to digest", QCryptographicHash::Md5)
          .toHex()
          .toStdString();
  EXPECT_EQ(nim_comp::GetFileMd5(path.toStdWString()), expected);
}

TEST_F(SessionManagerSdkTest, BuiltMessagesCarryTheirKeys) {
  SessionManager& m = manager();
  // Default settings and empty attachments are enough, because the test looks at the keys the
  // builders add around them.
  const nim::MsgSettings settings;
  nim::ImageAttach image;
  nim::AudioAttach audio;
  nim::VideoAttach video;
  nim::FileAttach file;
  nim::LocationAttach location;
  // Each row gives the built text, its expected message type and whether it should carry two
  // optional groups of keys. Image, audio, video and file messages have the resource keys; audio
  // alone has the sub-status.
  struct Case {
    const char* name;
    std::string text;
    int type;
    bool res_id;
    bool sub_status;
  } cases[] = {
      {"text", m.CreateTextMessage("r", kP2P, "c", "t", settings, 0), 0, false, false},
      {"image", m.CreateImageMessage("r", kP2P, "c", image, "/p", settings, 0), 1, true, false},
      {"audio", m.CreateAudioMessage("r", kP2P, "c", audio, "/p", settings, 0), 2, true, true},
      {"video", m.CreateVideoMessage("r", kP2P, "c", video, "/p", settings, 0), 3, true, false},
      {"location", m.CreateLocationMessage("r", kP2P, "c", location, settings, 0), 4, false,
       false},
      {"file", m.CreateFileMessage("r", kP2P, "c", file, "/p", settings, 0), 6, true, false},
      {"tip", m.CreateTipMessage("r", kP2P, "c", "t", settings, 0), 10, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Json::Value v = nim::StringToJsonValue(c.text);
    EXPECT_EQ(v["msg_type"].asInt(), c.type);
    EXPECT_EQ(v["to_accid"].asString(), "r");
    EXPECT_EQ(v["talk_id"].asString(), "r");
    EXPECT_EQ(v["client_msg_id"].asString(), "c");
    EXPECT_EQ(v.isMember("res_id"), c.res_id);
    // The resource id repeats the message id "c", which lets a later transfer result be matched to
    // its message. The local path is the one given to the builder.
    if (c.res_id) {
      EXPECT_EQ(v["res_id"].asString(), "c");
      EXPECT_EQ(v["local_res_path"].asString(), "/p");
    }
    EXPECT_EQ(v.isMember("log_sub_status"), c.sub_status);
    if (c.sub_status) {
      EXPECT_EQ(v["log_sub_status"].asInt(), 20);
    }
    // All rows were built with time 0, for which the key is left out instead of being written as
    // zero.
    EXPECT_FALSE(v.isMember("time"));
  }
  const Json::Value text =
      nim::StringToJsonValue(m.CreateTextMessage("r", kP2P, "c", "t", settings, 1234));
  // A time other than zero is written as given, the counterpart to the rows above.
  EXPECT_EQ(text["time"].asInt64(), 1234);
  // With default settings the roaming flag is still present and set to 1.
  EXPECT_EQ(text["roam_msg"].asInt(), 1);
  EXPECT_EQ(text["msg_body"].asString(), "t");
}

// ---- without the SDK ----

TEST(SessionManagerTest, TimeGapOfFiveMinutes) {
  // Times are in milliseconds, and five minutes are 5 * 60 * 1000 = 300000. That exact gap counts
  // as over and 299999 does not; a later time that lies before the earlier one is not a gap.
  struct Case {
    int64_t earlier, later;
    bool over;
  } cases[] = {
      {0, 300000, true},        {0, 299999, false},          {1000, 301000, true},
      {301000, 1000, false},    {-300000, 0, true},          {5, 5, false},
      {INT64_MAX - 10, INT64_MAX, false},  // no wrap-around into the past
      {INT64_MAX - 300000, INT64_MAX, true},
  };
  // The check uses only its two arguments, so a manager without an SDK behind it is enough.
  SessionManager manager;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.earlier) + " -> " + std::to_string(c.later));
    EXPECT_EQ(manager.IsTimeGapOverFiveMinutes(c.earlier, c.later), c.over);
    // The free function and the method must agree on each row, so a change to one has to be made
    // in both.
    EXPECT_EQ(nim_comp::TimeGapOverFiveMinutes(c.earlier, c.later), c.over);
  }
}

TEST(SessionManagerTest, DownloadNotificationTellsSuccessByCode) {
  std::vector<std::pair<std::string, bool>> seen;
  // Declared after the vector, so it is destroyed first and the observer is gone before the vector
  // it writes to.
  Registrations reg;
  reg.Add(SessionManager::GetInstance()->RegDownloadCb(
      [&](const std::string& res_id, bool success) { seen.push_back({res_id, success}); }));
  // The callback is called directly on the test's thread, and its observers must have run by the
  // time it returns; the vector therefore needs neither a lock nor a wait.
  TalkCallback::OnDownloadCallback(nim::NIMResCode(200), "/tmp/f", "call", "res-1");
  TalkCallback::OnDownloadCallback(nim::NIMResCode(404), "/tmp/g", "call", "res-2");
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, bool>>{{"res-1", true},
                                                              {"res-2", false}}));
}

TEST(SessionManagerTest, TeamListObserversGetCopiesOfTheirOwn) {
  // The hooks take the place of the team service: one hands out a list with a single team, the
  // other records its arguments and answers at once.
  SessionManager::TeamHooks hooks;
  std::string update_tid;
  hooks.query_all_my_teams_info =
      [](const std::function<void(int, const std::list<nim::TeamInfo>&)>& cb,
         const std::string& ext) {
        EXPECT_EQ(ext, "");
        nim::TeamInfo a("t1");
        a.SetName("A");
        cb(1, {a});
      };
  hooks.update_team_info = [&](const std::string& tid, const nim::TeamInfo& info,
                               const SessionManager::TeamEventCallback& cb,
                               const std::string& ext) {
    // The three values are joined into one text, so a single comparison shows that id, name and
    // extension all arrived in their own places.
    update_tid = tid + "|" + info.GetName() + "|" + ext;
    nim::TeamEvent event;
    event.result_code = nim::NIMResCode(200);
    // UpdateTeamInfo may be called without a callback, as the first call below does, so the hook
    // checks before using it.
    if (cb) cb(event);
    return true;
  };

  SessionManager manager;
  // This has to come before SetTeamHooks: it shows that a manager without hooks answers false and
  // does not fail.
  EXPECT_FALSE(manager.UpdateTeamInfo("t1", nim::TeamInfo("t1"), nullptr));  // not installed
  SessionManager::SetTeamHooks(hooks);
  std::vector<std::string> names;
  // Both observers rename the team they receive. If they shared one list, the second would read
  // "changed by an observer" instead of "A".
  for (int i = 0; i < 2; ++i)
    manager.RegQueryAllMyTeamsInfoCb([&](int count, std::list<nim::TeamInfo> teams) {
      EXPECT_EQ(count, 1);
      ASSERT_EQ(teams.size(), 1u);
      names.push_back(teams.front().GetName());
      teams.front().SetName("changed by an observer");
    });
  manager.QueryAllMyTeamsInfo();
  EXPECT_EQ(names, (std::vector<std::string>{"A", "A"}));

  nim::TeamInfo info("t1");
  info.SetName("新名字");
  int event_code = 0;
  // The event code is checked right after the call without a wait, because the hook runs the
  // callback before it returns.
  EXPECT_TRUE(manager.UpdateTeamInfo("t1", info,
                                     [&](const nim::TeamEvent& e) { event_code = e.result_code; },
                                     "ext"));
  EXPECT_EQ(update_tid, "t1|新名字|ext");
  EXPECT_EQ(event_code, 200);
  // The hooks are static and one of them refers to a local of this test, so they must be cleared
  // before the test ends.
  SessionManager::SetTeamHooks({});
}

TEST(SessionManagerTest, UnregisterClosuresAfterTheManagerIsGoneDoNothing) {
  SessionManager::UnregisterCallback unregister;
  int calls = 0;
  {
    SessionManager manager;
    unregister = manager.RegReceiveMsgsCb([&](const std::list<nim::IMMessage>&) { ++calls; });
    // An empty list is still a notification, so this brings the count to 1.
    manager.OnReceiveMsgs({});
    unregister();
    unregister();
    // The observer is gone by now, and the count stays at 1.
    manager.OnReceiveMsgs({});
    // The variable now holds the closure of another table, so the last call below tests that
    // table's closure after the manager has been destroyed.
    unregister = manager.RegUnassignedCb([&](int32_t, const Json::Value&) { ++calls; });
    // The second counted call, which makes the total of 2.
    manager.OnUnassignedEvent(1, Json::Value());
  }
  // The manager left its scope with this observer still registered, so the closure finds nothing
  // to remove and must return quietly.
  unregister();
  EXPECT_EQ(calls, 2);
}

}  // namespace
