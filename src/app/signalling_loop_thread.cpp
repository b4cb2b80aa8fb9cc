#include "app/signalling_loop_thread.h"

#include <chrono>

#include "agora/ag_login_manager.h"

SignallingLoopThread& SignallingLoopThread::GetInstance() {
  // The login manager is made first so that it outlives the loop, which uses it to stop.
  AGLoginManager::GetInstance();
  static SignallingLoopThread instance;
  return instance;
}

SignallingLoopThread::~SignallingLoopThread() { Stop(); }

void SignallingLoopThread::Start() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (started_) return;
  started_ = true;
  ended_ = false;
  if (!Create()) {
    started_ = false;
    ended_ = true;
  }
}

void SignallingLoopThread::Stop() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!started_) return;
  // A stop that reaches the SDK before its loop has begun is forgotten when the loop
  // begins, so it is asked again until the loop has returned.
  while (!ended_) {
    lock.unlock();
    AGLoginManager::GetInstance()->StopSdk();
    lock.lock();
    ended_cv_.wait_for(lock, std::chrono::milliseconds(50), [this] { return ended_; });
  }
  lock.unlock();
  Close();
  lock.lock();
  started_ = false;
}

bool SignallingLoopThread::IsStarted() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return started_;
}

void SignallingLoopThread::Run() {
  SetThreadName(CurrentId(), "AgoraSignalling");
  AGLoginManager::GetInstance()->StartSdk();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
  }
  ended_cv_.notify_all();
}
