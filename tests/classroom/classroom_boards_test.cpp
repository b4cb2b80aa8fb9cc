// The classroom's boards and whiteboard on a laid-out window without services: the
// rebuild from a downloaded channel record and the end of the synchronisation, new
// boards from the dialog, earlier boards, seat commands replayed from the lesson, the
// drawing and mark tools of the tool bar and the pages.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "classroom/lesson_traffic.h"
#include "base/utf_util.h"
#include "classroom/classroom_window.h"
#include "classroom/panels/classroom_chess_left_basket_form_ex.h"
#include "command/chess_command_manager.h"
#include "command/command_manager.h"
#include "common/gzip_file.h"
#include "common/json_util.h"
#include "courseware/o2o_courseware_form_ex.h"
#include "courseware/whiteboard/draw_board.h"
#include "game/base_mark_form.h"
#include "game/class_online_go_board_form_ex.h"
#include "lesson/class_online_agora_out_toast.h"
#include "lesson/forms/board_log_rules.h"
#include "lesson/forms/class_online_msg_box.h"
#include "lesson/forms/class_online_tool_bar_form_ex.h"
#include "lesson/forms/class_online_topbar_form_ex.h"
#include "login/login_user_info.h"
#include "own_echo.h"
#include "records/ui/create_chess_board_dialog.h"
#include "classroom_window_access.h"
#include "classroom_windows.h"
#include "support/wait_for.h"

namespace {

constexpr int64_t kTeacherId = 4294967297LL;

// The window's protected state and steps, as the tests look at them.
using BoardsWindow = ClassRoomWindowTestAccess;

// Lesson frames as one data-channel message carries them: Base64 of the binary frames.
std::string MessageOf(const LessonCommandList& commands) {
  std::vector<std::pair<int, CommandArgList>> list;
  for (const LessonCommand& c : commands) list.emplace_back(c.code, c.args);
  return lesson_traffic::Payload(list);
}

using lesson_traffic::Record;

LessonCommand Command(int code, CommandArgList args) {
  LessonCommand c;
  c.code = code;
  c.args = std::move(args);
  return c;
}

// The board kind the lesson start announces, then a new board of that kind.
LessonCommand BoardKind(int kind) { return Command(40, {CommandArg::Int(kind)}); }

LessonCommand NewGoBoard(int kind) {
  return Command(67, {CommandArg::Int(kind), CommandArg::Text("第1局"), CommandArg::Int(0),
                      CommandArg::Text("{\"layout\":0,\"layoutIndex\":-1,\"order\":0,\"role\":2}")});
}

// A seated student's stone (51), as the student at the board sends it.
LessonCommand StudentStone(int colour, int column, int row) {
  return Command(51, {CommandArg::Int(colour), CommandArg::Int(-1), CommandArg::Int(-1),
                      CommandArg::Int(column), CommandArg::Int(row)});
}

// The student 77 ("stu77") holds the bottom seat: his stones are his to play.
// The student 77 ("stu77") in the room's member list.
void ListStudent77() {
  ChatRoomMemberInfo m;
  m.account = "stu77";
  m.userId = 77;
  m.nickName = L"小明";
  m.isOnline = true;
  ChatRoomModule::GetInstance()->AddOrReplaceMember(m.account, m, false);
}

// The teacher's seat command that seats 77 on the bottom seat of the Go board.
LessonCommand SeatOf77() {
  return Command(64, {CommandArg::Text("stu77"), CommandArg::Int(1), CommandArg::Int(1),
                      CommandArg::Text("小明"), CommandArg::Text("")});
}

LessonCommand GoMove(int colour, int column, int row) {
  return Command(46, {CommandArg::Int(colour), CommandArg::Int(-1), CommandArg::Int(-1),
                      CommandArg::Int(column), CommandArg::Int(row)});
}

// "code(args)" of the commands queued since the last call (no pump runs here).
std::vector<std::string> TakeSent() {
  LessonCommandList commands;
  EXPECT_TRUE(ParseFrameBytes(CommandManager::GetInstance()->GetPendingSend(), &commands));
  // Emptied for the next call; the lesson stays the window's classroom lesson.
  CommandManager* manager = CommandManager::GetInstance();
  const int kind = manager->lessonKind;
  const int form = manager->transportForm;
  manager->Reset();
  manager->lessonKind = kind;
  manager->transportForm = form;
  std::vector<std::string> lines;
  for (const LessonCommand& c : commands) {
    std::string line = std::to_string(c.code) + "(";
    for (size_t i = 0; i < c.args.size(); ++i) {
      const CommandArg& a = c.args[i];
      if (i) line += ",";
      if (a.type == 0) line += std::to_string(a.intValue);
      else if (a.type == 1) line += std::to_string(a.longValue);
      else if (a.type == 2) line += std::to_string(static_cast<int>(a.floatValue));
      else line += "\"" + a.text + "\"";
    }
    lines.push_back(line + ")");
  }
  return lines;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& prefix) {
  for (const std::string& line : lines)
    if (line.compare(0, prefix.size(), prefix) == 0) return true;
  return false;
}

template <class T>
T* VisibleTopLevel() {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* typed = qobject_cast<T*>(top); typed && typed->isVisible()) return typed;
  return nullptr;
}

class ClassroomBoardsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InstallBoardLogRules();
    ChessCommandManager::InstallAsBoardLog();
  }

  void SetUp() override {
    LoginUserInfo* me = LoginUserInfo::GetInstance();
    me->userId = kTeacherId;
    me->SetNickName("王老师");
    me->SetAccId("tea1s");
    ChatRoomModule::GetInstance()->ClearMembers();
    // The board log keeps the manuals it had for the whole process (a lesson's rebuild
    // finds them there): each test starts as a fresh program, with none.
    ChessCommandManager::GetInstance()->ClearForTesting();
    ChessCommandManager::InstallAsBoardLog();
  }

  BoardsWindow* Open(int subject, int lines) {
    ClassroomInfo info;
    info.courseId = 6000000777LL;
    info.subjectId = subject;
    info.boardSize = lines;
    info.teaNickName = "王老师";
    info.dataChannelName = "room_777";
    BoardsWindow* window = BoardsWindow::Of(OpenTestClassRoomWindow("room_777", info));
    EXPECT_TRUE(window && QTest::qWaitForWindowExposed(window->Window()));
    TakeSent();
    return window;
  }

  // The colour the window paints in its bottom right corner, where no panel lies.
  static QColor PaintedBackground(BoardsWindow* window) {
    return window->grab().toImage().pixelColor(window->width() - 4, window->height() - 4);
  }

  // Rebuilds the window from a channel record as a download hands it over.
  void Rebuild(BoardsWindow* window, const std::vector<std::string>& payloads) {
    const QString path = dir_.filePath(QStringLiteral("record_%1.gz").arg(++records_));
    ASSERT_TRUE(WriteGzipFile(path.toStdWString(), Record(payloads)));
    emit window->SignalRecoveryGetWbDataFromPeer(path.toStdString());
  }

  // The lesson socket reports its loss and, at once, its new connection: the window syncs
  // again (no data channel here, so no mark: the record is taken as it comes).
  static void LoseAndReconnect(BoardsWindow* window) {
    window->SlotDataChannelStateCb(0);
    window->SlotDataChannelStateCb(1);
  }

  void TearDown() override {
    CommandManager::GetInstance()->StopReconnectCountdown();
    CloseClassroomWindows();
    CommandManager::GetInstance()->Reset();
    ChessCommandManager::GetInstance()->Clear();
    ChatRoomModule::GetInstance()->ClearMembers();
  }

  QTemporaryDir dir_;
  int records_ = 0;
};

// A window the room closed is deleted only when the event loop next gets to it, which may
// come after the next classroom was opened: the newer room keeps its own check of what
// students send, and is no closing room for that: its close button still asks the teacher
// whether to leave.
TEST_F(ClassroomBoardsTest, AWindowDeletedAfterTheNextRoomOpenedLeavesThatRoomAlone) {
  QPointer<ClassRoomWindow> earlier = Open(1047, 19)->Window();
  ClassRoomWindow::s_classRoomClosing = true;
  earlier->close();
  ASSERT_EQ(FindClassRoomWindow(), nullptr);
  ASSERT_FALSE(earlier.isNull()) << "the closed window waits for its deletion";
  BoardsWindow* window = Open(1047, 19);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(earlier.isNull());
  Rebuild(window, {"kmv_1", MessageOf({BoardKind(2), NewGoBoard(2), GoMove(0, 3, 3)})});
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->IsSyncing(); }, 5000));

  // A student's message carrying a teacher's move: the room leaves it out.
  ListStudent77();
  window->SlotDataChannelRevMsgCb("{\"type\":0,\"userId\":\"77\",\"msg\":\"" +
                                  MessageOf({GoMove(1, 9, 9)}) + "\"}");
  EXPECT_EQ(CommandManager::GetInstance()->RefusedPeerCommands(), 1u);

  auto* close = window->topBar->findChild<QPushButton*>("btn_close");
  ASSERT_NE(close, nullptr);
  QTest::mouseClick(close, Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor(
      [] { return VisibleLabelTexts().contains(QStringLiteral("确定要离开教室吗？")); }, 5000));
}

