// The program run as a child process for the end-to-end lesson over the IM real-time session.
// It records each step in the file named by KMV_APP_TRACE (one line each) and, once the event
// loop runs:
//   signs the demo teacher in on the login window;
//   starts an IM real-time session toward the simulated student (the IM stand-in runs in this
//   process) and opens a Go lesson on it through the lesson window's entry point, as an
//   accepted IM call would (data service 0);
//   presses start and waits for the student's confirmation;
//   plays ten moves each way on the window's board and compares the boards;
//   lets two minutes of the replaceable clock pass with the student there, each second only once
//   the student's data so far has reached the lesson window;
//   loses the student for 20 s of the clock while the teacher moves on, lets it come back and
//   rebuild its board from the recovery data, and compares again;
//   ends the lesson, waits for the window to close, logs out and lets the program exit in order.
// Each wait is for a state with a generous bound; a step that does not come within it ends the
// run with a "failed <what>" line.
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/startup.h"
#include "base/base_thread_manager.h"
#include "channel/channel_kind.h"
#include "channel/class_manager.h"
#include "channel/lesson_channel_holder.h"
#include "command/chess_command_manager.h"
#include "command/command_manager.h"
#include "common/lesson_records.h"
#include "game/class_online_go_board_form_ex.h"
#include "lesson/class_online_manager.h"
#include "lesson/class_online_window.h"
#include "nim/manager/rts_manager.h"
#include "testing/app/child_board_log.h"
#include "testing/app/child_program.h"
#include "testing/app/child_trace.h"
#include "testing/app/demo_sign_in.h"
#include "testing/app/stepped_clock.h"
#include "testing/student/nim_peer_link.h"
#include "testing/student/recovery_fetch.h"
#include "testing/student/simulated_student.h"

namespace {

constexpr char kStudentAccid[] = "student_2001_nim";
constexpr int64_t kStudentId = 2001;  // a student of the double with money
constexpr int kGoLesson = 1047;
constexpr int kRtsChannelType = 5;  // a data session, as an IM call starts it
constexpr int64_t kPresentMs = 120000;
constexpr int64_t kAwayMs = 20000;
constexpr int64_t kClockStepMs = 250;
constexpr qint64 kStepBoundMs = 60000;

void Trace(const std::string& line) { child_trace::Write(line); }

child_clock::SteppedClock& Clock() { return child_clock::ProcessClock(); }

// Downloads a recovery file from the double's storage, whose CA is the deployment's.
std::string FetchRecoveryFile(const std::string& url) {
  return student::FetchRecoveryFile(url, child_program::DeploymentCaFile());
}

One2OneCallInfo StudentCall(const std::string& session) {
  One2OneCallInfo call;
  call.is_caller = true;
  call.invite_method = 0;
  call.rts_session_id = session;
  call.channel_name = "o2o-im-room";  // the prepared call's name, which the start names
  call.peer_accid = kStudentAccid;
  call.im_id = 9002;
  call.data_service = kDataChannelNim;
  call.audio_service = kChatChannelNim;
  call.peer_uid = kStudentId;
  call.parent_name = "模拟学生";
  call.scholar_name = "演示老师";
  call.subject_id = kGoLesson;
  call.chess_board_type = 2;  // 19 lines
  call.price = 1.5;
  call.rel_balance = 356.5;
  return call;
}

using child_board_log::MovesIn;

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

class ImLessonRun {
 public:
  void Start() {
    CommandManager* commands = CommandManager::GetInstance();
    QObject::connect(commands, &CommandManager::SignalUserDisconnect, qApp,
                     [this](DisconnectUser side) {
                       if (side == kDisconnectPeer) ++peerLosses_;
                       else ++ownLosses_;
                     });
    QObject::connect(commands, &CommandManager::SignalReconnectTimeout, qApp,
                     [this] { ++timeouts_; });
    QObject::connect(commands, &CommandManager::SignalReconnectSendDataSucc, qApp,
                     [this] { ++recoveriesSent_; });
    // After the lesson window's own slot: the student's data the window has taken.
    QObject::connect(ClassManager::GetInstance(), &ClassManager::SignalNimRecDataCallback, qApp,
                     [this](std::string, int, std::string, std::string) { ++delivered_; });
    timer_ = new QTimer(qApp);
    QObject::connect(timer_, &QTimer::timeout, [this] { Tick(); });
    clock_.start();
    timer_->start(20);
  }

