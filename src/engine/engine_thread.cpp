/*
 * Runs the engine's threads, which sleep on their own event until a flag tells them to work or
 * exit. StartThinking fills the shared search data and wakes the main thread, which signals the
 * pool's event when it is idle again. In a parallel search, Split books idle threads for a split
 * point, and the master then joins them in WorkerLoop until the worker mask is empty. Where both
 * locks are needed, the pool's mutex is taken before the split point's.
 */
#include "engine/engine_thread.h"

#include <algorithm>
#include <chrono>

#include "engine/engine_option.h"
#include "engine/move_generation.h"

EngineThreadPool Threads;

void AutoResetEvent::Set() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Signals do not add up: two calls before a wait release one waiter once.
  signalled_ = true;
  condition_.notify_one();
}

void AutoResetEvent::Wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  // The predicate covers both spurious wakes and a signal given before the wait began.
  condition_.wait(lock, [this] { return signalled_; });
  signalled_ = false;
}

bool AutoResetEvent::WaitFor(int64_t milliseconds) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!condition_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return signalled_; }))
    return false;
  signalled_ = false;
  return true;
}

// This is wall-clock time, so differences can jump when the system clock is set.
int64_t EngineClockMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Set the flag the sleeper tests before calling this. The signal stays pending, so a thread that
// has tested its flag but not yet slept still wakes.
void ThreadBase::NotifyOne() {
  std::lock_guard<std::mutex> lock(mutex);
  sleepEvent.Set();
}

void ThreadBase::WaitFor(const std::atomic<bool>& flag) {
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (flag) return;
    }
    // Sleeps with the mutex released, because NotifyOne needs it to deliver the wake.
    sleepEvent.Wait();
  }
}

// ---------------------------------------------------------------------------------------------
// Thread

Thread::Thread()
    : materialTable(new MaterialEntry[kMaterialTableSize]()),
      pawnTable(new PawnEntry[kPawnTableSize]()),
      index(static_cast<uint32_t>(Threads.threads.size())) {}

Thread::~Thread() = default;

// With no split point of its own to wait for, the loop ends only on exit.
void Thread::IdleLoop() { WorkerLoop(nullptr); }

void Thread::WorkerLoop(SplitPoint* masterSplitPoint) {
  for (;;) {
    // Not booked: sleep until a master books this thread (or until the own split point ends).
    while (!searching && !exit) {
      if (masterSplitPoint && masterSplitPoint->workerMask == 0) return;
      if (Threads.sleepWhileIdle) {
        std::unique_lock<std::mutex> lock(mutex);
        // The last worker may have left since the unlocked look above.
        if (masterSplitPoint && masterSplitPoint->workerMask == 0) return;
        if (!searching && !exit) {
          lock.unlock();
          sleepEvent.Wait();
        }
      } else {
        std::this_thread::yield();
      }
    }
    if (exit) return;

    // A master arriving from Split is still marked as searching, so it works on its own split
    // point before it waits for the others.
    SplitPoint* sp = activeSplitPoint;
    if (sp) {
      SearchSplitPoint(*this, *sp);
      std::unique_lock<std::mutex> lock(sp->mutex);
      // Read before the bit goes: once the mask is empty the master may reuse the split point.
      Thread* const master = sp->master;
      searching = false;
      activePosition = nullptr;
      // Clears this thread's bit: index 2 turns mask 0101 into 0001.
      sp->workerMask &= ~(1ULL << index);
      // The last thread to leave wakes the master, unless it is the master itself or waiting
      // threads yield instead of sleeping.
      const bool wakeMaster = Threads.sleepWhileIdle && this != master && sp->workerMask == 0;
      lock.unlock();
      if (wakeMaster) master->NotifyOne();
    } else {
      searching = false;
    }
    if (masterSplitPoint && masterSplitPoint->workerMask == 0) return;
  }
}

bool Thread::IsAvailableTo(const Thread& master) const {
  if (searching) return false;
  // Read once, because the owner may change the count between the test and the indexing.
  const int32_t count = splitPointCount;
  // A master of unfinished split points helps only the threads that help it.
  return count == 0 || (splitPoints[count - 1].workerMask & (1ULL << master.index)) != 0;
}

