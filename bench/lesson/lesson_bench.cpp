// lesson_bench [moves] [--memory-only | --latency-only]
//
// Both parts run the teacher's lesson window (ClassOnlineWindow) over the local service
// double, with a simulated student on the lesson's data channel and the task threads on the
// replaceable clock; the teacher starts the lesson and the student confirms it.
// (a) From a student's move arriving on the data channel to the window's first paint of
//     it: the move enters the command manager as the peer's message on the UI thread, is
//     dispatched to the window, applied to its Go board, and the student's stone starts its
//     flight from the bowl; the time ends at the first paint of the board, one of its stones
//     or the flying stone. Moves alternate between placing stones (300 on the board) and
//     taking them back to the bowl, so both flights are timed. Each flight and the board's
//     still time are then run to their end before the next move. Median and 99th percentile
//     over the moves (1,000 by default), beside the floor: the same queued hand-over ending
//     in a bare QWidget::update and its paint. The time is also given in its stages (the
//     queued hand-over to the UI thread, the dispatch up to the end of the window's slot, the
//     rest up to the paint) and by kind of operation (placements, take-backs).
// (b) Resident memory over a three-hour lesson on the replaceable clock: 2,000 moves (the
//     teacher's through the window's board, the student's from the channel), 5,000 student
//     strokes drawn on the window's canvas, both sides' heartbeats every second, the
//     window's lesson clock and its heartbeats to the service, and the whiteboard files
//     written as in a lesson. The service double's lesson clock is pinned and moved with
//     the stepped clock, so that the heartbeats' corrections of the window's clock agree
//     with its ticks; the run fails unless the clock ticked once a stepped second and
//     reads the lesson's stepped length at the end.
//
// Run with QT_QPA_PLATFORM=offscreen (set when unset) or under xvfb-run. Figures go to
// standard output, one "name value unit" line each. Under
// `valgrind --tool=callgrind --collect-atstart=no` only part (a)'s way from each move to
// its paint is counted.

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPropertyAnimation>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/base_thread_manager.h"
#include "base/q_thread_manager.h"
#include "base/time.h"
#include "base/waitable_event.h"
#include "channel/channel_kind.h"
#include "channel/lesson_channel_holder.h"
#include "command/chess_command_manager.h"
#include "command/command_manager.h"
#include "command/lesson_command_store.h"
#include "common/global_setting.h"
#include "game/class_online_go_board_form_ex.h"
#include "game/game_resources.h"
#include "game/go_button.h"
#include "lesson/class_online_window.h"
#include "lesson/forms/board_log_rules.h"
#include "lesson/forms/class_online_extra_info_form_ex.h"
#include "lesson/forms/class_online_msg_box.h"
#include "lesson/forms/class_online_right_vediobar_form_ex.h"
#include "lesson/forms/go_auto_take_helper.h"
#include "log_upload/log_facade.h"
#include "testing/lesson/demo_lesson.h"
#include "testing/service/launcher/point_client.h"
#include "testing/service/launcher/service_launcher.h"
#include "testing/student/simulated_student.h"
#include "testing/student/student_wire.h"

