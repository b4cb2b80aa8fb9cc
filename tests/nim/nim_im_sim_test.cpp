// The stand-in's peers: students and groups writing to the account, their history paged
// through, the answers to the account's sends, read receipts, recent sessions, team
// members and the demo world, each with its bound.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSize>

#include <map>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "nim/nim_sdk_fixture.h"
#include "sdk/nim/nim_im_sim.h"
#include "sdk/nim/nim_sdk.h"
#include "sdk/nim/nim_team_sdk.h"
#include "sdk/nim/nim_team_sim.h"
#include "support/test_env.h"

namespace {

using nimtest::NimSdkTest;
using nimtest::Results;
using nimtest::Sim;

// The name serves twice: decltype takes the function's signature from the header without linking
// to it, and #fn is the string looked up at run time. A name the headers do not declare therefore
// fails to compile.
#define SIM_EXPORT(fn) Sim::Get<decltype(&fn)>(#fn)

// Null text is parsed as an empty string, so callbacks may pass their result pointer on unchecked.
// The parser's verdict is not returned; callers see bad text only through the fields they then
// compare.
Json::Value ParseText(const char* text) {
  Json::Value v;
  nim::ParseJsonString(text ? text : "", v);
  return v;
}

// Every callback of the account's chats, as {"cb", "sdk" (on the library's thread), ...}.
struct Events {
  // Filled from the callbacks and read by the test through Next(), which waits on it.
  Results<Json::Value> seen;

  // The library hands user data back as const void*, so the const has to be cast away before an
  // event can be recorded.
  static Events* Self(const void* user_data) {
    return static_cast<Events*>(const_cast<void*>(user_data));
  }
  // The thread check has to run here, inside the callback; asked later from the test body it would
  // describe the test's own thread.
  static void Add(const void* user_data, const char* cb, Json::Value event) {
    event["cb"] = cb;
    event["sdk"] = Sim::OnSdkThread();
    Self(user_data)->seen.Add(event);
  }
  static void Receive(const char* content, const char*, const void* user_data) {
    Json::Value e;
    e["body"] = ParseText(content);
    Add(user_data, "receive", e);
  }
  static void ReceiveMany(const char* content, const char*, const void* user_data) {
    Json::Value e;
    e["body"] = ParseText(content);
    Add(user_data, "batch", e);
  }
  static void SessionChange(int code, const char* result, int total, const char*,
                            const void* user_data) {
    Json::Value e;
    e["code"] = code;
    e["body"] = ParseText(result);
    // Sessions() stores its unread sum under the same "total" key, so a test reads the account's
    // unread count alike from a change and from a full listing.
    e["total"] = total;
    Add(user_data, "session", e);
  }
  static void Ack(const char* result, const void* user_data) {
    Json::Value e;
    e["body"] = ParseText(result);
    Add(user_data, "ack", e);
  }
  static void Status(int code, const char* result, const char*, const void* user_data) {
    Json::Value e;
    e["code"] = code;
    e["body"] = ParseText(result);
    Add(user_data, "status", e);
  }
  static void Query(int code, const char* id, int type, const char* result, const char*,
                    const void* user_data) {
    Json::Value e;
    e["code"] = code;
    // A null id becomes an empty string, because a Json::Value is not to be built from a null char
    // pointer.
    e["id"] = id ? id : "";
    e["type"] = type;
    e["body"] = ParseText(result);
    Add(user_data, "query", e);
  }
  static void Sessions(int unread, const char* result, const char*, const void* user_data) {
    Json::Value e;
    e["total"] = unread;
    e["body"] = ParseText(result);
    Add(user_data, "sessions", e);
  }
  static void Team(int code, int, const char* tid, const char* result, const char*,
                   const void* user_data) {
    Json::Value e;
    e["code"] = code;
    e["tid"] = tid ? tid : "";
    e["body"] = ParseText(result);
    Add(user_data, "team", e);
  }
  static void Members(const char* tid, int count, bool, const char* result, const char*,
                      const void* user_data) {
    Json::Value e;
    e["tid"] = tid ? tid : "";
    e["count"] = count;
    e["body"] = ParseText(result);
    Add(user_data, "members", e);
  }

  // The next event, waiting for it.
  Json::Value Next() {
    // The index is claimed before waiting, so a wait that times out still uses up its slot. With
    // taken_ at 2 this waits for three events and returns seen.at(2), or a null value if the third
    // never comes; the following call then waits for a fourth.
    const size_t n = taken_++;
    return seen.WaitFor(n + 1) ? seen.at(n) : Json::Value();
  }
  // The number of events asked for so far. When it equals seen.size(), nothing has arrived that
  // the test has not already consumed.
  size_t taken_ = 0;
};

// Each test starts signed in as teacher1 with one queue, events_, behind the registered callbacks
// and the queries alike. A test must therefore consume events in exactly the order they arrive, or
// a later Next() returns an earlier answer.
class NimImSimTest : public NimSdkTest {
 protected:
  void SetUp() override {
    NimSdkTest::SetUp();
    LogIn("teacher1");
    // The receive, batch, session, receipt and status callbacks share &events_ as user data, which
    // is what makes the order between different kinds of event checkable.
    SIM_EXPORT(nim_talk_reg_receive_cb)("", &Events::Receive, &events_);
    SIM_EXPORT(nim_talk_reg_receive_msgs_cb)("", &Events::ReceiveMany, &events_);
    SIM_EXPORT(nim_session_reg_change_cb)("", &Events::SessionChange, &events_);
    SIM_EXPORT(nim_talk_reg_ack_cb)("", &Events::Ack, &events_);
    SIM_EXPORT(nim_msglog_reg_status_changed_cb)("", &Events::Status, &events_);
  }

