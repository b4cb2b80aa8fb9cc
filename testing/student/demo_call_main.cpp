// The teacher's program with a simulated student beside it, for `scripts/run.sh
// --demo-call` and the end-to-end call test. Once the demo teacher is signed in, the
// student calls over signalling; accepting opens the lesson, where the student answers
// the teacher's start, plays its scripted Go game against the teacher's moves and ends
// the lesson.
//
// Left to a person (no KMV_DEMO_AUTOPLAY), it only fills the demo teacher's credentials
// (KMV_DEMO_MOBILE / KMV_DEMO_PASSWORD) into the login page. With KMV_DEMO_AUTOPLAY it
// plays the teacher too: signs in, and answers the call with "accept" (then starts the
// lesson, plays the teacher's moves of the script and waits for the student's end),
// "refuse", or "timeout" (the replaceable clock is moved past the 60 s invitation
// time-out); "homepage" answers as "accept" does and, once the lesson window has closed,
// rates the student in the evaluation window that opens (four stars and a comment, typed),
// opens the teacher's homepage from the user menu, refreshes it with the top bar's button,
// opens the full evaluation list from the ratings card and takes a demand on the demand
// page, tracing what each shows; then it logs out and the program exits in order. KMV_DEMO_AUTOPLAY=bench
// takes KMV_DEMO_RUNS calls (20 by default), each accepted at once and its lesson ended
// at once, and traces "bench call_window_ms ..." (the student's invitation handed to the
// stand-in -> the call window's first paint) and "bench lesson_paint_ms ..." (the click
// on accept -> the lesson window's first paint), one figure a call, for bench/call.
// KMV_APP_TRACE names a file
// that gets one line per step, the sounds the ring plays among them (the autoplay's
// sound output only records; nothing is heard). A step that does not come within its
// time ends the run with a "failed <what>" line. KMV_DEMO_SCREENSHOT names a PNG file
// for a picture of the screen (scripts/run.sh without a display): taken in the lesson
// once the student has answered half of the teacher's moves, or, when the run never
// gets there, of the last screen before the log-out.
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QLabel>
#include <QListWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/main_left_bar_form_ex.h"
#include "app/main_top_bar_form_ex.h"
#include "app/main_window.h"
#include "app/popup_main_form.h"
#include "app/startup.h"
#include "api/api_caller.h"
#include "base/base_thread_manager.h"
#include "base/time.h"
#include "call/call_manager.h"
#include "call/call_window.h"
#include "call/missed_call_form.h"
#include "channel/call_session.h"
#include "command/chess_command_manager.h"
#include "game/class_online_go_board_form_ex.h"
#include "homepage/all_evaluation_form_ex.h"
#include "homepage/case_item.h"
#include "homepage/case_main_form.h"
#include "homepage/evaluate_form_ex.h"
#include "homepage/eva_list_form_ex.h"
#include "homepage/homepage_manager.h"
#include "homepage/evaluation_item_form_ex.h"
#include "homepage/main_homepage_form_ex.h"
#include "homepage/score_form_ex.h"
#include "homepage/teacher_info_form_ex.h"
#include "lesson/class_online_manager.h"
#include "lesson/class_online_window.h"
#include "nim/manager/ring.h"
#include "testing/app/child_program.h"
#include "ui/s_toast.h"
#include "testing/app/child_trace.h"
#include "testing/app/child_ui.h"
#include "testing/app/demo_sign_in.h"
#include "testing/app/screen_picture.h"
#include "testing/app/x_input.h"
#include "testing/student/demo_call_student.h"

namespace {

// What the teacher writes about the student after the demo lesson.
constexpr char kTeacherComment[] = "进步很快，继续加油";

void Trace(const std::string& line) { child_trace::Write(line); }

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The system's monotonic milliseconds plus an offset that the autoplay moves forward, so
// that a time-out falls due at once while everything else keeps real time.
class OffsetClock : public nbase::TickClock {
 public:
  uint32_t MillisecondCounter() override {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + ts.tv_nsec / 1000000;
    return static_cast<uint32_t>(ms + offset_.load());
  }
  void Advance(int64_t ms) {
    offset_ += static_cast<uint64_t>(ms);
    nbase::TimeTicks::NotifyClockListeners();
  }

