#pragma once

// The classroom window through cuts of the teacher's lesson socket, for the test files
// that drive it over the local service double: the hand-moved clock of the task threads,
// the room entered and started as the teacher does, the cut and the return, the student
// on the socket and the seat panel's clicks. Each test file has its own copy (an unnamed
// namespace), as each is a binary of its own.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QPushButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <functional>
#include <map>
#include <ostream>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "agora/agora_device_manager.h"
#include "api/api_settings.h"
#include "api/file_fetcher.h"
#include "base/base_thread_manager.h"
#include "base/time.h"
#include "base/utf_util.h"
#include "channel/lesson_channel_holder.h"
#include "channel/own_data_channel.h"
#include "channel/ws_service.h"
#include "classroom/classroom_manager.h"
#include "classroom/classroom_window.h"
#include "classroom/model/chat_room_module.h"
#include "classroom/panels/class_student_item_form_ex.h"
#include "classroom/panels/classroom_bottom_bar_form_ex.h"
#include "classroom/panels/classroom_left_basket_form_ex.h"
#include "classroom/panels/classroom_stu_select_form_ex.h"
#include "classroom/panels/classroom_right_bar_form_ex.h"
#include "lesson/class_online_close_services.h"
#include "lesson/forms/class_online_tool_bar_form_ex.h"
#include "lesson/forms/custom_camera_form_ex.h"
#include "command/chess_command_manager.h"
#include "courseware/whiteboard/draw_board.h"
#include "records/ui/create_chess_board_dialog.h"
#include "courseware/whiteboard/paint_widget.h"
#include "command/command_manager.h"
#include "common/app_data_folder.h"
#include "common/global_setting.h"
#include "common/gzip_file.h"
#include "common/json_util.h"
#include "base/encoding_util.h"
#include "command/lesson_command_frame.h"
#include "game/base_mark_form.h"
#include "game/class_online_go_board_form_ex.h"
#include "lesson/forms/board_log_rules.h"
#include "login/login_user_info.h"
#include "nim/nim_client.h"
#include "nim/nim_chatroom.h"
#include "sdk/agora/agora_rtc_sim_control.h"
#include "classroom_room_suite.h"
#include "classroom_window_access.h"
#include "support/test_env.h"
#include "testing/app/msg_box_answer.h"
#include "ui/msg_box.h"
#include "ui/s_toast.h"

namespace {

constexpr int64_t kCourse = 6000000779LL;

// The window's protected state and steps, as the tests look at them.
using FailureWindow = ClassRoomWindowTestAccess;

FailureWindow* OpenWindow() { return FailureWindow::Of(FindClassRoomWindow()); }

using child_ui::AnswerMsgBox;
using child_ui::OpenMsgBox;

class ClassroomFailuresTest : public ClassroomRoomSuite {
 protected:
  static void SetUpTestSuite() {
    clock_ = new nbase::ManualTickClock();
    nbase::TimeTicks::SetClockForTesting(clock_);
    ClassroomRoomSuite::SetUpTestSuite();
  }
  static void TearDownTestSuite() {
    ClassroomRoomSuite::TearDownTestSuite();
    nbase::TimeTicks::SetClockForTesting(nullptr);
    delete clock_;
    clock_ = nullptr;
  }
  // The loss toast's countdown, stepped a second at a time from where it starts: the first
  // tick shows 60, each next one a second less down to 1, and the room stays open.
  ::testing::AssertionResult CountsDownToOne() {
    for (int s = 60; s >= 1; --s) {
      Advance(nbase::TimeDelta::FromSeconds(1));
      if (!QTest::qWaitFor([s] { return VisibleLabelTexts().contains(QString::number(s) + "s"); }, 5000))
        return ::testing::AssertionFailure() << s << "s not shown: " << VisibleLabelTexts().join("|").toStdString();
    }
    if (ClassRoomWindow::s_classRoomClosing) return ::testing::AssertionFailure() << "the room closes at 1s";
    return ::testing::AssertionSuccess();
  }
  void SetUp() override {
    ClassroomRoomSuite::SetUp();
    // As start-up installs it: the main window's page shown is refreshed after a lesson.
    ClassOnlineCloseServices services;
    services.refresh_current_page = [this] { ++pageRefreshes_; };
    SetClassOnlineCloseServices(std::move(services));
  }
  void TearDown() override {
    CommandManager::GetInstance()->StopReconnectCountdown();
    ClassroomRoomSuite::TearDown();
    SetClassOnlineCloseServices(ClassOnlineCloseServices());
  }

