#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <queue>
#include <vector>

#include "base/lock.h"
#include "base/message_pump.h"
#include "base/observer_list.h"
#include "base/time.h"

namespace nbase {

class MessageLoopProxy;
// Dispatches window messages of a UI loop. This platform has no window-message loops, so
// a dispatcher given to a loop is kept and handed on but never called.
class MessageDispatcher;

// Loop kinds chosen when a thread starts its loop. Only the default loop exists here:
// the window-message and completion-port kinds make a default loop as well.
enum MessageLoopKind {
  kDefaultMessageLoop = 0,
  kUIMessageLoop = 1,
  kIOMessageLoop = 2,
  kCustomMessageLoop = 3,
};

// One queued closure.
struct QueuedTask {
  int64_t delayed_run_time = 0;  // TimeTicks microseconds; 0 = immediate
  int sequence_num = 0;          // set when the task enters the delayed heap
  bool nestable = true;          // false: runs only at the outermost run level
  std::function<void()> task;

  // Heap order: the earliest run time on top; equal run times in order of entry.
  bool operator<(const QueuedTask& other) const {
    if (delayed_run_time != other.delayed_run_time)
      return delayed_run_time > other.delayed_run_time;
    return sequence_num > other.sequence_num;
  }
};

// The task queue of one thread. Any thread may post; the owning thread runs the tasks
// inside Run, in posting order for immediate tasks and by due time for delayed ones.
// Posting succeeds until the loop takes its final task (PostFinalTask, how a thread is
// stopped); from then on every post is refused, so the work left before the thread
// ends is bounded even when closures re-post themselves or producers keep posting.
class MessageLoop : public MessagePump::Delegate {
 public:
  class TaskObserver {
   public:
    virtual void BeforeTask() = 0;
    virtual void AfterTask() = 0;
  };
  class DestructionObserver {
   public:
    virtual void OnLoopDestroying() = 0;
  };

  // Made on the thread that will own it; becomes that thread's current loop.
  MessageLoop();
  ~MessageLoop() override;
  MessageLoop(const MessageLoop&) = delete;
  MessageLoop& operator=(const MessageLoop&) = delete;

  // The calling thread's loop, or null.
  static MessageLoop* Current();

  int kind() const { return kind_; }
  std::shared_ptr<MessageLoopProxy> GetProxy() const { return proxy_; }

  // Posting, from any thread. A delayed task goes through the delayed heap whatever its
  // delay, so a delay of 0 runs at the next delayed-work step. False, and the task is
  // not kept, once the loop has taken its final task.
  bool PostTask(const std::function<void()>& task);
  bool PostDelayedTask(const std::function<void()>& task, TimeDelta delay);
  bool PostNonNestableTask(const std::function<void()>& task);
  bool PostNonNestableDelayedTask(const std::function<void()>& task, TimeDelta delay);
  // Posts a non-nestable task as the last one the loop takes: every later post is
  // refused. Tasks taken before it still run or are discarded as usual. False when the
  // loop had already taken its final task.
  bool PostFinalTask(const std::function<void()>& task);
  bool AcceptsTasks() const;

  // Running, on the owning thread only.
  void Run();
  void RunWithDispatcher(MessageDispatcher* dispatcher);
  // Runs until there is nothing to do now; delayed tasks not yet due stay queued.
  void RunUntilIdle();
  // Stops the innermost Run the next time the loop is idle.
  void Quit();
  // Stops the innermost Run after the current step, whatever is pending.
  void QuitImmediately();
  // Lets a nested Run started inside a task run tasks.
  void AllowNestedTasks(bool allowed);
  bool IsNested() const;

  // Blocks until the loop's thread is blocked waiting for work (false for a pump that
  // cannot tell). Tests wait for this rather than for time before they wake the loop.
  bool WaitUntilSleepingForTesting() const;

  void AddTaskObserver(TaskObserver* observer);
  void RemoveTaskObserver(TaskObserver* observer);
  void AddDestructionObserver(DestructionObserver* observer);
  void RemoveDestructionObserver(DestructionObserver* observer);

 protected:
  struct RunRecord {
    int run_depth = 1;
    bool quit_received = false;
    MessageDispatcher* dispatcher = nullptr;
  };

  bool RunImmediateWork() override;
  bool RunDelayedWork(int64_t* next_delayed_work_time) override;
  bool RunIdleWork() override;
  // False, with the task destroyed, once the final task was taken.
  virtual bool EnqueueIncoming(QueuedTask task);

 private:
  friend class MessageLoopProxy;

  enum class Admission {
    kOpen,         // refused once the final task was taken
    kFinal,        // the final task: refused after it
    kEvenIfClosed  // the proxy's own deferred deletion, which must reach the loop
  };
  bool Enqueue(QueuedTask task, Admission admission);

  using TaskQueue = std::deque<QueuedTask>;
  using DelayedQueue = std::priority_queue<QueuedTask>;

  void RunInternal(RunRecord* record);
  void TakeIncomingBatch();
  // Returns the sequence number the task got.
  int PushDelayed(const QueuedTask& task);
  bool DeferOrRun(QueuedTask& task);
  void RunPendingTask(QueuedTask& task);
  bool DiscardPendingTasks();

  int kind_ = kDefaultMessageLoop;
  RunRecord* state_ = nullptr;
  std::shared_ptr<MessagePump> pump_;
  bool nestable_tasks_allowed_ = true;

  TaskQueue incoming_queue_;
  mutable CriticalSectionLock incoming_queue_lock_;
  bool final_task_taken_ = false;  // guarded by the incoming-queue lock
  TaskQueue work_queue_;
  TaskQueue deferred_non_nestable_work_queue_;
  DelayedQueue delayed_work_queue_;
  int next_sequence_num_ = 0;
  int64_t recent_tick_ = 0;

  ObserverList<TaskObserver> task_observers_;
  ObserverList<DestructionObserver> destruction_observers_;
  std::shared_ptr<MessageLoopProxy> proxy_;
};

}  // namespace nbase
