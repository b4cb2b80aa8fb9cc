// The chat page's bubble list as the teacher sees it, each case beside the same texts in
// a bare QListWidget of plain items (the floor):
//
// "OpenSession": a session whose history holds 10,000 messages is opened: the list is made
// and its first history page added and painted.
// "HistoryPages": 100 history pages loaded upward, each added above the others and painted.
// "AppendLive": a received message appended to a list of 1,000 bubbles and painted.
// "Memory": resident memory per text bubble over 1,000 bubbles (kb_per_bubble).
//
// Texts carry emoji, as chats do; times are a minute apart, so every fifth bubble gets a
// time line.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QScrollBar>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "im/bubble_info.h"
#include "im/emoji_catalogue.h"
#include "im/ui/base_bubble_list_form.h"

namespace {

constexpr int kHistory = 10000;
constexpr int kPage = BaseBubbleListForm::kHistoryPage;
constexpr int kListWidth = 480;
constexpr int kListHeight = 420;
constexpr int64_t kFirstTime = 1700000000000LL;

double ResidentKb() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return double(resident) * 4.0;
}

std::string Text(int n) {
  return "第" + std::to_string(n) + "手下在天元[微笑]，请看右上角的定式[大哭]好的，明白了";
}

// Message n of the session's history (0 the oldest), a minute after the one before.
RichTextBubbleInfo Record(int n, bool live = false) {
  RichTextBubbleInfo info;
  info.msgId = "m" + std::to_string(n);
  info.msgTime = kFirstTime + int64_t(n) * 60000;
  info.side = n % 3 == 0 ? kBubbleSideOwn : kBubbleSidePeer;
  info.isLive = live;
  info.sessionId = "stu1";
  info.senderId = info.side == kBubbleSideOwn ? "tea1s" : "stu1";
  info.sendState = kSendStateDone;
  info.SetText(Text(n));
  return info;
}

// The records of history page p counted from the newest (page 0 holds the latest kPage).
std::vector<RichTextBubbleInfo> HistoryPage(int p) {
  std::vector<RichTextBubbleInfo> page;
  const int last = kHistory - 1 - p * kPage;
  for (int n = last; n > last - kPage && n >= 0; --n) page.push_back(Record(n));
  return page;
}

void AddPage(BaseBubbleListForm& list, const std::vector<RichTextBubbleInfo>& page) {
  std::vector<const BaseBubbleInfo*> infos;
  infos.reserve(page.size());
  for (const RichTextBubbleInfo& info : page) infos.push_back(&info);
  list.AddBubbles(infos);
}

// Lays out what was added and paints the visible part now.
void Paint(QWidget& widget) {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  QCoreApplication::processEvents();
  widget.repaint();
}

void FloorPage(QListWidget& list, int p, bool top) {
  const int last = kHistory - 1 - p * kPage;
  QStringList texts;
  for (int n = last; n > last - kPage && n >= 0; --n) texts.prepend(QString::fromStdString(Text(n)));
  list.insertItems(top ? 0 : list.count(), texts);
}

void OpenSession(benchmark::State& state) {
  const std::vector<RichTextBubbleInfo> first = HistoryPage(0);
  for (auto _ : state) {
    auto list = std::make_unique<P2PBubbleListForm>("stu1", kListWidth);
    list->resize(kListWidth, kListHeight);
    list->show();
    AddPage(*list, first);
    Paint(*list);
    state.PauseTiming();
    list.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
}

void OpenSessionFloor(benchmark::State& state) {
  for (auto _ : state) {
    auto list = std::make_unique<QListWidget>();
    list->resize(kListWidth, kListHeight);
    list->show();
    FloorPage(*list, 0, false);
    Paint(*list);
    state.PauseTiming();
    list.reset();
    state.ResumeTiming();
  }
}

void HistoryPages(benchmark::State& state) {
  std::vector<std::vector<RichTextBubbleInfo>> pages;
  for (int p = 0; p < 101; ++p) pages.push_back(HistoryPage(p));
  for (auto _ : state) {
    state.PauseTiming();
    auto list = std::make_unique<P2PBubbleListForm>("stu1", kListWidth);
    list->resize(kListWidth, kListHeight);
    list->show();
    AddPage(*list, pages[0]);
    Paint(*list);
    state.ResumeTiming();
    for (int p = 1; p <= 100; ++p) {
      AddPage(*list, pages[p]);
      Paint(*list);
    }
    state.PauseTiming();
    list.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 100);
}

void HistoryPagesFloor(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto list = std::make_unique<QListWidget>();
    list->resize(kListWidth, kListHeight);
    list->show();
    FloorPage(*list, 0, false);
    Paint(*list);
    state.ResumeTiming();
    for (int p = 1; p <= 100; ++p) {
      FloorPage(*list, p, true);
      Paint(*list);
    }
    state.PauseTiming();
    list.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 100);
}

// A list of 1,000 bubbles shown at its bottom, as a chat is read.
std::unique_ptr<P2PBubbleListForm> ThousandBubbles() {
  auto list = std::make_unique<P2PBubbleListForm>("stu1", kListWidth);
  list->resize(kListWidth, kListHeight);
  list->show();
  for (int p = 1000 / kPage - 1; p >= 0; --p) AddPage(*list, HistoryPage(p));
  Paint(*list);
  return list;
}

void AppendLive(benchmark::State& state) {
  auto list = ThousandBubbles();
  int n = kHistory;
  for (auto _ : state) {
    list->AddBubble(Record(n++, true));
    Paint(*list);
  }
}

void AppendLiveFloor(benchmark::State& state) {
  QListWidget list;
  list.resize(kListWidth, kListHeight);
  list.show();
  for (int p = 1000 / kPage - 1; p >= 0; --p) FloorPage(list, p, false);
  Paint(list);
  int n = kHistory;
  for (auto _ : state) {
    list.addItem(QString::fromStdString(Text(n++)));
    list.scrollToBottom();
    Paint(list);
  }
}

void Memory(benchmark::State& state) {
  for (auto _ : state) {
    const double before = ResidentKb();
    auto list = ThousandBubbles();
    state.counters["kb_per_bubble"] = (ResidentKb() - before) / 1000.0;
    state.PauseTiming();
    list.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
}

void MemoryFloor(benchmark::State& state) {
  for (auto _ : state) {
    const double before = ResidentKb();
    QListWidget list;
    list.resize(kListWidth, kListHeight);
    list.show();
    for (int p = 1000 / kPage - 1; p >= 0; --p) FloorPage(list, p, false);
    Paint(list);
    state.counters["kb_per_bubble"] = (ResidentKb() - before) / 1000.0;
  }
}

}  // namespace

// Memory first: what later cases free stays with the allocator and would hide the growth.
BENCHMARK(Memory)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(MemoryFloor)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(OpenSession)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(OpenSessionFloor)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(HistoryPages)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(HistoryPagesFloor)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(AppendLive)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(AppendLiveFloor)->Unit(benchmark::kMillisecond)->Iterations(50);

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // The emoji catalogue and pictures stand beside the program, read from its folder as the
  // program reads them.
  QDir::setCurrent(QStringLiteral(KMV_BINARY_DIR));
  EmojiCatalogue::GetInstance()->Load();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
