// The teacher's program with a simulated class beside it, for `scripts/run.sh --demo-class`.
// The demo teacher's credentials (KMV_DEMO_MOBILE / KMV_DEMO_PASSWORD) are filled into the
// login page; once the teacher is signed in, the class-course room of a course in progress
// opens through the classroom's entry point and six simulated students enter its chat room
// and its lesson socket (the service double's). They greet the teacher in the chat; once the
// lesson has started, the first student answers each of the teacher's stones on the Go
// board with a stone of its script, and now and then a student raises a hand.
//
// With KMV_DEMO_AUTOPLAY (scripts/run.sh without a display) it plays the teacher too: signs
// in, clicks the class button, plays its stones with the stone tools and clicks on the
// board, saves a picture of the screen to KMV_DEMO_SCREENSHOT once half of the stones are
// on the board, ends the lesson with the class button, logs out and exits in order. Each
// step goes to KMV_APP_TRACE; a step that does not come within its time ends the run with
// a "failed <what>" line.
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "api/api_settings.h"
#include "api/request_signing.h"
#include "app/startup.h"
#include "classroom/classroom_manager.h"
#include "classroom/classroom_window.h"
#include "classroom/model/chat_room_module.h"
#include "command/chess_command_manager.h"
#include "game/class_online_go_board_form_ex.h"
#include "testing/app/child_board_log.h"
#include "testing/app/child_program.h"
#include "testing/app/child_trace.h"
#include "testing/app/child_ui.h"
#include "testing/app/demo_sign_in.h"
#include "testing/app/screen_picture.h"
#include "testing/student/simulated_class.h"

namespace {

constexpr int64_t kCourse = 880001;  // the demo teacher's course with a lesson due now
constexpr int kTeacherStones = 12;
constexpr qint64 kStepBoundMs = 60000;

void Trace(const std::string& line) { child_trace::Write(line); }

ClassRoomWindow* Window() { return qobject_cast<ClassRoomWindow*>(FindClassRoomWindow()); }

QPushButton* ShownButton(QWidget* parent, const char* name) {
  return child_ui::Shown<QPushButton>(parent, name);
}

using child_board_log::MovesIn;
using child_ui::AnswerMsgBox;
using child_ui::Click;

student::Move M(int colour, int column, int row) { return {colour, -1, -1, column, row}; }

// The teacher's stones (black) and the first student's answers (white): a small opening.
const std::vector<std::pair<int, int>> kTeacherPoints = {
    {3, 3}, {15, 15}, {15, 3}, {3, 15}, {9, 9}, {2, 5}, {13, 2}, {16, 13}, {5, 16}, {9, 3},
    {9, 15}, {3, 9}};
std::vector<student::Move> StudentAnswers() {
  return {M(1, 15, 2), M(1, 3, 16), M(1, 16, 5), M(1, 2, 13), M(1, 10, 10), M(1, 5, 2),
          M(1, 16, 16), M(1, 13, 16), M(1, 2, 2), M(1, 10, 2), M(1, 10, 16), M(1, 2, 10)};
}

class DemoClass {
 public:
  void Start() {
    autoplay_ = !demo_sign_in::EnvText("KMV_DEMO_AUTOPLAY").isEmpty();
    timer_ = new QTimer(qApp);
    QObject::connect(timer_, &QTimer::timeout, [this] { Tick(); });
    clock_.start();
    timer_->start(30);
  }
  void Stop() { class_.reset(); }

 private:
  enum Stage { kSignIn, kSignedIn, kRoom, kStudents, kSynced, kStarting, kPlaying, kEnding,
               kEndQuestion, kClosing, kDone };

  void Next(Stage stage, const std::string& trace) {
    if (!trace.empty()) Trace(trace);
    stage_ = stage;
    clock_.restart();
  }
  // Only the autoplay gives up on a step; a person takes the time he takes.
  bool Late(const std::string& what) {
    if (!autoplay_ || clock_.elapsed() < kStepBoundMs) return false;
    Trace("failed " + what);
    screenshot_.SaveOnce("last_screen");
    stage_ = Window() && stage_ < kEnding ? kEnding : kDone;
    if (stage_ == kDone) LogOut();
    clock_.restart();
    return true;
  }