TEST_F(ClassroomBoardsTest, ChannelRecordRebuildsTheBoardAndEndsTheFirstSync) {
  BoardsWindow* window = Open(1047, 19);
  ASSERT_TRUE(window->IsSyncing());
  ASSERT_NE(window->goBoard, nullptr);
  // A student's message arrives while the record, which seats him, is still on its way: it
  // waits.
  ListStudent77();
  window->SlotDataChannelRevMsgCb(
      "{\"type\":0,\"userId\":\"77\",\"msg\":\"" + MessageOf({StudentStone(0, 15, 15)}) + "\"}");
  Rebuild(window, {"kmv_1", MessageOf({BoardKind(2), NewGoBoard(2), GoMove(0, 3, 3), SeatOf77()}), "kmv_1",
                   MessageOf({GoMove(1, 3, 15)})});
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->IsSyncing(); }, 5000));
  // The record's stones are on the board; the held message came after them.
  EXPECT_EQ(window->goBoard->GoStoneColourAt(3, 3), 0);
  EXPECT_EQ(window->goBoard->GoStoneColourAt(3, 15), 1);
  EXPECT_EQ(window->goBoard->GoStoneColourAt(15, 15), 0);
  ChessCmdInfoVector current;
  ChessCommandManager::GetInstance()->PrependCurrentBoardCommands(&current);
  ASSERT_FALSE(current.cmds.empty());
  EXPECT_EQ(current.cmds.back().param5, 15);
  EXPECT_EQ(current.cmds.back().param6, 15);
  EXPECT_TRUE(window->firstSyncDone);
  EXPECT_TRUE(window->startMask->isVisible());
  // Before the start the veil over the board says why a press there does nothing.
  QTest::mouseClick(window->startMask, Qt::LeftButton, Qt::NoModifier, QPoint(400, 300));
  EXPECT_TRUE(QTest::qWaitFor(
      [] { return VisibleLabelTexts().contains(QStringLiteral("还没开始上课，不能操作棋盘和棋子哦~")); },
      5000));
  // Command 13 goes out once, at the end of the first synchronisation; the board page is
  // shown, which takes the students to the board of the record's kind.
  const std::vector<std::string> sent = TakeSent();
  EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                          [](const std::string& l) { return l.rfind("13(", 0) == 0; }),
            1);
  EXPECT_TRUE(HasLine(sent, "40(2)"));
  EXPECT_TRUE(window->goBoard->isVisible());
  EXPECT_FALSE(window->coursewareForm->isVisible());
  EXPECT_EQ(window->teacherPageType, 0);
  // The board is no longer the initial one: the teacher is asked whether to reset it.
  EXPECT_TRUE(QTest::qWaitFor(
      [] { return VisibleLabelTexts().contains(QStringLiteral("是否将棋盘改为初始状态？")); }, 5000));

  // A later synchronisation (after a loss) rebuilds alike, sends no second 13 and says so.
  LoseAndReconnect(window);
  ASSERT_TRUE(window->IsSyncing());
  Rebuild(window, {MessageOf({BoardKind(2), NewGoBoard(2), GoMove(0, 3, 3), GoMove(1, 3, 15)})});
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->IsSyncing(); }, 5000));
  const std::vector<std::string> resent = TakeSent();
  EXPECT_FALSE(HasLine(resent, "13("));
  EXPECT_FALSE(HasLine(resent, "40(")) << "the page the teacher shows stays";
  EXPECT_EQ(window->goBoard->GoStoneColourAt(3, 15), 1);
  // The store holds the record alone: the stone held back the first time is gone.
  ChessCmdInfoVector after;
  ChessCommandManager::GetInstance()->PrependCurrentBoardCommands(&after);
  ASSERT_FALSE(after.cmds.empty());
  EXPECT_EQ(after.cmds.back().param5, 3);
  EXPECT_EQ(after.cmds.back().param6, 15);
  EXPECT_TRUE(QTest::qWaitFor(
      [] { return VisibleLabelTexts().contains(QStringLiteral("数据同步成功，可以继续上课啦")); },
      5000));
}

// A board command naming a kind that is no board (a damaged or forged record) changes
// nothing: the board of the lesson stays the current one, with its stones.
TEST_F(ClassroomBoardsTest, ABoardCommandOfAKindThatIsNoBoardLeavesTheBoard) {
  BoardsWindow* window = Open(1047, 19);
  Rebuild(window, {MessageOf({BoardKind(2), NewGoBoard(2), GoMove(0, 3, 3)}),
                   MessageOf({BoardKind(77), Command(52, {CommandArg::Int(99), CommandArg::Text("x")}),
                              NewGoBoard(-5)})});
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->IsSyncing(); }, 5000));
  EXPECT_EQ(ChessCommandManager::GetInstance()->GetCurrentKind(), 2);
  EXPECT_EQ(ChessCommandManager::GetInstance()->GetBoardKinds(), std::vector<int>{2});
  EXPECT_EQ(window->boardSize, 19);
  EXPECT_EQ(window->goBoard->GoStoneColourAt(3, 3), 0);
}

// While the lesson socket is lost the chess panel's piece basket takes no press (the mask
// covers only the board); the rebuild that ends the loss gives it back.
TEST_F(ClassroomBoardsTest, TheChessBasketIsLockedWhileTheChannelIsLost) {
  BoardsWindow* window = Open(1048, 0);
  Rebuild(window, {MessageOf({BoardKind(3)})});
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->IsSyncing(); }, 5000));
  ClassroomChessLeftBasketFormEx* panel = window->chessSeatPanel;
  ASSERT_NE(panel, nullptr);
  panel->SetCourseStarted(true);
  QSignalSpy picked(panel, &ClassroomChessLeftBasketFormEx::basketIsClicked);
  const QPoint knight = panel->GetBasketPiecePos(10, 1) + QPoint(31, 31);
  ASSERT_NE(knight, QPoint(30, 30));
  auto press = [&] {
    QTest::mousePress(panel, Qt::LeftButton, Qt::NoModifier, knight);
    QTest::mouseRelease(panel, Qt::LeftButton, Qt::NoModifier, knight);
  };
  press();
  ASSERT_EQ(picked.count(), 1) << "the basket takes a press in sync";

  LoseAndReconnect(window);
  ASSERT_TRUE(window->IsSyncing());
  press();
  EXPECT_EQ(picked.count(), 1) << "a piece was picked from the basket while the channel was lost";

  Rebuild(window, {MessageOf({BoardKind(3)})});
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->IsSyncing(); }, 5000));
  press();
  EXPECT_EQ(picked.count(), 2);
}

