// The run of reconnects, with every student's heartbeat arriving each second throughout
// (through every sync: each is the same bytes, and the rebuild must not take one for
// another):
//   with two students seated by the teacher, the bottom one places a stone and the teacher
//   places one by a click; both reach every student;
//   the teacher loads the library's Go manual twelve times, one load after the other, by
//   his clicks (the library holds one Go manual; its other manuals are chess duels); the
//   lesson's history then has a board per load after the board of the two stones;
//   his connection is cut, the clock stepped for 20 s while the loss shows, he comes back
//   and the window rebuilds from the channel record: no stone lost (both on the board
//   where they were), the history whole (the same boards, the last manual shown), every
//   student's chain his;
//   in the Go duel the caller starts, the seated students play moves each way; his
//   connection is cut again, and while he is away the student whose turn it is plays (the
//   other students hear it); he comes back, the move is on his board after the rebuild,
//   every student's chain his, and the duel goes on live for a few moves.
// Every wait is for a state, bounded; the clock only moves when this file steps it.
#include <QElapsedTimer>

#include <algorithm>
#include <string>
#include <vector>

#include "classroom/classroom_window.h"
#include "command/chess_command_manager.h"
#include "game/class_online_go_board_form_ex.h"
#include "lesson/class_online_agora_out_toast.h"
#include "login/login_user_info.h"
#include "testing/student/simulated_class.h"
#include "testing/student/simulated_student.h"
#include "tests/classroom_process/classroom_child.h"
#include "ui/s_toast.h"

namespace classroom_child {

namespace {

constexpr int kAwaySeconds = 20;
constexpr int kManualLoads = 12;
// The seated student's stone (white) and the teacher's (black) before the manuals.
constexpr int kStudentColumn = 15, kStudentRow = 15;
constexpr int kTeacherColumn = 3, kTeacherRow = 15;
// Duel moves: before the cut, the one sent into it, and after it.
constexpr int kMovesBeforeCut = 4;
constexpr int kDuelMoves = 9;

// The n-th duel move (0 first): black on the 6th line, white on the 14th.
student::Move DuelMove(int n) {
  const int colour = n % 2;
  return {colour, -1, -1, 3 + n / 2, colour == 0 ? 5 : 13};
}

// A stone of `colour` at the point, in a board list.
bool HasStone(const ChessCmdInfoVector& list, int colour, int column, int row) {
  for (const ChessCmdInfo& c : list.cmds)
    if ((c.code == 46 || c.code == 51) && c.param2 == colour && c.param5 == column && c.param6 == row)
      return true;
  return false;
}

}  // namespace

namespace {

// The stages, in their order.
enum ReconnectStep {
    kStudentStone,
    kTeacherStone,
    kStonesEverywhere,
    kManualOpen,
    kManualPick,
    kManualConfirm,
    kManualLoaded,
    kCut,
    kAway,
    kBack,
    kNotice,
    kAfterManuals,
    kDuelReady,
    kDuelPlay,
    kGapMove,
    kAfterDuelCut,
    kDuelLive,
    kDone
  };

}  // namespace

struct ReconnectStages::State : StagesBase<ReconnectStep> {
  using StagesBase::StagesBase;

  bool failed = false;
  // The history index of the board of the two stones, and the history before the cut.
  int stonesBoard = -1;
  int historyAtStones = 0;
  std::vector<std::string> historyBefore;
  int loads = 0;
  // The cut in progress: the stage after the rebuild, the away time stepped so far and the
  // countdown shown at the last step.
  ReconnectStep afterCut = kAfterManuals;
  int stepped = 0;
  int shownAtStep = -1;
  bool lossTraced = false;
  bool backTraced = false;
  // Each student's messages heard when he sent a heartbeat into the sync; empty before.
  std::vector<uint64_t> heardAtBeat;
  bool beatsInSync = false;
  // Duel moves sent so far, and whether the last one was seen on the teacher's board.
  int duelMoves = 0;
  bool duelMoveSeen = true;

