/*
 * Runs real threads with message loops and checks how they start, accept work, stop, restart and
 * register themselves. Work enters through a loop's proxy, which may outlive the loop and then
 * refuses posts. Stopping queues a quit behind what is already there: earlier tasks still run,
 * later posts are refused, and Stop returns once the thread has ended. Events order the threads
 * instead of sleeps, with timeouts on many of the waits so that a broken build is more likely to
 * fail than to hang. Plain variables shared with a thread are read after it has ended; others are
 * atomic.
 */
#include "base/framework_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include <sys/resource.h>

#include <cerrno>

#include "base/framework_qt_thread.h"
#include "base/thread_manager.h"
#include "base/waitable_event.h"
#include "thread_test_support.h"

using nbase::FrameworkQThread;
using nbase::FrameworkThread;
using nbase::ManualTickClock;
using nbase::TimeDelta;
using nbase::TimeTicks;
using threadtest::Flush;
using threadtest::ReadThreadName;
using threadtest::Watchdog;

namespace {

// Records where its hooks ran.
class HookedThread : public FrameworkQThread {
 public:
  explicit HookedThread(const char* name) : FrameworkQThread(name) {}
  // The thread has to end while this class is still whole. Left to the base destructor, the
  // virtual Cleanup would no longer reach this override, and the members would already be gone.
  ~HookedThread() override { Stop(); }

  std::atomic<uint32_t> init_tid{0};
  std::atomic<bool> init_saw_loop{false};
  std::atomic<int> cleanups{0};

 protected:
  void Init() override {
    init_tid = nbase::Thread::CurrentId();
    init_saw_loop = nbase::MessageLoop::Current() != nullptr && GetTlsData() != nullptr;
  }
  void Cleanup() override { ++cleanups; }
};

// Signalled when the loop it watches is destroyed: that thread's run has ended.
struct LoopEndWatch : nbase::MessageLoop::DestructionObserver {
  WaitableEvent ended{true, false};
  // The watch outlives the loop: declare it before the thread.
  bool Watch(const std::shared_ptr<nbase::MessageLoopProxy>& proxy) {
    // The observer is added from a task so that this happens on the loop's own thread. A null
    // proxy or a refused post gives false, and then the event will not be signalled.
    return proxy && proxy->PostTask([this] { nbase::MessageLoop::Current()->AddDestructionObserver(this); });
  }
  void OnLoopDestroying() override { ended.Signal(); }
};

}  // namespace

// Start has to wait for Init: the values Init stores are read right after it without any further
// synchronisation.
TEST(FrameworkQThreadTest, StartReturnsAfterInitOnTheNewThread) {
  HookedThread thread("Heartbeat Task Thread");
  EXPECT_FALSE(thread.IsRunning());
  ASSERT_TRUE(thread.Start());
  EXPECT_TRUE(thread.IsRunning());
  EXPECT_NE(thread.init_tid.load(), 0u);
  EXPECT_NE(thread.init_tid.load(), nbase::Thread::CurrentId());
  EXPECT_TRUE(thread.init_saw_loop.load());
  EXPECT_EQ(thread.thread_id(), thread.init_tid.load());
  EXPECT_FALSE(thread.Start());  // already running: no second thread

  std::atomic<uint32_t> ran_on{0};
  std::atomic<FrameworkQThread*> current{nullptr};
  // Shared with the task so that the event is still alive while Signal finishes, even if the
  // waiter has already moved on.
  auto done = std::make_shared<WaitableEvent>(true, false);
  ASSERT_TRUE(thread.message_loop_proxy()->PostTask([&, done] {
    ran_on = nbase::Thread::CurrentId();
    current = FrameworkQThread::current();
    done->Signal();
  }));
  ASSERT_TRUE(done->TimedWait(TimeDelta::FromSeconds(10)));
  EXPECT_EQ(ran_on.load(), thread.init_tid.load());
  EXPECT_EQ(current.load(), &thread);
  // The kernel keeps 15 bytes of a name.
  EXPECT_EQ(ReadThreadName(thread.thread_id()), "Heartbeat Task ");
  EXPECT_EQ(FrameworkQThread::current(), nullptr);  // not on this thread

  thread.StopSoon();
  thread.StopSoon();  // one quit closure only
  thread.Stop();
  EXPECT_FALSE(thread.IsRunning());
  EXPECT_EQ(thread.thread_id(), 0u);
  EXPECT_EQ(thread.message_loop(), nullptr);
  EXPECT_EQ(thread.message_loop_proxy(), nullptr);
  // Two StopSoon calls and a Stop still end one run, so Cleanup ran once.
  EXPECT_EQ(thread.cleanups.load(), 1);

  // A stopped thread can be started again.
  ASSERT_TRUE(thread.Start());
  EXPECT_TRUE(Flush(thread.message_loop_proxy()));
  thread.Stop();
  EXPECT_EQ(thread.cleanups.load(), 2);
}

