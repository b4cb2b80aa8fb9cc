// The classroom's chat room against the stand-in chat-room library: the room's members
// reach the member model once the entry finished, and the room control message goes out
// 5 s later on the stepped clock, exactly as the students' clients read it.
#include <gtest/gtest.h>

#include <QTest>

#include <cstdlib>
#include <string>

#include "base/time.h"
#include "classroom/model/chat_room_manager.h"
#include "classroom/model/chat_room_module.h"
#include "classroom/model/classroom_rules.h"
#include "nim/loaded_library.h"
#include "nim/manager/chatroom_manager.h"
#include "nim/nim_chatroom.h"
#include "nim/nim_sdk_fixture.h"
#include "nim/nim_sdk_instance.h"
#include "sdk/nim/nim_chatroom_sim.h"
#include "room_control.h"

namespace {


// Drives the real chat-room managers against the simulated library and checks both directions.
// Members added to the simulator come back through the entry's queries into the shared
// ChatRoomModule, while outgoing messages are read from the simulator's call log. The model, the
// managers and that log outlive a test, so the fixture clears members and log before each one.
// Time comes from a hand-stepped clock, so the delayed control message is due only when a test
// advances it. The room number is above 2147483647, so a signed 32-bit id would corrupt it.
constexpr int64_t kRoom = 3000000007LL;

// The messages the library was asked to send, as their JSON.
std::vector<Json::Value> SentMessages() {
  // Taking the log also empties it, so a message is returned by one call only; the text is the
  // caller's to free.
  char* text = ROOM_CONTROL(nim_chatroom_sim_take_calls)();
  const Json::Value calls = nim::StringToJsonValue(text ? text : "");
  free(text);
  std::vector<Json::Value> sent;
  for (const Json::Value& call : calls) {
    if (call["fn"].asString() != "nim_chatroom_send_msg") continue;
    for (const Json::Value& arg : call["args"]) {
      if (!arg.isString()) continue;
      const Json::Value msg = nim::StringToJsonValue(arg.asString());
      // Arguments are recognised by shape, not position: a string counts as the message only if it
      // parses to an object with msg_attach.
      if (msg.isObject() && msg.isMember("msg_attach")) sent.push_back(msg);
    }
  }
  return sent;
}

class ChatRoomFlowTest : public nimtest::NimSdkTest {
 protected:
  static void SetUpTestSuite() {
    NimSdkTest::SetUpTestSuite();
    ASSERT_TRUE(NimChatRoom::Init(""));
    nim_comp::ChatroomManager::GetInstance();
    ChatRoomManager::GetInstance();
    ChatRoomModule::GetInstance();
  }
  void SetUp() override {
    NimSdkTest::SetUp();
    // The clock is a fixture member, so TearDown must uninstall it before the fixture is
    // destroyed.
    nbase::TimeTicks::SetClockForTesting(&clock_);
    ChatRoomModule::GetInstance()->ClearMembers();
    // Throws away whatever an earlier test left in the log.
    SentMessages();
  }
  void TearDown() override {
    ROOM_CONTROL(nim_chatroom_sim_wait_idle)();
    nimtest::Sim::Drain();
    nbase::TimeTicks::SetClockForTesting(nullptr);
    ChatRoomModule::GetInstance()->ClearMembers();
    NimSdkTest::TearDown();
  }
  static void AddStudent(const std::string& account, int64_t userId, const std::string& nick,
                         int online) {
    const std::string ext =
        classroom_rules::TeacherExtJson(nick, "", userId, 0);  // same keys a student sends
    Json::Value member(Json::objectValue);
    member["account_id"] = account;
    member["online_state"] = online;
    member["enter_timetag"] = 1000;
    member["ext"] = ext;
    ROOM_CONTROL(nim_chatroom_sim_add_member)(kRoom, nim::JsonToCompactString(member).c_str());
  }

  nbase::ManualTickClock clock_;
};

TEST_F(ChatRoomFlowTest, EnteredRoomFillsTheModelAndSendsTheControlMessageAfterFiveSeconds) {
  AddStudent("stu1", 11, "小明", 1);
  AddStudent("stu2", 12, "小红", 1);
  AddStudent("stu3", 13, "小刚", 0);
  // 4294967297 is 2^32 + 1, so a user id cut to 32 bits would turn into 1.
  const std::string ext = classroom_rules::TeacherExtJson("王老师", "", 4294967297LL, 7);
  ASSERT_TRUE(nim_comp::ChatroomManager::GetInstance()->Enter(
      kRoom, "room-token", classroom_rules::EnterInfo(ext), ""));

  // Both queries reach the model on the UI thread; the offline member is left out.
  ChatRoomModule* model = ChatRoomModule::GetInstance();
  // The three are stu1, stu2 and the teacher's own entry, teacher1. The wait runs in real time and
  // leaves the stepped clock where it is.
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->GetAllMembers().size() == 3; }, 20000));
  EXPECT_EQ(model->GetMember("stu1").nickName, L"小明");
  EXPECT_EQ(model->GetMember("stu2").userId, 12);
  EXPECT_TRUE(model->GetMember("teacher1").isOnline);
  EXPECT_EQ(model->GetMember("stu3").account, "");

  // Nothing is sent before the 5 s are up.
  ROOM_CONTROL(nim_chatroom_sim_wait_idle)();
  nimtest::Sim::Drain();
  EXPECT_TRUE(SentMessages().empty());
  // 4999 ms must send nothing; the 1 ms added below reaches exactly 5000.
  clock_.Advance(nbase::TimeDelta::FromMilliseconds(4999));
  nimtest::Sim::Drain();
  EXPECT_TRUE(SentMessages().empty());
  clock_.Advance(nbase::TimeDelta::FromMilliseconds(1));
  std::vector<Json::Value> sent;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        // Each poll empties the log, so results are gathered across polls; the count below then
        // also catches a duplicate found in the same poll.
        for (const Json::Value& m : SentMessages()) sent.push_back(m);
        return !sent.empty();
      },
      20000));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["msg_type"].asInt(), 100);
  EXPECT_EQ(sent[0]["msg_attach"].asString(),
            "{\"data\":{\"command\":2,\"room_id\":\"3000000007\"},\"type\":10}");
}

TEST_F(ChatRoomFlowTest, TeacherTextGoesOutUnchanged) {
  // An empty text is sent too, hence two messages are awaited, without advancing the clock.
  ChatRoomManager::GetInstance()->SendText(kRoom, "");
  ChatRoomManager::GetInstance()->SendText(kRoom, "同学们好 ");
  std::vector<Json::Value> sent;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        for (const Json::Value& m : SentMessages()) sent.push_back(m);
        return sent.size() >= 2;
      },
      20000));
  EXPECT_EQ(sent[0]["msg_type"].asInt(), 0);
  EXPECT_EQ(sent[0]["msg_attach"].asString(), "");
  // The trailing space must survive, so the text may not be trimmed.
  EXPECT_EQ(sent[1]["msg_attach"].asString(), "同学们好 ");
  EXPECT_NE(sent[0]["client_msg_id"].asString(), sent[1]["client_msg_id"].asString());
}

}  // namespace
