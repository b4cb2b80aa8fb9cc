#include "api/https_client.h"

#include <unistd.h>

#include <unordered_map>

#include "api/api_log.h"
#include "api/request_signing.h"
#include "base/time.h"
#include "base/utf_util.h"
#include "sdk/common/curl_policy.h"

namespace {

std::atomic<int64_t> g_nextRequestId{0};

std::mutex& CaFileMutex() {
  static auto* mutex = new std::mutex;  // outlives the client's threads at exit
  return *mutex;
}

// "all.pem" in the program's folder.
std::string DefaultCaFile() {
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  if (n <= 0) return "all.pem";
  std::string path(buffer, size_t(n));
  const size_t slash = path.rfind('/');
  return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "all.pem";
}

std::string& CaFile() {
  static auto* path = new std::string(DefaultCaFile());  // read by request threads
  return *path;
}

// Past the reply limit the response is dropped and the transfer ends (CURLE_WRITE_ERROR),
// so a hostile or compressed reply costs no more memory than the limit.
size_t AppendResponseData(char* data, size_t size, size_t count, void* target) {
  if (!data || !target) return 0;
  auto* request = static_cast<CHttpRequest*>(target);
  const size_t n = size * count;
  return kmv_sdk::AppendWithinLimit(request->response, data, n, request->responseLimit) ? n : 0;
}

size_t ReadNothing(char*, size_t, size_t, void*) { return 0; }

size_t DiscardHeader(char*, size_t size, size_t count, void*) { return size * count; }

}  // namespace

CHttpRequest::CHttpRequest(int type, curl_slist* headers, const std::string& url,
                           const std::string& body, HttpCompletion callback)
    : id(g_nextRequestId.fetch_add(1)),
      type(type),
      url(url),
      body(body),
      callback(std::move(callback)),
      headers(headers) {}

CHttpRequest::~CHttpRequest() {
  if (headers) curl_slist_free_all(headers);
}

struct CHttpClient::Worker {
  CURLM* multi = nullptr;
};

CHttpClient& CHttpClient::GetInstance() {
  static CHttpClient client;
  return client;
}

CHttpClient::CHttpClient(int threads)
    : threadCount_(threads > 0 ? threads
                               : std::max(1, int(std::thread::hardware_concurrency()))) {
  curl_global_init(CURL_GLOBAL_ALL);
  Start();
}

CHttpClient::~CHttpClient() {
  Stop();
  // Requests still queued go without completion.
  pending_.clear();
  done_.clear();
  curl_global_cleanup();
}

void CHttpClient::SetTimeouts(int connectTimeoutMs, int timeoutMs) {
  connectTimeoutMs_ = connectTimeoutMs;
  timeoutMs_ = timeoutMs;
}

void CHttpClient::SetReplyLimit(size_t bytes) { replyLimit_ = bytes; }

void CHttpClient::SetCaFile(const std::string& path) {
  std::lock_guard<std::mutex> lock(CaFileMutex());
  CaFile() = path;
}

std::string CHttpClient::GetCaFile() {
  std::lock_guard<std::mutex> lock(CaFileMutex());
  return CaFile();
}

int CHttpClient::Get(const std::string& url, curl_slist* headers, HttpCompletion callback) {
  Enqueue(std::make_shared<CHttpRequest>(CHttpRequest::kGet, headers, url, std::string(),
                                         std::move(callback)));
  return 0;
}

int64_t CHttpClient::Post(const std::string& url, const std::string& body, curl_slist* headers,
                          HttpCompletion callback) {
  auto request = std::make_shared<CHttpRequest>(CHttpRequest::kPost, headers, url, body,
                                                std::move(callback));
  const int64_t id = request->id;
  Enqueue(request);
  return id;
}

int CHttpClient::Put(const std::string& url, const std::string& body, curl_slist* headers,
                     HttpCompletion callback) {
  Enqueue(std::make_shared<CHttpRequest>(CHttpRequest::kPut, headers, url, body,
                                         std::move(callback)));
  return 0;
}

int CHttpClient::Delete(const std::string& url, const std::string& body, curl_slist* headers,
                        HttpCompletion callback) {
  Enqueue(std::make_shared<CHttpRequest>(CHttpRequest::kDelete, headers, url, body,
                                         std::move(callback)));
  return 0;
}

void CHttpClient::Enqueue(const std::shared_ptr<CHttpRequest>& request) {
  {
    std::lock_guard<std::mutex> idle(idleMutex_);
    ++unfinished_;
  }
  std::lock_guard<std::mutex> lock(pendingMutex_);
  pending_.push_back(request);
  if (stopping_ || workers_.empty()) return;
  if (idleWorkers_ > 0) {
    pendingCond_.notify_one();
  } else {
    // Every request thread is busy polling its transfers: wake one of them.
    curl_multi_wakeup(workers_[nextWakeup_++ % workers_.size()]->multi);
  }
}

