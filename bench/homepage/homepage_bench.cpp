// The homepage from its refresh to its last card painted with the service double's
// replies (the double runs as its own process on loopback): the whole refresh, and the
// time from the last reply to the paint that shows it.
//
// The demand page with 200 tiles counting down: the UI thread's processor time for one
// one-second tick (the ticker's signal comes from another thread, as the page's task
// thread sends it, and the tick ends once the event loop has painted), beside 200 plain
// QLabels in the same scroll area updated by the same kind of signal (the floor). The
// share of one core is the time per tick over the tick's second.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QElapsedTimer>
#include <QScrollArea>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "base/base_thread_manager.h"
#include "common/case_records.h"
#include "common/meta_types.h"
#include "homepage/case_main_form.h"
#include "homepage/homepage_manager.h"
#include "homepage/main_homepage_form_ex.h"
#include "testing/service/launcher/point_client.h"
#include "testing/service/launcher/service_launcher.h"

namespace {

constexpr int kTiles = 200;
constexpr long long kDemoTeacher = 4294967297LL;

double ThreadCpuMs() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Counts paints anywhere under a window.
class PaintCounter : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
  int paints = 0;
};

// Sends the tick from a thread of its own, then runs the UI loop until what it queued
// has run and the window has painted; returns the UI thread's processor milliseconds.
template <typename Emit>
double OneTick(const Emit& emitTick, PaintCounter* counter) {
  const int before = counter->paints;
  std::thread ticker(emitTick);
  ticker.join();
  const double start = ThreadCpuMs();
  QCoreApplication::sendPostedEvents();
  for (int round = 0; round < 50 && counter->paints == before; ++round)
    QApplication::processEvents();
  return ThreadCpuMs() - start;
}

CaseMainForm* DemandPage(PaintCounter* counter) {
  static CaseMainForm* page = [counter] {
    auto* created = new CaseMainForm;
    created->resize(809, 626);
    StudentCaseInfoMap demands;
    for (int i = 0; i < kTiles; ++i) {
      StudentCaseInfo info;
      info.id = 1000 + i;
      info.parentName = L"家长" + std::to_wstring(i);
      info.parentProvince = L"浙江";
      info.subject = L"围棋";
      info.comment = L"希望老师耐心一些，孩子刚开始学";
      info.age = "6";
      info.priceMin = "100";
      info.priceMax = "200";
      info.remainSeconds = 3600 * 5 + 37 * i;  // hours to go: the ticks never end one
      info.remainPicks = 3;
      info.isNew = i % 5 == 0;
      demands.emplace(info.id, info);
    }
    created->AppendDemands(demands);
    created->show();
    created->installEventFilter(counter);
    for (QWidget* child : created->findChildren<QWidget*>()) child->installEventFilter(counter);
    QApplication::processEvents();
    return created;
  }();
  return page;
}

void DemandPageTick(benchmark::State& state) {
  static PaintCounter counter;
  CaseMainForm* page = DemandPage(&counter);
  double cpu = 0;
  for (auto _ : state) cpu += OneTick([page] { emit page->SignalUpdateTime(); }, &counter);
  state.counters["ui_cpu_ms_per_tick"] = cpu / static_cast<double>(state.iterations());
  state.counters["core_share_pct"] = cpu / static_cast<double>(state.iterations()) / 10.0;
}

// The floor: the same number of labels in a scroll area of the page's size, each
// updated by its own queued call per tick.
class LabelGrid : public QObject {
  Q_OBJECT
 public:
  explicit LabelGrid(PaintCounter* counter) {
    window_.resize(809, 626);
    auto* scroll = new QScrollArea(&window_);
    scroll->resize(809, 626);
    scroll->setWidgetResizable(true);
    auto* contents = new QWidget;
    auto* grid = new QGridLayout(contents);
    for (int i = 0; i < kTiles; ++i) {
      auto* label = new QLabel(QString::number(3600 + i), contents);
      label->setFixedSize(180, 40);
      grid->addWidget(label, i / 4, i % 4);
      seconds_.push_back(3600 * 5 + 37 * i);
      connect(this, &LabelGrid::Tick, label, [this, label, i] {
        --seconds_[i];
        label->setText(QString::asprintf("%02d:%02d", seconds_[i] / 3600, seconds_[i] / 60 % 60));
        label->update();
      });
    }
    scroll->setWidget(contents);
    window_.show();
    for (QWidget* child : window_.findChildren<QWidget*>()) child->installEventFilter(counter);
    QApplication::processEvents();
  }

 signals:
  void Tick();

