// The program run as a child process for the end-to-end classroom test. It records each step
// in the file named by KMV_APP_TRACE (one line each) and, once the event loop runs:
//   signs the demo teacher in on the login window (KMV_DEMO_MOBILE / KMV_DEMO_PASSWORD);
//   enters the class-course room of a course in progress through the classroom's entry
//   point, as the class-course page does;
//   lets six simulated students enter the room's chat room and its lesson socket (the
//   chat-room stand-in runs in this process, the socket is the service double's);
//   once the window has rebuilt the lesson, the teacher clicks the class button to start;
//   the students say a line each in the chat and one raises and lowers his hand;
//   the teacher plays ten black and ten white stones with the stone tools and clicks on the
//   board;
//   a student leaves, the teacher plays on, the student comes back and is brought up to
//   date from the room's channel record;
//   every student's board log is compared with the teacher's (the same MD5 chain);
//   the stages of classroom_child_sync.cpp: the teacher's own connection cut as he places
//   a stone and down for 20 s, the lesson rebuilt from the channel record and that stone
//   sent again, then a stone that reaches everyone; a manual loaded from the library; two
//   strokes drawn on the board with the pen;
//   the teacher seats two students with the seat panel's add buttons and the selection
//   popup; while he holds the mouse button down on the board (a drop in progress) the
//   student of the bottom seat plays a stone, then he lets go: both stones stand
//   everywhere; he starts a duel with the panel's start button and the new-board dialog;
//   the two play ten stones each in turn while the teacher's board is held, a stone out of
//   turn is refused by every board; the over button ends the duel and the chains are
//   compared again; an unseated student sends a step back, a cleared board, a new board
//   and the end: every board refuses them and the lesson goes on;
//   the teacher clicks the class button again to end, answers the question, the window
//   closes; a chess course's room is entered the same way, started, two other students are
//   seated and play a duel with captures, a castle and a promotion, the chains are
//   compared and that class is ended too; the teacher logs out through the user menu and
//   the program exits in order.
// With KMV_CLASSROOM_RUN (RunKind below) the child plays one part of a lesson instead.
// The teacher acts only with the mouse on the windows; the students and the double are
// driven directly. Every wait is for a state, with a generous bound: a step that does not
// come within it ends the run with a "failed <what>" line.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "api/api_settings.h"
#include "api/request_signing.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "base/time.h"
#include "classroom/classroom_manager.h"
#include "classroom/classroom_window.h"
#include "classroom/model/chat_room_module.h"
#include "classroom/panels/class_chat_item_form_ex.h"
#include "classroom/panels/class_student_item_form_ex.h"
#include "classroom/panels/classroom_seat_panel.h"
#include "classroom/panels/classroom_stu_select_form_ex.h"
#include "classroom/panels/classroom_right_bar_form_ex.h"
#include "login/login_user_info.h"
#include "command/chess_command_manager.h"
#include "game/chess_board.h"
#include "game/class_online_go_board_form_ex.h"
#include "records/ui/create_chess_board_dialog.h"
#include "testing/app/child_trace.h"
#include "testing/app/child_ui.h"
#include "testing/app/classroom_seat_ui.h"
#include "testing/app/demo_sign_in.h"
#include "testing/app/stepped_clock.h"
#include "testing/student/simulated_class.h"
#include "tests/classroom_process/classroom_child.h"
#include "ui/msg_box.h"

namespace {

constexpr int64_t kCourse = 880001;  // a course of the demo teacher in progress
constexpr int kStudents = 6;
constexpr int64_t kFirstStudentId = 3001;
constexpr int kGoKind = 2;  // 19 lines
constexpr int kMovesEachColour = 10;
constexpr qint64 kStepBoundMs = 60000;

}  // namespace

// What the stages of the child share (classroom_child.h).
namespace classroom_child {

void Trace(const std::string& line) { child_trace::Write(line); }

child_clock::SteppedClock& Clock() {
  static child_clock::SteppedClock clock;
  return clock;
}

ClassRoomWindow* Window() { return qobject_cast<ClassRoomWindow*>(FindClassRoomWindow()); }

bool Shot(const char* name) {
  const char* folder = std::getenv("KMV_CLASSROOM_SHOTS");
  if (!folder || !Window()) return true;
  const QString path = QString::fromLocal8Bit(folder) + "/" + name;
  // The whole window, and its seat panel on its own.
  if (!Window()->grab().save(path + ".png") ||
      !Window()->grab(QRect(0, 65, 205, 594)).save(path + "_seats.png"))
    Trace(std::string("failed shot ") + name);
  return true;
}

QPushButton* ShownButton(QWidget* parent, const char* name) {
  return child_ui::Shown<QPushButton>(parent, name);
}

bool Click(QPushButton* button) { return child_ui::Click(button); }

MsgBox* OpenMsgBox(const QString& text) { return child_ui::OpenMsgBox(text); }

bool AnswerMsgBox(const QString& text, const QString& answer) {
  return child_ui::AnswerMsgBox(text, answer);
}

// A click of the mouse at a point of the window, as the window system delivers it.
void ClickWindowAt(QWidget* window, QPoint at) {
  QTest::mousePress(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
}

size_t MovesIn(const ChessCmdInfoVector* list) {
  if (!list) return 0;
  size_t n = 0;
  for (const ChessCmdInfo& c : list->cmds) n += (c.code == 46 || c.code == 51) ? 1 : 0;
  return n;
}

// The texts the right bar's chat shows, one per line.
QStringList ChatTexts(ClassroomRightBarFormEx* bar) {
  QStringList texts;
  if (!bar) return texts;
  for (int i = 0; i < bar->ChatLineCount(); ++i) {
    auto* item = qobject_cast<ClassChatItemFormEx*>(bar->ChatLineAt(i));
    if (!item) continue;
    texts << item->name_label()->text() + item->first_line_label()->text() +
                 item->rest_label()->text();
  }
  return texts;
}

// The teacher's stones: black and white in turn on points of the 4-4 and 3-3 lines.
std::vector<std::pair<int, int>> StonePoints() {
  std::vector<std::pair<int, int>> points;
  for (int i = 0; i < 2 * kMovesEachColour + 2; ++i) points.push_back({2 + i % 15, 3 + i / 15 * 12});
  return points;
}

// A board list, for a failure's report.
std::string Entries(const ChessCmdInfoVector& list) {
  std::string text;
  for (const ChessCmdInfo& c : list.cmds) {
    text += std::to_string(c.code) + ":";
    for (int32_t v : {c.param1, c.param2, c.param3, c.param4, c.param5, c.param6})
      text += std::to_string(v) + ",";
    text += c.textParam + " ";
  }
  return text;
}

std::string TeacherUserId() { return std::to_string(LoginUserInfo::GetInstance()->userId); }

}  // namespace classroom_child

namespace {

using namespace classroom_child;
using classroom_seat_ui::ButtonIn;
using classroom_seat_ui::Popup;
using classroom_seat_ui::TileOf;

// What a student heard, for a failure's report.
std::string StudentReport(student::ClassStudent* s) {
  std::string codes;
  for (int code : s->Client()->ReceivedCodes()) codes += std::to_string(code) + ",";
  return "codes " + codes + " malformed " + std::to_string(s->Client()->MalformedMessages()) +
         " messages " + std::to_string(s->Heard());
}

// Which run this is (KMV_CLASSROOM_RUN): the whole class (empty); "manual-load": the
// lesson started and a manual loaded from the library, then the program stops with the
// lesson open; "manual-rebuild": a fresh program (its own data folder, nothing cached)
// enters that lesson, rebuilds it from the channel record and shows the manual's stones,
// its students brought up to date from the record too; "empty-room": the teacher enters
// a room no student is in, the lesson is rebuilt and started and he plays two stones;
// then a student comes, is brought up to date from the channel record and has the
// teacher's board, and a third stone reaches him live; the class ends and the program
// exits in order; "reconnects": the lesson started with every student's heartbeat running
// from then on, two students seated, and the stages of classroom_child_reconnects.cpp
// around a Go duel started as the whole class starts it, then the class ended and the
// program exited in order; "cuts": the lesson started, then the stages of
// classroom_child_cuts.cpp (cuts close to a rebuild's end, the last one kept down until the
// room closes), then the log-out and the exit in order.
enum class RunKind { kWholeClass, kManualLoad, kManualRebuild, kEmptyRoom, kReconnects, kCuts };

RunKind RunKindFromEnvironment() {
  const char* run = std::getenv("KMV_CLASSROOM_RUN");
  const std::string kind = run ? run : "";
  if (kind == "manual-load") return RunKind::kManualLoad;
  if (kind == "manual-rebuild") return RunKind::kManualRebuild;
  if (kind == "empty-room") return RunKind::kEmptyRoom;
  if (kind == "reconnects") return RunKind::kReconnects;
  if (kind == "cuts") return RunKind::kCuts;
  return RunKind::kWholeClass;
}

// The program stops where it stands, as when it is killed: no question, no leave.
[[noreturn]] void StopProgram(const std::string& why) {
  Trace(why);
  std::_Exit(0);
}

class ClassroomRun {
 public:
  void Start() {
    timer_ = new QTimer(qApp);
    QObject::connect(timer_, &QTimer::timeout, [this] { Tick(); });
    clock_.start();
    timer_->start(20);
  }

