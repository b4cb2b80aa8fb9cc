#pragma once

#include <QObject>

#include "base/framework_thread_base.h"
#include "base/thread.h"

namespace nbase {

// A thread that is also a QObject (no parent), so that it can carry signals.
class QBaseThread : public QObject, public Thread {
 public:
  QBaseThread() : QObject(nullptr) {}
};

class FrameworkQThread;
using FrameworkQThreadTlsData = FrameworkThreadTlsDataT<FrameworkQThread>;

// The task threads' thread type: a QObject thread with a message loop of its own.
class FrameworkQThread : public FrameworkThreadBase<QBaseThread, FrameworkQThread> {
 public:
  explicit FrameworkQThread(const char* name) : FrameworkThreadBase(name) {}
  ~FrameworkQThread() override { Stop(); }
};

}  // namespace nbase
