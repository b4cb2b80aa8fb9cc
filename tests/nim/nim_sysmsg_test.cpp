// NimSysMsg: the system-message record's JSON and the SDK's store through the stand-in.
#include "nim/nim_sysmsg.h"

#include <gtest/gtest.h>

#include "nim/nim_sdk_instance.h"
#include "nim_sdk_fixture.h"

namespace {

using nimtest::NimSdkTest;
using nimtest::Results;
using nimtest::Sim;

// The count of nine is what proves that no setting is written. The four values above it cover four
// of those keys, so a tenth key, such as one for a setting left unset, fails the size check even
// though no line names it.
TEST(NimSysMsgRecords, ANewMessageWritesItsDefaultsAndNoSettings) {
  const Json::Value v = nim::StringToJsonValue(nim::SysMessage().ToJsonString());
  EXPECT_EQ(v["msg_type"].asInt(), 1000);
  EXPECT_EQ(v["msg_time"].asInt64(), 0);
  EXPECT_EQ(v["msg_id"].asInt64(), 0);
  EXPECT_EQ(v["log_status"].asInt(), 0);
  EXPECT_EQ(v.size(), 9u);
}

// Flags and numbers follow different rules on writing and reading. A 5 in push_need_badge_ is
// written as 5, while a 5 in anti_spam_enable_ is written as 0. The keys also differ from the
// field names: need_push_ goes out as push_enable and need_offline_ as custom_save_flag.
TEST(NimSysMsgRecords, SettingsFlags) {
  nim::SysMsgSettings s;
  s.need_push_ = 0;
  s.need_offline_ = 0;
  s.push_need_badge_ = 5;
  s.anti_spam_enable_ = 5;
  // An empty object counts as no payload, so the list of names below has no key for it.
  s.push_payload_ = Json::Value(Json::objectValue);
  Json::Value v;
  s.ToJsonValue(v);
  // jsoncpp returns member names in sorted order, so the expected list is alphabetical and not in
  // the order of the assignments. The exact match also proves that settings left alone write
  // nothing.
  EXPECT_EQ(v.getMemberNames(), (std::vector<std::string>{"anti_spam_enable", "custom_save_flag",
                                                          "push_enable", "push_need_badge"}));
  EXPECT_EQ(v["push_need_badge"].asInt(), 5);
  EXPECT_EQ(v["anti_spam_enable"].asInt(), 0);
  nim::SysMsgSettings read;
  nim::ParseSysMsgSettings(v, read);
  EXPECT_EQ(read.push_need_badge_, 0);  // 5 reads back as 0
  // A key missing from the text leaves the field at -1, the unset mark, so a reader can tell "not
  // given" from an explicit 0.
  EXPECT_EQ(read.push_need_prefix_, -1);
}

// The content travels as a string under "attach", not as nested JSON, so it must come back
// character for character. The last argument is the time: 0 leaves msg_time out, while 5 writes 5.
TEST(NimSysMsgRecords, CustomNotificationPutsTheContentInAttach) {
  nim::SysMsgSettings s;
  s.need_push_ = 0;
  s.need_offline_ = 0;
  const Json::Value v = nim::StringToJsonValue(
      NimSysMsg::CreateCustomNotificationMsg("s1", 100, "id", R"({"cmd":1})", s, 0));
  EXPECT_EQ(v["attach"].asString(), R"({"cmd":1})");
  EXPECT_FALSE(v.isMember("msg"));
  EXPECT_FALSE(v.isMember("msg_time"));
  EXPECT_EQ(nim::StringToJsonValue(
                NimSysMsg::CreateCustomNotificationMsg("s", 100, "i", "", s, 5))["msg_time"]
                .asInt64(),
            5);
}

TEST(NimSysMsgRecords, ReceivedAndListedTexts) {
  // The text mixes the reader's conversions: the string "4" becomes the number 4, a push_enable of
  // 2 reads as 0, and the missing push_need_badge stays -1. A missing msg_type, in contrast,
  // overwrites the default 1000 with 0.
  nim::SysMessage m;
  ASSERT_TRUE(nim::ParseSysMessageJson(
      R"({"rescode":200,"unread_count":"4","content":{"from_account":"a","push_enable":2}})", m));
  EXPECT_EQ(m.type_, 0);  // read although absent
  EXPECT_EQ(m.total_unread_count_, 4);
  EXPECT_EQ(m.msg_setting_.need_push_, 0);
  EXPECT_EQ(m.msg_setting_.push_need_badge_, -1);
  // An array, an empty text, a cut-off object and a bare number are refused before any field is
  // written, which the surviving default type 1000 shows.
  for (const char* bad : {"[]", "", "{", "7"}) {
    nim::SysMessage untouched;
    EXPECT_FALSE(nim::ParseSysMessageJson(bad, untouched)) << bad;
    EXPECT_EQ(untouched.type_, 1000);
  }
  std::list<nim::SysMessage> list;
  // Starting at -1 makes an unwanted write visible: a failed parse must leave the caller's count
  // alone.
  int32_t unread = -1;
  EXPECT_FALSE(nim::ParseSysMessageList("[]", list, unread));
  EXPECT_EQ(unread, -1);
  // The element 5 is no object but still takes a place in the list, so two elements give two
  // records and positions match the SDK's array.
  ASSERT_TRUE(nim::ParseSysMessageList(R"({"unread_count":2,"content":[{"msg_id":1},5]})", list,
                                       unread));
  EXPECT_EQ(unread, 2);
  EXPECT_EQ(list.size(), 2u);
}

class NimSysMsgTest : public NimSdkTest {};

TEST_F(NimSysMsgTest, CustomNotificationIsAcknowledged) {
  LogIn();
  Results<nim::SendMessageArc> acks;
  // The lambda writes into a local by reference, so the test has to wait for the acknowledgement
  // before that local goes out of scope.
  NimSysMsg::RegCustomNotificationAckCb([&](const nim::SendMessageArc& a) { acks.Add(a); });
  nim::SysMessage msg;
  msg.receiver_accid_ = "s1";
  msg.type_ = 100;
  msg.client_msg_id_ = "n-1";
  NimSysMsg::SendCustomNotification(msg.ToJsonString());
  const Json::Value args = Sim::LastArgs("nim_sysmsg_send_custom_notification");
  EXPECT_EQ(args[0].asString(), msg.ToJsonString());
  // The second argument arrives as null when the caller gives no extension.
  EXPECT_TRUE(args[1].isNull());
  ASSERT_TRUE(acks.WaitFor(1));
  // The client's own id comes back as msg_id_, which is how a sender matches an acknowledgement to
  // its message.
  EXPECT_EQ(acks.at(0).msg_id_, "n-1");
  EXPECT_EQ(acks.at(0).rescode_, 200);
  EXPECT_TRUE(acks.AllOnUiHelper());
}

TEST_F(NimSysMsgTest, ReceivedMessagesAndTheStore) {
  LogIn();
  Results<nim::SysMessage> received;
  NimSysMsg::RegSysmsgCb([&](const nim::SysMessage& m) { received.Add(m); });
  ASSERT_TRUE(Sim::ReceiveSysmsg(R"({"msg_type":100,"from_account":"s1","attach":"{}"})"));
  ASSERT_TRUE(Sim::ReceiveSysmsg(R"({"msg_type":5,"from_account":"s2"})"));
  // Injected between the real messages and the wait, so that a wrongly delivered third record
  // would be in the results by the time the queue is drained and the size compared.
  Sim::Inject("nim_sysmsg_reg_sysmsg_cb", 0, 0, "[1]");  // dropped: not an object
  ASSERT_TRUE(received.WaitFor(2));
  Sim::Drain();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received.at(0).type_, 100);
  // The second message reports an unread total of 2 because both messages received so far are
  // still unread.
  EXPECT_EQ(received.at(1).total_unread_count_, 2);
  EXPECT_TRUE(received.AllOnUiHelper());