 private:
  std::atomic<uint64_t> offset_{0};
};

OffsetClock* Clock() {
  static OffsetClock* clock = new OffsetClock;  // read by task threads to the very end
  return clock;
}

// A sound output that plays nothing and traces what the ring asks of it.
class TracedSound : public nim_comp::SoundBackend {
 public:
  int Create(QObject*) override { return nim_comp::kSoundOk; }
  int Open(const QString& path) override {
    Trace("ring open " + QFileInfo(path).fileName().toStdString());
    return QFile::exists(path) ? nim_comp::kSoundOk : nim_comp::kSoundNoFile;
  }
  void Play() override { Trace("ring play"); }
  void Stop() override {}
  void Close() override {}
  bool CanPlay() override { return true; }
  void SeekToStart() override {}
};

student::DemoCallStudent::Options StudentOptions() {
  student::DemoCallStudent::Options options;
  options.channel = "demo-call-room";
  options.accounts.agora = "demo_student";
  options.accounts.nim = "demo_student_nim";
  options.accounts.uid = 77;
  options.threadId = kThreadMoreTaskHelper;
  options.card.studentId = 2001;  // a student of the double with money
  options.card.studentName = "模拟学生";
  options.card.nimAccount = options.accounts.nim;
  options.card.teacherName = "演示老师";
  options.card.imId = 9001;
  options.card.subjectId = 1047;  // Go
  options.card.chessBoardType = 2;  // 19 lines
  options.card.price = 1.5;
  options.card.balance = 356.5;
  options.trace = Trace;
  return options;
}


QPushButton* ShownChild(QWidget* parent, const char* name) {
  return child_ui::Shown<QPushButton>(parent, name);
}

int MissedCalls() {
  MissedCallsFormEx* notice = GetMissedCallsForm();
  return notice && notice->isVisible() ? notice->GetCount() : 0;
}

double MonotonicMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// The first paint of any widget of a call window and of a lesson window since the last
// Clear (real monotonic milliseconds, 0 before).
class FirstPaints : public QObject {
 public:
  void Clear() { callWindowMs = lessonWindowMs = 0; }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
    QWidget* window = static_cast<QWidget*>(watched)->window();
    if (!callWindowMs && qobject_cast<CallWindow*>(window)) callWindowMs = MonotonicMs();
    if (!lessonWindowMs && qobject_cast<ClassOnlineWindow*>(window))
      lessonWindowMs = MonotonicMs();
    return false;
  }
  double callWindowMs = 0;
  double lessonWindowMs = 0;
};

std::string Figures(const std::vector<double>& values) {
  std::string text;
  for (double value : values) text += " " + std::to_string(value);
  return text;
}

class DemoRun {
 public:
  void Start() {
    autoplay_ = Env("KMV_DEMO_AUTOPLAY");
    if (autoplay_ != "bench") student_ = std::make_unique<student::DemoCallStudent>(StudentOptions());
    if (autoplay_ == "bench") {
      benchRuns_ = std::max(1, std::atoi(Env("KMV_DEMO_RUNS").c_str()));
      if (Env("KMV_DEMO_RUNS").empty()) benchRuns_ = 20;
      qApp->installEventFilter(&paints_);
    }
    timer_ = new QTimer(qApp);
    QObject::connect(timer_, &QTimer::timeout, [this] { Tick(); });
    clock_.start();
    timer_->start(20);
  }
  void Stop() {
    if (student_) student_->Stop();
    for (auto& done : benchStudents_) done->Stop();
  }

 private:
  enum Stage {
    kSignIn, kSignedIn, kCalling, kRinging, kAnswered, kLesson, kAppraise, kHomepage, kBenchCall,
    kBenchRinging, kBenchAccepted, kBenchClosing, kLogout, kDone
  };