// After a loss on a channel that returns no mark of the teacher's own, the record is asked
// for at once: what the new connection hears while it comes is taken after the record's
// messages, once each and in the order heard. (Where the channel returns the mark, the
// record is asked for after it and its place sorts the held messages: see the sync's
// tests.)
TEST_F(ClassroomBoardsTest, WhatIsHeardWhileTheRecordComesIsTakenAfterItOnce) {
  BoardsWindow* window = Open(1047, 19);
  ListStudent77();
  const std::string start = MessageOf({BoardKind(2), NewGoBoard(2), GoMove(0, 3, 3), SeatOf77()});
  Rebuild(window, {start});
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->IsSyncing(); }, 5000));
  LoseAndReconnect(window);
  const std::string first = MessageOf({StudentStone(1, 15, 15)});
  const std::string after = MessageOf({StudentStone(0, 10, 10)});
  for (const std::string& message : {first, after})
    window->SlotDataChannelRevMsgCb("{\"type\":0,\"userId\":\"77\",\"msg\":\"" + message + "\"}");
  Rebuild(window, {start, "kmv_0", "kmv_1"});
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->IsSyncing(); }, 5000));
  ChessCmdInfoVector current;
  ChessCommandManager::GetInstance()->PrependCurrentBoardCommands(&current);
  std::vector<std::pair<int, int>> moves;
  for (const ChessCmdInfo& c : current.cmds)
    if (c.code == 46 || c.code == 51) moves.emplace_back(c.param5, c.param6);
  EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{3, 3}, {15, 15}, {10, 10}}));
  EXPECT_EQ(window->goBoard->GoStoneColourAt(10, 10), 0);
}

// What the window refused of a student live stays refused when it rebuilds from the channel
// record after a loss, though the record keeps no sender: a clear, a step back, a new
// board, a stone of an unseated student and a manual are left out by their places, and a
// student's command version answer never asks the teacher to update and leave. A program
// started afresh refused nothing, but it still takes no student's version answer for the
// teacher's.
TEST_F(ClassroomBoardsTest, WhatWasRefusedLiveStaysRefusedInTheRebuild) {
  int fetches = 0;
  CommandManagerServices services;
  services.fetchFile = [&](std::string, std::wstring, std::function<void(std::string)> done) {
    ++fetches;
    done("");
  };
  CommandManager::GetInstance()->SetServices(std::move(services));
  BoardsWindow* window = Open(1047, 19);
  const std::string start = MessageOf({BoardKind(2), NewGoBoard(2), GoMove(0, 3, 3)});
  Rebuild(window, {"kmv_1", start});
  ASSERT_WAIT_TRUE(!window->IsSyncing(), 5000);
  auto heard = [window](const std::string& userId, const std::string& payload) {
    window->SlotDataChannelRevMsgCb("{\"type\":0,\"userId\":\"" + userId + "\",\"msg\":\"" +
                                    payload + "\"}");
  };
  // The teacher's own version answer comes back, then student 88 (on no seat) sends.
  int version = -1;
  for (const std::string& line : TakeSent())
    if (line.rfind("13(", 0) == 0) version = std::stoi(line.substr(3));
  ASSERT_GE(version, 0);
  const std::string ownVersion = MessageOf({Command(13, {CommandArg::Int(version)})});
  heard(std::to_string(kTeacherId), ownVersion);
  const std::vector<std::string> hostile = {
      MessageOf({Command(59, {CommandArg::Int(2)})}),
      MessageOf({Command(70, {CommandArg::Int(1), CommandArg::Int(5)})}),
      MessageOf({Command(52, {CommandArg::Int(1)})}),
      MessageOf({StudentStone(1, 15, 15)}),
      MessageOf({Command(13, {CommandArg::Int(9999)})}),
      MessageOf({Command(71, {CommandArg::Text("https://files.example.invalid/forged.gz")})})};
  for (const std::string& payload : hostile) heard("88", payload);
  EXPECT_EQ(window->goBoard->GoStoneColourAt(3, 3), 0) << "refused live";
  EXPECT_EQ(window->goBoard->GoStoneColourAt(15, 15), -1) << "refused live";

  // The connection is lost and comes back; the record holds all of it, in the order heard.
  std::vector<std::string> record = {"kmv_1", start, "kmv_1", ownVersion};
  record.insert(record.end(), hostile.begin(), hostile.end());
  record.insert(record.end(), {"kmv_0", "kmv_1"});
  LoseAndReconnect(window);
  Rebuild(window, record);
  ASSERT_WAIT_TRUE(!window->IsSyncing(), 5000);
  EXPECT_EQ(window->boardSize, 19);
  EXPECT_EQ(window->goBoard->GoStoneColourAt(3, 3), 0);
  EXPECT_EQ(window->goBoard->GoStoneColourAt(15, 15), -1);
  ChessCmdInfoVector current;
  ChessCommandManager::GetInstance()->PrependCurrentBoardCommands(&current);
  ASSERT_FALSE(current.cmds.empty());
  EXPECT_EQ(current.cmds.back().code, 46);
  EXPECT_EQ(fetches, 0) << "no manual a student named is fetched";
  ASSERT_WAIT_TRUE(VisibleLabelTexts().contains(QStringLiteral("数据同步成功，可以继续上课啦")), 5000);
  EXPECT_FALSE(VisibleLabelTexts().contains(QStringLiteral("为了提升班课体验，请更新版本后再进入教室？")));
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);

  // A fresh program enters the same lesson: it cannot know what was refused, but no
  // student's version answer blocks the room.
  CloseClassroomWindows();
  CommandManager::GetInstance()->Reset();
  ChessCommandManager::GetInstance()->ClearForTesting();
  ChessCommandManager::InstallAsBoardLog();
  BoardsWindow* fresh = Open(1047, 19);
  Rebuild(fresh, record);
  ASSERT_WAIT_TRUE(!fresh->IsSyncing(), 5000);
  EXPECT_TRUE(fresh->firstSyncDone);
  EXPECT_FALSE(VisibleLabelTexts().contains(QStringLiteral("为了提升班课体验，请更新版本后再进入教室？")));
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
  CommandManager::GetInstance()->SetServices(CommandManagerServices());
}