 private:
  enum Stage {
    kSignIn,
    kSignedIn,
    kRoomOpen,
    kStudentsIn,
    kSynced,
    kStarting,
    kChat,
    kHand,
    kHandDown,
    kPlaying,
    kLeaving,
    kAwayMoves,
    kReturning,
    kCompare,
    kSyncStages,
    kCatchUp,
    kManualRebuilt,
    // --- a room the teacher enters alone ---
    kAloneSynced,
    kAloneStarting,
    kAlonePlaying,
    kLateStudent,
    kLateStone,
    // --- students seated at the board ---
    kChessEnter,
    kChessRoomOpen,
    kChessStudentsIn,
    kChessSynced,
    kChessStarting,
    kSeatTop,
    kSeatBottom,
    kTeacherDrop,
    kDuelStart,
    kDuelDialog,
    kDuelStarted,
    kDuelTeacherHeld,
    kDuelPlay,
    kDuelOver,
    kDuelCompare,
    kForged,
    kHostile,
    kReconnects,
    kReconnectsDuel,
    kCuts,
    // --- end of students seated at the board ---
    kEnding,
    kEndQuestion,
    kClosing,
    kLogout,
    kDone
  };

  void Next(Stage stage, const std::string& trace) {
    if (!trace.empty()) Trace(trace);
    stage_ = stage;
    clock_.restart();
  }
  bool Late(const std::string& what) {
    if (clock_.elapsed() < kStepBoundMs) return false;
    Trace("failed " + what);
    // The run still ends in order: the class ended by its button, then the log-out.
    stage_ = Window() && stage_ < kEnding ? kEnding : kLogout;
    clock_.restart();
    return true;
  }
  const ChessCmdInfoVector* Log() const {
    return ChessCommandManager::GetInstance()->FindBoard(kGoKind);
  }
  ClassOnlineGoBoardFormEx* Board() const {
    return Window() ? Window()->findChild<ClassOnlineGoBoardFormEx*>() : nullptr;
  }
  ClassroomRightBarFormEx* RightBar() const {
    return Window() ? Window()->findChild<ClassroomRightBarFormEx*>() : nullptr;
  }
  bool BoardSettled() const {
    ClassOnlineGoBoardFormEx* board = Board();
    return board && !board->movieRunning && !board->studentStonePending &&
           !board->clickTimerRunning();
  }

  std::string BoardReport() const {
    ClassOnlineGoBoardFormEx* board = Board();
    ClassRoomWindow* window = Window();
    if (!board || !window) return "none";
    const auto point = points_[stones_ > 0 ? stones_ - 1 : 0];
    const QPoint at = board->mapTo(window, board->GridCentre(point.first, point.second));
    QWidget* under = window->childAt(at);
    return std::string("enabled ") + (board->boardEnabled ? "1" : "0") + " forbidden " +
           (board->operationForbidden() ? "1" : "0") + " tool " +
           (board->stoneToolActive ? "1" : "0") + " settled " + (BoardSettled() ? "1" : "0") +
           " under " + (under ? under->metaObject()->className() + std::string(" ") +
                                    under->objectName().toStdString()
                              : std::string("-")) +
           " colour " + std::to_string(board->GoStoneColourAt(point.first, point.second));
  }

