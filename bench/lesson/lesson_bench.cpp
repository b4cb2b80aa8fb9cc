// lesson_bench [moves] [--memory-only | --latency-only]
//
// (a) From a student's move arriving on the lesson's data channel to the teacher's Go board
//     repainted with it: the move enters the command manager as the peer's message on the
//     UI thread, is dispatched, applied to a shown lesson Go board, and the time ends at the
//     first paint of the board or one of its stones. Median and 99th percentile over the
//     moves (1,000 by default), beside the floor: the same queued hand-over ending in a
//     bare QWidget::update and its paint.
// (b) Resident memory over a three-hour lesson on the replaceable clock: 2,000 moves,
//     5,000 strokes and both sides' heartbeats every second through the command manager,
//     its board log and the board, with the whiteboard files written as in a lesson.
//
// Run with QT_QPA_PLATFORM=offscreen (set when unset) or under xvfb-run. Figures go to
// standard output, one "name value unit" line each.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/base_thread_manager.h"
#include "base/file_util.h"
#include "base/q_thread_manager.h"
#include "base/time.h"
#include "base/waitable_event.h"
#include "channel/channel_kind.h"
#include "channel/lesson_channel_holder.h"
#include "command/chess_command_manager.h"
#include "command/command_manager.h"
#include "common/app_data_folder.h"
#include "game/class_online_go_board_form_ex.h"
#include "game/game_resources.h"
#include "lesson/forms/board_log_rules.h"
#include "testing/student/simulated_student.h"
#include "testing/student/student_wire.h"

namespace {

using Clock = std::chrono::steady_clock;

long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

// Notes the first paint of a watched widget or any of its children after Arm().
class PaintWatch : public QObject {
 public:
  explicit PaintWatch(QWidget* root) : root_(root) { qApp->installEventFilter(this); }
  ~PaintWatch() override { qApp->removeEventFilter(this); }
  void Arm() {
    painted_ = false;
    start_ = Clock::now();
  }
  bool Painted() const { return painted_; }
  double ElapsedUs() const {
    return std::chrono::duration<double, std::micro>(end_ - start_).count();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!painted_ && event->type() == QEvent::Paint && watched->isWidgetType()) {
      for (QWidget* w = static_cast<QWidget*>(watched); w; w = w->parentWidget()) {
        if (w != root_) continue;
        painted_ = true;
        end_ = Clock::now();
        break;
      }
    }
    return false;
  }

 private:
  QWidget* root_;
  bool painted_ = true;
  Clock::time_point start_, end_;
};