// A manual that never arrives (its download failed) does not keep the board behind the
// import mask: the spent countdown gives it back and says the import failed.
TEST_F(ClassroomBoardsTest, AManualThatNeverArrivesGivesTheBoardBackWhenTheCountdownIsSpent) {
  BoardsWindow* window = Open(1047, 19);
  Rebuild(window, {});
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->IsSyncing(); }, 5000));
  emit window->toolBar->SignalClassLoadChessManual(L"星位定式", "https://files.example.invalid/m.gz",
                                                   0, 1, 1);
  EXPECT_TRUE(HasLine(TakeSent(), "71(\"https://files.example.invalid/m.gz\")"));
  ASSERT_TRUE(window->manualImportMask->isVisible());
  for (int tick = 0; tick < 59; ++tick) emit window->importToast->SignalUpdateCountDown();
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(window->manualImportMask->isVisible());  // one second is left
  EXPECT_EQ(window->importToast->CountDown(), 1);
  emit window->importToast->SignalUpdateCountDown();
  QCoreApplication::sendPostedEvents();
  EXPECT_FALSE(window->manualImportMask->isVisible());
  EXPECT_FALSE(window->importToast->isVisible());
  EXPECT_TRUE(VisibleLabelTexts().contains(QStringLiteral("导入棋谱失败")));
}

// What the window queued comes back from the room, as the room relays the teacher's own.
void EchoSent(BoardsWindow* window) {
  const std::vector<std::string> echoes = SendQueuedAsOwn();
  ASSERT_FALSE(echoes.empty()) << "nothing was queued";
  for (const std::string& echo : echoes) window->SlotDataChannelRevMsgCb(echo);
}

// A manual's download that fails is told to the load it was for, and to no other: a
// failure that comes after a rebuild took the load over, or after the teacher left the
// room and entered another, shows no "导入棋谱失败" there and leaves its board and its wait
// alone.
TEST_F(ClassroomBoardsTest, AManualsFailureAfterItsLoadOrItsRoomIsGoneTellsNobody) {
  std::vector<std::function<void(std::string)>> answers;
  CommandManagerServices services;
  services.fetchFile = [&](std::string, std::wstring, std::function<void(std::string)> done) {
    answers.push_back(std::move(done));
  };
  services.userId = [] { return kTeacherId; };  // his id on what his window sends
  CommandManager::GetInstance()->SetServices(std::move(services));
  const std::vector<std::string> record = {MessageOf({BoardKind(2), NewGoBoard(2), GoMove(0, 3, 3)})};
  // A load under way in a room: the teacher's load comes back and its file is asked for.
  const auto loadInto = [&](BoardsWindow* window, const std::string& url) {
    emit window->toolBar->SignalClassLoadChessManual(L"星位定式", url, 0, 1, 1);
    EchoSent(window);
    ASSERT_TRUE(window->manualImportMask->isVisible());
  };

  BoardsWindow* window = Open(1047, 19);
  Rebuild(window, record);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->IsSyncing(); }, 5000));
  loadInto(window, "https://files.example.invalid/taken_over.gz");
  ASSERT_EQ(answers.size(), 1u);
  // The connection goes and comes back: the rebuild takes the load over and gives the
  // board back; the host's refusal comes after it.
  LoseAndReconnect(window);
  Rebuild(window, record);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->IsSyncing(); }, 5000));
  ASSERT_FALSE(window->manualImportMask->isVisible());
  answers[0]("");
  QCoreApplication::sendPostedEvents();
  EXPECT_FALSE(VisibleLabelTexts().contains(QStringLiteral("导入棋谱失败")));
  EXPECT_EQ(window->goBoard->GoStoneColourAt(3, 3), 0);

  // A load under way as the teacher leaves; its refusal comes once he is in the next room
  // and has loaded a manual there, whose wait it must not end.
  loadInto(window, "https://files.example.invalid/left_behind.gz");
  ASSERT_EQ(answers.size(), 2u);
  CloseClassroomWindows();
  BoardsWindow* next = Open(1047, 19);
  Rebuild(next, record);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !next->IsSyncing(); }, 5000));
  loadInto(next, "https://files.example.invalid/next_room.gz");
  ASSERT_EQ(answers.size(), 3u);
  answers[1]("");
  QCoreApplication::sendPostedEvents();
  EXPECT_FALSE(VisibleLabelTexts().contains(QStringLiteral("导入棋谱失败")));
  EXPECT_TRUE(next->manualImportMask->isVisible()) << "the next room's own load still comes";
  EXPECT_TRUE(CommandManager::GetInstance()->IsHoldingIncoming());
  // Its own refusal ends its own wait.
  answers[2]("");
  QCoreApplication::sendPostedEvents();
  EXPECT_FALSE(next->manualImportMask->isVisible());
  EXPECT_TRUE(VisibleLabelTexts().contains(QStringLiteral("导入棋谱失败")));
  EXPECT_EQ(next->goBoard->GoStoneColourAt(3, 3), 0);
  CommandManager::GetInstance()->SetServices(CommandManagerServices());
}

