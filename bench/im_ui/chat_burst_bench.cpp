// What a burst of chat costs the UI thread, each case beside its floor in one run:
//
// "BatchIntoOpenChat/N": N received messages reach the open chat in one batch (a
// reconnect's backlog); the time until the list has them and is painted is the stall.
// Floor "BatchFloor": the 200 bubbles the list keeps, added alone.
// "EnlargePicture": a received 8192 x 8192 PNG opened in the picture viewer: stall_ms is
// the UI thread's time in the click, ready_ms the time until the picture shows, rss_mb
// the memory kept while the viewer is open. Floor "EnlargePictureFloor": a picture
// already at the size the viewer shows (1040 x 1040).
// "NewStudents": 1,000 first messages from 1,000 new students reach the chat page (a row
// each and the message); rss_mb the memory kept. Floor "NewStudentsFloor": the 1,000
// rows added to the session list alone.
//
// Each case runs three rounds (--benchmark_repetitions); times are the stall of a round.
// The screen's work area is 1920 x 1040.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/base_thread_manager.h"
#include "common/base_session_info.h"
#include "courseware/image_tools/image_view_form.h"
#include "courseware/image_tools/image_view_manager.h"
#include "im/bubble_info.h"
#include "im/emoji_catalogue.h"
#include "im/im_event_hub.h"
#include "im/ui/base_bubble_list_form.h"
#include "im/ui/im_ui_hooks.h"
#include "im/ui/message_main_form.h"
#include "im/ui/session_list_form.h"
#include "im/user_cache.h"
#include "ui/screen_work_area.h"
#include "ui/window_registry.h"

namespace {

constexpr int kListWidth = 480;
constexpr int kListHeight = 420;
constexpr int64_t kFirstTime = 1700000000000LL;
constexpr int kStudents = 1000;

double ResidentMb() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return double(resident) * 4.0 / 1024.0;
}

double SettledMb() {
  malloc_trim(0);
  return ResidentMb();
}

std::shared_ptr<BaseBubbleInfo> Record(const std::string& session, int n) {
  auto info = std::make_shared<RichTextBubbleInfo>();
  info->msgId = session + "-m" + std::to_string(n);
  info->msgTime = kFirstTime + int64_t(n) * 1000;
  info->side = kBubbleSidePeer;
  info->isLive = true;
  info->sessionId = session;
  info->senderId = session;
  info->sendState = kSendStateDone;
  info->SetText("第" + std::to_string(n) + "手下在天元[微笑]，请看右上角的定式");
  return info;
}

void Paint(QWidget& widget) {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  QCoreApplication::processEvents();
  widget.repaint();
}

double MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

