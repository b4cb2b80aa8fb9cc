/*
 * Exercises the six task threads through posting by id: immediate, delayed and repeated closures,
 * the order of start and stop, and the registry that maps ids to threads. The fixture starts the
 * threads on a manual clock, so delayed work falls due only when a test advances the clock and
 * flushes the thread. Closures carry shared trackers whose destruction is counted, which shows
 * that refused or abandoned work is freed as well as not run. Tests that stop the threads
 * themselves rely on a second stop in TearDown being harmless.
 */
#include "base/base_thread_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "base/message_loop.h"
#include "base/thread_manager.h"
#include "base/waitable_event.h"
#include "thread_test_support.h"

using nbase::ManualTickClock;
using nbase::TimeDelta;
using nbase::TimeTicks;
using threadtest::ReadThreadName;
using threadtest::Tracker;
using threadtest::Watchdog;

namespace {

// The six task threads on a manual clock, stopped at the end of each test.
class TaskThreadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock is installed before the threads start and removed after they have stopped, so no
    // task thread runs while the time source is swapped or outlives the clock_ member.
    TimeTicks::SetClockForTesting(&clock_);
    manager().StartThreads();
  }
  void TearDown() override {
    manager().StopThreads();
    TimeTicks::SetClockForTesting(nullptr);
  }
  static BaseThreadManager& manager() { return BaseThreadManager::GetInstance(); }

  // Returns once thread `id` has been through a delayed-work step after this call.
  static bool Flush(int id) { return threadtest::Flush(QThreadManager::GetMessageLoopProxy(id)); }
  // Moves the clock and lets thread `id` run what fell due.
  void AdvanceAndFlush(int id, TimeDelta delta) {
    // The clock moves first, so the flush covers work that has just fallen due. A failed ASSERT
    // leaves only this helper; the calling test goes on.
    clock_.Advance(delta);
    ASSERT_TRUE(Flush(id));
  }

  ManualTickClock clock_;
};

}  // namespace

TEST_F(TaskThreadsTest, SixNamedThreadsTakeClosuresRightAfterStart) {
  // Linux keeps at most 15 bytes of a thread's name, so these are the cut forms; the full names
  // are compared through ThreadName below.
  const char* kNames[] = {"Api Task Thread",  "Heartbeat Task ",  "Http Task Thread",
                          "UiHelper Task T",  "More Task Helpe",  "WebSocket Task "};
  std::vector<uint32_t> tids;
  for (int id = 0; id < kTaskThreadCount; ++id) {
    // Shared with the closure so that the event outlives Signal, even when the waiting test wakes
    // and ends its iteration before Signal has returned.
    auto done = std::make_shared<WaitableEvent>(true, false);
    std::atomic<uint32_t> tid{0};
    std::atomic<int> managed_id{-2};
    ASSERT_TRUE(PostTask(id, [&, done] {
      tid = nbase::Thread::CurrentId();
      managed_id = nbase::FrameworkQThread::GetManagedThreadId();
      done->Signal();
    })) << id;
    ASSERT_TRUE(done->TimedWait(TimeDelta::FromSeconds(10)));
    EXPECT_EQ(tid.load(), manager().thread(id)->thread_id());
    EXPECT_EQ(managed_id.load(), id);
    EXPECT_EQ(ReadThreadName(tid.load()), std::string(kNames[id]).substr(0, 15));
    EXPECT_EQ(manager().thread(id)->thread_name(), BaseThreadManager::ThreadName(id));
    EXPECT_EQ(QThreadManager::GetThread(id), manager().thread(id));
    tids.push_back(tid);
  }
  for (size_t i = 1; i < tids.size(); ++i) EXPECT_NE(tids[i], tids[i - 1]);
  EXPECT_NE(tids[0], nbase::Thread::CurrentId());
  EXPECT_FALSE(QThreadManager::IsManagedThread());  // the UI thread has no id
  EXPECT_EQ(QThreadManager::CurrentThread(), nullptr);
}

