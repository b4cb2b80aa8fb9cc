/*
 * Drives a message loop on the test's own thread with a tick clock moved by hand, so due times are
 * exact. Many tests post closures that append letters to one shared string, pump the loop and
 * compare the string, which records both what ran and in what order. Others count destroyed
 * objects to show that closures which never run are still freed. The last test uses neither the
 * fixture nor the manual clock and races posts against the end of a loop owned by another thread.
 */
#include "base/message_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/message_loop_proxy.h"
#include "base/waitable_event.h"
#include "thread_test_support.h"

using nbase::ManualTickClock;
using nbase::MessageLoop;
using nbase::MessageLoopProxy;
using nbase::TimeDelta;
using nbase::TimeTicks;
using threadtest::Tracker;

namespace {

// A loop on the test's thread with the tick clock under the test's hand.
class MessageLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TimeTicks::SetClockForTesting(&clock_);
    loop_ = std::make_unique<MessageLoop>();
  }
  void TearDown() override {
    // The loop goes first, while the manual clock is still installed and log_ is alive, because
    // destroying it can call observers that write to log_. A test that has already reset loop_
    // makes this a no-op.
    loop_.reset();
    TimeTicks::SetClockForTesting(nullptr);
  }
  // The closure holds its own copy of s but only a pointer to the fixture. It appends on whichever
  // thread pumps the loop, so log_ needs no lock even when another thread does the posting.
  std::function<void()> Log(const std::string& s) {
    return [this, s] { log_ += s; };
  }

  ManualTickClock clock_{1000};
  std::unique_ptr<MessageLoop> loop_;
  std::string log_;
};

}  // namespace

TEST_F(MessageLoopTest, CurrentAndProxyBelongToTheOwningThread) {
  EXPECT_EQ(MessageLoop::Current(), loop_.get());
  EXPECT_EQ(MessageLoopProxy::Current(), loop_->GetProxy());
  EXPECT_TRUE(loop_->GetProxy()->RunsOnCurrentThread());
  // Both flags start true, so the checks pass only if the thread really stored false. The join
  // makes reading them afterwards well defined.
  bool other_has_loop = true, other_runs_on = true;
  std::thread([&] {
    other_has_loop = MessageLoop::Current() != nullptr;
    other_runs_on = loop_->GetProxy()->RunsOnCurrentThread();
  }).join();
  EXPECT_FALSE(other_has_loop);
  EXPECT_FALSE(other_runs_on);
}

TEST_F(MessageLoopTest, ImmediateTasksKeepEachPostersOrder) {
  constexpr int kThreads = 4, kPerThread = 200;
  // Sized before any thread starts. The posters only post; each push_back runs on the pumping
  // thread, so the vectors need no lock. Order is checked within one poster's 200 tasks, not
  // between posters.
  std::vector<std::vector<int>> seen(kThreads);
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t)
    posters.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) loop_->PostTask([&seen, t, i] { seen[t].push_back(i); });
    });
  for (auto& p : posters) p.join();
  loop_->RunUntilIdle();
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[t].size(), size_t(kPerThread));
    for (int i = 0; i < kPerThread; ++i) EXPECT_EQ(seen[t][i], i);
  }
}

TEST_F(MessageLoopTest, DelayedTasksRunByDueTimeThenByEntry) {
  // A, B and D share a due time 10000 ahead, while C is due at 5000. After the second advance the
  // three tied tasks run in posting order, giving "CABD".
  loop_->PostDelayedTask(Log("A"), TimeDelta(10000));
  loop_->PostDelayedTask(Log("B"), TimeDelta(10000));
  loop_->PostDelayedTask(Log("C"), TimeDelta(5000));
  loop_->PostDelayedTask(Log("D"), TimeDelta(10000));
  loop_->RunUntilIdle();
  EXPECT_EQ(log_, "");  // nothing due yet
  clock_.Advance(TimeDelta(5000));
  loop_->RunUntilIdle();
  EXPECT_EQ(log_, "C");
  clock_.Advance(TimeDelta(5000));
  loop_->RunUntilIdle();
  EXPECT_EQ(log_, "CABD");
}

