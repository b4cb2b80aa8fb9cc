// NimChatRoom: the chat-room records and texts, loading the chat-room library, and the
// module's operations and callbacks against the stand-in libnim_chatroom.so.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include <json/value.h>

#include "nim/nim_chatroom.h"
#include "nim/nim_sdk_instance.h"
#include "loaded_library.h"
#include "nim_sdk_fixture.h"
#include "sdk/nim/nim_chatroom_sim.h"

namespace {

using nimtest::Results;
using namespace nim_chatroom;

// ---- records ----

TEST(NimChatRoomRecords, MemberReadsOnlyPresentKeysAndExactFlags) {
  // Parsing sets just the keys it finds, so the rest keep the values the record was built with.
  // The default worth knowing is guest_flag_, which starts at 1 and not at 0.
  ChatRoomMemberInfo only_id;
  only_id.ParseFromJsonValue(nim::StringToJsonValue(R"({"account_id":"a"})"));
  EXPECT_EQ(only_id.account_id_, "a");
  EXPECT_EQ(only_id.guest_flag_, 1);
  EXPECT_EQ(only_id.room_id_, 0);
  EXPECT_FALSE(only_id.is_muted_);

  // A flag counts as set when its value reads as exactly 1: the number 1, the text "1" and true
  // all do. 2 and -1 are nonzero yet give false, and so does the array [1], so a plain nonzero
  // test in the parser would fail here.
  struct Case {
    const char* json;
    bool muted;
  } cases[] = {{R"({"is_muted":1})", true},   {R"({"is_muted":2})", false},
               {R"({"is_muted":-1})", false}, {R"({"is_muted":"1"})", true},
               {R"({"is_muted":true})", true}, {R"({"is_muted":[1]})", false}};
  for (const Case& c : cases) {
    ChatRoomMemberInfo m;
    // Start from the opposite of the expected value. A parser that left the field alone would then
    // fail the case, so both the true and the false results prove that a present key is written.
    m.is_muted_ = !c.muted;
    m.ParseFromJsonValue(nim::StringToJsonValue(c.json));
    EXPECT_EQ(m.is_muted_, c.muted) << c.json;
  }
}

TEST(NimChatRoomRecords, RoomAndMessageResetWhatTheyAlwaysRead) {
  ChatRoomInfo room;
  // The 9 has to go although the text has no online_count: a room record overwrites this field on
  // each parse, unlike the member record above, which keeps what it had. The same text also shows
  // both conversions, "42" to the number 42 and 7 to the text "7".
  room.online_count_ = 9;
  room.ParseFromJsonValue(nim::StringToJsonValue(R"({"id":"42","name":7})"));
  EXPECT_EQ(room.id_, 42);
  EXPECT_EQ(room.name_, "7");
  EXPECT_EQ(room.online_count_, 0);

  ChatRoomMessage message;
  // Both flags start true and the text names neither, so the one parse shows that the two are
  // treated differently.
  message.msg_setting_.anti_spam_enable_ = true;
  message.msg_setting_.resend_flag_ = true;
  message.ParseFromJsonValue(
      nim::StringToJsonValue(R"({"msg_type":0,"msg_attach":"hi","ext":"e"})"));
  EXPECT_TRUE(message.msg_setting_.anti_spam_enable_);  // absent: kept
  EXPECT_FALSE(message.msg_setting_.resend_flag_);      // absent: reset
  EXPECT_EQ(message.msg_setting_.ext_, "e");
  // Now the key is present, so the exact-1 rule applies: 2 turns the kept true into false.
  message.ParseFromJsonValue(nim::StringToJsonValue(R"({"anti_spam_enable":2})"));
  EXPECT_FALSE(message.msg_setting_.anti_spam_enable_);
}

TEST(NimChatRoomRecords, NotificationsReadTheirDurationByNumber) {
  // The id decides which key gives the duration. 314 and 315 read muteDuration, so 60 wins over
  // the muteTtl of 5, while 301 reads muteTtl, so 30 wins over the muteDuration of 9. For 300
  // neither the duration nor muted is taken, although both are in the data. Flags need exactly 1,
  // so muted 2 gives false, and data that is a text or absent leaves zeros.
  struct Case {
    const char* json;
    uint32_t id;
    int64_t duration;
    bool muted;
    bool temp_muted;
  } cases[] = {
      {R"({"id":314,"data":{"muteDuration":60,"muteTtl":5}})", 314, 60, false, false},
      {R"({"id":315,"data":{"muteDuration":"7"}})", 315, 7, false, false},
      {R"({"id":301,"data":{"muted":1,"muteTtl":30,"muteDuration":9}})", 301, 30, true, false},
      {R"({"id":301,"data":{"tempMuted":1,"muted":2}})", 301, 0, false, true},
      {R"({"id":300,"data":{"muteDuration":60,"muted":1}})", 300, 0, false, false},
      {R"({"id":314,"data":"x"})", 314, 0, false, false},
      {R"({"id":314})", 314, 0, false, false},
  };
  for (const Case& c : cases) {
    // A new record for each case, so that a value read for one id can't pass for the result of the
    // next.
    ChatRoomNotification n;
    n.ParseFromJsonValue(nim::StringToJsonValue(c.json));
    EXPECT_EQ(n.id_, c.id) << c.json;
    EXPECT_EQ(n.mute_duration_, c.duration) << c.json;
    EXPECT_EQ(n.muted_, c.muted) << c.json;
    EXPECT_EQ(n.temp_muted_, c.temp_muted) << c.json;
  }
  // The id may come as text: "302" gives 302. The nicknames keep their order, and a list field
  // given a single text stays empty instead of becoming a list of one.
  ChatRoomNotification n;
  n.ParseFromJsonValue(nim::StringToJsonValue(
      R"({"id":"302","data":{"ext":"x","operator":"o","opeNick":"O","tarNick":["t1","t2"],"target":"a"}})"));
  EXPECT_EQ(n.id_, 302u);
  EXPECT_EQ(n.ext_, "x");
  EXPECT_EQ(n.operator_id_, "o");
  EXPECT_EQ(n.operator_nick_, "O");
  EXPECT_EQ(n.target_nick_, (std::list<std::string>{"t1", "t2"}));
  EXPECT_TRUE(n.target_ids_.empty());  // not an array
}

TEST(NimChatRoomRecords, WrittenTexts) {
  ChatRoomMemberInfo member;
  member.account_id_ = "a";
  member.is_muted_ = true;
  // This value needs more than 32 bits, so it shows that the time is neither cut on writing nor on
  // reading back.
  member.enter_timetag_ = 1234567890123;
  // The text is parsed again so that the JSON types can be checked along with the values: the bool
  // is_muted_ must come out as the integer 1, not as true. The size of 16 makes the test fail when
  // a field is added to or dropped from the written record.
  const Json::Value m = nim::StringToJsonValue(member.ToJsonString());
  ASSERT_TRUE(m.isObject());
  EXPECT_EQ(m.size(), 16u);
  EXPECT_TRUE(m["is_muted"].isInt());
  EXPECT_EQ(m["is_muted"].asInt(), 1);
  EXPECT_EQ(m["valid"].asInt(), 0);
  EXPECT_EQ(m["guest_flag"].asInt(), 1);
  EXPECT_EQ(m["enter_timetag"].asInt64(), 1234567890123);

  ChatRoomInfo room;
  room.id_ = 5;
  // An exact comparison: the keys are in alphabetical order, there are no spaces, and fields that
  // were never set are written too, as "" or 0.
  EXPECT_EQ(room.ToJsonString(),
            R"({"announcement":"","broadcast_url":"","creator_id":"","ext":"","id":5,)"
            R"("mute_all":0,"name":"","online_count":0,"valid_flag":0})");

  // The braces fill the fields in the order they are declared, so 1, 5, 10 are type, offset and
  // limit, though the text sorts its keys. Moving a field in the struct would swap numbers without
  // a compile error, and these texts would catch it. Note that reverse and opt are written as JSON
  // booleans, unlike the member's flags.
  ChatRoomMembersQuery members{1, 5, 10};
  EXPECT_EQ(members.ToJsonString(), R"({"limit":10,"offset":5,"type":1})");
  ChatRoomHistoryQuery history{7, 20, true};
  EXPECT_EQ(history.ToJsonString(), R"({"limit":20,"reverse":true,"start":7})");
  ChatRoomMemberAttrChange change{"a", 2, false, "n"};
  EXPECT_EQ(change.ToJsonString(), R"({"account_id":"a","attribute":2,"notify_ext":"n","opt":false})");

  // A chat text: exactly seven members, the settings' flags as integers.
  EXPECT_EQ(NimChatRoom::CreateRoomMessage(0, "uuid-1", "hi", ChatRoomMsgSettings()),
            R"({"anti_spam_content":"","anti_spam_enable":0,"client_msg_id":"uuid-1",)"
            R"("ext":"","msg_attach":"hi","msg_type":0,"resend_flag":0})");

  // Null, an empty object and an empty array all become the empty text, not "null", "{}" or "[]".
  // An object with one member is not empty even if that member is "", so it is written out.
  EXPECT_EQ(NimChatRoom::ValueToCompactText(Json::Value()), "");
  EXPECT_EQ(NimChatRoom::ValueToCompactText(Json::Value(Json::objectValue)), "");
  EXPECT_EQ(NimChatRoom::ValueToCompactText(Json::Value(Json::arrayValue)), "");
  EXPECT_EQ(NimChatRoom::ValueToCompactText(nim::StringToJsonValue(R"({"ext":""})")),
            R"({"ext":""})");
  EXPECT_EQ(NimChatRoom::ValueToCompactText(nim::StringToJsonValue(R"({"ext":"老师"})")),
            "{\"ext\":\"老师\"}");
}

// ---- the module against the stand-in ----

#define CONTROL(fn) \
  nimtest::LoadedLibraryFunction<decltype(&fn)>("libnim_chatroom.so", #fn)

Json::Value TakeCalls() {
  char* text = CONTROL(nim_chatroom_sim_take_calls)();
  Json::Value calls = nim::StringToJsonValue(text ? text : "");
  free(text);
  return calls;
}

// Arguments of every call of `fn` since the last look.
std::vector<Json::Value> CallsOf(const std::string& fn) {
  // Calls of other functions are taken from the record as well and dropped here. A test that wants
  // the calls of two functions must therefore look for the first before it makes the calls of the
  // second.
  std::vector<Json::Value> out;
  for (const Json::Value& call : TakeCalls())
    if (call["fn"].asString() == fn) out.push_back(call["args"]);
  return out;
}

// WaitFor proves that enough results have come, not that no more will. Tests call this before they
// check that a count has not grown.
void WaitIdle() { CONTROL(nim_chatroom_sim_wait_idle)(); }

bool Inject(const char* reg, int64_t room, int a, int b, const char* text) {
  return CONTROL(nim_chatroom_sim_inject)(reg, room, a, b, text);
}

constexpr int64_t kRoom = 900001;

// The module's functions are static, so closures registered in one test would still be there in
// the next. The fixture gives each test a started library with an empty call record, and takes the
// registrations away at the end.
class NimChatRoomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(NimChatRoom::Init(""));
    // Looked up once, after Init has loaded the library, so that Mark needs no lookup inside a
    // callback.
    on_sdk_thread_ = CONTROL(nim_chatroom_sim_on_sdk_thread);
    // Drops the calls that Init itself caused, so a test counts just its own.
    TakeCalls();
  }
  void TearDown() override {
    // The order matters: callbacks still pending run out first, the registrations are removed
    // while the library can still be called, and the library is released last.
    WaitIdle();
    NimChatRoom::UnregChatroomCb();
    NimChatRoom::Cleanup();
  }

