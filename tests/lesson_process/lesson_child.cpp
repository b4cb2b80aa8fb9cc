// The program run as a child process for the end-to-end lesson test. It records each step
// in the file named by KMV_APP_TRACE (one line each) and, once the event loop runs:
//   signs the demo teacher in (KMV_DEMO_MOBILE / KMV_DEMO_PASSWORD) on the login window;
//   puts a simulated student into the lesson's signalling channel (the signalling stand-in
//   runs in this process);
//   then gives two one-to-one lessons, a Go lesson and a chess lesson (one window is one
//   or the other), each opened through the lesson window's entry point as an accepted call
//   would open it, each with an IM id of its own; the teacher acts with the mouse and the
//   keyboard on the window's own widgets, as a person would:
//     clicks the start button and waits for the student's confirmation;
//     (chess) sets up a duel board in the new-board dialog, so that the rules take castling
//     and promotion;
//     plays ten moves each way (the teacher's clicked on the board and the stone tools, the
//     promotion's piece chosen in its dialog; the student's from its script) and compares
//     the boards;
//     draws a stroke each way on the whiteboard;
//     moves on while the student is silently gone, then loses it for 20 s of the
//     replaceable clock and traces what the window shows meanwhile (cover, toast and its
//     countdown), lets it come back and rebuild its board from the recovery data, closes
//     the synchronisation notice and compares again;
//     clicks the end button, answers the question, waits for the window to close and for
//     the end notice in the student's chat;
//   opens the main window's user menu, clicks its log-out entry, answers the exit question
//   and lets the program exit in order.
// Every wait is for a state, with a generous bound: a step that does not come within it
// ends the run with a "failed <what>" line.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <json/json.h>

#include "app/main_window.h"
#include "app/startup.h"
#include "base/base_thread_manager.h"
#include "base/time.h"
#include "channel/channel_kind.h"
#include "channel/lesson_channel_holder.h"
#include "command/chess_command_manager.h"
#include "command/command_manager.h"
#include "common/lesson_records.h"
#include "game/chess_board.h"
#include "game/chess_button.h"
#include "game/class_online_go_board_form_ex.h"
#include "game/target_chess_to_promote_dialog.h"
#include "lesson/class_online_agora_out_toast.h"
#include "lesson/class_online_manager.h"
#include "lesson/class_online_window.h"
#include "records/ui/create_chess_board_dialog.h"
#include "testing/app/child_board_log.h"
#include "testing/app/child_program.h"
#include "testing/app/child_trace.h"
#include "testing/app/child_ui.h"
#include "testing/app/demo_sign_in.h"
#include "testing/app/stepped_clock.h"
#include "testing/student/agora_peer_link.h"
#include "testing/student/recovery_fetch.h"
#include "testing/student/simulated_student.h"
#include "ui/msg_box.h"

namespace {

constexpr char kRoom[] = "o2o-e2e-room";
constexpr char kStudentAccount[] = "student_2001";
constexpr char kStudentChatAccount[] = "kmvstu2001";
constexpr int64_t kStudentId = 2001;  // a student of the double with money
constexpr int kGoLesson = 1047;
constexpr int kChessLesson = 1048;
constexpr int64_t kAwayMs = 20000;
constexpr int64_t kAwayStepMs = 250;
// Bounds of real time for steps that wait on the program, the service or the student. Generous: the
// machine may be loaded.
constexpr qint64 kStepBoundMs = 60000;

void Trace(const std::string& line) { child_trace::Write(line); }

child_clock::SteppedClock& Clock() { return child_clock::ProcessClock(); }

// Downloads a recovery file from the double's storage, whose CA is the deployment's.
std::string FetchRecoveryFile(const std::string& url) {
  return student::FetchRecoveryFile(url, child_program::DeploymentCaFile());
}

// The IM stand-in's record of the program's calls into it (its test control, by name).
struct ImCalls {
  using Take = char* (*)();
  using Free = void (*)(void*);
  using Record = void (*)(bool);
  Take take = nullptr;
  Free free = nullptr;

