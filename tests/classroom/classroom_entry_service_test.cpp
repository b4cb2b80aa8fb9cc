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
#include <ostream>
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
#include "classroom/panels/class_student_item_form_ex.h"
#include "classroom/panels/classroom_bottom_bar_form_ex.h"
#include "command/chess_command_manager.h"
#include "command/lesson_command_frame.h"
#include "common/app_data_folder.h"
#include "game/class_online_go_board_form_ex.h"
#include "lesson/class_online_agora_out_toast.h"
#include "lesson/forms/board_log_rules.h"
#include "lesson/forms/class_online_tool_bar_form_ex.h"
#include "login/login_user_info.h"
#include "nim/loaded_library.h"
#include "nim/nim_chatroom.h"
#include "nim/nim_client.h"
#include "nim/nim_sdk_fixture.h"
#include "nim/nim_sdk_instance.h"
#include "sdk/nim/nim_chatroom_sim.h"
#include "classroom_room_suite.h"
#include "classroom_window_access.h"
#include "room_control.h"

namespace {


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
  ClickWhereShown(start);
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
  ClickWhereShown(start);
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
  ClickWhereShown(start);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->IsCourseStarted(); }, 20000));
}

// ---- a manual whose host fails ----

class ClassroomManualLoadTest : public ClassroomEntryTest {
 protected:
  // The lesson under way on 19 lines (a black stone at 3-3, a white one at 15-15), entered
  // by the teacher with the student 88 on the socket and started with the class button (the
  // tool bar is veiled until then).
  static ClassRoomWindow* EnterAGoLesson(SocketStudent& student, const std::string& room) {
    if (!student.WaitConnected()) return nullptr;
    student.SendFrames({{40, {CommandArg::Int(2)}},
                        {46, {CommandArg::Int(0), CommandArg::Int(-1), CommandArg::Int(-1),
                              CommandArg::Int(3), CommandArg::Int(3)}},
                        {46, {CommandArg::Int(1), CommandArg::Int(-1), CommandArg::Int(-1),
                              CommandArg::Int(15), CommandArg::Int(15)}}});
    ClassRoomWindow* window = EnterAndRebuild(kCourse, student, room);
    auto* start = window ? window->findChild<QAbstractButton*>("btn_startclassroom") : nullptr;
    if (!start || !QTest::qWaitFor([&] { return start->isEnabled() && start->isVisible(); }, 10000))
      return nullptr;
    ClickWhereShown(start);
    if (::testing::Test::HasFatalFailure()) return nullptr;
    // The start's commands (7 and 13) reach the student and come back to him before
    // anything else is clicked: they go out only once the service took the start.
    CommandManager* commands = CommandManager::GetInstance();
    return QTest::qWaitFor(
               [&] {
                 const std::vector<int> codes = student.ReceivedCodes();
                 return window->IsCourseStarted() && std::count(codes.begin(), codes.end(), 7) > 0 &&
                        std::count(codes.begin(), codes.end(), 13) > 0 && commands->GetPendingSend().empty() &&
                        commands->UnechoedCount() == 0;
               },
               20000)
               ? window
               : nullptr;
  }
  // The teacher loads the manual at `url` with the tool bar's load button (the library's
  // dialog, which start-up installs, stood in for by one that confirms it at once).
  static ::testing::AssertionResult LoadManual(ClassRoomWindow* window, const std::string& url) {
    auto* load = window->findChild<QAbstractButton*>("btn_loadchess");
    if (!load || !QTest::qWaitFor([&] { return load->isVisible() && load->isEnabled(); }, 10000))
      return ::testing::AssertionFailure() << "no load button to click";
    SetManualLoadDialogOpener([url](bool, ManualLoadedCallback done, QWidget*) {
      done(L"星位定式", url, 0, 1, 1);
    });
    ClickWhereShown(load);
    SetManualLoadDialogOpener(nullptr);
    if (::testing::Test::HasFatalFailure()) return ::testing::AssertionFailure() << "the load button not clicked";
    if (!ClassRoomWindowTestAccess::Of(window)->manualImportMask->isVisible())
      return ::testing::AssertionFailure() << "the load did not start";
    return ::testing::AssertionSuccess();
  }
  // A board as the teacher sees it: the colour of every point, -1 empty.
  static std::vector<int> PointsOf(ClassOnlineGoBoardFormEx* board) {
    std::vector<int> points;
    for (int column = 0; column < 19; ++column)
      for (int row = 0; row < 19; ++row) points.push_back(board->GoStoneColourAt(column, row));
    return points;
  }
};