  // Records whether every callback ran on the library's thread.
  void Mark() {
    // Nothing sets the flag back, so one check at the end of a test covers each earlier callback
    // that called Mark.
    if (!on_sdk_thread_()) off_thread_ = true;
  }

  // Brings a test to the state after a complete entry. The closure holds a reference to the local
  // steps, so it is removed before the function returns, and the calls made on the way are dropped
  // from the record.
  void EnterRoom() {
    Results<int> steps;
    NimChatRoom::RegEnterCb([&](int64_t, NIMChatRoomEnterStep step, int32_t, const ChatRoomInfo&,
                                const ChatRoomMemberInfo&) { steps.Add(step); });
    ASSERT_TRUE(NimChatRoom::Enter(kRoom, "token", Json::Value()));
    ASSERT_TRUE(steps.WaitFor(5));
    // The fifth report may be counted before its callback has returned, so wait for the library's
    // thread before taking the closure away.
    WaitIdle();
    NimChatRoom::RegEnterCb(nullptr);
    TakeCalls();
  }

  bool (*on_sdk_thread_)() = nullptr;
  // Atomic because callbacks write it on the library's thread and the test reads it on its own.
  std::atomic<bool> off_thread_{false};
};

// A plain TEST, because the fixture would load the library. With none loaded, an operation prints
// one line with the function's name and returns the zero value of its type: false for Enter, 0 for
// the login state.
TEST(NimChatRoomLoading, MissingLibraryLeavesEveryOperationWithoutEffect) {
  EXPECT_FALSE(NimChatRoom::Init("/nonexistent-folder/"));
  testing::internal::CaptureStdout();
  EXPECT_FALSE(NimChatRoom::Enter(kRoom, "token", Json::Value()));
  EXPECT_EQ(NimChatRoom::GetLoginState(kRoom), 0);
  // The closure must be dropped, not called with an error code, so code that waits for an answer
  // here would wait forever.
  NimChatRoom::GetInfoAsync(kRoom, [](int64_t, int32_t, const ChatRoomInfo&) {
    ADD_FAILURE() << "no library, no answer";
  });
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("function [ nim_chatroom_enter ] not found \n"), std::string::npos) << out;
  EXPECT_NE(out.find("function [ nim_chatroom_get_login_state ] not found \n"), std::string::npos);
  EXPECT_NE(out.find("function [ nim_chatroom_get_info_async ] not found \n"), std::string::npos);
  // Cleanup after a failed load must return normally. Its output is captured just to keep it out
  // of the test log, and is not checked.
  testing::internal::CaptureStdout();
  NimChatRoom::Cleanup();
  testing::internal::GetCapturedStdout();
}

