// The program run as a child process for the end-to-end lesson test. It records each step
// in the file named by KMV_APP_TRACE (one line each) and, once the event loop runs:
//   signs the demo teacher in (KMV_DEMO_MOBILE / KMV_DEMO_PASSWORD) on the login window;
//   puts a simulated student into the lesson's signalling channel (the signalling stand-in
//   runs in this process);
//   then gives two one-to-one lessons, a Go lesson and a chess lesson (one window is one
//   or the other), each opened through the lesson window's entry point as an accepted call
//   would open it:
//     presses start and waits for the student's confirmation;
//     (chess) sets up a duel board, so that the rules take castling and promotion;
//     plays ten moves each way on the window's board (the teacher's through the board, the
//     student's from its script) and compares the boards;
//     draws a stroke each way on the whiteboard;
//     loses the student for 20 s of the replaceable clock while the teacher moves on,
//     lets it come back and rebuild its board from the recovery data, and compares again;
//     ends the lesson and waits for the window to close;
//   logs out from the main window and lets the program exit in order.
// Every wait is for a state, with a generous bound: a step that does not come within it
// ends the run with a "failed <what>" line.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/startup.h"
#include "base/base_thread_manager.h"
#include "base/time.h"
#include "channel/channel_kind.h"
#include "channel/lesson_channel_holder.h"
#include "command/chess_command_manager.h"
#include "command/command_manager.h"
#include "common/lesson_records.h"
#include "game/chess_board.h"
#include "game/chess_button.h"
#include "game/class_online_go_board_form_ex.h"
#include "lesson/class_online_manager.h"
#include "lesson/class_online_window.h"
#include "testing/app/demo_sign_in.h"
#include "testing/student/agora_peer_link.h"
#include "testing/student/recovery_fetch.h"
#include "testing/student/simulated_student.h"

namespace {

constexpr char kRoom[] = "o2o-e2e-room";
constexpr char kStudentAccount[] = "student_2001";
constexpr int64_t kStudentId = 2001;  // a student of the double with money
constexpr int kGoLesson = 1047;
constexpr int kChessLesson = 1048;
constexpr int64_t kAwayMs = 20000;
constexpr int64_t kAwayStepMs = 250;
// Bounds of real time for steps that wait on the program, the service or the student. Generous: the
// machine may be loaded.
constexpr qint64 kStepBoundMs = 60000;

void Trace(const std::string& line) {
  const char* path = std::getenv("KMV_APP_TRACE");
  if (!path) return;
  std::ofstream out(path, std::ios::app);
  out << line << "\n";
}

// The process's replaceable clock: the system's millisecond counter plus an offset the run moves
// forward, so that the student's 20 s away pass on the program's timers (heartbeat watch, reconnect
// countdown, billing) without 20 s of waiting.
class SteppedClock : public nbase::TickClock {
 public:
  uint32_t MillisecondCounter() override {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count() + offsetMs_.load());
  }
  void Advance(int64_t ms) {
    offsetMs_ += ms;
    nbase::TimeTicks::NotifyClockListeners();
  }

 private:
  std::atomic<int64_t> offsetMs_{0};
};

SteppedClock& Clock() {
  static SteppedClock clock;
  return clock;
}

// Downloads a recovery file from the double's storage, whose CA is "all.pem" beside the program.
std::string FetchRecoveryFile(const std::string& url) {
  return student::FetchRecoveryFile(
      url, (QCoreApplication::applicationDirPath() + "/all.pem").toStdString());
}

// One lesson of the run.
struct LessonPlan {
  std::string name;  // the trace lines' prefix
  int subject = 0;
  student::GameScript game;
  std::vector<student::Move> away;  // the teacher's moves while the student is gone
};

std::vector<LessonPlan> Plans() {
  // Go: black stones from the bowl. Chess (after 10...Kb8): the queen takes the rook on d8.
  return {{"go", kGoLesson, student::GoGame(), {{0, -1, -1, 0, 18}, {0, -1, -1, 0, 17}}},
          {"chess", kChessLesson, student::ChessGame(), {{4, 6, 0, 3, 0}}}};
}