 private:
  enum Stage {
    kSignIn,
    kSignedIn,
    kSession,
    kOpened,
    kStarting,
    kPlaying,
    kPresent,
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
  bool Late(qint64 ms, const std::string& what) {
    if (clock_.elapsed() < ms) return false;
    Trace("failed " + what);
    const char* data = std::getenv("XDG_DATA_HOME");
    std::ifstream in(std::string(data ? data : "") + "/Kalmorvend_tea/NIM/log.txt");
    for (std::string line; std::getline(in, line);)
      if (line.find("REPLAY") != std::string::npos || line.find("wb gz") != std::string::npos ||
          line.find("heartbeat") != std::string::npos)
        Trace("log: " + line.substr(0, 300));
    stage_ = kLogout;
    return true;
  }
  ClassOnlineWindow* Window() const { return ClassOnlineManager::GetClassOnlineWindow(); }
  const ChessCmdInfoVector* Log() const { return ChessCommandManager::GetInstance()->FindBoard(2); }
  // Every message the student sent so far has reached the lesson window.
  bool StudentHeard() const { return link_ && delivered_ >= link_->Sent(); }

  void Tick() {
    switch (stage_) {
      case kSignIn:
        if (demo_sign_in::ClickLogin()) Next(kSignedIn, "login clicked");
        break;
      case kSignedIn:
        if (!demo_sign_in::MainWindowStands()) {
          Late(kStepBoundMs, "sign-in");
          break;
        }
        StartSession();
        Next(kSession, "signed_in main_window");
        break;
      case kSession:
        if (!SessionId().empty()) {
          OpenLesson(SessionId());
        } else {
          Late(kStepBoundMs, "im session");
        }
        break;
      case kOpened:
        if (Window() && Window()->initialised_ && pupil_->PeerVersion() >= 0) {
          Window()->OnReceivePostStartCourse();
          Next(kStarting, "start pressed peer_version " + std::to_string(pupil_->PeerVersion()));
        } else {
          Late(kStepBoundMs, "lesson window or version");
        }
        break;
      case kStarting:
        if (Window() && Window()->course_id_ != 0 && pupil_->CurrentKind() == game_.kind) {
          pupil_->SetMoveScript(game_.kind, game_.student);
          Next(kPlaying, "lesson started course " + std::to_string(Window()->course_id_));
        } else if (Late(kStepBoundMs, "start confirmation")) {
          std::string codes;
          for (int code : pupil_->ReceivedCodes()) codes += " " + std::to_string(code);
          Trace("state course " + std::to_string(Window() ? Window()->course_id_ : 0) +
                " student_course " + std::to_string(pupil_->CourseId()) + " student_kind " +
                std::to_string(pupil_->CurrentKind()) + " student_saw" + codes.substr(0, 400));
        }
        break;
      case kPlaying:
        Play();
        break;
      case kPresent:
        Present();
        break;
      case kAway:
        Away();
        break;
      case kRecovering:
        Recovering();
        break;
      case kEnding:
        if (!ClassOnlineManager::GetInstance()->IsClassOnlineWindowOpen()) {
          Trace(std::string("lesson window closed student_saw_end ") +
                (pupil_->EndedByTeacher() ? "1" : "0"));
          Trace("watch peer_losses " + std::to_string(peerLosses_) + " own_losses " +
                std::to_string(ownLosses_) + " timeouts " + std::to_string(timeouts_));
          pupil_->StopHeartbeats();
          Next(kLogout, "");
        } else {
          Late(kStepBoundMs, "lesson close");
        }
        break;
      case kLogout:
        if (pupil_) pupil_->StopHeartbeats();
        if (link_) link_->StopPumping();
        Trace(std::string("logout ") + (demo_sign_in::LogOutAndExit() ? "popup" : "window"));
        Next(kDone, "");
        timer_->stop();
        break;
      case kDone:
        break;
    }
  }