  // Returns the number of messages accepted, or -1 when the input is refused. The batch flag
  // chooses between one callback per message and one callback for the whole array.
  static int Deliver(const std::string& json, bool batch) {
    return SIM_EXPORT(nim_sim_deliver_messages)(json.c_str(), batch);
  }
  // Puts messages into the history without raising any event, unlike Deliver(). With sessions set,
  // the conversations also appear among the recent sessions.
  static int Store(const std::string& json, bool sessions) {
    return SIM_EXPORT(nim_sim_store_history)(json.c_str(), sessions);
  }
  static Json::Value History(int type, const std::string& id) {
    // The returned buffer belongs to the caller. It is parsed first and then released through the
    // library's own free function. Messages come oldest first, so index 0 is the earliest one
    // kept.
    char* text = SIM_EXPORT(nim_sim_history)(type, id.c_str());
    Json::Value v = ParseText(text);
    SIM_EXPORT(nim_global_free_buf)(text);
    return v;
  }
  Json::Value AllSessions() {
    // The answer joins the same queue as the pushed events, so changes still unread must be taken
    // before this call or one of them is returned as the listing.
    SIM_EXPORT(nim_session_query_all_recent_session_async)("", &Events::Sessions, &events_);
    return events_.Next();
  }
  Json::Value Page(bool online, const std::string& id, int type, int limit, int64_t anchor) {
    // The two queries take different argument lists but answer through the same callback, which
    // lets one paging loop check both. An anchor of 0 starts at the newest message.
    if (online)
      SIM_EXPORT(nim_msglog_query_msg_online_async)(id.c_str(), type, limit, 0, anchor, 0, false,
                                                    false, "", &Events::Query, &events_);
    else
      SIM_EXPORT(nim_msglog_query_msg_async)(id.c_str(), type, limit, anchor, "", &Events::Query,
                                             &events_);
    return events_.Next();
  }
  static void Send(const std::string& to, const std::string& id, int type = 0) {
    // The JSON is put together by plain concatenation, so ids must not hold quotes or backslashes.
    const std::string msg = R"({"to_accid":")" + to + R"(","to_type":)" + std::to_string(type) +
                            R"(,"client_msg_id":")" + id + R"(","msg_type":0,"msg_body":"x"})";
    // No callback goes with the send; its outcome arrives through the receipt callback registered
    // in SetUp().
    SIM_EXPORT(nim_talk_send_msg)(msg.c_str(), "", nullptr, nullptr);
  }

  Events events_;
};

// Every kind of message a student or a group sends arrives as it was given, on the
// library's thread, in its own session, followed by that session's change.
TEST_F(NimImSimTest, EveryKindOfMessageArrivesInItsSession) {
  struct Case {
    const char* name;
    const char* msg;
    int type;
    const char* session;
  };
  // The last two columns give the expected session: a one-to-one message (type 0) belongs to its
  // sender, a team message (type 1) to the team in to_accid. "custom" already carries its
  // attachment as a string, while the other attachments are objects.
  const Case cases[] = {
      {"text", R"({"from_id":"s1","msg_type":0,"msg_body":"老师好[微笑]"})", 0, "s1"},
      {"picture",
       R"({"from_id":"s1","msg_type":1,"msg_attach":{"url":"https://h/p.png","w":40,"h":30,"size":9,"md5":"m","ext":"png"}})",
       0, "s1"},
      {"voice", R"({"from_id":"s2","msg_type":2,"msg_attach":{"url":"https://h/v.aac","dur":3200,"size":5,"ext":"aac"}})",
       0, "s2"},
      {"file", R"({"from_id":"s2","msg_type":6,"msg_attach":{"url":"https://h/f","name":"a.pdf","ext":".pdf","size":10}})",
       0, "s2"},
      {"call record", R"({"from_id":"s1","msg_type":100,"msg_attach":{"type":4,"data":{"flag":1,"timespan":65}}})",
       0, "s1"},
      {"custom", R"({"from_id":"s1","msg_type":100,"msg_attach":"{\"type\":9}"})", 0, "s1"},
      {"group text", R"({"from_id":"s3","to_type":1,"to_accid":"t1","msg_type":0,"msg_body":"hi"})", 1,
       "t1"},
      {"group notification",
       R"({"from_id":"teacher1s","to_type":1,"to_accid":"t1","msg_type":5,"msg_attach":{"id":0,"data":{"ids":["s4"],"name_cards":[{"accid":"s4"}]}}})",
       1, "t1"},
  };
  // The running count expected per session. The cases take s1 to 4, s2 to 2 and t1 to 2.
  std::map<std::string, int> unread;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json::Value given = ParseText(c.msg);
    ASSERT_EQ(Deliver(c.msg, false), 1);
    const Json::Value got = events_.Next();
    EXPECT_EQ(got["cb"].asString(), "receive");
    EXPECT_TRUE(got["sdk"].asBool());
    const Json::Value& m = got["body"]["content"];
    EXPECT_EQ(got["body"]["rescode"].asInt(), 200);
    EXPECT_EQ(got["body"]["feature"].asInt(), 1);
    EXPECT_EQ(m["talk_id"].asString(), c.session);
    EXPECT_EQ(m["to_type"].asInt(), c.type);
    EXPECT_EQ(m["msg_type"].asInt(), given["msg_type"].asInt());
    // The one-to-one cases give no receiver, so the account's own id has to be filled in on
    // arrival.
    EXPECT_EQ(m["to_accid"].asString(), c.type == 0 ? "teacher1" : c.session);
    // No case supplies an id, so one must be made up. The session change below has to name the
    // same one.
    EXPECT_FALSE(m["client_msg_id"].asString().empty());
    // An attachment arrives as the text the client parses.
    const Json::Value& attach = given["msg_attach"];
    // Objects are compared after parsing, so key order and spacing in the delivered text do not
    // matter. In the other branch a message given without an attachment reads as an empty string
    // and must arrive as one.
    if (attach.isObject()) {
      EXPECT_EQ(ParseText(m["msg_attach"].asCString()), attach);
    } else {
      EXPECT_EQ(m["msg_attach"].asString(), attach.asString());
    }
    const Json::Value change = events_.Next();
    EXPECT_EQ(change["cb"].asString(), "session");
    EXPECT_EQ(change["body"]["id"].asString(), c.session);
    // Delivered messages count as unread one by one: the second message from s1, the picture, must
    // raise its count from 1 to 2.
    EXPECT_EQ(change["body"]["unread_count"].asInt(), ++unread[c.session]);
    EXPECT_EQ(change["body"]["msg_client_id"], m["client_msg_id"]);
  }
  EXPECT_EQ(History(0, "s1").size(), 4u);
  EXPECT_EQ(History(1, "t1").size(), 2u);
  // The total spans sessions of both types: 4 for s1, 2 for s2 and 2 for t1.
  EXPECT_EQ(AllSessions()["total"].asInt(), 8);
}