  void Next(Stage stage, const std::string& trace) {
    if (!trace.empty()) Trace(trace);
    stage_ = stage;
    clock_.restart();
  }
  bool Late(qint64 ms, const char* what) {
    if (autoplay_.empty() || clock_.elapsed() < ms) return false;
    Trace(std::string("failed ") + what);
    stage_ = kLogout;
    return true;
  }
  ClassOnlineWindow* Lesson() const { return ClassOnlineManager::GetClassOnlineWindow(); }
  // The call session holds the incoming call's invitation (after its channel key).
  static bool CallReady() { return CallSession::GetInstance()->HasInvite(); }

  void Tick() {
    switch (stage_) {
      case kSignIn:
        if (autoplay_.empty()) {
          if (demo_sign_in::ReadyLoginButton()) Next(kSignedIn, "credentials filled");
        } else if (demo_sign_in::ClickLogin()) {
          Next(kSignedIn, "login clicked");
        }
        break;
      case kSignedIn:
        if (demo_sign_in::MainWindowStands())
          Next(autoplay_ == "bench" ? kBenchCall : kCalling, "signed_in main_window");
        else Late(90000, "sign-in");
        break;
      case kCalling:
        // Until the teacher's client is in signalling.
        if (student_->Start()) Next(kRinging, "");
        else Late(60000, "student call");
        break;
      case kRinging: {
        CallWindow* window = GetCallWindow();
        if (!window || !window->isVisible()) {
          Late(60000, "call window");
          break;
        }
        if (!shownTraced_) Trace("call window shown");
        shownTraced_ = true;
        // An acceptance before the call's channel key is in would meet no invitation yet.
        if (Accepts() && !CallReady()) {
          Late(60000, "call's invitation");
          break;
        }
        // The call's log, seen once it has lines: the end of the call uploads the logs and
        // removes them, whenever that upload happens to finish.
        if (!autoplay_.empty() && !callLogTraced_) {
          if (!CallLogWritten()) {
            Late(60000, "call log");
            break;
          }
          TraceCallLog();
          callLogTraced_ = true;
        }
        // The window may not be placed on the screen yet: the click waits for a tick.
        if (!Answer(window)) {
          Late(60000, "answer button");
          break;
        }
        Next(kAnswered, "");
        break;
      }
      case kAnswered:
        if (Lesson()) {
          Next(kLesson, "lesson window opened");
          TraceCallLog();
        } else if (!GetCallWindow()) {
          // The student hears a refusal through its own signalling client, later than the
          // teacher's window may close.
          if (autoplay_ == "refuse" && student_ &&
              student_->CurrentStage() == student::DemoCallStudent::Stage::kCalling) {
            Late(60000, "student's outcome");
            break;
          }
          Next(autoplay_.empty() ? kDone : kLogout,
               "call window closed missed_calls " + std::to_string(MissedCalls()));
        } else {
          Late(90000, "call outcome");
        }
        break;
      case kLesson:
        if (!autoplay_.empty()) PlayLesson();
        break;
      case kAppraise:
        Appraise();
        break;
      case kHomepage:
        VisitHomepage();
        break;
      case kBenchCall:
      case kBenchRinging:
      case kBenchAccepted:
      case kBenchClosing:
        Bench();
        break;
      case kLogout:
        Logout();
        break;
      case kDone:
        break;
    }
  }

  // False while the answer's button cannot be clicked yet.
  bool Answer(CallWindow* window) {
    if (Accepts() || autoplay_ == "refuse") {
      QPushButton* button = child_ui::ShownButtonWithText(window, Accepts() ? "接受" : "拒绝");
      if (!button || (x_input::Available() && !x_input::Placed(button->window()))) return false;
      // Traced before the click: what the click brings (a refusal the student hears) may be
      // traced while it is still being handled.
      Trace((Accepts() ? std::string("accept") : autoplay_) + " clicked");
      if (!x_input::PersonClick(button)) return false;
    } else if (autoplay_ == "timeout") {
      Trace("clock moved 60s");
      Clock()->Advance(60000);
    }
    return true;
  }