One2OneCallInfo StudentCall(int subject) {
  One2OneCallInfo call;
  call.is_caller = true;
  call.invite_method = 1;
  call.peer_agora_user = kStudentAccount;
  call.channel_name = kRoom;
  call.im_id = 9001;
  call.data_service = kDataChannelAgora;
  call.audio_service = kChatChannelAgora;
  call.peer_uid = kStudentId;
  call.parent_name = "模拟学生";
  call.scholar_name = "演示老师";
  call.subject_id = subject;
  call.chess_board_type = 2;  // 19 lines
  call.price = 1.5;
  call.rel_balance = 356.5;
  return call;
}

// The Go board of the window, as text rows from the top ("X" black, "O" white).
std::string WindowGoBoard(ClassOnlineGoBoardFormEx* board) {
  std::string text;
  for (int row = 0; row < board->boardSize(); ++row) {
    for (int column = 0; column < board->boardSize(); ++column) {
      const int colour = board->GoStoneColourAt(column, row);
      text += colour == 0 ? 'X' : colour == 1 ? 'O' : '.';
    }
    text += '\n';
  }
  return text;
}

// The chess board of the window in the same rows (white upper case).
std::string WindowChessBoard(ChessBoard* board) {
  ChessInfoVector pieces;
  for (int row = 0; row < 8; ++row)
    for (int column = 0; column < 8; ++column)
      if (ChessButton* piece = board->PieceAtCell(column, row)) {
        ChessInfo info;
        info.kind = piece->PieceCode();
        info.x = column;
        info.y = row;
        pieces.push_back(info);
      }
  return student::SimulatedStudent::BoardText(3, pieces);
}

// The moves (46, 51) of a board list.
size_t MovesIn(const ChessCmdInfoVector* list) {
  if (!list) return 0;
  return static_cast<size_t>(
      std::count_if(list->cmds.begin(), list->cmds.end(),
                    [](const ChessCmdInfo& c) { return c.code == 46 || c.code == 51; }));
}

class LessonRun {
 public:
  void Start() {
    // A promotion asks the teacher which piece: the queen.
    ChessBoard::SetPromotionChooserForTesting(
        [](int colour, uint8_t*, QWidget*) { return colour * 10 + 4; });
    QObject::connect(CommandManager::GetInstance(), &CommandManager::sendStuDrawCommand, qApp,
                     [this](std::list<DrawOpInfo> ops) { studentStrokes_ += ops.size(); });
    QObject::connect(CommandManager::GetInstance(), &CommandManager::SignalUserDisconnect, qApp,
                     [this](DisconnectUser side) {
                       if (side == kDisconnectPeer) teacherSawLoss_ = true;
                     });
    QObject::connect(CommandManager::GetInstance(), &CommandManager::SignalReconnectSendDataSucc,
                     qApp, [this] { ++recoveriesSent_; });
    timer_ = new QTimer(qApp);
    QObject::connect(timer_, &QTimer::timeout, [this] { Tick(); });
    clock_.start();
    timer_->start(20);
  }

 private:
  enum Stage {
    kSignIn,
    kSignedIn,
    kOpen,
    kOpened,
    kStarting,
    kNewBoard,
    kPlaying,
    kDrawing,
    kAway,
    kRecovering,
    kEnding,
    kLogout,
    kDone
  };

  void Next(Stage stage, const std::string& trace) {
    if (!trace.empty()) Trace(trace);
    stage_ = stage;
    clock_.restart();
  }
  // A trace line of the current lesson.
  std::string Of(const std::string& line) const { return plans_[lesson_].name + " " + line; }
  // Gives up on a step after `ms` of real time.
  bool Late(qint64 ms, const std::string& what) {
    if (clock_.elapsed() < ms) return false;
    Trace("failed " + Of(what));
    // What the program's logs say of the recovery and uploads, for the report.
    const char* data = std::getenv("XDG_DATA_HOME");
    std::ifstream in(std::string(data ? data : "") + "/Kalmorvend_tea/NIM/log.txt");
    for (std::string line; std::getline(in, line);)
      if (line.find("REPLAY") != std::string::npos || line.find("wb gz") != std::string::npos ||
          line.find("ecover") != std::string::npos || line.find("storage") != std::string::npos)
        Trace("log: " + line.substr(0, 300));
    stage_ = kLogout;
    return true;
  }
  ClassOnlineWindow* Window() const { return ClassOnlineManager::GetClassOnlineWindow(); }
  const LessonPlan& Plan() const { return plans_[lesson_]; }
  int Kind() const { return Plan().game.kind; }
  const ChessCmdInfoVector* Log() const {
    return ChessCommandManager::GetInstance()->FindBoard(Kind());
  }