  bool Late(const std::string& what) {
    if (!Overdue(what)) return false;
    students->BlockSocketMember(teacher, false);
    HoldRecords(false);
    failed = true;
    stage = kDone;
    return true;
  }
  const ChessCmdInfoVector* Log() const {
    return ChessCommandManager::GetInstance()->FindBoard(goKind);
  }
  std::string TeacherChain() const {
    const ChessCmdInfoVector* log = Log();
    return log ? student::SimulatedClass::BoardChain(*log) : std::string();
  }
  size_t Equal() const { return StudentsWithChain(students, goKind, TeacherChain()); }
  std::string EqualText() const {
    return "chains equal " + std::to_string(Equal()) + " of " + std::to_string(students->Size());
  }
  ClassOnlineGoBoardFormEx* Board() const {
    return Window() ? Window()->findChild<ClassOnlineGoBoardFormEx*>() : nullptr;
  }
  bool Settled() const {
    ClassOnlineGoBoardFormEx* board = Board();
    return board && !board->movieRunning && !board->studentStonePending &&
           !board->clickTimerRunning();
  }
  int ColourAt(int column, int row) const {
    ClassOnlineGoBoardFormEx* board = Board();
    return board ? board->GoStoneColourAt(column, row) : -2;
  }
  // The channel record's downloads held (the window's sync waits for its record) or let go.
  void HoldRecords(bool hold) {
    students->ControlPost(std::string("/__test/socket?action=") + (hold ? "holdrecords" : "releaserecords"));
  }

  // The seated students: top white, bottom black.
  student::ClassStudent* Seated(int colour) const { return students->At(colour == 0 ? 1 : 0); }

  // ---- two stones, then the manuals ----

  void StudentStone() {
    if (!Settled() || MovesIn(Log()) != 0) {
      Late("board for the student's stone, moves " + std::to_string(MovesIn(Log())));
      return;
    }
    Seated(0)->PlayMove({1, -1, -1, kStudentColumn, kStudentRow});
    Next(kTeacherStone, "");
  }

  void TeacherStone() {
    ClassRoomWindow* window = Window();
    QPushButton* tool = ShownButton(window, "btn_go_black");
    if (ColourAt(kStudentColumn, kStudentRow) != 1 || !Settled() || !tool) {
      Late("student's stone on the teacher's board");
      return;
    }
    Click(tool);
    ClassOnlineGoBoardFormEx* board = Board();
    ClickWindowAt(window, board->mapTo(window, board->GridCentre(kTeacherColumn, kTeacherRow)));
    Next(kStonesEverywhere, "");
  }

  void StonesEverywhere() {
    const size_t moves = MovesIn(Log());
    if (moves != 2 || !Settled() || ColourAt(kTeacherColumn, kTeacherRow) != 0 ||
        Equal() != students->Size()) {
      if (Late("stones everywhere, moves " + std::to_string(moves) + " " + EqualText()))
        Trace("teacher log " + Entries(Log() ? *Log() : ChessCmdInfoVector()));
      return;
    }
    historyAtStones = ChessCommandManager::GetInstance()->GetBoardCount();
    Next(kManualOpen, "stones placed student " + std::to_string(ColourAt(kStudentColumn, kStudentRow)) +
                          " teacher " + std::to_string(ColourAt(kTeacherColumn, kTeacherRow)) +
                          " moves " + std::to_string(moves) + " " + EqualText());
  }

  // The library from the tool bar, once the load before is over.
  void ManualOpen() {
    if (ManualDialog() || ManualWaitToast(Window()) || !Settled() ||
        !Click(ShownButton(Window(), "btn_loadchess"))) {
      Late("manual library button, load " + std::to_string(loads + 1));
      return;
    }
    Next(kManualPick, "");
  }

  void ManualPick() {
    if (PressManualTile(L"星位定式"))
      Next(kManualConfirm, "");
    else
      Late("manual tile, load " + std::to_string(loads + 1));
  }

  void ManualConfirm() {
    if (!ConfirmSelectedManual()) {
      Late("manual selected, load " + std::to_string(loads + 1));
      return;
    }
    ++loads;
    Next(kManualLoaded, "");
  }