 private:
  QWidget window_;
  std::vector<int> seconds_;
};

void LabelFloorTick(benchmark::State& state) {
  static PaintCounter counter;
  // Kept to the end: widgets must not outlive the application object.
  static LabelGrid* grid = new LabelGrid(&counter);
  double cpu = 0;
  for (auto _ : state) cpu += OneTick([] { emit grid->Tick(); }, &counter);
  state.counters["ui_cpu_ms_per_tick"] = cpu / static_cast<double>(state.iterations());
  state.counters["core_share_pct"] = cpu / static_cast<double>(state.iterations()) / 10.0;
}

// The moment the last paint anywhere in the program began.
class PaintClock : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) lastPaintMs = clock.nsecsElapsed() / 1e6;
    return false;
  }
  QElapsedTimer clock;
  double lastPaintMs = -1;
};

void HomepageRefresh(benchmark::State& state) {
  static kmvtest::ServiceDoubleProcess* service = [] {
    auto* started = new kmvtest::ServiceDoubleProcess;
    std::string error;
    if (!started->Start(&error)) {
      fprintf(stderr, "service double: %s\n", error.c_str());
      std::abort();
    }
    started->TrustInThisProcess();
    kmvtest::PointClientAtService(*started, true);
    RegisterMetaTypes();
    BaseThreadManager::GetInstance().StartThreads();
    return started;
  }();
  (void)service;
  HomepageManager* manager = HomepageManager::GetInstance();
  manager->teacherId = kDemoTeacher;
  MainHomepageFormEx page;
  page.resize(809, 626);
  page.show();
  PaintClock paints;
  paints.clock.start();
  qApp->installEventFilter(&paints);
  // The replies a refresh waits for: the detail, the success cases, and the ratings'
  // statistics and first page (asked once the detail has come).
  int replies = 0;
  double lastReplyMs = 0;
  double lastReplyCpuMs = 0;
  auto replied = [&] {
    ++replies;
    lastReplyMs = paints.clock.nsecsElapsed() / 1e6;
    lastReplyCpuMs = ThreadCpuMs();
  };
  QObject::connect(manager, &HomepageManager::SignalGetTeacherDetailInfoResult, &page, replied);
  QObject::connect(manager, &HomepageManager::SignalGetAllSuccessCases, &page, replied);
  QObject::connect(manager, &HomepageManager::SignalGetAppraiseListResult, &page, replied);
  QObject::connect(manager, &HomepageManager::SignalGetAppraiseList, &page, replied);

  std::vector<double> whole;
  std::vector<double> afterReply;
  double afterReplyCpu = 0;
  int warmUp = 1;
  for (auto _ : state) {
    replies = 0;
    const double start = paints.clock.nsecsElapsed() / 1e6;
    page.Refresh();
    QElapsedTimer bound;
    bound.start();
    while (replies < 4 && bound.elapsed() < 30000)
      QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (replies < 4) {
      state.SkipWithError("the homepage's replies did not all come");
      break;
    }
    // Painted once a pass of the event loop after the last reply paints nothing more: what
    // the replies changed has reached the screen.
    for (int passes = 0; passes < 100; ++passes) {
      const double paintBefore = paints.lastPaintMs;
      QApplication::processEvents();
      if (paints.lastPaintMs == paintBefore) break;
    }
    const double painted = paints.clock.nsecsElapsed() / 1e6;
    const double paintedCpu = ThreadCpuMs();
    if (warmUp-- > 0) continue;
    afterReplyCpu += paintedCpu - lastReplyCpuMs;
    whole.push_back(painted - start);
    afterReply.push_back(painted - lastReplyMs);
  }
  qApp->removeEventFilter(&paints);
  if (whole.empty()) return;
  double sumWhole = 0;
  double sumAfter = 0;
  double maxAfter = 0;
  for (size_t i = 0; i < whole.size(); ++i) {
    sumWhole += whole[i];
    sumAfter += afterReply[i];
    maxAfter = std::max(maxAfter, afterReply[i]);
  }
  state.counters["refresh_to_painted_ms"] = sumWhole / whole.size();
  state.counters["last_reply_to_paint_ms"] = sumAfter / afterReply.size();
  state.counters["last_reply_to_paint_max_ms"] = maxAfter;
  // The UI thread's own processor time in that span: the rest is waiting for a core.
  state.counters["last_reply_to_paint_ui_cpu_ms"] = afterReplyCpu / afterReply.size();
}

BENCHMARK(HomepageRefresh)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(21);
BENCHMARK(DemandPageTick)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(LabelFloorTick)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}

#include "homepage_bench.moc"
