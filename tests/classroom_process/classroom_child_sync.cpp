// The stages of the classroom child between the comparison of the boards and the end of
// the lesson:
//   the teacher's own connection to the lesson socket is cut and stays cut for 20 s on
//   the program's clock (the double refuses it meanwhile); the window shows the loss and
//   counts down; the students go on sending (heartbeats, a raised hand, a chat line); the
//   connection comes back, the window rebuilds from the channel record, the teacher
//   closes the notice that says so and places a stone that reaches every student, the
//   chains still equal;
// (more stages follow in this file).
// Every wait is for a state, bounded; the clock only moves when this file steps it.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>

#include "base/base_thread_manager.h"
#include "classroom/classroom_window.h"
#include "classroom/model/chat_room_module.h"
#include "command/chess_command_manager.h"
#include "game/class_online_go_board_form_ex.h"
#include "lesson/class_online_agora_out_toast.h"
#include "login/login_user_info.h"
#include "testing/student/simulated_class.h"
#include "tests/classroom_process/classroom_child.h"

namespace classroom_child {

namespace {

constexpr qint64 kBoundMs = 60000;
// The time the teacher's connection stays down, on the program's clock.
constexpr int kAwaySeconds = 20;
// The stone the teacher places after the rebuild: the 23rd, black.
constexpr int kStoneColumn = 12;
constexpr int kStoneRow = 15;

// The toast of the window that shows the loss of the connection, if it is shown.
ClassOnlineAgoraOutToast* LossToast(ClassRoomWindow* window) {
  if (!window) return nullptr;
  for (auto* toast : window->findChildren<ClassOnlineAgoraOutToast*>())
    if (toast->isVisible() && toast->TipText().contains(QStringLiteral("已断线"))) return toast;
  return nullptr;
}

// The texts of the program's shown windows other than the main window, for a failure's
// report.
std::string ShownTexts() {
  std::string shown;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible() || w->inherits("MainWindow")) continue;
    shown += std::string(w->metaObject()->className()) + " ";
    for (QLabel* label : w->findChildren<QLabel*>())
      if (label->isVisible() && !label->text().isEmpty())
        shown += "[" + label->text().toStdString() + "] ";
  }
  return shown;
}

bool Contains(const std::vector<std::string>& list, const std::string& item) {
  for (const std::string& s : list)
    if (s == item) return true;
  return false;
}

}  // namespace

struct SyncStages::State {
  enum Stage { kCut, kAway, kBack, kNotice, kStone, kStoneEverywhere, kDone };

  student::SimulatedClass* students = nullptr;
  int goKind = 2;
  Stage stage = kCut;
  QElapsedTimer bound;
  std::string teacher;
  // The away time stepped so far, and the countdown the toast showed at the last step.
  int stepped = 0;
  int shownAtStep = -1;
  size_t movesBefore = 0;
  bool lossTraced = false;
  bool backTraced = false;

  void Next(Stage next, const std::string& trace) {
    if (!trace.empty()) Trace(trace);
    stage = next;
    bound.restart();
  }
  // True (and the stages over) once a wait took too long.
  bool Late(const std::string& what) {
    if (bound.elapsed() < kBoundMs) return false;
    Trace("failed " + what);
    Heartbeats(false);
    students->BlockSocketMember(teacher, false);
    stage = kDone;
    return true;
  }
  void Heartbeats(bool on) {
    for (size_t i = 0; i < students->Size(); ++i) {
      if (on)
        students->At(i)->Client()->StartHeartbeats(kThreadMoreTaskHelper);
      else
        students->At(i)->Client()->StopHeartbeats();
    }
  }
  const ChessCmdInfoVector* Log() const {
    return ChessCommandManager::GetInstance()->FindBoard(goKind);
  }

  void Cut() {
    if (!students->BlockSocketMember(teacher, true)) {
      Late("teacher cut");
      return;
    }
    // Students send on: heartbeats every second, a hand and a chat line while the teacher
    // is away.
    Heartbeats(true);
    movesBefore = MovesIn(Log());
    Next(kAway, "");
  }

