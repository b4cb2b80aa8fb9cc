// The stage of the classroom child where hostile students meet a rebuild. Two students on
// no seat send, while the teacher is connected, what his window refuses: a cleared board, a
// step back, a well-formed new board (52 with a kind and a name, as the teacher's own), a
// stone, a command version answer of 9999 (their own traffic, which asks nothing of the
// teacher) and a manual on a host that never answers; a clear behind each of the
// envelopes the channel record does not hold as the window reads them (no "type", "type"
// as a text, a "msg" that is a number, an empty "msg"); and one message that holds the
// sender's own raised hand and a clear. The hand shows, nothing else is taken, and the
// board the teacher sees is the one his log holds.
// Then the host of the teacher's own manual (loaded from the library before) goes silent,
// and his connection is cut and kept down while they send what no student of the room
// could send there either: a clear, a step back, a new board, a stone on a point the duel
// took and a manual on the silent host. The students present refuse them. He comes back
// and the window rebuilds from the channel record, which keeps no sender: still nothing
// of theirs is on his board, no manual is fetched (his own is kept, theirs refused) nor
// waited for, his board shows what his log holds, every student's chain is his, the
// lesson's history is what it was with his manual's board in it, and the room stays open.
// A rebuild that asked the silent host for his manual would wait its 20 s on the clock
// stepped here and say "导入棋谱失败": the report names both.
// He is cut once more, and one of them sends the one thing the rebuild takes from a gap
// without knowing its sender: a stone the student on the bottom seat could have played
// there (black, in turn, on a free point, the duel over). The students, who know its
// sender, refuse it; the rebuild takes it as that student's. So his board is then every
// student's with that one stone on top, shown, and nothing else of theirs: the trade the
// rebuild makes, which only a member timing a stone into the teacher's absence can use.
// (The rest of that rule - nobody seated, a seat left or a word withdrawn before the gap,
// a duel's side and turn - is the record's unit tests' and the failure tests'.)
// Every wait is for a state, bounded; the clock only moves when this file steps it.
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <json/json.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/encoding_util.h"
#include "classroom/classroom_window.h"
#include "classroom/model/chat_room_module.h"
#include "command/chess_command_manager.h"
#include "command/lesson_command_frame.h"
#include "lesson/class_online_agora_out_toast.h"
#include "login/login_user_info.h"
#include "testing/student/simulated_class.h"
#include "testing/student/simulated_student.h"
#include "tests/classroom_process/classroom_child.h"
#include "ui/s_toast.h"

namespace classroom_child {

namespace {

// The reconnection, and the rebuild after it, are given this much of the program's clock
// at the most: past a rebuild's wait for a manual.
constexpr int kMaxAwaySeconds = 40;
// The duel before this stage left black to move, the bottom seat's side, and its first
// black stone on this point. The second gap's stone is black on a free point.
constexpr int kTakenColumn = 3;
constexpr int kTakenRow = 5;
constexpr int kGapStoneColumn = 1;
constexpr int kGapStoneRow = 1;

bool OnSocket(const std::vector<std::string>& members, const std::string& teacher) {
  return std::find(members.begin(), members.end(), teacher) != members.end();
}

std::string Base64Of(int code, const CommandArgList& args) {
  std::string frames;
  EncodeFrame(code, args, &frames);
  std::string text;
  Base64Encode(frames, &text);
  return text;
}

}  // namespace

namespace {

// The stages, in their order.
enum HostileStep { kSend, kRefused, kCut, kAway, kBack, kDone };

}  // namespace

struct HostileStage::State : StagesBase<HostileStep> {
  using StagesBase::StagesBase;

  // A host that takes connections and never says a word; the connections it was asked.
  QTcpServer silentHost;
  int silentAsked = 0;
  // The cut under way: 0 the gap of what nobody could send, 1 the seated side's stone.
  int cut = 0;
  std::string chainBefore;
  // The lesson's history before the cut, and how many of its boards are the manual's.
  std::vector<std::string> historyBefore;
  size_t manualBoardsBefore = 0;
  size_t handsBefore = 0;
  // What every student has heard of hands once the last lowering reached him.
  size_t handsLowered = 0;
  int stepped = 0;
  int shownAtStep = -1;
  bool lossSeen = false;
  bool sentAway = false;
  bool judgedAway = false;

