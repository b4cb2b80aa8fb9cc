// The stages of the classroom child between the comparison of the boards and the end of
// the lesson:
//   the teacher places a stone and his own connection to the lesson socket is cut at
//   once, before the stone has gone out; it stays cut for 20 s on the program's clock
//   (the double refuses it meanwhile); the window shows the loss and
//   counts down; the students go on sending (heartbeats, a raised hand, a chat line); the
//   connection comes back, the window rebuilds from the channel record and sends the
//   stone of the cut again, the teacher closes the notice that says so and places a
//   stone; both reach every student, the chains still equal;
//   the teacher opens the manual library from the tool bar, picks a Go manual and loads
//   it: every student hears the manual's command, the window's wait ends with the
//   manual's stones on the teacher's board, and every student's board is the manual's;
//   the teacher takes the pen and draws two strokes on the board with the mouse: every
//   student hears each stroke's start, points and end;
//   the teacher opens the whiteboard tab of the top bar, adds a page, draws a stroke on
//   it and comes back to the board tab: every student follows to the new page, has the
//   stroke on that page (none more on the board) and comes back to the board.
// Every wait is for a state, bounded; the clock only moves when this file steps it.
#include <QAbstractButton>
#include <algorithm>
#include <QApplication>
#include <map>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <QWindow>

#include <json/json.h>

#include "base/base_thread_manager.h"
#include "classroom/classroom_window.h"
#include "classroom/model/chat_room_module.h"
#include "command/chess_command_manager.h"
#include "command/command_manager.h"
#include "courseware/o2o_courseware_form_ex.h"
#include "courseware/whiteboard/draw_board.h"
#include "game/class_online_go_board_form_ex.h"
#include "game/go_button.h"
#include "manual/ui/base_file_form.h"
#include "manual/ui/chess_manual_load_form_ex.h"
#include "lesson/class_online_agora_out_toast.h"
#include "login/login_user_info.h"
#include "testing/student/simulated_class.h"
#include "testing/student/simulated_student.h"
#include "tests/classroom_process/classroom_child.h"
#include "ui/s_toast.h"

namespace classroom_child {

ClassOnlineAgoraOutToast* LossToast(ClassRoomWindow* window) {
  if (!window) return nullptr;
  for (auto* toast : window->findChildren<ClassOnlineAgoraOutToast*>())
    if (toast->isVisible() && toast->TipText().contains(QStringLiteral("已断线"))) return toast;
  return nullptr;
}

void StudentHeartbeats(student::SimulatedClass* students, bool on) {
  for (size_t i = 0; i < students->Size(); ++i) {
    if (on)
      students->At(i)->Client()->StartHeartbeats(kThreadMoreTaskHelper);
    else
      students->At(i)->Client()->StopHeartbeats();
  }
}

size_t LeastHeard(student::SimulatedClass* students, int code) {
  size_t least = SIZE_MAX;
  for (size_t i = 0; i < students->Size(); ++i)
    least = std::min(least, students->At(i)->Client()->CountReceived(code));
  return least;
}

size_t StudentsWithChain(student::SimulatedClass* students, int kind, const std::string& chain) {
  size_t equal = 0;
  for (size_t i = 0; i < students->Size(); ++i)
    equal += student::SimulatedClass::BoardChain(students->At(i)->BoardCommands(kind)) == chain;
  return equal;
}

bool StepAwaySecond(ClassOnlineAgoraOutToast* toast, int* shownAtStep, int* stepped) {
  const int shown = toast ? toast->CountDown() : -1;
  if (shown == *shownAtStep || shown <= 0) return false;
  *shownAtStep = shown;
  ++*stepped;
  Clock().Advance(1000);
  return true;
}

namespace {

// The time the teacher's connection stays down, on the program's clock.
constexpr int kAwaySeconds = 20;
// The stone the teacher places as the connection is cut (the 23rd, black), and the one
// placed after the rebuild (the 24th, black).
constexpr int kCutStoneColumn = 13;
constexpr int kCutStoneRow = 15;
constexpr int kStoneColumn = 12;
constexpr int kStoneRow = 15;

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

// The stones of the demo library's Go manual "星位定式", in the order played (black first).
constexpr std::pair<int, int> kManualStones[] = {{15, 3}, {13, 2}, {14, 5}, {15, 1}, {16, 1}, {10, 2}};

// The Go board as the window shows it: "X" black, "O" white, "." empty, rows from the top
// joined by "/".
std::string ShownGoBoard(ClassOnlineGoBoardFormEx* board, int lines) {
  std::string text;
  for (int row = 0; row < lines; ++row) {
    for (int column = 0; column < lines; ++column) {
      GoButton* stone = board->StoneAtPoint(column, row);
      text += !stone || !stone->isVisible() ? '.' : stone->IsWhite() ? 'O' : 'X';
    }
    text += '/';
  }
  return text;
}

// The widget a press at the window point would reach, when it is not the layer or one of
// its children: a toast or an overlay still over the layer takes the press, and a drag
// made then draws nothing.
QWidget* CoveredBy(QWidget* window, QWidget* layer, const QPoint& at) {
  QWidget* hit = window->childAt(at);
  return hit == layer || layer->isAncestorOf(hit) ? nullptr : hit ? hit : window;
}

std::string NameOf(const QWidget* w) {
  return std::string(w->metaObject()->className()) + " " + w->objectName().toStdString();
}

bool Contains(const std::vector<std::string>& list, const std::string& item) {
  for (const std::string& s : list)
    if (s == item) return true;
  return false;
}

}  // namespace

ChessManualLoadFormEx* ManualDialog() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<ChessManualLoadFormEx*>(w); dialog && dialog->isVisible())
      return dialog;
  return nullptr;
}

