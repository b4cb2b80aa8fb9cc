/*
 * Runs one thread's closures by posting order or due time. Posts land in an incoming queue under a
 * lock; the loop's thread swaps them in a batch into a work queue of its own, and from there a
 * task runs, moves to the heap of delayed tasks, or is parked until the outermost run. The pump,
 * started by RunInternal, drives this through the immediate, delayed and idle steps. Each run
 * level has its own record, and Quit takes effect only in the idle step.
 */
#include "base/message_loop.h"

#include "base/message_loop_proxy.h"
#include "base/thread_local.h"

namespace nbase {

namespace {

// Rounds of discarding at destruction: closures whose destruction posts new tasks.
constexpr int kMaxDiscardRounds = 100;

LazyThreadLocalSlot g_current_loop;

// The run time of a task posted now with `delay`: never 0 (that marks an immediate task)
// and saturated rather than overflowing for absurd delays.
int64_t DelayedRunTime(TimeDelta delay) {
  // With now = 1000, a delay of 500 gives 1500, while a delay of -1000 gives 0 and is returned as
  // 1, which is still long past due. The range checks subtract d from the limit of its own sign,
  // so the checks themselves cannot overflow.
  const int64_t now = TimeTicks::Now().ToInternalValue();
  const int64_t d = delay.InMicroseconds();
  int64_t run_time;
  if (d > 0 && now > INT64_MAX - d)
    run_time = INT64_MAX;
  else if (d < 0 && now < INT64_MIN - d)
    run_time = INT64_MIN;
  else
    run_time = now + d;
  return run_time == 0 ? 1 : run_time;
}

}  // namespace

MessageLoop::MessageLoop() : pump_(std::make_shared<DefaultMessagePump>()) {
  g_current_loop.Get().Set(this);
  proxy_ = MessageLoopProxy::Create(this);
}

MessageLoop::~MessageLoop() {
  // Destroying a closure may post again, so discarding repeats until a round finds no delayed
  // task, with a cap for closures that post forever. Observers are told only afterwards, while the
  // proxy is still attached.
  for (int i = 0; i < kMaxDiscardRounds; ++i) {
    DiscardPendingTasks();
    TakeIncomingBatch();
    if (!DiscardPendingTasks()) break;
  }

  destruction_observers_.Notify([](DestructionObserver* o) { o->OnLoopDestroying(); });

  // From here on posts through the proxy are refused.
  proxy_->DetachFromLoop();
  proxy_.reset();
  // A loop made later on this thread may have taken over the slot; its entry must survive.
  if (g_current_loop.Get().Get() == this) g_current_loop.Get().Set(nullptr);

  // Tasks that slipped in before the proxy was detached are destroyed unrun, outside the
  // lock, since their destruction may post again.
  for (int i = 0; i < kMaxDiscardRounds; ++i) {
    TaskQueue late;
    {
      AutoLock guard(&incoming_queue_lock_);
      if (incoming_queue_.empty()) break;
      late.swap(incoming_queue_);
    }
  }
}

MessageLoop* MessageLoop::Current() {
  return static_cast<MessageLoop*>(g_current_loop.Get().Get());
}

bool MessageLoop::PostTask(const std::function<void()>& task) {
  QueuedTask t;
  t.task = task;
  return EnqueueIncoming(std::move(t));
}

bool MessageLoop::PostDelayedTask(const std::function<void()>& task, TimeDelta delay) {
  QueuedTask t;
  t.task = task;
  t.delayed_run_time = DelayedRunTime(delay);
  return EnqueueIncoming(std::move(t));
}

bool MessageLoop::PostNonNestableTask(const std::function<void()>& task) {
  QueuedTask t;
  t.task = task;
  t.nestable = false;
  return EnqueueIncoming(std::move(t));
}

bool MessageLoop::PostNonNestableDelayedTask(const std::function<void()>& task,
                                             TimeDelta delay) {
  QueuedTask t;
  t.task = task;
  t.nestable = false;
  t.delayed_run_time = DelayedRunTime(delay);
  return EnqueueIncoming(std::move(t));
}

bool MessageLoop::PostFinalTask(const std::function<void()>& task) {
  QueuedTask t;
  t.task = task;
  // Non-nestable, so that a closure calling Quit, as the framework thread's does, runs at the
  // outermost level and ends that run rather than a nested one.
  t.nestable = false;
  return Enqueue(std::move(t), Admission::kFinal);
}

bool MessageLoop::AcceptsTasks() const {
  // The answer may be outdated as soon as the lock is released; only the result of a post tells
  // whether that task was taken.
  AutoLock guard(&incoming_queue_lock_);
  return !final_task_taken_;
}

bool MessageLoop::EnqueueIncoming(QueuedTask task) {
  return Enqueue(std::move(task), Admission::kOpen);
}

bool MessageLoop::Enqueue(QueuedTask task, Admission admission) {
  // A reference of its own keeps the pump alive for RequestWork: once the lock is released, the
  // loop's thread may run the task and destroy the loop.
  std::shared_ptr<MessagePump> pump;
  bool accepted = false;
  {
    AutoLock guard(&incoming_queue_lock_);
    if (!final_task_taken_ || admission == Admission::kEvenIfClosed) {
      accepted = true;
      // Set under the same lock as the push, so no ordinary post can slip in behind the final
      // task.
      if (admission == Admission::kFinal) final_task_taken_ = true;
      const bool was_empty = incoming_queue_.empty();
      incoming_queue_.push_back(std::move(task));
      // Woken only on the change from empty: otherwise a wake-up is already pending.
      if (was_empty) pump = pump_;
    }
  }
  if (pump) pump->RequestWork();
  return accepted;  // a refused task is destroyed on return, outside the lock
}

void MessageLoop::Run() {
  RunRecord record;
  RunInternal(&record);
}

void MessageLoop::RunWithDispatcher(MessageDispatcher* dispatcher) {
  RunRecord record;
  record.dispatcher = dispatcher;
  RunInternal(&record);
}

void MessageLoop::RunUntilIdle() {
  RunRecord record;
  // With the quit already recorded, the first idle step that finds no deferred task to run stops
  // the pump.
  record.quit_received = true;
  RunInternal(&record);
}

void MessageLoop::RunInternal(RunRecord* record) {
  // The record lives on the caller's stack and is current only while the pump runs. A Run inside a
  // task of the first Run gets depth 2, and a Quit there marks that record alone; restoring the
  // previous one leaves the outer run going.
  RunRecord* previous = state_;
  record->run_depth = previous ? previous->run_depth + 1 : 1;
  state_ = record;
  pump_->Run(this);
  state_ = previous;
}

void MessageLoop::Quit() {
  // Outside a run there is no record to mark, so a Quit made before Run is lost.
  if (state_) state_->quit_received = true;
}

void MessageLoop::QuitImmediately() {
  if (state_) pump_->Quit();
}

void MessageLoop::AllowNestedTasks(bool allowed) {
  if (nestable_tasks_allowed_ == allowed) return;
  nestable_tasks_allowed_ = allowed;
  // Tasks left queued while nesting was barred may have used up their wake-up, since Enqueue
  // signals only when the queue was empty. The pump is therefore asked to look again.
  if (allowed) pump_->RequestWork();
}

bool MessageLoop::WaitUntilSleepingForTesting() const {
  return pump_->WaitUntilSleepingForTesting();
}

bool MessageLoop::IsNested() const { return state_ && state_->run_depth > 1; }

void MessageLoop::AddTaskObserver(TaskObserver* observer) { task_observers_.AddObserver(observer); }

void MessageLoop::RemoveTaskObserver(TaskObserver* observer) {
  task_observers_.RemoveObserver(observer);
}

void MessageLoop::AddDestructionObserver(DestructionObserver* observer) {
  destruction_observers_.AddObserver(observer);
}

void MessageLoop::RemoveDestructionObserver(DestructionObserver* observer) {
  destruction_observers_.RemoveObserver(observer);
}

void MessageLoop::TakeIncomingBatch() {
  // Refilling only an empty work queue keeps posting order: with A still here and B, C incoming,
  // both wait until A is taken. The swap also empties the incoming queue, so the next post wakes
  // the pump again.
  if (!work_queue_.empty()) return;
  AutoLock guard(&incoming_queue_lock_);
  if (!incoming_queue_.empty()) work_queue_.swap(incoming_queue_);
}

int MessageLoop::PushDelayed(const QueuedTask& task) {
  QueuedTask copy = task;
  const int sequence_num = next_sequence_num_;
  copy.sequence_num = sequence_num;
  // Wraps like the 32-bit counter it is, without signed overflow.
  next_sequence_num_ = static_cast<int>(static_cast<unsigned>(next_sequence_num_) + 1u);
  delayed_work_queue_.push(std::move(copy));
  return sequence_num;
}

bool MessageLoop::DeferOrRun(QueuedTask& task) {
  // True means the task ran, false that it was parked for RunIdleWork. A non-nestable task met at
  // depth 2 is parked; at depth 1 it runs at once.
  if (task.nestable || !state_ || state_->run_depth == 1) {
    RunPendingTask(task);
    return true;
  }
  deferred_non_nestable_work_queue_.push_back(std::move(task));
  return false;
}

bool MessageLoop::RunImmediateWork() {
  if (!nestable_tasks_allowed_) return false;
  TakeIncomingBatch();
  while (!work_queue_.empty()) {
    QueuedTask task = std::move(work_queue_.front());
    work_queue_.pop_front();
    if (task.delayed_run_time) {
      const int sequence_num = PushDelayed(task);
      // The pump needs a new wake-up time only if this task became the earliest. With one due at
      // 500 on top, a task due at 300 changes the timer and one due at 700 does not.
      if (delayed_work_queue_.top().sequence_num == sequence_num)
        pump_->RequestDelayedWork(task.delayed_run_time);
    } else if (DeferOrRun(task)) {
      return true;
    }
    if (work_queue_.empty()) TakeIncomingBatch();
  }
  return false;
}

bool MessageLoop::RunDelayedWork(int64_t* next_delayed_work_time) {
  if (!nestable_tasks_allowed_ || delayed_work_queue_.empty()) {
    recent_tick_ = 0;
    *next_delayed_work_time = 0;
    return false;
  }
  const int64_t next_run_time = delayed_work_queue_.top().delayed_run_time;
  // The clock is read only when the cached tick does not already show the task as due. With a
  // cached tick of 1000, tasks due at 400 and 900 run without a reading, and one due at 1200
  // forces one.
  if (next_run_time > recent_tick_) {
    recent_tick_ = TimeTicks::Now().ToInternalValue();
    if (next_run_time > recent_tick_) {
      *next_delayed_work_time = next_run_time;
      return false;
    }
  }
  QueuedTask task = delayed_work_queue_.top();
  // Popped before it runs, because the task may start a nested run that works on this same heap.
  delayed_work_queue_.pop();
  if (!delayed_work_queue_.empty())
    *next_delayed_work_time = delayed_work_queue_.top().delayed_run_time;
  return DeferOrRun(task);
}

bool MessageLoop::RunIdleWork() {
  // Parked tasks go first, one per call, so a quit of the outermost run waits until they have run.
  // A nested run leaves them parked and may quit at once.
  if (state_ && state_->run_depth == 1 && !deferred_non_nestable_work_queue_.empty()) {
    QueuedTask task = std::move(deferred_non_nestable_work_queue_.front());
    deferred_non_nestable_work_queue_.pop_front();
    RunPendingTask(task);
    return true;
  }
  if (state_ && state_->quit_received) pump_->Quit();
  return false;
}

void MessageLoop::RunPendingTask(QueuedTask& task) {
  // Bars a nested run started by this task from running others unless the task calls
  // AllowNestedTasks(true).
  nestable_tasks_allowed_ = false;
  task_observers_.Notify([](TaskObserver* o) { o->BeforeTask(); });
  if (task.task) {
    // Run a copy and destroy the queued one afterwards, so that what the closure holds
    // is released once it has run.
    std::function<void()> closure = std::move(task.task);
    closure();
  }
  task_observers_.Notify([](TaskObserver* o) { o->AfterTask(); });
  nestable_tasks_allowed_ = true;
}

bool MessageLoop::DiscardPendingTasks() {
  while (!work_queue_.empty()) {
    QueuedTask task = std::move(work_queue_.front());
    work_queue_.pop_front();
    // Delayed tasks pass through the heap so that the result also counts those that had not
    // reached it yet.
    if (task.delayed_run_time) PushDelayed(task);
  }
  while (!deferred_non_nestable_work_queue_.empty())
    deferred_non_nestable_work_queue_.pop_front();
  const bool had_delayed = !delayed_work_queue_.empty();
  while (!delayed_work_queue_.empty()) delayed_work_queue_.pop();
  return had_delayed;
}

}  // namespace nbase