// A cutoff at an enclosing split point makes the work below it pointless too, so the whole parent
// chain is searched.
bool Thread::CutoffOccurred() const {
  for (const SplitPoint* sp = activeSplitPoint; sp; sp = sp->parentSplitPoint)
    if (sp->cutoff) return true;
  return false;
}

void Thread::Split(EnginePosition& pos, SearchStack* ss, Value alpha, Value beta, Value* bestValue,
                   EngineMove* bestMove, int depth, EngineMove threatMove, int moveCount,
                   MovePicker* movePicker, int nodeType, bool cutNode) {
  // The caller must have fewer than kMaxSplitPoints splits open, as the index is not tested here.
  SplitPoint& sp = splitPoints[splitPointCount];
  sp.master = this;
  sp.parentSplitPoint = activeSplitPoint;
  // The master counts as a worker, so the mask cannot become empty before it has finished its own
  // share.
  sp.workerMask = 1ULL << index;
  sp.depth = depth;
  sp.beta = beta;
  sp.nodeType = nodeType;
  sp.threatMove = threatMove;
  sp.cutNode = cutNode;
  sp.movePicker = movePicker;
  sp.moveCount = moveCount;
  sp.position = &pos;
  sp.stack = ss;
  sp.bestValue = *bestValue;
  sp.bestMove = *bestMove;
  sp.alpha = alpha;
  sp.nodes = 0;
  sp.cutoff = false;

  // Holding the pool's mutex while booking keeps two masters from taking the same thread.
  std::unique_lock<std::mutex> poolLock(Threads.mutex);
  std::unique_lock<std::mutex> spLock(sp.mutex);

  ++splitPointCount;
  activeSplitPoint = &sp;
  activePosition = nullptr;

  uint32_t count = 1;
  while (Thread* worker = Threads.AvailableWorker(*this)) {
    // The count includes the master and is tested before booking: with a limit of 4, three workers
    // are booked and a fourth is left alone.
    if (++count > Threads.maxThreadsPerSplitPoint) break;
    sp.workerMask |= 1ULL << worker->index;
    // Must precede the searching flag: the worker reads its split point as soon as it sees that
    // flag.
    worker->activeSplitPoint = &sp;
    worker->searching = true;
    worker->NotifyOne();
  }

  // With no worker found, nothing is searched here and the caller gets back the best move and
  // value it passed in.
  if (count > 1) {
    // Both locks must go before the loop, since each thread takes the split point's mutex on
    // leaving it.
    spLock.unlock();
    poolLock.unlock();
    WorkerLoop(&sp);
    poolLock.lock();
    spLock.lock();
  }

  // WorkerLoop cleared the flag and the active position; the master goes on searching, so both are
  // restored.
  searching = true;
  --splitPointCount;
  activeSplitPoint = sp.parentSplitPoint;
  activePosition = &pos;
  pos.nodeCount += sp.nodes;
  *bestMove = sp.bestMove;
  *bestValue = sp.bestValue;
}

// ---------------------------------------------------------------------------------------------
// Main thread and timer

void MainThread::IdleLoop() {
  for (;;) {
    std::unique_lock<std::mutex> lock(mutex);
    // The flag starts out true, so a wait begun right after creation lasts until the thread gets
    // here.
    thinking = false;
    while (!thinking && !exit) {
      Threads.sleepEvent.Set();  // releases WaitForThinkFinished
      lock.unlock();
      sleepEvent.Wait();
      lock.lock();
    }
    lock.unlock();
    if (exit) return;
    searching = true;
    SearchThink();
    searching = false;
  }
}

void TimerThread::IdleLoop() {
  while (!exit) {
    {
      std::unique_lock<std::mutex> lock(mutex);
      if (!exit) {
        lock.unlock();
        // Polls every 5 ms while run is set; otherwise it sleeps up to about 24.8 days, in effect
        // until notified.
        sleepEvent.WaitFor(run ? 5 : 2147483647);
        lock.lock();
      }
    }
    if (run) SearchCheckTime();
  }
}

