// The teacher's program with a simulated class beside it, for `scripts/run.sh --demo-class`.
// The demo teacher's credentials (KMV_DEMO_MOBILE / KMV_DEMO_PASSWORD) are filled into the
// login page; once the teacher is signed in, the class-course room of a course in progress
// opens through the classroom's entry point and six simulated students enter its chat room
// and its lesson socket (the service double's). They greet the teacher in the chat once the
// lesson is rebuilt, and the second student raises her hand. The students seated at the
// board (with the seat panel's add buttons) play a duel from their scripts once the teacher
// starts one with the panel's start button, on whichever board of lines the teacher chose
// (each board has its script): the bottom seat's holder black, the top seat's
// white, one student on both seats both sides, the seats followed as the room has them
// whatever way the teacher took to them; each stone only on its side's turn, after the room
// gave its player back the last stone (his own included), as the board's turn control lets
// him.
//
// With KMV_DEMO_AUTOPLAY (scripts/run.sh without a display) it plays the teacher too: signs
// in, clicks the class button, seats the first two students by a detour (the first on the
// bottom seat, on the top seat too, off the top again with its cancel button, the second on
// the top), starts the duel on the board KMV_DEMO_DUEL_LINES names (9, 13 or 19 lines; 19
// without it), chosen in the dialog's list of lines, saves a picture of the screen to
// KMV_DEMO_SCREENSHOT halfway through the duel, ends the duel and the lesson with their
// buttons, logs out and exits in order. The room's buttons are
// clicked through the X server at their screen points when the program is on one (as
// under xvfb-run), so that they take the click only where a person's would reach them. Each step goes to
// KMV_APP_TRACE; a step that does not come within its time ends the run with a "failed
// <what>" line.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "api/api_settings.h"
#include "api/request_signing.h"
#include "app/startup.h"
#include "classroom/classroom_manager.h"
#include "classroom/classroom_window.h"
#include "classroom/model/chat_room_module.h"
#include "classroom/panels/class_student_item_form_ex.h"
#include "classroom/panels/classroom_bottom_bar_form_ex.h"
#include "command/chess_command_manager.h"
#include "game/class_online_go_board_form_ex.h"
#include "records/ui/create_chess_board_dialog.h"
#include "testing/app/child_board_log.h"
#include "testing/app/child_program.h"
#include "testing/app/child_trace.h"
#include "testing/app/child_ui.h"
#include "testing/app/classroom_seat_ui.h"
#include "testing/app/demo_pace.h"
#include "testing/app/demo_sign_in.h"
#include "testing/app/popup_list_click.h"
#include "testing/app/screen_picture.h"
#include "testing/app/x_input.h"
#include "testing/student/simulated_class.h"