TEST_F(NimChatRoomTest, SecondInitStartsTheLibraryAgain) {
  // SetUp has already called Init and emptied the record, so the single call found below comes
  // from this second Init. It shows that the library is started again and not skipped as already
  // running.
  ASSERT_TRUE(NimChatRoom::Init(""));
  const auto inits = CallsOf("nim_chatroom_init");
  ASSERT_EQ(inits.size(), 1u);
  EXPECT_EQ(inits[0], nim::StringToJsonValue(R"([""])"));
  NimChatRoom::Cleanup();  // one of the two loads; the library stays for TearDown
  // RTLD_NOLOAD never loads anything: it gives a handle only for a library that is already in the
  // process, so a non-null result proves that one Cleanup after two Inits did not unload it.
  EXPECT_NE(dlopen("libnim_chatroom.so", RTLD_NOW | RTLD_NOLOAD), nullptr);
  ASSERT_TRUE(NimChatRoom::Init(""));
}

TEST_F(NimChatRoomTest, EnterReportsEveryStepWithTheRoomAndOwnRecordOnTheLibraryThread) {
  // The records arrive as references, so each report is copied whole into one value that the test
  // can check later on its own thread.
  struct Step {
    int64_t room;
    int step;
    int code;
    ChatRoomInfo info;
    ChatRoomMemberInfo me;
  };
  Results<Step> steps;
  NimChatRoom::RegEnterCb([&](int64_t room, NIMChatRoomEnterStep step, int32_t code,
                              const ChatRoomInfo& info, const ChatRoomMemberInfo& me) {
    Mark();
    steps.Add(Step{room, step, code, info, me});
  });
  Json::Value enter_info;
  // The ext is JSON written as text inside JSON. It must come back in the own record character for
  // character, which is checked below against the same string.
  enter_info["ext"] = R"({"isTeacher":true,"nickName":"王老师"})";
  ASSERT_TRUE(NimChatRoom::Enter(kRoom, "token-1", enter_info));
  const auto enters = CallsOf("nim_chatroom_enter");
  ASSERT_EQ(enters.size(), 1u);
  EXPECT_EQ(enters[0][0].asInt64(), kRoom);
  EXPECT_EQ(enters[0][1].asString(), "token-1");
  EXPECT_EQ(enters[0][2].asString(), nim::JsonToCompactString(enter_info));
  EXPECT_EQ(enters[0][3].asString(), "");

  ASSERT_TRUE(steps.WaitFor(5));
  // Results count from 0, so the fifth report is at(4).
  const Step last = steps.at(4);
  EXPECT_EQ(last.room, kRoom);
  EXPECT_EQ(last.step, 5);
  EXPECT_EQ(last.code, 200);
  EXPECT_EQ(last.info.id_, kRoom);
  EXPECT_EQ(last.info.online_count_, 1);
  EXPECT_EQ(last.me.account_id_, "teacher1");
  EXPECT_EQ(last.me.ext_, enter_info["ext"].asString());
  // A new record would say 1, so 0 shows that the own record was really read from the library's
  // text.
  EXPECT_EQ(last.me.guest_flag_, 0);
  EXPECT_FALSE(off_thread_);
  EXPECT_EQ(NimChatRoom::GetLoginState(kRoom), 1);

  // A text that is no object still reaches the closure, with new records.
  ASSERT_TRUE(Inject("nim_chatroom_reg_enter_cb", kRoom, 5, 408, "[1]"));
  ASSERT_TRUE(steps.WaitFor(6));
  EXPECT_EQ(steps.at(5).code, 408);
  EXPECT_EQ(steps.at(5).info.id_, 0);
  // The 1 is the default of a new record. The 0 of the last real report has not been carried over.
  EXPECT_EQ(steps.at(5).me.guest_flag_, 1);

  // An empty closure replaces the last one: the enter callback reaches nobody.
  NimChatRoom::RegEnterCb(nullptr);
  ASSERT_TRUE(Inject("nim_chatroom_reg_enter_cb", kRoom, 5, 200, "{}"));
  // Without the wait the count could be checked before an unwanted sixth or seventh report had
  // arrived, and the test would pass by luck.
  WaitIdle();
  EXPECT_EQ(steps.size(), 6u);
}