  // The wait is over, the history has a board more, the manual's stones are shown and every
  // student loaded it and has the teacher's board.
  void ManualLoaded() {
    size_t loadedEverywhere = 0;
    for (size_t i = 0; i < students->Size(); ++i)
      loadedEverywhere += students->At(i)->Client()->ManualsLoaded() >= size_t(loads) ? 1 : 0;
    std::string shown;
    const int history = ChessCommandManager::GetInstance()->GetBoardCount();
    if (SToast::Instance()->message() == QStringLiteral("导入棋谱失败")) {
      Trace("failed manual load " + std::to_string(loads) + ": 导入棋谱失败");
      failed = true;
      stage = kDone;
      return;
    }
    if (ManualDialog() || ManualWaitToast(Window()) || !ManualStonesShown(&shown) ||
        history != historyAtStones + loads || loadedEverywhere != students->Size() ||
        Equal() != students->Size()) {
      if (Late("manual load " + std::to_string(loads) + ", history " + std::to_string(history) +
               " loaded by " + std::to_string(loadedEverywhere) + " " + EqualText()))
        Trace("teacher board " + shown);
      return;
    }
    if (loads < kManualLoads) {
      Next(kManualOpen, "");
      return;
    }
    historyBefore = History();
    stonesBoard = StonesBoard();
    if (stonesBoard < 0) {
      Trace("failed the board of the two stones in the history");
      ChessCommandManager* log = ChessCommandManager::GetInstance();
      for (int i = 0; i < log->GetBoardCount(); ++i)
        Trace("history " + std::to_string(i) + " " + Entries(log->GetBoardCommands(i)));
      failed = true;
      stage = kDone;
      return;
    }
    Next(kCut, "manual loads " + std::to_string(loads) + " history " +
                   std::to_string(historyBefore.size()) + " boards " + EqualText());
  }

  // The lesson's history, its current board last.
  std::vector<std::string> History() const {
    std::vector<std::string> boards = BoardHistory();
    boards.push_back("current " + std::to_string(ChessCommandManager::GetInstance()->GetCurrentKind()) +
                     " " + TeacherChain());
    return boards;
  }

  // The history index of the one board with both stones, -1 without one.
  static int StonesBoard() {
    ChessCommandManager* log = ChessCommandManager::GetInstance();
    int found = -1;
    for (int i = 0; i < log->GetBoardCount(); ++i) {
      const ChessCmdInfoVector list = log->GetBoardCommands(i);
      if (!HasStone(list, 1, kStudentColumn, kStudentRow) || !HasStone(list, 0, kTeacherColumn, kTeacherRow))
        continue;
      if (found >= 0) return -1;
      found = i;
    }
    return found;
  }

  // ---- a cut of the teacher's connection ----

  void Cut() {
    if (!Settled() || !students->BlockSocketMember(teacher, true)) {
      Late("teacher cut");
      return;
    }
    stepped = 0;
    shownAtStep = -1;
    lossTraced = false;
    backTraced = false;
    heardAtBeat.clear();
    beatsInSync = false;
    Next(kAway, "");
  }

  // The loss is shown; a duel's cut first has the move of the side to move sent into it;
  // then the clock goes on a second at a time, each step once the countdown showed the one
  // before.
  void Away() {
    ClassOnlineAgoraOutToast* toast = LossToast(Window());
    if (!toast || Contains(teacher)) {
      Late("loss shown");
      return;
    }
    if (!lossTraced) {
      lossTraced = true;
      Trace("teacher cut, loss shown");
      if (afterCut == kAfterDuelCut) {
        Next(kGapMove, "");
        return;
      }
    }
    // Each step waits for the countdown to show the one before, the last one too.
    const int shown = toast->CountDown();
    if (shown == shownAtStep || shown <= 0) {
      Late("countdown after " + std::to_string(stepped) + " s, shows " + std::to_string(shown));
      return;
    }
    if (stepped == kAwaySeconds) {
      Next(kBack, "away " + std::to_string(kAwaySeconds) + " s countdown " + std::to_string(shown) +
                      " window " + (Window() ? "open" : "gone"));
      // The record waits until every student's heartbeat came during the sync.
      HoldRecords(true);
      students->BlockSocketMember(teacher, false);
      return;
    }
    StepAwaySecond(toast, &shownAtStep, &stepped);
    bound.restart();
  }

  bool Contains(const std::string& member) const {
    const std::vector<std::string> members = students->SocketMembers();
    return std::find(members.begin(), members.end(), member) != members.end();
  }