BaseFileForm* ManualTile(ChessManualLoadFormEx* dialog, const std::wstring& title) {
  if (!dialog) return nullptr;
  for (BaseFileForm* t : dialog->Tiles())
    if (t->fileInfo().title == title && t->isVisible()) return t;
  return nullptr;
}

bool PressManualTile(const std::wstring& title) {
  BaseFileForm* tile = ManualTile(ManualDialog(), title);
  if (!tile) return false;
  QWidget* icon = tile->iconFrame();
  QTest::mouseClick(icon, Qt::LeftButton, Qt::NoModifier, icon->rect().center());
  return true;
}

bool ConfirmSelectedManual() {
  ChessManualLoadFormEx* dialog = ManualDialog();
  bool selected = false;
  if (dialog)
    for (BaseFileForm* t : dialog->Tiles()) selected |= t->IsSelected();
  if (!selected || !dialog->confirmButton()->isVisible()) return false;
  return Click(dialog->confirmButton());
}

namespace {
// The file of the library's Go manual at the double.
constexpr char kLibraryManualPath[] = "/files/manual/hoshi.gz";
}  // namespace

void LibraryManualHost(student::SimulatedClass* students, bool held) {
  const std::string path = std::string("path=") + kLibraryManualPath;
  students->ControlPost("/__test/fault?" + path + "&kind=" + (held ? "hold" : "none"));
  if (!held) students->ControlPost("/__test/release?" + path);
}

int LibraryManualRequestsHeld(student::SimulatedClass* students) {
  Json::Value held;
  Json::Reader().parse(students->ControlGet(std::string("/__test/held?path=") + kLibraryManualPath),
                       held);
  return held.isObject() && held["held"].isInt() ? held["held"].asInt() : -1;
}

ClassOnlineAgoraOutToast* ManualWaitToast(ClassRoomWindow* window) {
  if (!window) return nullptr;
  for (auto* toast : window->findChildren<ClassOnlineAgoraOutToast*>())
    if (toast->isVisible() && toast->TipText() == QStringLiteral("正在导入棋谱数据...")) return toast;
  return nullptr;
}

std::vector<std::string> BoardHistory() {
  ChessCommandManager* log = ChessCommandManager::GetInstance();
  std::vector<std::string> boards;
  for (int i = 0; i < log->GetBoardCount(); ++i) {
    const ChessCmdInfoVector list = log->GetBoardCommands(i);
    boards.push_back(std::to_string(ChessCommandManager::GetBoardKind(list)) + " " +
                     student::SimulatedClass::BoardChain(list));
  }
  return boards;
}