// A batch arrives as one array (offline messages) and one change per session touched,
// whose unread count holds the whole batch.
TEST_F(NimImSimTest, BatchArrivesAtOnceWithOneChangePerSession) {
  // The return value counts messages, not sessions: three messages here touch only s1 and s2.
  ASSERT_EQ(Deliver(R"([{"from_id":"s1","msg_body":"a","time":1000},
                        {"from_id":"s2","msg_body":"b","time":1001},
                        {"from_id":"s1","msg_body":"c","time":1002}])",
                    true),
            3);
  const Json::Value batch = events_.Next();
  ASSERT_EQ(batch["cb"].asString(), "batch");
  EXPECT_TRUE(batch["sdk"].asBool());
  ASSERT_EQ(batch["body"].size(), 3u);
  std::vector<std::string> bodies;
  for (const Json::Value& e : batch["body"]) {
    // Messages of a batch carry feature 2, where one delivered singly carries 1.
    EXPECT_EQ(e["feature"].asInt(), 2);
    bodies.push_back(e["content"]["msg_body"].asString());
  }
  EXPECT_EQ(bodies, (std::vector<std::string>{"a", "b", "c"}));
  // A map, because the order in which the two sessions report their change is not part of what is
  // checked.
  std::map<std::string, int> changes;
  for (int i = 0; i < 2; ++i) {
    const Json::Value change = events_.Next();
    ASSERT_EQ(change["cb"].asString(), "session");
    changes[change["body"]["id"].asString()] = change["body"]["unread_count"].asInt();
    // Even the first change must report the total of 3, so the whole batch has to be counted
    // before any change is sent.
    EXPECT_EQ(change["total"].asInt(), 3);
  }
  EXPECT_EQ(changes, (std::map<std::string, int>{{"s1", 2}, {"s2", 1}}));
  // Callbacks run on another thread, so the queue is drained before the absence of further events
  // is checked. The expected 3 are one batch and two changes.
  Sim::Drain();
  EXPECT_EQ(events_.seen.size(), 3u);  // nothing else
}

// What cannot be a peer's message is refused whole: nothing stored, nothing delivered.
TEST_F(NimImSimTest, RefusedMessagesChangeNothing) {
  std::string too_many = "[";
  // The bound is inclusive, giving 1001 messages, one more than the 1000 that a single call
  // accepts.
  for (int i = 0; i <= 1000; ++i) too_many += std::string(i ? "," : "") + R"({"from_id":"s1"})";
  too_many += "]";
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"not JSON", "{"},
      {"not a message", "[1]"},
      {"no sender", R"({"msg_body":"x"})"},
      {"team message without team", R"({"from_id":"s1","to_type":1})"},
      {"unknown session type", R"({"from_id":"s1","to_type":7})"},
      {"the account itself", R"({"from_id":"teacher1"})"},
      {"one good, one bad", R"([{"from_id":"s1"},{"msg_body":"x"}])"},
      {"more than a batch holds", too_many},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Deliver(c.text, false), -1);
    EXPECT_EQ(Deliver(c.text, true), -1);
    // History may hold the account's own messages, so storing accepts the one case that delivery
    // refuses. Building a std::string makes the comparison go by content rather than by pointer.
    EXPECT_EQ(Store(c.text, true), c.name == std::string("the account itself") ? 1 : -1);
  }
  Sim::Drain();
  EXPECT_EQ(events_.seen.size(), 0u);
  // The valid message in "one good, one bad" came from s1, so an empty history shows that nothing
  // of a refused array was kept.
  EXPECT_EQ(History(0, "s1").size(), 0u);
}

// A stored conversation is answered newest first, a page at a time below the anchor,
// the same by the local and the online query, whatever order it was stored in.
TEST_F(NimImSimTest, HistoryIsAnsweredPageByPage) {
  std::string msgs = "[";
  // 7 and 25 share no factor, so k * 7 % 25 visits 0 to 24 once each, starting 0, 7, 14, 21, 3.
  // Odd numbers are written by the account and even ones by s1, yet both belong to the
  // conversation with s1.
  for (int k = 0; k < 25; ++k) {
    const int i = k * 7 % 25;  // every message once, out of order
    msgs += std::string(k ? "," : "") + R"({"from_id":")" + (i % 2 ? "teacher1" : "s1") +
            R"(","to_accid":")" + (i % 2 ? "s1" : "teacher1") + R"(","time":)" +
            std::to_string(1000 + i) + R"(,"msg_body":")" + std::to_string(i) + "\"}";
  }
  msgs += "]";
  ASSERT_EQ(Store(msgs, true), 25);
  for (bool online : {false, true}) {
    SCOPED_TRACE(online ? "online" : "local");
    int64_t anchor = 0;
    std::vector<int> firsts, sizes;
    // The anchor is exclusive. The first page holds 24 down to 15 and sets the anchor to 1015, the
    // next holds 14 to 5, then 4 to 0, and the fourth is empty and ends the loop. If the anchor's
    // own message came back, the sizes and first entries below would differ.
    for (;;) {
      const Json::Value page = Page(online, "s1", 0, 10, anchor);
      ASSERT_EQ(page["code"].asInt(), 200);
      EXPECT_TRUE(page["sdk"].asBool());
      const Json::Value& content = page["body"]["content"];
      sizes.push_back(static_cast<int>(content.size()));
      if (content.empty()) break;
      firsts.push_back(std::stoi(content[0]["msg_body"].asString()));
      for (Json::ArrayIndex i = 1; i < content.size(); ++i)
        EXPECT_LT(content[i]["time"].asInt64(), content[i - 1]["time"].asInt64());
      anchor = content[content.size() - 1]["time"].asInt64();
    }
    EXPECT_EQ(sizes, (std::vector<int>{10, 10, 5, 0}));
    EXPECT_EQ(firsts, (std::vector<int>{24, 14, 4}));
  }
  // The stored conversation made one session, the last message its own.
  const Json::Value all = AllSessions();
  // Both directions of the conversation fall under s1. The account must not get a session of its
  // own from the messages s1 wrote to it.
  ASSERT_EQ(all["body"]["content"].size(), 1u);
  EXPECT_EQ(all["body"]["content"][0]["msg_body"].asString(), "24");
  // Stored messages do not count as unread, even those written by the peer.
  EXPECT_EQ(all["total"].asInt(), 0);
}