TEST_F(MessageLoopTest, ExtremeDelaysSaturateInsteadOfOverflowing) {
  // Adding INT64_MAX to a positive current time would overflow. If the sum wrapped to a negative
  // due time, "never" would run at once and spoil the "past" check below.
  loop_->PostDelayedTask(Log("never"), TimeDelta(INT64_MAX));
  loop_->PostDelayedTask(Log("past"), TimeDelta(INT64_MIN));
  loop_->PostDelayedTask(Log("soon"), TimeDelta(1000));
  loop_->RunUntilIdle();
  EXPECT_EQ(log_, "past");
  clock_.Advance(TimeDelta(1000));
  loop_->RunUntilIdle();
  EXPECT_EQ(log_, "pastsoon");
}

TEST_F(MessageLoopTest, ZeroDelayGoesThroughTheHeapButNotThroughTheProxy) {
  // Posted directly on the loop, a zero delay still counts as delayed, so the immediate y
  // overtakes x although x was posted first. Through the proxy a zero delay keeps its place ahead
  // of a later PostTask, hence "xy" below.
  loop_->PostDelayedTask(Log("x"), TimeDelta(0));
  loop_->PostTask(Log("y"));
  loop_->RunUntilIdle();
  EXPECT_EQ(log_, "yx");

  log_.clear();
  auto proxy = loop_->GetProxy();
  EXPECT_TRUE(proxy->PostDelayedTask(Log("x"), TimeDelta(0)));
  EXPECT_TRUE(proxy->PostTask(Log("y")));
  EXPECT_TRUE(proxy->PostNonNestableDelayedTask(Log("z"), TimeDelta(1)));
  loop_->RunUntilIdle();
  EXPECT_EQ(log_, "xy");  // one microsecond is not due on the millisecond clock
  clock_.Advance(TimeDelta(1));
  loop_->RunUntilIdle();
  EXPECT_EQ(log_, "xyz");
}

TEST_F(MessageLoopTest, NonNestableTasksWaitForTheOutermostLevel) {
  loop_->PostTask([this] {
    log_ += "<";
    // N is queued ahead of m, yet the inner pump passes over it and runs m. N runs only once this
    // closure has returned to the outermost pump, after ">" is logged.
    loop_->PostNonNestableTask(Log("N"));
    loop_->PostTask(Log("m"));
    loop_->AllowNestedTasks(true);
    loop_->RunUntilIdle();  // depth 2: runs m, defers N
    loop_->AllowNestedTasks(false);
    log_ += ">";
  });
  loop_->RunUntilIdle();
  EXPECT_EQ(log_, "<m>N");
}

TEST_F(MessageLoopTest, NestedRunDoesNotRunTasksUntilAllowed) {
  loop_->PostTask([this] {
    // "inner" stays queued through the nested call, so "|" is logged first and the outer pump runs
    // "inner" afterwards.
    loop_->PostTask(Log("inner"));
    loop_->RunUntilIdle();  // nested tasks not allowed: returns without running
    log_ += "|";
  });
  loop_->RunUntilIdle();
  EXPECT_EQ(log_, "|inner");
}

TEST_F(MessageLoopTest, QuitLetsQueuedTasksRunQuitImmediatelyDoesNot) {
  loop_->PostTask([this] {
    log_ += "q";
    loop_->Quit();
  });
  loop_->PostTask(Log("1"));
  loop_->PostTask(Log("2"));
  loop_->Run();
  EXPECT_EQ(log_, "q12");

  log_.clear();
  loop_->PostTask([this] {
    log_ += "Q";
    loop_->QuitImmediately();
  });
  // QuitImmediately leaves this task in the queue instead of dropping it, which is why the later
  // RunUntilIdle can still run it.
  loop_->PostTask(Log("3"));
  loop_->Run();
  EXPECT_EQ(log_, "Q");
  loop_->RunUntilIdle();  // the pump runs again after a quit
  EXPECT_EQ(log_, "Q3");
}