  // Back on the socket, the window syncs; while its record is held every student sends a
  // heartbeat (beside the ones of each second), and once each student heard all of them
  // (the socket relays to everyone at once, the teacher too) the record comes. The window
  // rebuilds and says the data is in sync again.
  void Back() {
    ClassRoomWindow* window = Window();
    const bool onSocket = Contains(teacher);
    if (onSocket && !backTraced) {
      backTraced = true;
      Trace("teacher back on the socket");
    }
    if (!beatsInSync) {
      if (!BeatsInSync(window, onSocket)) Late("heartbeats in the sync");
      return;
    }
    if (!window || window->IsSyncing() || !onSocket || !ShownButton(window, "btn_msg_ok")) {
      Late("rebuild after the cut");
      return;
    }
    Next(kNotice, "");
  }

  bool BeatsInSync(ClassRoomWindow* window, bool onSocket) {
    if (heardAtBeat.empty()) {
      if (!window || !window->IsSyncing() || !onSocket) return false;
      for (size_t i = 0; i < students->Size(); ++i) {
        heardAtBeat.push_back(students->At(i)->Heard());
        students->At(i)->SendCommand(57, {CommandArg::Int(1)});
      }
      return false;
    }
    size_t heardAll = 0;
    for (size_t i = 0; i < students->Size(); ++i)
      heardAll += students->At(i)->Heard() >= heardAtBeat[i] + students->Size() ? 1 : 0;
    if (heardAll != students->Size()) return false;
    const bool stillSyncing = window && window->IsSyncing();
    HoldRecords(false);
    beatsInSync = true;
    Trace(std::string("heartbeats of ") + std::to_string(heardAll) + " students sent into the sync, " +
          (stillSyncing ? "the record held until they came" : "the sync was over"));
    return true;
  }

  void Notice() {
    if (Click(ShownButton(Window(), "btn_msg_ok")))
      Next(afterCut, "rebuilt, sync notice closed");
    else
      Late("sync notice");
  }

  // Nothing of the lesson lost by the rebuild: both stones on their board, the history's
  // boards as they were, the last manual shown, every student's chain the teacher's. Waited
  // for a while, then traced as it stands.
  void AfterManuals() {
    ChessCommandManager* log = ChessCommandManager::GetInstance();
    const ChessCmdInfoVector stones = log->GetBoardCommands(stonesBoard);
    const int kept = (HasStone(stones, 1, kStudentColumn, kStudentRow) ? 1 : 0) +
                     (HasStone(stones, 0, kTeacherColumn, kTeacherRow) ? 1 : 0);
    const std::vector<std::string> history = History();
    size_t same = 0;
    for (size_t i = 0; i < std::min(history.size(), historyBefore.size()); ++i)
      same += history[i] == historyBefore[i] ? 1 : 0;
    std::string shown;
    const bool manualShown = ManualStonesShown(&shown);
    const bool whole = kept == 2 && history == historyBefore && manualShown &&
                       Equal() == students->Size() && log->GetCurrentKind() == goKind;
    if (!whole && bound.elapsed() < kBoundMs) return;
    if (!whole) {
      Trace("teacher board " + shown);
      for (size_t i = 0; i < history.size(); ++i) Trace("history " + std::to_string(i) + " " + history[i]);
    }
    Next(kDuelReady, "after the reconnect stones lost " + std::to_string(2 - kept) + " history " +
                         std::to_string(same) + " of " + std::to_string(historyBefore.size()) +
                         " now " + std::to_string(history.size()) + " last manual " +
                         (manualShown ? "shown" : "not shown") + " " + EqualText());
  }

  // ---- the duel ----

  // The next duel move by its seated player once the last was seen on the teacher's board;
  // true once `upTo` moves were played and seen.
  bool PlayUpTo(int upTo) {
    const int moves = static_cast<int>(MovesIn(Log()));
    if (!duelMoveSeen) {
      const student::Move last = DuelMove(duelMoves - 1);
      if (moves < duelMoves || !Settled() || ColourAt(last.toColumn, last.toRow) != last.piece) {
        Late("duel move " + std::to_string(duelMoves) + " on the teacher's board, log " +
             std::to_string(moves));
        return false;
      }
      duelMoveSeen = true;
    }
    if (duelMoves == upTo) return true;
    const student::Move move = DuelMove(duelMoves);
    if (!Seated(move.piece)->PlayInTurn(goKind, move)) {
      Late("duel turn " + std::to_string(duelMoves));
      return false;
    }
    ++duelMoves;
    duelMoveSeen = false;
    bound.restart();
    return false;
  }