TEST_F(TaskThreadsTest, ThreadsStartInIdOrderEachRegisteredBeforeTheNext) {
  // SetUp has already started the threads; stopping them gives the watcher an empty registry to
  // begin from.
  manager().StopThreads();
  // A watcher samples the registry while the threads start: every state it sees must be
  // ids 0..k registered and nothing above.
  std::atomic<bool> done{false}, out_of_order{false};
  threadtest::StateCounter samples;
  std::thread watcher([&] {
    while (!done.load()) {
      // Highest id first: once an id is seen registered, every lower id must be too,
      // since registrations only grow while the threads start.
      bool higher_registered = false;
      for (int id = kTaskThreadCount - 1; id >= 0; --id) {
        const bool registered = QThreadManager::GetThread(id) != nullptr;
        // For example, seeing id 3 registered and then id 2 missing in the same pass sets the
        // flag. Scanning upwards could raise it wrongly, as an id may register just after it was
        // looked at.
        if (higher_registered && !registered) out_of_order = true;
        higher_registered = higher_registered || registered;
      }
      // Counted after a whole pass, so waiting for one sample guarantees a complete scan before
      // the threads start.
      samples.Add();
    }
  });
  // Sampling before the threads start, however late the watcher was scheduled.
  EXPECT_TRUE(samples.WaitAtLeast(1));
  manager().StartThreads();
  // Set only once StartThreads has returned, so the watcher samples during the entire start.
  done = true;
  watcher.join();
  EXPECT_FALSE(out_of_order.load());
  for (int id = 0; id < kTaskThreadCount; ++id) EXPECT_NE(QThreadManager::GetThread(id), nullptr);
}

TEST_F(TaskThreadsTest, UnknownIdsRefuseEveryPost) {
  nbase::WeakCallbackFlag owner;
  // Valid ids run from 0 to 5: the list holds the neighbour on each side and one far above. An
  // accepted post would run its closure and fail the test.
  for (int id : {-1, 6, 100}) {
    EXPECT_FALSE(PostTask(id, [] { ADD_FAILURE(); }));
    EXPECT_FALSE(PostDelayedTask(id, [] { ADD_FAILURE(); }, 0));
    EXPECT_FALSE(PostRepeatedTask(id, owner.ToWeakCallback(std::function<void()>([] {
                                    ADD_FAILURE();
                                  })),
                                  1000));
    EXPECT_EQ(QThreadManager::GetMessageLoopProxy(id), nullptr);
  }
}

TEST_F(TaskThreadsTest, DelayedTaskWaitsForItsDueTime) {
  std::atomic<int> runs{0};
  // The plain number is in microseconds, so 2000000 is two seconds. At 1999 ms the task is not
  // due; one more millisecond makes it exactly due.
  ASSERT_TRUE(PostDelayedTask(kThreadUiHelper, [&runs] { ++runs; }, 2000000));
  AdvanceAndFlush(kThreadUiHelper, TimeDelta::FromMilliseconds(1999));
  EXPECT_EQ(runs.load(), 0);
  AdvanceAndFlush(kThreadUiHelper, TimeDelta::FromMilliseconds(1));
  EXPECT_EQ(runs.load(), 1);
}

TEST_F(TaskThreadsTest, RepeatCountsRunThatManyTimes) {
  struct Case {
    int count;
    int expected_runs;
  } cases[] = {{1, 1}, {3, 3}, {-1, 8}};
  // Eight periods are played for each count. Counts 1 and 3 run out on the way, while -1 repeats
  // without limit and so runs in all eight.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    nbase::WeakCallbackFlag owner;
    std::atomic<int> runs{0};
    ASSERT_TRUE(QThreadManager::PostRepeatedTask(
        kThreadApi, owner.ToWeakCallback(std::function<void()>([&runs] { ++runs; })),
        TimeDelta::FromSeconds(1), c.count));
    AdvanceAndFlush(kThreadApi, TimeDelta::FromMilliseconds(999));
    EXPECT_EQ(runs.load(), 0);  // the first run comes one period after the call
    // The clock has already moved 999 ms, so these steps land at 1.999 s, 2.999 s and so on up to
    // 8.999 s, each giving an unlimited task one run.
    for (int i = 0; i < 8; ++i) AdvanceAndFlush(kThreadApi, TimeDelta::FromSeconds(1));
    EXPECT_EQ(runs.load(), c.expected_runs);
    // This matters for the unlimited case, which would otherwise run on in the two periods that
    // follow; the counted ones have already ended.
    owner.Cancel();
    for (int i = 0; i < 2; ++i) AdvanceAndFlush(kThreadApi, TimeDelta::FromSeconds(1));
    EXPECT_EQ(runs.load(), c.expected_runs);
  }
  nbase::WeakCallbackFlag owner;
  auto cb = owner.ToWeakCallback(std::function<void()>([] { ADD_FAILURE(); }));
  // The owner is still alive, so these refusals come from the count alone: zero is no repetition,
  // and -1 is the one negative count accepted.
  EXPECT_FALSE(QThreadManager::PostRepeatedTask(kThreadApi, cb, 1000, 0));
  EXPECT_FALSE(QThreadManager::PostRepeatedTask(kThreadApi, cb, 1000, -2));
}

