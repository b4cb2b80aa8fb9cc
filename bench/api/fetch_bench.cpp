// Picture fetches against the service double on loopback: one fetch of a 16 MB picture,
// and 50 fetches of that one address made at the same time (a list of heads or a batch of
// bubbles naming one picture), which share one download. Each iteration starts with the
// picture not in the folder. downloads and bytes are per iteration, counted at the double.
//
//   kmv_fetch_bench [--benchmark_...]

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>

#include "api/file_fetcher.h"
#include "base/base_thread_manager.h"
#include "testing/service/launcher/point_client.h"
#include "testing/service/launcher/service_launcher.h"

namespace {

struct World {
  QTemporaryDir served;
  QTemporaryDir fetched;
  kmvtest::ServiceDoubleProcess service;
  qint64 pictureBytes = 0;
  bool ok = false;
};

World* world = nullptr;

// Noise does not compress: 2800 x 1950 pixels make a PNG of about 16 MB.
bool WriteNoisePng(const QString& path) {
  QImage picture(2800, 1950, QImage::Format_RGB888);
  std::mt19937 random(7);
  for (int y = 0; y < picture.height(); ++y) {
    uchar* line = picture.scanLine(y);
    for (int x = 0; x < picture.width() * 3; ++x) line[x] = uchar(random());
  }
  return picture.save(path, "PNG", 0);
}

void FetchAtOnce(benchmark::State& state) {
  if (!world || !world->ok) {
    state.SkipWithError("no service double");
    return;
  }
  const int callers = int(state.range(0));
  const std::string url = world->service.FileUrl("picture.png");
  const std::string folder = world->fetched.path().toStdString() + "/";
  const QString local = world->fetched.path() + "/picture.png";
  const size_t before = world->service.Requests("/files/picture.png").size();
  int64_t failed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    QFile::remove(local);
    state.ResumeTiming();
    std::mutex mutex;
    std::condition_variable done;
    int ended = 0;
    for (int i = 0; i < callers; ++i) {
      FileFetcher().FetchImage(
          url, folder,
          [&](std::string path) {
            std::lock_guard<std::mutex> lock(mutex);
            if (path.empty()) ++failed;
            ++ended;
            done.notify_all();
          },
          true, nullptr, "");
    }
    std::unique_lock<std::mutex> lock(mutex);
    done.wait(lock, [&] { return ended == callers; });
  }
  const double downloads =
      double(world->service.Requests("/files/picture.png").size() - before);
  state.counters["downloads"] = benchmark::Counter(downloads, benchmark::Counter::kAvgIterations);
  state.counters["bytes"] = benchmark::Counter(downloads * double(world->pictureBytes),
                                               benchmark::Counter::kAvgIterations);
  state.counters["failed"] = benchmark::Counter(double(failed));
}

BENCHMARK(FetchAtOnce)->Arg(1)->Arg(50)->ArgName("callers")->Unit(benchmark::kMillisecond)
    ->UseRealTime()->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  World w;
  world = &w;
  const QString picture = w.served.path() + "/picture.png";
  std::string error;
  w.ok = w.served.isValid() && w.fetched.isValid() && WriteNoisePng(picture) &&
         w.service.Start(&error, {"--files", w.served.path().toStdString(), "--quiet"});
  if (!w.ok) std::fprintf(stderr, "set-up failed: %s\n", error.c_str());
  w.pictureBytes = QFile(picture).size();
  w.service.TrustInThisProcess();
  kmvtest::PointClientAtService(w.service, false);
  BaseThreadManager::GetInstance().StartThreads();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  BaseThreadManager::GetInstance().StopThreads();
  world = nullptr;
  return 0;
}