  // Start, the teacher's moves of the script, each once the student answered the one
  // before, then the student's end and the window's close.
  void PlayLesson() {
    ClassOnlineWindow* window = Lesson();
    student::SimulatedStudent* pupil = student_->Pupil();
    if (!window) {
      Next(autoplay_ == "homepage" ? kAppraise : kLogout,
           std::string("lesson window closed missed_calls ") + std::to_string(MissedCalls()));
      return;
    }
    if (!pupil) {
      Late(60000, "student in lesson");
      return;
    }
    if (!startPressed_) {
      // The window sends its command version 3 s after its set-up; then it may start.
      QPushButton* start = ShownChild(window, "btn_start");
      if (window->initialised_ && pupil->PeerVersion() >= 0 && x_input::PersonClick(start)) {
        startPressed_ = true;
        Next(kLesson, "start pressed peer_version " + std::to_string(pupil->PeerVersion()));
      } else {
        Late(60000, "lesson window or version");
      }
      return;
    }
    if (window->course_id_ == 0) {
      Late(60000, "start confirmation");
      return;
    }
    const ChessCmdInfoVector* log = ChessCommandManager::GetInstance()->FindBoard(go_.kind);
    const size_t entries = log ? log->cmds.size() : 0;
    if (teacherMoves_ < go_.teacher.size()) {
      if (teacherMoves_ > 0 && entries < initialEntries_ + 2 * teacherMoves_) {
        Late(60000, "student answer");
        return;
      }
      // Mid-lesson, once the board shows both sides' stones: the demo's picture.
      if (teacherMoves_ == go_.teacher.size() / 2 && screenshot_.Wanted()) {
        const int stones = window->go_board_form_ ? StonesOn(window->go_board_form_) : 0;
        if (stones < static_cast<int>(2 * teacherMoves_)) {
          Late(60000, "stones shown");
          return;
        }
        screenshot_.SaveOnce("mid_lesson stones " + std::to_string(stones));
      }
      if (teacherMoves_ == 0) {
        Trace("lesson started course " + std::to_string(window->course_id_));
        initialEntries_ = entries;
        // The start notice stands over the board: the teacher closes it before playing.
        if (QPushButton* ok = ShownChild(window, "btn_msg_ok")) ok->click();
      }
      const student::Move& move = go_.teacher[teacherMoves_++];
      ClassOnlineGoBoardFormEx* board = window->go_board_form_;
      const bool ok = board && board->ApplyLocalOperation(
                                   move.piece, game::GridPoint(move.fromColumn, move.fromRow),
                                   game::GridPoint(move.toColumn, move.toRow), true, false)
                                   .ok;
      if (!ok) Trace("teacher move refused " + std::to_string(teacherMoves_));
      clock_.restart();
      return;
    }
    // Compared once both sides hold every move: the student's last answer may still be on
    // its way to the teacher's log.
    if (!compared_ && entries >= initialEntries_ + 2 * go_.teacher.size()) {
      compared_ = true;
      const std::string teacherLog = student::SimulatedStudent::BoardText(
          go_.kind, student::SimulatedStudent::ReplaySorted(go_.kind, *log));
      const std::string studentBoard =
          student::SimulatedStudent::BoardText(go_.kind, pupil->BoardPieces(go_.kind));
      Trace(std::string("boards log_vs_student ") +
            (teacherLog == studentBoard ? "equal" : "differ") + " entries " +
            std::to_string(entries));
    }
    Late(90000, "lesson end");
  }

  bool Accepts() const { return autoplay_ == "accept" || autoplay_ == "homepage"; }

  // The evaluation window of the lesson just ended: four stars pressed on the star bar, a
  // comment typed, the submit button; done once the window has gone.
  void Appraise() {
    LargeEvaluateFormEx* window = LargeEvaluateFormEx::GetOpenWindow();
    if (!appraisalSubmitted_) {
      if (!window || !window->isVisible()) {
        Late(60000, "evaluation window");
        return;
      }
      EvaluateFormEx* form = window->form();
      Trace("evaluation window shown student " + form->nameLabel()->text().toStdString());
      BigStarFormEx* stars = form->starBar();
      int x = 0;
      while (x < stars->width() && BigStarFormEx::ChoiceAt(x, stars->width()).stars < 4) ++x;
      QTest::mouseClick(stars, Qt::LeftButton, Qt::NoModifier, QPoint(x + 2, stars->height() / 2));
      form->commentBox()->setFocus();
      // Typed a character at a time; QTest's own typing knows only Latin-1 keys.
      for (const QChar c : QString::fromUtf8(kTeacherComment))
        QTest::sendKeyEvent(QTest::Click, form->commentBox(), Qt::Key_unknown, QString(c),
                            Qt::NoModifier);
      Trace("evaluation score " + std::to_string(form->score()) + " comment " +
            form->commentBox()->toPlainText().toStdString());
      QTest::mouseClick(form->submitButton(), Qt::LeftButton);
      appraisalSubmitted_ = true;
      clock_.restart();
      return;
    }
    if (window) {
      Late(60000, "evaluation window close");
      return;
    }
    Next(kHomepage, "evaluation window closed");
  }