TEST_F(TaskThreadsTest, RepeatedTaskStopsWhenItsOwnerGoes) {
  // Destroyed between two runs: the next run is skipped and nothing is posted again.
  auto owner = std::make_unique<nbase::WeakCallbackFlag>();
  std::atomic<int> runs{0};
  // A bare lambda's weak closure converts to the posted closure type.
  ASSERT_TRUE(PostRepeatedTask(kThreadHeartbeat, owner->ToWeakCallback([&runs] { ++runs; }),
                               TimeDelta::FromSeconds(15)));
  AdvanceAndFlush(kThreadHeartbeat, TimeDelta::FromSeconds(15));
  AdvanceAndFlush(kThreadHeartbeat, TimeDelta::FromSeconds(15));
  EXPECT_EQ(runs.load(), 2);
  // Both earlier runs have been flushed, so the flag is destroyed on this thread while no run is
  // in progress.
  owner.reset();
  for (int i = 0; i < 3; ++i) AdvanceAndFlush(kThreadHeartbeat, TimeDelta::FromSeconds(15));
  EXPECT_EQ(runs.load(), 2);
}

TEST_F(TaskThreadsTest, RepeatedTaskThatDestroysItsOwnerIsNotPostedAgain) {
  struct Owner : nbase::SupportWeakCallback {
    explicit Owner(std::atomic<int>* runs) : runs_(runs) {}
    std::atomic<int>* runs_;
  };
  std::atomic<int> runs{0}, destroyed{0};
  auto* owner = new Owner(&runs);
  auto tracker = std::make_shared<Tracker>(&destroyed);
  ASSERT_TRUE(PostRepeatedTask(kThreadUiHelper,
                               owner->ToWeakCallback(std::function<void()>([owner, tracker] {
                                 // The counter belongs to the test, not to the owner, so it can
                                 // still be read after the second run deletes the owner. The
                                 // closure touches nothing of the owner after that.
                                 if (++*owner->runs_ == 2) delete owner;
                               })),
                               TimeDelta::FromSeconds(1)));
  // Drops the test's own reference, leaving the posted closure as the sole holder. The destroyed
  // count can then reach 1 only when the last copy of that closure is gone.
  tracker.reset();
  for (int i = 0; i < 5; ++i) AdvanceAndFlush(kThreadUiHelper, TimeDelta::FromSeconds(1));
  EXPECT_EQ(runs.load(), 2);
  EXPECT_EQ(destroyed.load(), 1);  // the chain ended: no closure holds it any more
}

