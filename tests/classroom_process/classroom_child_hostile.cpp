// The stage of the classroom child where hostile students meet a rebuild: two students on
// no seat send what the teacher's window refuses (a cleared board, a step back, a new
// board, a stone) and what it takes as their own traffic (a command version answer of
// 9999), and a manual whose file lies on a host that never answers; every board refuses
// them. Then the teacher's own connection is cut and comes back, and the window rebuilds
// from the channel record, which keeps no sender: the teacher's board is still the one
// before, the students' boards and the chains still equal it, no update question is asked,
// no manual is waited for, and the room stays open.
// Every wait is for a state, bounded; the clock only moves when this file steps it.
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>

#include <algorithm>
#include <cstdint>

#include "classroom/classroom_window.h"
#include "classroom/model/chat_room_module.h"
#include "command/chess_command_manager.h"
#include "lesson/class_online_agora_out_toast.h"
#include "login/login_user_info.h"
#include "testing/student/simulated_class.h"
#include "testing/student/simulated_student.h"
#include "tests/classroom_process/classroom_child.h"

namespace classroom_child {

namespace {

constexpr qint64 kBoundMs = 60000;
// The reconnection is given this much of the program's clock at the most.
constexpr int kMaxAwaySeconds = 30;

bool OnSocket(const std::vector<std::string>& members, const std::string& teacher) {
  for (const std::string& member : members)
    if (member == teacher) return true;
  return false;
}

}  // namespace

struct HostileStage::State {
  enum Stage { kSend, kRefused, kCut, kAway, kBack, kDone };

  student::SimulatedClass* students = nullptr;
  int goKind = 2;
  Stage stage = kSend;
  QElapsedTimer bound;
  std::string teacher;
  // A host that takes connections and never says a word.
  QTcpServer silentHost;
  std::string chainBefore;
  size_t handsBefore = 0;
  int stepped = 0;
  int shownAtStep = -1;
  bool lossSeen = false;

  student::ClassStudent* Hostile(int i) const { return students->At(4 + i); }

  void Next(Stage next, const std::string& trace) {
    if (!trace.empty()) Trace(trace);
    stage = next;
    bound.restart();
  }
  bool Late(const std::string& what) {
    if (bound.elapsed() < kBoundMs) return false;
    Trace("failed " + what);
    Heartbeats(false);
    stage = kDone;
    return true;
  }
  void Heartbeats(bool on) { StudentHeartbeats(students, on); }
  std::string TeacherChain() const {
    const ChessCmdInfoVector* log = ChessCommandManager::GetInstance()->FindBoard(goKind);
    return log ? student::SimulatedClass::BoardChain(*log) : std::string();
  }
  size_t EqualChains(const std::string& chain) const {
    return StudentsWithChain(students, goKind, chain);
  }
  size_t LeastHeard(int code) const { return classroom_child::LeastHeard(students, code); }
  static bool RoomOpen() {
    return Window() && !ClassRoomWindow::s_classRoomClosing &&
           !OpenMsgBox(QStringLiteral("为了提升班课体验，请更新版本后再进入教室？"));
  }
  std::string Report(const std::string& chain) const {
    return "board " + std::string(chain == chainBefore ? "kept" : "changed") + " chains equal " +
           std::to_string(EqualChains(chain)) + " of " + std::to_string(students->Size()) +
           " room " + (RoomOpen() ? "open" : "closing");
  }

  // Each hostile student sends, then raises his hand: once both hands are up on the
  // teacher's window and every student heard them, all they sent before was judged
  // everywhere (each socket delivers in order).
  void Send() {
    if (!silentHost.isListening() && !silentHost.listen(QHostAddress::LocalHost, 0)) {
      Late("silent host");
      return;
    }
    chainBefore = TeacherChain();
    handsBefore = LeastHeard(62);
    const std::string manual =
        "https://127.0.0.1:" + std::to_string(silentHost.serverPort()) + "/manual.gz";
    Hostile(0)->SendCommand(59, {CommandArg::Int(goKind)});
    Hostile(0)->SendCommand(70, {CommandArg::Int(1), CommandArg::Int(5)});
    Hostile(0)->SendCommand(52, {CommandArg::Int(1)});
    Hostile(1)->SendCommand(51, {CommandArg::Int(0), CommandArg::Int(-1), CommandArg::Int(-1),
                                 CommandArg::Int(0), CommandArg::Int(0)});
    Hostile(1)->SendCommand(13, {CommandArg::Int(9999)});
    Hostile(1)->SendCommand(71, {CommandArg::Text(manual)});
    for (int i = 0; i < 2; ++i) Hostile(i)->RaiseHand(true);
    Next(kRefused, "");
  }

  void Refused() {
    ChatRoomModule* members = ChatRoomModule::GetInstance();
    const bool hands = members->GetMember(Hostile(0)->Info().account).isHandsUp &&
                       members->GetMember(Hostile(1)->Info().account).isHandsUp;
    const std::string chain = TeacherChain();
    if (!hands || LeastHeard(62) < handsBefore + 2 || EqualChains(chain) != students->Size()) {
      Late("hostile commands judged, equal " + std::to_string(EqualChains(chain)));
      return;
    }
    for (int i = 0; i < 2; ++i) Hostile(i)->RaiseHand(false);
    Next(kCut, "hostile students refused, " + Report(chain));
  }

  // The teacher's connection is cut (no close frame); the students' heartbeats go on.
  void Cut() {
    if (!students->DropSocketMember(teacher)) {
      Late("teacher cut");
      return;
    }
    Heartbeats(true);
    Next(kAway, "");
  }

  // The loss shows; the clock goes on a second at a time, each step once the countdown
  // showed the one before, until the channel is back (it retries on its own).
  void Away() {
    ClassRoomWindow* window = Window();
    ClassOnlineAgoraOutToast* toast = LossToast(window);
    lossSeen = lossSeen || toast;
    if (lossSeen && OnSocket(students->SocketMembers(), teacher)) {
      Next(kBack, "hostile stage: teacher cut, loss shown, back on the socket");
      return;
    }
    if (stepped >= kMaxAwaySeconds || !StepAwaySecond(toast, &shownAtStep, &stepped)) {
      Late("hostile stage: back on the socket after " + std::to_string(stepped) + " s");
      return;
    }
    bound.restart();
  }

  // The rebuild ends with its notice, which the teacher closes; then the boards.
  void Back() {
    ClassRoomWindow* window = Window();
    if (!window || window->IsSyncing()) {
      Late("hostile stage: rebuild");
      return;
    }
    if (!Click(ShownButton(window, "btn_msg_ok"))) {
      Late("hostile stage: sync notice");
      return;
    }
    Heartbeats(false);
    const std::string chain = TeacherChain();
    Next(kDone, "after the rebuild hostile commands still refused, " + Report(chain));
  }

  bool Tick() {
    switch (stage) {
      case kSend: Send(); break;
      case kRefused: Refused(); break;
      case kCut: Cut(); break;
      case kAway: Away(); break;
      case kBack: Back(); break;
      case kDone: break;
    }
    return stage == kDone;
  }
};

HostileStage::HostileStage(student::SimulatedClass* students, int goKind)
    : state_(std::make_unique<State>()) {
  state_->students = students;
  state_->goKind = goKind;
  state_->teacher = std::to_string(LoginUserInfo::GetInstance()->userId);
  state_->bound.start();
}

HostileStage::~HostileStage() = default;

bool HostileStage::Tick() { return state_->Tick(); }

}  // namespace classroom_child