void CHttpClient::Start() {
  bool expected = false;
  if (!started_.compare_exchange_strong(expected, true)) return;
  {
    std::lock_guard<std::mutex> lock(pendingMutex_);
    for (int i = 0; i < threadCount_; ++i) {
      auto worker = std::make_unique<Worker>();
      worker->multi = curl_multi_init();
      if (!worker->multi) continue;
      workers_.push_back(std::move(worker));
    }
  }
  for (auto& worker : workers_) {
    Worker* w = worker.get();
    requestThreads_.push_back(std::make_shared<std::thread>([this, w] { RunMultiLoop(w); }));
  }
  // A test's clock moved by hand: the request threads look at their limits again.
  nbase::TimeTicks::AddClockListener(this, [this] {
    std::lock_guard<std::mutex> lock(pendingMutex_);
    for (auto& worker : workers_) curl_multi_wakeup(worker->multi);
  });
  for (int i = 0; i < threadCount_; ++i)
    completionThreads_.push_back(std::make_shared<std::thread>([this] { RunCompletionLoop(); }));
}

void CHttpClient::Stop() {
  // Not under pendingMutex_: the listener takes it while the clock's own lock is held.
  nbase::TimeTicks::RemoveClockListener(this);
  {
    std::lock_guard<std::mutex> lock(pendingMutex_);
    stopping_ = true;
    pendingCond_.notify_all();
    for (auto& worker : workers_) curl_multi_wakeup(worker->multi);
  }
  {
    std::lock_guard<std::mutex> lock(doneMutex_);
    doneCond_.notify_all();
  }
  for (auto& thread : requestThreads_)
    if (thread->joinable()) thread->join();
  requestThreads_.clear();
  for (auto& thread : completionThreads_)
    if (thread->joinable()) thread->join();
  completionThreads_.clear();
  {
    std::lock_guard<std::mutex> lock(pendingMutex_);
    for (auto& worker : workers_) curl_multi_cleanup(worker->multi);
    workers_.clear();
  }
  started_ = false;
}

bool CHttpClient::WaitUntilIdle(std::chrono::milliseconds bound) {
  std::unique_lock<std::mutex> lock(idleMutex_);
  // Without running threads nothing would ever complete.
  if (!started_ || stopping_) return unfinished_ == 0;
  return idleCond_.wait_for(lock, bound, [this] { return unfinished_ == 0; });
}

void CHttpClient::Complete(const std::shared_ptr<CHttpRequest>& request) {
  std::lock_guard<std::mutex> lock(doneMutex_);
  done_.push_back(request);
  doneCond_.notify_one();
}

CURL* CHttpClient::SetupEasyHandle(const std::shared_ptr<CHttpRequest>& request) {
  CURL* easy = curl_easy_init();
  if (!easy) return nullptr;
  CHttpRequest& r = *request;
  curl_easy_setopt(easy, CURLOPT_URL, r.url.c_str());
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  // A transfer given up while its host name is still being looked up leaves the lookup's
  // thread to end on its own: waiting for it would hold the exit's stop (and any request
  // given up) for as long as a name server takes to answer, seconds when it lost a packet.
  curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
  // The limit is kept on the tick clock by RunMultiLoop; libcurl's own, at the same value
  // of real time, only backs it up should the clock be replaced during the transfer.
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(timeoutMs_.load()));
  // Every request carries the login headers: a redirect is never followed.
  kmv_sdk::RefuseRedirects(easy);
  const size_t limit = replyLimit_.load();
  r.responseLimit = limit > 0 ? limit : kmv_sdk::kMaxReplyBytes;
  kmv_sdk::LimitReplySize(easy, static_cast<long long>(r.responseLimit));
  switch (r.type) {
    case CHttpRequest::kPost:
      curl_easy_setopt(easy, CURLOPT_POST, 1L);
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, r.body.c_str());
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, long(r.body.size()));
      break;
    case CHttpRequest::kPut:
      if (!r.body.empty()) {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "PUT");
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, r.body.c_str());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, long(r.body.size()));
      } else {
        curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
      }
      curl_easy_setopt(easy, CURLOPT_PROXY, "");
      curl_easy_setopt(easy, CURLOPT_READFUNCTION, ReadNothing);
      curl_easy_setopt(easy, CURLOPT_READDATA, "");
      curl_easy_setopt(easy, CURLOPT_INFILESIZE, 0L);
      curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
      break;
    case CHttpRequest::kDelete:
      curl_easy_setopt(easy, CURLOPT_PROXY, "");
      curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "DELETE");
      curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
      curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, DiscardHeader);
      if (!r.body.empty()) {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, r.body.c_str());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, long(r.body.size()));
      }
      curl_easy_setopt(easy, CURLOPT_HEADERDATA, &r.response);
      break;
    default:
      break;
  }
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, r.headers);
  const std::string userAgent = BuildUserAgent();
  curl_easy_setopt(easy, CURLOPT_USERAGENT, userAgent.c_str());  // libcurl copies it
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, AppendResponseData);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &r);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(connectTimeoutMs_.load()));
  // The peer is verified: the token and auth values must not reach a man in the
  // middle. The system store stays in use; the deployment's own CA file is added.
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy, CURLOPT_SSLCERTTYPE, "PEM");
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  const std::string caFile = GetCaFile();
  if (!caFile.empty() && access(caFile.c_str(), R_OK) == 0)
    curl_easy_setopt(easy, CURLOPT_CAINFO, caFile.c_str());
  return easy;
}