// Sends are answered as the test set them: by receiver, for every receiver, for the next
// send only, or held until answered.
TEST_F(NimImSimTest, SendsAreAnsweredAsSet) {
  // The receiver "" stands for any receiver without an entry of its own. Code 0 removes an entry,
  // and -1 holds the sends until they are answered.
  auto set = SIM_EXPORT(nim_sim_set_send_result);
  // Sends once and returns the code it was answered with. A successful send also brings a session
  // change, which has to be consumed here; a failed one brings none, so waiting for it would take
  // the next send's event.
  auto ack = [&](const std::string& to, const std::string& id) {
    Send(to, id);
    Json::Value e = events_.Next();
    EXPECT_EQ(e["cb"].asString(), "ack");
    EXPECT_EQ(e["body"]["msg_id"].asString(), id);
    const int code = e["body"]["rescode"].asInt();
    if (code == 200) events_.Next();  // the session change
    return code;
  };
  ASSERT_TRUE(set("s1", 408));
  ASSERT_TRUE(set("", 500));
  // An entry for a receiver goes before the one for "": s2 succeeds although the general answer is
  // 500, and s3, which has no entry, gets the 500.
  ASSERT_TRUE(set("s2", 200));
  EXPECT_EQ(ack("s1", "a"), 408);
  EXPECT_EQ(ack("s2", "b"), 200);
  EXPECT_EQ(ack("s3", "c"), 500);
  ASSERT_TRUE(set("", 0));
  EXPECT_EQ(ack("s3", "d"), 200);
  // Applies to a single call: "e" fails with 7101 and "f" succeeds again.
  Sim::FailNext("nim_talk_send_msg", 7101);
  EXPECT_EQ(ack("s3", "e"), 7101);
  EXPECT_EQ(ack("s3", "f"), 200);
  // Failed sends are not kept.
  EXPECT_EQ(History(0, "s1").size(), 0u);
  // Only "d" and "f" succeeded; "c" and "e" were answered with errors.
  EXPECT_EQ(History(0, "s3").size(), 2u);

  ASSERT_TRUE(set("s1", -1));
  Send("s1", "h1");
  Send("s1", "h2");
  Sim::Drain();
  EXPECT_EQ(events_.seen.size(), events_.taken_);  // no answer yet
  // Returns how many held sends it answered, oldest first. With 200 each one is then treated as a
  // normal success, so a session change follows each receipt and the history gains both messages.
  EXPECT_EQ(SIM_EXPORT(nim_sim_answer_held_sends)(200), 2);
  EXPECT_EQ(events_.Next()["body"]["msg_id"].asString(), "h1");
  events_.Next();
  EXPECT_EQ(events_.Next()["body"]["msg_id"].asString(), "h2");
  EXPECT_EQ(History(0, "s1").size(), 2u);
}

// The stores of send answers and held sends are bounded.
TEST_F(NimImSimTest, SendAnswerStoresAreBounded) {
  auto set = SIM_EXPORT(nim_sim_set_send_result);
  // Fills the table to its limit of 1000 receivers, p0 to p999.
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(set(("p" + std::to_string(i)).c_str(), 408));
  EXPECT_FALSE(set("one-more", 408));
  EXPECT_TRUE(set("p5", 500));  // a listed one may change
  EXPECT_TRUE(set("p6", 0));  // forgotten: room for one more
  EXPECT_TRUE(set("one-more", 408));
  // Makes room again: "one-more" took the place p6 left, so without this the entry for "held"
  // below would be refused.
  EXPECT_TRUE(set("p7", 0));

  ASSERT_TRUE(set("held", -1));
  // Sends m0 to m1000, one more than can wait. The last pushes out m0, which is answered with 408
  // at once, while m1 to m1000 stay held and make up the 1000 counted below.
  for (int i = 0; i <= 1000; ++i) Send("held", "m" + std::to_string(i));
  // The oldest of 1001 waiting sends timed out.
  const Json::Value e = events_.Next();
  EXPECT_EQ(e["body"]["msg_id"].asString(), "m0");
  EXPECT_EQ(e["body"]["rescode"].asInt(), 408);
  EXPECT_EQ(SIM_EXPORT(nim_sim_answer_held_sends)(408), 1000);
}