  // Moves the clock of the task threads and waits until each ran what fell due by then;
  // then the UI thread takes what they queued.
  static void Advance(nbase::TimeDelta delta) {
    std::vector<std::shared_ptr<std::atomic<bool>>> ran;
    for (int thread : {kThreadApi, kThreadHeartbeat, kThreadUiHelper, kThreadMoreTaskHelper}) {
      auto flag = std::make_shared<std::atomic<bool>>(false);
      ASSERT_TRUE(PostDelayedTask(thread, [flag] { *flag = true; }, delta));
      ran.push_back(flag);
    }
    clock_->Advance(delta);
    ASSERT_TRUE(testenv::SpinUntil([&ran] {
      for (const auto& flag : ran)
        if (!*flag) return false;
      return true;
    }));
    QCoreApplication::sendPostedEvents();
  }
  // Waits for `done`, letting the clock move a tenth of a second at a time (what the
  // entry posts with a delay comes due), at most `limit` of clock time.
  static bool AdvanceUntil(const std::function<bool()>& done, nbase::TimeDelta limit) {
    for (int64_t spent = 0; spent <= limit.InMilliseconds(); spent += 100) {
      if (QTest::qWaitFor(done, 200)) return true;
      Advance(nbase::TimeDelta::FromMilliseconds(100));
    }
    return done();
  }
  // Lessons that come to an end: the number of "leave" events of the room at the service.
  int LeaveEvents() {
    const Json::Value rooms = FetchJson("/__test/classroom");
    const std::string text = Json::FastWriter().write(rooms);
    int count = 0;
    for (size_t at = text.find("\"leave\""); at != std::string::npos; at = text.find("\"leave\"", at + 1))
      ++count;
    return count;
  }

  // Enters the room as the entry does, waits for the first sync, and starts the lesson
  // with the class button.
  FailureWindow* EnterAndStart(SocketStudent** peer) {
    FailureWindow* window = EnterAndSync(peer);
    if (!window) return nullptr;
    auto* start = window->findChild<QAbstractButton*>("btn_startclassroom");
    EXPECT_NE(start, nullptr);
    if (!start) return nullptr;
    EXPECT_TRUE(QTest::qWaitFor([&] { return start->isEnabled() && start->isVisible(); }, 10000));
    ClickWhereShown(start);
    if (HasFatalFailure()) return nullptr;
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->IsCourseStarted(); }, 20000));
    return window;
  }
  // Enters the room as the entry does, with the student 88 on the socket, and waits for
  // the first sync; the lesson is not started.
  FailureWindow* EnterAndSync(SocketStudent** peer) {
    ClassroomManager::GetInstance()->EnterRoom(kCourse);
    EXPECT_TRUE(AdvanceUntil([] { return FindClassRoomWindow() != nullptr; },
                             nbase::TimeDelta::FromSeconds(20)));
    FailureWindow* window = OpenWindow();
    if (!window) return nullptr;
    const std::string room = window->Info().dataChannelName;
    *peer = new SocketStudent(Service().SocketHost(), room, "88");
    EXPECT_TRUE((*peer)->WaitConnected());
    EXPECT_TRUE(AdvanceUntil(
        [&] {
          const Json::Value members = FetchJson("/__test/socket");
          return members.isObject() && members[room].isArray() && members[room].size() == 2;
        },
        nbase::TimeDelta::FromSeconds(20)));
    // The teacher's channel counts as joined with the first message it hears: a student's
    // message that is no lesson command.
    (*peer)->SendText("{\"type\":1,\"userId\":\"88\",\"msg\":\"hello\"}");
    EXPECT_TRUE(AdvanceUntil([&] { return !window->IsSyncing(); }, nbase::TimeDelta::FromSeconds(20)));
    KeepTheBoardIfAsked();
    return window;
  }
  static nbase::ManualTickClock* clock_;
  int pageRefreshes_ = 0;
};

nbase::ManualTickClock* ClassroomFailuresTest::clock_ = nullptr;

const CommandArg I(int v) { return CommandArg::Int(v); }

std::string Lesson(const std::string& userId, const std::string& msg) {
  return "{\"type\":0,\"userId\":\"" + userId + "\",\"msg\":\"" + msg + "\"}";
}
std::string Student(const std::vector<std::pair<int, CommandArgList>>& commands) {
  return Lesson("88", lesson_traffic::Payload(commands));
}
const std::pair<int, CommandArgList> kClear = {59, {I(2)}};
// A message under `userId` that the gate takes from anyone and that changes nothing (his
// client's state, `tag` making its bytes its own): a flood of it takes its room in a hold,
// where heartbeats take none.
std::string FillerUnder(const std::string& userId, const std::string& tag) {
  return Lesson(userId, lesson_traffic::Payload({{68, {I(1), CommandArg::Text(tag)}}}));
}
const std::string kHarmless = lesson_traffic::Payload({{68, {I(1)}}});

