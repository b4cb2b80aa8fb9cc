// Entering a classroom with the local service double and the stand-in IM libraries: the
// busy check, the enter request, the window, the chat-room entry with the teacher's
// extension, and the join of the lesson socket at the service; a refused enter token.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <cstdlib>
#include <string>

#include "agora/agora_device_manager.h"
#include "api/api_settings.h"
#include "base/base_thread_manager.h"
#include "classroom/classroom_manager.h"
#include "classroom/classroom_window.h"
#include "classroom/model/chat_room_module.h"
#include "login/login_user_info.h"
#include "nim/loaded_library.h"
#include "nim/nim_chatroom.h"
#include "nim/nim_client.h"
#include "nim/nim_sdk_fixture.h"
#include "nim/nim_sdk_instance.h"
#include "sdk/nim/nim_chatroom_sim.h"
#include "support/service_suite.h"

namespace {

#define ROOM_CONTROL(fn) \
  nimtest::LoadedLibraryFunction<decltype(&fn)>("libnim_chatroom.so", #fn)

constexpr int64_t kCourse = 6000000777LL;
constexpr int64_t kTeacherId = 4294967297LL;

// The enter_info the chat-room library was given, once it was.
Json::Value EnterInfoGiven() {
  char* text = ROOM_CONTROL(nim_chatroom_sim_take_calls)();
  const Json::Value calls = nim::StringToJsonValue(text ? text : "");
  free(text);
  for (const Json::Value& call : calls) {
    if (call["fn"].asString() == "nim_chatroom_enter")
      return nim::StringToJsonValue(call["args"][2].asString());
  }
  return Json::Value();
}

// The texts of the visible top-level windows' labels.
QStringList VisibleTexts() {
  QStringList texts;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (!top->isVisible()) continue;
    for (QLabel* label : top->findChildren<QLabel*>())
      if (label->isVisible() && !label->text().isEmpty()) texts << label->text();
  }
  return texts;
}

class ClassroomEntryTest : public testenv::ServiceDoubleSuite {
 protected:
  static void SetUpTestSuite() {
    ServiceDoubleSuite::SetUpTestSuite();
    BaseThreadManager::GetInstance().StartThreads();
    NimClientConfig config;
    config.database_encrypt_key_ = "0123456789abcdefghijklmnopq";
    ASSERT_TRUE(NimClient::Init("app-key", "Kalmorvend_tea", "", config));
    ASSERT_TRUE(NimChatRoom::Init(""));
    ChatRoomModule::GetInstance();
    AgoraDeviceManager::GetInstance()->SetAppId("0123456789abcdef0123456789abcdef");
  }
  static void TearDownTestSuite() {
    AgoraDeviceManager::GetInstance()->ReleaseEngine();
    NimClient::Cleanup("");
    BaseThreadManager::GetInstance().StopThreads();
    ServiceDoubleSuite::TearDownTestSuite();
  }
  void SetUp() override {
    ServiceDoubleSuite::SetUp();
    PointClientAtServiceAsDemoTeacher();
    SetApiSocketHost(Service().SocketHost());
    LoginUserInfo* me = LoginUserInfo::GetInstance();
    me->userId = kTeacherId;
    me->agoraUid = 4000000001u;
    me->SetNickName("王老师");
    me->SetAccId("tea1s");
    EnterInfoGiven();
  }
  void TearDown() override {
    // The room's own close path ends the window.
    if (auto* window = qobject_cast<ClassRoomWindow*>(FindClassRoomWindow())) {
      ClassRoomWindow::s_classRoomClosing = true;
      window->close();
      EXPECT_TRUE(QTest::qWaitFor([] { return FindClassRoomWindow() == nullptr; }, 10000));
    }
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->isVisible()) top->close();
    ChatRoomModule::GetInstance()->ClearMembers();
  }
};

TEST_F(ClassroomEntryTest, EnteredRoomOpensTheWindowEntersTheChatRoomAndJoinsTheSocket) {
  ClassroomManager::GetInstance()->EnterRoom(kCourse);
  ASSERT_TRUE(QTest::qWaitFor([] { return FindClassRoomWindow() != nullptr; }, 20000));
  auto* window = qobject_cast<ClassRoomWindow*>(FindClassRoomWindow());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->Info().courseId, kCourse);
  EXPECT_EQ(window->size(), QSize(1024, 670));
  EXPECT_TRUE(window->IsSyncing());

  // The chat room is entered with the teacher's extension as a JSON string.
  Json::Value info;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        info = EnterInfoGiven();
        return info.isObject();
      },
      20000));
  const Json::Value ext = nim::StringToJsonValue(info["ext"].asString());
  EXPECT_EQ(ext["nickName"].asString(), "王老师");
  EXPECT_TRUE(ext["isTeacher"].isBool());
  EXPECT_EQ(ext["userId"].asInt64(), kTeacherId);
  EXPECT_EQ(ext["identifier"].asInt(), 1);
  EXPECT_EQ(ext["agora_uid"].asUInt(), 4000000001u);
  EXPECT_EQ(ChatRoomModule::GetInstance()->GetRoomId(), window->Info().roomId);

  // The channel key is asked for the room's data channel, and the lesson socket is
  // joined under the teacher's id.
  const std::string room = window->Info().dataChannelName;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const Json::Value members = FetchJson("/__test/socket");
        return members.isObject() && members[room].isArray() && members[room].size() == 1 &&
               members[room][0].asString() == std::to_string(kTeacherId);
      },
      20000));
  const Json::Value token = Service().Requests("/im/external/im/ext-im-channel-token");
  ASSERT_EQ(token.size(), 1u);

  // A second entry while the window is open is refused before any request.
  ClassroomManager::GetInstance()->EnterRoom(kCourse + 1);
  EXPECT_EQ(ClassroomManager::BusyText(), L"您正在上班课");
  EXPECT_EQ(Service().Requests("/class/external/class_room/enter/course/" +
                               std::to_string(kCourse + 1))
                .size(),
            0u);
}

TEST_F(ClassroomEntryTest, RefusedEnterTokenShowsTheCodeAndAsksToLeave) {
  nimtest::Sim::FailNext("nim_plugin_chatroom_request_enter_async", 403);
  ClassroomManager::GetInstance()->EnterRoom(kCourse);
  ASSERT_TRUE(QTest::qWaitFor(
      [] {
        const QStringList texts = VisibleTexts();
        return texts.contains(ClassRoomWindow::EnterTokenFailureText(403) + ":403") &&
               texts.contains(QStringLiteral("确定要离开教室吗？"));
      },
      20000))
      << VisibleTexts().join("|").toStdString();
  EXPECT_FALSE(EnterInfoGiven().isObject());
}

TEST(ClassroomEntryTextTest, FailureTextsFillTheCodeThroughArg) {
  EXPECT_TRUE(ClassRoomWindow::EnterTokenFailureText(500).contains("500"));
  // A translation holding a printf directive is never used as a format.
  EXPECT_FALSE(ClassRoomWindow::EnterTokenFailureText(403).contains("%"));
}

}  // namespace