TEST_F(ClassroomBoardsTest, BrokenRecordKeepsItsWholeRecordsAndStillEndsTheSync) {
  BoardsWindow* window = Open(1047, 19);
  std::string tail = Record({MessageOf({GoMove(1, 5, 5)})});
  tail[0] = 3;  // a length under the 8-byte head stops the split
  const std::string good = Record({MessageOf({BoardKind(2), NewGoBoard(2), GoMove(0, 4, 4)})});
  const QString path = dir_.filePath("broken.gz");
  ASSERT_TRUE(WriteGzipFile(path.toStdWString(), good + "{\"type\":0" + tail));
  emit window->SignalRecoveryGetWbDataFromPeer(path.toStdString());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->IsSyncing(); }, 5000));
  EXPECT_EQ(window->goBoard->GoStoneColourAt(4, 4), 0);
  EXPECT_EQ(window->goBoard->GoStoneColourAt(5, 5), -1);
}

TEST_F(ClassroomBoardsTest, NewBoardFromTheDialogAnnouncesItAndSizesTheBoard) {
  BoardsWindow* window = Open(1047, 19);
  Rebuild(window, {});
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->IsSyncing(); }, 5000));
  TakeSent();
  // New boards are offered once the lesson has started (the start marks the tool bar).
  window->toolBar->SetCourseStarted(true);
  auto* newGame = window->toolBar->findChild<QAbstractButton*>("btn_new_game");
  ASSERT_NE(newGame, nullptr);
  QTest::mouseClick(newGame, Qt::LeftButton);
  CreateChessBoardDialog* dialog = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = window->findChild<CreateChessBoardDialog*>()); }, 5000));
  EXPECT_EQ(dialog->nameEdit()->text(), QStringLiteral("第1局"));
  dialog->linesList()->setCurrentIndex(dialog->linesList()->findText(QStringLiteral("13路")));
  QTest::mouseClick(dialog->createButton(), Qt::LeftButton);

  const std::vector<std::string> sent = TakeSent();
  ASSERT_TRUE(HasLine(sent, "67(1,\"第1局\",0,")) << ::testing::PrintToString(sent);
  std::string json;
  for (const std::string& line : sent)
    if (line.rfind("67(", 0) == 0) json = line.substr(line.find('{'), line.rfind('}') - line.find('{') + 1);
  Json::Value info;
  ASSERT_TRUE(json_util::ParseJson(json, info));
  EXPECT_EQ(info["role"].asInt(), 2);
  EXPECT_EQ(info["order"].asInt(), 0);
  EXPECT_EQ(info["whiteName"].asString(), "王老师");
  EXPECT_EQ(info["blackName"].asString(), "王老师");
  EXPECT_EQ(window->boardSize, 13);
  EXPECT_EQ(window->goBoard->GoBoardSize(), 13);
}

TEST_F(ClassroomBoardsTest, ProposedNameCountsKeptBoardsAndAMovedCurrentOne) {
  BoardsWindow* window = Open(1047, 19);
  Rebuild(window, {MessageOf({BoardKind(2), NewGoBoard(2), GoMove(0, 3, 3), NewGoBoard(2), GoMove(0, 4, 4),
                              NewGoBoard(2)})});
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->IsSyncing(); }, 5000));
  const int kept = ChessCommandManager::GetInstance()->GetBoardCount();
  EXPECT_EQ(ClassRoomWindow::ProposedBoardName(), L"第" + std::to_wstring(kept + 1) + L"局");
  CommandManager::GetInstance()->OnRealParseDataFromCommandList({GoMove(1, 9, 9)}, false);
  EXPECT_EQ(ClassRoomWindow::ProposedBoardName(), L"第" + std::to_wstring(kept + 2) + L"局");
}

TEST_F(ClassroomBoardsTest, FailedHistoryLoadStillSendsItsCommand) {
  BoardsWindow* window = Open(1047, 19);
  TakeSent();
  window->OnHistoryBoardChosen(5);
  EXPECT_EQ(TakeSent(), std::vector<std::string>{"75(5)"});
  EXPECT_TRUE(QTest::qWaitFor(
      [] { return VisibleLabelTexts().contains(QStringLiteral("导入棋局失败")); }, 5000));
}

TEST_F(ClassroomBoardsTest, ReplayedSeatCommandsNumberSeatsAsTheBoardsPanel) {
  struct Case {
    bool chess;
    bool add;
    int seat;
    int operation;
  };
  const Case cases[] = {
      {false, true, 0, kTakeTopSeat},    {false, true, 1, kTakeBottomSeat},
      {false, false, 0, kLeaveTopSeat},  {false, false, 1, kLeaveBottomSeat},
      {true, true, 1, kTakeTopSeat},     {true, true, 0, kTakeBottomSeat},
      {true, false, 1, kLeaveTopSeat},   {true, false, 0, kLeaveBottomSeat},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ClassRoomWindow::SeatCommandOperation(c.chess, c.add, c.seat), c.operation)
        << c.chess << c.add << c.seat;

  // Replayed on a chess board: seat 1 is the top seat; the member model is not touched.
  BoardsWindow* window = Open(1048, 0);
  window->SlotTeaAddCancelStuChess("stu1", 1, 1, "小明", "u1");
  window->SlotTeaAddCancelStuChess("stu2", 1, 0, "小红", "u2");
  window->SlotTeaAddCancelStuChess("", 1, 0, "空", "");
  const auto& records = window->PendingSeatRecords();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records.at("stu1").seat, 0);
  EXPECT_EQ(records.at("stu2").seat, 1);
  window->SlotTeaExchangeStuChess();
  EXPECT_EQ(window->PendingSeatRecords().at("stu1").seat, 1);
  EXPECT_EQ(window->PendingSeatRecords().at("stu2").seat, 0);
  EXPECT_TRUE(ChatRoomModule::GetInstance()->GetMembers().empty());
}