  std::string SessionId() {
    std::lock_guard<std::mutex> lock(sessionMutex_);
    return session_;
  }

  // The teacher's side of an IM call: a data session toward the student's account.
  void StartSession() {
    nim_comp::RtsStartOptions options;
    options.custom_info = "{}";
    nim_comp::RtsManager::GetInstance()->Start(
        kRtsChannelType, kStudentAccid, options,
        [this](nim::NIMResCode code, const std::string& session, int, const std::string&,
               const std::string&) {
          if (code != nim::kNIMResSuccess) return;
          std::lock_guard<std::mutex> lock(sessionMutex_);
          session_ = session;
        });
  }

  void OpenLesson(const std::string& session) {
    Trace("im session " + session);
    // The accepted call's data channel, as the call subsystem leaves it: the session it
    // started, connected.
    auto channel = LessonChannelHolder::GetInstance()->CreateDataChannel(kDataChannelNim, 1);
    if (channel) {
      channel->SetChannelName(session);
      channel->SetState(true);
    }
    link_ = std::make_unique<student::NimPeerLink>(kStudentAccid, session);
    student::SimulatedStudent::Options options;
    options.transportForm = kTransportRaw;
    pupil_ = std::make_unique<student::SimulatedStudent>(link_.get(), options);
    pupil_->SetFetcher(FetchRecoveryFile);
    link_->StartPumping(pupil_.get(), kThreadMoreTaskHelper, 10000);
    pupil_->StartHeartbeats(kThreadMoreTaskHelper);
    ClassOnlineManager::GetInstance()->OpenClassOnlineWindow(StudentCall(session));
    Next(kOpened, "lesson opened");
  }

  bool TeacherMove(const student::Move& move) {
    ClassOnlineWindow* window = Window();
    if (!window || !window->go_board_form_) return false;
    return window->go_board_form_
        ->ApplyLocalOperation(move.piece, game::GridPoint(move.fromColumn, move.fromRow),
                              game::GridPoint(move.toColumn, move.toRow), true, false)
        .ok;
  }

  // One teacher move once the log holds every move before it: the teacher's own (taken back
  // as the session's echo) and the student's answer.
  void Play() {
    if (MovesIn(Log()) < 2 * teacherMoves_) {
      Late(kStepBoundMs, "student answer " + std::to_string(teacherMoves_));
      return;
    }
    if (teacherMoves_ == game_.teacher.size()) {
      CompareBoards("game");
      presentMs_ = 0;
      Next(kPresent, "");
      return;
    }
    if (!TeacherMove(game_.teacher[teacherMoves_]))
      Trace("teacher move refused " + std::to_string(teacherMoves_));
    ++teacherMoves_;
    clock_.restart();
  }

  // Two minutes with the student there: a quarter second of the clock a tick, each only once
  // the student's data has reached the window, so that the watch sees what a present student
  // sends.
  void Present() {
    if (presentMs_ >= kPresentMs) {
      Trace("present " + std::to_string(presentMs_ / 1000) + " s peer_losses " +
            std::to_string(peerLosses_) + " own_losses " + std::to_string(ownLosses_) +
            " timeouts " + std::to_string(timeouts_));
      pupil_->Drop();
      awayMs_ = 0;
      awayMoves_ = 0;
      Next(kAway, "student dropped");
      return;
    }
    if (!StudentHeard()) {
      Late(kStepBoundMs, "student data at " + std::to_string(presentMs_) + " ms");
      return;
    }
    Clock().Advance(kClockStepMs);
    presentMs_ += kClockStepMs;
    clock_.restart();
  }

