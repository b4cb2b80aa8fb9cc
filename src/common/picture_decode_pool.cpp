#include "common/picture_decode_pool.h"

#include <pthread.h>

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
  ~PictureDecodePool() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      stopping_ = true;
      tasks_.clear();
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) thread.join();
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

}  // namespace

void PostPictureDecode(std::function<void()> task) {
  static PictureDecodePool pool;
  pool.Post(std::move(task));
}
