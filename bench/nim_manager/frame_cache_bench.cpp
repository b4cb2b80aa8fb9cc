// The video frame cache against libyuv alone: 640 x 480 I420 frames in, 320 x 240 frames
// out. Each cache iteration stores a frame (as the SDK's video thread does) and reads it
// scaled (as a view's paint timer does); the read and store benchmarks time each half
// alone. A read repeats on the stored frame, which is stored again outside the timing
// whenever it has reached half its fresh time (VideoFrameCache::kStaleMs), so that no
// read finds it stale however long calibration and the measured loop take. The libyuv
// iterations make only the conversion calls a read needs. items_per_second is frames per
// second on one core; the ratio of the two is the cache's overhead. held_bytes is what
// the cache keeps for one stream.

#include <benchmark/benchmark.h>

#include <libyuv/convert_argb.h>
#include <libyuv/scale.h>

#include <cstdint>
#include <vector>

#include "nim/manager/video_frame_cache.h"

namespace {

constexpr int kW = 640, kH = 480;
constexpr int kOutW = 320, kOutH = 240;

std::vector<uint8_t> Frame() {
  std::vector<uint8_t> frame(kW * kH * 3 / 2);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = uint8_t(i * 31 / 7);
  return frame;
}

void LibyuvScale(benchmark::State& state, bool argb) {
  const std::vector<uint8_t> src = Frame();
  std::vector<uint8_t> scaled(kOutW * kOutH * 3 / 2);
  std::vector<uint8_t> out(kOutW * kOutH * 4);
  const uint8_t* s = src.data();
  uint8_t* d = scaled.data();
  for (auto _ : state) {
    libyuv::I420Scale(s, kW, s + kW * kH, kW / 2, s + kW * kH * 5 / 4, kW / 2, kW, kH, d, kOutW,
                      d + kOutW * kOutH, kOutW / 2, d + kOutW * kOutH * 5 / 4, kOutW / 2, kOutW,
                      kOutH, libyuv::kFilterBilinear);
    if (argb)
      libyuv::I420ToARGB(d, kOutW, d + kOutW * kOutH, kOutW / 2, d + kOutW * kOutH * 5 / 4,
                         kOutW / 2, out.data(), kOutW * 4, kOutW, kOutH);
    benchmark::DoNotOptimize(out.data());
    benchmark::DoNotOptimize(scaled.data());
  }
  state.SetItemsProcessed(state.iterations());
}

void CacheScale(benchmark::State& state, bool argb) {
  const std::vector<uint8_t> src = Frame();
  std::vector<uint8_t> out(kOutW * kOutH * 4);
  nim_comp::VideoFrameCache cache;
  for (auto _ : state) {
    cache.AddFrame(true, 0, reinterpret_cast<const char*>(src.data()), uint32_t(src.size()), kW,
                   kH, "", nim_comp::VideoFrameCache::kI420);
    int64_t stamp = 0;
    int w = kOutW, h = kOutH;
    if (!cache.GetScaledFrame("", stamp, out.data(), out.size(), w, h, false, argb))
      state.SkipWithError("no frame");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["held_bytes"] = double(cache.HeldBytes());
}

// A view reading the stored frame again and again: the read's cost alone.
void CacheRead(benchmark::State& state, bool argb) {
  const std::vector<uint8_t> src = Frame();
  std::vector<uint8_t> out(kOutW * kOutH * 4);
  nim_comp::VideoFrameCache cache;
  auto store = [&] {
    cache.AddFrame(true, 0, reinterpret_cast<const char*>(src.data()), uint32_t(src.size()), kW,
                   kH, "", nim_comp::VideoFrameCache::kI420);
    return nim_comp::MediaClockMs();
  };
  int64_t stored = store();
  for (auto _ : state) {
    if (nim_comp::MediaClockMs() - stored >= nim_comp::VideoFrameCache::kStaleMs / 2) {
      state.PauseTiming();
      stored = store();
      state.ResumeTiming();
    }
    int64_t stamp = 0;
    int w = kOutW, h = kOutH;
    if (!cache.GetScaledFrame("", stamp, out.data(), out.size(), w, h, false, argb))
      state.SkipWithError("no frame (stale)");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations());
}

// Storing alone: the one copy of a 640 x 480 frame.
void BM_CacheStore(benchmark::State& state) {
  const std::vector<uint8_t> src = Frame();
  nim_comp::VideoFrameCache cache;
  for (auto _ : state)
    cache.AddFrame(true, 0, reinterpret_cast<const char*>(src.data()), uint32_t(src.size()), kW,
                   kH, "", nim_comp::VideoFrameCache::kI420);
  state.SetItemsProcessed(state.iterations());
  state.counters["held_bytes"] = double(cache.HeldBytes());
}

void BM_LibyuvI420Scale(benchmark::State& state) { LibyuvScale(state, false); }
void BM_CacheReadI420(benchmark::State& state) { CacheRead(state, false); }
void BM_CacheReadArgb(benchmark::State& state) { CacheRead(state, true); }
void BM_CacheStoreAndReadI420(benchmark::State& state) { CacheScale(state, false); }
void BM_LibyuvI420ScaleToArgb(benchmark::State& state) { LibyuvScale(state, true); }
void BM_CacheStoreAndReadArgb(benchmark::State& state) { CacheScale(state, true); }

BENCHMARK(BM_LibyuvI420Scale);
BENCHMARK(BM_CacheReadI420);
BENCHMARK(BM_CacheStore);
BENCHMARK(BM_CacheStoreAndReadI420);
BENCHMARK(BM_LibyuvI420ScaleToArgb);
BENCHMARK(BM_CacheReadArgb);
BENCHMARK(BM_CacheStoreAndReadArgb);

}  // namespace

BENCHMARK_MAIN();