  void Tick() {
    switch (stage_) {
      case kSignIn:
        if (QPushButton* button = demo_sign_in::ReadyLoginButton()) {
          button->click();
          Next(kSignedIn, "login clicked");
        }
        break;
      case kSignedIn:
        if (!demo_sign_in::MainWindowStands()) {
          Late(kStepBoundMs, "sign-in");
          break;
        }
        JoinStudent();
        Next(kOpen, "signed_in main_window");
        break;
      case kOpen:
        OpenLesson();
        break;
      case kOpened:
        // The window sends its command version 3 s after its set-up; then it may start.
        if (Window() && Window()->initialised_ && pupil_->PeerVersion() >= 0) {
          Window()->OnReceivePostStartCourse();
          Next(kStarting,
               Of("start pressed peer_version " + std::to_string(pupil_->PeerVersion())));
        } else {
          Late(kStepBoundMs, "lesson window or version");
        }
        break;
      case kStarting:
        if (Window() && Window()->course_id_ != 0 && pupil_->CurrentKind() == Kind()) {
          Next(kNewBoard, Of("lesson started course " + std::to_string(Window()->course_id_) +
                             " student_course " + std::to_string(pupil_->CourseId())));
          pupil_->SetMoveScript(Kind(), Plan().game.student);
          if (Plan().subject == kChessLesson) CreateDuelBoard();
        } else {
          Late(kStepBoundMs, "start confirmation");
        }
        break;
      case kNewBoard:
        // A chess lesson plays on the duel board once its 67 is in the log (on its echo).
        if (Plan().subject != kChessLesson ||
            (Log() && !Log()->cmds.empty() && Log()->cmds.front().code == 67)) {
          Next(kPlaying, "");
        } else {
          Late(kStepBoundMs, "duel board");
        }
        break;
      case kPlaying:
        Play();
        break;
      case kDrawing: {
        const size_t seen =
            pupil_->CountReceived(1) + pupil_->CountReceived(2) + pupil_->CountReceived(3);
        if (seen >= 4 && studentStrokes_ >= 3) {
          Trace(Of("strokes student_saw " + std::to_string(seen) + " teacher_saw " +
                   std::to_string(studentStrokes_)));
          // Away: the student hears nothing and sends nothing, heartbeats included.
          pupil_->Drop();
          teacherSawLoss_ = false;
          awayMs_ = 0;
          awayMoves_ = 0;
          Next(kAway, Of("student dropped"));
        } else {
          Late(kStepBoundMs, "strokes");
        }
        break;
      }
      case kAway:
        Away();
        break;
      case kRecovering:
        Recovering();
        break;
      case kEnding:
        if (!ClassOnlineManager::GetInstance()->IsClassOnlineWindowOpen()) {
          Trace(Of(std::string("lesson window closed student_saw_end ") +
                   (pupil_->EndedByTeacher() ? "1" : "0")));
          pupil_->StopHeartbeats();
          if (++lesson_ < plans_.size())
            Next(kOpen, "");
          else
            Next(kLogout, "");
        } else {
          Late(kStepBoundMs, "lesson close");
        }
        break;
      case kLogout:
        Logout();
        break;
      case kDone:
        break;
    }
  }

  void JoinStudent() {
    link_ = std::make_unique<student::AgoraPeerLink>(kStudentAccount, kRoom);
    Trace(std::string("student joined ") + (link_->Join(77) ? "1" : "0"));
  }

  void OpenLesson() {
    // The accepted call's channels, as the call subsystem leaves them.
    auto channel = LessonChannelHolder::GetInstance()->CreateDataChannel(kDataChannelAgora, 1);
    const std::string name = Plan().name;
    if (channel)
      channel->JoinChannel(
          kRoom,
          [name](std::string, int32_t code) {
            Trace(name + " data channel joined " + std::to_string(code));
          },
          "");
    // A fresh student client per lesson; the earlier one stays until exit, as a pump tick under way
    // may still be handing it a message.
    link_->StopPumping();
    students_.push_back(std::make_unique<student::SimulatedStudent>(
        link_.get(), student::SimulatedStudent::Options{}));
    pupil_ = students_.back().get();
    pupil_->SetFetcher(FetchRecoveryFile);
    link_->StartPumping(pupil_, kThreadMoreTaskHelper, 10000);
    pupil_->StartHeartbeats(kThreadMoreTaskHelper);
    studentStrokes_ = 0;
    teacherMoves_ = 0;
    recoveriesSent_ = 0;
    ClassOnlineManager::GetInstance()->OpenClassOnlineWindow(StudentCall(Plan().subject));
    Next(kOpened, Of("lesson opened"));
  }