TEST_F(NimChatRoomTest, MessagesBothWaysAndHostileTextsReachNobody) {
  EnterRoom();
  Results<std::pair<int, ChatRoomMessage>> acks;
  Results<ChatRoomMessage> received;
  Results<ChatRoomNotification> notes;
  NimChatRoom::RegSendMsgAckCb([&](int64_t, int32_t code, const ChatRoomMessage& m) {
    Mark();
    acks.Add({code, m});
  });
  NimChatRoom::RegReceiveMsgCb([&](int64_t, const ChatRoomMessage& m) {
    Mark();
    received.Add(m);
  });
  NimChatRoom::RegReceiveNotificationCb([&](int64_t, const ChatRoomNotification& n) {
    Mark();
    notes.Add(n);
  });
  const std::string text = NimChatRoom::CreateRoomMessage(0, "c1", "你好", ChatRoomMsgSettings());
  NimChatRoom::SendMsg(kRoom, text);
  // The message is a JSON text passed as one string argument, so it has to be quoted and escaped
  // once more to stand inside the expected argument list.
  EXPECT_EQ(CallsOf("nim_chatroom_send_msg")[0],
            nim::StringToJsonValue("[" + std::to_string(kRoom) + "," +
                                   nim::JsonToCompactString(text) + ",\"\"]"));
  ASSERT_TRUE(acks.WaitFor(1));
  EXPECT_EQ(acks.at(0).first, 200);
  EXPECT_EQ(acks.at(0).second.msg_attach_, "你好");
  EXPECT_EQ(acks.at(0).second.client_msg_id_, "c1");
  EXPECT_EQ(acks.at(0).second.room_id_, kRoom);

  // Each text that can't be parsed is sent ahead of a valid message and a valid notification. When
  // the valid ones have arrived, the bad ones have already been handled, so counts of one show
  // that they were dropped and not delivered as empty records.
  for (const char* bad : {"not json", "{", ""})
    ASSERT_TRUE(Inject("nim_chatroom_reg_receive_msg_cb", kRoom, 0, 0, bad));
  ASSERT_TRUE(Inject("nim_chatroom_reg_receive_msg_cb", kRoom, 0, 0, nullptr));
  ASSERT_TRUE(Inject("nim_chatroom_reg_receive_notification_cb", kRoom, 0, 0, "x"));
  ASSERT_TRUE(Inject("nim_chatroom_reg_send_msg_ack_cb", kRoom, 200, 0, "x"));
  // The key is from_avator in the library's text although the field is from_avatar_, so correcting
  // the spelling in the parser would lose the value. The type comes as the text "100" and is read
  // as a number.
  ASSERT_TRUE(Inject("nim_chatroom_reg_receive_msg_cb", kRoom, 0, 0,
                     R"({"from_id":"s1","from_avator":"h","msg_type":"100","msg_attach":"{}"})"));
  ASSERT_TRUE(Inject("nim_chatroom_reg_receive_notification_cb", kRoom, 0, 0,
                     R"({"id":314,"data":{"muteDuration":60,"target":["s1"]}})"));
  ASSERT_TRUE(received.WaitFor(1));
  ASSERT_TRUE(notes.WaitFor(1));
  WaitIdle();
  EXPECT_EQ(received.size(), 1u);  // the library's thread keeps order: the bad ones went
  EXPECT_EQ(notes.size(), 1u);
  EXPECT_EQ(acks.size(), 1u);
  EXPECT_EQ(received.at(0).from_id_, "s1");
  EXPECT_EQ(received.at(0).from_avatar_, "h");
  EXPECT_EQ(received.at(0).msg_type_, 100);
  EXPECT_EQ(notes.at(0).mute_duration_, 60);
  EXPECT_EQ(notes.at(0).target_ids_, (std::list<std::string>{"s1"}));
  EXPECT_FALSE(off_thread_);

  // Both messages are in the room's history, newest first.
  Results<std::list<ChatRoomMessage>> history;
  NimChatRoom::GetMsgHistoryOnlineAsync(kRoom, ChatRoomHistoryQuery{0, 10, false},
                                        [&](int64_t, int32_t, const std::list<ChatRoomMessage>& l) {
                                          history.Add(l);
                                        });
  EXPECT_EQ(CallsOf("nim_chatroom_get_msg_history_online_async")[0][1].asString(),
            R"({"limit":10,"reverse":false,"start":0})");
  ASSERT_TRUE(history.WaitFor(1));
  // The two are the sent c1 and the injected s1, so the unparsable texts left no entry.
  ASSERT_EQ(history.at(0).size(), 2u);
  EXPECT_EQ(history.at(0).front().from_id_, "s1");
}