  // The student is gone for 20 s of the clock; the teacher moves on meanwhile. Back once the
  // teacher has seen the loss and its moves are in the log.
  void Away() {
    if (awayMs_ < kAwayMs) {
      Clock().Advance(kClockStepMs);
      awayMs_ += kClockStepMs;
      if (awayMoves_ < away_.size() && awayMs_ >= 5000 * static_cast<int64_t>(awayMoves_ + 1)) {
        if (!TeacherMove(away_[awayMoves_]))
          Trace("teacher move refused away " + std::to_string(awayMoves_));
        ++awayMoves_;
      }
      clock_.restart();
      return;
    }
    const size_t expected = game_.teacher.size() * 2 + away_.size();
    if (peerLosses_ == 0 || MovesIn(Log()) < expected) {
      Late(kStepBoundMs, "teacher saw the loss");
      return;
    }
    Trace("teacher saw student lost");
    pupil_->Reconnect(kThreadMoreTaskHelper, "im-recovery");
    Next(kRecovering, "student back");
  }

  void Recovering() {
    if (!pupil_->RecoveryError().empty()) {
      Trace("failed recovery " + pupil_->RecoveryError());
      Next(kLogout, "");
      return;
    }
    if (!pupil_->RecoveryDone() || recoveriesSent_ == 0) {
      Late(kStepBoundMs, "recovery data");
      return;
    }
    CompareBoards("after_recovery");
    std::string rows =
        student::SimulatedStudent::BoardText(game_.kind, pupil_->BoardPieces(game_.kind));
    std::replace(rows.begin(), rows.end(), '\n', '/');
    Trace("final_board " + std::to_string(Window()->course_id_) + " " + rows);
    Window()->EndLesson(true, false);
    Next(kEnding, "end requested");
  }

  void CompareBoards(const std::string& when) {
    const ChessCmdInfoVector* log = Log();
    const std::string teacherLog =
        log ? student::SimulatedStudent::BoardText(
                  game_.kind, student::SimulatedStudent::ReplaySorted(game_.kind, *log))
            : std::string();
    const std::string studentBoard =
        student::SimulatedStudent::BoardText(game_.kind, pupil_->BoardPieces(game_.kind));
    const std::string shown = Window() && Window()->go_board_form_
                                  ? WindowGoBoard(Window()->go_board_form_)
                                  : std::string();
    const ChessCmdInfoVector mirror = pupil_->BoardCommands(game_.kind);
    Trace("boards " + when + " log_vs_student " +
          (teacherLog == studentBoard ? "equal" : "differ") + " window_vs_student " +
          (shown == studentBoard ? "equal" : "differ") + " moves " +
          std::to_string(MovesIn(log)) + " student_moves " + std::to_string(MovesIn(&mirror)));
    if (teacherLog != studentBoard || shown != studentBoard)
      Trace("teacher log board\n" + teacherLog + "window board\n" + shown + "student board\n" +
            studentBoard);
  }

  QTimer* timer_ = nullptr;
  QElapsedTimer clock_;
  Stage stage_ = kSignIn;
  const student::GameScript game_ = student::GoGame();
  // Black stones from the bowl while the student is away.
  const std::vector<student::Move> away_ = {{0, -1, -1, 0, 18}, {0, -1, -1, 0, 17}};
  std::mutex sessionMutex_;
  std::string session_;
  std::unique_ptr<student::NimPeerLink> link_;
  std::unique_ptr<student::SimulatedStudent> pupil_;
  uint64_t delivered_ = 0;
  size_t teacherMoves_ = 0;
  int64_t presentMs_ = 0;
  int64_t awayMs_ = 0;
  size_t awayMoves_ = 0;
  int peerLosses_ = 0;
  int ownLosses_ = 0;
  int timeouts_ = 0;
  int recoveriesSent_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  // Before any thread reads the clock.
  nbase::TimeTicks::SetClockForTesting(&Clock());
  static ImLessonRun run;
  return child_program::Run(argc, argv, [] { run.Start(); });
}
