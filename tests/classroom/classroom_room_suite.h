#pragma once

// For tests that enter a classroom as the program does: the local service double, the
// task threads and the stand-in IM libraries, started once per test binary (on the clock
// installed before, when a suite installs one); per test the signed-in teacher "tea1s"
// pointed at the double and, after it, the open classroom window closed and the lesson's
// channels released.
#include <gtest/gtest.h>

#include <QApplication>
#include <QStringList>
#include <QTest>
#include <QWebSocket>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "agora/agora_device_manager.h"
#include "api/api_settings.h"
#include "app/command_store_setup.h"
#include "base/base_thread_manager.h"
#include "channel/lesson_channel_holder.h"
#include "channel/ws_service.h"
#include "base/encoding_util.h"
#include "classroom/lesson_traffic.h"
#include "command/lesson_command_frame.h"
#include "classroom/classroom_manager.h"
#include "classroom/classroom_window.h"
#include "classroom/model/chat_room_module.h"
#include "command/chess_command_manager.h"
#include "common/global_setting.h"
#include "lesson/forms/board_log_rules.h"
#include "login/login_user_info.h"
#include "nim/nim_chatroom.h"
#include "nim/nim_client.h"
#include "nim/nim_http.h"
#include "nim/nim_sdk_instance.h"
#include "support/service_suite.h"
#include "classroom_windows.h"

// A student of the room on the lesson socket, as the service sees one: what it sends is
// relayed to the room and kept in the room's channel record.
class SocketStudent {
 public:
  SocketStudent(const std::string& host, const std::string& room, const std::string& user) {
    QObject::connect(&socket_, &QWebSocket::textMessageReceived,
                     [this](const QString& text) { received_.push_back(text.toStdString()); });
    // The test's own peer on loopback: the double's certificate is not checked here.
    QObject::connect(&socket_, &QWebSocket::sslErrors,
                     [this](const QList<QSslError>&) { socket_.ignoreSslErrors(); });
    socket_.open(QUrl(QString::fromStdString("wss://" + host + "/tablet/socket/channel/" + room +
                                             "/" + user)));
  }
  bool WaitConnected() {
    return QTest::qWaitFor([this] { return socket_.state() == QAbstractSocket::ConnectedState; },
                           20000);
  }
  // As it stands: QString::fromUtf8 would drop a leading byte order mark.
  void SendText(const std::string& text) {
    const std::string bom = "\xEF\xBB\xBF";
    if (text.compare(0, bom.size(), bom) == 0)
      socket_.sendTextMessage(QString(QChar(0xFEFF)) +
                              QString::fromUtf8(text.data() + bom.size(), int(text.size() - bom.size())));
    else
      socket_.sendTextMessage(QString::fromUtf8(text.data(), int(text.size())));
  }
  void SendFrames(const std::vector<std::pair<int, CommandArgList>>& commands) {
    const std::string base64 = lesson_traffic::Payload(commands);
    socket_.sendTextMessage(QString::fromStdString("{\"type\":0,\"userId\":\"88\",\"msg\":\"" +
                                                   base64 + "\"}"));
  }
  // What it heard so far, in the room's order.
  const std::vector<std::string>& Heard() const { return received_; }
  // The codes of the lesson commands received so far, in order.
  std::vector<int> ReceivedCodes() const {
    std::vector<int> codes;
    for (const std::string& text : received_) {
      Json::Value message = nim::StringToJsonValue(text);
      std::string frames;
      if (!Base64Decode(message["msg"].asString(), &frames)) continue;
      LessonCommandList commands;
      if (!ParseFrameBytes(frames, &commands)) continue;
      for (const LessonCommand& c : commands) codes.push_back(c.code);
    }
    return codes;
  }

 private:
  QWebSocket socket_;
  std::vector<std::string> received_;
};

class ClassroomRoomSuite : public testenv::ServiceDoubleSuite {
 protected:
  static constexpr int64_t kTeacherId = 4294967297LL;

  static void SetUpTestSuite() {
    ServiceDoubleSuite::SetUpTestSuite();
    BaseThreadManager::GetInstance().StartThreads();
    NimClientConfig config;
    config.database_encrypt_key_ = "0123456789abcdefghijklmnopq";
    ASSERT_TRUE(NimClient::Init("app-key", "Kalmorvend_tea", "", config));
    ASSERT_TRUE(NimChatRoom::Init(""));
    ChatRoomModule::GetInstance();
    // As start-up does, in its order: the lesson command version is written before the
    // command store reads it, and the store sends as the signed-in teacher, so that the
    // room's echo of his own messages is known as his.
    SetGlobalSettingValue(GetGlobalSetting(), kSettingCmdVersion, "14");
    InstallCommandStoreServices();
    // As start-up does: the board log takes the lesson's board commands.
    InstallBoardLogRules();
    ChessCommandManager::InstallAsBoardLog();
    AgoraDeviceManager::GetInstance()->SetAppId("0123456789abcdef0123456789abcdef");
  }
  static void TearDownTestSuite() {
    AgoraDeviceManager::GetInstance()->ReleaseEngine();
    // As the program's exit does, while the task threads still run: a download still
    // under way (a room's channel record asked for just before its window closed) ends
    // here, and not on the tools' thread while the process tears the TLS library down.
    UnloadNimHttpTools();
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
  }
  // Enters the course's room with `student` on its socket and waits for the window's first
  // rebuild: the teacher's channel counts as joined with the first message it hears, here a
  // student's message that is no lesson command (nor part of the record).
  static ClassRoomWindow* EnterAndRebuild(int64_t course, SocketStudent& student,
                                          const std::string& room) {
    ClassroomManager::GetInstance()->EnterRoom(course);
    if (!QTest::qWaitFor([] { return FindClassRoomWindow() != nullptr; }, 20000)) return nullptr;
    auto* window = qobject_cast<ClassRoomWindow*>(FindClassRoomWindow());
    if (!window || !QTest::qWaitFor(
                       [&] {
                         const Json::Value members = FetchJson("/__test/socket");
                         return members.isObject() && members[room].isArray() &&
                                members[room].size() == 2;
                       },
                       20000))
      return nullptr;
    student.SendText("{\"type\":1,\"userId\":\"88\",\"msg\":\"hello\"}");
    if (!QTest::qWaitFor([&] { return !window->IsSyncing(); }, 30000)) return nullptr;
    KeepTheBoardIfAsked();
    return window;
  }

  void TearDown() override {
    CloseClassroomWindows();
    ChatRoomModule::GetInstance()->ClearMembers();
    LessonChannelHolder::GetInstance()->ReleaseDataChannel();
    LessonChannelHolder::GetInstance()->ReleaseChatChannel();
    WsService::GetInstance()->Stop();
  }
};