namespace {

using Clock = std::chrono::steady_clock;

// Moves the service double's lesson clock by whole seconds (null: it follows real time).
std::function<bool(int seconds)> g_advanceServiceClock;

long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

// Notes the first paint of any watched widget or any of their children after Arm().
class PaintWatch : public QObject {
 public:
  explicit PaintWatch(std::vector<QWidget*> roots) : roots_(std::move(roots)) {
    qApp->installEventFilter(this);
  }
  ~PaintWatch() override { qApp->removeEventFilter(this); }
  void Arm() {
    painted_ = false;
    deliveredSeen_ = false;
    if (profiled_) CALLGRIND_TOGGLE_COLLECT;
    start_ = Clock::now();
  }
  bool Painted() const { return painted_; }
  // Under callgrind (--collect-atstart=no), only the moves' way to their paint is counted.
  void SetProfiled(bool profiled) { profiled_ = profiled; }
  // When the student's message reached the UI thread: the queued hand-over to the
  // application object that carries it.
  Clock::time_point Delivered() const { return delivered_; }
  Clock::time_point PaintedAt() const { return end_; }
  double ElapsedUs() const {
    return std::chrono::duration<double, std::micro>(end_ - start_).count();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!painted_ && !deliveredSeen_ && watched == qApp && event->type() == QEvent::MetaCall) {
      deliveredSeen_ = true;
      delivered_ = Clock::now();
    }
    if (!painted_ && event->type() == QEvent::Paint && watched->isWidgetType()) {
      for (QWidget* w = static_cast<QWidget*>(watched); w && !painted_; w = w->parentWidget()) {
        if (std::find(roots_.begin(), roots_.end(), w) == roots_.end()) continue;
        painted_ = true;
        end_ = Clock::now();
        if (profiled_) CALLGRIND_TOGGLE_COLLECT;
      }
    }
    return false;
  }

 private:
  std::vector<QWidget*> roots_;
  bool profiled_ = false;
  bool painted_ = true;
  bool deliveredSeen_ = true;
  Clock::time_point start_, end_, delivered_;
};

// Runs the UI thread's events until `done` holds, at most `seconds` of real time.
template <typename Done>
bool SpinUntil(Done done, int seconds = 10) {
  const auto limit = Clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (Clock::now() >= limit) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t at = std::min(values.size() - 1, static_cast<size_t>(p * (values.size() - 1) + 0.5));
  return values[at];
}

void Report(const char* name, const std::vector<double>& us) {
  std::printf("%s_median %.1f us\n%s_p99 %.1f us\n", name, Percentile(us, 0.5), name,
              Percentile(us, 0.99));
}

// Point i of the stones on a board, row by row.
constexpr int kStonesPerBoard = 300;

// Student operation i: white stones from the bowl onto the next free point, then the same
// stones back to the bowl, then again.
student::Move StudentOperation(int i) {
  const int round = i % (2 * kStonesPerBoard);
  const int point = round < kStonesPerBoard ? round : round - kStonesPerBoard;
  if (round < kStonesPerBoard) return student::Move{1, -1, -1, point % 19, point / 19};
  return student::Move{1, point % 19, point / 19, -1, -1};
}

bool FlushTaskThread(int id) {
  for (int i = 0; i < 2; ++i) {
    auto done = std::make_shared<WaitableEvent>(true, false);
    if (!PostTask(id, [id, done] { PostTask(id, [done] { done->Signal(); }); })) return false;
    if (!done->TimedWait(nbase::TimeDelta::FromSeconds(10))) return false;
  }
  return true;
}

