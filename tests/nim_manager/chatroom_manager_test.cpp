// nim_comp::ChatroomManager and its relays against the stand-in chat-room library:
// entering, messages, member events, leaving and being put out, and failures.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include <json/value.h>

#include "manager_test_support.h"
#include "nim/loaded_library.h"
#include "nim/manager/chatroom_manager.h"
#include "nim/nim_sdk_fixture.h"
#include "sdk/nim/nim_chatroom_sim.h"

namespace {

using namespace nim_chatroom;
using nim_comp::ChatroomManager;
using nimtest::Results;

#define ROOM_CONTROL(fn) \
  nimtest::LoadedLibraryFunction<decltype(&fn)>("libnim_chatroom.so", #fn)

// The names of the chat-room exports called since the last look, with their arguments.
std::vector<std::pair<std::string, Json::Value>> TakeRoomCalls() {
  char* text = ROOM_CONTROL(nim_chatroom_sim_take_calls)();
  const Json::Value calls = nim::StringToJsonValue(text ? text : "");
  free(text);
  std::vector<std::pair<std::string, Json::Value>> out;
  for (const Json::Value& call : calls) out.emplace_back(call["fn"].asString(), call["args"]);
  return out;
}

bool Inject(const char* reg, int64_t room, int a, int b, const char* text) {
  return ROOM_CONTROL(nim_chatroom_sim_inject)(reg, room, a, b, text);
}

// Every room event has reached the observers on task thread 3.
void Drain() {
  ROOM_CONTROL(nim_chatroom_sim_wait_idle)();
  nimtest::Sim::Drain();
}

struct Enter {
  int64_t room;
  int step;
  int code;
  ChatRoomInfo info;
  ChatRoomMemberInfo me;
};

struct Exit {
  int64_t room;
  int code;
  int reason;
};

class ChatroomManagerTest : public nimtest::NimSdkTest {
 protected:
  static void SetUpTestSuite() {
    NimSdkTest::SetUpTestSuite();
    // As at start-up: the library first, then the manager, which installs the relays.
    ASSERT_TRUE(NimChatRoom::Init(""));
    ChatroomManager::GetInstance();
  }

  void SetUp() override {
    NimSdkTest::SetUp();
    unregister_ = {
        m()->RegEnterCb([this](int64_t room, NIMChatRoomEnterStep step, int32_t code,
                               const ChatRoomInfo& info, const ChatRoomMemberInfo& me) {
          enters_.Add({room, step, code, info, me});
        }),
        m()->RegExitCb([this](int64_t room, int32_t code, NIMChatRoomExitReason reason) {
          exits_.Add({room, code, reason});
        }),
        m()->RegReceiveMsgCb(
            [this](int64_t room, const ChatRoomMessage& msg) { received_.Add({room, msg}); }),
        m()->RegSendMsgAckCb([this](int64_t, int32_t code, const ChatRoomMessage& msg) {
          acks_.Add({code, msg});
        }),
        m()->RegNotificationCb([this](int64_t, const ChatRoomNotification& n) { notes_.Add(n); }),
        m()->RegLinkConditionCb(
            [this](int64_t, NIMChatRoomLinkCondition condition) { links_.Add(condition); }),
    };
    TakeRoomCalls();
  }

  void TearDown() override {
    Drain();
    for (auto& unregister : unregister_) unregister();
    NimSdkTest::TearDown();
  }

  static ChatroomManager* m() { return ChatroomManager::GetInstance(); }

  // Asks for the token and enters with it, as the classroom does; the final enter event.
  Enter EnterRoom(int64_t room) {
    Results<std::pair<int, std::string>> token;
    std::atomic<bool> token_on_sdk_thread{false};
    m()->RequestEnter(
        room,
        [&](int code, const std::string& text) {
          token_on_sdk_thread = nimtest::Sim::OnSdkThread();
          token.Add({code, text});
        },
        "");
    EXPECT_TRUE(token.WaitFor(1));
    EXPECT_EQ(token.at(0).first, 200);
    EXPECT_TRUE(token_on_sdk_thread);  // not posted
    Json::Value info;
    info["ext"] = R"({"isTeacher":true,"nickName":"王老师"})";
    const size_t n = enters_.size();
    EXPECT_TRUE(m()->Enter(room, token.at(0).second, info, ""));
    EXPECT_TRUE(enters_.WaitFor(n + 1));
    Drain();
    return enters_.at(n);
  }

  std::vector<ChatroomManager::UnregisterCallback> unregister_;
  Results<Enter> enters_;
  Results<Exit> exits_;
  Results<std::pair<int64_t, ChatRoomMessage>> received_;
  Results<std::pair<int, ChatRoomMessage>> acks_;
  Results<ChatRoomNotification> notes_;
  Results<int> links_;
};

TEST_F(ChatroomManagerTest, StartingAndInstallingTheRelaysAgain) {
  // The classroom starts the library a second time: it is started again.
  ASSERT_TRUE(m()->Init("", ""));
  const auto inits = TakeRoomCalls();
  ASSERT_EQ(inits.size(), 1u);
  EXPECT_EQ(inits[0].first, "nim_chatroom_init");

  m()->RegCallbacks();
  std::vector<std::string> names;
  for (const auto& call : TakeRoomCalls()) {
    names.push_back(call.first);
    EXPECT_EQ(call.second[0].asString(), "") << call.first;  // the extension
  }
  EXPECT_EQ(names, (std::vector<std::string>{
                       "nim_chatroom_reg_receive_msg_cb", "nim_chatroom_reg_send_msg_ack_cb",
                       "nim_chatroom_reg_enter_cb", "nim_chatroom_reg_exit_cb",
                       "nim_chatroom_reg_receive_notification_cb",
                       "nim_chatroom_reg_link_condition_cb"}));
}

TEST_F(ChatroomManagerTest, EnterStepsOnlyTheLastReachesObservers) {
  nimtest::GeneralLog log;
  constexpr int64_t kRoom = 7001;
  const Enter last = EnterRoom(kRoom);
  EXPECT_EQ(enters_.size(), 1u);  // steps 1 to 4 are only logged
  EXPECT_EQ(last.room, kRoom);
  EXPECT_EQ(last.step, 5);
  EXPECT_EQ(last.code, 200);
  EXPECT_EQ(last.info.id_, kRoom);
  EXPECT_EQ(last.me.account_id_, "teacher1");
  EXPECT_EQ(last.me.ext_, R"({"isTeacher":true,"nickName":"王老师"})");
  EXPECT_TRUE(enters_.AllOnUiHelper());
  for (int step = 1; step <= 5; ++step)
    EXPECT_TRUE(log.Has("Chatroom:OnEnterCallback: id=7001 step=" + std::to_string(step) +
                        " code=200"))
        << step;
  EXPECT_EQ(m()->GetLoginState(kRoom, ""), 1);

  // A step other than 5 never reaches them, whatever its code; step 5 always does.
  ASSERT_TRUE(Inject("nim_chatroom_reg_enter_cb", kRoom, 3, 408, "{}"));
  ASSERT_TRUE(Inject("nim_chatroom_reg_enter_cb", kRoom, 5, 13002, "not json"));
  ASSERT_TRUE(enters_.WaitFor(2));
  Drain();
  EXPECT_EQ(enters_.size(), 2u);
  EXPECT_EQ(enters_.at(1).code, 13002);
  EXPECT_EQ(enters_.at(1).info.id_, 0);  // default records for an unreadable text
  EXPECT_TRUE(log.Has("Chatroom:OnEnterCallback: id=7001 step=3 code=408"));
  m()->Exit(kRoom, "");
}

TEST_F(ChatroomManagerTest, EnterFailures) {
  constexpr int64_t kRoom = 7002;
  // The token request fails: the library's code and an empty token.
  nimtest::Sim::FailNext("nim_plugin_chatroom_request_enter_async", 403);
  Results<std::pair<int, std::string>> token;
  m()->RequestEnter(kRoom, [&](int code, const std::string& t) { token.Add({code, t}); }, "");
  ASSERT_TRUE(token.WaitFor(1));
  EXPECT_EQ(token.at(0), std::make_pair(403, std::string()));
  m()->RequestEnter(kRoom, nullptr, "");  // issued without a result
  EXPECT_EQ(nimtest::Sim::LastArgs("nim_plugin_chatroom_request_enter_async")[0].asInt64(), kRoom);

  // Without a token the library refuses at once; no event follows.
  EXPECT_FALSE(m()->Enter(kRoom, "", Json::Value(), ""));
  // The library takes the request but entering fails: step 5 carries its code.
  ROOM_CONTROL(nim_chatroom_sim_script_next)("nim_chatroom_enter", 13002, nullptr);
  ASSERT_TRUE(m()->Enter(kRoom, "token", Json::Value(), ""));
  ASSERT_TRUE(enters_.WaitFor(1));
  Drain();
  EXPECT_EQ(enters_.size(), 1u);
  EXPECT_EQ(enters_.at(0).step, 5);
  EXPECT_EQ(enters_.at(0).code, 13002);
  EXPECT_EQ(m()->GetLoginState(kRoom, ""), 2);
}

TEST_F(ChatroomManagerTest, MessagesBothWays) {
  nimtest::GeneralLog log;
  constexpr int64_t kRoom = 7003;
  EnterRoom(kRoom);
  const std::string text =
      m()->CreateRoomMessage(100, "uuid-1", R"({"cmd":1})", nim_comp::ChatRoomMsgSettings());
  EXPECT_EQ(text, R"({"anti_spam_content":"","anti_spam_enable":0,"client_msg_id":"uuid-1",)"
                  R"("ext":"","msg_attach":"{\"cmd\":1}","msg_type":100,"resend_flag":0})");
  m()->SendMsg(kRoom, text, "");
  ASSERT_TRUE(acks_.WaitFor(1));
  EXPECT_EQ(acks_.at(0).first, 200);
  EXPECT_EQ(acks_.at(0).second.client_msg_id_, "uuid-1");
  EXPECT_EQ(acks_.at(0).second.msg_type_, 100);

  // Sending outside a room: the library's code comes back in the acknowledgement.
  m()->SendMsg(7999, text, "");
  ASSERT_TRUE(acks_.WaitFor(2));
  EXPECT_EQ(acks_.at(1).first, 13003);

  // The log names the room the acknowledged message holds, not the event's.
  ASSERT_TRUE(Inject("nim_chatroom_reg_send_msg_ack_cb", kRoom, 414, 0,
                     R"({"room_id":4242,"client_msg_id":"uuid-9"})"));
  ASSERT_TRUE(Inject("nim_chatroom_reg_receive_msg_cb", kRoom, 0, 0,
                     R"({"client_msg_id":"c-7","from_client_type":16,"from_id":"s1",)"
                     R"("msg_type":0,"msg_attach":"你好"})"));
  ASSERT_TRUE(Inject("nim_chatroom_reg_receive_msg_cb", kRoom, 0, 0, "not json"));
  ASSERT_TRUE(received_.WaitFor(1));
  Drain();
  EXPECT_EQ(received_.size(), 1u);  // an unreadable message is neither logged nor told
  EXPECT_EQ(received_.at(0).first, kRoom);
  EXPECT_EQ(received_.at(0).second.msg_attach_, "你好");
  EXPECT_EQ(acks_.size(), 3u);
  EXPECT_TRUE(received_.AllOnUiHelper());
  EXPECT_TRUE(acks_.AllOnUiHelper());
  EXPECT_TRUE(log.Has("Chatroom:OnSendMsgCallback: id=4242 msg_id=uuid-9 code=414"));
  EXPECT_TRUE(log.Has("Chatroom:OnSendMsgCallback: id=7003 msg_id=uuid-1 code=200"));
  EXPECT_TRUE(log.Has("Chatroom:OnReceiveMsgCallback: c-7 from client: 16"));
  m()->Exit(kRoom, "");
}

TEST_F(ChatroomManagerTest, MemberEventsAndQueries) {
  nimtest::GeneralLog log;
  constexpr int64_t kRoom = 7004;
  EnterRoom(kRoom);
  ROOM_CONTROL(nim_chatroom_sim_add_member)(kRoom, R"({"account_id":"s1","nick":"学生"})");

  // Member events come as room notifications.
  ASSERT_TRUE(Inject("nim_chatroom_reg_receive_notification_cb", kRoom, 0, 0,
                     R"({"id":314,"data":{"target":["s1"],"muteDuration":60}})"));
  ASSERT_TRUE(Inject("nim_chatroom_reg_receive_notification_cb", kRoom, 0, 0, "{oops"));
  ASSERT_TRUE(notes_.WaitFor(1));
  Drain();
  EXPECT_EQ(notes_.size(), 1u);
  EXPECT_EQ(notes_.at(0).id_, 314u);
  EXPECT_EQ(notes_.at(0).target_ids_, (std::list<std::string>{"s1"}));
  EXPECT_TRUE(log.Has("Chatroom:OnNotificationCallback: id=7004"));

  // Query results run on the library's thread, not posted; an empty one is still sent.
  const auto on_sdk_thread = ROOM_CONTROL(nim_chatroom_sim_on_sdk_thread);
  std::atomic<bool> off_thread{false};
  Results<std::pair<int, size_t>> members;
  m()->GetMembersOnline(
      kRoom, nim_comp::ChatRoomMemberQuery{0, 0, 10},
      [&](int64_t, int32_t code, const std::list<ChatRoomMemberInfo>& list) {
        if (!on_sdk_thread()) off_thread = true;
        members.Add({code, list.size()});
      },
      "");
  Results<int> kicked;
  m()->KickMember(
      kRoom, "s1", "",
      [&](int64_t, int32_t code) {
        if (!on_sdk_thread()) off_thread = true;
        kicked.Add(code);
      },
      "");
  m()->KickMember(kRoom, "nobody", "", nullptr, "");
  ASSERT_TRUE(members.WaitFor(1));
  ASSERT_TRUE(kicked.WaitFor(1));
  EXPECT_EQ(members.at(0), std::make_pair(200, size_t{2}));
  EXPECT_EQ(kicked.at(0), 200);
  EXPECT_FALSE(off_thread);
  std::vector<std::string> kicks;
  for (const auto& call : TakeRoomCalls())
    if (call.first == "nim_chatroom_kick_member_async") kicks.push_back(call.second[1].asString());
  EXPECT_EQ(kicks, (std::vector<std::string>{"s1", "nobody"}));
  m()->Exit(kRoom, "");
}

TEST_F(ChatroomManagerTest, LeavingBeingPutOutAndTheLink) {
  nimtest::GeneralLog log;
  constexpr int64_t kRoom = 7005;
  EnterRoom(kRoom);
  m()->Exit(kRoom, "");
  ASSERT_TRUE(exits_.WaitFor(1));
  EXPECT_EQ(exits_.at(0).room, kRoom);
  EXPECT_EQ(exits_.at(0).code, 200);
  EXPECT_EQ(m()->GetLoginState(kRoom, ""), 2);

  // Put out of the room by the server: the library's code and reason pass through.
  ASSERT_TRUE(Inject("nim_chatroom_reg_exit_cb", kRoom, 13004, 5, nullptr));
  ASSERT_TRUE(Inject("nim_chatroom_reg_link_condition_cb", kRoom, 2, 0, nullptr));
  ASSERT_TRUE(exits_.WaitFor(2));
  ASSERT_TRUE(links_.WaitFor(1));
  EXPECT_EQ(exits_.at(1).code, 13004);
  EXPECT_EQ(exits_.at(1).reason, 5);
  EXPECT_EQ(links_.at(0), 2);
  EXPECT_TRUE(exits_.AllOnUiHelper());
  Drain();
  EXPECT_TRUE(log.Has("Chatroom:OnExitCallback: id=7005 code=13004"));
  EXPECT_TRUE(log.Has("Chatroom:OnRegLinkConditionCallback: id=7005 condition=2"));
}

TEST_F(ChatroomManagerTest, ObserverEntriesAndDroppedRelays) {
  constexpr int64_t kRoom = 7006;
  Results<int> calls;
  auto observer = [&](int64_t, NIMChatRoomLinkCondition c) { calls.Add(c); };
  auto first = m()->RegLinkConditionCb(observer);
  auto second = m()->RegLinkConditionCb(observer);
  ASSERT_TRUE(Inject("nim_chatroom_reg_link_condition_cb", kRoom, 1, 0, nullptr));
  Drain();
  EXPECT_EQ(calls.size(), 2u);  // one callable, two entries
  first();
  first();
  ASSERT_TRUE(Inject("nim_chatroom_reg_link_condition_cb", kRoom, 1, 0, nullptr));
  Drain();
  EXPECT_EQ(calls.size(), 3u);  // only its own entry went

  // Dropped relays: an event is neither logged nor told, until they are installed again.
  {
    nimtest::GeneralLog log;
    m()->UnregCallbacks();
    Inject("nim_chatroom_reg_link_condition_cb", kRoom, 3, 0, nullptr);
    Drain();
    EXPECT_EQ(calls.size(), 3u);
    EXPECT_FALSE(log.Has("condition=3"));
  }
  m()->RegCallbacks();
  ASSERT_TRUE(Inject("nim_chatroom_reg_link_condition_cb", kRoom, 4, 0, nullptr));
  Drain();
  EXPECT_EQ(calls.size(), 4u);
  second();
}

}  // namespace
