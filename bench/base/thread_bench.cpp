// Cost of handing closures to a task thread: throughput of post-and-run, the round trip
// of one closure, and the delayed-task path (heap and clock) with closures already due.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>

#include "base/framework_qt_thread.h"
#include "base/message_loop.h"
#include "base/waitable_event.h"

namespace {

// Waits until every closure posted before it has run.
void Drain(const std::shared_ptr<nbase::MessageLoopProxy>& proxy) {
  WaitableEvent done(true, false);
  proxy->PostTask([&done] { done.Signal(); });
  done.Wait();
}

void BM_PostTaskAcrossThreads(benchmark::State& state) {
  nbase::FrameworkQThread thread("bench");
  thread.Start();
  auto proxy = thread.message_loop_proxy();
  std::atomic<int64_t> runs{0};
  for (auto _ : state) proxy->PostTask([&runs] { runs.fetch_add(1, std::memory_order_relaxed); });
  Drain(proxy);
  state.SetItemsProcessed(runs.load());
  thread.Stop();
}
BENCHMARK(BM_PostTaskAcrossThreads)->UseRealTime();

void BM_PostTaskRoundTrip(benchmark::State& state) {
  nbase::FrameworkQThread thread("bench");
  thread.Start();
  auto proxy = thread.message_loop_proxy();
  WaitableEvent done(false, false);
  for (auto _ : state) {
    proxy->PostTask([&done] { done.Signal(); });
    done.Wait();
  }
  state.SetItemsProcessed(state.iterations());
  thread.Stop();
}
BENCHMARK(BM_PostTaskRoundTrip)->UseRealTime();

void BM_PostDelayedTaskAlreadyDue(benchmark::State& state) {
  nbase::FrameworkQThread thread("bench");
  thread.Start();
  auto proxy = thread.message_loop_proxy();
  std::atomic<int64_t> runs{0};
  // A negative delay is due at once but still goes through the delayed heap.
  for (auto _ : state)
    proxy->PostDelayedTask([&runs] { runs.fetch_add(1, std::memory_order_relaxed); },
                           nbase::TimeDelta(-1000));
  WaitableEvent done(true, false);
  proxy->PostDelayedTask([&done] { done.Signal(); }, nbase::TimeDelta(-1000));
  done.Wait();
  state.SetItemsProcessed(runs.load());
  thread.Stop();
}
BENCHMARK(BM_PostDelayedTaskAlreadyDue)->UseRealTime();

void BM_DelayedTaskOnManualClock(benchmark::State& state) {
  nbase::ManualTickClock clock;
  nbase::TimeTicks::SetClockForTesting(&clock);
  {
    nbase::FrameworkQThread thread("bench");
    thread.Start();
    auto proxy = thread.message_loop_proxy();
    WaitableEvent done(false, false);
    // One delayed closure per round: queued into the heap, woken by the clock, run.
    for (auto _ : state) {
      proxy->PostDelayedTask([&done] { done.Signal(); }, nbase::TimeDelta(1000));
      clock.Advance(nbase::TimeDelta(1000));
      done.Wait();
    }
    state.SetItemsProcessed(state.iterations());
    thread.Stop();
  }
  nbase::TimeTicks::SetClockForTesting(nullptr);
}
BENCHMARK(BM_DelayedTaskOnManualClock)->UseRealTime();

void BM_LoopPostAndRunSameThread(benchmark::State& state) {
  nbase::MessageLoop loop;
  int64_t runs = 0;
  for (auto _ : state) {
    loop.PostTask([&runs] { ++runs; });
    loop.RunUntilIdle();
  }
  state.SetItemsProcessed(runs);
}
BENCHMARK(BM_LoopPostAndRunSameThread);

}  // namespace

BENCHMARK_MAIN();
