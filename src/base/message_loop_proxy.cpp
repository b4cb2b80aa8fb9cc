/*
 * Lets any thread post to a loop that may be destroyed meanwhile. Calls go through a raw loop
 * pointer guarded by the proxy's lock, which is held for the whole call into the loop; the loop
 * clears that pointer in its destructor, and posts then return false. The proxy's shared pointers
 * end in DestroyOnLoopThread instead of a plain delete.
 */
#include "base/message_loop_proxy.h"

#include "base/message_loop.h"

namespace nbase {

MessageLoopProxy::MessageLoopProxy(MessageLoop* loop) : target_message_loop_(loop) {}

MessageLoopProxy::~MessageLoopProxy() = default;

std::shared_ptr<MessageLoopProxy> MessageLoopProxy::Create(MessageLoop* loop) {
  // The custom deleter runs on whichever thread drops the last reference, so it is left to
  // DestroyOnLoopThread to decide where the proxy is deleted.
  return std::shared_ptr<MessageLoopProxy>(
      new MessageLoopProxy(loop), [](MessageLoopProxy* proxy) { proxy->DestroyOnLoopThread(); });
}

std::shared_ptr<MessageLoopProxy> MessageLoopProxy::Current() {
  MessageLoop* loop = MessageLoop::Current();
  return loop ? loop->GetProxy() : std::shared_ptr<MessageLoopProxy>();
}

bool MessageLoopProxy::PostTask(const std::function<void()>& task) {
  AutoLock guard(&lock_);
  if (!target_message_loop_) return false;
  return target_message_loop_->PostTask(task);
}

bool MessageLoopProxy::PostDelayedTask(const std::function<void()>& task, TimeDelta delay) {
  AutoLock guard(&lock_);
  if (!target_message_loop_) return false;
  // A zero delay becomes an immediate task here and keeps its place among the other immediate
  // ones, whereas the loop's own PostDelayedTask would send it through the heap. A negative delay
  // still goes that way.
  if (delay.InMicroseconds() == 0) return target_message_loop_->PostTask(task);
  return target_message_loop_->PostDelayedTask(task, delay);
}

bool MessageLoopProxy::PostNonNestableTask(const std::function<void()>& task) {
  AutoLock guard(&lock_);
  if (!target_message_loop_) return false;
  return target_message_loop_->PostNonNestableTask(task);
}

bool MessageLoopProxy::PostNonNestableDelayedTask(const std::function<void()>& task,
                                                  TimeDelta delay) {
  AutoLock guard(&lock_);
  if (!target_message_loop_) return false;
  if (delay.InMicroseconds() == 0) return target_message_loop_->PostNonNestableTask(task);
  return target_message_loop_->PostNonNestableDelayedTask(task, delay);
}

bool MessageLoopProxy::PostFinalTask(const std::function<void()>& task) {
  AutoLock guard(&lock_);
  if (!target_message_loop_) return false;
  return target_message_loop_->PostFinalTask(task);
}

bool MessageLoopProxy::RunsOnCurrentThread() const {
  AutoLock guard(&lock_);
  // Once detached this is false on every thread, the loop's former one included.
  return target_message_loop_ && target_message_loop_ == MessageLoop::Current();
}

void MessageLoopProxy::DetachFromLoop() {
  // Taking the lock waits for a post in progress on another thread, so once this returns no such
  // call is still using the loop.
  AutoLock guard(&lock_);
  target_message_loop_ = nullptr;
}

void MessageLoopProxy::DestroyOnLoopThread() const {
  auto* self = const_cast<MessageLoopProxy*>(this);
  bool deferred = false;
  {
    AutoLock guard(&lock_);
    if (target_message_loop_ && target_message_loop_ != MessageLoop::Current()) {
      // The closure owns the proxy: run, it deletes it on the loop's thread; discarded
      // unrun with the loop's pending tasks, it deletes it then.
      // Taken even by a loop that takes no more tasks, which still destroys it.
      std::shared_ptr<MessageLoopProxy> owner(self);
      QueuedTask task;
      task.nestable = false;
      task.task = [owner]() mutable { owner.reset(); };
      target_message_loop_->Enqueue(std::move(task), MessageLoop::Admission::kEvenIfClosed);
      deferred = true;
    }
  }
  // Deleted only after the guard's scope has ended, because the lock is a member of the proxy.
  if (!deferred) delete self;
}

}  // namespace nbase
