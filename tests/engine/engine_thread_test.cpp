// Engine thread objects, the pool and split points. The pool and the thread options are
// process-wide; every test leaves them as it found them.
#include "engine/engine_thread.h"

#include <chrono>
#include <future>

#include "engine/engine_option.h"
#include "engine_test_support.h"

namespace {

// The pool and its options outlive a single test, so cleaning up belongs to the fixture and also
// happens when an ASSERT leaves a test early.
class EngineThreadTest : public EngineTest {
 protected:
  // The pool is emptied first, and the options are then written directly to currentValue. Going
  // through Assign would make the "Threads" option resize the pool again.
  void TearDown() override {
    Threads.Exit();
    Threads.sleepWhileIdle = false;
    for (const char* name : {"Threads", "Min Split Depth", "Max Threads per Split Point"}) {
      EngineOption& option = EngineOptions.Lookup(name);
      option.currentValue = option.defaultValue;
    }
  }

  // Assign applies the change before it returns, so tests can read the pool's size and limits on
  // the next line.
  static void SetOption(const char* name, const char* value) {
    EngineOptions.Lookup(name).Assign(value);
  }
};

TEST_F(EngineThreadTest, AutoResetEventKeepsAnEarlyWake) {
  AutoResetEvent event;
  // The signal is set before anyone waits. The first WaitFor consumes it, so the second finds
  // nothing and runs into its 10 ms limit.
  event.Set();
  EXPECT_TRUE(event.WaitFor(0));
  EXPECT_FALSE(event.WaitFor(10));
  // Either order passes: if Set comes before the waiter has started waiting, the stored signal
  // lets it through.
  auto waiter = std::async(std::launch::async, [&] { event.Wait(); });
  event.Set();
  EXPECT_EQ(waiter.wait_for(std::chrono::seconds(5)), std::future_status::ready);
}

TEST_F(EngineThreadTest, ThreadObjectOwnsItsTables) {
  Thread thread;
  EXPECT_EQ(thread.index, 0u);
  EXPECT_EQ(thread.endgames.ValueRuleCount(), 18u);
  EXPECT_EQ(thread.endgames.ScaleRuleCount(), 16u);
  EXPECT_FALSE(thread.searching);
  EXPECT_EQ(thread.splitPointCount, 0);
  EXPECT_EQ(thread.activeSplitPoint, nullptr);
  for (size_t i = 0; i < kMaterialTableSize; ++i) ASSERT_EQ(thread.materialTable[i].key, 0u);
  for (size_t i = 0; i < kPawnTableSize; ++i) ASSERT_EQ(thread.pawnTable[i].key, 0u);
  MainThread main;
  EXPECT_TRUE(main.thinking);
  // Constructing the object starts no system thread, so there is nothing to join.
  EXPECT_FALSE(main.handle.joinable());

  // A position may name it as its owner; moves do not need it.
  EnginePosition pos{};
  ASSERT_TRUE(pos.SetFen(kStart, false, &main));
  EXPECT_EQ(pos.OwnerThread(), &main);
  EXPECT_EQ(EngineMoveList(pos).Size(), 20);
}

// A setting of 0 chooses by thread count: 8 with one thread, 14 with eight. Other settings count
// double but never yield less than 8, so 5 gives 10 and 12 gives 24, while 1 gives 8 instead of 2.
TEST_F(EngineThreadTest, MinimumSplitDepthFromOptions) {
  struct Case {
    const char* minSplit;
    const char* threads;
    int expected;
  } cases[] = {{"0", "1", 8}, {"0", "8", 14}, {"1", "1", 8}, {"4", "2", 8}, {"5", "1", 10}, {"12", "1", 24}};
  for (const Case& c : cases) {
    SetOption("Threads", c.threads);
    SetOption("Min Split Depth", c.minSplit);
    EXPECT_EQ(Threads.minimumSplitDepth, c.expected) << c.minSplit << " " << c.threads;
    EXPECT_EQ(Threads.threads.size(), static_cast<size_t>(std::atoi(c.threads)));
  }
  // Fewer threads: the highest go first, each joined before it is freed.
  SetOption("Threads", "3");
  // The pointer is taken before the pool shrinks, to show that the survivor is the same object and
  // not a new one. It stays valid because index 0 is not among those removed.
  Thread* first = Threads.threads[0];
  SetOption("Threads", "1");
  ASSERT_EQ(Threads.threads.size(), 1u);
  EXPECT_EQ(Threads.threads[0], first);
  EXPECT_EQ(first->index, 0u);
}

TEST_F(EngineThreadTest, SplitWithoutWorkersReturnsAtOnce) {
  Thread master;
  // A thread splits in the middle of a search. No search runs here, so the flag is set by hand.
  master.searching = true;
  EnginePosition pos{};
  ASSERT_TRUE(pos.SetFen(kStart, false, &master));
  Value best = 17;
  EngineMove bestMove = MakeMove(kSqE2, kSqE4);
  master.Split(pos, nullptr, -100, 100, &best, &bestMove, 10, kMoveNone, 3, nullptr, 1, false);
  // With nobody booked, the best value and move come back exactly as they were passed in.
  EXPECT_EQ(best, 17);
  EXPECT_EQ(bestMove, MakeMove(kSqE2, kSqE4));
  EXPECT_EQ(master.splitPointCount, 0);
  EXPECT_EQ(master.activeSplitPoint, nullptr);
  EXPECT_EQ(master.activePosition, &pos);
}

TEST_F(EngineThreadTest, SplitBooksAtMostTheLimitOfWorkers) {
  Threads.sleepWhileIdle = true;
  SetOption("Threads", "6");
  SetOption("Max Threads per Split Point", "5");
  ASSERT_EQ(Threads.threads.size(), 6u);
  // The limit includes the master, so 5 leaves room for four workers, and two of the six stay
  // unbooked.
  ASSERT_EQ(Threads.maxThreadsPerSplitPoint, 5u);

  // Worker masks use one bit per index; 6 keeps the master's bit apart from the workers' bits 0 to
  // 5.
  Thread master;  // index 6, not in the pool's list
  master.searching = true;
  EXPECT_TRUE(Threads.threads[0]->IsAvailableTo(master));
  EnginePosition pos{};
  ASSERT_TRUE(pos.SetFen(kStart, false, &master));
  Value best = 5;
  EngineMove bestMove = kMoveNone;
  // The lambda uses the locals above by reference. The future is declared after them, so it is
  // destroyed first, and its destructor waits for the task before they go away.
  auto done = std::async(std::launch::async, [&] {
    master.Split(pos, nullptr, -100, 100, &best, &bestMove, 10, kMoveNone, 3, nullptr, 1, false);
  });
  ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(master.splitPointCount, 0);
  EXPECT_TRUE(master.searching);
  EXPECT_EQ(best, 5);
  // Four workers were booked and have left again; the two others were never asked.
  EXPECT_EQ(master.splitPoints[0].workerMask, 0u);
  for (Thread* worker : Threads.threads) {
    EXPECT_FALSE(worker->searching);
    EXPECT_TRUE(worker->IsAvailableTo(master));
  }
  int booked = 0;
  // A worker keeps its pointer to the split point after leaving, which is how the booked ones can
  // still be counted. Each match adds 1.
  for (Thread* worker : Threads.threads) booked += worker->activeSplitPoint == &master.splitPoints[0];
  EXPECT_EQ(booked, 4);
}

// Workers leave a split point while its master may already be opening the next one in the same
// slot; run under the thread sanitizer this shows any field the two touch unsynchronised.
TEST_F(EngineThreadTest, SplitsFollowingEachOtherInOneSlot) {
  Threads.sleepWhileIdle = true;
  SetOption("Threads", "4");
  // A limit of 8 is more than the pool can fill, so it holds none of the four workers back.
  SetOption("Max Threads per Split Point", "8");
  Thread master;
  master.searching = true;
  EnginePosition pos{};
  ASSERT_TRUE(pos.SetFen(kStart, false, &master));
  auto done = std::async(std::launch::async, [&] {
    for (int i = 0; i < 1000; ++i) {
      // Each round passes a different value, so a result carried over from the round before would
      // be noticed.
      Value best = i;
      EngineMove bestMove = kMoveNone;
      master.Split(pos, nullptr, -100, 100, &best, &bestMove, 10, kMoveNone, 3, nullptr, 1, false);
      if (best != i || master.splitPointCount != 0) return false;
    }
    return true;
  });
  ASSERT_EQ(done.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_TRUE(done.get());
}

TEST_F(EngineThreadTest, AvailabilityRules) {
  Thread a;
  Thread b;
  // The index selects a thread's bit in workerMask, so the two need different ones for the masks
  // below to tell them apart.
  a.index = 1;
  b.index = 2;
  b.searching = true;
  EXPECT_FALSE(b.IsAvailableTo(a));
  b.searching = false;
  EXPECT_TRUE(b.IsAvailableTo(a));
  // A master of an unfinished split point helps only its own helpers.
  b.splitPointCount = 1;
  // Only bit 2, b's own, is set. Adding bit 1 for a below makes the mask 6, and b then becomes
  // available to a.
  b.splitPoints[0].workerMask = 1ULL << 2;
  EXPECT_FALSE(b.IsAvailableTo(a));
  b.splitPoints[0].workerMask |= 1ULL << 1;
  EXPECT_TRUE(b.IsAvailableTo(a));
  b.searching = true;
  EXPECT_FALSE(b.IsAvailableTo(a));

  // Cut-offs are seen through the parent chain.
  b.splitPoints[1].parentSplitPoint = &b.splitPoints[0];
  b.activeSplitPoint = &b.splitPoints[1];
  EXPECT_FALSE(b.CutoffOccurred());
  // The flag is set on the parent, slot 0, while the active slot 1 stays clear, so only a walk up
  // the chain can find it.
  b.splitPoints[0].cutoff = true;
  EXPECT_TRUE(b.CutoffOccurred());
}

TEST_F(EngineThreadTest, StartThinkingFillsTheRootMoves) {
  Threads.Init();
  ASSERT_NE(Threads.timer, nullptr);
  ASSERT_EQ(Threads.threads.size(), 1u);
  auto pos = Load(kStart);
  Threads.StartThinking(*pos, SearchLimits{}, {}, std::make_unique<EngineStateStack>(3));
  // The main thread works on Search in the meantime, so its fields are read only after this wait.
  Threads.WaitForThinkFinished();
  EXPECT_FALSE(Threads.Main()->thinking);
  // An empty move list means no restriction: all 20 legal moves become root moves.
  EXPECT_EQ(Search.rootMoves.size(), 20u);
  EXPECT_EQ(Search.rootMoves[0].line, (std::vector<EngineMove>{MakeMove(kSqA2, kSqA3), kMoveNone}));
  EXPECT_EQ(Search.rootMoves[0].score, -30001);
  EXPECT_EQ(Search.rootPosition.GetFen(), kStart);
  ASSERT_TRUE(Search.states);
  EXPECT_EQ(Search.states->size(), 3u);
  EXPECT_LE(std::abs(Search.startTime - EngineClockMs()), 10000);

  // Of the two requested moves only e2-e4 is legal, so one root move remains. Passing null for the
  // states keeps the stack of three from the call before.
  Threads.StartThinking(*pos, SearchLimits{}, {MakeMove(kSqE2, kSqE4), MakeMove(kSqE2, kSqE5)}, nullptr);
  Threads.WaitForThinkFinished();
  EXPECT_EQ(Search.rootMoves.size(), 1u);
  EXPECT_EQ(Search.states->size(), 3u);
}

}  // namespace