TEST(FrameworkQThreadTest, StopSoonQuitsARunStartedAfterAnEarlierRunEndedOnItsOwn) {
  FrameworkQThread thread("again");
  LoopEndWatch first_end, second_end;
  ASSERT_TRUE(thread.Start());
  ASSERT_TRUE(first_end.Watch(thread.message_loop_proxy()));
  thread.StopSoon();  // the loop ends; the owner starts again without Stop
  // Starting again is meaningful once the first loop is really gone; before that the thread would
  // still count as running.
  ASSERT_TRUE(first_end.ended.TimedWait(TimeDelta::FromSeconds(10)));
  EXPECT_EQ(thread.message_loop(), nullptr);
  ASSERT_TRUE(thread.Start());
  auto proxy = thread.message_loop_proxy();
  ASSERT_TRUE(second_end.Watch(proxy));
  // The first run was ended by StopSoon with no Stop after it, so state saying that a quit was
  // already requested must not carry over and swallow this one.
  thread.StopSoon();
  const bool ended = second_end.ended.TimedWait(TimeDelta::FromSeconds(10));
  if (!ended) proxy->PostTask([] { nbase::MessageLoop::Current()->Quit(); });  // no hang
  EXPECT_TRUE(ended);
  thread.Stop();
  EXPECT_FALSE(thread.IsRunning());
}

TEST(FrameworkQThreadTest, StopRunsQueuedTasksAndDestroysTasksNotYetDue) {
  ManualTickClock clock;
  // The clock is not advanced, so the task delayed by one second cannot fall due during the test.
  // The inner block ends the thread before the real clock is put back and this one is destroyed.
  TimeTicks::SetClockForTesting(&clock);
  {
    FrameworkQThread thread("stopper");
    ASSERT_TRUE(thread.Start());
    std::atomic<int> immediate{0}, delayed{0};
    auto proxy = thread.message_loop_proxy();
    auto gate = std::make_shared<WaitableEvent>(true, false);
    proxy->PostTask([gate] { gate->Wait(); });  // holds the queue until the stop is asked
    for (int i = 0; i < 10; ++i) proxy->PostTask([&immediate] { ++immediate; });
    proxy->PostDelayedTask([&delayed] { ++delayed; }, TimeDelta::FromSeconds(1));
    thread.StopSoon();  // queues the quit behind them
    gate->Signal();
    thread.Stop();
    EXPECT_EQ(immediate.load(), 10);
    EXPECT_EQ(delayed.load(), 0);
    // The proxy is still held here after its loop has ended, and it has to answer with a refusal.
    EXPECT_FALSE(proxy->PostTask([] {}));  // the loop is gone
    EXPECT_FALSE(proxy->RunsOnCurrentThread());
  }
  TimeTicks::SetClockForTesting(nullptr);
}

TEST(FrameworkQThreadTest, PostsAfterStopSoonAreRefusedAndNeverRun) {
  FrameworkQThread thread("closing");
  ASSERT_TRUE(thread.Start());
  auto proxy = thread.message_loop_proxy();
  WaitableEvent gate(true, false);
  std::string log;  // written on the thread, read once it has ended
  ASSERT_TRUE(proxy->PostTask([&gate] { gate.Wait(); }));  // holds the queue
  ASSERT_TRUE(proxy->PostTask([&log] { log += "before,"; }));
  // A negative delay is already due, so this task belongs to the work accepted before the stop and
  // must run.
  ASSERT_TRUE(proxy->PostDelayedTask([&log] { log += "due,"; }, TimeDelta(-1)));
  thread.StopSoon();
  // All five ways of posting are tried, since each has to observe the stop. The gate still holds
  // the queue, so the loop is certainly alive and the refusals come from the stop request alone.
  EXPECT_FALSE(proxy->PostTask([&log] { log += "after,"; }));
  EXPECT_FALSE(proxy->PostDelayedTask([&log] { log += "after-delayed,"; }, TimeDelta(-1)));
  EXPECT_FALSE(proxy->PostNonNestableTask([&log] { log += "after-nn,"; }));
  EXPECT_FALSE(proxy->PostNonNestableDelayedTask([&log] { log += "after-nnd,"; }, TimeDelta(-1)));
  EXPECT_FALSE(proxy->PostFinalTask([&log] { log += "second-final,"; }));
  gate.Signal();
  thread.Stop();
  // Reading the string without a lock is fine because Stop has waited for the thread that wrote
  // it.
  EXPECT_EQ(log, "before,due,");
}