inline std::vector<std::string> Repeated(const std::vector<std::string>& head, const std::string& text,
                                  size_t count) {
  std::vector<std::string> texts = head;
  texts.insert(texts.end(), count, text);
  return texts;
}

class ClassroomCutTest : public ClassroomFailuresTest {
 protected:
  static std::string Room() { return "class_" + std::to_string(kCourse); }
  static bool TeacherOnSocket() {
    const Json::Value members = FetchJson("/__test/socket")[Room()];
    if (!members.isArray()) return false;
    for (const Json::Value& member : members)
      if (member.asString() == std::to_string(kTeacherId)) return true;
    return false;
  }
  static ClassOnlineGoBoardFormEx* Board(ClassRoomWindow* window) {
    return window->findChild<ClassOnlineGoBoardFormEx*>();
  }
  // What the log of the board shown holds, in order.
  static std::vector<ChessCmdInfo> BoardLogged() {
    ChessCmdInfoVector current;
    ChessCommandManager::GetInstance()->PrependCurrentBoardCommands(&current);
    return current.cmds;
  }
  // The moves the log of the board shown holds, in order: their points.
  static std::vector<std::pair<int, int>> MovesLogged() {
    std::vector<std::pair<int, int>> moves;
    for (const ChessCmdInfo& c : BoardLogged())
      if (c.code == 46 || c.code == 51) moves.push_back({c.param5, c.param6});
    return moves;
  }
  // How many clears the log of the board shown holds.
  static int ClearsLogged() {
    const std::vector<ChessCmdInfo> logged = BoardLogged();
    return static_cast<int>(
        std::count_if(logged.begin(), logged.end(), [](const ChessCmdInfo& c) { return c.code == 59; }));
  }
  // How many moves the log of the board shown holds at (x, y).
  static int StonesLoggedAt(int x, int y) {
    const std::vector<std::pair<int, int>> moves = MovesLogged();
    return static_cast<int>(std::count(moves.begin(), moves.end(), std::make_pair(x, y)));
  }
  void Socket(const std::string& action) {
    ASSERT_EQ(Service()
                  .Fetch("POST", "/__test/socket?action=" + action + "&room=" + Room() +
                                     "&user=" + std::to_string(kTeacherId))
                  .status,
              200);
  }