TEST_F(ClassroomBoardsTest, ToolsSendStrokesAndMarks) {
  BoardsWindow* window = Open(1047, 19);
  Rebuild(window, {});
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->IsSyncing(); }, 5000));
  TakeSent();
  struct Case {
    int operation;
    int code;
  };
  for (const Case& c : {Case{2, 2}, Case{3, 3}, Case{7, 43}, Case{8, 44}, Case{9, 45},
                        Case{5, 1}, Case{1, 1}}) {
    window->SendBoardStroke(c.operation, 10.7, 20.2);
    EXPECT_EQ(TakeSent(), std::vector<std::string>{std::to_string(c.code) + "(10,20)"})
        << c.operation;
  }

  // Pen: the layer draws and the Go board takes no stone meanwhile.
  QTest::mouseClick(window->toolBar->findChild<QAbstractButton*>("btn_shouhua"), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->goBoard->operationForbidden(); }, 2000));
  // Another tool releases the pen.
  QTest::mouseClick(window->toolBar->findChild<QAbstractButton*>("btn_cross"), Qt::LeftButton);
  EXPECT_FALSE(window->goBoard->operationForbidden());
  ASSERT_TRUE(window->goMarkForm->IsActive());

  // A cross on the board's centre, then "clear marks": the clear-all command goes out.
  QTest::mouseClick(window->goMarkForm, Qt::LeftButton, {}, QPoint(258, 259));
  const std::string teacher = std::to_string(kTeacherId);
  const std::vector<std::string> mark = TakeSent();
  ASSERT_EQ(mark.size(), 1u);
  EXPECT_TRUE(HasLine(mark, "72(\"" + teacher + "\",0,")) << mark[0];
  QTest::mouseClick(window->toolBar->findChild<QAbstractButton*>("btn_clear_mark"), Qt::LeftButton);
  EXPECT_TRUE(HasLine(TakeSent(), "72(\"" + teacher + "\",-1,-1,-1)"));
  EXPECT_FALSE(window->goMarkForm->IsActive());
}

// A rebuild in a fresh program fetches the manuals its record names before it rebuilds the
// boards; a manual that could not be fetched is not kept as an empty one, so the next
// rebuild fetches it again and shows its stones.
TEST_F(ClassroomBoardsTest, ARebuildFetchesTheRecordsManualsAndKeepsNoEmptyOne) {
  const std::string url = "https://files.example.invalid/rebuild_manual.gz";
  const QString manual = dir_.filePath("manual.gz");
  ASSERT_TRUE(WriteGzipFile(manual.toStdWString(),
                            Record({MessageOf({NewGoBoard(2), GoMove(0, 15, 3), GoMove(1, 13, 2),
                                               GoMove(0, 14, 5)})})));
  bool reachable = false;
  int fetches = 0;
  CommandManagerServices services;
  services.fetchFile = [&](std::string asked, std::wstring, std::function<void(std::string)> done) {
    ++fetches;
    const QString copy = dir_.filePath(QStringLiteral("fetched_%1.gz").arg(fetches));
    done(reachable && asked == url && QFile::copy(manual, copy) ? copy.toStdString() : "");
  };
  CommandManager::GetInstance()->SetServices(std::move(services));

  BoardsWindow* window = Open(1047, 19);
  const std::vector<std::string> record = {
      MessageOf({BoardKind(2), NewGoBoard(2), GoMove(0, 3, 3)}),
      MessageOf({Command(71, {CommandArg::Text(url)})})};
  // The file's host is down: the rebuild still ends, the manual's board left empty (not
  // showing the game before it), and says the manual did not come.
  Rebuild(window, record);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->IsSyncing(); }, 5000));
  EXPECT_EQ(fetches, 1);
  EXPECT_EQ(window->goBoard->GoStoneColourAt(15, 3), -1);
  EXPECT_EQ(window->goBoard->GoStoneColourAt(3, 3), -1);
  EXPECT_TRUE(VisibleLabelTexts().contains(QStringLiteral("导入棋谱失败")));

  // After a loss the host answers: the manual is fetched again and its stones stand.
  reachable = true;
  LoseAndReconnect(window);
  Rebuild(window, record);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->IsSyncing(); }, 5000));
  EXPECT_EQ(fetches, 2);
  EXPECT_EQ(window->goBoard->GoStoneColourAt(15, 3), 0);
  EXPECT_EQ(window->goBoard->GoStoneColourAt(13, 2), 1);
  EXPECT_EQ(window->goBoard->GoStoneColourAt(14, 5), 0);
  EXPECT_EQ(window->goBoard->GoStoneColourAt(3, 3), -1);
  CommandManager::GetInstance()->SetServices(CommandManagerServices());
}