// The host of a manual refuses it (HTTP 500): the wait over the board ends at once, long
// before the load's own time runs out, with "导入棋谱失败", and the board, its kind and the
// lesson's boards stay as they were; the room's messages go on. Loaded again once the host
// serves it, the manual comes. (The failure was never told to the window: "正在导入棋谱数据..."
// stayed over the board for the whole 60 s of its countdown.)
TEST_F(ClassroomManualLoadTest, AManualWhoseHostFailsEndsTheWaitAtOnceAndLoadsWhenTriedAgain) {
  const std::string room = "class_" + std::to_string(kCourse);
  SocketStudent student(Service().SocketHost(), room, "88");
  ClassRoomWindow* window = EnterAGoLesson(student, room);
  ASSERT_NE(window, nullptr);
  ClassRoomWindowTestAccess* access = ClassRoomWindowTestAccess::Of(window);
  ClassOnlineGoBoardFormEx* board = access->goBoard;
  ASSERT_NE(board, nullptr);
  ASSERT_EQ(board->GoStoneColourAt(15, 15), 1);
  ChessCommandManager* log = ChessCommandManager::GetInstance();
  const std::vector<int> points = PointsOf(board);
  const int kind = log->GetCurrentKind();
  const int boards = log->GetBoardCount();
  ASSERT_NE(log->FindBoard(kind), nullptr);
  const size_t commands = log->FindBoard(kind)->cmds.size();

  const std::string path = "/files/manual/hoshi.gz";
  SetFault(path, "server_error");
  ASSERT_TRUE(LoadManual(window, Service().BaseUrl() + path));
  EXPECT_TRUE(VisibleLabelTexts().contains(QStringLiteral("正在导入棋谱数据...")));
  // What ends the wait is the host's refusal: the load's own bound (its 60 s countdown, for
  // a host that never answers) is never reached. The wait leaves that countdown 10 s, so
  // that a loaded machine, slow to carry the refusal, does not fail the test.
  const int bound = 50 * 1000;
  ASSERT_TRUE(QTest::qWaitFor([&] { return !access->manualImportMask->isVisible(); }, bound))
      << VisibleLabelTexts().join("|").toStdString();
  const Json::Value asked = RequestsAt(path);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0]["status"].asInt(), 500);
  EXPECT_FALSE(access->importToast->isVisible());
  EXPECT_TRUE(VisibleLabelTexts().contains(QStringLiteral("导入棋谱失败")));
  EXPECT_FALSE(VisibleLabelTexts().contains(QStringLiteral("正在导入棋谱数据...")));
  EXPECT_EQ(PointsOf(board), points);
  EXPECT_EQ(log->GetCurrentKind(), kind);
  EXPECT_EQ(log->GetBoardCount(), boards);
  ASSERT_NE(log->FindBoard(kind), nullptr);
  EXPECT_EQ(log->FindBoard(kind)->cmds.size(), commands);
  EXPECT_FALSE(CommandManager::GetInstance()->IsHoldingIncoming());

  // The host serves it again: the same load brings the manual's board.
  SetFault(path, "none");
  ASSERT_TRUE(LoadManual(window, Service().BaseUrl() + path));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !access->manualImportMask->isVisible(); }, 20000));
  EXPECT_TRUE(VisibleLabelTexts().contains(QStringLiteral("成功导入棋谱数据！")));
  EXPECT_FALSE(VisibleLabelTexts().contains(QStringLiteral("导入棋谱失败")));
  EXPECT_EQ(board->GoStoneColourAt(15, 3), 0) << "the manual's first stone";
  EXPECT_EQ(board->GoStoneColourAt(13, 2), 1);
  EXPECT_EQ(board->GoStoneColourAt(3, 3), -1) << "the board before it went to the history";
  EXPECT_EQ(log->GetBoardCount(), boards + 1);
}

// ---- a raised hand, whenever it comes ----

// When the student raises her hand, against the teacher's entry.
enum class HandRaised {
  kBeforeHisEntry,       // in the record before his window was in the room: replayed
  kWhileHisLessonComes,  // heard while his first sync holds what it hears
  kAfterHisEntry,        // heard live
};

void PrintTo(HandRaised when, std::ostream* out) {
  *out << (when == HandRaised::kBeforeHisEntry        ? "before his entry"
           : when == HandRaised::kWhileHisLessonComes ? "while his lesson comes down"
                                                      : "after his entry");
}