TEST_F(MessageLoopTest, RunWakesForPostsFromOtherThreadsAndForTheClock) {
  // Everything is queued before Run starts. The immediate task logs "i" and moves the clock by
  // 50000, which makes "d" due; the quit task is then still 10000 away, so the loop goes to sleep.
  std::thread poster([this] {
    loop_->GetProxy()->PostDelayedTask(Log("d"), TimeDelta(50000));
    loop_->GetProxy()->PostTask([this] {
      log_ += "i";
      clock_.Advance(TimeDelta(50000));
    });
    loop_->GetProxy()->PostDelayedTask([this] { loop_->Quit(); }, TimeDelta(60000));
  });
  poster.join();
  std::thread mover([this] {
    // Once the loop sleeps waiting for its last task, only the clock can wake it.
    EXPECT_TRUE(loop_->WaitUntilSleepingForTesting());
    // 50000 + 10000 reaches the quit task's due time of 60000. Advancing before the loop slept
    // would leave the wake-up untested.
    clock_.Advance(TimeDelta(10000));
  });
  loop_->Run();
  mover.join();
  EXPECT_EQ(log_, "id");
}

TEST_F(MessageLoopTest, NothingIsTakenAfterTheFinalTask) {
  std::atomic<int> destroyed{0};
  EXPECT_TRUE(loop_->AcceptsTasks());
  EXPECT_TRUE(loop_->PostDelayedTask(Log("d"), TimeDelta(0)));
  EXPECT_TRUE(loop_->PostTask(Log("a")));
  // Intake closes as soon as this call returns, not when F runs. F itself waits for the delayed
  // "d" as well as for "a".
  EXPECT_TRUE(loop_->PostFinalTask(Log("F")));
  EXPECT_FALSE(loop_->AcceptsTasks());
  auto tracker = std::make_shared<Tracker>(&destroyed);
  EXPECT_FALSE(loop_->PostTask([tracker, this] { log_ += "late"; }));
  EXPECT_FALSE(loop_->PostDelayedTask([tracker, this] { log_ += "late"; }, TimeDelta(0)));
  EXPECT_FALSE(loop_->PostNonNestableTask([tracker, this] { log_ += "late"; }));
  EXPECT_FALSE(loop_->PostFinalTask([tracker, this] { log_ += "late"; }));
  EXPECT_FALSE(loop_->GetProxy()->PostTask([tracker, this] { log_ += "late"; }));
  // Drops the test's own reference. The count can reach 1 only if all five refused closures have
  // released theirs.
  tracker.reset();
  EXPECT_EQ(destroyed.load(), 1);  // no refused closure was kept
  loop_->RunUntilIdle();
  EXPECT_EQ(log_, "adF");  // what was taken before still runs
}

TEST_F(MessageLoopTest, ObserversSeeEveryTaskAndTheEnd) {
  struct Observer : MessageLoop::TaskObserver, MessageLoop::DestructionObserver {
    std::string* log;
    void BeforeTask() override { *log += "["; }
    void AfterTask() override { *log += "]"; }
    void OnLoopDestroying() override { *log += "~"; }
  } observer;
  observer.log = &log_;
  loop_->AddTaskObserver(&observer);
  loop_->AddTaskObserver(&observer);  // added once only
  // This registration is never removed, so the observer must outlive loop_.reset() below, which
  // logs the "~".
  loop_->AddDestructionObserver(&observer);
  loop_->PostTask(Log("a"));
  loop_->PostTask(std::function<void()>());  // an empty closure is skipped
  loop_->RunUntilIdle();
  // One removal is enough despite the double add: "b" appears without brackets. The empty closure,
  // by contrast, still got its "[]".
  loop_->RemoveTaskObserver(&observer);
  loop_->PostTask(Log("b"));
  loop_->RunUntilIdle();
  loop_.reset();
  EXPECT_EQ(log_, "[a][]b~");
}