  // A new chess board in duel mode from the start position: white moves first and the teacher plays
  // white, as the student's script expects.
  void CreateDuelBoard() {
    if (!Window()) return;
    CreateResult result;
    result.title = L"对局";
    result.mode = 1;
    result.sourceKind = 0;
    result.blackFirst = 1;  // on a chess board: white first
    result.firstSeatNotTeacher = 0;
    result.secondSeatNotTeacher = 1;
    Window()->CreateNewBoard(result);
  }

  // Whether the window has shown every move it was given: no student piece in flight and none
  // waiting for one.
  bool WindowSettled() const {
    ClassOnlineWindow* window = Window();
    if (!window) return false;
    if (window->chess_board_)
      return !window->stu_chess_animating_ && window->queued_chess_moves_.empty() &&
             !window->chess_board_->IsAnimating();
    return true;
  }

  // One teacher move through the window's board once the log holds every move before it (the
  // teacher's on its echo, the student's answer after it) and the window shows them.
  void Play() {
    const size_t moves = MovesIn(Log());
    if (moves < 2 * teacherMoves_ || !WindowSettled()) {
      Late(kStepBoundMs, "student answer " + std::to_string(teacherMoves_));
      return;
    }
    if (teacherMoves_ == Plan().game.teacher.size()) {
      CompareBoards("game");
      Draw();
      Next(kDrawing, Of("strokes sent"));
      return;
    }
    if (!TeacherMove(Plan().game.teacher[teacherMoves_]))
      Trace(Of("teacher move refused " + std::to_string(teacherMoves_)));
    ++teacherMoves_;
    clock_.restart();
  }

  // A stroke each way on the whiteboard: the teacher's through the window's canvas path, the
  // student's from its client.
  void Draw() {
    if (!Window()) return;
    for (int op : {1, 2, 2, 3}) Window()->OnBoardCanvasStroke(op, 0.25 + 0.05 * op, 0.5);
    pupil_->SendStroke({{0.6f, 0.6f}, {0.65f, 0.7f}, {0.7f, 0.8f}});
  }

  bool TeacherMove(const student::Move& move) {
    ClassOnlineWindow* window = Window();
    if (!window) return false;
    if (ClassOnlineGoBoardFormEx* board = window->go_board_form_) {
      return board
          ->ApplyLocalOperation(move.piece, game::GridPoint(move.fromColumn, move.fromRow),
                                game::GridPoint(move.toColumn, move.toRow), true, false)
          .ok;
    }
    ChessBoard* board = window->chess_board_;
    if (!board) return false;
    // As a drag ends: the piece's target is the cell it was dropped on.
    ChessButton* piece = board->PieceAtCell(move.fromColumn, move.fromRow);
    if (!piece) return false;
    const QPoint to = board->GridToPoint(move.toColumn, move.toRow);
    piece->targetX = to.x();
    piece->targetY = to.y();
    return board->ApplyLocalOperation(piece, false, true, false).ok;
  }

  // The student is gone for 20 s of the replaceable clock, moved a quarter second a tick; the
  // teacher moves on meanwhile. Back once the teacher has seen the loss and its moves are in the
  // log.
  void Away() {
    if (awayMs_ < kAwayMs) {
      Clock().Advance(kAwayStepMs);
      awayMs_ += kAwayStepMs;
      const std::vector<student::Move>& away = Plan().away;
      if (awayMoves_ < away.size() && awayMs_ >= 5000 * static_cast<int64_t>(awayMoves_ + 1)) {
        if (!TeacherMove(away[awayMoves_]))
          Trace(Of("teacher move refused away " + std::to_string(awayMoves_)));
        ++awayMoves_;
      }
      clock_.restart();
      return;
    }
    const size_t expected = Plan().game.teacher.size() * 2 + Plan().away.size();
    if (!teacherSawLoss_ || MovesIn(Log()) < expected) {
      Late(kStepBoundMs, "teacher saw the loss");
      return;
    }
    Trace(Of("teacher saw student lost"));
    pupil_->Reconnect(kThreadMoreTaskHelper, "e2e-recovery-" + Plan().name);
    Next(kRecovering, Of("student back"));
  }