// The stop is bounded: a closure that posts itself again, on any path, is refused once
// the stop was asked and the thread ends.
TEST(FrameworkQThreadTest, StopEndsAThreadWhoseClosureRepostsItself) {
  // The closure can come back by the loop's direct queue, by its delayed tasks with a zero delay,
  // or through the proxy. A check missing on one of them would keep the thread alive for ever.
  enum Path { kLoop, kLoopThroughTheHeap, kProxy };
  for (Path path : {kLoop, kLoopThroughTheHeap, kProxy}) {
    SCOPED_TRACE(path);
    FrameworkQThread thread("reposter");
    ASSERT_TRUE(thread.Start());
    auto proxy = thread.message_loop_proxy();
    std::atomic<bool> give_up{false};
    threadtest::StateCounter runs;
    std::atomic<int> refusals{0};
    std::function<void()> again = [&] {
      runs.Add();
      // Lets the watchdog break the chain, so that a failing test can still finish.
      if (give_up) return;
      nbase::MessageLoop* loop = nbase::MessageLoop::Current();
      const bool posted = path == kLoop               ? loop->PostTask(again)
                          : path == kLoopThroughTheHeap ? loop->PostDelayedTask(again, TimeDelta())
                                                        : proxy->PostTask(again);
      if (!posted) ++refusals;
    };
    ASSERT_TRUE(proxy->PostTask(again));
    // Makes sure the chain is in full swing before the stop is asked.
    ASSERT_TRUE(runs.WaitAtLeast(100));
    Watchdog watchdog([&] { give_up = true; });
    thread.Stop();
    EXPECT_FALSE(watchdog.Finished()) << "Stop did not return";
    // A run posts at most once and the chain is a single one, so the first refusal is also the
    // last.
    EXPECT_EQ(refusals.load(), 1);  // the chain ended at its first refused post
    EXPECT_FALSE(proxy->PostTask([] {}));
  }
}

TEST(FrameworkQThreadTest, DestroyingARunningThreadStopsIt) {
  std::atomic<int> runs{0};
  std::shared_ptr<nbase::MessageLoopProxy> proxy;
  {
    auto thread = std::make_unique<HookedThread>("doomed");
    ASSERT_TRUE(thread->Start());
    proxy = thread->message_loop_proxy();
    proxy->PostTask([&runs] { ++runs; });
  }
  // The task was accepted before destruction, so it ran before the thread ended.
  EXPECT_EQ(runs.load(), 1);
  EXPECT_FALSE(proxy->PostTask([&runs] { ++runs; }));
  FrameworkQThread never_started("idle");
  never_started.Stop();  // nothing to do
  never_started.StopSoon();
}

TEST(FrameworkQThreadTest, CustomLoopFactory) {
  struct Factory : nbase::CustomMessageLoopFactory {
    bool make;
    std::atomic<int> calls{0};
    explicit Factory(bool m) : make(m) {}
    nbase::MessageLoop* CreateLoop() override {
      ++calls;
      return make ? new nbase::MessageLoop : nullptr;
    }
  };
  FrameworkQThread thread("custom");
  EXPECT_FALSE(thread.StartWithLoopFactory(nullptr, nullptr));
  auto broken = std::make_shared<Factory>(false);
  // The loop is made when the thread starts, so a factory returning null has to surface as a
  // failed start, with the thread not left running.
  EXPECT_FALSE(thread.StartWithLoopFactory(broken, nullptr));  // a factory that makes nothing
  EXPECT_EQ(broken->calls.load(), 1);
  EXPECT_FALSE(thread.IsRunning());
  auto working = std::make_shared<Factory>(true);
  ASSERT_TRUE(thread.StartWithLoopFactory(working, nullptr));
  // The same thread object is usable after the failed attempts.
  EXPECT_EQ(thread.loop_kind(), nbase::kCustomMessageLoop);
  EXPECT_TRUE(Flush(thread.message_loop_proxy()));
  thread.Stop();
  // The window-message kind makes a default loop on this platform.
  ASSERT_TRUE(thread.StartWithLoop(nbase::kUIMessageLoop, nullptr));
  EXPECT_TRUE(Flush(thread.message_loop_proxy()));
}