  void Tick() {
    switch (stage_) {
      case kSignIn:
        if (demo_sign_in::ClickLogin()) Next(kSignedIn, "login clicked");
        break;
      case kSignedIn:
        if (demo_sign_in::MainWindowStands()) {
          ClassroomManager::GetInstance()->EnterRoom(kCourse);
          Next(kRoomOpen, "signed_in main_window");
        } else {
          Late("sign-in");
        }
        break;
      case kRoomOpen:
        OpenClass();
        break;
      case kStudentsIn:
        StudentsIn();
        break;
      case kSynced:
        if (Window() && !Window()->IsSyncing()) {
          Next(run_ == RunKind::kManualRebuild ? kCatchUp : kStarting, "lesson rebuilt");
        } else {
          Late("lesson rebuild");
        }
        break;
      case kStarting:
        Starting();
        break;
      case kChat:
        Chat();
        break;
      case kHand:
      case kHandDown:
        Hand();
        break;
      case kPlaying:
        Play(2 * kMovesEachColour, kLeaving, "stones played ");
        break;
      case kLeaving:
        Leaving();
        break;
      case kAwayMoves:
        Play(2 * kMovesEachColour + 2, kReturning, "stones played while away ");
        break;
      case kReturning:
        Returning();
        break;
      case kCompare:
        Compare();
        break;
      case kSyncStages:
        // The teacher's connection dropped and rebuilt, a manual, the whiteboard.
        if (!sync_)
          sync_ = std::make_unique<SyncStages>(class_.get(), kGoKind, run_ == RunKind::kManualLoad);
        if (sync_->Tick()) {
          if (run_ == RunKind::kManualLoad) StopProgram("program stopped with the lesson open");
          Next(kSeatTop, "");
        }
        break;
      case kCatchUp:
        CatchUp();
        break;
      case kAloneSynced:
      case kAloneStarting:
        Alone();
        break;
      case kAlonePlaying:
        Play(2, kLateStudent, "stones played alone ");
        break;
      case kLateStudent:
        LateStudent();
        break;
      case kLateStone:
        LateStone();
        break;
      case kManualRebuilt:
        ManualRebuilt();
        break;
      // --- students seated at the board ---
      case kChessEnter:
      case kChessRoomOpen:
      case kChessStudentsIn:
      case kChessSynced:
        ChessRoom();
        break;
      case kChessStarting:
        Starting();
        break;
      case kSeatTop:
      case kSeatBottom:
        SeatStudent();
        break;
      case kTeacherDrop:
        TeacherDrop();
        break;
      case kDuelStart:
      case kDuelDialog:
      case kDuelStarted:
        StartDuel();
        break;
      case kDuelTeacherHeld:
        TeacherHeldOff();
        break;
      case kDuelPlay:
        if (chessRoom_)
          PlayChessDuel();
        else
          PlayDuel();
        break;
      case kDuelOver:
      case kDuelCompare:
        EndDuel();
        break;
      case kForged:
        ForgedCommands();
        break;
      case kReconnects:
        if (!reconnects_) reconnects_ = std::make_unique<ReconnectStages>(class_.get(), kGoKind);
        if (reconnects_->BeforeDuel()) Next(reconnects_->Failed() ? kEnding : kDuelStart, "");
        break;
      case kReconnectsDuel:
        if (reconnects_->InDuel()) Next(reconnects_->Failed() ? kEnding : kDuelOver, "");
        break;
      case kCuts:
        if (!cuts_) cuts_ = std::make_unique<CutStages>(class_.get(), kGoKind);
        // The last cut closes the room; one that failed leaves it to the class button.
        if (cuts_->Tick()) Next(Window() ? kEnding : kClosing, "");
        break;
      case kHostile:
        // Hostile students' commands, then the teacher's connection cut and rebuilt.
        if (!hostile_) hostile_ = std::make_unique<HostileStage>(class_.get(), kGoKind);
        if (hostile_->Tick()) Next(kEnding, "");
        break;
      // --- end of students seated at the board ---
      case kEnding:
        // The class button, once the lesson started, ends it.
        if (Click(ShownButton(Window(), "btn_endclassroom"))) {
          Next(kEndQuestion, "end clicked");
        } else if (!Window()) {
          Next(kLogout, "");
        } else {
          Late("end button");
        }
        break;
      case kEndQuestion:
        if (AnswerMsgBox(QStringLiteral("确认要结束课程吗？"), QStringLiteral("确认"))) {
          Next(kClosing, "end confirmed");
        } else {
          Late("end question");
        }
        break;
      case kClosing:
        if (!Window()) {
          if (class_) {
            StudentHeartbeats(class_.get(), false);
            class_->LeaveAll();
          }
          const bool last = chessRoom_ || run_ == RunKind::kEmptyRoom ||
                            run_ == RunKind::kReconnects || run_ == RunKind::kCuts;
          Next(last ? kLogout : kChessEnter, "classroom closed");
        } else {
          Late("classroom close");
        }
        break;
      case kLogout:
        logOut_.Tick();
        break;
      case kDone:
        break;
    }
  }

  void OpenClass() {
    ClassRoomWindow* window = Window();
    if (!window || ChatRoomModule::GetInstance()->GetRoomId() != window->Info().roomId) {
      Late("classroom window");
      return;
    }
    if (run_ == RunKind::kEmptyRoom) {
      // The student who comes later is not in the room yet.
      class_ = std::make_unique<student::SimulatedClass>(ClassOptions(window));
      class_->AddStudents(1, kFirstStudentId, {"小明"});
      Next(kAloneSynced, "classroom opened room " + window->Info().dataChannelName + " alone");
      return;
    }
    const bool entered = EnterClass(window);
    Next(kStudentsIn, "classroom opened room " + window->Info().dataChannelName +
                          " students entered " + (entered ? "1" : "0"));
  }

  // The six students of the window's room, entered into its chat room and lesson socket.
  static student::SimulatedClass::Options ClassOptions(ClassRoomWindow* window) {
    student::SimulatedClass::Options options;
    options.roomId = window->Info().roomId;
    options.dataChannelName = window->Info().dataChannelName;
    options.socketHost = GetApiSettings().socketHost;
    options.caFile = (QCoreApplication::applicationDirPath() + "/all.pem").toStdString();
    // The deployment's API host is the double's.
    options.serviceUrl = ApiUrlBase(GetApiSettings());
    return options;
  }

  bool EnterClass(ClassRoomWindow* window) {
    class_ = std::make_unique<student::SimulatedClass>(ClassOptions(window));
    class_->AddStudents(kStudents, kFirstStudentId,
                        {"小明", "小红", "小刚", "小丽", "小强", "小芳"});
    return class_->EnterAll();
  }

  // Every student is in the chat room and on the socket, the teacher too (the teacher's own
  // entry may come after the students'); then a first word of a student's.
  bool ClassIn(const char* stage) {
    const size_t online = ChatRoomModule::GetInstance()->GetMembers().size();
    const std::vector<std::string> onSocket = class_->SocketMembers();
    if (!class_->AllConnected() || online < static_cast<size_t>(kStudents) + 1 ||
        onSocket.size() < static_cast<size_t>(kStudents) + 1) {
      Late(std::string(stage) + ", online " + std::to_string(online) + " on the socket " +
           std::to_string(onSocket.size()));
      return false;
    }
    class_->At(0)->RaiseHand(false);
    return true;
  }

  void StudentsIn() {
    // Everybody is on the socket and in the room, the teacher too.
    if (ClassIn("students in"))
      Next(kSynced, "students in " +
                        std::to_string(ChatRoomModule::GetInstance()->GetMembers().size()));
  }

  // The class button, clicked once: false until a click on it was made (by an earlier tick).
  bool StartClicked() {
    if (startClicked_) return true;
    if (Click(ShownButton(Window(), "btn_startclassroom"))) {
      startClicked_ = true;
      Trace("start clicked");
    } else {
      Late("start button");
    }
    return false;
  }

