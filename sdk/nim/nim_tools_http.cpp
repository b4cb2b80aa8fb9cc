// HTTP tools over libcurl: one thread with one multi handle runs every transfer and
// calls every callback.
#include "sdk/nim/nim_tools_http.h"

#include <curl/curl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sdk/common/curl_ca.h"
#include "sdk/common/curl_policy.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kProgressInterval = std::chrono::milliseconds(50);
constexpr auto kSpeedInterval = std::chrono::milliseconds(250);
constexpr int kAborted = CURLE_ABORTED_BY_CALLBACK;

// Limits of a reply held in memory and of a downloaded file (tests lower them).
std::atomic<long long> g_replyLimit{static_cast<long long>(kmv_sdk::kMaxReplyBytes)};
std::atomic<long long> g_fileLimit{kmv_sdk::kMaxDownloadBytes};

// Set while the tools stop: every transfer still running ends at its next progress
// report instead of finishing its body first. A page of tiles fetching a hundred
// pictures at once would otherwise keep the transfers' loop, and the stop that waits
// for it, busy for seconds on a loaded machine.
std::atomic<bool> g_stopping{false};

struct Request {
  int handle = 0;
  std::string url;
  std::string body;
  bool post = false;
  std::string path;  // download target; empty for a request with a reply
  long timeoutMs = 0;
  long long rangeStart = -1;  // a range download from this byte on; -1 for a whole one
  long lowSpeedLimit = 1;
  long lowSpeedTime = 60;
  bool removed = false;       // removed from one of the tools' own callbacks: silent
  bool askedAgain = false;    // already asked again on a new connection
  curl_slist* headers = nullptr;
  int proxyType = 0;
  std::string proxyHost, proxyUser, proxyPassword;
  unsigned short proxyPort = 0;

  nim_http_download_completed_cb downloadCb = nullptr;
  nim_http_request_completed_cb requestCb = nullptr;
  const void* userData = nullptr;
  nim_http_progress_cb progressCb = nullptr;
  const void* progressData = nullptr;
  nim_http_speed_cb speedCb = nullptr;
  const void* speedData = nullptr;
  nim_http_transfer_cb transferCb = nullptr;
  const void* transferData = nullptr;

  // While running.
  CURL* easy = nullptr;
  FILE* file = nullptr;
  std::string partPath;
  std::string reply;
  std::string caFiles;
  kmv_sdk::RedirectGuard redirects;
  long long limit = 0;     // bytes of body this transfer may receive
  long long received = 0;  // bytes written to the file so far
  bool tooLarge = false;
  double last[4] = {-1, -1, -1, -1};
  Clock::time_point lastProgress{};
  Clock::time_point lastSpeed{};
  ~Request() {
    if (headers) curl_slist_free_all(headers);
    if (easy) curl_easy_cleanup(easy);
    if (file) std::fclose(file);
    if (!partPath.empty()) std::remove(partPath.c_str());
  }
};

// The tools' log (nim_http_init_log): one line per posted and per completed request.
std::mutex g_logMutex;
FILE* g_log = nullptr;

void LogLine(const char* format, ...) {
  std::lock_guard<std::mutex> lock(g_logMutex);
  if (!g_log) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(g_log, format, args);
  va_end(args);
  std::fputc('\n', g_log);
  std::fflush(g_log);
}

// Calls the completion and nothing else of the request afterwards.
void Complete(std::unique_ptr<Request> r, bool success, int code) {
  if (r->file) {
    const bool flushed = std::fclose(r->file) == 0;
    r->file = nullptr;
    if (success && (!flushed || std::rename(r->partPath.c_str(), r->path.c_str()) != 0)) {
      success = false;
      code = CURLE_WRITE_ERROR;
    }
    // The outcome is settled on disk before anyone hears of it.
    if (!success) std::remove(r->partPath.c_str());
    r->partPath.clear();
  }
  if (r->removed) return;
  LogLine("request %d completed: %s, %d", r->handle, success ? "success" : "failure", code);
  if (r->downloadCb) r->downloadCb(r->userData, success, code);
  if (r->requestCb) r->requestCb(r->userData, success, code, r->reply.data(), r->reply.size());
}