void Batch(benchmark::State& state, int count) {
  std::vector<std::shared_ptr<BaseBubbleInfo>> batch;
  for (int n = 0; n < count; ++n) batch.push_back(Record("stu1", n));
  for (auto _ : state) {
    auto list = std::make_unique<P2PBubbleListForm>("stu1", kListWidth);
    list->resize(kListWidth, kListHeight);
    list->show();
    Paint(*list);
    const auto start = std::chrono::steady_clock::now();
    list->AddRecords(batch);
    Paint(*list);
    const double ms = MsSince(start);
    state.SetIterationTime(ms / 1000.0);
    state.counters["stall_ms"] = ms;
    state.counters["frames"] = list->frame_count();
    list.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

void BatchIntoOpenChat(benchmark::State& state) { Batch(state, int(state.range(0))); }
void BatchFloor(benchmark::State& state) { Batch(state, BaseBubbleListForm::kMaxBubbles); }

QString PictureFile(int side) {
  static QTemporaryDir dir;
  const QString path = dir.path() + "/picture_" + QString::number(side) + ".png";
  if (!QFileInfo::exists(path)) {
    // A photo-like ground would make a large file; a flat one is what a small file
    // declaring a large picture looks like (the received 8192 x 8192 PNG of 237 KB).
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(QColor(0x33, 0x66, 0x99));
    image.save(path, "PNG");
  }
  return path;
}

ImageViewForm* Viewer() {
  return dynamic_cast<ImageViewForm*>(
      WindowRegistry::GetInstance()->GetWindow(L"ImageViewForm", L"ImageViewForm"));
}

void Enlarge(benchmark::State& state, int side) {
  const std::wstring path = PictureFile(side).toStdWString();
  for (auto _ : state) {
    const double before = SettledMb();
    const auto start = std::chrono::steady_clock::now();
    ImageViewManager::GetInstance()->ShowImage(path, 1);
    const double stall = MsSince(start);
    ImageViewForm* viewer = Viewer();
    while (viewer && viewer->SourceImage().isNull()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (viewer) Paint(*viewer);
    const double ready = MsSince(start);
    state.SetIterationTime(stall / 1000.0);
    state.counters["stall_ms"] = stall;
    state.counters["ready_ms"] = ready;
    state.counters["rss_mb"] = SettledMb() - before;
    if (viewer) viewer->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

void EnlargePicture(benchmark::State& state) { Enlarge(state, 8192); }
void EnlargePictureFloor(benchmark::State& state) { Enlarge(state, 1040); }

BaseSessionInfo Student(int i) {
  BaseSessionInfo session;
  session.sessionId = "new" + std::to_string(i);
  session.type = kSessionTypeP2P;
  session.lastMsgTime = kFirstTime + i;
  return session;
}

void NewStudents(benchmark::State& state) {
  ImUiHooks& hooks = GetImUiHooks();
  hooks.selectSession = [](const std::string& id, int type) {
    BaseSessionInfo session;
    session.sessionId = id;
    session.type = type == kSessionTypeTeam ? kSessionTypeTeam : kSessionTypeP2P;
    ImEventHub::GetInstance()->NotifySelectSession(session);
  };
  for (auto _ : state) {
    auto page = std::make_unique<MessageMainForm>();
    page->show();
    page->Refresh();
    ImEventHub::GetInstance()->NotifySessionList({Student(-1)}, 0);
    Paint(*page);
    const double before = SettledMb();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kStudents; ++i) {
      const std::string id = "new" + std::to_string(i);
      ImEventHub::GetInstance()->NotifyAddMessages({Record(id, i)});
      ImEventHub::GetInstance()->NotifyShowMessage(id, kSessionTypeP2P, false);
    }
    Paint(*page);
    const double ms = MsSince(start);
    state.SetIterationTime(ms / 1000.0);
    state.counters["stall_ms"] = ms;
    state.counters["rss_mb"] = SettledMb() - before;
    state.counters["lists"] = page->findChildren<BaseBubbleListForm*>().size();
    page.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

void NewStudentsFloor(benchmark::State& state) {
  for (auto _ : state) {
    auto list = std::make_unique<SessionListForm>();
    list->show();
    Paint(*list);
    const double before = SettledMb();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kStudents; ++i) list->AddSession(Student(i));
    Paint(*list);
    const double ms = MsSince(start);
    state.SetIterationTime(ms / 1000.0);
    state.counters["stall_ms"] = ms;
    state.counters["rss_mb"] = SettledMb() - before;
    list.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

}  // namespace

BENCHMARK(BatchIntoOpenChat)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)
    ->UseManualTime()->Iterations(1);
BENCHMARK(BatchFloor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(EnlargePicture)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(EnlargePictureFloor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(NewStudents)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(NewStudentsFloor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QDir::setCurrent(QStringLiteral(KMV_BINARY_DIR));
  EmojiCatalogue::GetInstance()->Load();
  SetScreenAreaForTesting(QRect(0, 0, 1920, 1040));
  // Profiles stay unanswered: the bench reaches no service.
  UserCache::GetInstance()->SetRequesterForTest(
      [](const std::string&, const ApiParams&, const ApiResultCallback&) {});
  // The picture is decoded on the task threads, as in the program.
  BaseThreadManager::GetInstance().StartThreads();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  BaseThreadManager::GetInstance().StopThreads();
  return 0;
}