  student::ClassStudent* Hostile(int i) const { return students->At(4 + i); }

  bool Late(const std::string& what) {
    if (!Overdue(what)) return false;
    Heartbeats(false);
    students->BlockSocketMember(teacher, false);
    OwnManualHost(false);
    stage = kDone;
    return true;
  }
  void Heartbeats(bool on) { StudentHeartbeats(students, on); }
  std::string TeacherChain() const {
    const ChessCmdInfoVector* log = ChessCommandManager::GetInstance()->FindBoard(goKind);
    return log ? student::SimulatedClass::BoardChain(*log) : std::string();
  }
  static size_t ManualBoards() {
    ChessCommandManager* log = ChessCommandManager::GetInstance();
    size_t count = 0;
    for (int i = 0; i < log->GetBoardCount(); ++i)
      count += IsManualBoard(log->GetBoardCommands(i)) ? 1 : 0;
    return count;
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
    std::string shown, logged;
    const bool asLogged = ShownBoardIsTheLog(&shown, &logged);
    if (!asLogged) Trace("shown " + shown + " logged " + logged);
    return "board " + std::string(chain == chainBefore ? "kept" : "changed") + " chains equal " +
           std::to_string(EqualChains(chain)) + " of " + std::to_string(students->Size()) +
           (asLogged ? " shown as logged" : " shown otherwise") + " room " +
           (RoomOpen() ? "open" : "closing");
  }
  std::string SilentManual(const char* file) const {
    return "https://127.0.0.1:" + std::to_string(silentHost.serverPort()) + "/" + file;
  }
  // The host of the teacher's own manual (the library's, loaded before this stage) goes
  // silent (its requests held) or speaks again, its held requests answered.
  void OwnManualHost(bool silent) { LibraryManualHost(students, silent); }
  // Requests for the teacher's own manual held by its silent host.
  int OwnManualAsked() const { return LibraryManualRequestsHeld(students); }

  // The live sends. Each hostile student's last message is his raised hand (the first's in
  // one message with a clear): once both hands are up on the teacher's window and every
  // student heard them, all they sent before was judged everywhere (each socket delivers
  // in order).
  void Send() {
    if (!silentHost.isListening()) {
      if (!silentHost.listen(QHostAddress::LocalHost, 0)) {
        Late("silent host");
        return;
      }
      QObject::connect(&silentHost, &QTcpServer::newConnection, [this] {
        while (QTcpSocket* asked = silentHost.nextPendingConnection()) {
          asked->setParent(&silentHost);
          ++silentAsked;
        }
      });
    }
    chainBefore = TeacherChain();
    handsBefore = LeastHeard(62);
    const CommandArg clearArg = CommandArg::Int(goKind);
    student::ClassStudent* first = Hostile(0);
    student::ClassStudent* second = Hostile(1);
    first->SendCommand(59, {clearArg});
    first->SendCommand(70, {CommandArg::Int(1), CommandArg::Int(5)});
    first->SendCommand(52, {CommandArg::Int(0), CommandArg::Text("第9局")});
    second->SendCommand(51, {CommandArg::Int(0), CommandArg::Int(-1), CommandArg::Int(-1),
                             CommandArg::Int(0), CommandArg::Int(0)});
    second->SendCommand(13, {CommandArg::Int(9999)});
    second->SendCommand(71, {CommandArg::Text(SilentManual("manual.gz"))});
    // Envelopes the record does not hold as the window may read them, each with a clear
    // inside, and a clear in the socket's own envelope behind each.
    const std::string clear = Base64Of(59, {clearArg});
    const std::string id = std::to_string(second->Info().userId);
    for (const std::string& envelope :
         {"{\"msg\":\"" + clear + "\",\"userId\":\"" + id + "\"}",
          "{\"type\":\"0\",\"msg\":\"" + clear + "\",\"userId\":\"" + id + "\"}",
          "{\"type\":0,\"msg\":5,\"userId\":\"" + id + "\"}",
          "{\"type\":0,\"msg\":\"\",\"userId\":\"" + id + "\"}"}) {
      second->SendText(envelope);
      second->SendCommand(59, {clearArg});
    }
    // His own hand and a clear in one message: the hand is his to raise, the clear not.
    first->SendCommands({{62, {CommandArg::Text(first->Info().account), CommandArg::Int(1)}},
                         {59, {clearArg}}});
    second->RaiseHand(true);
    Next(kRefused, "");
  }

