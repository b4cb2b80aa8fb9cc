#pragma once
// What the stages of the classroom child program share: its trace, its stepped clock and
// the teacher's hands on the windows (classroom_child.cpp defines them).
#include <QElapsedTimer>
#include <QPoint>
#include <QPushButton>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "command/chess_cmd_info_vector.h"
#include "testing/app/stepped_clock.h"

class BaseFileForm;
class ChessManualLoadFormEx;
class ClassOnlineAgoraOutToast;
class ClassRoomWindow;
class ClassroomRightBarFormEx;
class MsgBox;
class QWidget;

namespace student {
class SimulatedClass;
}

namespace classroom_child {

// One line of the run's trace.
void Trace(const std::string& line);
// The program's replaceable clock.
child_clock::SteppedClock& Clock();
ClassRoomWindow* Window();
// With KMV_CLASSROOM_SHOTS naming a folder, the window is saved there as a picture (and
// its seat panel on its own), for a look at the classroom in play; true.
bool Shot(const char* name);
// A shown, enabled button of that object name inside parent, or null.
QPushButton* ShownButton(QWidget* parent, const char* name);
bool Click(QPushButton* button);
MsgBox* OpenMsgBox(const QString& text);
bool AnswerMsgBox(const QString& text, const QString& answer);
// A click of the mouse at a point of the window, as the window system delivers it.
void ClickWindowAt(QWidget* window, QPoint at);
// The moves (46, 51) of a board list.
size_t MovesIn(const ChessCmdInfoVector* list);
// The texts the right bar's chat shows, one per line.
QStringList ChatTexts(ClassroomRightBarFormEx* bar);
// A board list, for a failure's report.
std::string Entries(const ChessCmdInfoVector& list);

// The stages between the comparison of the boards and the end: the teacher's own
// connection dropped for 20 s and the window rebuilt from the channel record, a manual
// loaded from the library, strokes drawn on the whiteboard (classroom_child_sync.cpp).
// The teacher's board shows the stones of the demo library's Go manual "星位定式" and
// nothing else (on 19 lines); `shown` gets the board as rows of "X", "O" and ".".
bool ManualStonesShown(std::string* shown);
size_t ManualStoneCount();
// A board list whose first moves are the stones of "星位定式" as it was loaded (the
// moves played on it after may follow).
bool IsManualBoard(const ChessCmdInfoVector& list);
// The teacher's Go board as it shows and as its board log gives it (the current board
// replayed by the boards' rules), each as rows of "X", "O" and "." from the top, each row
// ended by "/": what the teacher sees is what his log holds when they are equal.
bool ShownBoardIsTheLog(std::string* shown, std::string* logged);

// The teacher's user id, as the room's messages name him.
std::string TeacherUserId();

// What the state of each run's stages starts with: the class, the kind of the teacher's Go
// board, his user id, the stage and the bound on the wait in progress, which each next
// stage starts again.
template <class Stage>
struct StagesBase {
  // How long a stage may wait for what it waits for.
  static constexpr qint64 kBoundMs = 60000;

  StagesBase(student::SimulatedClass* students, int goKind, Stage first)
      : students(students), goKind(goKind), stage(first), teacher(TeacherUserId()) {
    bound.start();
  }
  void Next(Stage next, const std::string& trace) {
    if (!trace.empty()) Trace(trace);
    stage = next;
    bound.restart();
  }
  // Whether the stage waited too long: its "failed <what>" line is traced then.
  bool Overdue(const std::string& what) {
    if (bound.elapsed() < kBoundMs) return false;
    Trace("failed " + what);
    return true;
  }