  void Recovering() {
    if (!pupil_->RecoveryError().empty()) {
      Trace("failed " + Of("recovery " + pupil_->RecoveryError()));
      Next(kLogout, "");
      return;
    }
    if (!pupil_->RecoveryDone() || recoveriesSent_ == 0 || !WindowSettled()) {
      Late(kStepBoundMs, "recovery data");
      return;
    }
    CompareBoards("after_recovery");
    std::string rows = student::SimulatedStudent::BoardText(Kind(), pupil_->BoardPieces(Kind()));
    std::replace(rows.begin(), rows.end(), '\n', '/');
    Trace(Of("final_board " + std::to_string(Window()->course_id_) + " " + rows));
    Window()->EndLesson(true, false);
    Next(kEnding, Of("end requested"));
  }

  void CompareBoards(const std::string& when) {
    const ChessCmdInfoVector* log = Log();
    const std::string teacherLog =
        log ? student::SimulatedStudent::BoardText(
                  Kind(), student::SimulatedStudent::ReplaySorted(Kind(), *log))
            : std::string();
    const std::string studentBoard =
        student::SimulatedStudent::BoardText(Kind(), pupil_->BoardPieces(Kind()));
    std::string shown;
    if (ClassOnlineWindow* window = Window()) {
      if (window->go_board_form_)
        shown = WindowGoBoard(window->go_board_form_);
      else if (window->chess_board_)
        shown = WindowChessBoard(window->chess_board_);
    }
    const ChessCmdInfoVector mirror = pupil_->BoardCommands(Kind());
    Trace(Of("boards " + when + " log_vs_student " +
             (teacherLog == studentBoard ? "equal" : "differ") + " window_vs_student " +
             (shown == studentBoard ? "equal" : "differ") + " moves " +
             std::to_string(MovesIn(log)) + " student_moves " + std::to_string(MovesIn(&mirror))));
    if (teacherLog != studentBoard || shown != studentBoard)
      Trace("teacher log board\n" + teacherLog + "window board\n" + shown + "student board\n" +
            studentBoard);
  }

  void Logout() {
    MainWindow::SetPromptForTesting(nullptr,
                                    [](const QString&, std::function<void(int)> done) { done(0); });
    if (pupil_) pupil_->StopHeartbeats();
    if (link_) link_->StopPumping();
    QPushButton* quit = nullptr;
    for (QWidget* widget : QApplication::allWidgets())
      if (widget->objectName() == "btn_quit") quit = qobject_cast<QPushButton*>(widget);
    Trace(std::string("logout ") + (quit ? "popup" : "window"));
    if (quit)
      quit->click();
    else if (MainWindow* main = GetMainWindow())
      main->ConfirmExit();
    Next(kDone, "");
    timer_->stop();
  }

  QTimer* timer_ = nullptr;
  QElapsedTimer clock_;
  Stage stage_ = kSignIn;
  const std::vector<LessonPlan> plans_ = Plans();
  size_t lesson_ = 0;
  std::unique_ptr<student::AgoraPeerLink> link_;
  std::vector<std::unique_ptr<student::SimulatedStudent>> students_;
  student::SimulatedStudent* pupil_ = nullptr;
  size_t teacherMoves_ = 0;
  int64_t awayMs_ = 0;
  size_t awayMoves_ = 0;
  bool teacherSawLoss_ = false;
  int recoveriesSent_ = 0;
  size_t studentStrokes_ = 0;  // stroke points of the student the teacher's side took
};

}  // namespace

int main(int argc, char** argv) {
  // Before any thread reads the clock.
  nbase::TimeTicks::SetClockForTesting(&Clock());
  static LessonRun run;
  SetStartupStepObserver([](const char* step) {
    if (std::string(step) == "exec") QTimer::singleShot(0, [] { run.Start(); });
  });
  const int code = RunApplication(argc, argv);
  Trace("returned " + std::to_string(code));
  return code;
}