  void LowerHands() {
    handsLowered = LeastHeard(62) + 2;
    for (int i = 0; i < 2; ++i) Hostile(i)->RaiseHand(false);
  }

  // The second gap's stone: the bottom seat's black, in turn, on a free point.
  static CommandArgList GapStone() {
    return {CommandArg::Int(0), CommandArg::Int(-1), CommandArg::Int(-1),
            CommandArg::Int(kGapStoneColumn), CommandArg::Int(kGapStoneRow)};
  }

  bool HandsUp() const {
    ChatRoomModule* members = ChatRoomModule::GetInstance();
    return members->GetMember(Hostile(0)->Info().account).isHandsUp &&
           members->GetMember(Hostile(1)->Info().account).isHandsUp;
  }

  void Refused() {
    const std::string chain = TeacherChain();
    if (!HandsUp() || LeastHeard(62) < handsBefore + 2 || EqualChains(chain) != students->Size()) {
      Late("hostile commands judged, equal " + std::to_string(EqualChains(chain)));
      return;
    }
    LowerHands();
    Next(kCut, "hostile students refused, own hand shown, " + Report(chain));
  }

  // The teacher's own manual's host goes silent; his connection is cut (no close frame)
  // and kept down; the students' heartbeats go on.
  void Cut() {
    // The hands lowered first, while he hears them, and every student heard it: the hands
    // raised behind what is sent while he is away are then the only ones still to come.
    if (HandsUp() || LeastHeard(62) < handsLowered) {
      Late("hostile hands lowered");
      return;
    }
    if (cut == 1) chainBefore = TeacherChain();
    historyBefore = BoardHistory();
    manualBoardsBefore = ManualBoards();
    OwnManualHost(true);
    if (!students->BlockSocketMember(teacher, true)) {
      Late("teacher cut");
      return;
    }
    Heartbeats(true);
    Next(kAway, "");
  }

  // While he is away the hostile students send; once every student heard their hands
  // behind it (and refused it), the teacher's network comes back. The clock goes on a
  // second at a time, each step once the countdown showed the one before, until the
  // channel is back (it retries on its own).
  void Away() {
    ClassRoomWindow* window = Window();
    ClassOnlineAgoraOutToast* toast = LossToast(window);
    lossSeen = lossSeen || toast;
    const bool onSocket = OnSocket(students->SocketMembers(), teacher);
    if (!sentAway) {
      if (!toast || onSocket) {
        Late("hostile stage: loss shown");
        return;
      }
      handsBefore = LeastHeard(62);
      if (cut == 0) {
        const CommandArg clearArg = CommandArg::Int(goKind);
        Hostile(0)->SendCommand(59, {clearArg});
        Hostile(0)->SendCommand(70, {CommandArg::Int(1), CommandArg::Int(5)});
        Hostile(0)->SendCommand(52, {CommandArg::Int(0), CommandArg::Text("第9局")});
        // Black in turn, but where black stands.
        Hostile(1)->SendCommand(51, {CommandArg::Int(0), CommandArg::Int(-1), CommandArg::Int(-1),
                                     CommandArg::Int(kTakenColumn), CommandArg::Int(kTakenRow)});
        Hostile(1)->SendCommand(71, {CommandArg::Text(SilentManual("away.gz"))});
      } else {
        Hostile(1)->SendCommand(51, GapStone());
      }
      for (int i = 0; i < 2; ++i) Hostile(i)->RaiseHand(true);
      sentAway = true;
      bound.restart();
      return;
    }
    if (!judgedAway) {
      if (LeastHeard(62) < handsBefore + 2 || EqualChains(chainBefore) != students->Size()) {
        Late("sent while away, judged by " + std::to_string(EqualChains(chainBefore)));
        return;
      }
      judgedAway = true;
      students->BlockSocketMember(teacher, false);
      Trace(cut == 0 ? "hostile stage: teacher cut, loss shown, sent while away, refused by " +
                           std::to_string(EqualChains(chainBefore)) + " students"
                     : "hostile stage: teacher cut again, a stone the bottom seat could have played sent "
                       "while away, refused by " +
                           std::to_string(EqualChains(chainBefore)) + " students");
      bound.restart();
      return;
    }
    if (lossSeen && onSocket) {
      Next(kBack, "hostile stage: back on the socket");
      return;
    }
    if (stepped >= kMaxAwaySeconds || !StepAwaySecond(toast, &shownAtStep, &stepped)) {
      Late("hostile stage: back on the socket after " + std::to_string(stepped) + " s");
      return;
    }
    bound.restart();
  }