  // The homepage as the teacher reaches it: the user menu's entry, the top bar's refresh,
  // then the ratings card's "more" into the full list; each step once the page before it
  // shows its data. Clicks go to the widgets, as a person's would.
  void VisitHomepage() {
    MainWindow* main = GetMainWindow();
    auto* home = main ? qobject_cast<MainHomepageFormEx*>(main->page(kFormHomepage)) : nullptr;
    auto* all = main ? qobject_cast<AllEvaluationFormEx*>(main->page(kFormEvaluations)) : nullptr;
    if (!home || !all) {
      Trace("failed homepage pages");
      Next(kLogout, "");
      return;
    }
    ScoreFormEx* ratings = home->score_card();
    if (!ratingsWatched_) {
      // Observes the answers only: a refresh has shown its data once one more of each came.
      QObject::connect(HomepageManager::GetInstance(), &HomepageManager::SignalGetAppraiseList,
                       qApp, [this] { ++ratingAnswers_; });
      QObject::connect(HomepageManager::GetInstance(),
                       &HomepageManager::SignalGetAppraiseListResult, qApp,
                       [this] { ++statsAnswers_; });
      ratingsWatched_ = true;
    }
    switch (homepageStep_) {
      case 0:
        QTest::mouseClick(main->topBar()->nameButton(), Qt::LeftButton);
        if (PopupMainForm* popup = main->topBar()->popup(); popup && popup->isVisible()) {
          QPushButton* entry = popup->findChild<QPushButton*>("btn_center");
          if (entry) QTest::mouseClick(entry, Qt::LeftButton);
          Trace(std::string("homepage ") + (entry ? "chosen" : "entry missing"));
          ++homepageStep_;
          clock_.restart();
        } else {
          Late(60000, "user menu");
        }
        break;
      case 1:
      case 3:
        if (main->CurrentStackIndex() == kFormHomepage && ratings->list()->count() > 0 &&
            ratingAnswers_ > answersBefore_ && statsAnswers_ > statsBefore_ &&
            !home->teacher_card()->name_label()->text().isEmpty()) {
          Trace("homepage shown teacher " +
                home->teacher_card()->name_label()->text().toStdString() + " evaluations " +
                ratings->all_button()->text().toStdString() + " first " + FirstRating(ratings));
          if (homepageStep_ == 1) {
            answersBefore_ = ratingAnswers_;
            statsBefore_ = statsAnswers_;
            QTest::mouseClick(main->topBar()->refreshButton(), Qt::LeftButton);
            Trace("homepage refresh clicked");
          } else {
            QTest::mouseClick(ratings->more_button(), Qt::LeftButton);
            Trace("evaluations more clicked");
          }
          homepageStep_ += 2;
          clock_.restart();
        } else {
          Late(60000, "homepage data");
        }
        break;
      case 5: {
        const int rows = all->list()->findChildren<AllEvaItemFormEx*>().size();
        if (main->CurrentStackIndex() == kFormEvaluations && !all->list()->loading() && rows > 0) {
          AllEvaItemFormEx* first = nullptr;
          for (AllEvaItemFormEx* row : all->list()->findChildren<AllEvaItemFormEx*>())
            if (!first || row->y() < first->y()) first = row;
          Trace("evaluations page rows " + std::to_string(rows) + " first " +
                first->comment_label()->text().toStdString());
          QToolButton* demands = main->leftBar()->findChild<QToolButton*>("tbtn_getcase");
          if (demands) QTest::mouseClick(demands, Qt::LeftButton);
          Trace(std::string("demands ") + (demands ? "chosen" : "button missing"));
          homepageStep_ = 6;
          clock_.restart();
        } else {
          Late(60000, "evaluation list");
        }
        break;
      }
      default:
        TakeDemands(main);
        break;
    }
  }