TEST_F(NimChatRoomTest, MemberQueriesAndHostileResults) {
  EnterRoom();
  CONTROL(nim_chatroom_sim_add_member)(kRoom, R"({"account_id":"s1","nick":"学生","is_muted":1})");
  CONTROL(nim_chatroom_sim_add_member)(kRoom, R"({"account_id":"s2"})");
  using Members = std::pair<int, std::list<ChatRoomMemberInfo>>;
  Results<Members> results;
  // All four requests share this closure. Answers come in the order of the requests, so at(0) to
  // at(3) below match the calls from top to bottom.
  auto collect = [&](int64_t room, int32_t code, const std::list<ChatRoomMemberInfo>& l) {
    EXPECT_EQ(room, kRoom);
    Mark();
    results.Add({code, l});
  };
  NimChatRoom::GetMembersOnlineAsync(kRoom, ChatRoomMembersQuery{0, 0, 100}, collect);
  NimChatRoom::GetMembersByIdsOnlineAsync(kRoom, {"s2", "s1"}, collect);
  NimChatRoom::GetMembersByIdsOnlineAsync(kRoom, {}, collect);
  // The script is used up by the next call of the named function. It is set after the first member
  // query, which must still get the real list, and just before the one that is to fail.
  CONTROL(nim_chatroom_sim_script_next)("nim_chatroom_get_members_online_async", 500, "{\"a\":1}");
  NimChatRoom::GetMembersOnlineAsync(kRoom, ChatRoomMembersQuery{0, 0, 100}, collect);
  const auto by_ids = CallsOf("nim_chatroom_get_members_by_ids_online_async");
  ASSERT_EQ(by_ids.size(), 2u);
  EXPECT_EQ(by_ids[0][1].asString(), R"(["s2","s1"])");
  // With no ids nothing is ever appended, so the value stays null and is written as "null", not as
  // "[]".
  EXPECT_EQ(by_ids[1][1].asString(), "null");

  ASSERT_TRUE(results.WaitFor(4));
  EXPECT_EQ(results.at(0).first, 200);
  ASSERT_EQ(results.at(0).second.size(), 3u);  // the own record, s1, s2
  EXPECT_EQ(results.at(1).second.size(), 2u);
  // The answer follows the order of the ids asked for, s2 then s1, not the order in which the
  // members were added.
  EXPECT_EQ(results.at(1).second.front().account_id_, "s2");
  EXPECT_EQ(results.at(1).second.back().nick_, "学生");
  EXPECT_TRUE(results.at(1).second.back().is_muted_);
  EXPECT_EQ(results.at(2).first, 414);  // the library refuses the null list
  EXPECT_TRUE(results.at(2).second.empty());
  EXPECT_EQ(results.at(3).first, 500);  // not an array: an empty list, the library's code
  EXPECT_TRUE(results.at(3).second.empty());
  EXPECT_FALSE(off_thread_);

  Results<std::pair<int, ChatRoomMemberInfo>> muted;
  NimChatRoom::TempMuteMemberAsync(kRoom, "s2", 60, true, "n",
                                   [&](int64_t, int32_t code, const ChatRoomMemberInfo& m) {
                                     muted.Add({code, m});
                                   });
  // Pointers are recorded as booleans: the last two entries say that a callback and user data were
  // passed. The empty text before them is the extension argument.
  EXPECT_EQ(
      CallsOf("nim_chatroom_temp_mute_member_async")[0],
      nim::StringToJsonValue("[" + std::to_string(kRoom) + R"(,"s2",60,true,"n","",true,true])"));
  CONTROL(nim_chatroom_sim_script_next)("nim_chatroom_set_member_attribute_async", 0, "oops");
  NimChatRoom::SetMemberAttributeAsync(kRoom, ChatRoomMemberAttrChange{"s1", 1, true, ""},
                                       [&](int64_t, int32_t code, const ChatRoomMemberInfo& m) {
                                         muted.Add({code, m});
                                       });
  ASSERT_TRUE(muted.WaitFor(2));
  EXPECT_TRUE(muted.at(0).second.temp_muted_);
  EXPECT_EQ(muted.at(0).second.temp_muted_duration_, 60);
  EXPECT_EQ(muted.at(1).second.account_id_, "");  // not an object: a new record
  EXPECT_EQ(muted.at(1).second.guest_flag_, 1);

  Results<int> codes;
  NimChatRoom::KickMemberAsync(kRoom, "s2", "bye", [&](int64_t, int32_t c) { codes.Add(c); });
  // The first kick has removed s2, so the same request now finds nobody and gets 414. The code
  // must reach the closure for a refusal just as for a success.
  NimChatRoom::KickMemberAsync(kRoom, "s2", "bye", [&](int64_t, int32_t c) { codes.Add(c); });
  ASSERT_TRUE(codes.WaitFor(2));
  EXPECT_EQ(codes.at(0), 200);
  EXPECT_EQ(codes.at(1), 414);
}

