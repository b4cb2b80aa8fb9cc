// NimMsgLog: argument checks, what reaches the SDK and the parsed history results.
#include <gtest/gtest.h>

#include "nim/nim_msglog.h"
#include "nim/nim_talk.h"
#include "nim_sdk_fixture.h"

namespace {

using nimtest::NimSdkTest;
using nimtest::Results;
using nimtest::Sim;

// Session type 0, handed to the SDK and compared again when a history result comes back.
const auto kP2P = nim::NIMSessionType(0);

// The parser fills a record owned by the caller and returns whether the text had the right outer
// shape. A top-level array is refused, and the record passed in with it keeps its empty message
// list.
TEST(NimMsgLogRecords, HistoryResults) {
  nim::QueryMsglogResult r;
  ASSERT_TRUE(nim::ParseQueryMsglogResult(
      R"({"count":2,"source":1,"content":[{"msg_body":"m1"},{"msg_body":"m2"}]})", r));
  EXPECT_EQ(r.count_, 2);
  EXPECT_EQ(r.source_, 1);
  ASSERT_EQ(r.msglogs_.size(), 2u);
  EXPECT_EQ(r.msglogs_.back().content_, "m2");
  nim::QueryMsglogResult untouched;
  EXPECT_FALSE(nim::ParseQueryMsglogResult("[]", untouched));
  EXPECT_TRUE(untouched.msglogs_.empty());
  // Wrong types inside a proper object are tolerated field by field: "x" as a count reads as 0 and
  // an object in place of the list gives no messages. A true return therefore says nothing about
  // whether history was found.
  nim::QueryMsglogResult odd;
  ASSERT_TRUE(nim::ParseQueryMsglogResult(R"({"count":"x","content":{"a":1}})", odd));
  EXPECT_EQ(odd.count_, 0);
  EXPECT_TRUE(odd.msglogs_.empty());
}

// This record parses the text in its constructor, so there is no return value to test. With "{}"
// instead of an array the code 408 is still kept and the list stays empty, which leaves the code
// as the sign of failure.
TEST(NimMsgLogRecords, StatusChanges) {
  nim::MessageStatusChangedResult one(200, R"([{"status":3,"talk_id":"a","msg_timetag":42}])");
  ASSERT_EQ(one.results_.size(), 1u);
  EXPECT_EQ(one.results_.front().status_, 3);
  EXPECT_EQ(one.results_.front().talk_id_, "a");
  EXPECT_EQ(one.results_.front().msg_timetag_, 42);
  nim::MessageStatusChangedResult none(408, "{}");
  EXPECT_EQ(none.rescode_, 408);
  EXPECT_TRUE(none.results_.empty());
}

class NimMsgLogTest : public NimSdkTest {};

// Both shared callbacks fail the test if they run. The calls below are refused for an empty id or
// path, a limit of 0 or -1, or a message that was never given an id.
TEST_F(NimMsgLogTest, RefusedArgumentsCallNothing) {
  auto q = [](nim::NIMResCode, const std::string&, nim::NIMSessionType,
              const nim::QueryMsglogResult&) { ADD_FAILURE() << "called"; };
  auto m = [](nim::NIMResCode, const std::string&) { ADD_FAILURE() << "called"; };
  EXPECT_FALSE(NimMsgLog::QueryMsgAsync("", kP2P, 10, 0, q));
  EXPECT_FALSE(NimMsgLog::QueryMsgAsync("a", kP2P, 0, 0, q));
  EXPECT_FALSE(NimMsgLog::QueryMsgAsync("a", kP2P, -1, 0, q));
  EXPECT_FALSE(NimMsgLog::QueryMsgOnlineAsync("a", kP2P, 0, 0, 0, 0, false, true, q));
  EXPECT_FALSE(NimMsgLog::DeleteAsync("a", kP2P, "", m));
  EXPECT_FALSE(NimMsgLog::DeleteAsync("", kP2P, "x", m));
  nim::IMMessage no_id;
  EXPECT_FALSE(NimMsgLog::InsertMsglogAsync("talk", no_id, true, m));
  EXPECT_FALSE(NimMsgLog::SetStatusAsync("", 1, m));
  EXPECT_FALSE(NimMsgLog::ExportDbAsync("", [](nim::NIMResCode) {}));
  EXPECT_FALSE(NimMsgLog::QueryMsgByIdAsync("", [](nim::NIMResCode, const std::string&,
                                                   const nim::IMMessage&) {}));
  // A false return alone would not prove that the SDK was left out, so the recorded calls must be
  // empty as well.
  Sim::Drain();
  EXPECT_EQ(Sim::TakeCalls().size(), 0u);
}

// Three messages are stored and two are asked for, so h1 has to drop out and h3 has to lead.
TEST_F(NimMsgLogTest, HistoryComesBackNewestFirstOnThread3) {
  LogIn();
  // One string serves as both message id and text, so the check on client_msg_id_ below can name
  // the message directly.
  for (const char* id : {"h1", "h2", "h3"})
    NimTalk::SendMsg(NimTalk::CreateTextMessage("s1", kP2P, id, id, nim::MsgSettings()));
  Sim::Drain();
  // Declared before the query because the callback holds it by reference and runs later, on
  // another thread.
  Results<nim::QueryMsglogResult> results;
  ASSERT_TRUE(NimMsgLog::QueryMsgAsync(
      "s1", kP2P, 2, 0,
      [&](nim::NIMResCode code, const std::string& id, nim::NIMSessionType type,
          const nim::QueryMsglogResult& r) {
        EXPECT_EQ(code, 200);
        EXPECT_EQ(id, "s1");
        EXPECT_EQ(type, kP2P);
        results.Add(r);
      }));
  const Json::Value args = Sim::LastArgs("nim_msglog_query_msg_async");
  EXPECT_EQ(args[0].asString(), "s1");
  EXPECT_EQ(args[2].asInt(), 2);
  EXPECT_EQ(args[3].asInt64(), 0);
  ASSERT_TRUE(results.WaitFor(1));
  ASSERT_EQ(results.at(0).msglogs_.size(), 2u);
  EXPECT_EQ(results.at(0).msglogs_.front().client_msg_id_, "h3");
  EXPECT_TRUE(results.AllOnUiHelper());
}

// An empty id list must not stop the query: the call is accepted and still answers through its
// callback.
TEST_F(NimMsgLogTest, OptionsQueryPassesNullForNoIds) {
  Results<int> done;
  ASSERT_TRUE(NimMsgLog::QueryMsgByOptionsAsync(
      1, {}, 10, 5, 6, "end", 1, 0, "text",
      [&](nim::NIMResCode, const std::string&, nim::NIMSessionType,
          const nim::QueryMsglogResult&) { done.Add(1); }));
  const Json::Value args = Sim::LastArgs("nim_msglog_query_msg_by_options_async");
  // asString() turns a JSON null into an empty string, so this match shows that the SDK received
  // the text "null", not a null pointer and not "[]".
  EXPECT_EQ(args[1].asString(), "null");
  EXPECT_EQ(args[5].asString(), "end");
  EXPECT_EQ(args[8].asString(), "text");
  ASSERT_TRUE(done.WaitFor(1));
}

// Writes a message, changes it through its id and reads it back, then feeds in status changes. The
// entries of ops are checked by index, so the order of the four calls matters.
TEST_F(NimMsgLogTest, MessageOperationsAndStatusChanges) {
  LogIn();
  nim::IMMessage msg;
  msg.client_msg_id_ = "ins-1";
  msg.receiver_accid_ = "s1";
  msg.readonly_sender_nickname_ = "n";
  Results<std::pair<int, std::string>> ops;
  auto op = [&](nim::NIMResCode c, const std::string& id) { ops.Add({c, id}); };
  ASSERT_TRUE(NimMsgLog::InsertMsglogAsync("s1", msg, true, op));
  EXPECT_EQ(Sim::LastArgs("nim_msglog_insert_msglog_async")[1].asString(), msg.ToJsonString(false));
  ASSERT_TRUE(NimMsgLog::SetStatusAsync("ins-1", 4, op));
  ASSERT_TRUE(NimMsgLog::UpdateLocalextAsync("ins-1", "ext", op));
  ASSERT_TRUE(NimMsgLog::SetSubStatusAsync("missing", 1, op));
  // All four answers must be in before the query below, which reads back what the second and third
  // calls wrote.
  ASSERT_TRUE(ops.WaitFor(4));
  EXPECT_EQ(ops.at(0), std::make_pair(200, std::string("ins-1")));
  EXPECT_EQ(ops.at(2).first, 200);
  // An unknown message id is no refused argument: the call returns true and the failure arrives as
  // 404 in the callback.
  EXPECT_EQ(ops.at(3).first, 404);
  Results<nim::IMMessage> found;
  ASSERT_TRUE(NimMsgLog::QueryMsgByIdAsync("ins-1", [&](nim::NIMResCode, const std::string&,
                                                        const nim::IMMessage& m) { found.Add(m); }));
  ASSERT_TRUE(found.WaitFor(1));
  EXPECT_EQ(found.at(0).status_, 4);
  EXPECT_EQ(found.at(0).msg_setting_.local_ext_, "ext");

  Results<nim::MessageStatusChangedResult> changes;
  NimMsgLog::RegStatusChangedCb([&](const nim::MessageStatusChangedResult& r) { changes.Add(r); });
  // The status comes as the string "3" here and must still read as the number 3.
  Sim::Inject("nim_msglog_reg_status_changed_cb", 200, 0, R"([{"status":"3","talk_id":"s1"}])");
  // Text that cannot be parsed still reaches the callback, with an empty list. If it were
  // swallowed, the wait for two changes would fail.
  Sim::Inject("nim_msglog_reg_status_changed_cb", 200, 0, "garbage");
  ASSERT_TRUE(changes.WaitFor(2));
  EXPECT_EQ(changes.at(0).results_.front().status_, 3);
  EXPECT_TRUE(changes.at(1).results_.empty());
  EXPECT_TRUE(changes.AllOnUiHelper());
}

// The callback is optional here, unlike the id checks above: the operation still goes to the SDK,
// and the false in the fourth argument stands for the absent user data.
TEST_F(NimMsgLogTest, BatchReadWithoutCallbackPassesNoHolder) {
  ASSERT_TRUE(NimMsgLog::BatchStatusReadAsync("s1", kP2P, nullptr));
  const Json::Value args = Sim::LastArgs("nim_msglog_batch_status_read_async");
  EXPECT_EQ(args[0].asString(), "s1");
  EXPECT_FALSE(args[3].asBool());
  Sim::Drain();
}

// The same message is asked about before and after its receipt is sent, so the change from false
// to true can come from nothing else in the test.
TEST_F(NimMsgLogTest, ReadReceipts) {
  LogIn();
  nim::IMMessage msg;
  msg.client_msg_id_ = "rc-1";
  msg.local_talk_id_ = "s1";
  msg.timetag_ = 55;
  EXPECT_FALSE(NimMsgLog::QueryReceiptSent(msg));
  Results<nim::MessageStatusChangedResult> sent;
  NimMsgLog::SendReceiptAsync(msg.ToJsonString(false),
                              [&](const nim::MessageStatusChangedResult& r) { sent.Add(r); });
  // A real null this time, unlike the text "null" that stands for an empty id list in the options
  // query.
  EXPECT_TRUE(Sim::LastArgs("nim_msglog_send_receipt_async")[1].isNull());
  ASSERT_TRUE(sent.WaitFor(1));
  ASSERT_EQ(sent.at(0).results_.size(), 1u);
  // The answer names the conversation and time of the message, not its id: "s1" comes from
  // local_talk_id_ and 55 from timetag_.
  EXPECT_EQ(sent.at(0).results_.front().talk_id_, "s1");
  EXPECT_EQ(sent.at(0).results_.front().msg_timetag_, 55);
  EXPECT_TRUE(NimMsgLog::QueryReceiptSent(msg));
  // Having sent a receipt does not make the message count as read by the other side; the two
  // queries must stay separate.
  EXPECT_FALSE(NimMsgLog::QueryBeReaded(msg));
}

TEST_F(NimMsgLogTest, ImportReportsProgressThenItsResult) {
  LogIn();
  Results<std::pair<int64_t, int64_t>> progress;
  Results<int> result;
  ASSERT_TRUE(NimMsgLog::ImportDbAsync(
      "/tmp/db", [&](nim::NIMResCode c) { result.Add(c); },
      [&](int64_t a, int64_t b) { progress.Add({a, b}); }));
  ASSERT_TRUE(result.WaitFor(1));
  // The result is already in; draining gives any further progress report its chance to arrive, so
  // the count of 2 is exact.
  Sim::Drain();
  EXPECT_EQ(progress.size(), 2u);
  EXPECT_EQ(result.at(0), 200);
}

}  // namespace