  // A limit of 0 is refused before the SDK is reached: the call returns false, and the export has
  // no recorded arguments.
  EXPECT_FALSE(NimSysMsg::QueryMsgAsync(0, 0, [](int, int, const std::list<nim::SysMessage>&) {}));
  EXPECT_TRUE(Sim::LastArgs("nim_sysmsg_query_msg_async").isNull());
  Results<std::list<nim::SysMessage>> queried;
  // The limit of 1 bounds the listed records but not the unread total: with two messages stored,
  // count is 1 and unread is 2.
  ASSERT_TRUE(NimSysMsg::QueryMsgAsync(1, 0, [&](int count, int unread,
                                                 const std::list<nim::SysMessage>& l) {
    EXPECT_EQ(count, 1);
    EXPECT_EQ(unread, 2);
    queried.Add(l);
  }));
  ASSERT_TRUE(queried.WaitFor(1));
  ASSERT_EQ(queried.at(0).size(), 1u);
  // The store assigns the id, so the status change below has to take it from a query. The size
  // assertion above keeps front() off an empty list.
  const int64_t id = queried.at(0).front().id_;

  Results<std::tuple<int, int64_t, int>> ops;
  EXPECT_TRUE(NimSysMsg::SetStatusAsync(id, 1, [&](nim::NIMResCode c, int64_t i, int u) {
    ops.Add({c, i, u});
  }));
  // No stored message has the id 9999. The call is still accepted and returns true; the failure
  // arrives later, as code 404 in the callback.
  EXPECT_TRUE(NimSysMsg::DeleteAsync(9999, [&](nim::NIMResCode c, int64_t i, int u) {
    ops.Add({c, i, u});
  }));
  ASSERT_TRUE(ops.WaitFor(2));
  // Giving one of the two unread messages status 1 leaves an unread count of 1.
  EXPECT_EQ(ops.at(0), std::make_tuple(200, id, 1));
  EXPECT_EQ(std::get<0>(ops.at(1)), 404);

