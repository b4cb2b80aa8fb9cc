#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace nbase {

// An operating-system thread that runs the virtual Run. Closing it waits for it to end;
// a thread is never killed. A derived class whose Run uses its own members must close
// the thread in its own destructor, before those members go.
class Thread {
 public:
  Thread();
  virtual ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Starts a thread running ThreadProc with this object; false when it cannot be made.
  bool Create();
  // Waits for the thread to end. Called on the thread itself it cannot wait, so it lets
  // the thread go on alone.
  void Close();

  // The kernel id of the running thread, 0 when none.
  uint32_t thread_id() const { return thread_id_.load(); }
  // 0 keeps the starter's scheduling priority. 1 lowest, 2 below normal, 3 highest,
  // 4 time-critical, 5 and above below normal; applied as the thread's nice value when it
  // starts (raising it needs the privilege to; without it the thread keeps the default).
  int thread_priority() const { return priority_; }
  void set_thread_priority(int priority) { priority_ = priority; }

  static void ThreadProc(Thread* thread);
  static void Sleep(int milliseconds);
  static void YieldThread();
  // Names a thread of this process; names are cut to 15 bytes (the kernel's limit),
  // never inside a UTF-8 sequence.
  static void SetThreadName(uint32_t thread_id, const std::string& name);
  static uint32_t CurrentId();

 protected:
  virtual void Run() {}
  void set_thread_id(uint32_t id) { thread_id_.store(id); }

 private:
  std::thread thread_;
  std::atomic<uint32_t> thread_id_{0};
  int priority_ = 0;
};

}  // namespace nbase