  void Starting() {
    ClassRoomWindow* window = Window();
    if (!StartClicked()) return;
    size_t saw = 0;
    for (size_t i = 0; i < class_->Size(); ++i) saw += class_->At(i)->CourseId() != 0 ? 1 : 0;
    if (window && window->IsCourseStarted() && saw == class_->Size() && chessRoom_) {
      Next(kSeatTop, "chess lesson started students_saw_start " + std::to_string(saw));
    } else if (window && window->IsCourseStarted() && saw == class_->Size() &&
               run_ == RunKind::kReconnects) {
      // From here to the end every student's heartbeat comes each second, through every sync.
      StudentHeartbeats(class_.get(), true);
      Next(kSeatTop, "lesson started students_saw_start " + std::to_string(saw));
    } else if (window && window->IsCourseStarted() && saw == class_->Size() &&
               run_ == RunKind::kCuts) {
      Next(kCuts, "lesson started students_saw_start " + std::to_string(saw));
    } else if (window && window->IsCourseStarted() && saw == class_->Size() &&
               run_ == RunKind::kManualLoad) {
      Next(kSyncStages, "lesson started students_saw_start " + std::to_string(saw));
    } else if (window && window->IsCourseStarted() && saw == class_->Size()) {
      for (size_t i = 0; i < class_->Size(); ++i)
        class_->At(i)->Say("老师好，我是" + class_->At(i)->Info().nickName);
      Next(kChat, "lesson started students_saw_start " + std::to_string(saw));
    } else if (Late("lesson start, students saw " + std::to_string(saw))) {
      Trace("student heard: " + StudentReport(class_->At(0)));
    }
  }

  void Chat() {
    const QStringList texts = ChatTexts(RightBar());
    int shown = 0;
    for (size_t i = 0; i < class_->Size(); ++i) {
      const QString line =
          QString::fromStdString("老师好，我是" + class_->At(i)->Info().nickName);
      for (const QString& t : texts) {
        if (t.contains(line)) {
          ++shown;
          break;
        }
      }
    }
    if (shown == kStudents) {
      class_->At(2)->RaiseHand(true);
      Next(kHand, "chat lines shown " + std::to_string(shown));
    } else if (Late("chat lines, shown " + std::to_string(shown))) {
      Trace("chat: " + texts.join(" | ").toStdString());
    }
  }

  void Hand() {
    const std::string account = class_->At(2)->Info().account;
    const bool up = ChatRoomModule::GetInstance()->GetMember(account).isHandsUp;
    if (stage_ == kHand && up) {
      class_->At(2)->RaiseHand(false);
      Next(kHandDown, "hand raised " + account);
    } else if (stage_ == kHandDown && !up) {
      Next(kPlaying, "hand lowered " + account);
    } else {
      Late("hand " + account);
    }
  }

  // The teacher's stones, one at a time: the tool of its colour, then a click on the point,
  // once the log holds every stone before it (on its echo) and the board is at rest.
  void Play(size_t upTo, Stage next, const std::string& done) {
    const size_t moves = MovesIn(Log());
    if (moves < stones_ || !BoardSettled()) {
      if (Late("stone " + std::to_string(stones_) + " log " + std::to_string(moves)))
        Trace("board " + BoardReport());
      return;
    }
    if (stones_ == upTo) {
      Next(next, done + std::to_string(moves));
      return;
    }
    ClassRoomWindow* window = Window();
    QPushButton* tool = ShownButton(window, stones_ % 2 == 0 ? "btn_go_black" : "btn_go_white");
    if (!tool) {
      Late("stone tool");
      return;
    }
    Click(tool);
    const auto point = points_[stones_];
    ClassOnlineGoBoardFormEx* board = Board();
    ClickWindowAt(window, board->mapTo(window, board->GridCentre(point.first, point.second)));
    ++stones_;
    clock_.restart();
  }

  // The fresh program's students come in as fresh clients too: each is brought up to date
  // from the room's channel record (again when the room spoke meanwhile).
  void CatchUp() {
    while (caughtUp_ < class_->Size()) {
      std::string error;
      if (!class_->At(caughtUp_)->Return(&error)) {
        if (error == "the room spoke during the catch-up" && ++catchUps_ < 10) return;
        Trace("failed catch-up of " + class_->At(caughtUp_)->Info().account + ": " + error);
        StopProgram("program stopped");
      }
      ++caughtUp_;
    }
    Next(kManualRebuilt, "students caught up " + std::to_string(caughtUp_));
  }

  // The rebuilt board is the manual's, on the teacher's window and for every student.
  void ManualRebuilt() {
    std::string shown;
    if (!ManualStonesShown(&shown)) {
      if (Late("manual's stones after the rebuild")) {
        Trace("teacher board " + shown);
        StopProgram("program stopped");
      }
      return;
    }
    std::string teacher;
    int equal = 0;
    if (!ChainsCompared(kGoKind, &equal, &teacher)) return;
    StopProgram("fresh program shows the manual, stones " + std::to_string(ManualStoneCount()) +
                " chains equal " + std::to_string(equal) + " of " + std::to_string(kStudents) +
                " moves " + std::to_string(MovesIn(Log())));
  }

  // Alone in the room: the teacher alone on the socket, the lesson rebuilt and the class
  // button taking a click; then the lesson starts.
  void Alone() {
    ClassRoomWindow* window = Window();
    const std::vector<std::string> onSocket = class_->SocketMembers();
    const std::string teacher = std::to_string(LoginUserInfo::GetInstance()->userId);
    const bool alone = onSocket.size() == 1 && onSocket[0] == teacher;
    if (stage_ == kAloneSynced) {
      if (!window || window->IsSyncing() || !alone || !ShownButton(window, "btn_startclassroom")) {
        Late(std::string("lesson rebuild alone, syncing ") +
             (window && window->IsSyncing() ? "1" : "0") + " on the socket " +
             std::to_string(onSocket.size()));
        return;
      }
      Next(kAloneStarting, "lesson rebuilt alone, on the socket " + std::to_string(onSocket.size()));
      return;
    }
    if (!StartClicked()) return;
    if (!window || !window->IsCourseStarted()) {
      Late("lesson start alone");
      return;
    }
    Next(kAlonePlaying, "lesson started alone");
  }

  // The student comes into the room, is brought up to date from the channel record (again
  // when the teacher's heartbeat came meanwhile) and has the teacher's board and lesson.
  void LateStudent() {
    student::ClassStudent* late = class_->At(0);
    bool upToDate = false;
    std::string error;
    if (!CaughtUpOnEntry(late, &upToDate, &error)) return;
    if (!upToDate) {
      Trace("failed late student's catch-up: " + error);
      Next(kEnding, "");
      return;
    }
    std::string teacher;
    int equal = 0;
    if (!ChainsCompared(kGoKind, &equal, &teacher)) return;
    const ChessCmdInfoVector heard = late->BoardCommands(kGoKind);
    Next(kLateStone, "late student " + late->Info().account + " caught up, course " +
                         (late->CourseId() != 0 ? "started" : "not started") + " chains equal " +
                         std::to_string(equal) + " of 1 moves " + std::to_string(MovesIn(&heard)));
  }

  // A third stone, clicked once the student is in, reaches him live.
  void LateStone() {
    const size_t moves = MovesIn(Log());
    if (stones_ < 3 || moves < 3 || !BoardSettled()) {
      Play(3, kLateStone, "");
      return;
    }
    const ChessCmdInfoVector heard = class_->At(0)->BoardCommands(kGoKind);
    if (MovesIn(&heard) < 3) {
      Late("stone for the late student, heard " + std::to_string(MovesIn(&heard)));
      return;
    }
    std::string teacher;
    int equal = 0;
    if (!ChainsCompared(kGoKind, &equal, &teacher)) return;
    Next(kEnding, "stone reached the late student, chains equal " + std::to_string(equal) +
                      " of 1 moves " + std::to_string(moves) + " chain " + teacher);
  }

