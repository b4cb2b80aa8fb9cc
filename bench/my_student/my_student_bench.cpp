// Search on the my-students page as the teacher types: each keystroke runs the page's
// search (the search button) over 1,000, 10,000 and 100,000 students (and 500 groups) and
// ends when the event loop has painted the result list (or had nothing to paint:
// `unpainted` counts those keystrokes). The floor filters the same names in a
// std::vector<QString>. The CPU column is the UI thread's processor time; the counters
// split a keystroke into the search with the tiles' rebinding (`search_ms`) and the event
// loop's layout and paint of the result list (`paint_ms`). "RepaintResults" repaints the
// tiles in sight of a search with nothing changed: what their paint alone costs.
#include <benchmark/benchmark.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QScrollArea>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>

#include <json/json.h>

#include <memory>
#include <string>
#include <vector>

#include "api/api_result.h"
#include "my_student/address_list_controller.h"
#include "my_student/address_list_entrance_form_ex.h"
#include "my_student/address_list_scroll_form_ex.h"
#include "my_student/my_student_shell_hooks.h"

namespace {

constexpr int kGroups = 500;

const char* const kFamily[] = {"王", "李", "张", "刘", "陈", "杨", "赵", "黄", "周", "吴"};
const char* const kGiven[] = {"小", "子", "一", "浩", "思", "雨", "梓", "宇", "欣", "俊"};
const char* const kLast[] = {"明", "轩", "诺", "然", "涵", "桐", "萱", "航", "怡", "杰"};

std::string NameOf(int i) {
  return std::string(kFamily[i % 10]) + kGiven[(i / 10) % 10] + kLast[(i / 100) % 10] +
         std::to_string(i / 1000);
}

// What the teacher types, one keystroke at a time.
const std::vector<QString>& Keystrokes() {
  static const std::vector<QString> keys = {
      QString::fromUtf8("王"), QString::fromUtf8("王小"), QString::fromUtf8("王小明"),
      QString::fromUtf8("王小明0")};
  return keys;
}

// The page over `students` students; one page at a time, made again for another count.
// It goes before the application does (a widget outliving it crashes the exit).
std::unique_ptr<AddressListEntranceFormEx> page;

AddressListEntranceFormEx* Page(int students) {
  static int loaded = -1;
  if (loaded == students) return page.get();
  page.reset();
  loaded = students;
  page.reset([students] {
    Json::Value root;
    root["code"] = 0;
    for (int i = 0; i < students; ++i) {
      Json::Value s;
      s["id"] = 100000 + i;
      s["name"] = NameOf(i);
      s["remarkName"] = i % 7 == 0 ? "备注" + std::to_string(i) : "";
      root["data"][i % 4 ? "unchargedParent" : "chargedParent"].append(s);
    }
    ApiResult result;
    ParseApiResult(Json::FastWriter().write(root), result);
    auto* created = new AddressListEntranceFormEx;
    created->show();
    AddressListModel::GetInstance()->OnMyStudents(0, result);
    std::list<TeamItemInfo> teams;
    for (int i = 0; i < kGroups; ++i)
      teams.push_back({L"班课群" + std::to_wstring(i), 10, "", std::to_string(i)});
    created->teamList()->AddTeamItems(teams);
    QApplication::processEvents();
    return created;
  }());
  return page.get();
}

// Counts the paints of the ground the result tiles lie on.
class PaintCounter : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
  int paints = 0;
};

void SearchAsTyped(benchmark::State& state) {
  AddressListEntranceFormEx* page = Page(static_cast<int>(state.range(0)));
  auto* box = page->findChild<QLineEdit*>("le_100");
  auto* button = page->findChild<QPushButton*>("btn_search_icon");
  PaintCounter counter;
  // The tiles' ground covers the list's viewport: its paint is the results' paint.
  page->searchList()->scrollArea()->widget()->installEventFilter(&counter);
  size_t found = 0;
  int unpainted = 0;
  qint64 searchNs = 0;
  qint64 paintNs = 0;
  QElapsedTimer clock;
  for (auto _ : state) {
    for (const QString& key : Keystrokes()) {
      const int before = counter.paints;
      box->setText(key);
      clock.start();
      button->click();
      searchNs += clock.nsecsElapsed();
      clock.start();
      // The keystroke is done once the event loop has laid out and painted the results, or
      // has nothing left to do: a result that shows what was shown needs no paint.
      for (int round = 0; round < 100 && counter.paints == before; ++round)
        if (!QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents)) break;
      if (counter.paints == before) ++unpainted;
      paintNs += clock.nsecsElapsed();
      found += page->searchList()->count();
    }
  }
  const double keystrokes = double(state.iterations() * Keystrokes().size());
  state.counters["search_ms"] = double(searchNs) / 1e6 / keystrokes;
  state.counters["paint_ms"] = double(paintNs) / 1e6 / keystrokes;
  state.counters["unpainted"] = unpainted;
  state.counters["per_keystroke"] = benchmark::Counter(
      static_cast<double>(state.iterations() * Keystrokes().size()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  benchmark::DoNotOptimize(found);
}

void RepaintResults(benchmark::State& state) {
  AddressListEntranceFormEx* page = Page(static_cast<int>(state.range(0)));
  page->findChild<QLineEdit*>("le_100")->setText(Keystrokes().front());
  page->findChild<QPushButton*>("btn_search_icon")->click();
  QApplication::processEvents();
  for (auto _ : state) page->searchList()->scrollArea()->widget()->repaint();
}

void FilterFloor(benchmark::State& state) {
  std::vector<QString> names;
  for (int i = 0; i < state.range(0); ++i) names.push_back(QString::fromStdString(NameOf(i)));
  size_t found = 0;
  for (auto _ : state) {
    for (const QString& key : Keystrokes()) {
      std::vector<QString> matches;
      for (const QString& name : names)
        if (name.contains(key)) matches.push_back(name);
      found += matches.size();
    }
  }
  state.counters["per_keystroke"] = benchmark::Counter(
      static_cast<double>(state.iterations() * Keystrokes().size()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  benchmark::DoNotOptimize(found);
}

BENCHMARK(SearchAsTyped)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50)
    ->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(RepaintResults)->Unit(benchmark::kMillisecond)->Arg(10000);
BENCHMARK(FilterFloor)->Unit(benchmark::kMillisecond)->Arg(1000)->Arg(10000)->Arg(100000);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  page.reset();
  return 0;
}
