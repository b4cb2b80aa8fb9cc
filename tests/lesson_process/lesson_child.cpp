// The program run as a child process for the end-to-end lesson test. It records each step
// in the file named by KMV_APP_TRACE (one line each) and, once the event loop runs:
//   signs the demo teacher in (KMV_DEMO_MOBILE / KMV_DEMO_PASSWORD) on the login window;
//   puts a simulated student into the lesson's signalling channel (the signalling stand-in
//   runs in this process) and opens the one-to-one lesson through the lesson window's
//   entry point, as an accepted call would;
//   presses start, and waits for the student's confirmation;
//   plays ten moves each way on the window's Go board (the teacher's through the board,
//   the student's from its script) and compares the boards;
//   draws a stroke each way on the whiteboard;
//   loses the student for 20 s while the teacher places two more stones, lets it come back
//   and rebuild its board from the recovery data, and compares again;
//   ends the lesson, waits for the window to close, logs out from the main window and
//   lets the program exit in order.
// A step that does not come within its time ends the run with a "failed <what>" line.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <list>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "app/main_window.h"
#include "app/startup.h"
#include "base/base_thread_manager.h"
#include "channel/channel_kind.h"
#include "channel/lesson_channel_holder.h"
#include "command/chess_command_manager.h"
#include "command/command_manager.h"
#include "game/class_online_go_board_form_ex.h"
#include "lesson/class_online_manager.h"
#include "lesson/class_online_window.h"
#include "testing/app/demo_sign_in.h"
#include "testing/student/agora_peer_link.h"
#include "testing/student/simulated_student.h"

namespace {

constexpr char kRoom[] = "o2o-e2e-room";
constexpr char kStudentAccount[] = "student_2001";
constexpr int64_t kStudentId = 2001;  // a student of the double with money

void Trace(const std::string& line) {
  const char* path = std::getenv("KMV_APP_TRACE");
  if (!path) return;
  std::ofstream out(path, std::ios::app);
  out << line << "\n";
}

size_t WriteToFile(char* data, size_t size, size_t count, void* file) {
  return std::fwrite(data, size, count, static_cast<FILE*>(file));
}

// Downloads a recovery file from the double's storage (its CA is "all.pem" beside the
// program) into the data folder; the local path, or "" on failure.
std::string FetchRecoveryFile(const std::string& url) {
  static int serial = 0;
  const std::string path = QDir::tempPath().toStdString() + "/kmv_e2e_recovery_" +
                           std::to_string(getpid()) + "_" + std::to_string(++serial) + ".gz";
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return std::string();
  const std::string ca = (QCoreApplication::applicationDirPath() + "/all.pem").toStdString();
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CAINFO, ca.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE, 64L * 1024 * 1024);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteToFile);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, file);
  const CURLcode rc = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  std::fclose(file);
  return rc == CURLE_OK && status == 200 ? path : std::string();
}