bool WaitPainted(const PaintWatch& watch) {
  const auto limit = Clock::now() + std::chrono::seconds(5);
  while (!watch.Painted() && Clock::now() < limit)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return watch.Painted();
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

// Student move i of a long game on 19 lines: a white stone from the bowl on the next free
// point; a board holds kStonesPerBoard of them before the bench starts a fresh board.
constexpr int kStonesPerBoard = 300;
student::Move StudentMove(int i) {
  const int point = i % kStonesPerBoard;
  return student::Move{1, -1, -1, point % 19, point / 19};
}

bool FlushTaskThread(int id) {
  for (int i = 0; i < 2; ++i) {
    auto done = std::make_shared<WaitableEvent>(true, false);
    if (!PostTask(id, [id, done] { PostTask(id, [done] { done->Signal(); }); })) return false;
    if (!done->TimedWait(nbase::TimeDelta::FromSeconds(10))) return false;
  }
  return true;
}

struct Lesson {
  Lesson() {
    wire = std::make_unique<student::StudentWire>();
    student::SimulatedStudent::Options options;
    options.echoTeacher = true;
    pupil = std::make_unique<student::SimulatedStudent>(wire.get(), options);
    wire->Attach(pupil.get());
    LessonChannelHolder::GetInstance()->CreateDataChannel(kDataChannelAgora, 1);

    NewBoard();
    CommandManager::GetInstance()->SendCommand(40, {CommandArg::Int(2)});
    CommandManager::GetInstance()->OnSendPumpTick();
    QCoreApplication::processEvents();
  }
  ~Lesson() {
    pupil->StopHeartbeats();
    wire->Attach(nullptr);
  }
  // A fresh, shown board that takes the student's stones as the lesson window does.
  void NewBoard() {
    board = std::make_unique<ClassOnlineGoBoardFormEx>(
        19, QStringLiteral(":/go/images/class_online/go/go_board_bk.png"),
        QStringLiteral(":/go/images/class_online/go/circle.png"), Geometry());
    board->setFixedSize(516, 518);
    board->boardEnabled = true;
    board->show();
    QObject::connect(CommandManager::GetInstance(), &CommandManager::OnNotifyStuMoveQiZi,
                     board.get(), [this](ChessCmdInfo info) {
                       if (info.code != 51) return;
                       dispatched = Clock::now();
                       board->ApplyPeerOperation(info.param2, info.param3, info.param4,
                                                 info.param5, info.param6);
                       applied = Clock::now();
                     });
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  }
  static GoBoardGeometry Geometry() {
    GoBoardGeometry g;
    g.originX = g.originY = 19;
    return g;
  }
  std::unique_ptr<student::StudentWire> wire;
  std::unique_ptr<student::SimulatedStudent> pupil;
  std::unique_ptr<ClassOnlineGoBoardFormEx> board;
  // When the last student move reached the board's slot, and when the board had applied it.
  Clock::time_point dispatched, applied;
};

void MeasureLatency(int moves) {
  std::vector<double> floor, lesson, toSlot, apply;
  {
    QWidget bare;
    bare.setFixedSize(516, 518);
    bare.show();
    PaintWatch watch(&bare);
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    for (int i = 0; i < moves; ++i) {
      watch.Arm();
      QMetaObject::invokeMethod(qApp, [&bare] { bare.update(); }, Qt::QueuedConnection);
      if (!WaitPainted(watch)) {
        std::printf("floor: no paint after update %d\n", i);
        return;
      }
      floor.push_back(watch.ElapsedUs());
    }
  }
  Lesson run;
  for (int i = 0; i < moves; ++i) {
    if (i > 0 && i % kStonesPerBoard == 0) run.NewBoard();
    PaintWatch watch(run.board.get());
    watch.Arm();
    const Clock::time_point sent = Clock::now();
    run.pupil->PlayMove(StudentMove(i));
    if (!WaitPainted(watch)) {
      std::printf("lesson: no paint after student move %d\n", i);
      return;
    }
    lesson.push_back(watch.ElapsedUs());
    toSlot.push_back(std::chrono::duration<double, std::micro>(run.dispatched - sent).count());
    apply.push_back(std::chrono::duration<double, std::micro>(run.applied - run.dispatched).count());
  }
  Report("floor_update_to_paint", floor);
  Report("student_move_to_board_paint", lesson);
  Report("of_which_channel_to_board_slot", toSlot);
  Report("of_which_board_apply", apply);
  std::printf("ratio_median %.2f x\n", Percentile(lesson, 0.5) / Percentile(floor, 0.5));
}

void MeasureMemory() {
  nbase::ManualTickClock clock;
  nbase::TimeTicks::SetClockForTesting(&clock);
  BaseThreadManager::GetInstance().StartThreads();
  const uint32_t startMs = clock.MillisecondCounter();
  CommandManager* teacher = CommandManager::GetInstance();
  CommandManagerServices services;
  services.userId = [] { return int64_t(4294967297LL); };
  services.nowMs = [&clock, startMs] {
    return 1700000000000LL + int64_t(clock.MillisecondCounter() - startMs);
  };
  teacher->SetServices(services);
  CreateDirectoryRecursive(GetLessonTempFolder());
  {
    Lesson run;
    teacher->SetWBDataFiles(L"5000000001_1700000000000_tea.txt",
                            L"5000000001_1700000000000_stu.txt");
    teacher->SetRecordStartMs(1700000000000LL);
    teacher->StartWBFileWriter();
    teacher->StartSendPump();
    teacher->StartHeartbeatCheck();
    run.pupil->StartHeartbeats(kThreadUiHelper);
    for (int i = 0; i < 60; ++i) {  // one minute to settle
      clock.Advance(nbase::TimeDelta::FromMilliseconds(1000));
      FlushTaskThread(kThreadUiHelper);
      FlushTaskThread(kThreadApi);
      QCoreApplication::processEvents();
    }
    const long before = ResidentKiB();
    const int seconds = 3 * 3600;
    int moves = 0, strokes = 0;
    for (int s = 0; s < seconds; ++s) {
      // 2,000 moves and 5,000 strokes spread over the three hours.
      if (moves < 2000 && s * 2000 / seconds >= moves) {
        if (moves % kStonesPerBoard == 0) run.NewBoard();
        if (moves % 2 == 0) {
          student::Move own = StudentMove(moves);
          own.piece = 0;
          teacher->SendCommand(46, own.Args());
        } else {
          run.pupil->PlayMove(StudentMove(moves));
        }
        ++moves;
      }
      while (strokes < 5000 && s * 5000 / seconds >= strokes) {
        run.pupil->SendStroke({{0.1f, 0.1f}, {0.2f, 0.3f}, {0.4f, 0.5f}, {0.6f, 0.2f}});
        ++strokes;
      }
      // Five send-pump periods of 180 ms make the second.
      for (int k = 0; k < 5; ++k) {
        clock.Advance(nbase::TimeDelta::FromMilliseconds(200));
        FlushTaskThread(kThreadUiHelper);
      }
      FlushTaskThread(kThreadApi);
      QCoreApplication::processEvents();
    }
    const long after = ResidentKiB();
    std::printf("three_hour_lesson_moves %d\nthree_hour_lesson_strokes %d\n", moves, strokes);
    std::printf("rss_before %ld KiB\nrss_after %ld KiB\nrss_growth %.1f MiB\n", before, after,
                (after - before) / 1024.0);
    std::printf("teacher_lost %d student_lost %d\n", teacher->IsLost(kDisconnectSelf) ? 1 : 0,
                teacher->IsLost(kDisconnectPeer) ? 1 : 0);
    teacher->StopHeartbeatCheck();
    teacher->StopTimers();
  }
  teacher->Reset();
  BaseThreadManager::GetInstance().StopThreads();
  nbase::TimeTicks::SetClockForTesting(nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir data;
  qputenv("XDG_DATA_HOME", data.path().toUtf8());
  QApplication app(argc, argv);
  game::InitGameResources();
  InstallBoardLogRules();
  ChessCommandManager::InstallAsBoardLog();

  int moves = 1000;
  bool latency = true, memory = true;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--memory-only") == 0) latency = false;
    else if (std::strcmp(argv[i], "--latency-only") == 0) memory = false;
    else moves = std::max(10, std::atoi(argv[i]));
  }
  if (latency) {
    BaseThreadManager::GetInstance().StartThreads();
    MeasureLatency(moves);
    BaseThreadManager::GetInstance().StopThreads();
    CommandManager::GetInstance()->Reset();
    ChessCommandManager::GetInstance()->ClearForTesting();
  }
  if (memory) MeasureMemory();
  return 0;
}