bool ManualStonesShown(std::string* shown) {
  ClassRoomWindow* window = Window();
  ClassOnlineGoBoardFormEx* board = window ? window->findChild<ClassOnlineGoBoardFormEx*>() : nullptr;
  if (!board) return false;
  std::string wanted = std::string(19 * 20, '.');
  for (int row = 1; row <= 19; ++row) wanted[row * 20 - 1] = '/';
  for (size_t i = 0; i < std::size(kManualStones); ++i)
    wanted[kManualStones[i].second * 20 + kManualStones[i].first] = i % 2 == 0 ? 'X' : 'O';
  *shown = ShownGoBoard(board, 19);
  return *shown == wanted;
}

size_t ManualStoneCount() { return std::size(kManualStones); }

bool IsManualBoard(const ChessCmdInfoVector& list) {
  size_t next = 0;
  for (const ChessCmdInfo& c : list.cmds) {
    if (c.code != 46 && c.code != 51) continue;
    if (next == std::size(kManualStones)) break;
    if (c.param5 != kManualStones[next].first || c.param6 != kManualStones[next].second)
      return false;
    ++next;
  }
  return next == std::size(kManualStones);
}

bool ShownBoardIsTheLog(std::string* shown, std::string* logged) {
  ClassRoomWindow* window = Window();
  ClassOnlineGoBoardFormEx* board = window ? window->findChild<ClassOnlineGoBoardFormEx*>() : nullptr;
  ChessCommandManager* boards = ChessCommandManager::GetInstance();
  const int kind = boards->GetCurrentKind();
  const ChessCmdInfoVector* log = boards->FindBoard(kind);
  if (!board || !log || kind == 3) return false;
  *shown = ShownGoBoard(board, board->boardSize());
  *logged = student::SimulatedStudent::BoardText(kind, student::SimulatedStudent::ReplaySorted(kind, *log));
  std::replace(logged->begin(), logged->end(), '\n', '/');
  return *shown == *logged;
}

namespace {

// The stages, in their order.
enum SyncStep { kCut, kAway, kBack, kNotice, kStone, kStoneEverywhere, kManualOpen,
                kManualPick, kManualConfirm, kManualHeard, kManualLoaded, kPen, kDraw,
                kStrokesHeard, kWhiteboardTab, kWhiteboardAdd, kWhiteboardDraw, kWhiteboardStroke,
                kBoardTab, kDone };

}  // namespace

struct SyncStages::State : StagesBase<SyncStep> {
  using StagesBase::StagesBase;

  bool manualOnly = false;
  // The away time stepped so far, and the countdown the toast showed at the last step.
  int stepped = 0;
  int shownAtStep = -1;
  size_t movesBefore = 0;
  bool lossTraced = false;
  // Commands the students had heard before a stage, by code.
  std::map<int, size_t> heardBefore;
  int strokesDrawn = 0;
  // The teacher's strokes the first student had on the board before the whiteboard.
  size_t boardStrokes = 0;
  bool backTraced = false;
  // What lay under the teacher's click after the drop, and the board and the messages
  // still waiting for their echo then: the report of a stone that did not come.
  std::string atClick;

  // True (and the stages over) once a wait took too long.
  bool Late(const std::string& what) {
    if (!Overdue(what)) return false;
    Heartbeats(false);
    students->BlockSocketMember(teacher, false);
    stage = kDone;
    return true;
  }
  void Heartbeats(bool on) { StudentHeartbeats(students, on); }
  const ChessCmdInfoVector* Log() const {
    return ChessCommandManager::GetInstance()->FindBoard(goKind);
  }

  // The teacher places a stone just as the network goes: the stone goes into a connection
  // that is gone before the window has noticed. It must reach every student after the
  // rebuild all the same.
  // The black stone tool and the board, once the board is at rest; false (and nothing
  // clicked) until then.
  bool BlackStoneReady(ClassRoomWindow** window, ClassOnlineGoBoardFormEx** board,
                       QPushButton** tool) {
    *window = Window();
    *board = *window ? (*window)->findChild<ClassOnlineGoBoardFormEx*>() : nullptr;
    *tool = ShownButton(*window, "btn_go_black");
    return *board && *tool && !(*board)->movieRunning && !(*board)->studentStonePending &&
           !(*board)->clickTimerRunning();
  }
  void PlaceBlackStone(ClassRoomWindow* window, ClassOnlineGoBoardFormEx* board, QPushButton* tool,
                       int column, int row) {
    Click(tool);
    ClickWindowAt(window, board->mapTo(window, board->GridCentre(column, row)));
  }