// A peer's read receipt reaches the client and marks this account's messages read up to
// its time, and only those.
TEST_F(NimImSimTest, PeerReadReceipts) {
  // Two messages by the account lie on either side of the receipt's time of 150. The peer's own
  // message "c" sits exactly on it, so it tells apart a check by time alone from one that also
  // looks at the sender.
  ASSERT_EQ(Store(R"([{"from_id":"teacher1","to_accid":"s1","time":100,"client_msg_id":"a"},
                      {"from_id":"teacher1","to_accid":"s1","time":200,"client_msg_id":"b"},
                      {"from_id":"s1","time":150,"client_msg_id":"c"}])",
                  false),
            3);
  ASSERT_TRUE(SIM_EXPORT(nim_sim_peer_read)("s1", 150));
  const Json::Value e = events_.Next();
  EXPECT_EQ(e["cb"].asString(), "status");
  EXPECT_TRUE(e["sdk"].asBool());
  EXPECT_EQ(e["body"][0]["talk_id"].asString(), "s1");
  EXPECT_EQ(e["body"][0]["msg_timetag"].asInt64(), 150);
  EXPECT_EQ(e["body"][0]["status"].asInt(), 4);
  auto readed = SIM_EXPORT(nim_msglog_query_be_readed);
  // Messages come oldest first, so history[0], used again below, is "a" with time 100.
  const Json::Value history = History(0, "s1");
  ASSERT_EQ(history.size(), 3u);
  std::map<std::string, bool> read;
  for (const Json::Value& m : history)
    read[m["client_msg_id"].asString()] = readed(nim::JsonToCompactString(m).c_str(), "");
  EXPECT_EQ(read, (std::map<std::string, bool>{{"a", true}, {"b", false}, {"c", false}}));
  // A receipt of an earlier time does not take it back.
  ASSERT_TRUE(SIM_EXPORT(nim_sim_peer_read)("s1", 10));
  // The later of the two receipt times counts: after 150, a receipt for 10 must leave "a" read.
  EXPECT_TRUE(readed(nim::JsonToCompactString(history[0]).c_str(), ""));
  // A receipt needs a peer; an empty id is refused.
  EXPECT_FALSE(SIM_EXPORT(nim_sim_peer_read)("", 10));
}

// Sessions put by a test keep their top flags and unread counts, which the session
// calls change as they do for delivered ones.
TEST_F(NimImSimTest, PutSessionsKeepTopAndUnread) {
  auto put = SIM_EXPORT(nim_sim_put_session);
  ASSERT_TRUE(put(R"({"id":"s1","type":0,"top":true,"unread_count":3,"msg_time":10})"));
  // The later msg_time puts t1 first in the listing below. The listing goes by time alone, so the
  // top flag of s1 does not lift it.
  ASSERT_TRUE(put(R"({"id":"t1","type":1,"unread_count":2,"msg_time":20})"));
  // A session needs an id and must be an object; neither refused call may add to the two sessions
  // listed next.
  EXPECT_FALSE(put(R"({"type":0})"));
  EXPECT_FALSE(put("[]"));
  Json::Value all = AllSessions();
  EXPECT_EQ(all["total"].asInt(), 5);
  ASSERT_EQ(all["body"]["content"].size(), 2u);
  EXPECT_EQ(all["body"]["content"][0]["id"].asString(), "t1");
  EXPECT_FALSE(all["body"]["content"][0]["top"].asBool());
  EXPECT_TRUE(all["body"]["content"][1]["top"].asBool());

  ASSERT_TRUE(put(R"({"id":"s1","type":0,"unread_count":1})"));  // replaced, top kept
  // Each of these calls must bring exactly one event, through the callback it is given. A second
  // one through the registered change callback would shift the following Next() calls.
  SIM_EXPORT(nim_session_set_top)(1, "t1", true, "", &Events::SessionChange, &events_);
  EXPECT_TRUE(events_.Next()["body"]["top"].asBool());
  SIM_EXPORT(nim_session_set_unread_count_zero_async)(1, "t1", "", &Events::SessionChange,
                                                      &events_);
  // The unread count of s1 fell from 3 to 1 when it was put again, so that 1 is what remains once
  // t1 is set to zero.
  EXPECT_EQ(events_.Next()["total"].asInt(), 1);
  SIM_EXPORT(nim_session_delete_recent_session_async)(0, "s1", "", &Events::SessionChange,
                                                      &events_);
  EXPECT_EQ(events_.Next()["code"].asInt(), 200);
  all = AllSessions();
  EXPECT_EQ(all["total"].asInt(), 0);
  ASSERT_EQ(all["body"]["content"].size(), 1u);
  // Only t1 is left, still holding the top flag set above; setting its unread count to zero must
  // not have cleared it.
  EXPECT_TRUE(all["body"]["content"][0]["top"].asBool());
}

// A conversation keeps its latest messages and the library its latest conversations.
TEST_F(NimImSimTest, HistoriesAreBounded) {
  // One call accepts at most 1000 messages, so 11000 are stored in eleven calls, with times
  // running from 1 to 11000 without a gap.
  for (int batch = 0; batch < 11; ++batch) {
    std::string msgs = "[";
    for (int i = 0; i < 1000; ++i)
      msgs += std::string(i ? "," : "") + R"({"from_id":"s1","time":)" +
              std::to_string(batch * 1000 + i + 1) + "}";
    ASSERT_EQ(Store(msgs + "]", false), 1000);
  }
  const Json::Value kept = History(0, "s1");
  // Of the 11000 stored, the 1000 with times 1 to 1000 are dropped, which leaves 1001 as the
  // oldest.
  ASSERT_EQ(kept.size(), 10000u);
  EXPECT_EQ(kept[0]["time"].asInt64(), 1001);

  // Conversations without a session count too: the one with the oldest message goes.
  std::string peers = "[";
  for (int i = 0; i < 1000; ++i)
    peers += std::string(i ? "," : "") + R"({"from_id":"p)" + std::to_string(i) +
             R"(","time":)" + std::to_string(20000 + i) + "}";
  // Together with s1 this makes 1001 conversations, one over the limit. The newest message of s1
  // has time 11000, older than the 20000 of p0, so s1 is the one to go.
  ASSERT_EQ(Store(peers + "]", false), 1000);
  EXPECT_EQ(History(0, "s1").size(), 0u);
  EXPECT_EQ(History(0, "p0").size(), 1u);
  EXPECT_EQ(History(0, "p999").size(), 1u);
}