  void Leaving() {
    student::ClassStudent* away = class_->At(kStudents - 1);
    if (away->Present()) {
      away->Leave();
      return;
    }
    const std::string account = away->Info().account;
    if (ChatRoomModule::GetInstance()->GetMember(account).isOnline) {
      Late("student leave");
      return;
    }
    Next(kAwayMoves, "student left " + account);
  }

  void Returning() {
    student::ClassStudent* back = class_->At(kStudents - 1);
    bool upToDate = false;
    std::string error;
    if (!CaughtUpOnEntry(back, &upToDate, &error)) return;
    Next(kCompare, "student returned " + back->Info().account + (upToDate ? " up to date" : " " + error));
  }

  // The student comes into the room (once) and, when he is in it and on the socket, is
  // brought up to date from the channel record: true once that was done (`upToDate` and
  // `error` say how), false meanwhile. The teacher's command heartbeat may pass while the
  // record is fetched: the catch-up is then made again, with the newer record.
  bool CaughtUpOnEntry(student::ClassStudent* s, bool* upToDate, std::string* error) {
    if (!s->Present()) {
      s->Enter();
      return false;
    }
    if (!s->Connected() || !ChatRoomModule::GetInstance()->GetMember(s->Info().account).isOnline) {
      Late("student in " + s->Info().account);
      return false;
    }
    *upToDate = s->Return(error);
    return *upToDate || *error != "the room spoke during the catch-up" || ++catchUps_ >= 10;
  }

  // How many students' logs of a board kind carry the teacher's chain; false while some do
  // not and the last echoes may still come (5 s). A mismatch is written to the trace.
  bool ChainsCompared(int kind, int* equal, std::string* teacher) const {
    const ChessCmdInfoVector* log = ChessCommandManager::GetInstance()->FindBoard(kind);
    *teacher = log ? student::SimulatedClass::BoardChain(*log) : std::string();
    *equal = 0;
    for (size_t i = 0; i < class_->Size(); ++i)
      *equal += student::SimulatedClass::BoardChain(class_->At(i)->BoardCommands(kind)) == *teacher;
    const int students = static_cast<int>(class_->Size());
    if (*equal != students && clock_.elapsed() < 5000) return false;
    if (*equal != students) {
      Trace("teacher log " + Entries(log ? *log : ChessCmdInfoVector()));
      for (size_t i = 0; i < class_->Size(); ++i)
        Trace(class_->At(i)->Info().account + " log " +
              Entries(class_->At(i)->BoardCommands(kind)));
    }
    return true;
  }

  void Compare() {
    const ChessCmdInfoVector* log = Log();
    std::string teacher;
    int equal = 0;
    if (!ChainsCompared(kGoKind, &equal, &teacher)) return;
    Next(kSyncStages, "board chains equal " + std::to_string(equal) + " of " +
                      std::to_string(kStudents) + " moves " + std::to_string(MovesIn(log)) +
                      " chain " + teacher);
  }

  // --- students seated at the board ---
  // Two students are seated through the seat panel's add buttons and the selection popup,
  // a duel is started with the panel's start button and the new-board dialog, and the two
  // play ten moves each in turn, as their clients follow the seats and the turn they hear.
  // The teacher's board is held while students hold both seats; on Go a stone played out of
  // turn is refused by the teacher's board. Then a chess course's room, entered as the Go
  // one was, has two other students play a duel with captures, a castle and a promotion.
  // After each duel every student's log carries the teacher's chain.

  static constexpr int kChessKind = 3;
  static constexpr int64_t kChessCourse = 880002;
  static constexpr int kDuelMoves = 20;

  int DuelKind() const { return chessRoom_ ? kChessKind : kGoKind; }
  // The seated players: Go the first two students, chess the next two.
  student::ClassStudent* Player(bool top) const { return class_->At((chessRoom_ ? 2 : 0) + (top ? 0 : 1)); }
  const ChessCmdInfoVector* LogOf(int kind) const {
    return ChessCommandManager::GetInstance()->FindBoard(kind);
  }
  ChessBoard* ChessBoardOf() const {
    return Window() ? Window()->findChild<ChessBoard*>() : nullptr;
  }
  // The chess board as rows of letters from the top (white upper case, black lower case).
  std::string ChessText() const {
    ChessBoard* board = ChessBoardOf();
    if (!board) return std::string();
    int32_t layout[64];
    board->FillLayout(layout);
    ChessInfoVector pieces;
    for (int c = 0; c < 8; ++c)
      for (int r = 0; r < 8; ++r)
        if (layout[c * 8 + r] >= 0) pieces.push_back(ChessInfo{layout[c * 8 + r], c, r});
    return student::SimulatedStudent::BoardText(kChessKind, pieces);
  }
  static std::string OneLine(std::string text) {
    for (char& c : text)
      if (c == '\n') c = '/';
    return text;
  }


  // How many students heard that `account` holds `seat`.
  size_t HeardSeat(const std::string& account, int seat) const {
    size_t n = 0;
    for (size_t i = 0; i < class_->Size(); ++i)
      n += class_->At(i)->Client()->SeatOf(account) == seat ? 1 : 0;
    return n;
  }
  size_t HeardGameState(int state) const {
    size_t n = 0;
    for (size_t i = 0; i < class_->Size(); ++i)
      n += class_->At(i)->Client()->GameState() == state ? 1 : 0;
    return n;
  }
  QFrame* Cover(const char* name) const {
    return Window() ? Window()->findChild<QFrame*>(QLatin1String(name)) : nullptr;
  }

  // The seat panel's six step buttons take clicks (a running duel closes them, so that the
  // teacher cannot step the players' game).
  bool SteppingOpen() const {
    int open = 0;
    for (const char* name : {"btn_back_one", "btn_back_five", "btn_back_first", "btn_forward_one",
                             "btn_forward_five", "btn_forward_last"})
      open += ShownButton(Window() ? Window()->findChild<ClassroomSeatPanel*>() : nullptr, name)
                  ? 1
                  : 0;
    return open == 6;
  }

  // The seat panel shades the seat that waits: the top one while the side that opens (Go
  // black, chess white) is to move, the bottom one otherwise.
  bool MarkerFollowsTurn() const {
    if (!Window()) return false;
    QFrame* top = nullptr;
    QFrame* bottom = nullptr;
    for (QFrame* marker : Window()->findChildren<QFrame*>(chessRoom_ ? "fr_19" : "fr_18")) {
      const int y = marker->mapTo(Window(), QPoint(0, 0)).y();
      if (!top || y < top->mapTo(Window(), QPoint(0, 0)).y()) top = marker;
      if (!bottom || y > bottom->mapTo(Window(), QPoint(0, 0)).y()) bottom = marker;
    }
    const bool openerToMove = duelMoves_ % 2 == 0;
    return top && bottom && top != bottom && top->isVisible() == openerToMove &&
           bottom->isVisible() == !openerToMove;
  }