namespace {

constexpr int64_t kCourse = 880001;  // the demo teacher's course with a lesson due now
constexpr size_t kDuelMoves = 24;
constexpr qint64 kStepBoundMs = 60000;
// A person watching follows a move every so often.
constexpr qint64 kMovePaceMs = 900;

void Trace(const std::string& line) { child_trace::Write(line); }

ClassRoomWindow* Window() { return qobject_cast<ClassRoomWindow*>(FindClassRoomWindow()); }

QPushButton* ShownButton(QWidget* parent, const char* name) {
  return child_ui::Shown<QPushButton>(parent, name);
}

using child_board_log::MovesIn;
using child_ui::AnswerMsgBox;
// The teacher's clicks on the room's buttons: through the X server on a display (under
// xvfb-run too), at the button's screen point, so that whatever lies over it there takes
// the click as it would take a person's.
using x_input::PersonClick;

student::Move M(int colour, int column, int row) { return {colour, -1, -1, column, row}; }

// The stones of one colour in a board list.
size_t StonesIn(const ChessCmdInfoVector& list, int colour) {
  return static_cast<size_t>(std::count_if(list.cmds.begin(), list.cmds.end(), [colour](const ChessCmdInfo& c) {
    return (c.code == 46 || c.code == 51) && c.param2 == colour;
  }));
}

// The duel's stones, black (the bottom seat) and white (the top seat) in turn: a small
// opening on each board the duel dialog offers, every point on its board and every stone
// legal where it falls (none is taken: a player's next stone is the count of his own).
struct DuelScript {
  int lines;
  std::vector<std::pair<int, int>> black;
  std::vector<std::pair<int, int>> white;
};
const DuelScript kDuelScripts[] = {
    {19,
     {{3, 3}, {15, 15}, {15, 3}, {3, 15}, {9, 9}, {2, 5}, {13, 2}, {16, 13}, {5, 16}, {9, 3},
      {9, 15}, {3, 9}},
     {{15, 2}, {3, 16}, {16, 5}, {2, 13}, {10, 10}, {5, 2}, {16, 16}, {13, 16}, {2, 2}, {10, 2},
      {10, 16}, {2, 10}}},
    {13,
     {{3, 3}, {9, 9}, {9, 3}, {3, 9}, {6, 6}, {2, 5}, {7, 2}, {10, 7}, {5, 10}, {6, 3}, {6, 9},
      {3, 6}},
     {{9, 2}, {3, 10}, {10, 5}, {2, 7}, {7, 7}, {5, 2}, {10, 10}, {7, 10}, {2, 2}, {7, 3}, {7, 9},
      {2, 6}}},
    {9,
     {{2, 2}, {6, 6}, {6, 2}, {2, 6}, {4, 4}, {1, 4}, {4, 1}, {7, 4}, {4, 7}, {3, 3}, {5, 5},
      {3, 5}},
     {{6, 1}, {2, 7}, {7, 3}, {1, 5}, {5, 4}, {3, 1}, {7, 7}, {5, 7}, {1, 1}, {5, 2}, {4, 6},
      {1, 3}}},
};

// The Go board kinds of the board command log: 0, 1, 2 for 9, 13, 19 lines.
int GoKindOf(int lines) { return lines == 9 ? 0 : lines == 13 ? 1 : 2; }
int LinesOfGoKind(int kind) { return kind == 0 ? 9 : kind == 1 ? 13 : 19; }
bool IsGoKind(int kind) { return kind >= 0 && kind <= 2; }

const DuelScript& ScriptFor(int lines) {
  for (const DuelScript& script : kDuelScripts)
    if (script.lines == lines) return script;
  return kDuelScripts[0];
}

// The board the demo teacher chooses for the duel: KMV_DEMO_DUEL_LINES (9, 13 or 19), else 19.
int WantedDuelLines() {
  const int lines = demo_sign_in::EnvText("KMV_DEMO_DUEL_LINES").toInt();
  return lines == 9 || lines == 13 ? lines : 19;
}

class DemoClass {
 public:
  void Start() { pace_.Start([this] { Tick(); }); }
  void Stop() { class_.reset(); }

 private:
  enum Stage { kSignIn, kRoom, kStudents, kSynced, kHand, kStarting, kSeating, kDuelStart,
               kDuelDialog, kPlaying, kDuelOver, kEnding, kEndQuestion, kClosing, kDone };

  // One step of the teacher's on the seat panel: a student (by his place in the class)
  // seated on, or taken off, the top or the bottom seat; and the seat (the Go panel's
  // numbering: 0 top, 1 bottom; 2 both) the student's own client then has him on.
  struct SeatStep {
    bool take;
    bool top;
    size_t student;
    int heldAfter;
  };
  static constexpr SeatStep kSeatSteps[] = {
      {true, false, 0, 1}, {true, true, 0, 2}, {false, true, 0, 1}, {true, true, 1, 0}};

  void Next(Stage stage, const std::string& trace) {
    stage_ = stage;
    pace_.Moved(trace);
  }
  bool Late(const std::string& what) {
    if (!pace_.Overdue(kStepBoundMs)) return false;
    Trace("failed " + what);
    screenshot_.SaveOnce("last_screen");
    stage_ = Window() && stage_ < kEnding ? kEnding : kDone;
    if (stage_ == kDone) LogOut();
    pace_.clock.restart();
    return true;
  }

