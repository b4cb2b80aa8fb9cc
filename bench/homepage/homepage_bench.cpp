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
#include <QScrollArea>

#include <time.h>

#include <string>
#include <thread>
#include <vector>

#include "common/case_records.h"
#include "homepage/case_main_form.h"

namespace {

constexpr int kTiles = 200;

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
  static LabelGrid grid(&counter);
  double cpu = 0;
  for (auto _ : state) cpu += OneTick([] { emit grid.Tick(); }, &counter);
  state.counters["ui_cpu_ms_per_tick"] = cpu / static_cast<double>(state.iterations());
  state.counters["core_share_pct"] = cpu / static_cast<double>(state.iterations()) / 10.0;
}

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