// Team members are listed and invited as the service keeps them, within its bounds.
TEST_F(NimImSimTest, TeamMembersAreBounded) {
  // The array is left open so it can be closed in two ways: with "]" it holds teacher1 and m1 to
  // m1999, exactly 2000 members, and with one more entry it is too long.
  std::string members = R"([{"accid":"teacher1","type":1})";
  for (int i = 1; i < 2000; ++i) members += R"(,{"accid":"m)" + std::to_string(i) + "\"}";
  ASSERT_TRUE(SIM_EXPORT(nim_sim_team_put)(R"({"tid":"t1","name":"班"})", (members + "]").c_str()));
  EXPECT_FALSE(SIM_EXPORT(nim_sim_team_put)(R"({"tid":"t2"})",
                                            (members + R"(,{"accid":"x"}])").c_str()));
  // The team is full, so a new member is refused with 801.
  SIM_EXPORT(nim_team_invite_async)("t1", R"(["new"])", "", "", &Events::Team, &events_);
  EXPECT_EQ(events_.Next()["code"].asInt(), 801);
  SIM_EXPORT(nim_team_invite_async)("t1", R"(["m5"])", "", "", &Events::Team, &events_);
  EXPECT_EQ(events_.Next()["code"].asInt(), 200);  // already in: nothing to add
  SIM_EXPORT(nim_team_query_team_members_async)("t1", false, "", &Events::Members, &events_);
  const Json::Value listed = events_.Next();
  EXPECT_EQ(listed["count"].asInt(), 2000);
  EXPECT_TRUE(listed["sdk"].asBool());

  // The refused t2 takes up no place, so t1 and x2 to x1000 make exactly 1000 teams.
  for (int i = 2; i <= 1000; ++i)
    ASSERT_TRUE(SIM_EXPORT(nim_sim_team_put)(("{\"tid\":\"x" + std::to_string(i) + "\"}").c_str(),
                                             "[]"));
  EXPECT_FALSE(SIM_EXPORT(nim_sim_team_put)(R"({"tid":"one-more"})", "[]"));
  // The limit applies to new teams only; an existing one can still be replaced.
  EXPECT_TRUE(SIM_EXPORT(nim_sim_team_put)(R"({"tid":"t1","name":"新"})", "[]"));
  SIM_EXPORT(nim_team_create_team_async)(R"({"name":"n"})", "[]", "", "", &Events::Team, &events_);
  EXPECT_EQ(events_.Next()["code"].asInt(), 806);
}

// These tests sign in by themselves, because the demo file named by KMV_NIM_SIM_DEMO is read at
// login and the variable has to be set before that.
class NimImDemoTest : public NimSdkTest {
 protected:
  // The QFile is closed when it goes out of scope, so the text is on disk before the caller uses
  // the path. EXPECT is used because ASSERT cannot appear in a function that returns a value.
  static QString WriteDemo(const std::string& text) {
    const QString path = testenv::MakeTempDir("demo") + "demo_im.json";
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.c_str());
    return path;
  }
  // Times are given as minutes before now. The latest messages are 5 minutes old in t1, 20 in s1
  // and 60 in s2, which fixes the session order the tests expect.
  static const char* Demo() {
    return R"({
      "teacher": {"accId": "teacher1"},
      "students": [{"accId": "s1", "userId": 1, "name": "小明", "portraitUrl": ""},
                   {"accId": "s2", "userId": 2, "name": "小红", "portraitUrl": ""}],
      "groups": [{"tid": "t1", "name": "启蒙班", "courseId": 9, "members": ["s1", "s2"]}],
      "sessions": [{"id": "s2", "type": 0, "top": true}],
      "history": [
        {"from_id": "s1", "minutesAgo": 30, "msg_body": "老师好", "unread": true},
        {"from_id": "teacher1", "to_accid": "s1", "minutesAgo": 20, "msg_body": "你好"},
        {"from_id": "s2", "minutesAgo": 60, "msg_body": "作业", "unread": true},
        {"from_id": "s1", "to_type": 1, "to_accid": "t1", "minutesAgo": 5,
         "msg_type": 100, "msg_attach": {"type": 4, "data": {"flag": 1, "timespan": 60}}}
      ]})";
  }
  Json::Value Sessions() {
    // The callback writes into this local through user data, so the function waits for the answer
    // before returning. The lambda captures nothing, as it must convert to a plain function
    // pointer.
    Results<Json::Value> got;
    SIM_EXPORT(nim_session_query_all_recent_session_async)(
        "",
        [](int, const char* result, const char*, const void* user_data) {
          static_cast<Results<Json::Value>*>(const_cast<void*>(user_data))
              ->Add(ParseText(result));
        },
        &got);
    EXPECT_TRUE(got.WaitFor(1));
    return got.at(0)["content"];
  }
};