  // The demand page: the teacher takes two demands, each while the page reloads, with the
  // service double holding back one answer so that they arrive in both orders: first the
  // reloaded list (which already counts the take) and then the pick's answer, then the
  // pick's answer and then a list answered before the take was recorded. Each take is
  // traced with what its tile shows once both answers are in.
  void TakeDemands(MainWindow* main) {
    static const char kPick[] = "/demand/external/demand/pick";
    static const char kPage[] = "/demand/external/demand/teacher/status/page";
    auto* page = qobject_cast<CaseMainForm*>(main->page(kFormCases));
    if (!page || main->CurrentStackIndex() != kFormCases) {
      Late(60000, "demand page");
      return;
    }
    auto tileOf = [page](int64_t id) -> CaseItem* {
      for (CaseItem* t : page->tiles())
        if (t->demandId() == id) return t;
      return nullptr;
    };
    auto openTile = [page]() -> CaseItem* {
      for (CaseItem* t : page->tiles())
        if (t->grabButton()->isEnabled()) return t;
      return nullptr;
    };
    auto taken = [&](int64_t id) {
      CaseItem* tile = tileOf(id);
      return "demand taken " + std::to_string(id) + " takers " +
             (tile ? tile->countLabel()->text().toStdString() : "?") + " button " +
             (tile ? tile->grabButton()->text().toStdString() : "?") +
             (tile && tile->grabButton()->isEnabled() ? " enabled" : " disabled");
    };
    switch (homepageStep_) {
      case 6:  // the list first: the pick's answer is held back
        if (!page->isLoading() && openTile()) {
          Control("POST", "/__test/fault", {{"path", kPick}, {"kind", "hold_answer"}});
          homepageStep_ = 7;
        } else {
          Late(60000, "demand tiles");
        }
        break;
      case 7:
        if (controlDone_ == controlSent_ && openTile()) {
          pickedDemand_ = openTile()->demandId();
          QTest::mouseClick(openTile()->grabButton(), Qt::LeftButton);
          Trace("demand grab clicked " + std::to_string(pickedDemand_) + " answer held");
          Control("GET", "/__test/held", {{"path", kPick}});
          homepageStep_ = 8;
          clock_.restart();
        }
        break;
      case 8:  // the service recorded the take: the teacher reloads the page
        if (!Held(kPick, "held pick")) break;
        QTest::mouseClick(main->topBar()->refreshButton(), Qt::LeftButton);
        Trace("demands refreshed");
        homepageStep_ = 9;
        break;
      case 9:
        if (!page->isLoading() && tileOf(pickedDemand_)) {
          ShowToast(L"·", 1);
          Control("POST", "/__test/release", {{"path", kPick}});
          homepageStep_ = 10;
          clock_.restart();
        } else {
          Late(60000, "reloaded list");
        }
        break;
      case 10:
        if (SToast::Instance()->message() == QStringLiteral("抢单成功")) {
          Trace(taken(pickedDemand_));
          // The answer first: the reloaded list is held back.
          Control("POST", "/__test/fault", {{"path", kPick}, {"kind", "none"}});
          Control("POST", "/__test/fault", {{"path", kPage}, {"kind", "hold_answer"}});
          homepageStep_ = 11;
          clock_.restart();
        } else {
          Late(60000, "pick answer");
        }
        break;
      case 11:
        if (controlDone_ == controlSent_) {
          QTest::mouseClick(main->topBar()->refreshButton(), Qt::LeftButton);
          Trace("demands refreshed list held");
          held_ = 0;
          Control("GET", "/__test/held", {{"path", kPage}});
          homepageStep_ = 12;
          clock_.restart();
        }
        break;
      case 12:  // the list was answered at the service; the teacher takes a listed demand
        if (!Held(kPage, "held list")) break;
        if (CaseItem* tile = openTile()) {
          secondDemand_ = tile->demandId();
          QTest::mouseClick(tile->grabButton(), Qt::LeftButton);
          Trace("demand grab clicked " + std::to_string(secondDemand_));
          homepageStep_ = 13;
          clock_.restart();
        } else {
          Late(60000, "open tile");
        }
        break;
      case 13:
        if (tileOf(secondDemand_) &&
            tileOf(secondDemand_)->grabButton()->text() == QStringLiteral("已抢单")) {
          Control("POST", "/__test/release", {{"path", kPage}});
          homepageStep_ = 14;
          clock_.restart();
        } else {
          Late(60000, "second pick answer");
        }
        break;
      case 14:
        if (controlDone_ == controlSent_ && !page->isLoading() && tileOf(secondDemand_)) {
          Trace(taken(secondDemand_));
          SaveDemandPicture();
          Control("POST", "/__test/fault", {{"path", kPage}, {"kind", "none"}});
          Next(kLogout, "");
        } else {
          Late(60000, "held list answer");
        }
        break;
      default:
        Next(kLogout, "");
    }
  }