  void Tick() {
    switch (stage_) {
      case kSignIn:
        if (signIn_.Turn(pace_.autoplay)) {
          ClassroomManager::GetInstance()->EnterRoom(kCourse);
          Next(kRoom, "");
        } else if (signIn_.waiting()) {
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
          Next(kHand, "lesson rebuilt");
        } else {
          Late("lesson rebuild");
        }
        break;
      case kHand:
        HandShown();
        break;
      case kStarting:
        Starting();
        break;
      case kSeating:
        SeatStudent();
        break;
      case kDuelStart:
      case kDuelDialog:
        StartDuel();
        break;
      case kPlaying:
        Play();
        break;
      case kDuelOver:
        EndDuel();
        break;
      case kEnding:
        if (!Window()) {
          LogOut();
        } else if (PersonClick(ShownButton(Window(), "btn_endclassroom"))) {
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
    Next(kStudents, "classroom opened " + options.dataChannelName);
  }

  void StudentsIn() {
    // Everybody on the socket, the teacher too (the socket's greeting joined his channel,
    // so the lesson is rebuilt whoever came first), and in the teacher's chat room, as a
    // student is before she speaks: a hand is hers only for a room that knows her. Then
    // the second student's hand, while the teacher's lesson may still be coming.
    if (!class_->AllConnected() || class_->SocketMembers().size() < class_->Size() + 1) {
      Late("students in");
      return;
    }
    for (size_t i = 0; i < class_->Size(); ++i) {
      const student::ClassMemberInfo& info = class_->At(i)->Info();
      if (ChatRoomModule::GetInstance()->GetMember(info.account).userId != info.userId) {
        Late("student " + info.account + " in the chat room");
        return;
      }
    }
    class_->At(1)->RaiseHand(true);
    Next(kSynced, "students in");
  }

  // The hand the second student raised as the teacher came in shows on her tile in the
  // bottom bar, however her hand and the teacher's entry fell.
  void HandShown() {
    const std::string account = class_->At(1)->Info().account;
    auto* bar = Window() ? Window()->findChild<ClassroomBottomBarFormEx*>() : nullptr;
    for (int i = 0; bar && i < bar->TileCount(); ++i) {
      ClassStudentItemFormEx* tile = bar->TileAt(i);
      if (tile && tile->isVisible() && tile->GetAccount() == account &&
          tile->state() == ClassStudentItemFormEx::kHandRaised && tile->badge()->isVisible()) {
        Next(kStarting, "hand raised " + account);
        return;
      }
    }
    Late("raised hand of " + account);
  }

  void Starting() {
    ClassRoomWindow* window = Window();
    if (!window) {
      Late("classroom window");
      return;
    }
    if (window->IsCourseStarted()) {
      // A person seats the students and starts the duel himself.
      Next(pace_.autoplay ? kSeating : kPlaying, "lesson started");
      return;
    }
    if (pace_.autoplay && !startClicked_ && PersonClick(ShownButton(window, "btn_startclassroom"))) {
      startClicked_ = true;
      Trace("start clicked");
    }
    Late("lesson start");
  }

  ClassOnlineGoBoardFormEx* Board() const {
    return Window() ? Window()->findChild<ClassOnlineGoBoardFormEx*>() : nullptr;
  }

  // The seat panel's steps in turn. Seating: the add button of the seat, then the
  // student's tile in the selection popup. Taking off: the seat's cancel button. A step is
  // done once the student's own client heard his seats change.
  void SeatStudent() {
    using namespace classroom_seat_ui;
    const SeatStep& step = kSeatSteps[seatStep_];
    student::ClassStudent* player = class_->At(step.student);
    const std::string account = player->Info().account;
    const std::string seat = step.top ? "top " : "bottom ";
    if (!step.take && !seatListOpened_) {
      // Taking off needs no list: the click is the step.
      seatListOpened_ = seatTileClicked_ =
          PersonClick(ButtonIn(Window(), step.top ? "frame_tname" : "frame_bname", "btn_cancel_stu"));
      if (!seatListOpened_) Late("cancel button of the " + seat + "seat");
      return;
    }
    if (!seatListOpened_) {
      seatListOpened_ =
          PersonClick(ButtonIn(Window(), step.top ? "frame_tadd" : "frame_badd", "btn_addstu"));
      if (seatListOpened_) addClicked_.start();
      else Late("add student button");
      return;
    }
    if (!seatTileClicked_) {
      ClassStudentItemFormEx* tile = TileOf(Popup(), account);
      if (PersonClick(tile)) {
        seatTileClicked_ = true;
      } else if ((!Popup() || !Popup()->isVisible()) && addClicked_.elapsed() > 2000) {
        // The list did not open (the click came as the last one's popup went): a person
        // clicks the add button again.
        seatListOpened_ = false;
        Late("student list");
      } else {
        Late("student tile " + account);
      }
      return;
    }
    if (player->Seat() != step.heldAfter) {
      Late(std::string(step.take ? "seat taken by " : "seat left by ") + account);
      return;
    }
    seatListOpened_ = false;
    seatTileClicked_ = false;
    if (ClassroomStuSelectFormEx* popup = Popup()) popup->hide();
    const bool last = ++seatStep_ == std::size(kSeatSteps);
    Next(last ? kDuelStart : kSeating, (step.take ? "seated " : "left ") + seat + account);
  }

  // The seat panel's start button opens the new-board dialog in duel mode; its create
  // button starts the game.
  void StartDuel() {
    ClassRoomWindow* window = Window();
    if (stage_ == kDuelStart) {
      if (PersonClick(classroom_seat_ui::ButtonIn(window, "frame_start", "btn_startchess")))
        Next(kDuelDialog, "duel start clicked");
      else
        Late("duel start button");
      return;
    }
    auto* dialog = window ? window->findChild<CreateChessBoardDialog*>(
                                QStringLiteral("classroom_create_board_dialog"))
                          : nullptr;
    if (!dialog || !dialog->isVisible()) {
      Late("new-board dialog");
      return;
    }
    // The board the demo wants, chosen in the dialog's list of lines as a person chooses:
    // the list opened with a click, its entry clicked where it shows.
    QComboBox* lines = dialog->linesList();
    const QString wanted = QString::number(duelLines_) + QStringLiteral("路");
    if (lines->currentText() != wanted) {
      QAbstractItemView* list = lines->view();
      QPoint at;
      if (!list->isVisible()) {
        PersonClick(lines);
      } else if (popup_list::ShownAt(list, wanted, &at)) {
        if (x_input::Available())
          x_input::ClickAt(list->viewport()->mapToGlobal(at));
        else
          popup_list::ClickAt(list, at);
      }
      Late("duel board of " + wanted.toStdString());
      return;
    }
    if (PersonClick(dialog->createButton()))
      Next(kPlaying, "duel created " + std::to_string(duelLines_) + " lines");
    else
      Late("new-board dialog's create button");
  }

  // The Go board the duel is played on: the room's current board, which the duel's create
  // button made the one the demo chose; -1 while another board is current.
  int DuelKind() const {
    const int kind = ChessCommandManager::GetInstance()->GetCurrentKind();
    if (!IsGoKind(kind)) return -1;
    return pace_.autoplay && kind != GoKindOf(duelLines_) ? -1 : kind;
  }

  // The two students at the board play while a duel runs: the one whose side is to move
  // plays his next stone once his own client lets him (it has heard the last move, his own
  // stone's echo included) and the teacher's board has taken every stone he heard. A stone
  // counts as played once the room gave it back, never when it was sent.
  void Play() {
    const int kind = DuelKind();
    if (kind < 0) {
      if (pace_.autoplay) Late("duel board of " + std::to_string(duelLines_) + " lines");
      return;
    }
    const size_t moves = MovesIn(ChessCommandManager::GetInstance()->FindBoard(kind));
    if (moves >= kDuelMoves / 2 && screenshot_.Wanted())
      screenshot_.SaveOnce("mid_duel moves " + std::to_string(moves));
    ClassOnlineGoBoardFormEx* board = Board();
    const bool settled = board && !board->movieRunning && !board->studentStonePending &&
                         !board->clickTimerRunning();
    if (pace_.autoplay && moves >= kDuelMoves && settled) {
      const ChessCmdInfoVector* list = ChessCommandManager::GetInstance()->FindBoard(kind);
      const ChessCmdInfoVector none;
      Next(kDuelOver, "duel stones " + std::to_string(moves) + " black " +
                          std::to_string(StonesIn(list ? *list : none, 0)) + " white " +
                          std::to_string(StonesIn(list ? *list : none, 1)) + " on " +
                          std::to_string(LinesOfGoKind(kind)) + " lines");
      return;
    }
    if (!settled || (!pace_.autoplay && paceClock_.isValid() && paceClock_.elapsed() < kMovePaceMs)) {
      if (pace_.autoplay) Late("duel stone " + std::to_string(moves));
      return;
    }
    // The players as the room seats them: one student on both seats plays both sides.
    student::ClassStudent* black = nullptr;
    student::ClassStudent* white = nullptr;
    for (size_t i = 0; i < class_->Size(); ++i) {
      student::ClassStudent* s = class_->At(i);
      if (s->PlaysSide(kind, 0)) black = s;
      if (s->PlaysSide(kind, 1)) white = s;
    }
    const int state = black ? black->Client()->GameState() : -1;
    if (!black || !white || (state != 3 && state != 1)) {
      if (pace_.autoplay) Late("duel running");
      return;
    }
    const bool blackToMove = black->Client()->NextSide(kind) == 0;
    student::ClassStudent* mover = blackToMove ? black : white;
    const int colour = blackToMove ? 0 : 1;
    const ChessCmdInfoVector heard = mover->BoardCommands(kind);
    if (MovesIn(&heard) > moves) {
      if (pace_.autoplay) Late("duel stone " + std::to_string(MovesIn(&heard)) + " on the teacher's board");
      return;
    }
    const size_t next = StonesIn(heard, colour);
    const DuelScript& script = ScriptFor(LinesOfGoKind(kind));
    const auto& points = blackToMove ? script.black : script.white;
    if (next >= points.size()) {
      // A person's duel ends with the script; the demo's has ended above.
      if (pace_.autoplay) Late("duel script of " + mover->Info().account);
      return;
    }
    if (mover->PlayInTurn(kind, M(colour, points[next].first, points[next].second))) {
      paceClock_.start();
      pace_.clock.restart();
    } else if (pace_.autoplay) {
      Late("duel turn of " + mover->Info().account);
    }
  }

  void EndDuel() {
    QFrame* mask = Window() ? Window()->findChild<QFrame*>(QStringLiteral("classroom_board_mask")) : nullptr;
    if (!overClicked_) {
      overClicked_ =
          PersonClick(classroom_seat_ui::ButtonIn(Window(), "frame_start", "btn_overchess"));
      if (!overClicked_) Late("duel over button");
      return;
    }
    if (mask && mask->isVisible()) {
      Late("duel over");
      return;
    }
    Next(kEnding, "duel over");
  }

  void LogOut() {
    Next(kDone, "");
    pace_.timer->stop();
    screenshot_.SaveOnce("last_screen");
    if (class_) class_->LeaveAll();
    Trace(std::string("logout ") + (demo_sign_in::LogOutAndExit() ? "popup" : "window"));
  }

  demo_pace::Pace pace_;
  Stage stage_ = kSignIn;
  std::unique_ptr<student::SimulatedClass> class_;
  bool startClicked_ = false;
  screen_picture::Screenshot screenshot_;
  demo_sign_in::SignInStep signIn_;
  size_t seatStep_ = 0;
  bool seatListOpened_ = false;
  bool seatTileClicked_ = false;
  QElapsedTimer addClicked_;
  bool overClicked_ = false;
  QElapsedTimer paceClock_;
  const int duelLines_ = WantedDuelLines();
};

}  // namespace

int main(int argc, char** argv) {
  static DemoClass run;
  return child_program::Run(argc, argv, [] { run.Start(); }, [] { run.Stop(); });
}