TEST_F(NimChatRoomTest, QueueAndRoomInfo) {
  EnterRoom();
  // Both offers, the drop and the later update report here, in that order, which is why the
  // update's code is checked at(3).
  Results<int> codes;
  auto code = [&](int64_t, int32_t c) { codes.Add(c); };
  NimChatRoom::QueueOfferAsync(kRoom, ChatRoomQueueItem{"k1", "v1"}, code);
  NimChatRoom::QueueOfferAsync(kRoom, ChatRoomQueueItem{"k2", "v2"}, code);
  EXPECT_EQ(CallsOf("nim_chatroom_queue_offer_async")[0],
            nim::StringToJsonValue("[" + std::to_string(kRoom) + R"(,"k1","v1","",true,true])"));
  Results<std::list<ChatRoomQueueItem>> lists;
  auto list = [&](int64_t, int32_t, const std::list<ChatRoomQueueItem>& l) { lists.Add(l); };
  // Sent after both offers and before the poll, so its answer holds k1 and k2.
  NimChatRoom::QueueListAsync(kRoom, list);
  Results<ChatRoomQueueItem> polled;
  NimChatRoom::QueuePollAsync(kRoom, "k2",
                              [&](int64_t, int32_t, const ChatRoomQueueItem& i) { polled.Add(i); });
  // Three elements must give three items: the complete one, one with the key "c" and an empty
  // value, and for the 7, which is no object, an item with both fields empty. Bad elements are
  // kept as blanks, not skipped.
  CONTROL(nim_chatroom_sim_script_next)("nim_chatroom_queue_list_async", 0,
                                        R"([{"key":"a","value":"b"},{"key":"c"},7])");
  NimChatRoom::QueueListAsync(kRoom, list);
  NimChatRoom::QueueDropAsync(kRoom, code);
  ASSERT_TRUE(lists.WaitFor(2));
  ASSERT_TRUE(polled.WaitFor(1));
  ASSERT_TRUE(codes.WaitFor(3));
  ASSERT_EQ(lists.at(0).size(), 2u);
  EXPECT_EQ(lists.at(0).back().value_, "v2");
  EXPECT_EQ(polled.at(0).key_, "k2");
  EXPECT_EQ(polled.at(0).value_, "v2");
  ASSERT_EQ(lists.at(1).size(), 3u);
  EXPECT_EQ(std::next(lists.at(1).begin())->key_, "c");
  EXPECT_EQ(std::next(lists.at(1).begin())->value_, "");
  EXPECT_EQ(lists.at(1).back().key_, "");

  // An empty closure passes null user data; the answer is dropped.
  NimChatRoom::GetInfoAsync(kRoom, nullptr);
  const auto info_calls = CallsOf("nim_chatroom_get_info_async");
  ASSERT_EQ(info_calls.size(), 1u);
  EXPECT_EQ(info_calls[0],
            nim::StringToJsonValue("[" + std::to_string(kRoom) + R"(,"",true,false])"));
  Results<ChatRoomInfo> infos;
  NimChatRoom::GetInfoAsync(kRoom, [&](int64_t, int32_t, const ChatRoomInfo& i) { infos.Add(i); });
  // An array where an object is expected gives a new record, so the second info has the id 0. Code
  // that uses the record must look at the answer's code or id first.
  CONTROL(nim_chatroom_sim_script_next)("nim_chatroom_get_info_async", 0, "[]");
  NimChatRoom::GetInfoAsync(kRoom, [&](int64_t, int32_t, const ChatRoomInfo& i) { infos.Add(i); });
  ASSERT_TRUE(infos.WaitFor(2));
  EXPECT_EQ(infos.at(0).id_, kRoom);
  EXPECT_EQ(infos.at(1).id_, 0);

  ChatRoomInfo update;
  update.id_ = kRoom;
  update.name_ = "新";
  NimChatRoom::UpdateRoomInfoAsync(kRoom, update, true, "ne", code);
  const auto updates = CallsOf("nim_chatroom_update_room_info_async");
  ASSERT_EQ(updates.size(), 1u);
  // The module sends the record's own text unchanged, so the checks on ToJsonString above hold for
  // this request too.
  EXPECT_EQ(updates[0][1].asString(), update.ToJsonString());
  EXPECT_TRUE(updates[0][2].asBool());
  EXPECT_EQ(updates[0][3].asString(), "ne");
  ASSERT_TRUE(codes.WaitFor(4));
  EXPECT_EQ(codes.at(3), 200);
}