  // True once the double holds an answer on the path; asks again until it does.
  bool Held(const char* path, const char* what) {
    if (controlDone_ != controlSent_) return false;
    if (held_ >= 1) return true;
    if (!Late(60000, what)) Control("GET", "/__test/held", {{"path", path}});
    return false;
  }

  // A request to the service double's control endpoints through the program's own API
  // client; controlDone_ catches up with controlSent_ once it was answered.
  void Control(const char* method, const std::string& path, const ApiParams& params) {
    ++controlSent_;
    auto done = [this](ApiResult result) {
      if (result.HasDataKey("held")) held_ = result.GetDataInt("held");
      ++controlDone_;
    };
    if (std::string(method) == "GET")
      ApiCaller().AsyncGet(path, params, done, true);
    else
      ApiCaller().AsyncPost(path, params, done, true);
  }

  // The demand page after the takes, to the file KMV_DEMO_DEMANDS_SCREENSHOT names.
  static void SaveDemandPicture() {
    const std::string path = Env("KMV_DEMO_DEMANDS_SCREENSHOT");
    if (path.empty()) return;
    const QImage picture = screen_picture::ScreenPicture();
    const bool saved = !picture.isNull() && picture.save(QString::fromStdString(path), "PNG");
    Trace(std::string("screenshot demand page ") + (saved ? "saved" : "failed"));
  }

  static std::string FirstRating(ScoreFormEx* ratings) {
    QListWidget* list = ratings->list();
    auto* row = list->count() ? qobject_cast<EvaluationItemFormEx*>(list->itemWidget(list->item(0)))
                              : nullptr;
    return row ? row->comment_label()->text().toStdString() : std::string();
  }

  // One call after the other: called, shown, accepted, the lesson painted, both windows
  // closed again (their closing delays skipped on the clock).
  void Bench() {
    switch (stage_) {
      case kBenchCall: {
        if (!student_) {
          student::DemoCallStudent::Options options = StudentOptions();
          options.channel = "bench-call-" + std::to_string(benchCallWindow_.size());
          options.endLesson = false;
          options.trace = nullptr;
          student_ = std::make_unique<student::DemoCallStudent>(options);
        }
        paints_.Clear();
        benchT0_ = MonotonicMs();
        if (student_->Start()) Next(kBenchRinging, "");
        else Late(60000, "student call");
        break;
      }
      case kBenchRinging: {
        CallWindow* window = GetCallWindow();
        QPushButton* accept = child_ui::ShownButtonWithText(window, "接受");
        if (!paints_.callWindowMs || !accept || !CallReady()) {
          Late(60000, "call window");
          break;
        }
        benchCallWindow_.push_back(paints_.callWindowMs - benchT0_);
        benchT0_ = MonotonicMs();
        accept->click();
        Next(kBenchAccepted, "");
        break;
      }
      case kBenchAccepted:
        if (!paints_.lessonWindowMs) {
          Late(60000, Lesson() ? "lesson window paint" : "lesson window");
          break;
        }
        benchLessonPaint_.push_back(paints_.lessonWindowMs - benchT0_);
        if (ClassOnlineWindow* lesson = Lesson()) lesson->EndLesson(true, false);
        student_->Stop();
        benchStudents_.push_back(std::move(student_));
        Next(kBenchClosing, "");
        break;
      case kBenchClosing:
        if (Lesson() || GetCallWindow()) {
          Clock()->Advance(1000);  // the windows close some seconds after their end
          Late(60000, "windows closing");
          break;
        }
        if (benchLessonPaint_.size() < static_cast<size_t>(benchRuns_)) {
          Next(kBenchCall, "");
          break;
        }
        Trace("bench call_window_ms" + Figures(benchCallWindow_));
        Trace("bench lesson_paint_ms" + Figures(benchLessonPaint_));
        Next(kLogout, "");
        break;
      default:
        break;
    }
  }