  bool Open() {
    void* library = dlopen("libnim.so", RTLD_NOW | RTLD_NOLOAD);
    if (!library) return false;
    take = reinterpret_cast<Take>(dlsym(library, "nim_sim_take_calls"));
    free = reinterpret_cast<Free>(dlsym(library, "nim_global_free_buf"));
    auto record = reinterpret_cast<Record>(dlsym(library, "nim_sim_record_calls"));
    if (!take || !free || !record) return false;
    record(true);
    return true;
  }
  // The lesson-end notices sent since the last call: "<receiver> <attachment>", one each.
  std::vector<std::string> TakeEndNotices() {
    std::vector<std::string> notices;
    if (!take) return notices;
    char* text = take();
    Json::Value calls;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    const std::string all = text ? text : "";
    if (text) free(text);
    std::string errors;
    if (!reader->parse(all.data(), all.data() + all.size(), &calls, &errors) || !calls.isArray())
      return notices;
    for (const Json::Value& call : calls) {
      if (call["fn"].asString() != "nim_talk_send_msg") continue;
      Json::Value message;
      const std::string json = call["args"][0].isString() ? call["args"][0].asString() : "";
      if (!reader->parse(json.data(), json.data() + json.size(), &message, &errors)) continue;
      if (message["msg_body"].asString() != "online course end") continue;
      Json::Value attachment;
      const std::string attach = message["msg_attach"].asString();
      reader->parse(attach.data(), attach.data() + attach.size(), &attachment, &errors);
      notices.push_back(message["to_accid"].asString() + " type " +
                        std::to_string(attachment["type"].asInt()) + " flag " +
                        std::to_string(attachment["data"]["flag"].asInt()) + " timespan " +
                        std::to_string(attachment["data"]["timespan"].asInt()));
    }
    return notices;
  }
};

student::Move M(int piece, int fc, int fr, int tc, int tr) { return {piece, fc, fr, tc, tr}; }

// A chess game in which the teacher (white) takes, promotes and castles. Column 0 is the a-file,
// row 0 rank 8; white pieces 0..5 and black 10..15 (pawn, rook, knight, bishop, queen, king).
// 1. e4 d5 2. exd5 c6 3. dxc6 e6 4. cxb7 Bd6 5. bxa8=Q Ne7 6. Nf3 O-O 7. Be2 Nbc6 8. O-O h6
// 9. d3 a6 10. Qxc8 Qxc8. A promotion is sent as the new piece on the pawn's squares, castling as
// the king onto its own rook.
student::GameScript CastlingChessGame() {
  student::GameScript game;
  game.kind = 3;
  game.teacher = {M(0, 4, 6, 4, 4), M(0, 4, 4, 3, 3), M(0, 3, 3, 2, 2), M(0, 2, 2, 1, 1),
                  M(4, 1, 1, 0, 0), M(2, 6, 7, 5, 5), M(3, 5, 7, 4, 6), M(5, 4, 7, 7, 7),
                  M(0, 3, 6, 3, 5), M(4, 0, 0, 2, 0)};
  game.student = {M(10, 3, 1, 3, 3), M(10, 2, 1, 2, 2), M(10, 4, 1, 4, 2), M(13, 5, 0, 3, 2),
                  M(12, 6, 0, 4, 1), M(15, 4, 0, 7, 0), M(12, 1, 0, 2, 2), M(10, 7, 1, 7, 2),
                  M(10, 0, 1, 0, 2), M(14, 3, 0, 2, 0)};
  return game;
}

// One lesson of the run.
struct LessonPlan {
  std::string name;  // the trace lines' prefix
  int subject = 0;
  int64_t imId = 0;  // the call's, one per lesson as the service hands them out
  student::GameScript game;
  std::vector<student::Move> away;  // the teacher's moves while the student is gone
};

std::vector<LessonPlan> Plans() {
  // Go: black stones from the bowl. Chess: the knight to c3.
  return {{"go", kGoLesson, 7100000001LL, student::GoGame(), {M(0, -1, -1, 0, 18), M(0, -1, -1, 0, 17)}},
          {"chess", kChessLesson, 7100000002LL, CastlingChessGame(), {M(2, 1, 7, 2, 5)}}};
}

One2OneCallInfo StudentCall(const LessonPlan& plan) {
  One2OneCallInfo call;
  call.is_caller = true;
  call.invite_method = 1;
  call.peer_agora_user = kStudentAccount;
  call.peer_accid = kStudentChatAccount;
  call.channel_name = kRoom;
  call.im_id = plan.imId;
  call.data_service = kDataChannelAgora;
  call.audio_service = kChatChannelAgora;
  call.peer_uid = kStudentId;
  call.parent_name = "模拟学生";
  call.scholar_name = "演示老师";
  call.subject_id = plan.subject;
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

// The chess board of the window in the same rows (white upper case).
std::string WindowChessBoard(ChessBoard* board) {
  ChessInfoVector pieces;
  for (int row = 0; row < 8; ++row)
    for (int column = 0; column < 8; ++column)
      if (ChessButton* piece = board->PieceAtCell(column, row)) {
        ChessInfo info;
        info.kind = piece->PieceCode();
        info.x = column;
        info.y = row;
        pieces.push_back(info);
      }
  return student::SimulatedStudent::BoardText(3, pieces);
}

using child_board_log::MovesIn;

// ---- the user's means: clicks and keys where a person would put them ----

// A click at `at` (window coordinates) goes to the widget under it, as the mouse's would, and from
// there to its parents as far as none takes it.
std::string lastClickTarget_;  // the widget the last board click went to, for a failure's report

void ClickAt(QWidget* window, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
  QWidget* target = window->childAt(at);
  if (!target) target = window;
  lastClickTarget_ = std::string(target->metaObject()->className()) + " " +
                     target->objectName().toStdString();
  const QPoint local = target->mapFrom(window, at);
  QTest::mousePress(target, button, Qt::NoModifier, local);
  QTest::mouseRelease(target, button, Qt::NoModifier, local);
}

using child_ui::AnswerMsgBox;
using child_ui::Click;
using child_ui::OpenMsgBox;
using child_ui::TypeText;

QPushButton* ShownButton(QWidget* parent, const char* name) {
  return child_ui::Shown<QPushButton>(parent, name);
}

// Steps a list with the arrow keys until it shows `text` (at most once round).
bool ChooseByKeys(QComboBox* list, const QString& text) {
  for (int i = 0; i <= list->count() && list->currentText() != text; ++i)
    QTest::keyClick(list, list->currentIndex() + 1 < list->count() ? Qt::Key_Down : Qt::Key_Home);
  return list->currentText() == text;
}

class LessonRun {
 public:
  void Start() {
    QObject::connect(CommandManager::GetInstance(), &CommandManager::sendStuDrawCommand, qApp,
                     [this](std::list<DrawOpInfo> ops) { studentStrokes_ += ops.size(); });
    QObject::connect(CommandManager::GetInstance(), &CommandManager::SignalUserDisconnect, qApp,
                     [this](DisconnectUser side) {
                       if (side == kDisconnectPeer) teacherSawLoss_ = true;
                     });
    QObject::connect(CommandManager::GetInstance(), &CommandManager::SignalReconnectSendDataSucc,
                     qApp, [this] { ++recoveriesSent_; });
    if (!imCalls_.Open()) Trace("failed IM call record");
    timer_ = new QTimer(qApp);
    QObject::connect(timer_, &QTimer::timeout, [this] { Tick(); });
    clock_.start();
    timer_->start(20);
  }

 private:
  enum Stage {
    kSignIn,
    kSignedIn,
    kOpen,
    kOpened,
    kStarting,
    kStartNotice,
    kNewBoard,
    kNewBoardDialog,
    kNewBoardShown,
    kPlaying,
    kDrawing,
    kAwayMoves,
    kAway,
    kRecovering,
    kSyncNotice,
    kEndClicked,
    kEnding,
    kEndNotice,
    kLogout,
    kDone
  };

  void Next(Stage stage, const std::string& trace) {
    if (!trace.empty()) Trace(trace);
    stage_ = stage;
    clock_.restart();
  }
  // A trace line of the current lesson.
  std::string Of(const std::string& line) const { return plans_[lesson_].name + " " + line; }
  // Gives up on a step after `ms` of real time.
  bool Late(qint64 ms, const std::string& what) {
    if (clock_.elapsed() < ms) return false;
    Trace("failed " + Of(what));
    // What the program's logs say of the recovery and uploads, for the report.
    const char* data = std::getenv("XDG_DATA_HOME");
    std::ifstream in(std::string(data ? data : "") + "/Kalmorvend_tea/NIM/log.txt");
    for (std::string line; std::getline(in, line);)
      if (line.find("REPLAY") != std::string::npos || line.find("wb gz") != std::string::npos ||
          line.find("ecover") != std::string::npos || line.find("storage") != std::string::npos)
        Trace("log: " + line.substr(0, 300));
    stage_ = kLogout;
    return true;
  }
  ClassOnlineWindow* Window() const { return ClassOnlineManager::GetClassOnlineWindow(); }
  const LessonPlan& Plan() const { return plans_[lesson_]; }
  int Kind() const { return Plan().game.kind; }
  const ChessCmdInfoVector* Log() const {
    return ChessCommandManager::GetInstance()->FindBoard(Kind());
  }

  void Tick() {
    // A promotion's question runs its own loop inside the move's click: the teacher picks the
    // queen there.
    if (game::TargetChessToPromoteDialog* promotion = game::TargetChessToPromoteDialog::Current()) {
      if (promotion->isVisible() && Click(promotion->PieceButton(4))) Trace(Of("promotion queen clicked"));
      return;
    }
    switch (stage_) {
      case kSignIn:
        if (demo_sign_in::ClickLogin()) Next(kSignedIn, "login clicked");
        break;
      case kSignedIn:
        if (!demo_sign_in::MainWindowStands()) {
          Late(kStepBoundMs, "sign-in");
          break;
        }
        JoinStudent();
        Next(kOpen, "signed_in main_window");
        break;
      case kOpen:
        OpenLesson();
        break;
      case kOpened: {
        // The window sends its command version 3 s after its set-up; then it may start.
        QPushButton* start = Window() ? ShownButton(Window(), "btn_start") : nullptr;
        if (start && Window()->initialised_ && pupil_->PeerVersion() >= 0) {
          Click(start);
          Next(kStarting,
               Of("start clicked peer_version " + std::to_string(pupil_->PeerVersion())));
        } else {
          Late(kStepBoundMs, "lesson window or version");
        }
        break;
      }
      case kStarting:
        if (Window() && Window()->course_id_ != 0 && pupil_->CurrentKind() == Kind()) {
          Next(kStartNotice, Of("lesson started course " + std::to_string(Window()->course_id_) +
                             " student_course " + std::to_string(pupil_->CourseId()) +
                             " finish_button " +
                             (ShownButton(Window(), "btn_finish") ? "shown" : "hidden")));
          pupil_->SetMoveScript(Kind(), Plan().game.student);
        } else {
          Late(kStepBoundMs, "start confirmation");
        }
        break;
      case kStartNotice:
        // The window announces the start and the price over the board; the teacher closes it.
        if (Click(ShownButton(Window(), "btn_msg_ok"))) {
          Next(kNewBoard, Of("start notice closed"));
        } else {
          Late(kStepBoundMs, "start notice");
        }
        break;
      case kNewBoard:
        // A chess lesson plays on a duel board that the teacher sets up in the dialog.
        if (Plan().subject != kChessLesson) {
          Next(kPlaying, "");
        } else if (Click(ShownButton(Window(), "btn_new_game"))) {
          Next(kNewBoardDialog, Of("new board clicked"));
        } else {
          Late(kStepBoundMs, "new board button");
        }
        break;
      case kNewBoardDialog:
        FillNewBoardDialog();
        break;
      case kNewBoardShown:
        // Played on once the board's 67 is in the log (on its echo).
        if (Log() && !Log()->cmds.empty() && Log()->cmds.front().code == 67 && WindowSettled()) {
          Next(kPlaying, Of("duel board shown mode " + std::to_string(Window()->duel_mode_)));
        } else {
          Late(kStepBoundMs, "duel board");
        }
        break;
      case kPlaying:
        Play();
        break;
      case kDrawing: {
        const size_t seen =
            pupil_->CountReceived(1) + pupil_->CountReceived(2) + pupil_->CountReceived(3);
        if (seen >= 4 && studentStrokes_ >= 3) {
          Trace(Of("strokes student_saw " + std::to_string(seen) + " teacher_saw " +
                   std::to_string(studentStrokes_)));
          // Away: the student hears nothing and sends nothing, heartbeats included.
          pupil_->Drop();
          teacherSawLoss_ = false;
          awayMs_ = 0;
          awayMoves_ = 0;
          display_ = AwayDisplay{};
          Next(kAwayMoves, Of("student dropped"));
        } else {
          Late(kStepBoundMs, "strokes");
        }
        break;
      }
      case kAwayMoves:
        AwayMoves();
        break;
      case kAway:
        Away();
        break;
      case kRecovering:
        Recovering();
        break;
      case kSyncNotice:
        // The window tells of the synchronisation; the teacher closes the notice.
        if (Click(ShownButton(Window(), "btn_msg_ok"))) {
          Next(kEndClicked, Of("sync notice closed"));
        } else {
          Late(kStepBoundMs, "sync notice");
        }
        break;
      case kEndClicked:
        EndByButton();
        break;
      case kEnding:
        if (!ClassOnlineManager::GetInstance()->IsClassOnlineWindowOpen()) {
          Trace(Of(std::string("lesson window closed student_saw_end ") +
                   (pupil_->EndedByTeacher() ? "1" : "0")));
          pupil_->StopHeartbeats();
          Next(kEndNotice, "");
        } else {
          Late(kStepBoundMs, "lesson close");
        }
        break;
      case kEndNotice: {
        // The notice may follow the close: it waits for the service's end of the IM session.
        for (const std::string& notice : imCalls_.TakeEndNotices()) notices_.push_back(notice);
        if (!notices_.empty()) {
          for (const std::string& notice : notices_) Trace(Of("end notice to " + notice));
          notices_.clear();
          if (++lesson_ < plans_.size())
            Next(kOpen, "");
          else
            Next(kLogout, "");
        } else {
          Late(kStepBoundMs, "end notice");
        }
        break;
      }
      case kLogout:
        // The student's side falls quiet while the program exits.
        if (pupil_) pupil_->StopHeartbeats();
        if (link_) link_->StopPumping();
        logOut_.Tick();
        break;
      case kDone:
        break;
    }
  }

  void JoinStudent() {
    link_ = std::make_unique<student::AgoraPeerLink>(kStudentAccount, kRoom);
    Trace(std::string("student joined ") + (link_->Join(77) ? "1" : "0"));
  }

  void OpenLesson() {
    // The accepted call's channels, as the call subsystem leaves them.
    auto channel = LessonChannelHolder::GetInstance()->CreateDataChannel(kDataChannelAgora, 1);
    const std::string name = Plan().name;
    if (channel)
      channel->JoinChannel(
          kRoom,
          [name](std::string, int32_t code) {
            Trace(name + " data channel joined " + std::to_string(code));
          },
          "");
    // A fresh student client per lesson; the earlier one stays until exit, as a pump tick under way
    // may still be handing it a message.
    link_->StopPumping();
    students_.push_back(std::make_unique<student::SimulatedStudent>(
        link_.get(), student::SimulatedStudent::Options{}));
    pupil_ = students_.back().get();
    pupil_->SetFetcher(FetchRecoveryFile);
    link_->StartPumping(pupil_, kThreadMoreTaskHelper, 10000);
    pupil_->StartHeartbeats(kThreadMoreTaskHelper);
    studentStrokes_ = 0;
    teacherMoves_ = 0;
    recoveriesSent_ = 0;
    movePhase_ = 0;
    imCalls_.TakeEndNotices();  // only this lesson's notices count
    ClassOnlineManager::GetInstance()->OpenClassOnlineWindow(StudentCall(Plan()));
    Next(kOpened, Of("lesson opened im " + std::to_string(Plan().imId)));
  }

  // The new-board dialog filled in as the student's script expects: a duel from the start
  // position, white first, the teacher white, the student black.
  void FillNewBoardDialog() {
    CreateChessBoardDialog* dialog = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<CreateChessBoardDialog*>(widget); d && d->isVisible()) dialog = d;
    if (!dialog) {
      Late(kStepBoundMs, "new board dialog");
      return;
    }
    QLineEdit* name = dialog->nameEdit();
    name->setFocus();
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(name, Qt::Key_Backspace);
    TypeText(name, QStringLiteral("对局"));
    const bool chosen = ChooseByKeys(dialog->modeList(), QStringLiteral("对弈模式")) &&
                        ChooseByKeys(dialog->layoutList(), QStringLiteral("初始棋盘")) &&
                        ChooseByKeys(dialog->firstList(), QStringLiteral("白先")) &&
                        ChooseByKeys(dialog->blackList(), QStringLiteral("学生")) &&
                        ChooseByKeys(dialog->whiteList(), QStringLiteral("老师"));
    Trace(Of(std::string("new board dialog filled ") + (chosen ? "1" : "0") + " name " +
             name->text().toStdString()));
    Click(dialog->createButton());
    Next(kNewBoardShown, Of("new board created"));
  }

  // Whether the window has shown every move it was given and takes the mouse again: no piece or
  // stone in flight, none waiting for one, no click still being told from a double click.
  bool WindowSettled() const {
    ClassOnlineWindow* window = Window();
    if (!window) return false;
    if (window->chess_board_)
      return !window->stu_chess_animating_ && window->queued_chess_moves_.empty() &&
             !window->chess_board_->IsAnimating();
    if (ClassOnlineGoBoardFormEx* board = window->go_board_form_)
      return !board->movieRunning && !board->studentStonePending && !board->clickTimerRunning();
    return true;
  }

  // One teacher move through the window's board once the log holds every move before it (the
  // teacher's on its echo, the student's answer after it) and the window shows them.
  void Play() {
    const size_t moves = MovesIn(Log());
    if (movePhase_ == 0 && (moves < 2 * teacherMoves_ || !WindowSettled())) {
      if (Late(kStepBoundMs, "student answer " + std::to_string(teacherMoves_)))
        Trace("moves " + std::to_string(moves) + " settled " + (WindowSettled() ? "1" : "0") +
              " last click on " + lastClickTarget_ + "\nwindow board\n" + ShownBoard());
      return;
    }
    if (teacherMoves_ == Plan().game.teacher.size()) {
      CompareBoards("game");
      Draw();
      Next(kDrawing, Of("strokes sent"));
      return;
    }
    if (TeacherMove(Plan().game.teacher[teacherMoves_])) {
      ++teacherMoves_;
      clock_.restart();
    } else if (Late(kStepBoundMs, "teacher move " + std::to_string(teacherMoves_))) {
      std::string state;
      if (ClassOnlineWindow* window = Window(); window && window->chess_board_) {
        ChessBoard* board = window->chess_board_;
        const student::Move& move = Plan().game.teacher[teacherMoves_];
        ChessButton* selected = board->SelectedPiece();
        ChessButton* from = board->PieceAtCell(move.fromColumn, move.fromRow);
        state = " selected " + std::to_string(selected ? selected->PieceCode() : -1) + " from " +
                std::to_string(from ? from->PieceCode() : -1) + " turn_lock " +
                (window->turn_lock_cover_ && window->turn_lock_cover_->isVisible() ? "1" : "0") +
                " side " + std::to_string(window->side_to_move_) + " roles " +
                std::to_string(window->player_roles_);
      }
      Trace("last click on " + lastClickTarget_ + state + "\nwindow board\n" + ShownBoard());
    }
  }

  // A stroke each way on the whiteboard: the teacher's through the window's canvas path, the
  // student's from its client.
  void Draw() {
    if (!Window()) return;
    for (int op : {1, 2, 2, 3}) Window()->OnBoardCanvasStroke(op, 0.25 + 0.05 * op, 0.5);
    pupil_->SendStroke({{0.6f, 0.6f}, {0.65f, 0.7f}, {0.7f, 0.8f}});
  }

  // The teacher's move with the mouse, over as many ticks as it takes; true once its last click
  // is made. Go: a stone from the bowl is placed with the black-stone tool and a click on the
  // point; a stone is taken off with the take-off tool and a right click on it. Chess: a click on
  // the piece, and once the board shows it selected, a click on the target cell.
  bool TeacherMove(const student::Move& move) {
    ClassOnlineWindow* window = Window();
    if (!window) return false;
    if (ClassOnlineGoBoardFormEx* board = window->go_board_form_) {
      const bool place = move.fromColumn < 0;
      QPushButton* tool = ShownButton(window, place ? "btn_go_black" : "btn_go_turn");
      if (!tool) return false;
      if (!tool->isChecked()) Click(tool);
      const int column = place ? move.toColumn : move.fromColumn;
      const int row = place ? move.toRow : move.fromRow;
      ClickAt(window, board->mapTo(window, board->GridCentre(column, row)),
              place ? Qt::LeftButton : Qt::RightButton);
      return true;
    }
    ChessBoard* board = window->chess_board_;
    if (!board || board->IsAnimating()) return false;
    auto cellCentre = [&](int column, int row) {
      const int half = board->CellSize() / 2;
      return board->mapTo(window, board->GridToPoint(column, row) + QPoint(half, half));
    };
    if (movePhase_ == 0) {
      ClickAt(window, cellCentre(move.fromColumn, move.fromRow));
      movePhase_ = 1;
      return false;
    }
    // The board's click timer tells a click from a double click before it selects.
    if (board->SelectedPiece() != board->PieceAtCell(move.fromColumn, move.fromRow) ||
        !board->SelectedPiece())
      return false;
    // Castling: the king goes two cells towards its rook.
    int toColumn = move.toColumn;
    if (move.piece % 10 == 5 && std::abs(move.toColumn - move.fromColumn) > 2)
      toColumn = move.fromColumn + (move.toColumn > move.fromColumn ? 2 : -2);
    movePhase_ = 0;
    ClickAt(window, cellCentre(toColumn, move.toRow));
    return true;
  }

  // What the window showed while the student was gone.
  struct AwayDisplay {
    bool cover = false;
    bool toast = false;
    std::string tip;
    std::vector<int> countdown;  // each value shown, in order, once
  };

  void SampleDisplay() {
    ClassOnlineWindow* window = Window();
    if (!window || !window->disconnect_toast_) return;
    const bool toast = window->disconnect_toast_->isVisible();
    display_.toast = display_.toast || toast;
    display_.cover = display_.cover || (window->lock_cover_ && window->lock_cover_->isVisible());
    if (!toast) return;
    display_.tip = window->disconnect_toast_->TipText().toStdString();
    const int shown = window->disconnect_toast_->CountDownText().remove('s').toInt();
    if (display_.countdown.empty() || display_.countdown.back() != shown)
      display_.countdown.push_back(shown);
  }

  // The student has gone without a word: the teacher, not knowing yet, moves on.
  void AwayMoves() {
    const std::vector<student::Move>& away = Plan().away;
    const size_t expected = Plan().game.teacher.size() * 2 + awayMoves_;
    if (movePhase_ == 0 && (MovesIn(Log()) < expected || !WindowSettled())) {
      Late(kStepBoundMs, "teacher move away " + std::to_string(awayMoves_));
      return;
    }
    if (awayMoves_ == away.size()) {
      Next(kAway, Of("moved while away " + std::to_string(awayMoves_)));
      return;
    }
    if (TeacherMove(away[awayMoves_])) {
      ++awayMoves_;
      clock_.restart();
    } else {
      Late(kStepBoundMs, "teacher move away " + std::to_string(awayMoves_));
    }
  }

  // The student is gone for 20 s of the replaceable clock, moved a quarter second a tick, while
  // the window's display is read. Back once the teacher has seen the loss.
  void Away() {
    if (awayMs_ < kAwayMs) {
      Clock().Advance(kAwayStepMs);
      awayMs_ += kAwayStepMs;
      SampleDisplay();
      clock_.restart();
      return;
    }
    if (!teacherSawLoss_) {
      Late(kStepBoundMs, "teacher saw the loss");
      return;
    }
    // While the cover stands the board takes no move: a stone on an empty point, a pawn's step
    // (two quick clicks) are clicked, and the move counts after the recovery show that none went
    // through.
    ClassOnlineWindow* window = Window();
    if (window && window->go_board_form_) {
      ClickAt(window, window->go_board_form_->mapTo(window, window->go_board_form_->GridCentre(18, 0)));
    } else if (window && window->chess_board_) {
      ChessBoard* board = window->chess_board_;
      const QPoint half(board->CellSize() / 2, board->CellSize() / 2);
      ClickAt(window, board->mapTo(window, board->GridToPoint(0, 6) + half));
      ClickAt(window, board->mapTo(window, board->GridToPoint(0, 5) + half));
    }
    std::string countdown;
    for (int value : display_.countdown)
      countdown += (countdown.empty() ? "" : ",") + std::to_string(value);
    Trace(Of(std::string("reconnect display cover ") + (display_.cover ? "1" : "0") + " toast " +
             (display_.toast ? "1" : "0") + " countdown " + countdown + " tip " + display_.tip));
    Trace(Of("teacher saw student lost"));
    pupil_->Reconnect(kThreadMoreTaskHelper, "e2e-recovery-" + Plan().name);
    Next(kRecovering, Of("student back"));
  }

  std::string ShownBoard() const {
    ClassOnlineWindow* window = Window();
    if (window && window->go_board_form_) return WindowGoBoard(window->go_board_form_);
    if (window && window->chess_board_) return WindowChessBoard(window->chess_board_);
    return std::string();
  }

  void Recovering() {
    if (!pupil_->RecoveryError().empty()) {
      Trace("failed " + Of("recovery " + pupil_->RecoveryError()));
      Next(kLogout, "");
      return;
    }
    if (!pupil_->RecoveryDone() || recoveriesSent_ == 0 || !WindowSettled()) {
      Late(kStepBoundMs, "recovery data");
      return;
    }
    ClassOnlineWindow* window = Window();
    const bool cleared = window && !window->disconnect_toast_->isVisible() &&
                         !window->lock_cover_->isVisible();
    Trace(Of(std::string("reconnect display cleared ") + (cleared ? "1" : "0")));
    CompareBoards("after_recovery");
    std::string rows = student::SimulatedStudent::BoardText(Kind(), pupil_->BoardPieces(Kind()));
    std::replace(rows.begin(), rows.end(), '\n', '/');
    Trace(Of("final_board " + std::to_string(Window()->course_id_) + " " + rows));
    Next(kSyncNotice, "");
  }

  // The end button asks first; the teacher confirms.
  void EndByButton() {
    static const QString question = QStringLiteral("确定结束上课吗？");
    if (!endClicked_) {
      if (Click(ShownButton(Window(), "btn_finish"))) {
        endClicked_ = true;
        Trace(Of("end clicked"));
      } else {
        Late(kStepBoundMs, "end button");
      }
      return;
    }
    if (AnswerMsgBox(question, QStringLiteral("确定"))) {
      endClicked_ = false;
      Next(kEnding, Of("end confirmed"));
    } else {
      Late(kStepBoundMs, "end question");
    }
  }

  void CompareBoards(const std::string& when) {
    const ChessCmdInfoVector* log = Log();
    const std::string teacherLog =
        log ? student::SimulatedStudent::BoardText(
                  Kind(), student::SimulatedStudent::ReplaySorted(Kind(), *log))
            : std::string();
    const std::string studentBoard =
        student::SimulatedStudent::BoardText(Kind(), pupil_->BoardPieces(Kind()));
    const std::string shown = ShownBoard();
    const ChessCmdInfoVector mirror = pupil_->BoardCommands(Kind());
    Trace(Of("boards " + when + " log_vs_student " +
             (teacherLog == studentBoard ? "equal" : "differ") + " window_vs_student " +
             (shown == studentBoard ? "equal" : "differ") + " moves " +
             std::to_string(MovesIn(log)) + " student_moves " + std::to_string(MovesIn(&mirror))));
    if (teacherLog != studentBoard || shown != studentBoard)
      Trace("teacher log board\n" + teacherLog + "window board\n" + shown + "student board\n" +
            studentBoard);
  }

  QTimer* timer_ = nullptr;
  QElapsedTimer clock_;
  Stage stage_ = kSignIn;
  child_ui::LogOut logOut_{kStepBoundMs, [this] {
    Next(kDone, "");
    timer_->stop();
  }};
  const std::vector<LessonPlan> plans_ = Plans();
  size_t lesson_ = 0;
  std::unique_ptr<student::AgoraPeerLink> link_;
  std::vector<std::unique_ptr<student::SimulatedStudent>> students_;
  student::SimulatedStudent* pupil_ = nullptr;
  size_t teacherMoves_ = 0;
  int movePhase_ = 0;  // a chess move: 1 once its piece is clicked
  int64_t awayMs_ = 0;
  size_t awayMoves_ = 0;
  bool teacherSawLoss_ = false;
  bool endClicked_ = false;
  int recoveriesSent_ = 0;
  size_t studentStrokes_ = 0;  // stroke points of the student the teacher's side took
  AwayDisplay display_;
  ImCalls imCalls_;
  std::vector<std::string> notices_;
};

}  // namespace

int main(int argc, char** argv) {
  // Before any thread reads the clock.
  nbase::TimeTicks::SetClockForTesting(&Clock());
  static LessonRun run;
  return child_program::Run(argc, argv, [] { run.Start(); });
}
