#pragma once

// The double's HTTPS servers keep each connection on a worker thread of their own while
// it lives (idle kept-alive ones included). Two helpers make that cheap to start and
// quick to stop:
//  - GrowingThreadPool starts a worker only when a connection finds none free: a pool
//    made whole before the first accept cost seconds of thread starts before the double's
//    first answer (tens of seconds under a race checker on a loaded machine).
//  - ConnectionTracker knows every open TLS connection of a server, so that a stop can
//    end them: an idle kept-alive connection otherwise holds its worker, and with it the
//    stop, for the whole keep-alive time.

#include <httplib.h>
#include <openssl/ssl.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace service_double {

class GrowingThreadPool : public httplib::TaskQueue {
 public:
  explicit GrowingThreadPool(size_t maxThreads) : max_(maxThreads) {}
  ~GrowingThreadPool() override { shutdown(); }

  // A job waits for a free worker only when maxThreads are busy.
  void enqueue(std::function<void()> fn) override;
  // Runs the jobs still queued, then joins every worker.
  void shutdown() override;

 private:
  void Work();

  const size_t max_;
  std::mutex mutex_;
  std::condition_variable cond_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  size_t busy_ = 0;
  bool shutdown_ = false;
};

class ConnectionTracker {
 public:
  ConnectionTracker() = default;
  ConnectionTracker(const ConnectionTracker&) = delete;
  ConnectionTracker& operator=(const ConnectionTracker&) = delete;

  // Follows every connection made from ctx from its handshake until its TLS state is
  // freed (the server closes the socket only after that). Call before the server runs;
  // the tracker must outlive ctx's connections.
  void Watch(SSL_CTX* ctx);
  // Shuts down every open connection and each one whose handshake starts from now on,
  // so that their workers see the end of the stream at once.
  void CloseAll();
  // Connections open now (handshaken, their TLS state not yet freed).
  size_t OpenCount();

 private:
  static void OnInfo(const SSL* ssl, int where, int ret);
  static void OnFree(void* parent, void* ptr, CRYPTO_EX_DATA* ad, int idx, long argl, void* argp);
  void Opened(int fd);
  void Closed(int fd);

  std::mutex mutex_;
  std::set<int> open_;
  bool closing_ = false;
};

}  // namespace service_double