TEST_F(MessageLoopTest, DestructionDestroysPendingClosuresUnrunIncludingOnesTheyPost) {
  std::atomic<int> destroyed{0};
  int runs = 0;
  // A raw pointer is needed because unique_ptr::reset clears loop_ before it deletes the loop,
  // while closures destroyed during that deletion still post to it.
  MessageLoop* loop = loop_.get();
  // A closure whose destruction posts another one, three deep.
  struct Chain {
    Chain(MessageLoop* l, int d, std::atomic<int>* c) : loop(l), depth(d), destroyed(c) {}
    ~Chain() {
      ++*destroyed;
      if (depth > 0) {
        // The local reference ends with this block, leaving the posted closure as sole owner of
        // the next object. Depths 3, 2, 1 and 0 give four destructions in all.
        auto next = std::make_shared<Chain>(loop, depth - 1, destroyed);
        loop->PostTask([next] {});
      }
    }
    MessageLoop* loop;
    int depth;
    std::atomic<int>* destroyed;
  };
  auto chain = std::make_shared<Chain>(loop, 3, &destroyed);
  loop->PostTask([chain, &runs] { ++runs; });
  loop->PostDelayedTask([chain, &runs] { ++runs; }, TimeDelta(1000000));
  // The immediate and the delayed closure now share the only references, so the first chain object
  // dies once both are gone, and is counted once.
  chain.reset();
  auto tracker = std::make_shared<Tracker>(&destroyed);
  loop->PostNonNestableTask([tracker, &runs] { ++runs; });
  tracker.reset();
  auto proxy = loop->GetProxy();
  destroyed = 0;
  loop_.reset();
  EXPECT_EQ(runs, 0);
  // The tracker, and the chain object plus the three it posted while being destroyed.
  EXPECT_EQ(destroyed.load(), 5);
  // The proxy outlives its loop and from then on refuses every kind of post.
  EXPECT_FALSE(proxy->PostTask([&runs] { ++runs; }));
  EXPECT_FALSE(proxy->PostDelayedTask([&runs] { ++runs; }, TimeDelta(0)));
  EXPECT_FALSE(proxy->PostNonNestableTask([&runs] { ++runs; }));
  EXPECT_FALSE(proxy->RunsOnCurrentThread());
}

// A post through the proxy that races the loop's destruction is either accepted (and then
// run or destroyed with the loop) or refused; nothing leaks and nothing runs late.
TEST(MessageLoopRaceTest, PostRacingDestructionIsRunDestroyedOrRefused) {
  for (int round = 0; round < 20; ++round) {
    std::atomic<int> destroyed{0}, runs{0}, accepted{0}, refused{0};
    std::atomic<bool> loop_gone{false}, ran_late{false};
    std::shared_ptr<MessageLoopProxy> proxy;
    WaitableEvent ready(true, false);
    std::thread owner([&] {
      MessageLoop loop;
      proxy = loop.GetProxy();
      // Signalled only after proxy is assigned, so the poster, started after the wait, can read
      // the plain shared_ptr without a race.
      ready.Signal();
      // Once this task quits the loop, Run returns and the loop is destroyed at the end of the
      // lambda, possibly while the poster is still posting.
      loop.PostTask([&loop] { loop.Quit(); });
      loop.Run();
    });
    ready.Wait();
    std::thread poster([&] {
      for (int i = 0; i < 500; ++i) {
        auto tracker = std::make_shared<Tracker>(&destroyed);
        if (proxy->PostTask([tracker, &runs, &loop_gone, &ran_late] {
              if (loop_gone.load()) ran_late = true;
              ++runs;
            }))
          ++accepted;
        else
          ++refused;
      }
    });
    owner.join();
    // Set only after the owner thread has destroyed the loop, so any closure that runs from here
    // on marks itself as late.
    loop_gone = true;
    poster.join();
    EXPECT_FALSE(ran_late.load());
    EXPECT_EQ(destroyed.load(), 500);  // every closure is gone, run or not
    EXPECT_EQ(accepted.load() + refused.load(), 500);
    // A closure can be accepted and then destroyed unrun with the loop, so fewer runs than
    // acceptances is correct.
    EXPECT_LE(runs.load(), accepted.load());
    EXPECT_FALSE(proxy->PostTask([] {}));
  }
}
