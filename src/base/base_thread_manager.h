#pragma once

#include "base/framework_qt_thread.h"
#include "base/q_thread_manager.h"

// The ids of the six task threads.
enum TaskThreadId {
  kThreadApi = 0,             // "Api Task Thread"
  kThreadHeartbeat = 1,       // "Heartbeat Task Thread"
  kThreadHttp = 2,            // "Http Task Thread"
  kThreadUiHelper = 3,        // "UiHelper Task Thread"
  kThreadMoreTaskHelper = 4,  // "More Task Helper Thread"
  kThreadWebSocket = 5,       // "WebSocket Task Thread"
  kTaskThreadCount = 6,
};

// A task thread: registers itself in QThreadManager under its id while its loop runs.
class BaseTaskThread : public nbase::FrameworkQThread {
 public:
  BaseTaskThread(int thread_id, const char* name);
  ~BaseTaskThread() override;

  int task_thread_id() const { return thread_id_; }

 protected:
  void Init() override;
  void Cleanup() override;

 private:
  const int thread_id_;
};

// Owns the six task threads. Start-up calls StartThreads once on the UI thread; the exit
// sequence stops them with Cleanup (or its alias Stop).
class BaseThreadManager {
 public:
  static BaseThreadManager& GetInstance();

  BaseThreadManager() = default;
  // Deletes the threads it still holds, id 5 first (each stops its own thread).
  virtual ~BaseThreadManager();
  BaseThreadManager(const BaseThreadManager&) = delete;
  BaseThreadManager& operator=(const BaseThreadManager&) = delete;

  // Starts threads 0 to 5 one after another; each is registered before the next starts.
  void StartThreads();
  // Stops threads 0 to 5 in id order: closures queued before a thread's stop and due
  // still run, closures not yet due are destroyed unrun, and posts to a thread once its
  // stop was asked get false (so a closure that re-posts itself cannot hold the exit).
  // A closure on a later thread that posts to an earlier one gets false.
  void StopThreads();
  // StopThreads, then unregisters the calling thread from nbase::ThreadManager; that
  // result is returned (false on the UI thread, which is never registered there).
  bool Cleanup();
  // The exit sequence's name for StopThreads.
  int Stop();

  BaseTaskThread* thread(int id) const;

  static const char* ThreadName(int id);

 private:
  BaseTaskThread* threads_[kTaskThreadCount] = {};
};