size_t WriteToFile(char* data, size_t size, size_t count, void* request) {
  auto* r = static_cast<Request*>(request);
  const size_t n = size * count;
  if (!kmv_sdk::FitsWithin(r->received, n, r->limit)) {
    r->tooLarge = true;
    return 0;
  }
  r->received += static_cast<long long>(n);
  return std::fwrite(data, 1, n, r->file);
}

size_t WriteToReply(char* data, size_t size, size_t count, void* request) {
  auto* r = static_cast<Request*>(request);
  if (!kmv_sdk::AppendWithinLimit(r->reply, data, size * count, static_cast<size_t>(r->limit))) {
    r->tooLarge = true;
    return 0;
  }
  return size * count;
}

// Whether a redirect to another origin could replay something secret: a body, or a
// header beyond the plain content-negotiation ones (auth, token, cookies and the like).
bool CarriesCredentials(const Request& r) {
  if (r.post || !r.body.empty()) return true;
  static const char* const kPlain[] = {"accept", "accept-language", "content-type", "range",
                                       "user-agent"};
  for (const curl_slist* h = r.headers; h; h = h->next) {
    std::string name(h->data, std::strcspn(h->data, ":"));
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    bool plain = false;
    for (const char* p : kPlain) plain = plain || name == p;
    if (!plain) return true;
  }
  return false;
}

int OnProgress(void* request, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal,
               curl_off_t ulnow) {
  auto* r = static_cast<Request*>(request);
  if (r->removed) return 1;  // ends the transfer; nothing more is reported
  if (g_stopping.load()) return 1;  // ends as aborted with the others
  const auto now = Clock::now();
  const double v[4] = {double(ultotal), double(ulnow), double(dltotal), double(dlnow)};
  if (r->progressCb && (v[0] != r->last[0] || v[1] != r->last[1] || v[2] != r->last[2] ||
                        v[3] != r->last[3])) {
    // Rate-limited, but the report that reaches a known total always goes out.
    const bool finished = (v[0] > 0 && v[1] == v[0]) || (v[2] > 0 && v[3] == v[2]);
    if (finished || now - r->lastProgress >= kProgressInterval) {
      r->progressCb(r->progressData, v[0], v[1], v[2], v[3]);
      r->lastProgress = now;
      std::copy(v, v + 4, r->last);
    }
  }
  if (r->speedCb && now - r->lastSpeed >= kSpeedInterval) {
    curl_off_t up = 0, down = 0;
    curl_easy_getinfo(r->easy, CURLINFO_SPEED_UPLOAD_T, &up);
    curl_easy_getinfo(r->easy, CURLINFO_SPEED_DOWNLOAD_T, &down);
    r->speedCb(r->speedData, double(up), double(down));
    r->lastSpeed = now;
  }
  return 0;
}

// A removal asked from another thread, waiting for the tools' thread.
struct Removal {
  int handle = 0;
  bool found = false;
  bool done = false;
};

class Tools {
 public:
  static Tools& Get() {
    static Tools* tools = new Tools;  // lives to the end; the thread may outlive statics
    return *tools;
  }

