#pragma once

#include "base/framework_thread_base.h"
#include "base/thread.h"

namespace nbase {

class FrameworkThread;
using FrameworkThreadTlsData = FrameworkThreadTlsDataT<FrameworkThread>;

// A plain thread with a message loop of its own (the registry nbase::ThreadManager
// knows these threads by id).
class FrameworkThread : public FrameworkThreadBase<Thread, FrameworkThread> {
 public:
  explicit FrameworkThread(const char* name) : FrameworkThreadBase(name) {}
  ~FrameworkThread() override { Stop(); }
};

}  // namespace nbase
