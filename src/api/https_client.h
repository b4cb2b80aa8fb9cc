#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <curl/curl.h>

class CHttpRequest;
using HttpCompletion = std::function<void(const std::shared_ptr<CHttpRequest>&)>;

// One request of the HTTP client. Only response and curlCode change after
// construction, and only on the request thread that runs the transfer.
class CHttpRequest {
 public:
  enum Type { kGet = 0, kPost = 1, kPut = 2, kDelete = 3 };

  // Takes ownership of headers (freed with the request).
  CHttpRequest(int type, curl_slist* headers, const std::string& url, const std::string& body,
               HttpCompletion callback);
  ~CHttpRequest();
  CHttpRequest(const CHttpRequest&) = delete;
  CHttpRequest& operator=(const CHttpRequest&) = delete;

  const int64_t id;
  const int type;
  const std::string url;
  const std::string body;
  std::string response;
  const HttpCompletion callback;
  curl_slist* const headers;
  int curlCode = 90;  // libcurl's result once the transfer has ended
  // Bytes of (decoded) reply kept at most; set by the client when the transfer starts.
  // Past it the response is dropped and the transfer ends (curlCode 23 or 63).
  size_t responseLimit = 0;
};

// Process-wide asynchronous HTTP(S) client: request threads (one per processor) each
// drive their transfers with one curl multi handle; completion threads (as many) run
// the completion functions. A completion runs once for every request whose transfer
// ended before Stop, including failed transfers (empty or partial response).
class CHttpClient {
 public:
  static CHttpClient& GetInstance();

  // threads < 1 means one per processor.
  explicit CHttpClient(int threads = 0);
  virtual ~CHttpClient();
  CHttpClient(const CHttpClient&) = delete;
  CHttpClient& operator=(const CHttpClient&) = delete;

  int Get(const std::string& url, curl_slist* headers, HttpCompletion callback);
  int64_t Post(const std::string& url, const std::string& body, curl_slist* headers,
               HttpCompletion callback);
  int Put(const std::string& url, const std::string& body, curl_slist* headers,
          HttpCompletion callback);
  int Delete(const std::string& url, const std::string& body, curl_slist* headers,
             HttpCompletion callback);

  void Enqueue(const std::shared_ptr<CHttpRequest>& request);
  void Start();
  // Ends every thread; requests not yet completed never complete. Not to be called
  // from a request or completion thread.
  void Stop();
  // Waits until every request enqueued so far has completed and its callback has run,
  // or `bound` has passed; true when nothing is left. The exit calls it before Stop so
  // that a last request (the sign-out) is not cut off. Not from a completion thread.
  bool WaitUntilIdle(std::chrono::milliseconds bound);

  // Limits applied to requests set up from now on. The whole transfer's limit runs on
  // the tick clock (nbase::TimeTicks), so a test steps it with a manual clock; a transfer
  // past it ends with CURLE_OPERATION_TIMEDOUT. The connect limit is libcurl's, in real time.
  void SetTimeouts(int connectTimeoutMs, int timeoutMs);
  // 0 restores the default, kmv_sdk::kMaxReplyBytes (32 MiB).
  void SetReplyLimit(size_t bytes);

  // Certificates trusted besides the system store: by default "all.pem" beside the
  // program, when present. An empty path trusts the system store alone.
  static void SetCaFile(const std::string& path);
  static std::string GetCaFile();

 private:
  struct Worker;

  void RunMultiLoop(Worker* worker);
  void RunCompletionLoop();
  CURL* SetupEasyHandle(const std::shared_ptr<CHttpRequest>& request);
  void Complete(const std::shared_ptr<CHttpRequest>& request);

  const int threadCount_;
  std::atomic<int> connectTimeoutMs_{20000};
  std::atomic<int> timeoutMs_{30000};
  std::atomic<size_t> replyLimit_{0};  // 0: the default
  std::atomic<bool> started_{false};
  std::atomic<bool> stopping_{false};

  std::list<std::shared_ptr<CHttpRequest>> pending_;
  std::mutex pendingMutex_;
  std::condition_variable pendingCond_;
  int idleWorkers_ = 0;      // guarded by pendingMutex_
  size_t nextWakeup_ = 0;    // guarded by pendingMutex_

  std::list<std::shared_ptr<CHttpRequest>> done_;
  std::mutex doneMutex_;
  std::condition_variable doneCond_;

  // Requests enqueued whose callback has not run yet.
  std::mutex idleMutex_;
  std::condition_variable idleCond_;
  size_t unfinished_ = 0;

  std::vector<std::unique_ptr<Worker>> workers_;
  std::vector<std::shared_ptr<std::thread>> requestThreads_;
  std::vector<std::shared_ptr<std::thread>> completionThreads_;
};