class ClassroomHandTest : public ClassroomEntryTest,
                          public ::testing::WithParamInterface<HandRaised> {
 protected:
  static constexpr char kAccount[] = "stu88";
  // The student 小红 enters the room's chat room (as her own client announces it), with
  // the user id she speaks under on the socket.
  static bool EntersTheChatRoom(int64_t roomId) {
    Json::Value ext(Json::objectValue);
    ext["nickName"] = "小红";
    ext["portraitUrl"] = "";
    ext["userId"] = "88";
    Json::Value data(Json::objectValue);
    data["target"].append(kAccount);
    data["operator"] = kAccount;
    Json::Value attach(Json::objectValue);
    attach["id"] = 301;  // member entered
    attach["data"] = data;
    Json::Value message(Json::objectValue);
    message["room_id"] = static_cast<Json::Int64>(roomId);
    message["from_id"] = kAccount;
    message["from_nick"] = "小红";
    message["from_ext"] = nim::JsonToCompactString(ext);
    message["from_client_type"] = 1;
    message["time"] = static_cast<Json::Int64>(1700000000000);
    message["msg_type"] = 5;
    message["msg_attach"] = nim::JsonToCompactString(attach);
    message["client_msg_id"] = "stu88-entered";
    return ROOM_CONTROL(nim_chatroom_sim_inject)("nim_chatroom_reg_receive_msg_cb", roomId, 0, 0,
                                                 nim::JsonToCompactString(message).c_str()) &&
           QTest::qWaitFor(
               [] { return ChatRoomModule::GetInstance()->GetMember(kAccount).userId == 88; },
               20000);
  }
  static void RaisesHerHand(SocketStudent& student) {
    student.SendFrames({{62, {CommandArg::Text(kAccount), CommandArg::Int(1)}}});
  }
  static int RecordsAction(const std::string& action, const std::string& room) {
    Json::Value out;
    Json::Reader().parse(
        Service().Fetch("POST", "/__test/socket?action=" + action + "&room=" + room).body, out);
    return out["affected"].asInt();
  }
  // Her tile in the bottom bar, as the teacher sees it.
  static ClassStudentItemFormEx* HerTile(ClassRoomWindow* window) {
    auto* bar = window->findChild<ClassroomBottomBarFormEx*>();
    for (int i = 0; bar && i < bar->TileCount(); ++i) {
      ClassStudentItemFormEx* tile = bar->TileAt(i);
      if (tile && tile->isVisible() && tile->GetAccount() == kAccount) return tile;
    }
    return nullptr;
  }
  void TearDown() override {
    RecordsAction("releaserecords", "");
    ClassroomEntryTest::TearDown();
  }
};

constexpr char ClassroomHandTest::kAccount[];

// A student's hand shows on her tile whether she raised it before the teacher entered (the
// record's replay puts it there), while his window was still taking in the lesson, or
// after: the replay and the live path agree. (Heard while the first sync held it, the
// hand was taken after the rebuild but before the room counted as entered, recorded for a
// replay already over, and lost.)
TEST_P(ClassroomHandTest, HerRaisedHandShowsOnHerTile) {
  const HandRaised when = GetParam();
  const std::string room = "class_" + std::to_string(kCourse);
  SocketStudent student(Service().SocketHost(), room, "88");
  ASSERT_TRUE(student.WaitConnected());
  if (when == HandRaised::kBeforeHisEntry) {
    RaisesHerHand(student);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !student.ReceivedCodes().empty(); }, 20000));
  }
  if (when == HandRaised::kWhileHisLessonComes) RecordsAction("holdrecords", room);
  ClassroomManager::GetInstance()->EnterRoom(kCourse);
  ASSERT_TRUE(QTest::qWaitFor([] { return FindClassRoomWindow() != nullptr; }, 20000));
  auto* window = qobject_cast<ClassRoomWindow*>(FindClassRoomWindow());
  ASSERT_NE(window, nullptr);
  ClassRoomWindowTestAccess* access = ClassRoomWindowTestAccess::Of(window);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->Info().roomId != 0; }, 20000));
  ASSERT_TRUE(EntersTheChatRoom(window->Info().roomId));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const Json::Value members = FetchJson("/__test/socket");
        return members.isObject() && members[room].isArray() && members[room].size() == 2;
      },
      20000));
  student.SendText("{\"type\":1,\"userId\":\"88\",\"msg\":\"hello\"}");
  if (when == HandRaised::kWhileHisLessonComes) {
    // The record is asked for (its answer held): what the window hears now, it holds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return RecordsAction("heldrecords", room) >= 1; }, 20000));
    const size_t held = access->sync.HeldCount();
    RaisesHerHand(student);
    ASSERT_TRUE(QTest::qWaitFor([&] { return access->sync.HeldCount() > held; }, 20000));
    EXPECT_TRUE(window->IsSyncing());
    RecordsAction("releaserecords", room);
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->IsSyncing(); }, 30000));
  if (when == HandRaised::kAfterHisEntry) RaisesHerHand(student);

  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        ClassStudentItemFormEx* tile = HerTile(window);
        return tile && tile->state() == ClassStudentItemFormEx::kHandRaised &&
               tile->badge()->isVisible();
      },
      20000))
      << "hand " << ChatRoomModule::GetInstance()->GetMember(kAccount).isHandsUp << " online "
      << ChatRoomModule::GetInstance()->GetMember(kAccount).isOnline;
  EXPECT_TRUE(ChatRoomModule::GetInstance()->GetMember(kAccount).isHandsUp);
  EXPECT_TRUE(access->PendingSeatRecords().empty()) << "nothing waits for a replay";
}

INSTANTIATE_TEST_SUITE_P(Timings, ClassroomHandTest,
                         ::testing::Values(HandRaised::kBeforeHisEntry,
                                           HandRaised::kWhileHisLessonComes,
                                           HandRaised::kAfterHisEntry));

TEST(ClassroomEntryTextTest, FailureTextsFillTheCodeThroughArg) {
  EXPECT_TRUE(ClassRoomWindow::EnterTokenFailureText(500).contains("500"));
  // A translation holding a printf directive is never used as a format.
  EXPECT_FALSE(ClassRoomWindow::EnterTokenFailureText(403).contains("%"));
}

}  // namespace