void CHttpClient::RunMultiLoop(Worker* worker) {
  CURLM* multi = worker->multi;
  struct Transfer {
    std::shared_ptr<CHttpRequest> request;
    nbase::TimeTicks deadline;  // on the tick clock
  };
  std::unordered_map<CURL*, Transfer> inFlight;
  const auto finish = [&](CURL* easy, const std::shared_ptr<CHttpRequest>& request) {
    curl_multi_remove_handle(multi, easy);
    curl_easy_cleanup(easy);
    Complete(request);
  };
  while (!stopping_) {
    std::list<std::shared_ptr<CHttpRequest>> local;
    {
      std::unique_lock<std::mutex> lock(pendingMutex_);
      if (inFlight.empty()) {
        ++idleWorkers_;
        pendingCond_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
        --idleWorkers_;
      }
      if (stopping_) break;
      local.swap(pending_);
    }
    for (auto& request : local) {
      CURL* easy = SetupEasyHandle(request);
      if (!easy) {
        // No handle: complete with an empty reply rather than leave the caller waiting.
        request->curlCode = CURLE_FAILED_INIT;
        Complete(request);
        continue;
      }
      const auto limit = nbase::TimeDelta::FromMilliseconds(timeoutMs_.load());
      inFlight.emplace(easy, Transfer{request, nbase::TimeTicks::Now() + limit});
      curl_multi_add_handle(multi, easy);
    }
    local.clear();

    int running = 0;
    curl_multi_perform(multi, &running);

    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      if (message->msg != CURLMSG_DONE) {
        api_log::Write(api_log::kErr, "HttpsClient", __LINE__, L"bad request, result:{0}",
                       {std::to_wstring(int(message->msg))});
        continue;
      }
      CURL* easy = message->easy_handle;
      auto found = inFlight.find(easy);
      if (found == inFlight.end()) continue;
      std::shared_ptr<CHttpRequest> request = std::move(found->second.request);
      inFlight.erase(found);
      request->curlCode = message->data.result;
      if (request->curlCode == CURLE_WRITE_ERROR || request->curlCode == CURLE_FILESIZE_EXCEEDED)
        api_log::Write(api_log::kErr, "HttpsClient", __LINE__,
                       L"reply over {0} bytes dropped: {1}",
                       {std::to_wstring(request->responseLimit),
                        UTF8ToUTF16(request->url.substr(0, 300))});
      finish(easy, request);
    }

    // Transfers past their limit end as libcurl's own time-out ends them.
    const nbase::TimeTicks now = nbase::TimeTicks::Now();
    int waitMs = 1000;
    for (auto it = inFlight.begin(); it != inFlight.end();) {
      if (now < it->second.deadline) {
        waitMs = int(std::min<int64_t>(waitMs, (it->second.deadline - now).InMillisecondsRoundedUp()));
        ++it;
        continue;
      }
      CURL* easy = it->first;
      std::shared_ptr<CHttpRequest> request = std::move(it->second.request);
      it = inFlight.erase(it);
      request->curlCode = CURLE_OPERATION_TIMEDOUT;
      api_log::Write(api_log::kErr, "HttpsClient", __LINE__, L"no reply in time: {0}",
                     {UTF8ToUTF16(request->url.substr(0, 300))});
      finish(easy, request);
    }

    // Waits for socket activity, libcurl's own timers, the next limit, or a wake-up from
    // Enqueue, Stop or a move of a replaced clock.
    if (!inFlight.empty() && !stopping_) curl_multi_poll(multi, nullptr, 0, waitMs, nullptr);
  }
  for (auto& entry : inFlight) {
    curl_multi_remove_handle(multi, entry.first);
    curl_easy_cleanup(entry.first);
  }
}

void CHttpClient::RunCompletionLoop() {
  while (!stopping_) {
    std::list<std::shared_ptr<CHttpRequest>> local;
    {
      std::unique_lock<std::mutex> lock(doneMutex_);
      doneCond_.wait(lock, [this] { return stopping_ || !done_.empty(); });
      if (stopping_) return;
      local.swap(done_);
    }
    for (const auto& request : local) {
      if (stopping_) return;
      if (request->callback) request->callback(request);
      std::lock_guard<std::mutex> idle(idleMutex_);
      if (unfinished_ > 0 && --unfinished_ == 0) idleCond_.notify_all();
    }
  }
}