  void Tick() {
    switch (stage_) {
      case kSignIn: {
        QPushButton* login = demo_sign_in::ReadyLoginButton();  // fills the credentials
        if (!autoplay_) {
          if (demo_sign_in::MainWindowStands()) Next(kSignedIn, "");
        } else if (Click(login)) {
          Next(kSignedIn, "login clicked");
        }
        break;
      }
      case kSignedIn:
        if (demo_sign_in::MainWindowStands()) {
          ClassroomManager::GetInstance()->EnterRoom(kCourse);
          Next(kRoom, "signed_in main_window");
        } else {
          Late("sign-in");
        }
        break;
      case kRoom:
        OpenClass();
        break;
      case kStudents:
        StudentsIn();
        break;
      case kSynced:
        if (Window() && !Window()->IsSyncing()) {
          for (size_t i = 0; i < class_->Size(); ++i)
            class_->At(i)->Say("老师好！我是" + class_->At(i)->Info().nickName);
          Next(kStarting, "lesson rebuilt");
        } else {
          Late("lesson rebuild");
        }
        break;
      case kStarting:
        Starting();
        break;
      case kPlaying:
        Play();
        break;
      case kEnding:
        if (!Window()) {
          LogOut();
        } else if (Click(ShownButton(Window(), "btn_endclassroom"))) {
          Next(kEndQuestion, "end clicked");
        } else {
          Late("end button");
        }
        break;
      case kEndQuestion:
        if (AnswerMsgBox(QStringLiteral("确认要结束课程吗？"), QStringLiteral("确认")))
          Next(kClosing, "end confirmed");
        else
          Late("end question");
        break;
      case kClosing:
        if (!Window()) {
          Trace("classroom closed");
          LogOut();
        } else {
          Late("classroom close");
        }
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
    student::SimulatedClass::Options options;
    options.roomId = window->Info().roomId;
    options.dataChannelName = window->Info().dataChannelName;
    options.socketHost = GetApiSettings().socketHost;
    options.caFile = child_program::DeploymentCaFile();
    options.serviceUrl = ApiUrlBase(GetApiSettings());
    class_ = std::make_unique<student::SimulatedClass>(options);
    class_->AddStudents(6, 3001, {"小明", "小红", "小刚", "小丽", "小强", "小芳"});
    class_->EnterAll();
    class_->At(0)->Client()->SetMoveScript(2, StudentAnswers());
    Next(kStudents, "classroom opened " + options.dataChannelName);
  }

  void StudentsIn() {
    // Everybody on the socket, the teacher too: then a first word lets the teacher's
    // channel count as joined.
    if (!class_->AllConnected() || class_->SocketMembers().size() < class_->Size() + 1) {
      Late("students in");
      return;
    }
    class_->At(1)->RaiseHand(true);
    Next(kSynced, "students in");
  }

  void Starting() {
    ClassRoomWindow* window = Window();
    if (!window) {
      Late("classroom window");
      return;
    }
    if (window->IsCourseStarted()) {
      Next(kPlaying, "lesson started");
      return;
    }
    if (autoplay_ && !startClicked_ && Click(ShownButton(window, "btn_startclassroom"))) {
      startClicked_ = true;
      Trace("start clicked");
    }
    Late("lesson start");
  }

  ClassOnlineGoBoardFormEx* Board() const {
    return Window() ? Window()->findChild<ClassOnlineGoBoardFormEx*>() : nullptr;
  }

  void Play() {
    const size_t moves = MovesIn(ChessCommandManager::GetInstance()->FindBoard(2));
    if (moves >= kTeacherStones && screenshot_.Wanted())
      screenshot_.SaveOnce("mid_lesson moves " + std::to_string(moves));
    if (!autoplay_) return;
    ClassOnlineGoBoardFormEx* board = Board();
    const bool settled = board && !board->movieRunning && !board->studentStonePending &&
                         !board->clickTimerRunning();
    // Each stone once the student has answered the one before.
    if (moves < 2 * stones_ || !settled) {
      Late("student answer " + std::to_string(stones_));
      return;
    }
    if (stones_ == kTeacherPoints.size()) {
      Next(kEnding, "stones played " + std::to_string(moves));
      return;
    }
    if (stones_ == 3) class_->At(4)->Say("老师，这里可以打入吗？");
    ClassRoomWindow* window = Window();
    if (!Click(ShownButton(window, "btn_go_black"))) {
      Late("stone tool");
      return;
    }
    const QPoint at = board->mapTo(window, board->GridCentre(kTeacherPoints[stones_].first,
                                                             kTeacherPoints[stones_].second));
    child_ui::ClickWindowAt(window, at);
    ++stones_;
    clock_.restart();
  }

  void LogOut() {
    Next(kDone, "");
    timer_->stop();
    screenshot_.SaveOnce("last_screen");
    if (class_) class_->LeaveAll();
    Trace(std::string("logout ") + (demo_sign_in::LogOutAndExit() ? "popup" : "window"));
  }

  bool autoplay_ = false;
  QTimer* timer_ = nullptr;
  QElapsedTimer clock_;
  Stage stage_ = kSignIn;
  std::unique_ptr<student::SimulatedClass> class_;
  bool startClicked_ = false;
  screen_picture::Screenshot screenshot_;
  size_t stones_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  static DemoClass run;
  return child_program::Run(argc, argv, [] { run.Start(); }, [] { run.Stop(); });
}