// A lesson start replayed from the record leaves the board as the start left it: what was
// drawn and marked before it is gone, what came after it stays.
TEST_F(ClassroomBoardsTest, AReplayedLessonStartClearsTheDrawingsAndMarksBeforeIt) {
  BoardsWindow* window = Open(1047, 19);
  auto stroke = [](float from, float to) {
    return std::vector<LessonCommand>{
        Command(1, {CommandArg::Float(from), CommandArg::Float(from)}),
        Command(2, {CommandArg::Float((from + to) / 2), CommandArg::Float(from)}),
        Command(3, {CommandArg::Float(to), CommandArg::Float(to)})};
  };
  const std::string teacher = std::to_string(kTeacherId);
  LessonCommandList before = {BoardKind(2), NewGoBoard(2), GoMove(0, 3, 3)};
  for (const LessonCommand& c : stroke(100, 200)) before.push_back(c);
  before.push_back(Command(72, {CommandArg::Text(teacher), CommandArg::Int(0), CommandArg::Int(9),
                                CommandArg::Int(9)}));
  const LessonCommandList start = {
      Command(7, {CommandArg::Text("880001"), CommandArg::Text("1700000000000")})};
  LessonCommandList after = stroke(300, 350);
  after.push_back(Command(72, {CommandArg::Text(teacher), CommandArg::Int(0), CommandArg::Int(4),
                               CommandArg::Int(4)}));
  Rebuild(window, {MessageOf(before), MessageOf(start), MessageOf(after)});
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->IsSyncing(); }, 5000));
  const MarkLabel* before_start = window->goMarkForm->FindMarkLabel(9, 9);
  EXPECT_TRUE(!before_start || before_start->isHidden());
  const MarkLabel* after_start = window->goMarkForm->FindMarkLabel(4, 4);
  ASSERT_NE(after_start, nullptr);
  EXPECT_FALSE(after_start->isHidden());
  EXPECT_EQ(window->teacherPageType, 0);
  EXPECT_EQ(window->goBoard->GoStoneColourAt(3, 3), 0);
}

TEST_F(ClassroomBoardsTest, PagesAndStrokesFollowTheShownPage) {
  BoardsWindow* window = Open(1047, 19);
  window->OnTeaChangePage(4, 1);
  EXPECT_EQ(window->teacherPageType, 0);
  window->OnTeaChangePage(0, 7);
  EXPECT_EQ(window->teacherPageType, 0);
  EXPECT_EQ(window->teacherPage, 7);
  window->OnStuChangePage(3, 2);
  EXPECT_EQ(window->studentPageType, 3);
  EXPECT_EQ(window->studentPage, 2);
  // A new board from the lesson brings both sides back to the board.
  window->OnReceiveChangeBoardType(2, 0);
  EXPECT_EQ(window->teacherPageType, 0);
  EXPECT_EQ(window->studentPageType, 0);
  EXPECT_EQ(window->teacherPage, 0);
}

// The top bar's tabs, once the lesson runs: the whiteboard tab puts the board and its
// tools away (a pen held is let go) and shows the whiteboard pages, whose page changes
// go to the students; the board tab brings everything back and takes the students back
// to the board.
TEST_F(ClassroomBoardsTest, TheTopBarsTabsSwitchBetweenTheBoardAndTheWhiteboard) {
  BoardsWindow* window = Open(1047, 19);
  Rebuild(window, {});
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->IsSyncing(); }, 5000));
  auto* whiteboardTab = window->topBar->findChild<QAbstractButton*>("btn_baiban");
  auto* boardTab = window->topBar->findChild<QAbstractButton*>("btn_qipan");
  ASSERT_NE(whiteboardTab, nullptr);
  ASSERT_NE(boardTab, nullptr);
  for (const char* name : {"btn_detect", "btn_setting", "btn_min", "btn_close"})
    EXPECT_TRUE(window->topBar->findChild<QWidget*>(name)->isVisible()) << name;
  QTest::mouseClick(whiteboardTab, Qt::LeftButton);
  EXPECT_FALSE(window->coursewareForm->isVisible()) << "no whiteboard before the lesson starts";
  EXPECT_EQ(window->teacherPageType, 0);

  window->toolBar->SetCourseStarted(true);
  window->topBar->SetCourseStarted();
  QTest::mouseClick(window->toolBar->findChild<QAbstractButton*>("btn_shouhua"), Qt::LeftButton);
  ASSERT_TRUE(window->handDrawingOn);
  TakeSent();
  QTest::mouseClick(whiteboardTab, Qt::LeftButton);
  EXPECT_TRUE(window->coursewareForm->isVisible());
  EXPECT_FALSE(window->goBoard->isVisible());
  EXPECT_FALSE(window->toolBar->isVisible());
  EXPECT_FALSE(window->handDrawingOn);
  EXPECT_EQ(window->teacherPageType, 2);
  EXPECT_EQ(window->studentPageType, 2);
  EXPECT_TRUE(HasLine(TakeSent(), "5(0)"));
  // The courseware pages have a background of their own, painted.
  EXPECT_EQ(PaintedBackground(window), ClassRoomWindow::kCoursewarePageColour);
  auto* addPage = window->coursewareForm->findChild<QAbstractButton*>("btn_add_wb");
  ASSERT_NE(addPage, nullptr);
  QTest::mouseClick(addPage, Qt::LeftButton);
  EXPECT_TRUE(HasLine(TakeSent(), "5(1)"));

  QTest::mouseClick(boardTab, Qt::LeftButton);
  EXPECT_FALSE(window->coursewareForm->isVisible());
  EXPECT_TRUE(window->goBoard->isVisible());
  EXPECT_TRUE(window->toolBar->isVisible());
  EXPECT_EQ(window->teacherPageType, 0);
  EXPECT_EQ(window->teacherPage, 0);
  EXPECT_EQ(window->studentPageType, 0);
  EXPECT_EQ(TakeSent(), std::vector<std::string>{"40(2)"});
  EXPECT_EQ(PaintedBackground(window), ClassRoomWindow::kBoardPageColour);
}

}  // namespace
