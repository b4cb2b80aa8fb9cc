// The engine's thread objects: the per-thread caches of the evaluation (material table, pawn
// table, endgame map) and the bookkeeping of a parallel search with split points. The program
// builds thread objects only as owners of those caches and never starts an engine thread; the
// pool, the idle loops and the split are complete all the same.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/endgame.h"
#include "engine/engine_position.h"
#include "engine/engine_services.h"

// An event that releases one waiter and then resets itself; a wake given while nobody waits
// stays pending until the next wait.
class AutoResetEvent {
 public:
  void Set();
  void Wait();
  // False when the time ran out first.
  bool WaitFor(int64_t milliseconds);

 private:
  std::mutex mutex_;
  std::condition_variable condition_;
  bool signalled_ = false;
};

// Milliseconds since 1970.
int64_t EngineClockMs();

class Thread;
class MovePicker;
struct SearchStack;

struct SplitPoint {
  const EnginePosition* position = nullptr;
  SearchStack* stack = nullptr;
  Thread* master = nullptr;
  int32_t depth = 0;
  Value beta = 0;
  int32_t nodeType = 0;
  EngineMove threatMove = kMoveNone;
  bool cutNode = false;
  MovePicker* movePicker = nullptr;
  SplitPoint* parentSplitPoint = nullptr;
  std::mutex mutex;
  // Shared, written under the mutex; the worker mask is also read without it.
  std::atomic<uint64_t> workerMask{0};
  int64_t nodes = 0;
  Value alpha = 0;
  Value bestValue = 0;
  EngineMove bestMove = kMoveNone;
  int32_t moveCount = 0;
  std::atomic<bool> cutoff{false};
};

class ThreadBase {
 public:
  ThreadBase() = default;
  ThreadBase(const ThreadBase&) = delete;
  ThreadBase& operator=(const ThreadBase&) = delete;
  virtual ~ThreadBase() = default;
  virtual void IdleLoop() = 0;

  void NotifyOne();
  // Returns once the flag is true, sleeping on the own event between looks.
  void WaitFor(const std::atomic<bool>& flag);

  std::mutex mutex;
  AutoResetEvent sleepEvent;
  std::thread handle;
  std::atomic<bool> exit{false};
};

class Thread : public ThreadBase {
 public:
  static constexpr int kMaxSplitPoints = 8;

  Thread();
  ~Thread() override;
  void IdleLoop() override;

  bool IsAvailableTo(const Thread& master) const;
  bool CutoffOccurred() const;
  void Split(EnginePosition& pos, SearchStack* ss, Value alpha, Value beta, Value* bestValue,
             EngineMove* bestMove, int depth, EngineMove threatMove, int moveCount,
             MovePicker* movePicker, int nodeType, bool cutNode);

  SplitPoint splitPoints[kMaxSplitPoints];
  std::unique_ptr<MaterialEntry[]> materialTable;
  EndgameMap endgames;
  std::unique_ptr<PawnEntry[]> pawnTable;
  EnginePosition* activePosition = nullptr;
  uint32_t index = 0;
  int32_t deepestPly = 0;
  std::atomic<SplitPoint*> activeSplitPoint{nullptr};
  std::atomic<int32_t> splitPointCount{0};
  std::atomic<bool> searching{false};

 protected:
  // The worker loop; run by a master from Split, it returns once the master's split point has
  // no workers left.
  void WorkerLoop(SplitPoint* masterSplitPoint);
};

class MainThread : public Thread {
 public:
  void IdleLoop() override;
  std::atomic<bool> thinking{true};
};

class TimerThread : public ThreadBase {
 public:
  void IdleLoop() override;
  std::atomic<bool> run{false};
};

class EngineThreadPool {
 public:
  EngineThreadPool() = default;
  EngineThreadPool(const EngineThreadPool&) = delete;
  EngineThreadPool& operator=(const EngineThreadPool&) = delete;

  void Init();
  size_t ReadOptions();
  void Exit();
  Thread* AvailableWorker(const Thread& master) const;
  void StartThinking(const EnginePosition& pos, const SearchLimits& limits,
                     const std::vector<EngineMove>& searchMoves,
                     std::unique_ptr<EngineStateStack> states);
  void WaitForThinkFinished();
  MainThread* Main() const { return static_cast<MainThread*>(threads.front()); }

  std::vector<Thread*> threads;
  std::atomic<bool> sleepWhileIdle{false};
  int32_t minimumSplitDepth = 0;
  uint32_t maxThreadsPerSplitPoint = 0;
  std::mutex mutex;
  AutoResetEvent sleepEvent;
  TimerThread* timer = nullptr;
};

// The process-wide pool; its list stays empty unless Init runs.
extern EngineThreadPool Threads;

// What a thread object's own thread runs: its idle loop.
int ThreadStartRoutine(ThreadBase* thread);

// A constructed thread object whose own thread runs ThreadStartRoutine.
template <typename T>
T* NewThread() {
  T* thread = new T();
  thread->handle = std::thread(ThreadStartRoutine, thread);
  return thread;
}

// Asks the thread to leave its loop, waits for it and deletes the object. A thread object with a
// running thread must be deleted this way.
void DeleteThread(ThreadBase* thread);
