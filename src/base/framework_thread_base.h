#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "base/message_loop.h"
#include "base/message_loop_proxy.h"
#include "base/thread.h"
#include "base/thread_local.h"
#include "base/waitable_event.h"
#include "base/weak_callback.h"

namespace nbase {

// Makes the loop of a thread started with kCustomMessageLoop; called on that thread.
class CustomMessageLoopFactory {
 public:
  virtual ~CustomMessageLoopFactory() = default;
  virtual MessageLoop* CreateLoop() = 0;
};

// The record each running framework thread keeps of itself, reachable only from it.
template <typename ThreadT>
struct FrameworkThreadTlsDataT {
  ThreadT* self = nullptr;
  bool quit_properly = false;  // the loop ended because of StopSoon
  int managed = 0;             // registrations in the thread registry
  int managed_thread_id = -1;  // the id it is registered under
  void* custom_data = nullptr;
};

// A thread that creates a message loop on itself, runs it, and tears it down when the
// loop quits. Start returns once the loop exists and Init has run on the thread.
//
// `Base` is the thread wrapper (nbase::Thread or its QObject twin); `Self` is the final
// framework thread class, whose per-thread records live in a slot of their own.
// A class that overrides Init or Cleanup must call Stop in its own destructor.
template <typename Base, typename Self>
class FrameworkThreadBase : public Base, public virtual SupportWeakCallback {
 public:
  using TlsData = FrameworkThreadTlsDataT<Self>;
  using CustomMessageLoopFactory = nbase::CustomMessageLoopFactory;

  explicit FrameworkThreadBase(const char* name)
      : started_(false, false), name_(name ? name : "") {
    // Made here, once, so that StopSoon can bind its quit closure from any thread.
    quit_flag_ = GetWeakFlag();
  }

  ~FrameworkThreadBase() override { Stop(); }

  bool Start() { return StartWithLoop(kDefaultMessageLoop, nullptr); }

  bool StartWithLoop(int loop_kind, MessageDispatcher* dispatcher) {
    if (message_loop()) return false;
    this->Close();  // an earlier run that ended by itself
    loop_kind_ = loop_kind;
    dispatcher_ = dispatcher;
    return DoStart();
  }

  // False for an empty factory, or when the thread already runs a loop.
  bool StartWithLoopFactory(std::shared_ptr<CustomMessageLoopFactory> factory,
                            MessageDispatcher* dispatcher) {
    if (!factory || message_loop()) return false;
    this->Close();
    factory_ = std::move(factory);
    loop_kind_ = kCustomMessageLoop;
    dispatcher_ = dispatcher;
    return DoStart();
  }

  // Runs the thread body on the calling thread; returns when its loop has quit.
  void RunOnCurrentThreadWithLoop(int loop_kind, MessageDispatcher* dispatcher) {
    loop_kind_ = loop_kind;
    dispatcher_ = dispatcher;
    on_own_thread_ = false;  // the caller's thread keeps its name
    running_ = true;
    Run();
  }

  // Asks the loop to quit once it is idle; from any thread, at most once per run. The
  // quit closure is the loop's final task: from here on posts to the thread are refused
  // (false), so the thread ends after a bounded drain even while closures re-post
  // themselves or other threads keep posting.
  void StopSoon() {
    std::shared_ptr<MessageLoopProxy> proxy = message_loop_proxy();
    if (!proxy) return;
    bool expected = false;
    if (!stopping_.compare_exchange_strong(expected, true)) return;
    proxy->PostFinalTask(
        WeakCallback<void (*)()>(quit_flag_, &FrameworkThreadBase::QuitCurrentLoop));
  }

  // StopSoon, then waits for the thread to end. On the owner's thread.
  void Stop() {
    if (!running_) return;
    StopSoon();
    this->Close();
    running_ = false;
    stopping_ = false;
  }

  bool IsRunning() const { return running_; }
  const std::string& thread_name() const { return name_; }
  int loop_kind() const { return loop_kind_; }

  // The loop, set while the thread runs one. To post from other threads use the proxy.
  MessageLoop* message_loop() const {
    std::lock_guard<std::mutex> guard(loop_mutex_);
    return message_loop_;
  }
  std::shared_ptr<MessageLoopProxy> message_loop_proxy() const {
    std::lock_guard<std::mutex> guard(loop_mutex_);
    return proxy_;
  }