  // The loss is shown; then the clock goes on a second at a time, each step once the
  // countdown showed the one before, while the double keeps refusing the teacher.
  void Away() {
    ClassOnlineAgoraOutToast* toast = LossToast(Window());
    if (!toast || Contains(students->SocketMembers(), teacher)) {
      Late("loss shown");
      return;
    }
    if (!lossTraced) {
      lossTraced = true;
      Trace("teacher cut, loss shown");
      students->At(1)->RaiseHand(true);
      students->At(1)->Say("老师，你还在吗？");
    }
    const int shown = toast->CountDown();
    if (shown == shownAtStep || shown <= 0) {
      Late("countdown after " + std::to_string(stepped) + " s, shows " + std::to_string(shown));
      return;
    }
    if (stepped == kAwaySeconds) {
      Next(kBack, "away " + std::to_string(kAwaySeconds) + " s countdown " +
                      std::to_string(shown) + " window " + (Window() ? "open" : "gone"));
      students->BlockSocketMember(teacher, false);
      return;
    }
    shownAtStep = shown;
    ++stepped;
    Clock().Advance(1000);
    bound.restart();
  }

  // The channel tries again every 3 s (the clock runs on meanwhile, well inside the
  // countdown); the students' heartbeats are the first word it hears on the new
  // connection, and the window rebuilds from the channel record. A window that hid its
  // loss toast without the notice of a rebuild gave up instead.
  void Back() {
    ClassRoomWindow* window = Window();
    const bool onSocket = Contains(students->SocketMembers(), teacher);
    if (onSocket && !backTraced) {
      backTraced = true;
      Trace("teacher back on the socket");
    }
    if (!window || window->IsSyncing() || !onSocket) {
      if (Late("rebuild after the drop")) Trace("shown " + ShownTexts());
      return;
    }
    if (!ShownButton(window, "btn_msg_ok")) {
      Trace("failed rebuild after the drop: shown " + ShownTexts());
      Heartbeats(false);
      stage = kDone;
      return;
    }
    Heartbeats(false);
    Next(kNotice, "rebuilt after the drop moves " + std::to_string(MovesIn(Log())));
  }

  // The window tells that the lesson data is in sync again; the teacher closes the notice.
  void Notice() {
    if (Click(ShownButton(Window(), "btn_msg_ok"))) {
      Next(kStone, "sync notice closed");
    } else {
      Late("sync notice");
    }
  }

  void Stone() {
    ClassRoomWindow* window = Window();
    ClassOnlineGoBoardFormEx* board = window ? window->findChild<ClassOnlineGoBoardFormEx*>() : nullptr;
    QPushButton* tool = ShownButton(window, "btn_go_black");
    if (!board || !tool || board->movieRunning || board->studentStonePending ||
        board->clickTimerRunning()) {
      Late("stone after the drop");
      return;
    }
    Click(tool);
    ClickWindowAt(window, board->mapTo(window, board->GridCentre(kStoneColumn, kStoneRow)));
    Next(kStoneEverywhere, "");
  }

  void StoneEverywhere() {
    const ChessCmdInfoVector* log = Log();
    const std::string chain = log ? student::SimulatedClass::BoardChain(*log) : std::string();
    size_t equal = 0;
    for (size_t i = 0; i < students->Size(); ++i)
      equal += student::SimulatedClass::BoardChain(students->At(i)->BoardCommands(goKind)) == chain;
    const size_t moves = MovesIn(log);
    if (moves != movesBefore + 1 || equal != students->Size()) {
      if (Late("stone after the drop reaching the students, moves " + std::to_string(moves) +
               " equal " + std::to_string(equal))) {
        Trace("teacher log " + Entries(log ? *log : ChessCmdInfoVector()));
      }
      return;
    }
    const bool hand =
        ChatRoomModule::GetInstance()->GetMember(students->At(1)->Info().account).isHandsUp;
    students->At(1)->RaiseHand(false);
    Next(kDone, "after the drop chains equal " + std::to_string(equal) + " moves " +
                    std::to_string(moves) + " hand " + (hand ? "up" : "down"));
  }

  bool Tick() {
    switch (stage) {
      case kCut: Cut(); break;
      case kAway: Away(); break;
      case kBack: Back(); break;
      case kNotice: Notice(); break;
      case kStone: Stone(); break;
      case kStoneEverywhere: StoneEverywhere(); break;
      case kDone: break;
    }
    return stage == kDone;
  }
};

SyncStages::SyncStages(student::SimulatedClass* students, int goKind)
    : state_(std::make_unique<State>()) {
  state_->students = students;
  state_->goKind = goKind;
  state_->teacher = std::to_string(LoginUserInfo::GetInstance()->userId);
  state_->bound.start();
}

SyncStages::~SyncStages() = default;

bool SyncStages::Tick() { return state_->Tick(); }

}  // namespace classroom_child
