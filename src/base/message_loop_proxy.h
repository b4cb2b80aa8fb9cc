#pragma once

#include <functional>
#include <memory>

#include "base/lock.h"
#include "base/time.h"
#include "base/weak_callback.h"

namespace nbase {

class MessageLoop;

// The handle through which other threads reach a message loop. It outlives its loop:
// once the loop is gone, or has taken its final task, every post is refused (false) and
// the closure is not kept.
// Made by the loop; held by std::shared_ptr whose last release destroys the proxy on the
// loop's thread while the loop lives.
class MessageLoopProxy : public SupportWeakCallback {
 public:
  ~MessageLoopProxy() override;

  // The calling thread's loop's proxy, or an empty pointer.
  static std::shared_ptr<MessageLoopProxy> Current();

  virtual bool PostTask(const std::function<void()>& task);
  // A delay of exactly 0 posts an immediate task.
  virtual bool PostDelayedTask(const std::function<void()>& task, TimeDelta delay);
  virtual bool PostNonNestableTask(const std::function<void()>& task);
  virtual bool PostNonNestableDelayedTask(const std::function<void()>& task, TimeDelta delay);
  // Posts the last task the loop takes (MessageLoop::PostFinalTask).
  virtual bool PostFinalTask(const std::function<void()>& task);
  virtual bool RunsOnCurrentThread() const;

 private:
  friend class MessageLoop;

  explicit MessageLoopProxy(MessageLoop* loop);
  static std::shared_ptr<MessageLoopProxy> Create(MessageLoop* loop);

  // Called by the loop's destructor: every later post is refused.
  virtual void DetachFromLoop();
  // The shared pointer's deleter.
  virtual void DestroyOnLoopThread() const;

  mutable CriticalSectionLock lock_;
  MessageLoop* target_message_loop_;
};

}  // namespace nbase