TEST(FrameworkQThreadTest, RunOnCurrentThreadReturnsWhenItsLoopQuits) {
  // Tells when its loop exists.
  class Here : public FrameworkQThread {
   public:
    Here() : FrameworkQThread("here") {}
    ~Here() override { Stop(); }
    WaitableEvent initialized{true, false};

   protected:
    void Init() override { initialized.Signal(); }
  } thread;
  // The loop runs on a separate thread because the call blocks until the loop quits, and because
  // that leaves the test's own thread without loop or thread data.
  std::thread runner([&] {
    nbase::MessageLoop* seen = nullptr;
    // The runner is stuck inside its loop, so another thread has to wait for Init and post the
    // task that ends it.
    std::thread poster([&] {
      ASSERT_TRUE(thread.initialized.TimedWait(TimeDelta::FromSeconds(10)));
      thread.message_loop_proxy()->PostTask([&] {
        seen = nbase::MessageLoop::Current();
        EXPECT_EQ(FrameworkQThread::current(), &thread);
        // The pointer refers to a local of the runner, which stays valid because the loop runs
        // inside that function.
        FrameworkQThread::SetCustomTlsData(&seen);
        EXPECT_EQ(FrameworkQThread::GetCustomTlsData(), &seen);
        thread.StopSoon();
      });
    });
    pthread_setname_np(pthread_self(), "runner");
    thread.RunOnCurrentThreadWithLoop(nbase::kDefaultMessageLoop, nullptr);
    // The poster uses variables of this scope by reference, so it must end before they go away.
    poster.join();
    // The borrowed thread must still carry its own name and not "here", and the checks below show
    // that its loop and thread data are cleared too.
    EXPECT_EQ(ReadThreadName(nbase::Thread::CurrentId()), "runner");
    EXPECT_NE(seen, nullptr);
    EXPECT_EQ(nbase::MessageLoop::Current(), nullptr);
    EXPECT_EQ(FrameworkQThread::GetTlsData(), nullptr);
  });
  runner.join();
}

TEST(FrameworkThreadTest, RegistryPostsByIdAndToTheCurrentLoop) {
  // Nothing is registered yet and this thread has no loop, so each call has to report failure.
  EXPECT_FALSE(nbase::ThreadManager::PostDelayedTask(3, [] { ADD_FAILURE(); }, TimeDelta(1)));
  EXPECT_FALSE(nbase::ThreadManager::UnregisterThread());
  EXPECT_FALSE(nbase::ThreadManager::RegisterThread(7));  // not a framework thread
  EXPECT_FALSE(nbase::ThreadManager::PostTask([] {}));    // no loop on this thread

  class Registered : public FrameworkThread {
   public:
    explicit Registered(int id) : FrameworkThread("plain"), id_(id) {}
    ~Registered() override { Stop(); }
    std::atomic<bool> registered{false};

   protected:
    // Registration applies to the calling thread, so it belongs in Init and its undoing in
    // Cleanup, both of which run on the thread itself.
    void Init() override { registered = nbase::ThreadManager::RegisterThread(id_); }
    void Cleanup() override { nbase::ThreadManager::UnregisterThread(); }

   private:
    int id_;
  };
  Registered thread(7);
  ASSERT_TRUE(thread.Start());
  EXPECT_TRUE(thread.registered.load());
  EXPECT_EQ(nbase::ThreadManager::GetThread(7), &thread);
  // The answer depends on who asks: 0 from this unregistered thread, but 7 from the task below
  // that runs on the registered one.
  EXPECT_EQ(nbase::ThreadManager::QueryThreadId(&thread), 0);  // caller not registered

  auto done = std::make_shared<WaitableEvent>(true, false);
  // The query starts at a value that neither outcome gives, so a task that did not run is noticed.
  std::atomic<int> query{-2}, self_posts{0};
  ASSERT_TRUE(nbase::ThreadManager::PostTask(7, [&, done] {
    query = nbase::ThreadManager::QueryThreadId(&thread);
    EXPECT_EQ(nbase::ThreadManager::CurrentThread(), &thread);
    // Without an id the task goes to the loop of the calling thread, here thread 7. The innermost
    // post signals the event, so the wait ends after the whole chain has run.
    EXPECT_TRUE(nbase::ThreadManager::PostTask([&, done] {
      ++self_posts;
      EXPECT_TRUE(nbase::ThreadManager::PostNonNestableTask([done] { done->Signal(); }));
    }));
  }));
  ASSERT_TRUE(done->TimedWait(TimeDelta::FromSeconds(10)));
  EXPECT_EQ(query.load(), 7);
  EXPECT_EQ(self_posts.load(), 1);
  thread.Stop();
  // Cleanup has unregistered the thread by the time Stop returns, so the id no longer leads to it
  // and posts to it fail.
  EXPECT_EQ(nbase::ThreadManager::GetThread(7), nullptr);
  EXPECT_FALSE(nbase::ThreadManager::PostTask(7, [] {}));
}

