#include "base/thread.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <system_error>

namespace nbase {

namespace {

constexpr size_t kMaxThreadNameBytes = 15;

std::string CutThreadName(const std::string& name) {
  if (name.size() <= kMaxThreadNameBytes) return name;
  size_t end = kMaxThreadNameBytes;
  // Back off continuation bytes so that no UTF-8 sequence is split.
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  return name.substr(0, end);
}

// Nice values for the priority levels above 0.
int NiceValueForPriority(int priority) {
  switch (priority) {
    case 1:
      return 10;  // lowest
    case 2:
      return 5;  // below normal
    case 3:
      return -10;  // highest
    case 4:
      return -20;  // time-critical
    default:
      return 5;  // below normal
  }
}

}  // namespace

Thread::Thread() = default;

Thread::~Thread() { Close(); }

bool Thread::Create() {
  if (thread_.joinable()) {
    if (thread_.get_id() == std::this_thread::get_id()) return false;
    thread_.join();  // an earlier run that has ended by itself
  }
  // The new thread stores its id before Create returns, so that the owner can address
  // (name, look up) the thread as soon as it exists.
  std::promise<void> id_stored;
  std::future<void> id_known = id_stored.get_future();
  try {
    thread_ = std::thread(
        [this](std::promise<void> stored) {
          set_thread_id(CurrentId());
          stored.set_value();
          ThreadProc(this);
        },
        std::move(id_stored));
  } catch (const std::system_error&) {
    set_thread_id(0);
    return false;
  }
  id_known.wait();
  return true;
}

void Thread::Close() {
  if (!thread_.joinable()) return;
  if (thread_.get_id() == std::this_thread::get_id())
    thread_.detach();
  else
    thread_.join();
  set_thread_id(0);
}

void Thread::ThreadProc(Thread* thread) {
  if (!thread) return;
  if (thread->priority_ > 0)
    setpriority(PRIO_PROCESS, static_cast<id_t>(CurrentId()), NiceValueForPriority(thread->priority_));
  thread->Run();
}

void Thread::Sleep(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void Thread::YieldThread() { sched_yield(); }

void Thread::SetThreadName(uint32_t thread_id, const std::string& name) {
  const std::string cut = CutThreadName(name);
  if (thread_id == CurrentId()) {
    pthread_setname_np(pthread_self(), cut.c_str());
    return;
  }
  char path[64];
  std::snprintf(path, sizeof(path), "/proc/self/task/%u/comm", thread_id);
  if (FILE* f = std::fopen(path, "w")) {
    std::fputs(cut.c_str(), f);
    std::fclose(f);
  }
}

uint32_t Thread::CurrentId() { return static_cast<uint32_t>(syscall(SYS_gettid)); }

}  // namespace nbase
