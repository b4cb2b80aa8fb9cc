/*
 * Creates, starts and stops a fixed set of task threads, held in an array whose index is the
 * thread id. The Init and Cleanup hooks of each thread enter it in QThreadManager and take it out
 * again. Stopping leaves null slots, so a second stop finds nothing to do.
 */
#include "base/base_thread_manager.h"

#include "base/thread_manager.h"

namespace {

const char* const kThreadNames[kTaskThreadCount] = {
    "Api Task Thread",         "Heartbeat Task Thread",   "Http Task Thread",
    "UiHelper Task Thread",    "More Task Helper Thread", "WebSocket Task Thread",
};

}  // namespace

BaseTaskThread::BaseTaskThread(int thread_id, const char* name)
    : FrameworkQThread(name), thread_id_(thread_id) {}

// Stopped here, while the hooks below still belong to this object.
BaseTaskThread::~BaseTaskThread() { Stop(); }

void BaseTaskThread::Init() { QThreadManager::RegisterThread(thread_id_); }

void BaseTaskThread::Cleanup() { QThreadManager::UnregisterThread(); }

BaseThreadManager& BaseThreadManager::GetInstance() {
  static BaseThreadManager manager;
  return manager;
}

// For the shared instance this runs at static destruction and catches threads still held then;
// after StopThreads each delete acts on null.
BaseThreadManager::~BaseThreadManager() {
  for (int id = kTaskThreadCount - 1; id >= 0; --id) {
    delete threads_[id];
    threads_[id] = nullptr;
  }
}

const char* BaseThreadManager::ThreadName(int id) {
  return id >= 0 && id < kTaskThreadCount ? kThreadNames[id] : "";
}

void BaseThreadManager::StartThreads() {
  for (int id = 0; id < kTaskThreadCount; ++id) {
    // A repeated start replaces the thread in the slot, and the delete stops the old one first. On
    // the first call the slot is null.
    delete threads_[id];
    threads_[id] = new BaseTaskThread(id, kThreadNames[id]);
    threads_[id]->Start();
  }
}

void BaseThreadManager::StopThreads() {
  for (int id = 0; id < kTaskThreadCount; ++id) {
    if (!threads_[id]) continue;
    threads_[id]->Stop();
    delete threads_[id];
    threads_[id] = nullptr;
  }
}

bool BaseThreadManager::Cleanup() {
  StopThreads();
  return nbase::ThreadManager::UnregisterThread();
}

int BaseThreadManager::Stop() {
  StopThreads();
  return 0;
}

BaseTaskThread* BaseThreadManager::thread(int id) const {
  return id >= 0 && id < kTaskThreadCount ? threads_[id] : nullptr;
}