One2OneCallInfo StudentCall() {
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
  call.subject_id = 1047;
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

class LessonRun {
 public:
  void Start() {
    timer_ = new QTimer(qApp);
    QObject::connect(timer_, &QTimer::timeout, [this] { Tick(); });
    clock_.start();
    timer_->start(20);
  }

 private:
  enum Stage {
    kSignIn, kSignedIn, kOpened, kStarting, kPlaying, kDrawing, kAway, kRecovering, kEnding,
    kLogout, kDone
  };

  void Next(Stage stage, const std::string& trace) {
    if (!trace.empty()) Trace(trace);
    stage_ = stage;
    clock_.restart();
  }
  // Gives up on a step after `ms`.
  bool Late(qint64 ms, const char* what) {
    if (clock_.elapsed() < ms) return false;
    Trace(std::string("failed ") + what);
    // What the program's logs say of the recovery and uploads, for the report.
    const char* data = std::getenv("XDG_DATA_HOME");
    for (const char* log : {"/Kalmorvend_tea/NIM/log.txt"}) {
      std::ifstream in(std::string(data ? data : "") + log);
      for (std::string line; std::getline(in, line);)
        if (line.find("REPLAY") != std::string::npos || line.find("wb gz") != std::string::npos ||
            line.find("ecover") != std::string::npos || line.find("pload") != std::string::npos)
          Trace("log: " + line.substr(0, 300));
    }
    stage_ = kLogout;
    return true;
  }
  ClassOnlineWindow* Window() const { return ClassOnlineManager::GetClassOnlineWindow(); }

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
          Late(30000, "sign-in");
          break;
        }
        Trace("signed_in main_window");
        OpenLesson();
        break;
      case kOpened:
        // The window sends its command version 3 s after its set-up; then it may start.
        if (Window() && Window()->initialised_ && pupil_->PeerVersion() >= 0) {
          Window()->OnReceivePostStartCourse();
          Next(kStarting, "start pressed peer_version " + std::to_string(pupil_->PeerVersion()));
        } else {
          Late(20000, "lesson window or version");
        }
        break;
      case kStarting:
        if (Window() && Window()->course_id_ != 0) {
          Next(kPlaying, "lesson started course " + std::to_string(Window()->course_id_) +
                             " student_course " + std::to_string(pupil_->CourseId()));
          pupil_->SetMoveScript(go_.kind, go_.student);
        } else {
          Late(20000, "start confirmation");
        }
        break;
      case kPlaying:
        PlayGo();
        break;
      case kDrawing: {
        const size_t seen =
            pupil_->CountReceived(1) + pupil_->CountReceived(2) + pupil_->CountReceived(3);
        if (seen >= 4 && studentStrokes_ >= 3) {
          Trace("strokes student_saw " + std::to_string(seen) + " teacher_saw " +
                std::to_string(studentStrokes_));
          // Away: the student hears nothing and sends nothing for 20 s.
          pupil_->Drop();
          Next(kAway, "student dropped");
        } else {
          Late(10000, "strokes");
        }
        break;
      }
      case kAway:
        Away();
        break;
      case kRecovering:
        if (pupil_->RecoveryDone()) {
          CompareBoards("after_recovery");
          std::string rows =
              student::SimulatedStudent::BoardText(go_.kind, pupil_->BoardPieces(go_.kind));
          std::replace(rows.begin(), rows.end(), '\n', '/');
          Trace("final_board " + rows);
          Window()->EndLesson(true, false);
          Next(kEnding, "end requested");
        } else if (!pupil_->RecoveryError().empty()) {
          Trace("failed recovery " + pupil_->RecoveryError());
          Next(kLogout, "");
        } else {
          Late(30000, "recovery data");
        }
        break;
      case kEnding:
        if (!ClassOnlineManager::GetInstance()->IsClassOnlineWindowOpen()) {
          Next(kLogout, std::string("lesson window closed student_saw_end ") +
                            (pupil_->EndedByTeacher() ? "1" : "0"));
        } else {
          Late(30000, "lesson close");
        }
        break;
      case kLogout:
        Logout();
        break;
      case kDone:
        break;
    }
  }

  void OpenLesson() {
    // The accepted call's channels, as the call subsystem leaves them.
    auto channel = LessonChannelHolder::GetInstance()->CreateDataChannel(kDataChannelAgora, 1);
    if (channel) channel->JoinChannel(kRoom, [](std::string, int32_t code) {
      Trace("data channel joined " + std::to_string(code));
    }, "");
    link_ = std::make_unique<student::AgoraPeerLink>(kStudentAccount, kRoom);
    Trace(std::string("student joined ") + (link_->Join(77) ? "1" : "0"));
    pupil_ = std::make_unique<student::SimulatedStudent>(link_.get(),
                                                         student::SimulatedStudent::Options{});
    pupil_->SetFetcher(FetchRecoveryFile);
    link_->StartPumping(pupil_.get(), kThreadMoreTaskHelper, 10000);
    pupil_->StartHeartbeats(kThreadMoreTaskHelper);
    QObject::connect(CommandManager::GetInstance(), &CommandManager::sendStuDrawCommand,
                     qApp, [this](std::list<DrawOpInfo> ops) { studentStrokes_ += ops.size(); });
    ClassOnlineManager::GetInstance()->OpenClassOnlineWindow(StudentCall());
    Next(kOpened, "lesson opened");
  }

  // One teacher move through the window's board once the log holds every move before it
  // (the teacher's on its echo, the student's answer after it).
  void PlayGo() {
    const ChessCmdInfoVector* log = ChessCommandManager::GetInstance()->FindBoard(go_.kind);
    const size_t entries = log ? log->cmds.size() : 0;
    if (teacherMoves_ > 0 && entries < 2 * teacherMoves_ + 1) {
      Late(20000, "student answer");
      return;
    }
    if (teacherMoves_ == go_.teacher.size()) {
      CompareBoards("go");
      Draw();
      Next(kDrawing, "strokes sent");
      return;
    }
    PlaceTeacherStone(go_.teacher[teacherMoves_]);
    ++teacherMoves_;
    clock_.restart();
  }

  // A stroke each way on the whiteboard: the teacher's through the window's canvas path,
  // the student's from its client.
  void Draw() {
    if (!Window()) return;
    for (int op : {1, 2, 2, 3}) Window()->OnBoardCanvasStroke(op, 0.25 + 0.05 * op, 0.5);
    pupil_->SendStroke({{0.6f, 0.6f}, {0.65f, 0.7f}, {0.7f, 0.8f}});
  }

  void PlaceTeacherStone(const student::Move& move) {
    ClassOnlineGoBoardFormEx* board = Window() ? Window()->go_board_form_ : nullptr;
    if (!board) return;
    const game::ChangeRecord record =
        board->ApplyLocalOperation(move.piece, game::GridPoint(move.fromColumn, move.fromRow),
                                   game::GridPoint(move.toColumn, move.toRow), true, false);
    if (!record.ok) Trace("teacher move refused " + std::to_string(teacherMoves_));
  }

  void Away() {
    // Two more stones while the student is gone, then back after 20 s.
    if (awayMoves_ < 2 && clock_.elapsed() > 5000 * (awayMoves_ + 1)) {
      PlaceTeacherStone(student::Move{0, -1, -1, 0, 18 - awayMoves_});
      ++awayMoves_;
    }
    if (clock_.elapsed() < 20000) return;
    pupil_->Reconnect(kThreadMoreTaskHelper, "e2e-recovery");
    Next(kRecovering, "student back");
  }

  void CompareBoards(const std::string& when) {
    const ChessCmdInfoVector* log = ChessCommandManager::GetInstance()->FindBoard(go_.kind);
    const std::string teacherLog =
        log ? student::SimulatedStudent::BoardText(
                  go_.kind, student::SimulatedStudent::ReplaySorted(go_.kind, *log))
            : std::string();
    const std::string studentBoard =
        student::SimulatedStudent::BoardText(go_.kind, pupil_->BoardPieces(go_.kind));
    ClassOnlineGoBoardFormEx* board = Window() ? Window()->go_board_form_ : nullptr;
    const std::string shown = board ? WindowGoBoard(board) : std::string();
    Trace("boards " + when + " log_vs_student " + (teacherLog == studentBoard ? "equal" : "differ") +
          " window_vs_student " + (shown == studentBoard ? "equal" : "differ") + " entries " +
          std::to_string(log ? log->cmds.size() : 0));
    if (teacherLog != studentBoard) Trace("teacher log board\n" + teacherLog + "student board\n" + studentBoard);
  }

  void Logout() {
    MainWindow::SetPromptForTesting(nullptr, [](const QString&, std::function<void(int)> done) {
      done(0);
    });
    if (pupil_) pupil_->StopHeartbeats();
    if (link_) link_->StopPumping();
    QPushButton* quit = nullptr;
    for (QWidget* widget : QApplication::allWidgets())
      if (widget->objectName() == "btn_quit") quit = qobject_cast<QPushButton*>(widget);
    Trace(std::string("logout ") + (quit ? "popup" : "window"));
    if (quit) quit->click();
    else if (MainWindow* main = GetMainWindow()) main->ConfirmExit();
    Next(kDone, "");
    timer_->stop();
  }

  QTimer* timer_ = nullptr;
  QElapsedTimer clock_;
  Stage stage_ = kSignIn;
  std::unique_ptr<student::AgoraPeerLink> link_;
  std::unique_ptr<student::SimulatedStudent> pupil_;
  const student::GameScript go_ = student::GoGame();
  size_t teacherMoves_ = 0;
  int awayMoves_ = 0;
  size_t studentStrokes_ = 0;  // stroke points of the student the teacher's side took
};

}  // namespace

int main(int argc, char** argv) {
  static LessonRun run;
  SetStartupStepObserver([](const char* step) {
    if (std::string(step) == "exec") QTimer::singleShot(0, [] { run.Start(); });
  });
  const int code = RunApplication(argc, argv);
  Trace("returned " + std::to_string(code));
  return code;
}