  // The rebuild ends with its notice, which the teacher closes; a rebuild that waits for a
  // manual has the clock go on meanwhile. Then the boards, and what was fetched.
  void Back() {
    ClassRoomWindow* window = Window();
    if (window && window->IsSyncing()) {
      if (stepped >= kMaxAwaySeconds ||
          !StepAwaySecond(LossToast(window), &shownAtStep, &stepped)) {
        Late("hostile stage: rebuild, " + std::to_string(stepped) + " s");
        return;
      }
      bound.restart();
      return;
    }
    if (!window || !Click(ShownButton(window, "btn_msg_ok"))) {
      Late("hostile stage: sync notice");
      return;
    }
    Heartbeats(false);
    LowerHands();
    const bool failed = SToast::Instance()->message() == QStringLiteral("导入棋谱失败");
    const int ownAsked = OwnManualAsked();
    OwnManualHost(false);
    const std::string chain = TeacherChain();
    const std::string manual = std::string(failed ? "导入棋谱失败 said" : "no manual failure") +
                               ", manual hosts asked " + std::to_string(ownAsked + silentAsked);
    // The history of the boards before this one (the manual's among them) came back,
    // from what the program keeps of the manual.
    const bool historyKept = BoardHistory() == historyBefore;
    if (!historyKept) Trace("history " + std::to_string(historyBefore.size()) + " boards before, " +
                            std::to_string(BoardHistory().size()) + " after");
    const std::string history = manual + ", history " + (historyKept ? "kept" : "changed") +
                                " with the manual's board " + std::to_string(ManualBoards()) +
                                " of " + std::to_string(manualBoardsBefore);
    if (cut == 0) {
      Next(kCut, "after the rebuild hostile commands still refused, " + Report(chain) + ", " + history);
      cut = 1;
      lossSeen = sentAway = judgedAway = false;
      stepped = 0;
      shownAtStep = -1;
      return;
    }
    Next(kDone, "after the second rebuild " + GapStoneReport(chain) + ", room " +
                    (RoomOpen() ? "open" : "closing") + ", " + history);
  }

  // The teacher's board after the second rebuild: its last entry the gap's stone, and the
  // rest every student's board, which is what it was (they refused the stone).
  std::string GapStoneReport(const std::string& chain) const {
    const ChessCmdInfoVector* log = ChessCommandManager::GetInstance()->FindBoard(goKind);
    if (!log || log->cmds.empty()) return "no board";
    const ChessCmdInfo& last = log->cmds.back();
    const bool stoneLast = last.code == 51 && last.param2 == 0 && last.param5 == kGapStoneColumn &&
                           last.param6 == kGapStoneRow;
    ChessCmdInfoVector rest = *log;
    rest.cmds.pop_back();
    const std::string restChain = student::SimulatedClass::BoardChain(rest);
    std::string shown, logged;
    const bool asLogged = ShownBoardIsTheLog(&shown, &logged);
    if (!asLogged) Trace("shown " + shown + " logged " + logged);
    // Rows of 19 points and a "/" each, from the top.
    const size_t at = static_cast<size_t>(kGapStoneRow * 20 + kGapStoneColumn);
    const bool stoneShown = shown.size() > at && shown[at] == 'X';
    return std::string(stoneLast ? "the stone the bottom seat could have played taken last"
                                 : "the stone the bottom seat could have played not last") +
           ", the rest " + (restChain == chainBefore ? "kept" : "changed") + " chains equal " +
           std::to_string(EqualChains(restChain)) + " of " + std::to_string(students->Size()) +
           " but for it, teacher's " + (chain == chainBefore ? "kept" : "changed") + ", " +
           (asLogged ? "shown as logged" : "shown otherwise") +
           (stoneShown ? " with the stone" : " without the stone");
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
    : state_(std::make_unique<State>(students, goKind, kSend)) {

}

HostileStage::~HostileStage() = default;

bool HostileStage::Tick() { return state_->Tick(); }

}  // namespace classroom_child