  student::SimulatedClass* students;
  int goKind;
  Stage stage;
  QElapsedTimer bound;
  std::string teacher;
};

class SyncStages {
 public:
  // With `manualOnly`, only the manual is loaded from the library.
  SyncStages(student::SimulatedClass* students, int goKind, bool manualOnly = false);
  ~SyncStages();
  // One tick of the run's timer: true once the stages are over, done or failed (a
  // failure leaves a "failed <what>" line).
  bool Tick();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The manual library's dialog, if it is shown; the shown tile of its manual `title`, or null.
ChessManualLoadFormEx* ManualDialog();
BaseFileForm* ManualTile(ChessManualLoadFormEx* dialog, const std::wstring& title);
// The teacher's press on that tile, and his click on the dialog's confirm button once a
// tile is selected: false, nothing done, while it cannot be made.
bool PressManualTile(const std::wstring& title);
bool ConfirmSelectedManual();
// The host of the library's Go manual "星位定式" holds its requests (held) or answers
// again, its held requests answered; how many requests it holds now (-1 unknown).
void LibraryManualHost(student::SimulatedClass* students, bool held);
int LibraryManualRequestsHeld(student::SimulatedClass* students);
// The wait the window shows while a manual loads, if it is shown.
ClassOnlineAgoraOutToast* ManualWaitToast(ClassRoomWindow* window);
// The boards of the teacher's lesson history, oldest first, each as its kind and chain.
std::vector<std::string> BoardHistory();

// The toast of the window that shows the loss of the connection, if it is shown.
ClassOnlineAgoraOutToast* LossToast(ClassRoomWindow* window);
// Every student's heartbeat started (each second) or stopped.
void StudentHeartbeats(student::SimulatedClass* students, bool on);
// The fewest times any student heard `code`.
size_t LeastHeard(student::SimulatedClass* students, int code);
// How many students' board logs of `kind` have the chain `chain`.
size_t StudentsWithChain(student::SimulatedClass* students, int kind, const std::string& chain);
// One second more on the program's clock, once the loss toast's countdown showed the one
// before (the program took each second before the next): false, nothing stepped, while it
// has not.
bool StepAwaySecond(ClassOnlineAgoraOutToast* toast, int* shownAtStep, int* stepped);

// The stage after the forged commands (classroom_child_hostile.cpp): hostile students on no
// seat send what the teacher's window refuses, in envelopes the channel record keeps and
// in ones it does not, and a hand with a clear in one message; the teacher's connection is
// cut, they send more while he is away that no student of the room could send, he comes
// back, and the rebuild keeps refusing all of it; cut again, one of them sends a stone the
// seated student could have played there, which the rebuild takes (the students do not).
class HostileStage {
 public:
  HostileStage(student::SimulatedClass* students, int goKind);
  ~HostileStage();
  // One tick of the run's timer: true once the stage is over (a failure leaves a
  // "failed <what>" line).
  bool Tick();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The run of reconnects (classroom_child_reconnects.cpp), with the students' heartbeats
// running throughout: a seated student's stone and the teacher's, twelve manuals loaded
// from the library, the teacher's connection cut and the lesson rebuilt with nothing lost;
// then, in a duel the caller started, moves each way, a cut with the move of the side to
// move sent while the teacher is away, the rebuild with that move on his board and moves
// live after it (the caller's over button ends the duel).
class ReconnectStages {
 public:
  ReconnectStages(student::SimulatedClass* students, int goKind);
  ~ReconnectStages();
  // One tick before the duel, and one in it: true once that part is over, done or failed
  // (a failure leaves a "failed <what>" line and Failed()).
  bool BeforeDuel();
  bool InDuel();
  bool Failed() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The run of cuts close to a rebuild's end (classroom_child_cuts.cpp): for each moment of
// its table the teacher's connection is cut, he comes back, and at that moment around the
// rebuild's end it is cut again; the loss must show as after any cut (the toast's words,
// the mask, the countdown running), the room sync again once he is back and its countdown
// stop. The last row keeps him down to the countdown's end, where the room says it closes
// and the window closes.
class CutStages {
 public:
  CutStages(student::SimulatedClass* students, int goKind);
  ~CutStages();
  // One tick of the run's timer: true once the stages are over (a failure leaves a
  // "failed <what>" line and Failed()).
  bool Tick();
  bool Failed() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace classroom_child
