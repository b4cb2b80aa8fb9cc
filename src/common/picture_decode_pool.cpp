#include "common/picture_decode_pool.h"

#include <pthread.h>

#include <QCoreApplication>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

class PictureDecodePool {
 public:
  PictureDecodePool() {
    for (int i = 0; i < kPictureDecodeThreads; ++i) threads_.emplace_back([this] { Run(); });
  }
  ~PictureDecodePool() { Stop(); }

  // Drops the tasks not begun and waits for those running; later posts are dropped.
  void Stop() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      stopping_ = true;
      tasks_.clear();
    }
    wake_.notify_all();
    for (std::thread& thread : threads_)
      if (thread.joinable()) thread.join();
  }

  void Post(std::function<void()> task) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (stopping_) return;
      tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
  }

 private:
  void Run() {
    pthread_setname_np(pthread_self(), "Picture Decode");
    for (;;) {
      std::function<void()> task;
      {
        std::unique_lock<std::mutex> hold(lock_);
        wake_.wait(hold, [this] { return stopping_ || !tasks_.empty(); });
        if (stopping_) return;
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
    }
  }

  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

PictureDecodePool& Pool() {
  static PictureDecodePool pool;
  return pool;
}

void StopPool() { Pool().Stop(); }

}  // namespace

void PostPictureDecode(std::function<void()> task) {
  // A decode must not outlive the application it decodes for (its decoders' plugins, the
  // loop its result goes to): the pool stops as the application object is destroyed.
  static const bool stops = (QCoreApplication::instance() && (qAddPostRoutine(StopPool), true));
  (void)stops;
  Pool().Post(std::move(task));
}