TEST_F(NimChatRoomTest, ExitAndLinkCondition) {
  EnterRoom();
  Results<std::pair<int, int>> exits;
  Results<int> links;
  NimChatRoom::RegExitCb([&](int64_t room, int32_t code, NIMChatRoomExitReason reason) {
    EXPECT_EQ(room, kRoom);
    Mark();
    exits.Add({code, reason});
  });
  NimChatRoom::RegLinkConditionCb([&](int64_t, NIMChatRoomLinkCondition c) {
    Mark();
    links.Add(c);
  });
  EXPECT_EQ(CallsOf("nim_chatroom_reg_exit_cb")[0], nim::StringToJsonValue(R"(["",true,true])"));
  // The condition travels in the first number, and a null text must not stop the delivery, since
  // this callback has none.
  ASSERT_TRUE(Inject("nim_chatroom_reg_link_condition_cb", kRoom, 3, 0, nullptr));
  NimChatRoom::Exit(kRoom);
  ASSERT_TRUE(exits.WaitFor(1));
  ASSERT_TRUE(links.WaitFor(1));
  EXPECT_EQ(exits.at(0), std::make_pair(200, 0));
  EXPECT_EQ(links.at(0), 3);
  // The state is 1 after entering and 2 after leaving. It does not go back to the 0 that is
  // returned when no library is loaded.
  EXPECT_EQ(NimChatRoom::GetLoginState(kRoom), 2);
  EXPECT_FALSE(off_thread_);
}

}  // namespace
