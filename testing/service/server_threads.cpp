#include "server_threads.h"

#include <sys/socket.h>

namespace service_double {

// ---- GrowingThreadPool ------------------------------------------------------

void GrowingThreadPool::enqueue(std::function<void()> fn) {
  std::lock_guard<std::mutex> lock(mutex_);
  jobs_.push_back(std::move(fn));
  // Every queued job needs a free worker of its own; idle ones are reused first.
  if (!shutdown_ && threads_.size() - busy_ < jobs_.size() && threads_.size() < max_)
    threads_.emplace_back([this] { Work(); });
  else
    cond_.notify_one();
}

void GrowingThreadPool::shutdown() {
  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    shutdown_ = true;
    // No worker starts after this, so the list is complete.
    threads.swap(threads_);
  }
  cond_.notify_all();
  for (std::thread& t : threads) t.join();
}

void GrowingThreadPool::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    cond_.wait(lock, [this] { return !jobs_.empty() || shutdown_; });
    if (jobs_.empty()) return;  // shut down, nothing left to run
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    ++busy_;
    lock.unlock();
    job();
    lock.lock();
    --busy_;
  }
}

// ---- ConnectionTracker ------------------------------------------------------

namespace {

// Process-wide ex-data slots: the context's tracker, and the tracker on each connection
// it follows (whose release tells the tracker the connection is gone).
int ContextSlot() {
  static const int slot = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return slot;
}

int ConnectionSlot(CRYPTO_EX_free* onFree) {
  static const int slot = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, onFree);
  return slot;
}

}  // namespace

void ConnectionTracker::Watch(SSL_CTX* ctx) {
  ConnectionSlot(&ConnectionTracker::OnFree);
  SSL_CTX_set_ex_data(ctx, ContextSlot(), this);
  SSL_CTX_set_info_callback(ctx, &ConnectionTracker::OnInfo);
}

void ConnectionTracker::OnInfo(const SSL* constSsl, int where, int) {
  if (!(where & SSL_CB_HANDSHAKE_START)) return;
  SSL* ssl = const_cast<SSL*>(constSsl);
  auto* tracker =
      static_cast<ConnectionTracker*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), ContextSlot()));
  const int fd = SSL_get_fd(ssl);
  if (!tracker || fd < 0) return;
  SSL_set_ex_data(ssl, ConnectionSlot(&ConnectionTracker::OnFree), tracker);
  tracker->Opened(fd);
}

void ConnectionTracker::OnFree(void* parent, void* ptr, CRYPTO_EX_DATA*, int, long, void*) {
  // Called for every connection, followed or not; the socket is still open here.
  if (!ptr || !parent) return;
  const int fd = SSL_get_fd(static_cast<SSL*>(parent));
  if (fd >= 0) static_cast<ConnectionTracker*>(ptr)->Closed(fd);
}

void ConnectionTracker::Opened(int fd) {
  std::lock_guard<std::mutex> lock(mutex_);
  open_.insert(fd);
  if (closing_) ::shutdown(fd, SHUT_RDWR);
}

void ConnectionTracker::Closed(int fd) {
  std::lock_guard<std::mutex> lock(mutex_);
  open_.erase(fd);
}

size_t ConnectionTracker::OpenCount() {
  std::lock_guard<std::mutex> lock(mutex_);
  return open_.size();
}

void ConnectionTracker::CloseAll() {
  std::lock_guard<std::mutex> lock(mutex_);
  closing_ = true;
  // Under the lock: a socket leaves the set before it is closed, so no descriptor here
  // can have been reused for something else.
  for (int fd : open_) ::shutdown(fd, SHUT_RDWR);
}

}  // namespace service_double