  Results<std::pair<int, int>> counts;
  // The four operations share this callback, so a result is identified by its position alone. The
  // checks below rely on the answers arriving in the order of the calls: the query sees 1 unread,
  // and reading all brings it to 0.
  auto count_cb = [&](nim::NIMResCode c, int u) { counts.Add({c, u}); };
  NimSysMsg::QueryUnreadCount(count_cb);
  NimSysMsg::ReadAllAsync(count_cb);
  NimSysMsg::DeleteLogsByTypeAsync(5, count_cb);
  NimSysMsg::DeleteAllAsync(count_cb);
  ASSERT_TRUE(counts.WaitFor(4));
  EXPECT_EQ(counts.at(0), std::make_pair(200, 1));
  EXPECT_EQ(counts.at(1), std::make_pair(200, 0));
  EXPECT_EQ(counts.at(3), std::make_pair(200, 0));
  EXPECT_TRUE(counts.AllOnUiHelper());
}

// The SDK's query answer that is not an object is dropped, and its holder freed.
TEST_F(NimSysMsgTest, AQueryWhoseResultIsNotAnObjectReachesNoOne) {
  Results<int> queried;
  // A query over a store with no received message still answers once. This gives the baseline of
  // one result against which the dropped answer is measured.
  ASSERT_TRUE(NimSysMsg::QueryMsgAsync(3, 0, [&](int, int, const std::list<nim::SysMessage>&) {
    queried.Add(1);
  }));
  Sim::Drain();
  EXPECT_EQ(queried.size(), 1u);
  // Calls the layer's SDK-side callback directly, with an array where an object is expected. The
  // holder is made with NewHolder as for a real query, because the wrapper takes it over and frees
  // it.
  NimSysMsg::QueryMsgCallbackWrapper(1, "[]", "", nim::NewHolder(NimSysMsg::QueryMsgCallback(
                                                      [&](int, int, const std::list<nim::SysMessage>&) {
                                                        queried.Add(2);
                                                      })));
  Sim::Drain();
  EXPECT_EQ(queried.size(), 1u);
}

}  // namespace