TEST(ThreadTest, IdIsKnownWhenCreateReturnsAndClearedByClose) {
  class Probe : public nbase::Thread {
   public:
    ~Probe() override { Close(); }
    // Holds Run open, so the id is read while the thread is certainly alive.
    WaitableEvent release{true, false};
    std::atomic<uint32_t> ran_as{0};

   protected:
    void Run() override {
      ran_as = CurrentId();
      release.Wait();
    }
  } probe;
  EXPECT_EQ(probe.thread_id(), 0u);
  ASSERT_TRUE(probe.Create());
  const uint32_t id = probe.thread_id();
  EXPECT_NE(id, 0u);
  EXPECT_NE(id, nbase::Thread::CurrentId());
  // Must come before Close, which waits for Run to return and would otherwise block for good.
  probe.release.Signal();
  probe.Close();
  EXPECT_EQ(probe.ran_as.load(), id);
  EXPECT_EQ(probe.thread_id(), 0u);
}

TEST(ThreadTest, NamesAreCutToFifteenBytesOnACharacterBoundary) {
  std::atomic<uint32_t> tid{0};
  WaitableEvent named(true, false), release(true, false);
  // Stays alive until its name has been read twice, since a thread that has ended has no name to
  // look up.
  std::thread t([&] {
    tid = nbase::Thread::CurrentId();
    named.Wait();
    release.Signal();
  });
  while (tid.load() == 0) std::this_thread::yield();
  // "WebSocket 任务" is 16 bytes; the cut must not split the last character.
  nbase::Thread::SetThreadName(tid, "WebSocket \xe4\xbb\xbb\xe5\x8a\xa1");
  // Ten bytes of ASCII and two characters of three bytes each make 16. Cutting at 15 would leave
  // two bytes of the last character, so it is dropped whole and 13 bytes remain.
  EXPECT_EQ(ReadThreadName(tid), "WebSocket \xe4\xbb\xbb");
  nbase::Thread::SetThreadName(tid, "short");
  EXPECT_EQ(ReadThreadName(tid), "short");
  named.Signal();
  release.Wait();
  t.join();
}

TEST(ThreadTest, PriorityBecomesTheThreadsNiceValue) {
  class Probe : public nbase::Thread {
   public:
    ~Probe() override { Close(); }
    // Outside the range of nice values, so a Run that did not happen cannot look like a result.
    std::atomic<int> nice{-100};

   protected:
    void Run() override {
      errno = 0;
      // Linux keeps a nice value for each thread, so passing the thread's own id reads that thread
      // and not the process as a whole.
      nice = getpriority(PRIO_PROCESS, static_cast<id_t>(CurrentId()));
    }
  };
  const int base = getpriority(PRIO_PROCESS, 0);
  struct Case {
    int priority;
    // 0 leaves the inherited value alone, 1 gives nice 10 and 2 gives 5. The 7 ends up at 5 as
    // well.
    int nice;
  } cases[] = {{0, base}, {1, 10}, {2, 5}, {7, 5}};
  for (const Case& c : cases) {
    // Started at nice 7, for example, the test skips the cases expecting 5 and still checks 10.
    if (c.nice < base) continue;  // lowering only: raising needs privileges
    Probe probe;
    probe.set_thread_priority(c.priority);
    ASSERT_TRUE(probe.Create());
    // Waits for Run to finish, so the value read next is final.
    probe.Close();
    EXPECT_EQ(probe.nice.load(), c.nice) << c.priority;
  }
}