  // The calling thread's record; null off a framework thread of this kind.
  static TlsData* GetTlsData() { return static_cast<TlsData*>(TlsSlot().Get().Get()); }
  static Self* current() {
    TlsData* tls = GetTlsData();
    return tls ? tls->self : nullptr;
  }
  static void* GetCustomTlsData() {
    TlsData* tls = GetTlsData();
    return tls ? tls->custom_data : nullptr;
  }
  static void SetCustomTlsData(void* data) {
    if (TlsData* tls = GetTlsData()) tls->custom_data = data;
  }
  static int GetManagedThreadId() {
    TlsData* tls = GetTlsData();
    return tls ? tls->managed_thread_id : -1;
  }
  static bool GetThreadWasQuitProperly() {
    TlsData* tls = GetTlsData();
    return tls && tls->quit_properly;
  }
  static void SetThreadWasQuitProperly(bool flag) {
    if (TlsData* tls = GetTlsData()) tls->quit_properly = flag;
  }

 protected:
  // Hooks run on the thread: Init after the loop exists (before Start returns), Cleanup
  // after the loop has quit (before it is destroyed).
  virtual void Init() {}
  virtual void Cleanup() {}

  void Run() override {
    TlsData* tls = GetTlsData();
    if (!tls) {
      tls = new TlsData;
      tls->self = static_cast<Self*>(this);
      TlsSlot().Get().Set(tls);
    }
    tls->quit_properly = false;
    this->set_thread_id(Thread::CurrentId());
    if (on_own_thread_ && !name_.empty()) Thread::SetThreadName(Thread::CurrentId(), name_);

    MessageLoop* loop = nullptr;
    if (loop_kind_ == kCustomMessageLoop)
      loop = factory_ ? factory_->CreateLoop() : nullptr;
    else
      loop = new MessageLoop;  // the window and completion-port kinds included
    // A StopSoon of an earlier run that ended without Stop must not hold back this run's.
    // No StopSoon can act before the loop is published below.
    stopping_ = false;
    if (!loop) {
      // A factory that makes no loop: the start fails.
      start_failed_ = true;
      started_.Signal();
      EndRun(tls);
      return;
    }
    {
      std::lock_guard<std::mutex> guard(loop_mutex_);
      message_loop_ = loop;
      proxy_ = loop->GetProxy();
    }

    Init();
    started_.Signal();
    loop->RunWithDispatcher(dispatcher_);
    Cleanup();

    {
      std::lock_guard<std::mutex> guard(loop_mutex_);
      message_loop_ = nullptr;
      proxy_.reset();
    }
    delete loop;
    if (loop_kind_ == kCustomMessageLoop) factory_.reset();
    EndRun(tls);
  }

 private:
  bool DoStart() {
    start_failed_ = false;
    on_own_thread_ = true;
    if (!this->Create()) return false;
    started_.Wait();
    if (start_failed_) {
      this->Close();
      return false;
    }
    running_ = true;
    return true;
  }

  void EndRun(TlsData* tls) {
    this->set_thread_id(0);
    TlsSlot().Get().Set(nullptr);
    delete tls;
  }

  static void QuitCurrentLoop() {
    if (MessageLoop* loop = MessageLoop::Current()) loop->Quit();
    SetThreadWasQuitProperly(true);
  }

  static LazyThreadLocalSlot& TlsSlot() {
    static LazyThreadLocalSlot slot;
    return slot;
  }

  std::atomic<bool> running_{false};
  std::atomic<bool> stopping_{false};
  int loop_kind_ = kDefaultMessageLoop;
  mutable std::mutex loop_mutex_;
  MessageLoop* message_loop_ = nullptr;
  std::shared_ptr<MessageLoopProxy> proxy_;
  std::shared_ptr<CustomMessageLoopFactory> factory_;
  MessageDispatcher* dispatcher_ = nullptr;
  WaitableEvent started_;
  bool start_failed_ = false;
  bool on_own_thread_ = true;
  std::string name_;
  std::weak_ptr<WeakFlag> quit_flag_;
};

}  // namespace nbase