  // The chess course's room: the double makes the rooms entered next chess rooms, the room
  // is entered as the Go one was, the six students come in and the lesson is started by
  // the class button (Starting).
  void ChessRoom() {
    ClassRoomWindow* window = Window();
    switch (stage_) {
      case kChessEnter:
        chessRoom_ = true;
        startClicked_ = false;
        if (!class_->ControlPost("/__test/classroom?action=config&subjectId=1048&title=" +
                                 QUrl::toPercentEncoding(QStringLiteral("国际象棋提高班"))
                                     .toStdString())) {
          Late("chess room config");
          return;
        }
        class_.reset();
        ClassroomManager::GetInstance()->EnterRoom(kChessCourse);
        Next(kChessRoomOpen, "chess room asked");
        return;
      case kChessRoomOpen:
        if (!window || window->Info().subjectId != 1048 ||
            ChatRoomModule::GetInstance()->GetRoomId() != window->Info().roomId) {
          Late("chess classroom window");
          return;
        }
        Next(kChessStudentsIn, std::string("chess classroom opened room ") +
                                   window->Info().dataChannelName + " students entered " +
                                   (EnterClass(window) ? "1" : "0"));
        return;
      case kChessStudentsIn:
        if (ClassIn("chess students in")) Next(kChessSynced, "chess students in");
        return;
      default:
        if (window && !window->IsSyncing())
          Next(kChessStarting, "chess lesson rebuilt");
        else
          Late("chess lesson rebuild");
        return;
    }
  }

  // The add button of the seat, a click on the student's head in the popup, and every
  // student hears the seat taken (64).
  void SeatStudent() {
    const bool top = stage_ == kSeatTop;
    student::ClassStudent* player = Player(top);
    const std::string account = player->Info().account;
    // The seat as the board's panel numbers it: Go 0 top, chess 1 top.
    const int seat = chessRoom_ ? (top ? 1 : 0) : (top ? 0 : 1);
    if (!seatListOpened_) {
      if (Click(ButtonIn(Window(), top ? "frame_tadd" : "frame_badd", "btn_addstu")))
        seatListOpened_ = true;
      else
        Late("add student button");
      return;
    }
    if (!seatTileClicked_) {
      ClassStudentItemFormEx* tile = TileOf(Popup(), account);
      if (tile) {
        QTest::mouseClick(tile, Qt::LeftButton);
        seatTileClicked_ = true;
      } else {
        Late("student tile " + account);
      }
      return;
    }
    const size_t heard = HeardSeat(account, seat);
    if (heard < class_->Size()) {
      Late("seat heard " + std::to_string(heard));
      return;
    }
    seatListOpened_ = false;
    seatTileClicked_ = false;
    if (ClassroomStuSelectFormEx* popup = Popup()) popup->hide();
    Next(top                             ? kSeatBottom
         : chessRoom_                    ? kDuelStart
         : run_ == RunKind::kReconnects ? kReconnects
                                         : kTeacherDrop,
         std::string(top ? "seated top " : "seated bottom ") + account + " heard by " +
             std::to_string(heard));
  }

  // The fewest times any student heard `code`.
  size_t LeastHeard(int code) const {
    size_t least = SIZE_MAX;
    for (size_t i = 0; i < class_->Size(); ++i)
      least = std::min(least, class_->At(i)->Client()->CountReceived(code));
    return least;
  }

  // A mark behind what a student sent: he raises his hand, and once the teacher's window
  // shows it up and every student heard it, everything he sent before it was taken (or
  // refused) by everyone, as the room relays in one order. False while it has not come.
  bool HandMarkPassed(student::ClassStudent* sender) {
    if (!handMarkSent_) {
      handsHeard_ = LeastHeard(62);
      sender->RaiseHand(true);
      handMarkSent_ = true;
      return false;
    }
    if (!ChatRoomModule::GetInstance()->GetMember(sender->Info().account).isHandsUp ||
        LeastHeard(62) <= handsHeard_)
      return false;
    return true;
  }
  // Once the mark behind what `sender` sent has come everywhere, the boards compared (the
  // teacher's chain in `teacher`) and the hand lowered again; false until then.
  bool ComparedBehindMark(student::ClassStudent* sender, const std::string& what, int* equal,
                          std::string* teacher) {
    if (!HandMarkPassed(sender)) {
      Late("hand behind " + what);
      return false;
    }
    if (!ChainsCompared(kGoKind, equal, teacher)) return false;
    sender->RaiseHand(false);
    handMarkSent_ = false;
    return true;
  }