  void Init() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (running_) return;
    curl_global_init(CURL_GLOBAL_ALL);
    multi_ = curl_multi_init();
    stopping_ = false;
    g_stopping = false;
    running_ = true;
    thread_ = std::thread([this] { Run(); });
  }

  void Uninit() {
    std::vector<std::unique_ptr<Request>> unposted;
    std::thread thread;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!running_ || stopping_) return;
      stopping_ = true;
      g_stopping = true;
      curl_multi_wakeup(multi_);
      // From one of its own callbacks the thread ends by itself once the callback
      // returns; it cannot be waited for here.
      if (thread_.get_id() == std::this_thread::get_id()) return;
      thread = std::move(thread_);
    }
    thread.join();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      curl_multi_cleanup(multi_);
      multi_ = nullptr;
      running_ = false;
      for (auto& c : created_) unposted.push_back(std::move(c.second));
      created_.clear();
    }
    for (auto& r : unposted) Complete(std::move(r), false, kAborted);
  }

  int Create(std::unique_ptr<Request> r) {
    std::lock_guard<std::mutex> lock(mutex_);
    r->handle = nextHandle_++;
    if (nextHandle_ <= 0) nextHandle_ = 1;
    const int handle = r->handle;
    created_[handle] = std::move(r);
    return handle;
  }

  // Runs f on a created, not yet posted request.
  template <typename F>
  int Modify(int handle, F f) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = created_.find(handle);
    if (it == created_.end()) return -1;
    f(*it->second);
    return 0;
  }

  // 0 when the request was found; none of its callbacks runs after this returns.
  int Remove(int handle) {
    std::unique_ptr<Request> dropped;  // destroyed after the lock is released
    std::unique_lock<std::mutex> lock(mutex_);
    auto it = created_.find(handle);
    if (it != created_.end()) {
      dropped = std::move(it->second);
      created_.erase(it);
      return 0;
    }
    for (auto p = pending_.begin(); p != pending_.end(); ++p) {
      if ((*p)->handle != handle) continue;
      dropped = std::move(*p);
      pending_.erase(p);
      return 0;
    }
    if (!running_ || stopping_) return -1;
    if (thread_.get_id() == std::this_thread::get_id()) {
      // From one of the tools' callbacks: silence the request at once; it leaves the
      // transfer loop at the next turn.
      for (auto& a : active_)
        if (a.second->handle == handle && !a.second->removed) {
          a.second->removed = true;
          return 0;
        }
      return -1;
    }
    // Running: the tools' thread takes it out between two callbacks, and this waits for
    // that so the caller may free what the callbacks use.
    Removal removal;
    removal.handle = handle;
    removals_.push_back(&removal);
    curl_multi_wakeup(multi_);
    removed_.wait(lock, [&] { return removal.done; });
    return removal.found ? 0 : -1;
  }

  int Post(int handle) {
    std::unique_ptr<Request> refused;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = created_.find(handle);
      if (it == created_.end()) return -1;
      if (running_ && !stopping_) {
        LogLine("request %d posted: %s", handle, it->second->url.c_str());
        pending_.push_back(std::move(it->second));
        created_.erase(it);
        curl_multi_wakeup(multi_);
        return handle;
      }
      refused = std::move(it->second);
      created_.erase(it);
    }
    Complete(std::move(refused), false, -2);
    return -2;
  }

 private:
  void Run() {
    pthread_setname_np(pthread_self(), "nim_tools_http");
    std::map<CURL*, std::unique_ptr<Request>>& active = active_;
    while (true) {
      std::deque<std::unique_ptr<Request>> starting;
      std::vector<Removal*> removals;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) break;
        starting.swap(pending_);
        removals.swap(removals_);
      }
      DropRemoved(removals);
      for (auto& r : starting) {
        if (!SetUp(*r)) {
          const int code = r->file || !r->path.empty() ? CURLE_WRITE_ERROR : CURLE_FAILED_INIT;
          Complete(std::move(r), false, code);
          continue;
        }
        curl_multi_add_handle(multi_, r->easy);
        CURL* easy = r->easy;
        active[easy] = std::move(r);
      }
      int running = 0;
      curl_multi_perform(multi_, &running);
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        auto it = active.find(msg->easy_handle);
        if (it == active.end()) continue;
        std::unique_ptr<Request> r = std::move(it->second);
        active.erase(it);
        curl_multi_remove_handle(multi_, r->easy);
        const CURLcode result = msg->data.result;
        if (AskAgainOnANewConnection(*r, result)) {
          CURL* easy = r->easy;
          curl_multi_add_handle(multi_, easy);
          active[easy] = std::move(r);
          continue;
        }
        Finish(std::move(r), result);
      }
      curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
    }
    // Stopping: everything still under way ends as aborted.
    std::deque<std::unique_ptr<Request>> waiting;
    std::vector<Removal*> removals;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      waiting.swap(pending_);
      removals.swap(removals_);
    }
    DropRemoved(removals);
    for (auto& a : active) {
      curl_multi_remove_handle(multi_, a.first);
      Complete(std::move(a.second), false, kAborted);
    }
    active.clear();
    for (auto& r : waiting) Complete(std::move(r), false, kAborted);
  }

  // On the tools' thread: takes the removed requests out of the transfers without a
  // word, then releases the callers waiting in Remove.
  void DropRemoved(const std::vector<Removal*>& removals) {
    for (auto it = active_.begin(); it != active_.end();) {
      bool drop = it->second->removed;
      for (Removal* r : removals)
        if (r->handle == it->second->handle) drop = r->found = true;
      if (!drop) {
        ++it;
        continue;
      }
      curl_multi_remove_handle(multi_, it->first);
      it->second->removed = true;
      Complete(std::move(it->second), false, kAborted);  // only closes its file
      it = active_.erase(it);
    }
    if (removals.empty()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    for (Removal* r : removals) r->done = true;
    removed_.notify_all();
  }

  bool SetUp(Request& r) {
    r.easy = curl_easy_init();
    if (!r.easy) return false;
    CURL* e = r.easy;
    if (!r.path.empty()) {
      r.partPath = r.path + ".part" + std::to_string(r.handle);
      r.file = std::fopen(r.partPath.c_str(), "wb");
      if (!r.file) {
        r.partPath.clear();
        return false;
      }
      curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, WriteToFile);
    } else {
      curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, WriteToReply);
    }
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &r);
    curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    kmv_sdk::FollowRedirectsSafely(e, r.url, CarriesCredentials(r), &r.redirects);
    r.limit = r.path.empty() ? g_replyLimit.load() : g_fileLimit.load();
    kmv_sdk::LimitReplySize(e, r.limit);
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, 30000L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, r.lowSpeedLimit);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, r.lowSpeedTime);
    if (r.timeoutMs > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, r.timeoutMs);
    if (r.rangeStart >= 0)
      curl_easy_setopt(e, CURLOPT_RANGE, (std::to_string(r.rangeStart) + "-").c_str());
    if (r.post) {
      curl_easy_setopt(e, CURLOPT_POST, 1L);
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, r.body.data());
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
    }
    if (r.headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, r.headers);
    if (r.proxyType != 0) {
      const long type = r.proxyType == 4 ? CURLPROXY_SOCKS4
                        : r.proxyType == 5 ? CURLPROXY_SOCKS5
                                           : CURLPROXY_HTTP;
      curl_easy_setopt(e, CURLOPT_PROXY, r.proxyHost.c_str());
      curl_easy_setopt(e, CURLOPT_PROXYPORT, static_cast<long>(r.proxyPort));
      curl_easy_setopt(e, CURLOPT_PROXYTYPE, type);
      if (!r.proxyUser.empty()) {
        curl_easy_setopt(e, CURLOPT_PROXYUSERNAME, r.proxyUser.c_str());
        curl_easy_setopt(e, CURLOPT_PROXYPASSWORD, r.proxyPassword.c_str());
      }
    }
    kmv_sdk::SetUpTrust(e, &r.caFiles);
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &r);
    return true;
  }

  // A server closes a kept connection once it idled its keep-alive time; a TLS one still
  // looks alive to the library, whose own retries take the next kept connection, dead
  // the same way after several transfers side by side. A request that died on a kept
  // connection before any byte of its answer came is asked once more, on a new
  // connection. Never a post: it may have done its work before the connection died.
  bool AskAgainOnANewConnection(Request& r, CURLcode result) {
    if (r.askedAgain || r.removed || r.post || g_stopping) return false;
    if (result != CURLE_SEND_ERROR && result != CURLE_RECV_ERROR && result != CURLE_GOT_NOTHING)
      return false;
    long connects = -1, headerBytes = -1;
    curl_easy_getinfo(r.easy, CURLINFO_NUM_CONNECTS, &connects);
    curl_easy_getinfo(r.easy, CURLINFO_HEADER_SIZE, &headerBytes);
    if (connects != 0 || headerBytes != 0 || r.received != 0 || !r.reply.empty()) return false;
    if (r.file) {
      std::fflush(r.file);
      if (ftruncate(fileno(r.file), 0) != 0) return false;
      std::rewind(r.file);
    }
    r.askedAgain = true;
    curl_easy_setopt(r.easy, CURLOPT_FRESH_CONNECT, 1L);
    LogLine("request %d asked again on a new connection after %d", r.handle, static_cast<int>(result));
    return true;
  }

  void Finish(std::unique_ptr<Request> r, CURLcode result) {
    if (r->removed) {
      Complete(std::move(r), false, kAborted);  // only closes its file
      return;
    }
    // Ended by the stop's word in its progress before the loop saw the stop: aborted, as
    // every transfer the stop finds under way (not the status its answer had begun with).
    if (result == CURLE_ABORTED_BY_CALLBACK && g_stopping) {
      Complete(std::move(r), false, kAborted);
      return;
    }
    long status = 0;
    curl_easy_getinfo(r->easy, CURLINFO_RESPONSE_CODE, &status);
    // A reply past its limit reports that, whatever status came before it.
    const bool tooLarge = r->tooLarge || result == CURLE_FILESIZE_EXCEEDED;
    // A range past byte 0 must come back as that range: a whole body (200) would leave
    // a file that does not hold what was asked.
    const bool wholeForRange = r->rangeStart > 0 && status != 206;
    const bool success = result == CURLE_OK && status >= 200 && status < 300 && !wholeForRange;
    const int code = tooLarge ? CURLE_FILESIZE_EXCEEDED
                     : status > 0 ? static_cast<int>(status)
                                  : static_cast<int>(result);
    if (r->transferCb) {
      curl_off_t up = 0, down = 0, upSpeed = 0, downSpeed = 0;
      curl_easy_getinfo(r->easy, CURLINFO_SIZE_UPLOAD_T, &up);
      curl_easy_getinfo(r->easy, CURLINFO_SIZE_DOWNLOAD_T, &down);
      curl_easy_getinfo(r->easy, CURLINFO_SPEED_UPLOAD_T, &upSpeed);
      curl_easy_getinfo(r->easy, CURLINFO_SPEED_DOWNLOAD_T, &downSpeed);
      r->transferCb(r->transferData, double(up), double(upSpeed), double(down), double(downSpeed));
    }
    Complete(std::move(r), success, code);
  }

  std::mutex mutex_;
  bool running_ = false;
  bool stopping_ = false;
  CURLM* multi_ = nullptr;
  std::thread thread_;
  int nextHandle_ = 1;
  std::map<int, std::unique_ptr<Request>> created_;
  std::deque<std::unique_ptr<Request>> pending_;
  std::vector<Removal*> removals_;
  std::condition_variable removed_;
  std::map<CURL*, std::unique_ptr<Request>> active_;  // the tools' thread alone
};