  // The per-call log file of the last call and its size (-1: no such file; the lesson's
  // end uploads the lesson logs and removes them).
  static bool CallLogWritten() {
    const QFileInfo log(QString::fromStdWString(CallManager::GetInstance()->GetCallLogPath()));
    return log.exists() && log.size() > 0;
  }
  static void TraceCallLog() {
    const QFileInfo log(QString::fromStdWString(CallManager::GetInstance()->GetCallLogPath()));
    Trace("call_log " + log.filePath().toStdString() + " bytes " +
          std::to_string(log.exists() ? log.size() : -1));
  }

  static int StonesOn(ClassOnlineGoBoardFormEx* board) {
    int stones = 0;
    for (int row = 0; row < board->boardSize(); ++row)
      for (int column = 0; column < board->boardSize(); ++column)
        if (board->GoStoneColourAt(column, row) >= 0) ++stones;
    return stones;
  }

  void Logout() {
    // A run that never got to the lesson's picture keeps its last screen.
    screenshot_.SaveOnce("last_screen");
    if (student_) student_->Stop();
    TraceCallLog();
    Trace(std::string("logout ") + (demo_sign_in::LogOutAndExit() ? "popup" : "window"));
    Next(kDone, "");
    timer_->stop();
  }

  std::string autoplay_;
  std::unique_ptr<student::DemoCallStudent> student_;
  QTimer* timer_ = nullptr;
  QElapsedTimer clock_;
  Stage stage_ = kSignIn;
  const student::GameScript go_ = student::GoGame();
  size_t teacherMoves_ = 0;
  bool startPressed_ = false;
  bool compared_ = false;
  bool callLogTraced_ = false;
  bool shownTraced_ = false;
  screen_picture::Screenshot screenshot_;
  size_t initialEntries_ = 0;  // the Go board's log before the first move
  int homepageStep_ = 0;
  bool appraisalSubmitted_ = false;
  int64_t pickedDemand_ = -1;
  int64_t secondDemand_ = -1;
  std::atomic<int> controlSent_{0};
  std::atomic<int> controlDone_{0};
  std::atomic<int> held_{0};
  bool ratingsWatched_ = false;
  int ratingAnswers_ = 0;
  int answersBefore_ = 0;
  int statsAnswers_ = 0;
  int statsBefore_ = 0;
  // The bench: its calls, the students of the calls done, the figures so far.
  int benchRuns_ = 0;
  double benchT0_ = 0;
  FirstPaints paints_;
  std::vector<std::unique_ptr<student::DemoCallStudent>> benchStudents_;
  std::vector<double> benchCallWindow_;
  std::vector<double> benchLessonPaint_;
};

}  // namespace

int main(int argc, char** argv) {
  static DemoRun run;
  if (!Env("KMV_DEMO_AUTOPLAY").empty()) {
    nbase::TimeTicks::SetClockForTesting(Clock());
    nim_comp::Ring::SetBackendFactoryForTesting([] { return std::make_unique<TracedSound>(); });
  }
  return child_program::Run(argc, argv, [] { run.Start(); }, [] { run.Stop(); });
}