  // The room's lesson so far (a 19x19 board in `mode`, 1 a duel between the seats, with the
  // teacher's black stone at 3-3, then `more`), as an earlier session of the teacher left it
  // in the record before his window connects; the student hears it.
  static void TheLessonSoFar(SocketStudent* peer, int mode,
                             const std::vector<std::pair<int, CommandArgList>>& more = {}) {
    EXPECT_TRUE(peer->WaitConnected());
    std::vector<std::pair<int, CommandArgList>> lesson = {
        {40, {I(2)}},
        {67, {I(2), CommandArg::Text("第1局"), I(mode),
              CommandArg::Text("{\"layout\":0,\"layoutIndex\":-1,\"order\":0,\"role\":2}")}},
        {46, {I(0), I(-1), I(-1), I(3), I(3)}}};
    lesson.insert(lesson.end(), more.begin(), more.end());
    const size_t heard = peer->ReceivedCodes().size();
    peer->SendText(Lesson(std::to_string(kTeacherId), lesson_traffic::Payload(lesson)));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return peer->ReceivedCodes().size() >= heard + lesson.size(); }, 20000));
  }
  // The lesson so far (see TheLessonSoFar) is in the record; then the teacher enters, the
  // first sync ends and the lesson starts with the class button.
  ClassRoomWindow* EnterTheLesson(SocketStudent* peer, int mode = 0,
                                  const std::vector<std::pair<int, CommandArgList>>& more = {}) {
    ClassRoomWindow* window = EnterBeforeTheStart(peer, mode, more);
    return window && StartTheLesson(peer, window) ? window : nullptr;
  }
  // As EnterTheLesson, the lesson not started yet.
  ClassRoomWindow* EnterBeforeTheStart(SocketStudent* peer, int mode = 0,
                                       const std::vector<std::pair<int, CommandArgList>>& more = {}) {
    TheLessonSoFar(peer, mode, more);
    ClassroomManager::GetInstance()->EnterRoom(kCourse);
    EXPECT_TRUE(AdvanceUntil([] { return FindClassRoomWindow() != nullptr; },
                             nbase::TimeDelta::FromSeconds(20)));
    auto* window = qobject_cast<ClassRoomWindow*>(FindClassRoomWindow());
    if (!window) return nullptr;
    EXPECT_TRUE(AdvanceUntil(TeacherOnSocket, nbase::TimeDelta::FromSeconds(20)));
    peer->SendText("{\"type\":1,\"userId\":\"88\",\"msg\":\"hello\"}");
    EXPECT_TRUE(AdvanceUntil([&] { return !window->IsSyncing(); }, nbase::TimeDelta::FromSeconds(20)));
    KeepTheBoardIfAsked();
    return window->IsSyncing() ? nullptr : window;
  }
  // The lesson so far, as an earlier session of the teacher's left it, seats the student 88 on
  // the bottom seat (black); the teacher enters while the service holds the record's
  // download. The window, once it is open.
  FailureWindow* EnterWhileTheRecordIsHeld(SocketStudent* peer) {
    TheLessonSoFar(peer, 0,
                   {{64, {CommandArg::Text("stu88"), I(1), I(1), CommandArg::Text("学生"),
                          CommandArg::Text("")}}});
    RecordsAction("holdrecords");
    ClassroomManager::GetInstance()->EnterRoom(kCourse);
    EXPECT_TRUE(AdvanceUntil([] { return FindClassRoomWindow() != nullptr; },
                             nbase::TimeDelta::FromSeconds(20)));
    return OpenWindow();
  }
  // The teacher starts the lesson with the class button; the start's own messages reach
  // the room and come back to him.
  static bool StartTheLesson(SocketStudent* peer, ClassRoomWindow* window) {
    auto* start = window->findChild<QAbstractButton*>("btn_startclassroom");
    EXPECT_NE(start, nullptr);
    if (!start) return false;
    EXPECT_TRUE(QTest::qWaitFor([&] { return start->isEnabled() && start->isVisible(); }, 10000));
    const long starts = Heard(*peer, 7);
    ClickWhereShown(start);
    if (HasFatalFailure()) return false;
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->IsCourseStarted(); }, 20000));
    EXPECT_TRUE(AdvanceUntil([&] { return Heard(*peer, 7) == starts + 1 && OwnAllEchoed(); },
                             nbase::TimeDelta::FromSeconds(10)));
    return window->IsCourseStarted();
  }
  // How many commands of `code` the student heard.
  static long Heard(const SocketStudent& peer, int code) {
    const std::vector<int> codes = peer.ReceivedCodes();
    return static_cast<long>(std::count(codes.begin(), codes.end(), code));
  }
  // The payloads of the messages the student heard that hold a command of `code`, in the
  // order heard.
  static std::vector<std::string> PayloadsWith(const SocketStudent& peer, int code) {
    std::vector<std::string> payloads;
    for (const std::string& text : peer.Heard()) {
      const std::string payload = nim::StringToJsonValue(text)["msg"].asString();
      std::string frames;
      LessonCommandList commands;
      if (!Base64Decode(payload, &frames) || !ParseFrameBytes(frames, &commands)) continue;
      if (std::any_of(commands.begin(), commands.end(),
                      [&](const LessonCommand& command) { return command.code == code; }))
        payloads.push_back(payload);
    }
    return payloads;
  }
  // The payload of the last message the student heard that holds a command of `code`.
  static std::string LastPayloadWith(const SocketStudent& peer, int code) {
    const std::vector<std::string> payloads = PayloadsWith(peer, code);
    return payloads.empty() ? std::string() : payloads.back();
  }
  // Nothing the teacher's window queued waits to be sent or for its echo.
  static bool OwnAllEchoed() {
    CommandManager* commands = CommandManager::GetInstance();
    return commands->GetPendingSend().empty() && commands->UnechoedCount() == 0;
  }

  // An action of the service on the room's channel records ("holdrecords" holds their
  // answers, "heldrecords" counts them, "releaserecords" lets them go); what it affected.
  int RecordsAction(const std::string& action) {
    Json::Value out;
    Json::Reader().parse(
        Service().Fetch("POST", "/__test/socket?action=" + action + "&room=" + Room()).body, out);
    return out["affected"].asInt();
  }
  // The teacher's connection is cut (no close frame) until the loss shows.
  void Cut() {
    Socket("block");
    ASSERT_TRUE(AdvanceUntil(
        [] { return VisibleLabelTexts().contains(QStringLiteral("已断线，正在尝试重新连接...")); },
        nbase::TimeDelta::FromSeconds(20)));
  }
  // The connection may come again and does; the window waits for the room to speak.
  void Back() {
    Socket("unblock");
    ASSERT_TRUE(AdvanceUntil(TeacherOnSocket, nbase::TimeDelta::FromSeconds(30)));
  }
  // The rebuild (or the entry's first sync) over; the teacher answers what it asked.
  void Rebuilt(ClassRoomWindow* window) {
    ASSERT_TRUE(AdvanceUntil([&] { return !window->IsSyncing(); }, nbase::TimeDelta::FromSeconds(30)));
    KeepTheBoardIfAsked();
  }
  // The connection back, the room heard from, the rebuild over.
  void BackAndRebuilt(SocketStudent* peer, ClassRoomWindow* window) {
    Back();
    Hello(peer);
    Rebuilt(window);
  }
  // What must stand after the reconnection just made and again after the next cut's
  // rebuild (a fault of the alignment often shows only at the later one).
  void StandsAtThisRebuildAndTheNext(SocketStudent* peer, ClassRoomWindow* window,
                                     const std::function<void()>& check) {
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round == 0 ? "the reconnection" : "the next cut");
      if (round == 1) {
        Cut();
        BackAndRebuilt(peer, window);
      }
      check();
    }
    EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
  }
  // The connection back after a cut, the room heard from: the sync's mark came back and its
  // record was asked for, which the service holds until "releaserecords".
  void BackWithTheRecordHeld(SocketStudent* peer) {
    RecordsAction("holdrecords");
    Back();
    Hello(peer);
    ASSERT_TRUE(AdvanceUntil([&] { return RecordsAction("heldrecords") == 1; },
                             nbase::TimeDelta::FromSeconds(20)));
  }
  static void Hello(SocketStudent* peer) {
    peer->SendText("{\"type\":1,\"userId\":\"88\",\"msg\":\"hello again\"}");
  }
  static void Send(SocketStudent* peer, const std::vector<std::string>& texts) {
    for (const std::string& text : texts) peer->SendText(text);
  }
  // The student 88 ("stu88") in the room's member list. He sits where the teacher's seat
  // commands put him (Seat88).
  static void Student88() {
    ChatRoomMemberInfo student;
    student.account = "stu88";
    student.userId = 88;
    student.isOnline = true;
    ChatRoomModule::GetInstance()->AddOrReplaceMember(student.account, student, false);
  }
  // His tile in the bottom bar (the student `account`'s), as the teacher sees it: -1 none
  // shown.
  static int TileState(ClassRoomWindow* window, const std::string& account = "stu88") {
    auto* bar = window->findChild<ClassroomBottomBarFormEx*>();
    for (int i = 0; bar && i < bar->TileCount(); ++i) {
      ClassStudentItemFormEx* tile = bar->TileAt(i);
      if (tile && tile->isVisible() && tile->GetAccount() == account) return tile->state();
    }
    return -1;
  }
  // The student 88's hand on the member list, and on his tile where it shows one (a
  // player's shows his seat).
  static void ExpectHand(ClassRoomWindow* window, bool raised) {
    const ChatRoomMemberInfo member = ChatRoomModule::GetInstance()->GetMember("stu88");
    EXPECT_EQ(member.isHandsUp, raised);
    const int shown = member.isPlayer ? ClassStudentItemFormEx::kPlayer
                      : raised        ? ClassStudentItemFormEx::kHandRaised
                                      : ClassStudentItemFormEx::kNormal;
    EXPECT_TRUE(QTest::qWaitFor([&] { return TileState(window) == shown; }, 5000))
        << "his tile: " << TileState(window);
  }
  // A stroke of the student 88's across the board's top, ending at (0.5, y) of the layer.
  static std::string StrokeOf(double y) {
    auto F = [](double v) { return CommandArg::Float(static_cast<float>(v)); };
    return Student({{25, {F(0.1), F(y)}}, {26, {F(0.3), F(y)}}, {27, {F(0.5), F(y)}}});
  }
  // Whether his board shows a stroke ending at (0.5, y), as the teacher sees it.
  static bool StrokeShown(FailureWindow* window, double y) {
    if (!window->goDrawBoard) return false;
    const PaintWidget* layer = window->goDrawBoard->GetLayer();
    const QPoint end = layer->ToLayerPixel(0.5, y);
    for (const PaintWidget::StrokeEntry& entry : layer->History())
      if (entry.unit && !(entry.flags & (PaintWidget::kHiddenByStudentClean | PaintWidget::kHiddenByTeacherClean)) &&
          (entry.unit->LastPoint() - end).manhattanLength() <= 2)
        return true;
    return false;
  }
  // `count` messages under the student 88's id that take room in a hold, each of its own
  // bytes, until the window heard all of them.
  static void FloodUnderHisId(SocketStudent* flooder, FailureWindow* window, int64_t count) {
    const int64_t before = window->sync.HeardCount();
    for (int64_t i = 0; i < count; ++i) flooder->SendText(FillerUnder("88", std::to_string(i)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->sync.HeardCount() >= before + count; }, 60000));
  }
  // The teacher seats 88 with the student list on the bottom seat, or on both (seat 2); the
  // room has it back.
  static void Seat88(SocketStudent* peer, ClassRoomWindow* window, int seat = 1) {
    FailureWindow* access = FailureWindow::Of(window);
    ASSERT_NE(access, nullptr);
    if (seat == 2) ASSERT_NO_FATAL_FAILURE(SeatFromTheList(peer, access, true));
    ASSERT_NO_FATAL_FAILURE(SeatFromTheList(peer, access, false));
  }
  // The student 89 ("stu89") in the room, seated nowhere.
  static void Student89() {
    ChatRoomMemberInfo other;
    other.account = "stu89";
    other.userId = 89;
    other.isOnline = true;
    ChatRoomModule::GetInstance()->AddOrReplaceMember(other.account, other, false);
    ChatRoomModule::GetInstance()->NotifyMembersChanged();
  }
  // A Go stone (black) of a student on the socket at (x, y), sent as a lesson message under
  // his user id; waits until the room relayed it.
  static void StoneOf(SocketStudent* peer, const std::string& userId, int x, int y) {
    const size_t heard = peer->Heard().size();
    peer->SendText(
        Lesson(userId, lesson_traffic::Payload({{51, {I(0), I(-1), I(-1), I(x), I(y)}}})));
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer->Heard().size() > heard; }, 20000));
  }
  // The teacher opens the student list with the seat panel's add button of the top or
  // bottom seat.
  static void OpenTheListForTheSeat(FailureWindow* window, bool top) {
    ASSERT_NO_FATAL_FAILURE(ClickWhereShown(window->goSeatPanel->add_button(top)));
    ASSERT_NE(window->studentSelectPopup, nullptr);
    ASSERT_TRUE(window->studentSelectPopup->isVisible());
  }
  // The student's tile in the bottom bar, where it shows.
  static ClassStudentItemFormEx* BottomTileOf(FailureWindow* window, const std::string& account) {
    auto* bar = window->Window()->findChild<ClassroomBottomBarFormEx*>();
    for (int i = 0; bar && i < bar->TileCount(); ++i)
      if (bar->TileAt(i)->isVisible() && bar->TileAt(i)->GetAccount() == account) return bar->TileAt(i);
    return nullptr;
  }
  // The student's tile in the student list he opened, while it is shown (else none).
  static ClassStudentItemFormEx* TileInTheList(FailureWindow* window, const std::string& account) {
    ClassroomStuSelectFormEx* popup = window->studentSelectPopup;
    if (!popup || !popup->isVisible()) return nullptr;
    for (int i = 0; i < popup->TileCount(); ++i)
      if (popup->TileAt(i)->GetAccount() == account) return popup->TileAt(i);
    return nullptr;
  }
  // The teacher picks the student's tile in the student list he opened. The list is a
  // window of its own above the classroom's: what covers the classroom does not cover it.
  static void ChooseInTheList(FailureWindow* window, const std::string& account) {
    ClassroomStuSelectFormEx* popup = window->studentSelectPopup;
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(popup->isVisible());
    ClassStudentItemFormEx* tile = TileInTheList(window, account);
    ASSERT_NE(tile, nullptr);
    const QPoint onTheTile(30, 30);
    ASSERT_NO_FATAL_FAILURE(ClickWhereShown(tile, &onTheTile));
  }
  // The teacher opens the student list with the seat panel's add button of the top or
  // bottom seat and picks the student's tile.
  static void ChooseForTheSeat(FailureWindow* window, const std::string& account, bool top) {
    ASSERT_NO_FATAL_FAILURE(OpenTheListForTheSeat(window, top));
    ASSERT_NO_FATAL_FAILURE(ChooseInTheList(window, account));
  }
  // The teacher frees the bottom seat with the seat panel's cancel button and opens the
  // student list with its add button, to choose who sits there next.
  static void FreeTheBottomSeatAndOpenItsList(FailureWindow* window) {
    ASSERT_NO_FATAL_FAILURE(ClickWhereShown(window->goSeatPanel->cancel_button(false)));
    ASSERT_TRUE(window->goSeatPanel->bottom_seat().accId.empty());
    ASSERT_NO_FATAL_FAILURE(OpenTheListForTheSeat(window, false));
  }
  // His window's link goes silent unnoticed (the service neither reads what he sends nor
  // relays anything to him) and stays so until a cut; his commands clicked then go out.
  void SilentWhileHeClicks(const std::function<void()>& clicks) {
    Socket("silent");
    clicks();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(AdvanceUntil([] { return CommandManager::GetInstance()->GetPendingSend().empty(); },
                             nbase::TimeDelta::FromSeconds(10)))
        << "his clicks went out into the silent link";
  }
  // The teacher seats the student 88 from the student list, on the top or bottom seat, and
  // the room has the seat command.
  // The student may be on the other seat already: he then plays either side.
  static void SeatFromTheList(SocketStudent* peer, FailureWindow* window, bool top) {
    if (window->goSeatPanel->top_seat().accId != "stu88" &&
        window->goSeatPanel->bottom_seat().accId != "stu88")
      Student88();
    ChatRoomModule::GetInstance()->NotifyMembersChanged();
    const long before = Heard(*peer, 64);
    ASSERT_NO_FATAL_FAILURE(ChooseForTheSeat(window, "stu88", top));
    const PeerBaseInfo& seat = top ? window->goSeatPanel->top_seat() : window->goSeatPanel->bottom_seat();
    ASSERT_EQ(seat.accId, "stu88");
    ASSERT_TRUE(AdvanceUntil([&] { return Heard(*peer, 64) == before + 1 && OwnAllEchoed(); },
                             nbase::TimeDelta::FromSeconds(10)));
  }
  // With the student on both seats, the teacher starts the duel with the seat panel's start
  // button on the game as it stands ("当前棋局" in the new board's dialog); the room has
  // the start (unless `roomHearsIt` is false: his connection may be gone unnoticed).
  static void StartTheDuelOnTheBoard(SocketStudent* peer, FailureWindow* window, bool roomHearsIt = true,
                                     const QString& layout = QStringLiteral("当前棋局")) {
    QPushButton* start = window->goSeatPanel->start_button();
    ASSERT_TRUE(start->isVisible() && start->isEnabled());
    const long starts = Heard(*peer, 65);
    ASSERT_NO_FATAL_FAILURE(ClickWhereShown(start));
    CreateChessBoardDialog* dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          for (auto* shown : window->Window()->findChildren<CreateChessBoardDialog*>())
            if (shown->isVisible()) dialog = shown;
          return dialog != nullptr;
        },
        5000));
    // The same student on both seats leaves the mode to him: a duel.
    dialog->modeList()->setCurrentIndex(dialog->modeList()->findText(QStringLiteral("对弈模式")));
    ASSERT_EQ(dialog->modeList()->currentText(), QStringLiteral("对弈模式"));
    const int current = dialog->layoutList()->findText(layout);
    ASSERT_GE(current, 0);
    dialog->layoutList()->setCurrentIndex(current);
    ASSERT_NO_FATAL_FAILURE(ClickWhereShown(dialog->createButton()));
    if (roomHearsIt) {
      ASSERT_TRUE(AdvanceUntil([&] { return Heard(*peer, 65) == starts + 1 && OwnAllEchoed(); },
                               nbase::TimeDelta::FromSeconds(10)));
    }
    ASSERT_EQ(start->objectName(), "btn_overchess") << "the duel runs";
  }
  // The lesson entered (its board as `mode` has it), the student 88 seated from the list on
  // both seats: he plays either side.
  FailureWindow* EnterWithTheStudentOnBothSeats(SocketStudent* peer, int mode) {
    FailureWindow* window = FailureWindow::Of(EnterTheLesson(peer, mode));
    if (!window) return nullptr;
    SeatFromTheList(peer, window, true);
    if (HasFatalFailure()) return nullptr;
    SeatFromTheList(peer, window, false);
    return HasFatalFailure() ? nullptr : window;
  }
  // The lesson entered and started, the student 88 seated from the list on the bottom seat.
  FailureWindow* EnterWithTheStudentSeated(SocketStudent* peer) {
    FailureWindow* window = FailureWindow::Of(EnterTheLesson(peer));
    if (!window) return nullptr;
    SeatFromTheList(peer, window, false);
    return HasFatalFailure() ? nullptr : window;
  }
  // The student, seated, plays a stone the window takes live; the log as it is then.
  static std::string AStoneTakenLive(SocketStudent* peer, ClassRoomWindow* window) {
    if (FailureWindow::Of(window)->goSeatPanel->bottom_seat().accId != "stu88") {
      Seat88(peer, window);
      if (::testing::Test::HasFatalFailure()) return std::string();
    }
    ClassOnlineGoBoardFormEx* board = Board(window);
    peer->SendFrames({{51, {I(0), I(-1), I(-1), I(16), I(16)}}});
    EXPECT_TRUE(AdvanceUntil([&] { return board && board->GoStoneColourAt(16, 16) == 0; },
                             nbase::TimeDelta::FromSeconds(10)));
    return ChessCommandManager::GetInstance()->GetMd5Chain();
  }
  // The stone taken live is the student's after the rebuild too (and the log as it was
  // then, when given): whatever the room sent before it, the window and the record agree
  // on the place of each message.
  static void TheStoneTakenLiveStays(ClassRoomWindow* window, const std::string* chain) {
    ClassOnlineGoBoardFormEx* board = Board(window);
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->GoStoneColourAt(16, 16), 0) << "the stone taken live";
    EXPECT_EQ(board->GoStoneColourAt(3, 3), 0);
    if (chain) {
      EXPECT_EQ(ChessCommandManager::GetInstance()->GetMd5Chain(), *chain);
    }
  }
  // A stone taken live after what the room sent is the student's at the next rebuild.
  void AStoneTakenLiveStaysAtTheNextRebuild(SocketStudent* peer, ClassRoomWindow* window) {
    const std::string chain = AStoneTakenLive(peer, window);
    Cut();
    Back();
    Hello(peer);
    Rebuilt(window);
    TheStoneTakenLiveStays(window, &chain);
  }
  // The lesson as it stands (the stone taken live and the log) stays through a cut.
  void TheLessonStandsThroughACut(SocketStudent* peer, ClassRoomWindow* window) {
    const std::string chain = ChessCommandManager::GetInstance()->GetMd5Chain();
    Cut();
    Back();
    Hello(peer);
    Rebuilt(window);
    TheStoneTakenLiveStays(window, &chain);
  }
  // Stores a manual of `commands` under `key` at the storage host, as the library's upload
  // does (its file made in `dir`); its URL.
  static std::string StoreManual(const std::string& key,
                                 const std::vector<std::pair<int, CommandArgList>>& commands,
                                 const QTemporaryDir& dir) {
    const QString path = dir.filePath(QString::fromStdString(key));
    EXPECT_TRUE(WriteGzipFile(path.toStdWString(), lesson_traffic::Record({lesson_traffic::Payload(commands)})));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const std::string gz = file.readAll().toStdString();
    const std::vector<std::string> auth = {"Authorization: UpToken " +
                                           kmvtest::ServiceDoubleProcess::DemoUploadToken()};
    Json::Value block;
    Json::Reader().parse(Service().Fetch("POST", "/storage/block/0", gz, auth).body, block);
    EXPECT_EQ(Service()
                  .Fetch("POST", "/storage/file?key=" + key + "&size=" + std::to_string(gz.size()),
                         block["ctx"].asString(), auth)
                  .status,
              200);
    return Service().BaseUrl() + "/storage/objects/" + key;
  }
  // The teacher loads the manual at `url` with the tool bar's button; the library's
  // dialog, which start-up installs, is stood in for by one that confirms it at once.
  static void ClickLoad(ClassRoomWindow* window, const std::string& url) {
    SetManualLoadDialogOpener([url](bool, ManualLoadedCallback done, QWidget*) { done(L"谱0", url, 0, 1, 1); });
    auto* load = window->findChild<QAbstractButton*>("btn_loadchess");
    ASSERT_NE(load, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return load->isVisible() && load->isEnabled(); }, 10000));
    ClickWhereShown(load);
    SetManualLoadDialogOpener(nullptr);
  }
  void GiveTheRightAgainIntoAnUnnoticedCut(bool copyInGap);
  void AStoneHeldThroughASecondDrop(bool unreadFirst);
  // A member's clear in an envelope the window reads as no lesson message (a leading byte
  // order mark) while the service records it; the student hears it back.
  static void SentUnread(SocketStudent* peer) {
    const size_t heard = peer->Heard().size();
    peer->SendText("\xEF\xBB\xBF" + Student({kClear}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer->Heard().size() > heard; }, 20000));
  }
};

}  // namespace