// The demo world loads whole: sessions in order with their unread counts and top flag,
// the group and its members, and the history, newest message last.
TEST_F(NimImDemoTest, DemoWorldLoadsAtLoginForItsTeacherOnly) {
  const QString path = WriteDemo(Demo());
  ASSERT_EQ(setenv("KMV_NIM_SIM_DEMO", path.toUtf8().constData(), 1), 0);
  LogIn("someone-else");
  EXPECT_EQ(Sessions().size(), 0u);
  // The library is taken down and set up again, so the teacher's login starts from a fresh state
  // rather than from the other account's.
  NimClient::Cleanup("");
  NimClientConfig config;
  ASSERT_TRUE(NimClient::Init("app-key", "Kalmorvend_tea", "", config));
  LogIn("teacher1");
  // The environment belongs to the whole process; left set, the variable would load the demo at
  // the logins of later tests.
  unsetenv("KMV_NIM_SIM_DEMO");
  const Json::Value sessions = Sessions();
  ASSERT_EQ(sessions.size(), 3u);
  std::vector<std::string> order;
  for (const Json::Value& s : sessions)
    order.push_back(s["id"].asString() + "/" + std::to_string(s["unread_count"].asInt()) +
                    (s["top"].asBool() ? "/top" : ""));
  // Each entry reads id/unread/top. The pinned s2 still comes last because its message is the
  // oldest, and the teacher's own reply leaves s1 at one unread message.
  EXPECT_EQ(order, (std::vector<std::string>{"t1/0", "s1/1", "s2/1/top"}));
  char* text = SIM_EXPORT(nim_team_query_team_info_block)("t1");
  const Json::Value team = ParseText(text);
  SIM_EXPORT(nim_global_free_buf)(text);
  EXPECT_EQ(team["name"].asString(), "启蒙班");
  // The file lists s1 and s2; the teacher is added as the third member.
  EXPECT_EQ(team["member_count"].asInt(), 3);
  EXPECT_EQ(team["member_valid"].asInt(), 1);
  char* history = SIM_EXPORT(nim_sim_history)(0, "s1");
  const Json::Value s1 = ParseText(history);
  SIM_EXPORT(nim_global_free_buf)(history);
  ASSERT_EQ(s1.size(), 2u);
  EXPECT_EQ(s1[1]["msg_body"].asString(), "你好");
  // The teacher wrote this message, so its conversation is named after the receiver, not the
  // sender.
  EXPECT_EQ(s1[1]["talk_id"].asString(), "s1");
}

// A chat service keeps what the teacher did: after a sign-out and a new sign-in the
// session read stays read, the pin taken off stays off and the reply stays the last
// message; the demo world is not loaded over them again.
TEST_F(NimImDemoTest, ASecondSignInFindsTheWorldAsTheTeacherLeftIt) {
  const QString path = WriteDemo(Demo());
  ASSERT_EQ(setenv("KMV_NIM_SIM_DEMO", path.toUtf8().constData(), 1), 0);
  LogIn("teacher1");
  // These calls take no callback; the drain below lets them take effect before the sign-out.
  SIM_EXPORT(nim_session_set_unread_count_zero_async)(0, "s1", "", nullptr, nullptr);
  SIM_EXPORT(nim_session_set_top)(0, "s2", false, "", nullptr, nullptr);
  Json::Value reply;
  reply["to_type"] = 0;
  reply["to_accid"] = "s1";
  reply["client_msg_id"] = "reply-1";
  reply["msg_type"] = 0;
  reply["msg_body"] = "收到";
  // The current time makes the reply newer than the demo's messages, so it must become the last
  // message of s1.
  reply["time"] = static_cast<Json::Int64>(QDateTime::currentMSecsSinceEpoch());
  SIM_EXPORT(nim_talk_send_msg)(nim::JsonToCompactString(reply).c_str(), "", nullptr, nullptr);
  Sim::Drain();
  SIM_EXPORT(nim_client_logout)(1, "", nullptr, nullptr);
  Sim::Drain();
  // The variable is still set here on purpose: otherwise this login would have no demo to load and
  // the test would prove nothing.
  LogIn("teacher1");
  unsetenv("KMV_NIM_SIM_DEMO");

  std::map<std::string, Json::Value> sessions;
  for (const Json::Value& s : Sessions()) sessions[s["id"].asString()] = s;
  ASSERT_EQ(sessions.size(), 3u);
  EXPECT_EQ(sessions["s1"]["unread_count"].asInt(), 0);
  EXPECT_FALSE(sessions["s2"]["top"].asBool());
  // The unread count of s2 was never cleared, so it shows that the loaded state was kept rather
  // than emptied.
  EXPECT_EQ(sessions["s2"]["unread_count"].asInt(), 1);
  EXPECT_EQ(sessions["s1"]["msg_body"].asString(), "收到");
  char* history = SIM_EXPORT(nim_sim_history)(0, "s1");
  const Json::Value s1 = ParseText(history);
  SIM_EXPORT(nim_global_free_buf)(history);
  // Two messages from the demo and the reply. A second load would bring the demo's messages back
  // beside them.
  ASSERT_EQ(s1.size(), 3u) << "the history once, with the reply";
  EXPECT_EQ(s1[2]["msg_body"].asString(), "收到");
}

// Loads the files by direct call after a normal login, so each refusal is visible as a return
// value and the session list can be checked afterwards.
TEST_F(NimImDemoTest, BrokenDemoFilesChangeNothing) {
  LogIn("teacher1");
  // 2 << 20 is 2097152 spaces. They follow valid JSON, where trailing blanks do no harm, so that
  // case is refused for its size and not for its content.
  const std::string big(2 << 20, ' ');
  for (const std::string& text :
       {std::string("{"), std::string(R"({"history":[{"msg_body":"no sender"}]})"),
        std::string(R"({"students":{}})"), std::string("{\"students\":[]}") + big}) {
    SCOPED_TRACE(text.substr(0, 40));
    EXPECT_FALSE(SIM_EXPORT(nim_sim_load_demo)(WriteDemo(text).toUtf8().constData()));
  }
  EXPECT_FALSE(SIM_EXPORT(nim_sim_load_demo)("/nonexistent/demo.json"));
  EXPECT_EQ(Sessions().size(), 0u);
  // A good file still loads after the refusals, which shows that none of them left anything behind
  // that blocks a later load.
  EXPECT_TRUE(SIM_EXPORT(nim_sim_load_demo)(WriteDemo(Demo()).toUtf8().constData()));
  EXPECT_EQ(Sessions().size(), 3u);
}