TEST_F(TaskThreadsTest, StopRunsDueTasksDestroysTheRestInIdOrder) {
  // On each thread's loop destruction, note which neighbours still take posts.
  struct Observer : nbase::MessageLoop::DestructionObserver {
    int id = 0;
    std::mutex* mutex = nullptr;
    std::vector<std::string>* log = nullptr;
    void OnLoopDestroying() override {
      std::string entry = std::to_string(id) + ":";
      // Each probe posts to a neighbour while this loop is being destroyed. Threads stop in
      // ascending id order, so the lower neighbour must refuse and the higher one must still
      // accept.
      if (id > 0) entry += PostTask(id - 1, [] {}) ? "prev-open," : "prev-closed,";
      if (id < kTaskThreadCount - 1) entry += PostTask(id + 1, [] {}) ? "next-open" : "next-closed";
      // The observers run on six different threads but append to one log.
      std::lock_guard<std::mutex> guard(*mutex);
      log->push_back(entry);
    }
  };
  std::mutex mutex;
  std::vector<std::string> log;
  Observer observers[kTaskThreadCount];
  std::atomic<int> due_runs{0}, undue_runs{0}, destroyed{0};
  for (int id = 0; id < kTaskThreadCount; ++id) {
    observers[id].id = id;
    observers[id].mutex = &mutex;
    observers[id].log = &log;
    auto done = std::make_shared<WaitableEvent>(true, false);
    // The observer is added from a closure because MessageLoop::Current() gives the loop of the
    // thread that calls it.
    ASSERT_TRUE(PostTask(id, [&observers, id, done] {
      nbase::MessageLoop::Current()->AddDestructionObserver(&observers[id]);
      done->Signal();
    }));
    ASSERT_TRUE(done->TimedWait(TimeDelta::FromSeconds(10)));
    // One tracker is shared by the due and the undue closure of a thread, so it is counted as
    // destroyed only after both have been released.
    auto tracker = std::make_shared<Tracker>(&destroyed);
    ASSERT_TRUE(PostTask(id, [&due_runs, tracker] { ++due_runs; }));
    ASSERT_TRUE(PostDelayedTask(id, [&undue_runs, tracker] { ++undue_runs; },
                                TimeDelta::FromSeconds(60)));
  }
  // The clock is never advanced here, so the 60-second tasks cannot fall due and must be destroyed
  // without running.
  manager().StopThreads();
  EXPECT_EQ(due_runs.load(), kTaskThreadCount);
  EXPECT_EQ(undue_runs.load(), 0);
  EXPECT_EQ(destroyed.load(), kTaskThreadCount);
  ASSERT_EQ(log.size(), size_t(kTaskThreadCount));
  // The position in the log shows the order of stopping, and the number in the entry shows the
  // thread. Id 0 has no lower neighbour and id 5 no higher one, so their entries hold one probe
  // each.
  EXPECT_EQ(log[0], "0:next-open");
  for (int id = 1; id < kTaskThreadCount - 1; ++id)
    EXPECT_EQ(log[id], std::to_string(id) + ":prev-closed,next-open");
  EXPECT_EQ(log[5], "5:prev-closed,");
  for (int id = 0; id < kTaskThreadCount; ++id) {
    EXPECT_FALSE(PostTask(id, [] { ADD_FAILURE(); }));
    EXPECT_EQ(manager().thread(id), nullptr);
  }
  EXPECT_FALSE(manager().Cleanup());  // the UI thread is registered nowhere
  EXPECT_EQ(manager().Stop(), 0);  // nothing left to stop
}

TEST_F(TaskThreadsTest, PostsRacingStopAreRunDestroyedOrRefused) {
  std::atomic<int> accepted{0}, refused{0}, destroyed{0};
  std::thread poster([&] {
    for (int i = 0; i < 2000; ++i) {
      auto tracker = std::make_shared<Tracker>(&destroyed);
      // Odd rounds post an immediate task and even rounds one delayed by 1000 microseconds, 1000
      // of each. With the clock standing still, accepted delayed tasks can only be destroyed by
      // the stop.
      const bool ok = i % 2 ? PostTask(kThreadMoreTaskHelper, [tracker] {})
                            : PostDelayedTask(kThreadWebSocket, [tracker] {}, 1000);
      (ok ? accepted : refused)++;
    }
  });
  manager().StopThreads();
  poster.join();
  // Read after both the stop and the join, when no closure can be pending or still being built.
  // Whether a post was run, abandoned or refused, its tracker must be gone.
  EXPECT_EQ(destroyed.load(), 2000);
  EXPECT_EQ(accepted.load() + refused.load(), 2000);
}

TEST_F(TaskThreadsTest, AThreadWhoseStopWasAskedRefusesPostsById) {
  auto gate = std::make_shared<WaitableEvent>(true, false);
  std::atomic<int> runs{0};
  ASSERT_TRUE(PostTask(kThreadHttp, [gate] { gate->Wait(); }));  // holds the queue
  ASSERT_TRUE(PostTask(kThreadHttp, [&runs] { ++runs; }));
  // The stop is asked while the first closure blocks the thread, so the second is certain to be
  // still queued at that moment.
  manager().thread(kThreadHttp)->StopSoon();
  EXPECT_NE(QThreadManager::GetThread(kThreadHttp), nullptr);  // still registered
  EXPECT_FALSE(PostTask(kThreadHttp, [&runs] { runs += 100; }));
  EXPECT_FALSE(PostDelayedTask(kThreadHttp, [&runs] { runs += 100; }, 0));
  nbase::WeakCallbackFlag owner;
  EXPECT_FALSE(PostRepeatedTask(kThreadHttp, owner.ToWeakCallback([&runs] { runs += 100; }), 1));
  // The gate has to open before Stop, which waits for the thread; the other way round the two
  // would wait for each other.
  gate->Signal();
  manager().thread(kThreadHttp)->Stop();
  // The closure queued before the stop was asked still runs and adds 1. Any post accepted wrongly
  // would add 100.
  EXPECT_EQ(runs.load(), 1);
  EXPECT_TRUE(PostTask(kThreadWebSocket, [] {}));  // the others take posts as before
}