// The lesson window over the service double with a simulated student, started.
class WindowLesson {
 public:
  explicit WindowLesson(nbase::ManualTickClock* clock) : clock_(clock) {}
  ~WindowLesson() {
    if (pupil_) pupil_->StopHeartbeats();
    if (wire_) wire_->Attach(nullptr);
    delete window_;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Says why on standard output when the lesson does not start.
  bool Open() {
    wire_ = std::make_unique<student::StudentWire>();
    student::SimulatedStudent::Options options;
    options.echoTeacher = true;
    pupil_ = std::make_unique<student::SimulatedStudent>(wire_.get(), options);
    wire_->Attach(pupil_.get());
    LessonChannelHolder::GetInstance()->CreateDataChannel(kDataChannelAgora, 1);
    CommandManager::GetInstance()->StartSendPump();

    window_ = new ClassOnlineWindow(kmvtest::kDemoGo, kmvtest::DemoLessonCall(kmvtest::kDemoGo));
    window_->InitWindow();
    window_->move(0, 0);
    window_->show();
    if (!SpinUntil([this] { return window_->server_time_ != 0; }, 30)) {
      std::printf("lesson: no server time from the service double\n");
      return false;
    }
    // The teacher presses start; the student confirms what the send pump brings it.
    window_->video_bar_->info_panel()->OnClickStartCourse();
    if (!SpinUntil([this] { return window_->pending_course_id_ != 0 || window_->course_id_ != 0; },
                   30)) {
      std::printf("lesson: the service did not start the lesson\n");
      return false;
    }
    for (int i = 0; i < 50 && window_->course_id_ == 0; ++i) Step(200);
    if (window_->course_id_ == 0) {
      std::printf("lesson: the student did not confirm the start\n");
      return false;
    }
    for (ClassOnlineMsgBox* box : window_->findChildren<ClassOnlineMsgBox*>()) box->hide();
    pupil_->StartHeartbeats(kThreadUiHelper);
    Step(1000);
    return true;
  }

  // Moves the replaceable clock (and the service's lesson clock with it, a second at a
  // time) and lets the task threads and the UI thread run what fell due.
  void Step(int ms) {
    clock_->Advance(nbase::TimeDelta::FromMilliseconds(ms));
    serviceLagMs_ += ms;
    if (serviceLagMs_ >= 1000 && g_advanceServiceClock &&
        g_advanceServiceClock(serviceLagMs_ / 1000))
      serviceLagMs_ %= 1000;
    FlushTaskThread(kThreadUiHelper);
    FlushTaskThread(kThreadMoreTaskHelper);
    FlushTaskThread(kThreadHeartbeat);
    QCoreApplication::processEvents();
  }

  // Runs the stone flights to their end and the board's still time after them.
  bool Settle() {
    for (QPropertyAnimation* flight :
         {window_->go_stu_play_anim_, window_->go_play_anim_, window_->go_move_anim_}) {
      if (flight && flight->state() == QAbstractAnimation::Running)
        flight->setCurrentTime(flight->duration());
    }
    ClassOnlineGoBoardFormEx* board = window_->go_board_form_;
    for (int i = 0; i < 10 && (board->studentStonePending || board->movieRunning); ++i)
      Step(static_cast<int>(ClassOnlineGoBoardFormEx::kMovieEndDelayUs / 1000));
    return !board->studentStonePending && !board->movieRunning;
  }

  ClassOnlineWindow* window() const { return window_; }
  student::SimulatedStudent* pupil() const { return pupil_.get(); }

 private:
  nbase::ManualTickClock* clock_;
  int serviceLagMs_ = 0;
  std::unique_ptr<student::StudentWire> wire_;
  std::unique_ptr<student::SimulatedStudent> pupil_;
  ClassOnlineWindow* window_ = nullptr;
};

bool MeasureLatency(nbase::ManualTickClock* clock, int moves) {
  std::vector<double> floor, lesson, toSlot, hop, dispatch, toPaint, placements, takeBacks;
  auto us = [](Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::micro>(to - from).count();
  };
  {
    QWidget bare;
    bare.setFixedSize(516, 518);
    bare.show();
    PaintWatch watch({&bare});
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    for (int i = 0; i < moves; ++i) {
      watch.Arm();
      QMetaObject::invokeMethod(qApp, [&bare] { bare.update(); }, Qt::QueuedConnection);
      if (!SpinUntil([&watch] { return watch.Painted(); }, 5)) {
        std::printf("floor: no paint after update %d\n", i);
        return false;
      }
      floor.push_back(watch.ElapsedUs());
    }
  }
  WindowLesson run(clock);
  if (!run.Open()) return false;
  ClassOnlineWindow* window = run.window();
  Clock::time_point dispatched;
  QObject::connect(CommandManager::GetInstance(), &CommandManager::OnNotifyStuMoveQiZi, window,
                   [&dispatched](ChessCmdInfo) { dispatched = Clock::now(); });
  PaintWatch watch({window->go_board_form_, window->go_stu_play_btn_});
  watch.SetProfiled(true);
  int refused = 0;
  for (int i = 0; i < moves; ++i) {
    const student::Move operation = StudentOperation(i);
    watch.Arm();
    const Clock::time_point sent = Clock::now();
    run.pupil()->PlayMove(operation);
    if (!SpinUntil([&watch] { return watch.Painted(); }, 5)) {
      std::printf("lesson: no paint after student operation %d\n", i);
      return false;
    }
    lesson.push_back(watch.ElapsedUs());
    (operation.toColumn >= 0 ? placements : takeBacks).push_back(watch.ElapsedUs());
    toSlot.push_back(us(sent, dispatched));
    hop.push_back(us(sent, watch.Delivered()));
    dispatch.push_back(us(watch.Delivered(), dispatched));
    toPaint.push_back(us(dispatched, watch.PaintedAt()));
    if (!run.Settle()) {
      std::printf("lesson: the flight of operation %d did not end\n", i);
      return false;
    }
    // A placement leaves a white stone on its point, a take-back an empty point.
    const bool placed = operation.toColumn >= 0;
    const int column = placed ? operation.toColumn : operation.fromColumn;
    const int row = placed ? operation.toRow : operation.fromRow;
    if (window->go_board_form_->GoStoneColourAt(column, row) != (placed ? 1 : -1)) ++refused;
  }
  Report("floor_update_to_paint", floor);
  Report("student_move_to_window_paint", lesson);
  Report("of_which_channel_to_window_slot", toSlot);
  Report("stage_queued_hop", hop);
  Report("stage_dispatch_to_window_slot_end", dispatch);
  Report("stage_slot_end_to_paint", toPaint);
  Report("placements_to_paint", placements);
  Report("take_backs_to_paint", takeBacks);
  std::printf("operations_refused_by_the_board %d\n", refused);
  std::printf("ratio_median %.2f x (goal at most 3 x)\n",
              Percentile(lesson, 0.5) / Percentile(floor, 0.5));
  return refused == 0;
}

bool MeasureMemory(nbase::ManualTickClock* clock) {
  CommandManager* teacher = CommandManager::GetInstance();
  WindowLesson run(clock);
  if (!run.Open()) return false;
  ClassOnlineWindow* window = run.window();
  // The lesson clock's ticks as the window shows them (one a second).
  int ticks = 0;
  QObject::connect(window, &ClassOnlineWindow::OnNotifyOnlineTime, window,
                   [&ticks](const QString&) { ++ticks; });
  const int startSeconds = window->lesson_seconds_;
  const uint32_t startMs = clock->MillisecondCounter();
  for (int i = 0; i < 60; ++i) run.Step(1000);  // one minute to settle
  const long before = ResidentKiB();
  const int seconds = 3 * 3600;
  int moves = 0, strokes = 0;
  for (int s = 0; s < seconds; ++s) {
    // 2,000 moves and 5,000 strokes spread over the three hours.
    if (moves < 2000 && s * 2000 / seconds >= moves) {
      if (moves > 0 && moves % kStonesPerBoard == 0) window->SlotClearBoardChess();
      const int point = moves % kStonesPerBoard;
      if (moves % 2 == 0) {
        window->go_board_form_->ApplyLocalOperation(0, game::GridPoint(-1, -1),
                                                    game::GridPoint(point % 19, point / 19),
                                                    true, true);
      } else {
        run.pupil()->PlayMove(student::Move{1, -1, -1, point % 19, point / 19});
      }
      ++moves;
    }
    while (strokes < 5000 && s * 5000 / seconds >= strokes) {
      run.pupil()->SendStroke({{0.1f, 0.1f}, {0.2f, 0.3f}, {0.4f, 0.5f}, {0.6f, 0.2f}});
      ++strokes;
    }
    QCoreApplication::processEvents();
    run.Settle();
    // Five send-pump periods of 180 ms make the second.
    for (int k = 0; k < 5; ++k) run.Step(200);
  }
  const long after = ResidentKiB();
  std::printf("three_hour_lesson_moves %d\nthree_hour_lesson_strokes %d\n", moves, strokes);
  // The settling minute, the three hours and the flights' still times, all stepped. A
  // step longer than a second runs a one-second task once, so the ticks may fall a little
  // behind; the heartbeats set the clock to the service's count, which the steps moved.
  const int stepped = static_cast<int>((clock->MillisecondCounter() - startMs) / 1000);
  std::printf("window_lesson_clock_ticks %d (stepped seconds %d)\n", ticks, stepped);
  std::printf("window_lesson_seconds %d (from %d at the start)\n", window->lesson_seconds_,
              startSeconds);
  const bool clockFollowed = ticks >= stepped * 99 / 100 && ticks <= stepped + 1 &&
                             std::abs(window->lesson_seconds_ - startSeconds - stepped) <= 2;
  if (!clockFollowed) std::printf("lesson: the window's clock did not follow the stepped clock\n");
  std::printf("rss_before %ld KiB\nrss_after %ld KiB\nrss_growth %.1f MiB\n", before, after,
              (after - before) / 1024.0);
  std::printf("teacher_lost %d student_lost %d\n", teacher->IsLost(kDisconnectSelf) ? 1 : 0,
              teacher->IsLost(kDisconnectPeer) ? 1 : 0);
  return clockFollowed;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir data;
  qputenv("XDG_DATA_HOME", data.path().toUtf8());
  QApplication app(argc, argv);

  int moves = 1000;
  bool latency = true, memory = true;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--memory-only") == 0) latency = false;
    else if (std::strcmp(argv[i], "--latency-only") == 0) memory = false;
    else moves = std::max(10, std::atoi(argv[i]));
  }

