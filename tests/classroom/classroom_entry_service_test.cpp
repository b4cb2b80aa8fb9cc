// Entering a classroom with the local service double and the stand-in IM libraries: the
// busy check, the enter request, the window, the chat-room entry with the teacher's
// extension, and the join of the lesson socket at the service; a refused enter token.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QAbstractButton>
#include <QTest>
#include <QWebSocket>

#include <cstdlib>
#include <algorithm>
#include <string>
#include <vector>

#include "agora/agora_device_manager.h"
#include "api/api_settings.h"
#include "base/base_thread_manager.h"
#include "base/encoding_util.h"
#include "base/system_info.h"
#include "channel/lesson_channel_holder.h"
#include "channel/ws_service.h"
#include "classroom/classroom_manager.h"
#include "classroom/classroom_window.h"
#include "classroom/lesson_traffic.h"
#include "classroom/model/chat_room_module.h"
#include "command/chess_command_manager.h"
#include "command/lesson_command_frame.h"
#include "common/app_data_folder.h"
#include "game/class_online_go_board_form_ex.h"
#include "lesson/forms/board_log_rules.h"
#include "login/login_user_info.h"
#include "nim/loaded_library.h"
#include "nim/nim_chatroom.h"
#include "nim/nim_client.h"
#include "nim/nim_sdk_fixture.h"
#include "nim/nim_sdk_instance.h"
#include "sdk/nim/nim_chatroom_sim.h"
#include "classroom_room_suite.h"

namespace {

#define ROOM_CONTROL(fn) \
  nimtest::LoadedLibraryFunction<decltype(&fn)>("libnim_chatroom.so", #fn)

constexpr int64_t kCourse = 6000000777LL;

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

class ClassroomEntryTest : public ClassroomRoomSuite {
 protected:
  void SetUp() override {
    ClassroomRoomSuite::SetUp();
    EnterInfoGiven();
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
  // The lesson's own log opens with the machine it was written on.
  const QDir logs(QString::fromStdWString(GetAppDataFolder() + L"class_online_log/"));
  const QString prefix = QString::number(kCourse) + QStringLiteral("_Own_");
  const QString system = QString::fromStdString(GetSystemDescription());
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        for (const QFileInfo& file : logs.entryInfoList({prefix + "*_banke_*.log"}, QDir::Files)) {
          QFile log(file.filePath());
          if (log.open(QIODevice::ReadOnly) && QString::fromUtf8(log.read(1 << 20)).contains(system))
            return true;
        }
        return false;
      },
      20000));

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
        const QStringList texts = VisibleLabelTexts();
        return texts.contains(ClassRoomWindow::EnterTokenFailureText(403) + ":403") &&
               texts.contains(QStringLiteral("确定要离开教室吗？"));
      },
      20000))
      << VisibleLabelTexts().join("|").toStdString();
  EXPECT_FALSE(EnterInfoGiven().isObject());
}

// The window that enters a lesson already under way rebuilds its board from the room's
// channel record before the teacher goes on; the class button then starts the lesson.
TEST_F(ClassroomEntryTest, RunningLessonIsRebuiltFromTheChannelRecordAndThenStarted) {
  const std::string room = "class_" + std::to_string(kCourse);
  SocketStudent student(Service().SocketHost(), room, "88");
  ASSERT_TRUE(student.WaitConnected());
  student.SendFrames({{40, {CommandArg::Int(2)}},
                      {46, {CommandArg::Int(0), CommandArg::Int(-1), CommandArg::Int(-1),
                            CommandArg::Int(3), CommandArg::Int(3)}}});
  student.SendFrames({{51, {CommandArg::Int(1), CommandArg::Int(-1), CommandArg::Int(-1),
                            CommandArg::Int(15), CommandArg::Int(15)}}});

  ClassRoomWindow* window = EnterAndRebuild(kCourse, student, room);
  ASSERT_NE(window, nullptr);
  auto* board = window->findChild<ClassOnlineGoBoardFormEx*>();
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(board->GoStoneColourAt(3, 3), 0);
  EXPECT_EQ(board->GoStoneColourAt(15, 15), 1);

  // The class button: both start requests, then the start commands reach the students.
  auto* start = window->findChild<QAbstractButton*>("btn_startclassroom");
  ASSERT_NE(start, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return start->isEnabled() && start->isVisible(); }, 10000));
  QTest::mouseClick(start, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->IsCourseStarted(); }, 20000));
  const Json::Value rooms = FetchJson("/__test/classroom");
  const std::string events = Json::FastWriter().write(rooms);
  EXPECT_NE(events.find("start_im"), std::string::npos) << events;
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        const std::vector<int> codes = student.ReceivedCodes();
        return std::find(codes.begin(), codes.end(), 7) != codes.end() &&
               std::find(codes.begin(), codes.end(), 13) != codes.end();
      },
      20000));
}

// A start the service refuses gives the class button back with the service's word; the
// next press starts the lesson.
TEST_F(ClassroomEntryTest, ARefusedStartGivesTheClassButtonBackWithTheServicesMessage) {
  const std::string room = "class_" + std::to_string(kCourse);
  SocketStudent student(Service().SocketHost(), room, "88");
  ASSERT_TRUE(student.WaitConnected());
  ClassRoomWindow* window = EnterAndRebuild(kCourse, student, room);
  ASSERT_NE(window, nullptr);
  auto* start = window->findChild<QAbstractButton*>("btn_startclassroom");
  ASSERT_NE(start, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return start->isEnabled() && start->isVisible(); }, 10000));

  // "该课程暂不能开课" (the service's own message).
  ASSERT_EQ(Service()
                .Fetch("POST", "/__test/classroom?action=config&startCode=30010&startMsg="
                               "%E8%AF%A5%E8%AF%BE%E7%A8%8B%E6%9A%82%E4%B8%8D%E8%83%BD%E5%BC%80%E8%AF%BE")
                .status,
            200);
  QTest::mouseClick(start, Qt::LeftButton);
  EXPECT_FALSE(start->isEnabled());
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return VisibleLabelTexts().contains(QStringLiteral("该课程暂不能开课")) && start->isEnabled(); },
      20000))
      << VisibleLabelTexts().join("|").toStdString();
  EXPECT_FALSE(window->IsCourseStarted());
  EXPECT_EQ(start->objectName(), QStringLiteral("btn_startclassroom"));
  const std::string refused = Json::FastWriter().write(FetchJson("/__test/classroom"));
  EXPECT_NE(refused.find("start refused"), std::string::npos) << refused;
  EXPECT_EQ(refused.find("start_im"), std::string::npos) << refused;

  // The service takes the start again: the same button starts the lesson.
  ASSERT_EQ(Service().Fetch("POST", "/__test/classroom?action=config&startCode=0").status, 200);
  QTest::mouseClick(start, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->IsCourseStarted(); }, 20000));
}

TEST(ClassroomEntryTextTest, FailureTextsFillTheCodeThroughArg) {
  EXPECT_TRUE(ClassRoomWindow::EnterTokenFailureText(500).contains("500"));
  // A translation holding a printf directive is never used as a format.
  EXPECT_FALSE(ClassRoomWindow::EnterTokenFailureText(403).contains("%"));
}

}  // namespace