std::unique_ptr<Request> NewRequest(const char* url) {
  auto r = std::make_unique<Request>();
  r->url = url ? url : "";
  return r;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void nim_http_init(void) { Tools::Get().Init(); }

__attribute__((visibility("default"))) void nim_http_uninit(void) { Tools::Get().Uninit(); }

__attribute__((visibility("default"))) NimHttpRequestHandle nim_http_create_download_file_request(
    const char* url, const char* path, nim_http_download_completed_cb cb, const void* user_data) {
  auto r = NewRequest(url);
  r->path = path ? path : "";
  r->downloadCb = cb;
  r->userData = user_data;
  return Tools::Get().Create(std::move(r));
}

__attribute__((visibility("default"))) NimHttpRequestHandle
nim_http_create_download_file_range_request(const char* url, const char* path, long long range_start,
                                            nim_http_download_completed_cb cb, const void* user_data) {
  auto r = NewRequest(url);
  r->path = path ? path : "";
  r->rangeStart = range_start > 0 ? range_start : 0;
  r->downloadCb = cb;
  r->userData = user_data;
  return Tools::Get().Create(std::move(r));
}

__attribute__((visibility("default"))) NimHttpRequestHandle nim_http_create_request(
    const char* url, const char* body, size_t length, nim_http_request_completed_cb cb,
    const void* user_data) {
  auto r = NewRequest(url);
  if (body && length) r->body.assign(body, length);
  r->requestCb = cb;
  r->userData = user_data;
  return Tools::Get().Create(std::move(r));
}

__attribute__((visibility("default"))) int nim_http_add_request_header(NimHttpRequestHandle handle,
                                                                       const char* name,
                                                                       const char* value) {
  if (!name || !*name) return -1;
  // As elsewhere in the client, a header whose value is empty is not sent.
  const std::string line = std::string(name) + ": " + (value ? value : "");
  return Tools::Get().Modify(handle, [&](Request& r) { r.headers = curl_slist_append(r.headers, line.c_str()); });
}

__attribute__((visibility("default"))) int nim_http_set_request_progress_cb(
    NimHttpRequestHandle handle, nim_http_progress_cb cb, const void* user_data) {
  return Tools::Get().Modify(handle, [&](Request& r) {
    r.progressCb = cb;
    r.progressData = user_data;
  });
}

__attribute__((visibility("default"))) int nim_http_set_request_speed_cb(NimHttpRequestHandle handle,
                                                                         nim_http_speed_cb cb,
                                                                         const void* user_data) {
  return Tools::Get().Modify(handle, [&](Request& r) {
    r.speedCb = cb;
    r.speedData = user_data;
  });
}

__attribute__((visibility("default"))) int nim_http_set_request_transfer_cb(
    NimHttpRequestHandle handle, nim_http_transfer_cb cb, const void* user_data) {
  return Tools::Get().Modify(handle, [&](Request& r) {
    r.transferCb = cb;
    r.transferData = user_data;
  });
}

__attribute__((visibility("default"))) int nim_http_set_request_method_as_post(NimHttpRequestHandle handle) {
  return Tools::Get().Modify(handle, [](Request& r) { r.post = true; });
}

__attribute__((visibility("default"))) int nim_http_set_timeout(NimHttpRequestHandle handle, int timeout_ms) {
  return Tools::Get().Modify(handle, [&](Request& r) { r.timeoutMs = timeout_ms > 0 ? timeout_ms : 0; });
}

__attribute__((visibility("default"))) int nim_http_set_low_speed(NimHttpRequestHandle handle,
                                                                  int low_speed_limit,
                                                                  int low_speed_time) {
  if (low_speed_limit <= 0 || low_speed_time <= 0) return -1;
  return Tools::Get().Modify(handle, [&](Request& r) {
    r.lowSpeedLimit = low_speed_limit;
    r.lowSpeedTime = low_speed_time;
  });
}

__attribute__((visibility("default"))) int nim_http_remove_request(NimHttpRequestHandle handle) {
  return Tools::Get().Remove(handle);
}

__attribute__((visibility("default"))) void nim_http_init_log(const char* path) {
  std::lock_guard<std::mutex> lock(g_logMutex);
  if (g_log) std::fclose(g_log);
  g_log = path && *path ? std::fopen(path, "a") : nullptr;
}

__attribute__((visibility("default"))) bool nim_http_is_init_log(void) {
  std::lock_guard<std::mutex> lock(g_logMutex);
  return g_log != nullptr;
}

__attribute__((visibility("default"))) int nim_http_set_proxy(NimHttpRequestHandle handle, int type,
                                                              const char* host, unsigned short port,
                                                              const char* user, const char* password) {
  return Tools::Get().Modify(handle, [&](Request& r) {
    r.proxyType = type;
    r.proxyHost = host ? host : "";
    r.proxyPort = port;
    r.proxyUser = user ? user : "";
    r.proxyPassword = password ? password : "";
  });
}

__attribute__((visibility("default"))) int nim_http_post_request(NimHttpRequestHandle handle) {
  return Tools::Get().Post(handle);
}

__attribute__((visibility("default"))) void nim_http_set_limits_for_testing(long long reply_bytes,
                                                                            long long file_bytes) {
  g_replyLimit = reply_bytes > 0 ? reply_bytes : static_cast<long long>(kmv_sdk::kMaxReplyBytes);
  g_fileLimit = file_bytes > 0 ? file_bytes : kmv_sdk::kMaxDownloadBytes;
}

}  // extern "C"