  static kmvtest::ServiceDoubleProcess service;
  std::string error;
  if (!service.Start(&error)) {
    std::fprintf(stderr, "the service double did not start: %s\n", error.c_str());
    return 1;
  }
  service.TrustInThisProcess();
  kmvtest::PointClientAtService(service, true);
  // The double's lesson clock stands still until the stepped clock moves it.
  if (service.Fetch("POST", "/__test/lesson?action=pin").status != 200) {
    std::fprintf(stderr, "the service double's lesson clock could not be pinned\n");
    return 1;
  }
  g_advanceServiceClock = [](int seconds) {
    return service
               .Fetch("POST", "/__test/lesson?action=advance&seconds=" + std::to_string(seconds))
               .status == 200;
  };
  kmvtest::RegisterLessonWindowMetaTypes();
  // The program's logs, as start-up sets them: the general log and the lesson log are
  // written as in a lesson.
  LogFacade::Instance().SetLogDir((data.path() + "/log/").toStdWString());
  game::InitGameResources();
  SetGlobalSettingValue(GetGlobalSetting(), "cmd_version", "14");

  nbase::ManualTickClock clock;
  nbase::TimeTicks::SetClockForTesting(&clock);
  const uint32_t startMs = clock.MillisecondCounter();
  CommandManagerServices services;
  services.userId = [] { return int64_t(4294967297LL); };
  services.nowMs = [&clock, startMs] {
    return 1700000000000LL + int64_t(clock.MillisecondCounter() - startMs);
  };
  InstallLessonCommandStore(services);
  InstallBoardLogRules();
  GoAutoTakeHelper::InstallBoardHooks();
  ChessCommandManager::InstallAsBoardLog();

  bool ok = true;
  auto part = [&](auto measure) {
    BaseThreadManager threads;
    threads.StartThreads();
    CommandManager::GetInstance()->Reset();
    ok = measure() && ok;
    CommandManager::GetInstance()->StopHeartbeatCheck();
    CommandManager::GetInstance()->StopTimers();
    threads.StopThreads();
    CommandManager::GetInstance()->Reset();
    ChessCommandManager::GetInstance()->ClearForTesting();
  };
  if (latency) part([&] { return MeasureLatency(&clock, moves); });
  if (memory) part([&] { return MeasureMemory(&clock); });
  UninstallLessonCommandStore();
  nbase::TimeTicks::SetClockForTesting(nullptr);
  return ok ? 0 : 1;
}