int ThreadStartRoutine(ThreadBase* thread) {
  thread->IdleLoop();
  return 0;
}

void DeleteThread(ThreadBase* thread) {
  // The order matters: exit is set before the wake so the loop sees it, and the join comes before
  // the delete because the thread still uses the object.
  thread->exit = true;
  thread->NotifyOne();
  if (thread->handle.joinable()) thread->handle.join();
  delete thread;
}

// ---------------------------------------------------------------------------------------------
// Pool

void EngineThreadPool::Init() {
  sleepWhileIdle = true;
  timer = NewThread<TimerThread>();
  // Must be first in the list: Main() casts the front element to MainThread. The constructor takes
  // the list's size, here 0, as its index.
  threads.push_back(NewThread<MainThread>());
  ReadOptions();
}

size_t EngineThreadPool::ReadOptions() {
  maxThreadsPerSplitPoint = static_cast<uint32_t>(EngineOptions.Lookup("Max Threads per Split Point").AsInt());
  // Stored at twice the option's value, so 5 becomes 10; zero selects a default by thread count,
  // and other values are raised to at least 8.
  minimumSplitDepth = EngineOptions.Lookup("Min Split Depth").AsInt() * 2;
  // At most 64 threads, one for each bit of a worker mask, and at least one so that the main
  // thread stays.
  const size_t requested = static_cast<size_t>(std::max(1, std::min(64, EngineOptions.Lookup("Threads").AsInt())));
  if (minimumSplitDepth == 0)
    minimumSplitDepth = requested < 8 ? 8 : 14;
  else
    minimumSplitDepth = std::max(minimumSplitDepth, 8);
  while (threads.size() < requested) threads.push_back(NewThread<Thread>());
  // Shrinks from the back, so each remaining thread's index still matches its place in the list.
  while (threads.size() > requested) {
    DeleteThread(threads.back());
    threads.pop_back();
  }
  return threads.size();
}

void EngineThreadPool::Exit() {
  if (timer) DeleteThread(timer);
  // With the pointer null and the list cleared, a second call finds nothing to delete.
  timer = nullptr;
  for (Thread* thread : threads) DeleteThread(thread);
  threads.clear();
}

Thread* EngineThreadPool::AvailableWorker(const Thread& master) const {
  for (Thread* thread : threads)
    if (thread->IsAvailableTo(master)) return thread;
  return nullptr;
}

// Needs a main thread in the list, so Init must have run.
void EngineThreadPool::WaitForThinkFinished() {
  MainThread* main = Main();
  std::unique_lock<std::mutex> lock(main->mutex);
  while (main->thinking) {
    lock.unlock();
    sleepEvent.Wait();
    lock.lock();
  }
}

void EngineThreadPool::StartThinking(const EnginePosition& pos, const SearchLimits& limits,
                                     const std::vector<EngineMove>& searchMoves,
                                     std::unique_ptr<EngineStateStack> states) {
  // The search data is shared with the main thread without a lock, so it may be rewritten only
  // while that thread is idle.
  WaitForThinkFinished();
  Search.startTime = EngineClockMs();
  Search.stopOnPonderhit = Search.firstRootMove = Search.stop = Search.failedLowAtRoot = false;
  Search.rootMoves.clear();
  Search.rootPosition.CopyFrom(pos);
  Search.limits = limits;
  // A null pointer keeps the states of the previous search.
  if (states) Search.states = std::move(states);
  // An empty searchMoves admits every generated move; otherwise only the listed ones become root
  // moves.
  for (const ScoredMove& m : EngineMoveList(pos))
    if (searchMoves.empty() || std::count(searchMoves.begin(), searchMoves.end(), m.move))
      Search.rootMoves.emplace_back(m.move);
  MainThread* main = Main();
  // Set last, because the main thread may start reading the search data as soon as it sees this
  // flag.
  main->thinking = true;
  main->NotifyOne();
}