  void Cut() {
    ClassRoomWindow* window = nullptr;
    ClassOnlineGoBoardFormEx* board = nullptr;
    QPushButton* tool = nullptr;
    if (!BlackStoneReady(&window, &board, &tool)) {
      Late("stone at the cut");
      return;
    }
    // The click first (its press and release each let the loop run: a loss noticed between
    // them would cover the board before the release), the cut at once after it: the stone
    // lands a click's interval later, into the connection that is gone.
    PlaceBlackStone(window, board, tool, kCutStoneColumn, kCutStoneRow);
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
    StepAwaySecond(toast, &shownAtStep, &stepped);
    bound.restart();
  }

  // The channel tries again every 3 s (the clock runs on meanwhile, well inside the
  // countdown); the socket's greeting is the first word it hears on the new connection,
  // and the window rebuilds from the channel record. A window that hid its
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
    // The stone placed at the cut is not in the record: it comes back with its echo.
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
    ClassRoomWindow* window = nullptr;
    ClassOnlineGoBoardFormEx* board = nullptr;
    QPushButton* tool = nullptr;
    if (!BlackStoneReady(&window, &board, &tool)) {
      Late("stone after the drop");
      return;
    }
    Click(tool);
    atClick = ClickReport(window, board);
    ClickWindowAt(window, board->mapTo(window, board->GridCentre(kStoneColumn, kStoneRow)));
    Next(kStoneEverywhere, "");
  }

  // Under the point of the stone after the drop: the widget a press there reaches, the
  // board's state, the stone there, and the teacher's messages not echoed yet.
  static std::string ClickReport(ClassRoomWindow* window, ClassOnlineGoBoardFormEx* board) {
    const QPoint at = board->mapTo(window, board->GridCentre(kStoneColumn, kStoneRow));
    QWidget* under = window->childAt(at);
    return std::string("under ") + (under ? NameOf(under) : std::string("-")) + " enabled " +
           (board->boardEnabled ? "1" : "0") + " forbidden " +
           (board->operationForbidden() ? "1" : "0") + " tool " +
           (board->stoneToolActive ? "1" : "0") + " click timer " +
           (board->clickTimerRunning() ? "1" : "0") + " movie " +
           (board->movieRunning ? "1" : "0") + " student stone " +
           (board->studentStonePending ? "1" : "0") + " colour " +
           std::to_string(board->GoStoneColourAt(kStoneColumn, kStoneRow)) + " unechoed " +
           std::to_string(CommandManager::GetInstance()->UnechoedCount());
  }

  void StoneEverywhere() {
    const ChessCmdInfoVector* log = Log();
    const std::string chain = log ? student::SimulatedClass::BoardChain(*log) : std::string();
    size_t equal = 0;
    for (size_t i = 0; i < students->Size(); ++i)
      equal += student::SimulatedClass::BoardChain(students->At(i)->BoardCommands(goKind)) == chain;
    const size_t moves = MovesIn(log);
    ClassOnlineGoBoardFormEx* board = Window() ? Window()->findChild<ClassOnlineGoBoardFormEx*>() : nullptr;
    const bool bothShown = board && board->GoStoneColourAt(kCutStoneColumn, kCutStoneRow) == 0 &&
                           board->GoStoneColourAt(kStoneColumn, kStoneRow) == 0;
    if (moves != movesBefore + 2 || equal != students->Size() || !bothShown) {
      if (Late("stone after the drop reaching the students, moves " + std::to_string(moves) +
               " equal " + std::to_string(equal))) {
        Trace("teacher log " + Entries(log ? *log : ChessCmdInfoVector()));
        Trace("stone of the cut shown " + std::to_string(board ? board->GoStoneColourAt(kCutStoneColumn, kCutStoneRow) : -2));
        Trace("at the click " + atClick);
        if (board) Trace("now " + ClickReport(Window(), board));
      }
      return;
    }
    const bool hand =
        ChatRoomModule::GetInstance()->GetMember(students->At(1)->Info().account).isHandsUp;
    students->At(1)->RaiseHand(false);
    Next(kManualOpen, "after the drop chains equal " + std::to_string(equal) + " moves " +
                    std::to_string(moves) + " hand " + (hand ? "up" : "down") +
                    ", the stone of the cut shown");
  }

  // The fewest times any student heard `code` since Remember(code).
  void Remember(std::initializer_list<int> codes) {
    for (int code : codes) heardBefore[code] = LeastHeard(code);
  }
  size_t LeastHeard(int code) const { return classroom_child::LeastHeard(students, code); }
  size_t HeardSince(int code) const {
    auto it = heardBefore.find(code);
    return LeastHeard(code) - (it == heardBefore.end() ? 0 : it->second);
  }

  // ---- a manual from the library ----

  void ManualOpen() {
    if (Click(ShownButton(Window(), "btn_loadchess"))) {
      Remember({71});
      Next(kManualPick, "manual library clicked");
    } else {
      Late("manual library button");
    }
  }

  // The library lists its root; the teacher presses the Go manual's tile.
  void ManualPick() {
    if (PressManualTile(L"星位定式"))
      Next(kManualConfirm, "");
    else
      Late("manual tile");
  }

  void ManualConfirm() {
    if (ConfirmSelectedManual())
      Next(kManualHeard, "manual confirmed");
    else
      Late("manual selected");
  }

  void ManualHeard() {
    const size_t heard = HeardSince(71);
    if (heard < 1 || ManualDialog()) {
      Late("manual heard by the students, " + std::to_string(heard));
      return;
    }
    Next(kManualLoaded, "manual heard by " + std::to_string(students->Size()) + " students");
  }

  // The teacher's copy comes from the service as the students' do; the clock stands still
  // meanwhile. Once the wait hides, the window says the manual is in, its stones are on
  // the teacher's board (the game before it gone), and every student's board log is the
  // teacher's.
  void ManualLoaded() {
    ClassRoomWindow* window = Window();
    ClassOnlineGoBoardFormEx* board = window ? window->findChild<ClassOnlineGoBoardFormEx*>() : nullptr;
    if (!board || ManualWaitToast(window)) {
      Late("manual loaded, the wait still shown");
      return;
    }
    const QString said = SToast::Instance()->message();
    if (said == QStringLiteral("导入棋谱失败")) {
      Trace("failed manual load: 导入棋谱失败");
      stage = kDone;
      return;
    }
    std::string shown;
    const bool stonesShown = ManualStonesShown(&shown);
    const ChessCmdInfoVector* log = Log();
    const std::string chain = log ? student::SimulatedClass::BoardChain(*log) : std::string();
    size_t equal = 0;
    size_t loaded = 0;
    for (size_t i = 0; i < students->Size(); ++i) {
      equal += student::SimulatedClass::BoardChain(students->At(i)->BoardCommands(goKind)) == chain;
      loaded += students->At(i)->Client()->ManualsLoaded();
    }
    if (!stonesShown || equal != students->Size() || loaded != students->Size()) {
      if (Late("manual on every board, loaded " + std::to_string(loaded) + " equal " +
               std::to_string(equal))) {
        Trace("teacher board " + shown);
        Trace("teacher log " + Entries(log ? *log : ChessCmdInfoVector()));
        Trace(students->At(0)->Info().account + " log " + Entries(students->At(0)->BoardCommands(goKind)));
      }
      return;
    }
    Next(manualOnly ? kDone : kPen, "manual loaded, says " + said.toStdString() + " stones " +
                   std::to_string(std::size(kManualStones)) + " chains equal " +
                   std::to_string(equal) + " of " + std::to_string(students->Size()) + " moves " +
                   std::to_string(MovesIn(log)) + " chain " + chain);
  }

  // ---- strokes on the board ----

  void Pen() {
    if (Click(ShownButton(Window(), "btn_shouhua"))) {
      Remember({1, 2, 3});
      Next(kDraw, "pen taken");
    } else {
      Late("pen");
    }
  }

  // Two strokes dragged across the board with the mouse, as the window system delivers
  // them, once the drawing layer takes the mouse.
  void Draw() {
    ClassRoomWindow* window = Window();
    DrawBoard* layer = nullptr;
    if (window)
      for (DrawBoard* d : window->findChildren<DrawBoard*>())
        if (d->isVisible()) layer = d;
    if (!layer || !window->windowHandle()) {
      Late("drawing layer");
      return;
    }
    QWindow* handle = window->windowHandle();
    for (int stroke = 0; stroke < 2; ++stroke)
      if (QWidget* over = CoveredBy(window, layer, layer->mapTo(window, QPoint(120, 150 + 120 * stroke)))) {
        Late("drawing layer, covered by " + NameOf(over));
        return;
      }
    for (int stroke = 0; stroke < 2; ++stroke) {
      const QPoint from = layer->mapTo(window, QPoint(120, 150 + 120 * stroke));
      QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, from);
      for (int step = 1; step <= 5; ++step)
        QTest::mouseMove(handle, from + QPoint(40 * step, 15 * step));
      QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, from + QPoint(200, 75));
      ++strokesDrawn;
    }
    Next(kStrokesHeard, "strokes drawn " + std::to_string(strokesDrawn));
  }

  void StrokesHeard() {
    const size_t starts = HeardSince(1);
    const size_t points = HeardSince(2);
    const size_t ends = HeardSince(3);
    if (starts < size_t(strokesDrawn) || ends < size_t(strokesDrawn) || points < 1) {
      Late("strokes heard, starts " + std::to_string(starts) + " points " +
           std::to_string(points) + " ends " + std::to_string(ends));
      return;
    }
    Next(kWhiteboardTab, "strokes heard by every student, starts " + std::to_string(starts) +
                             " ends " + std::to_string(ends) +
                             (points >= size_t(strokesDrawn) ? " with points" : ""));
  }

  // ---- a whiteboard page ----

  // How many students show `page` (the teacher's page as their clients follow it).
  size_t StudentsOn(std::pair<int, int> page) const {
    size_t n = 0;
    for (size_t i = 0; i < students->Size(); ++i) n += students->At(i)->Client()->ShownPage() == page;
    return n;
  }
  size_t StudentsWithStrokes(std::pair<int, int> page, size_t strokes) const {
    size_t n = 0;
    for (size_t i = 0; i < students->Size(); ++i)
      n += students->At(i)->Client()->StrokesOn(page.first, page.second) == strokes;
    return n;
  }
  static QAbstractButton* Tab(const char* name) {
    ClassRoomWindow* window = Window();
    auto* tab = window ? window->findChild<QAbstractButton*>(name) : nullptr;
    return tab && tab->isVisible() && tab->isEnabled() ? tab : nullptr;
  }
  static O2OCoursewareFormEx* Pages() {
    ClassRoomWindow* window = Window();
    auto* pages = window ? window->findChild<O2OCoursewareFormEx*>() : nullptr;
    return pages && pages->isVisible() ? pages : nullptr;
  }

  // The pen is still held on the board: the tab lets it go with the board.
  void WhiteboardTab() {
    QAbstractButton* tab = Tab("btn_baiban");
    if (!tab) {
      Late("whiteboard tab");
      return;
    }
    boardStrokes = students->At(0)->Client()->StrokesOn(0, 0);
    QTest::mouseClick(tab, Qt::LeftButton);
    Next(kWhiteboardAdd, "whiteboard tab clicked");
  }

  void WhiteboardAdd() {
    ClassRoomWindow* window = Window();
    ClassOnlineGoBoardFormEx* board = window ? window->findChild<ClassOnlineGoBoardFormEx*>() : nullptr;
    O2OCoursewareFormEx* pages = Pages();
    if (!pages || !board || board->isVisible() || StudentsOn({2, 0}) != students->Size()) {
      Late("whiteboard shown, students on its page " + std::to_string(StudentsOn({2, 0})));
      return;
    }
    if (!Click(ShownButton(pages, "btn_add_wb"))) {
      Late("whiteboard page added");
      return;
    }
    Next(kWhiteboardDraw, "whiteboard shown to " + std::to_string(students->Size()) +
                              " students, page added");
  }

  // The new page is the students' page; the teacher drags a stroke across it.
  void WhiteboardDraw() {
    O2OCoursewareFormEx* pages = Pages();
    DrawBoard* page = nullptr;
    if (pages)
      for (DrawBoard* d : pages->findChildren<DrawBoard*>())
        if (d->isVisible()) page = d;
    if (!page || StudentsOn({2, 1}) != students->Size()) {
      Late("whiteboard page 1, students on it " + std::to_string(StudentsOn({2, 1})));
      return;
    }
    ClassRoomWindow* window = Window();
    QWindow* handle = window->windowHandle();
    const QPoint from = page->mapTo(window, QPoint(page->width() / 4, page->height() / 3));
    if (QWidget* over = CoveredBy(window, page, from)) {
      Late("whiteboard page, covered by " + NameOf(over));
      return;
    }
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, from);
    for (int step = 1; step <= 5; ++step) QTest::mouseMove(handle, from + QPoint(30 * step, 10 * step));
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, from + QPoint(150, 50));
    Next(kWhiteboardStroke, "students on page 1, stroke drawn");
  }

  void WhiteboardStroke() {
    const size_t onPage = StudentsWithStrokes({2, 1}, 1);
    const size_t boardKept = StudentsWithStrokes({0, 0}, boardStrokes);
    if (onPage != students->Size() || boardKept != students->Size()) {
      Late("whiteboard stroke heard on page 1 by " + std::to_string(onPage) + ", board kept by " +
           std::to_string(boardKept));
      return;
    }
    QAbstractButton* tab = Tab("btn_qipan");
    if (!tab) {
      Late("board tab");
      return;
    }
    Shot("classroom_whiteboard");
    Remember({40});
    QTest::mouseClick(tab, Qt::LeftButton);
    Next(kBoardTab, "whiteboard stroke on page 1 for " + std::to_string(onPage) +
                        " students, board tab clicked");
  }

  // The board is back with its tools, the whiteboard put away, every student on the board.
  void BoardTab() {
    ClassRoomWindow* window = Window();
    ClassOnlineGoBoardFormEx* board = window ? window->findChild<ClassOnlineGoBoardFormEx*>() : nullptr;
    const bool shown = board && board->isVisible() && !Pages() && ShownButton(window, "btn_go_black");
    if (!shown || HeardSince(40) < 1 || StudentsOn({0, 0}) != students->Size()) {
      Late("back on the board, students " + std::to_string(StudentsOn({0, 0})));
      return;
    }
    Next(kDone, "back on the board with " + std::to_string(students->Size()) + " students");
  }

  bool Tick() {
    switch (stage) {
      case kCut: Cut(); break;
      case kAway: Away(); break;
      case kBack: Back(); break;
      case kNotice: Notice(); break;
      case kStone: Stone(); break;
      case kStoneEverywhere: StoneEverywhere(); break;
      case kManualOpen: ManualOpen(); break;
      case kManualPick: ManualPick(); break;
      case kManualConfirm: ManualConfirm(); break;
      case kManualHeard: ManualHeard(); break;
      case kManualLoaded: ManualLoaded(); break;
      case kPen: Pen(); break;
      case kDraw: Draw(); break;
      case kStrokesHeard: StrokesHeard(); break;
      case kWhiteboardTab: WhiteboardTab(); break;
      case kWhiteboardAdd: WhiteboardAdd(); break;
      case kWhiteboardDraw: WhiteboardDraw(); break;
      case kWhiteboardStroke: WhiteboardStroke(); break;
      case kBoardTab: BoardTab(); break;
      case kDone: break;
    }
    return stage == kDone;
  }
};

SyncStages::SyncStages(student::SimulatedClass* students, int goKind, bool manualOnly)
    : state_(std::make_unique<State>(students, goKind, kCut)) {
  state_->manualOnly = manualOnly;
  if (manualOnly) state_->stage = kManualOpen;
}

SyncStages::~SyncStages() = default;

bool SyncStages::Tick() { return state_->Tick(); }

}  // namespace classroom_child