  void DuelPlay() {
    if (duelMoves == 0 && MovesIn(Log()) != 0) {
      Late("duel board empty");
      return;
    }
    if (!PlayUpTo(kMovesBeforeCut)) return;
    if (Equal() != students->Size()) {
      Late("duel before the cut, " + EqualText());
      return;
    }
    afterCut = kAfterDuelCut;
    Next(kCut, "duel moves before the cut " + std::to_string(MovesIn(Log())) + " " + EqualText());
  }

  // While the teacher is away the player whose turn it is moves; every student hears it.
  void GapMove() {
    const student::Move move = DuelMove(duelMoves);
    student::ClassStudent* mover = Seated(move.piece);
    if (duelMoveSeen) {
      if (!mover->PlayInTurn(goKind, move)) {
        Late("duel turn in the gap");
        return;
      }
      ++duelMoves;
      duelMoveSeen = false;
      bound.restart();
      return;
    }
    const ChessCmdInfoVector heard = mover->BoardCommands(goKind);
    const size_t equal = StudentsWithChain(students, goKind, student::SimulatedClass::BoardChain(heard));
    if (MovesIn(&heard) != size_t(duelMoves) || equal != students->Size()) {
      Late("move in the gap heard, by " + std::to_string(equal));
      return;
    }
    Trace("move in the gap heard by " + std::to_string(equal) + " students");
    Next(kAway, "");
  }

  // After the rebuild the move of the gap is on the teacher's board and every student's
  // chain is his.
  void AfterDuelCut() {
    const student::Move gap = DuelMove(duelMoves - 1);
    const int moves = static_cast<int>(MovesIn(Log()));
    const bool shown = ColourAt(gap.toColumn, gap.toRow) == gap.piece;
    if ((moves != duelMoves || !shown || !Settled() || Equal() != students->Size()) &&
        bound.elapsed() < kBoundMs)
      return;
    duelMoveSeen = true;
    Next(kDuelLive, std::string("after the reconnect the move of the gap ") +
                        (shown ? "shown" : "not shown") + " moves " + std::to_string(moves) + " " +
                        EqualText());
  }

  void DuelLive() {
    if (!PlayUpTo(kDuelMoves)) return;
    if (Equal() != students->Size()) {
      Late("duel live after the cut, " + EqualText());
      return;
    }
    Next(kDone, "duel went on live moves " + std::to_string(MovesIn(Log())) + " " + EqualText());
  }

  void Tick() {
    switch (stage) {
      case kStudentStone: StudentStone(); break;
      case kTeacherStone: TeacherStone(); break;
      case kStonesEverywhere: StonesEverywhere(); break;
      case kManualOpen: ManualOpen(); break;
      case kManualPick: ManualPick(); break;
      case kManualConfirm: ManualConfirm(); break;
      case kManualLoaded: ManualLoaded(); break;
      case kCut: Cut(); break;
      case kAway: Away(); break;
      case kBack: Back(); break;
      case kNotice: Notice(); break;
      case kAfterManuals: AfterManuals(); break;
      case kDuelReady: break;
      case kDuelPlay: DuelPlay(); break;
      case kGapMove: GapMove(); break;
      case kAfterDuelCut: AfterDuelCut(); break;
      case kDuelLive: DuelLive(); break;
      case kDone: break;
    }
  }
};

ReconnectStages::ReconnectStages(student::SimulatedClass* students, int goKind)
    : state_(std::make_unique<State>(students, goKind, kStudentStone)) {

}

ReconnectStages::~ReconnectStages() = default;

bool ReconnectStages::BeforeDuel() {
  state_->Tick();
  return state_->stage == kDuelReady || state_->stage == kDone;
}

bool ReconnectStages::InDuel() {
  if (state_->stage == kDuelReady) state_->Next(kDuelPlay, "");
  state_->Tick();
  return state_->stage == kDone;
}

bool ReconnectStages::Failed() const { return state_->failed; }

}  // namespace classroom_child