// The exit cannot hang: closures that post themselves again, and a producer that posts
// as fast as it can, are refused once their thread's stop was asked.
TEST_F(TaskThreadsTest, StopThreadsEndsDespiteReRepostingClosuresAndProducers) {
  std::atomic<bool> give_up{false};
  std::atomic<int> refusals{0};
  // Sized up front because every closure refers to its own slot by index when it posts itself
  // again; the elements must not move while the threads use them.
  std::vector<std::function<void()>> again(kTaskThreadCount);
  for (int id = 0; id < kTaskThreadCount; ++id) {
    again[id] = [&, id] {
      if (give_up) return;
      // The refused post is what ends a chain. Leaving through give_up is not counted, so the
      // expected six refusals also show that the chains ended without the watchdog.
      if (!PostTask(id, again[id])) ++refusals;
    };
    ASSERT_TRUE(PostTask(id, again[id]));
  }
  threadtest::StateCounter produced;
  std::thread producer([&] {
    while (!give_up && PostTask(kThreadHttp, [] {})) produced.Add();
  });
  // Waits until the flood is really under way, so that the stop meets a busy producer.
  ASSERT_TRUE(produced.WaitAtLeast(1000));
  // Turns a hang into a failed expectation: when it fires, the closures and the producer give up
  // and StopThreads can return.
  Watchdog watchdog([&] { give_up = true; });
  manager().StopThreads();
  const bool hung = watchdog.Finished();
  producer.join();
  EXPECT_FALSE(hung) << "StopThreads did not return";
  EXPECT_EQ(refusals.load(), kTaskThreadCount);  // each chain ended at a refused post
  for (int id = 0; id < kTaskThreadCount; ++id) EXPECT_FALSE(PostTask(id, [] {}));
}

TEST_F(TaskThreadsTest, RegistrationIsCountedAndIdsAreNotShared) {
  class Intruder : public nbase::FrameworkQThread {
   public:
    Intruder() : FrameworkQThread("intruder") {}
    // Stops the thread while the derived object is still whole, before the base destructor runs.
    ~Intruder() override { Stop(); }
  } intruder;
  ASSERT_TRUE(intruder.Start());
  auto done = std::make_shared<WaitableEvent>(true, false);
  std::vector<bool> results;
  // Registration applies to the calling thread, so the calls are made on the intruder's own
  // thread. The test reads the results only after the event is signalled.
  intruder.message_loop_proxy()->PostTask([&, done] {
    results.push_back(QThreadManager::RegisterThread(kThreadUiHelper));  // taken
    results.push_back(QThreadManager::RegisterThread(-1));
    results.push_back(QThreadManager::RegisterThread(9));
    results.push_back(QThreadManager::RegisterThread(9));  // counted twice
    results.push_back(QThreadManager::RegisterThread(10));  // a second id is refused
    // Id 9 was registered twice, so this takes the count from two to one and the thread is still
    // found under 9. The next call removes the last registration, and a third has nothing to
    // remove.
    results.push_back(QThreadManager::UnregisterThread());
    results.push_back(QThreadManager::GetThread(9) == &intruder);  // one registration left
    results.push_back(QThreadManager::QueryThreadId(&intruder) == 9);
    results.push_back(QThreadManager::UnregisterThread());
    results.push_back(QThreadManager::GetThread(9) == nullptr);
    results.push_back(QThreadManager::UnregisterThread());  // nothing left
    done->Signal();
  });
  ASSERT_TRUE(done->TimedWait(TimeDelta::FromSeconds(10)));
  EXPECT_EQ(results, (std::vector<bool>{false, false, true, true, false, true, true, true, true,
                                         true, false}));
  EXPECT_EQ(QThreadManager::GetThread(kThreadUiHelper), manager().thread(kThreadUiHelper));
  EXPECT_FALSE(QThreadManager::RegisterThread(2));  // the UI thread is no framework thread
}

TEST_F(TaskThreadsTest, ATaskThreadMayPostToItself) {
  auto done = std::make_shared<WaitableEvent>(true, false);
  std::string order;
  ASSERT_TRUE(PostTask(kThreadUiHelper, [&order, done] {
    // The inner closure is queued behind the one that is running, so "first," is appended before
    // it even though the post comes earlier in the code.
    PostTask(kThreadUiHelper, [&order, done] {
      order += "second";
      done->Signal();
    });
    order += "first,";
  }));
  ASSERT_TRUE(done->TimedWait(TimeDelta::FromSeconds(10)));
  EXPECT_EQ(order, "first,second");
}