// The demo teacher's world as shipped: loaded at the login of the account the service
// double gives the demo teacher, with a session for every conversation of its history,
// the unread messages it marks, and every class-course group as a team of its members.
TEST_F(NimImDemoTest, ShippedDemoWorldAgreesWithItsHistory) {
  const auto read = [](const std::string& name) {
    std::ifstream in(std::string(KMV_SERVICE_FIXTURES_DIR) + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return ParseText(text.str().c_str());
  };
  const Json::Value demo = read("demo_im.json");
  // Both fixtures must name the same account; otherwise the login below would be one the demo
  // world does not belong to.
  const std::string teacher = read("ext_login_token.json")["data"]["accId"].asString();
  ASSERT_EQ(demo["teacher"]["accId"].asString(), teacher);
  ASSERT_EQ(setenv("KMV_NIM_SIM_DEMO", KMV_SERVICE_FIXTURES_DIR "/demo_im.json", 1), 0);
  LogIn(teacher);
  unsetenv("KMV_NIM_SIM_DEMO");

  std::set<std::string> students, expected;
  for (const Json::Value& s : demo["students"]) students.insert(s["accId"].asString());
  std::map<std::string, int> unread;
  for (const Json::Value& m : demo["history"]) {
    const std::string from = m["from_id"].asString();
    ASSERT_TRUE(from == teacher || students.count(from)) << from;
    // The same rule the library follows: a team message belongs to the team, the teacher's own
    // message to its receiver, and any other to its sender.
    const std::string session = m["to_type"].asInt() == 1 ? m["to_accid"].asString()
                                : from == teacher        ? m["to_accid"].asString()
                                                         : from;
    expected.insert(session);
    // The sum also creates an entry of 0 for conversations without unread messages.
    unread[session] += m["unread"].asBool() ? 1 : 0;
  }
  std::set<std::string> listed;
  for (const Json::Value& s : Sessions()) {
    listed.insert(s["id"].asString());
    EXPECT_EQ(s["unread_count"].asInt(), unread[s["id"].asString()]) << s["id"].asString();
  }
  // Comparing the sets in full catches a session without history as well as history without a
  // session.
  EXPECT_EQ(listed, expected);
  for (const Json::Value& group : demo["groups"]) {
    char* text = SIM_EXPORT(nim_team_query_team_info_block)(group["tid"].asCString());
    const Json::Value team = ParseText(text);
    SIM_EXPORT(nim_global_free_buf)(text);
    EXPECT_EQ(team["name"].asString(), group["name"].asString());
    // The file leaves the teacher out of the members, hence the one added.
    EXPECT_EQ(team["member_count"].asUInt(), group["members"].size() + 1);
    // Sessions come from the history, so a group has to have at least one message there to be
    // listed.
    EXPECT_TRUE(listed.count(group["tid"].asString()));
    for (const Json::Value& member : group["members"])
      EXPECT_TRUE(students.count(member.asString())) << member.asString();
  }
}

// The demo world gives a new user a student's picture to receive and enlarge: a picture
// message whose declared size is the served file's own, its link on the service that
// KMV_NIM_SIM_BASE_URL names.
TEST_F(NimImDemoTest, ShippedDemoWorldHoldsAStudentsPictureOfItsTrueSize) {
  std::ifstream in(std::string(KMV_SERVICE_FIXTURES_DIR) + "/demo_im.json");
  std::stringstream text;
  text << in.rdbuf();
  const Json::Value demo = ParseText(text.str().c_str());
  const std::string teacher = demo["teacher"]["accId"].asString();
  const std::string mark = "${BASE_URL}/files/";
  std::vector<std::pair<std::string, std::string>> pictures;  // (student, file)
  for (const Json::Value& m : demo["history"]) {
    if (m["msg_type"].asInt() != 1 || m["from_id"].asString() == teacher) continue;
    const Json::Value& attach = m["msg_attach"];
    const std::string url = attach["url"].asString();
    // rfind with position 0 tests for the prefix only. It has to hold before substr() below cuts
    // the prefix off to get the file name.
    ASSERT_EQ(url.rfind(mark, 0), 0u) << url;
    const QString file = QString::fromStdString(std::string(KMV_SERVICE_FIXTURES_DIR) + "/../files/" +
                                                url.substr(mark.size()));
    QImageReader reader(file);
    // The reader takes the size from the picture file itself and gives an invalid one when it
    // cannot, so a file that is absent or no picture stops the test here.
    const QSize size = reader.size();
    ASSERT_TRUE(size.isValid()) << file.toStdString();
    EXPECT_EQ(size, QSize(attach["w"].asInt(), attach["h"].asInt())) << file.toStdString();
    EXPECT_GE(size.width(), 320) << "a picture worth enlarging";
    EXPECT_EQ(attach["size"].asInt64(), QFileInfo(file).size());
    pictures.push_back({m["from_id"].asString(), url.substr(mark.size())});
  }
  // Stops the test before pictures[0] is used below.
  ASSERT_FALSE(pictures.empty()) << "no student sends the teacher a picture";

  // Both variables have to be set before the login, since that is when the demo is loaded and its
  // ${BASE_URL} links are filled in.
  ASSERT_EQ(setenv("KMV_NIM_SIM_BASE_URL", "https://127.0.0.1:4431", 1), 0);
  ASSERT_EQ(setenv("KMV_NIM_SIM_DEMO", KMV_SERVICE_FIXTURES_DIR "/demo_im.json", 1), 0);
  LogIn(teacher);
  unsetenv("KMV_NIM_SIM_DEMO");
  unsetenv("KMV_NIM_SIM_BASE_URL");
  char* history = SIM_EXPORT(nim_sim_history)(0, pictures[0].first.c_str());
  const Json::Value messages = ParseText(history);
  SIM_EXPORT(nim_global_free_buf)(history);
  // Keeps the loop from passing without having compared a single picture.
  bool found = false;
  for (const Json::Value& m : messages) {
    if (m["msg_type"].asInt() != 1) continue;
    const Json::Value attach = ParseText(m["msg_attach"].asCString());
    // Each picture message in this conversation is compared with the first picture found, so the
    // student's conversation in the demo may hold no other picture file.
    EXPECT_EQ(attach["url"].asString(), "https://127.0.0.1:4431/files/" + pictures[0].second);
    found = true;
  }
  EXPECT_TRUE(found);
}

}  // namespace