  // In teaching mode, with the two students seated: the teacher presses the black stone
  // tool's point and holds the button (the drop in progress) while the student of the
  // bottom seat plays a white stone; once that stone shows on the teacher's board the
  // teacher lets go. Both stones stand on every board, in the room's one order.
  void TeacherDrop() {
    constexpr int kTeacherColumn = 5, kTeacherRow = 16, kStudentColumn = 7, kStudentRow = 16;
    ClassRoomWindow* window = Window();
    ClassOnlineGoBoardFormEx* board = Board();
    if (!window || !board) {
      Late("board for the drop");
      return;
    }
    const QPoint at = board->mapTo(window, board->GridCentre(kTeacherColumn, kTeacherRow));
    switch (dropPhase_) {
      case 0: {
        QPushButton* tool = ShownButton(window, "btn_go_black");
        if (!tool || !BoardSettled()) {
          Late("stone tool for the drop");
          return;
        }
        Click(tool);
        dropMovesBefore_ = MovesIn(Log());
        QTest::mousePress(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
        Player(false)->PlayMove({1, -1, -1, kStudentColumn, kStudentRow});
        dropPhase_ = 1;
        return;
      }
      case 1:
        // The student's stone arrives while the teacher's button is down.
        if (board->GoStoneColourAt(kStudentColumn, kStudentRow) != 1 || board->movieRunning ||
            board->studentStonePending) {
          if (Late("student's stone during the drop")) Trace("board " + BoardReport());
          return;
        }
        QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
        dropPhase_ = 2;
        return;
      default:
        break;
    }
    const size_t moves = MovesIn(Log());
    if (moves < dropMovesBefore_ + 2 || !BoardSettled() ||
        board->GoStoneColourAt(kTeacherColumn, kTeacherRow) != 0) {
      if (Late("teacher's stone after the drop, moves " + std::to_string(moves)))
        Trace("board " + BoardReport());
      return;
    }
    std::string teacher;
    int equal = 0;
    if (!ChainsCompared(kGoKind, &equal, &teacher)) return;
    dropPhase_ = 0;
    Next(kDuelStart, "drop with a student's stone, teacher " +
                         std::to_string(board->GoStoneColourAt(kTeacherColumn, kTeacherRow)) +
                         " student " +
                         std::to_string(board->GoStoneColourAt(kStudentColumn, kStudentRow)) +
                         " moves " + std::to_string(moves - dropMovesBefore_) + " chains equal " +
                         std::to_string(equal) + " of " + std::to_string(kStudents));
  }

  // An unseated student sends what only the teacher sends: a step back, a cleared board,
  // a new board and the end of the lesson. The teacher's window and every student's client
  // refuse them: the boards stay as they were, the lesson goes on.
  void ForgedCommands() {
    student::ClassStudent* forger = class_->At(4);
    if (!forgedSent_) {
      const ChessCmdInfoVector* log = Log();
      forgedChainBefore_ = log ? student::SimulatedClass::BoardChain(*log) : std::string();
      forger->SendCommand(70, {CommandArg::Int(1), CommandArg::Int(5)});
      forger->SendCommand(59, {CommandArg::Int(kGoKind)});
      forger->SendCommand(67, {CommandArg::Int(kGoKind), CommandArg::Text("第9局"), CommandArg::Int(0),
                               CommandArg::Text("{\"layout\":0,\"layoutIndex\":-1,\"order\":0,\"role\":2}")});
      forger->SendCommand(8, {CommandArg::Text(std::to_string(kCourse))});
      forgedSent_ = true;
      return;
    }
    std::string teacher;
    int equal = 0;
    if (!ComparedBehindMark(forger, "the teacher's commands", &equal, &teacher)) return;
    size_t ended = 0;
    for (size_t i = 0; i < class_->Size(); ++i) ended += class_->At(i)->Client()->EndedByTeacher() ? 1 : 0;
    const bool open = Window() && !ClassRoomWindow::s_classRoomClosing && Window()->IsCourseStarted();
    forgedSent_ = false;
    Next(kHostile, std::string("teacher's commands from a student refused, board ") +
                      (teacher == forgedChainBefore_ ? "kept" : "changed") + " chains equal " +
                      std::to_string(equal) + " of " + std::to_string(kStudents) + " lesson " +
                      (open ? "open" : "closed") + " ended for " + std::to_string(ended));
  }

  // The start button of the seat panel opens the new-board dialog in duel mode; its create
  // button starts the game.
  void StartDuel() {
    ClassRoomWindow* window = Window();
    if (stage_ == kDuelStart) {
      if (Click(ButtonIn(window, "frame_start", "btn_startchess")))
        Next(kDuelDialog, "duel start clicked");
      else
        Late("duel start button");
      return;
    }
    if (stage_ == kDuelDialog) {
      auto* dialog = window ? window->findChild<CreateChessBoardDialog*>(
                                  QStringLiteral("classroom_create_board_dialog"))
                            : nullptr;
      if (!dialog || !dialog->isVisible()) {
        Late("new-board dialog");
        return;
      }
      const std::string mode = dialog->modeList()->currentText().toStdString();
      const std::string detail = (chessRoom_ ? dialog->firstList() : dialog->linesList())
                                     ->currentText()
                                     .toStdString();
      Click(dialog->createButton());
      Next(kDuelStarted, "duel dialog " + mode + " " + detail);
      return;
    }
    QFrame* mask = Cover("classroom_board_mask");
    const size_t started = HeardGameState(3);
    // The side that opens: Go black, chess white (both 0).
    const int next = Player(false)->Client()->NextSide(DuelKind());
    if (started < class_->Size() || !mask || !mask->isVisible() || next != 0) {
      Late("duel started, heard " + std::to_string(started));
      return;
    }
    Next(run_ == RunKind::kReconnects ? kReconnectsDuel : kDuelTeacherHeld,
         "duel started heard by " + std::to_string(started) + " board held");
  }

  // Students hold both seats: a teacher's click on the board moves nothing and says why.
  void TeacherHeldOff() {
    ClassRoomWindow* window = Window();
    const QString why = QStringLiteral("请先取消学生操作");
    ClassOnlineGoBoardFormEx* board = Board();
    ChessBoard* chess = ChessBoardOf();
    if (!teacherTried_) {
      // Go: an empty point; chess: a white pawn.
      const QPoint at = chessRoom_ ? chess->mapTo(window, chess->GridToPoint(4, 6))
                                   : board->mapTo(window, board->GridCentre(9, 9));
      ClickWindowAt(window, at);
      teacherTried_ = true;
      heldNoticeShown_ = false;
    }
    // The notice comes with the press and closes by itself soon: looked for at once.
    heldNoticeShown_ = heldNoticeShown_ || OpenMsgBox(why) != nullptr;
    if (!heldNoticeShown_) {
      Late("held board notice");
      return;
    }
    teacherTried_ = false;
    const std::string after = chessRoom_ ? OneLine(ChessText()).substr(54, 8)
                                         : std::to_string(board->GoStoneColourAt(9, 9));
    Next(kDuelPlay, "teacher held off, board " + after + " moves " +
                        std::to_string(MovesIn(LogOf(DuelKind()))) + " stepping " +
                        (SteppingOpen() ? "open" : "closed"));
  }

  // The seated players' stones in turn, black first: black on the 6th line, white on the
  // 14th. Once, on black's turn, white plays out of turn.
  void PlayDuel() {
    constexpr int kOutOfTurnAt = 6;
    if (outOfTurnSent_ && !outOfTurnCompared_) {
      // Behind the stray stone, a mark from its sender: when it has come everywhere, so
      // has the stray, and no board took it.
      std::string teacher;
      int equal = 0;
      if (!ComparedBehindMark(Player(duelMoves_ % 2 == 0), "the stone out of turn", &equal, &teacher))
        return;
      outOfTurnCompared_ = true;
      Trace("out of turn refused on the teacher's board " +
            std::string(Board()->GoStoneColourAt(15, 9) == -1 ? "empty" : "taken") +
            ", chains equal " + std::to_string(equal) + " of " + std::to_string(kStudents) +
            " moves " + std::to_string(MovesIn(Log())));
      clock_.restart();
      return;
    }
    const size_t moves = MovesIn(Log());
    // A stone out of turn is refused: it shows nowhere and the board log never has it.
    const size_t expected = static_cast<size_t>(duelMoves_);
    if (moves < expected || !BoardSettled()) {
      if (Late("duel stone " + std::to_string(duelMoves_) + " log " + std::to_string(moves)))
        Trace("board " + BoardReport());
      return;
    }
    ClassOnlineGoBoardFormEx* board = Board();
    if (duelMoves_ > 0 && !duelChecked_) {
      // The last stone shows on the teacher's board; the window takes the room's messages
      // in order, so the stray one before it has been taken too.
      const int i = duelMoves_ - 1;
      const int colour = i % 2;
      if (board->GoStoneColourAt(3 + i / 2, colour == 0 ? 5 : 13) != colour) {
        Late("duel stone " + std::to_string(i) + " shown");
        return;
      }
      duelChecked_ = true;
      ++duelApplied_;
      if (outOfTurnSent_ && !outOfTurnChecked_) {
        outOfTurnChecked_ = true;
        outOfTurnRefused_ = board->GoStoneColourAt(15, 9) != 1;
      }
      markersRight_ += MarkerFollowsTurn() ? 1 : 0;
    }
    if (duelMoves_ == kDuelMoves) {
      Next(kDuelOver, "duel stones applied " + std::to_string(duelApplied_) + " of " +
                          std::to_string(kDuelMoves) + " out of turn " +
                          (outOfTurnRefused_ ? "refused" : "applied") + " moves " +
                          std::to_string(moves) + " turn shown " + std::to_string(markersRight_));
      return;
    }
    if (duelMoves_ == kDuelMoves / 2 && !shotTaken_) shotTaken_ = Shot("classroom_go_duel");
    const int colour = duelMoves_ % 2;
    student::ClassStudent* mover = Player(colour != 0);
    student::ClassStudent* waiting = Player(colour == 0);
    if (duelMoves_ == kOutOfTurnAt && !outOfTurnSent_) {
      const student::Move stray{1 - colour, -1, -1, 15, 9};
      // The obedient client keeps still; a stray one sends it all the same.
      if (waiting->PlayInTurn(kGoKind, stray)) {
        Trace("failed out of turn: the client played");
      } else {
        waiting->PlayMove(stray);
      }
      outOfTurnSent_ = true;
      clock_.restart();
      return;
    }
    PlaySeated(mover, {colour, -1, -1, 3 + duelMoves_ / 2, colour == 0 ? 5 : 13});
  }

  // The next seated move, once its player's client lets it: until the last move's echo
  // reached the player, it is not its turn yet.
  void PlaySeated(student::ClassStudent* mover, const student::Move& move) {
    if (!mover->PlayInTurn(DuelKind(), move)) {
      Late("duel turn of " + mover->Info().account);
      return;
    }
    ++duelMoves_;
    duelChecked_ = false;
    clock_.restart();
  }

  // The chess duel: white (bottom seat) and black (top seat) in turn, a game with captures,
  // black's long castle and white's promotion on h8. Each move is awaited until the
  // teacher's board shows what the mover's own client shows.
  void PlayChessDuel() {
    const student::GameScript game = student::ChessGame();
    const size_t moves = MovesIn(LogOf(kChessKind));
    ChessBoard* board = ChessBoardOf();
    if (duelMoves_ > 0) {
      student::ClassStudent* last = Player((duelMoves_ - 1) % 2 != 0);
      const std::string shown = ChessText();
      const std::string mirror = student::SimulatedStudent::BoardText(
          kChessKind, last->Client()->BoardPieces(kChessKind));
      if (moves < static_cast<size_t>(duelMoves_) || !board || board->IsAnimating() ||
          shown != mirror) {
        if (Late("chess move " + std::to_string(duelMoves_) + " log " + std::to_string(moves)))
          Trace("teacher " + OneLine(shown) + " student " + OneLine(mirror));
        return;
      }
      if (!duelChecked_) {
        duelChecked_ = true;
        markersRight_ += MarkerFollowsTurn() ? 1 : 0;
      }
    }
    if (duelMoves_ == kDuelMoves) {
      Next(kDuelOver, "chess moves applied " + std::to_string(duelMoves_) + " turn shown " +
                          std::to_string(markersRight_) + " board " + OneLine(ChessText()));
      return;
    }
    if (duelMoves_ == kDuelMoves / 2 && !shotTaken_) shotTaken_ = Shot("classroom_chess_duel");
    const int side = duelMoves_ % 2;  // 0 white
    const student::Move& move = side == 0 ? game.teacher[duelMoves_ / 2] : game.student[duelMoves_ / 2];
    PlaySeated(Player(side != 0), move);
  }

  // The over button of the seat panel ends the game; then the chains are compared.
  void EndDuel() {
    if (stage_ == kDuelOver) {
      if (!duelOverClicked_) {
        if (Click(ButtonIn(Window(), "frame_start", "btn_overchess")))
          duelOverClicked_ = true;
        else
          Late("duel over button");
        return;
      }
      const size_t over = HeardGameState(2);
      QFrame* mask = Cover("classroom_board_mask");
      if (over < class_->Size() || (mask && mask->isVisible())) {
        Late("duel over, heard " + std::to_string(over));
        return;
      }
      Next(kDuelCompare, "duel over heard by " + std::to_string(over) + " board free stepping " +
                             (SteppingOpen() ? "open" : "closed"));
      return;
    }
    const ChessCmdInfoVector* log = LogOf(DuelKind());
    std::string teacher;
    int equal = 0;
    if (!ChainsCompared(DuelKind(), &equal, &teacher)) return;
    // The next duel starts afresh.
    duelMoves_ = 0;
    markersRight_ = 0;
    duelOverClicked_ = false;
    shotTaken_ = false;
    Next(chessRoom_ || run_ == RunKind::kReconnects ? kEnding : kForged, std::string(chessRoom_ ? "chess" : "go") + " duel chains equal " +
                      std::to_string(equal) + " of " + std::to_string(kStudents) + " moves " +
                      std::to_string(MovesIn(log)) + " chain " + teacher);
  }

  bool chessRoom_ = false;
  bool seatListOpened_ = false;
  bool seatTileClicked_ = false;
  bool teacherTried_ = false;
  bool heldNoticeShown_ = false;
  int duelMoves_ = 0;
  int duelApplied_ = 0;
  int markersRight_ = 0;
  bool duelChecked_ = false;
  bool outOfTurnSent_ = false;
  bool outOfTurnChecked_ = false;
  bool outOfTurnRefused_ = false;
  bool outOfTurnCompared_ = false;
  bool handMarkSent_ = false;
  size_t handsHeard_ = 0;
  int dropPhase_ = 0;
  size_t dropMovesBefore_ = 0;
  bool forgedSent_ = false;
  std::string forgedChainBefore_;
  bool duelOverClicked_ = false;
  bool shotTaken_ = false;
  // --- end of students seated at the board ---

  const RunKind run_ = RunKindFromEnvironment();
  size_t caughtUp_ = 0;
  QTimer* timer_ = nullptr;
  QElapsedTimer clock_;
  Stage stage_ = kSignIn;
  child_ui::LogOut logOut_{kStepBoundMs, [this] {
    Next(kDone, "");
    timer_->stop();
    class_.reset();
  }};
  std::unique_ptr<student::SimulatedClass> class_;
  std::unique_ptr<SyncStages> sync_;
  std::unique_ptr<HostileStage> hostile_;
  std::unique_ptr<ReconnectStages> reconnects_;
  std::unique_ptr<CutStages> cuts_;
  bool startClicked_ = false;
  size_t stones_ = 0;
  int catchUps_ = 0;
  const std::vector<std::pair<int, int>> points_ = StonePoints();
};

}  // namespace

int main(int argc, char** argv) {
  // Before any thread reads the clock.
  nbase::TimeTicks::SetClockForTesting(&Clock());
  static ClassroomRun run;
  SetStartupStepObserver([](const char* step) {
    if (std::string(step) == "exec") QTimer::singleShot(0, [] { run.Start(); });
  });
  const int code = RunApplication(argc, argv);
  Trace("returned " + std::to_string(code));
  return code;
}
