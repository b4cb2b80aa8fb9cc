/*
 * Drives an HTTP library that is opened at run time instead of being linked. One process-wide
 * state, guarded by a mutex, holds the library, its function table, the global proxy and the
 * callbacks of unfinished requests. A create call loads the library if needed, hands it a heap
 * block of callbacks and enters that block in the live map; posting then gives the handle away.
 * The block is freed through a completion wrapper or through RemoveRequest. When no handle could
 * be made, the request object keeps the block and PostRequest reports the failure on the caller's
 * thread. The mutex is not held while user callbacks run, so they may call back into these
 * functions.
 */
#include "nim/nim_http.h"

#include <dlfcn.h>
#include <unistd.h>

#include <mutex>
#include <vector>

#include "nim/library_search.h"
#include "sdk/nim/nim_tools_http.h"

namespace {

constexpr char kToolsLibrary[] = "libnim_tools_http.so";

// decltype takes each pointer's type from the declared function without evaluating it, so no link
// to the library arises. LoadLocked publishes the table only when all entries are resolved, so
// holders of the pointer from Tools() need no null check per entry.
struct Functions {
  decltype(&nim_http_init) init = nullptr;
  decltype(&nim_http_uninit) uninit = nullptr;
  decltype(&nim_http_init_log) initLog = nullptr;
  decltype(&nim_http_is_init_log) isInitLog = nullptr;
  decltype(&nim_http_create_download_file_request) createDownload = nullptr;
  decltype(&nim_http_create_download_file_range_request) createRangeDownload = nullptr;
  decltype(&nim_http_create_request) createRequest = nullptr;
  decltype(&nim_http_add_request_header) addHeader = nullptr;
  decltype(&nim_http_set_request_progress_cb) setProgress = nullptr;
  decltype(&nim_http_set_request_speed_cb) setSpeed = nullptr;
  decltype(&nim_http_set_request_transfer_cb) setTransfer = nullptr;
  decltype(&nim_http_set_request_method_as_post) setPost = nullptr;
  decltype(&nim_http_set_timeout) setTimeout = nullptr;
  decltype(&nim_http_set_low_speed) setLowSpeed = nullptr;
  decltype(&nim_http_set_proxy) setProxy = nullptr;
  decltype(&nim_http_post_request) post = nullptr;
  decltype(&nim_http_remove_request) remove = nullptr;
};

// Type 0 means that no global proxy is set. SetGlobalProxy fills the struct by position, so the
// order of the fields must match its braces.
struct Proxy {
  int type = 0;
  std::string host;
  uint16_t port = 0;
  std::string user;
  std::string password;
};

// library stays set once a load has succeeded; an unload only clears started. That keeps the
// pointers in fns valid and lets a later call start the tools again without resolving anything.
struct State {
  std::mutex mutex;
  void* library = nullptr;
  bool started = false;
  Functions fns;
  std::string error;
  Proxy proxy;
  // The callbacks of every request that has not completed, by handle, so that a removed
  // request (which never completes) releases them.
  std::map<int, NimHttpRequest::Callbacks*> live;
};

// Initialisation of a local static is guarded by the language, so threads that arrive together
// still share one State.
State& GetState() {
  static State* state = new State;  // callbacks may come in while statics die
  return *state;
}

// Stores null on failure and keeps only the first missing name, so a caller can resolve a whole
// series and test missing once at the end. If b and c are absent out of a, b and c, missing ends
// as b.
template <typename T>
bool Resolve(void* library, const char* name, T* out, std::string* missing) {
  *out = reinterpret_cast<T>(dlsym(library, name));
  if (!*out && missing->empty()) *missing = name;
  return *out != nullptr;
}

bool LoadLocked(State& s) {
  if (s.library) {
    if (!s.started) {
      s.fns.init();
      s.started = true;
    }
    return true;
  }
  std::string reasons;
  void* library = nullptr;
  for (const std::string& candidate : nim::LibraryCandidates(kToolsLibrary)) {
    // RTLD_NOW makes an unresolvable symbol fail here, where the next candidate can still be
    // tried, instead of at some later call. RTLD_LOCAL keeps the library's symbols out of the
    // lookups of libraries loaded afterwards.
    library = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library) break;
    // Read at once, because the next dlopen may replace the text. Two failed candidates give
    // "cannot load the HTTP tools; first reason; second reason".
    const char* why = dlerror();
    reasons += "; " + (why ? std::string(why) : candidate + ": not found");
  }
  if (!library) {
    s.error = std::string("cannot load the HTTP tools") + reasons;
    return false;
  }
  // Filled locally first, so that a missing name leaves s.fns untouched and no pointer into the
  // closed library remains.
  Functions f;
  std::string missing;
  Resolve(library, "nim_http_init", &f.init, &missing);
  Resolve(library, "nim_http_uninit", &f.uninit, &missing);
  Resolve(library, "nim_http_init_log", &f.initLog, &missing);
  Resolve(library, "nim_http_is_init_log", &f.isInitLog, &missing);
  Resolve(library, "nim_http_create_download_file_request", &f.createDownload, &missing);
  Resolve(library, "nim_http_create_download_file_range_request", &f.createRangeDownload, &missing);
  Resolve(library, "nim_http_create_request", &f.createRequest, &missing);
  Resolve(library, "nim_http_add_request_header", &f.addHeader, &missing);
  Resolve(library, "nim_http_set_request_progress_cb", &f.setProgress, &missing);
  Resolve(library, "nim_http_set_request_speed_cb", &f.setSpeed, &missing);
  Resolve(library, "nim_http_set_request_transfer_cb", &f.setTransfer, &missing);
  Resolve(library, "nim_http_set_request_method_as_post", &f.setPost, &missing);
  Resolve(library, "nim_http_set_timeout", &f.setTimeout, &missing);
  Resolve(library, "nim_http_set_low_speed", &f.setLowSpeed, &missing);
  Resolve(library, "nim_http_set_proxy", &f.setProxy, &missing);
  Resolve(library, "nim_http_post_request", &f.post, &missing);
  Resolve(library, "nim_http_remove_request", &f.remove, &missing);
  if (!missing.empty()) {
    s.error = std::string("the HTTP tools lack the function ") + missing;
    dlclose(library);
    return false;
  }
  s.library = library;
  s.fns = f;
  s.error.clear();
  s.fns.init();
  s.started = true;
  return true;
}

// The resolved functions, loading the tools on first use; null when they cannot load.
const Functions* Tools() {
  State& s = GetState();
  std::lock_guard<std::mutex> lock(s.mutex);
  // The pointer outlives the lock because State is never destroyed and fns is not written again
  // once library is set.
  return LoadLocked(s) ? &s.fns : nullptr;
}

// Hooks the callbacks and the proxy on a created handle, or keeps them for the failure
// report when the tools gave no handle.
void Attach(NimHttpRequest& request, int handle, const Functions* f,
            std::unique_ptr<NimHttpRequest::Callbacks> callbacks) {
  // Drops callbacks left by an earlier failed creation into the same object, which must not be
  // reported for the new request.
  request.unstarted.reset();
  // Either the tools did not load or creation gave no positive handle. Handle 0 makes IsValid
  // false, so the setters return -1 and PostRequest takes its failure path.
  if (!f || handle <= 0) {
    request.handle = 0;
    request.unstarted = std::move(callbacks);
    return;
  }
  request.handle = handle;
  NimHttpRequest::Callbacks* c = callbacks.release();  // freed by the completion wrapper
  // Must be set before the request is posted, since TakeCompleted finds the live entry by this
  // number.
  c->handle = handle;
  // Copied under the lock, as SetGlobalProxy may replace the strings on another thread while
  // setProxy reads them through c_str().
  Proxy proxy;
  {
    State& s = GetState();
    std::lock_guard<std::mutex> lock(s.mutex);
    proxy = s.proxy;
    s.live[handle] = c;
  }
  if (proxy.type != 0)
    f->setProxy(handle, proxy.type, proxy.host.c_str(), proxy.port, proxy.user.c_str(),
                proxy.password.c_str());
  // Only functions that were given are hooked up; c goes along as the user data that the wrappers
  // cast back.
  if (c->progress) f->setProgress(handle, NimHttp::ProgressCallbackWrapper, c);
  if (c->speed) f->setSpeed(handle, NimHttp::SpeedCallbackWrapper, c);
  if (c->transfer) f->setTransfer(handle, NimHttp::TransferCallbackWrapper, c);
}

// Takes a completing request's callbacks out of the live ones.
std::unique_ptr<NimHttpRequest::Callbacks> TakeCompleted(const void* userData) {
  auto* c = static_cast<NimHttpRequest::Callbacks*>(const_cast<void*>(userData));
  if (c) {
    State& s = GetState();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.live.find(c->handle);
    // The pointer is compared as well as the handle, so an entry that belongs to another block
    // under the same number stays.
    if (it != s.live.end() && it->second == c) s.live.erase(it);
  }
  // Ownership returns to a smart pointer, so the block is freed when the calling wrapper ends,
  // after the user's function has run.
  return std::unique_ptr<NimHttpRequest::Callbacks>(c);
}

// Fills downloaded and leaves completed empty, which is how PostRequest knows the signature to use
// for a failure.
std::unique_ptr<NimHttpRequest::Callbacks> DownloadCallbacks(
    const NimHttpDownloadCompletedCallback& completed, const NimHttpProgressCallback& progress,
    const NimHttpSpeedCallback& speed, const NimHttpTransferCallback& transfer) {
  auto c = std::make_unique<NimHttpRequest::Callbacks>();
  c->downloaded = completed;
  c->progress = progress;
  c->speed = speed;
  c->transfer = transfer;
  return c;
}

}  // namespace

bool LoadNimHttpTools(std::string* error) {
  State& s = GetState();
  std::lock_guard<std::mutex> lock(s.mutex);
  const bool ok = LoadLocked(s);
  // After a success s.error is empty, so a text left in error by an earlier attempt is
  // overwritten.
  if (error) *error = s.error;
  return ok;
}

std::string NimHttpToolsError() {
  State& s = GetState();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.error;
}

// Does nothing when the tools are not running. Clearing started under the lock lets just one of
// two concurrent callers reach uninit.
void UnloadNimHttpTools() {
  State& s = GetState();
  decltype(&nim_http_uninit) uninit = nullptr;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.library || !s.started) return;
    s.started = false;
    uninit = s.fns.uninit;
  }
  // Outside the lock: the completions of aborted requests run meanwhile.
  uninit();
}

namespace NimHttp {

void CreateRequest(NimHttpRequest& request, const std::string& url, const char* body,
                   size_t length, const NimHttpCompletedCallback& completed,
                   const NimHttpProgressCallback& progress, const NimHttpSpeedCallback& speed,
                   const NimHttpTransferCallback& transfer) {
  // c still owns the block while its raw address goes to the tools; Attach then releases it to
  // them or keeps it in request.unstarted.
  auto c = std::make_unique<NimHttpRequest::Callbacks>();
  c->completed = completed;
  c->progress = progress;
  c->speed = speed;
  c->transfer = transfer;
  const Functions* f = Tools();
  // A null body is sent with length 0, whatever length the caller passed.
  const int handle =
      f ? f->createRequest(url.c_str(), body, body ? length : 0, RequestCompletedCallbackWrapper, c.get())
        : 0;
  Attach(request, handle, f, std::move(c));
}

void CreateDownloadFileRequest(NimHttpRequest& request, const std::string& url,
                               const std::string& path,
                               const NimHttpDownloadCompletedCallback& completed,
                               const NimHttpProgressCallback& progress,
                               const NimHttpSpeedCallback& speed,
                               const NimHttpTransferCallback& transfer) {
  auto c = DownloadCallbacks(completed, progress, speed, transfer);
  const Functions* f = Tools();
  const int handle = f ? f->createDownload(url.c_str(), path.c_str(), DownloadCompletedCallbackWrapper,
                                           c.get())
                       : 0;
  Attach(request, handle, f, std::move(c));
}

// Differs from the plain download only in rangeStart, a byte offset: 100 leaves out bytes 0 to 99.
void CreateDownloadFileRangeRequest(NimHttpRequest& request, const std::string& url,
                                    const std::string& path, int64_t rangeStart,
                                    const NimHttpDownloadCompletedCallback& completed,
                                    const NimHttpProgressCallback& progress,
                                    const NimHttpSpeedCallback& speed,
                                    const NimHttpTransferCallback& transfer) {
  auto c = DownloadCallbacks(completed, progress, speed, transfer);
  const Functions* f = Tools();
  const int handle = f ? f->createRangeDownload(url.c_str(), path.c_str(), rangeStart,
                                                DownloadCompletedCallbackWrapper, c.get())
                       : 0;
  Attach(request, handle, f, std::move(c));
}

int AddRequestHeader(const NimHttpRequest& request, const std::string& name,
                     const std::string& value) {
  // Settings work between creation and PostRequest. Posting resets the handle to 0, after which
  // this guard, shared by the setters below, gives -1 without calling the tools.
  const Functions* f = request.IsValid() ? Tools() : nullptr;
  return f ? f->addHeader(request.handle, name.c_str(), value.c_str()) : -1;
}

int SetRequestMethodAsPost(const NimHttpRequest& request) {
  const Functions* f = request.IsValid() ? Tools() : nullptr;
  return f ? f->setPost(request.handle) : -1;
}

int SetTimeout(const NimHttpRequest& request, int milliseconds) {
  const Functions* f = request.IsValid() ? Tools() : nullptr;
  return f ? f->setTimeout(request.handle, milliseconds) : -1;
}

int SetLowSpeed(const NimHttpRequest& request, int lowSpeedLimit, int lowSpeedTime) {
  const Functions* f = request.IsValid() ? Tools() : nullptr;
  return f ? f->setLowSpeed(request.handle, lowSpeedLimit, lowSpeedTime) : -1;
}

int RemoveRequest(int id) {
  const Functions* f = id > 0 ? Tools() : nullptr;
  if (!f) return -1;
  // Called without the mutex, which a completion on another thread needs in TakeCompleted. On a
  // nonzero result the block is left to that completion.
  const int result = f->remove(id);
  if (result != 0) return result;
  // Removed: its completion never comes to free the callbacks.
  NimHttpRequest::Callbacks* c = nullptr;
  {
    State& s = GetState();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.live.find(id);
    if (it != s.live.end()) {
      c = it->second;
      s.live.erase(it);
    }
  }
  // Deleted outside the lock, because this runs the destructors of whatever the functions
  // captured. With no live entry c is null and nothing happens.
  delete c;
  return result;
}

void InitLog(const std::string& path) {
  if (const Functions* f = Tools()) f->initLog(path.c_str());
}

bool IsInitLog() {
  // Asking also loads and starts the tools if needed; when they cannot load, the answer is false.
  const Functions* f = Tools();
  return f && f->isInitLog();
}

int PostRequest(NimHttpRequest& request) {
  const Functions* f = request.IsValid() ? Tools() : nullptr;
  if (f) {
    const int id = f->post(request.handle);
    request.handle = 0;  // the handle belongs to the tools from now on
    return id;
  }
  // Never created: the completion still learns that nothing happened.
  std::shared_ptr<NimHttpRequest::Callbacks> c = std::move(request.unstarted);
  // The move has emptied request.unstarted, so the failure is reported once and a second
  // PostRequest just returns -1. The local c also keeps the functions alive if a callback reuses
  // the request object.
  if (c) {
    if (c->completed) c->completed(false, -1, std::string());
    if (c->downloaded) c->downloaded(false, -1);
  }
  return -1;
}

// Affects requests created from now on; Attach has already read the previous value for existing
// handles.
void SetGlobalProxy(int type, const std::string& host, uint16_t port, const std::string& user,
                    const std::string& password) {
  State& s = GetState();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.proxy = Proxy{type, host, port, user, password};
}

void RequestCompletedCallbackWrapper(const void* userData, bool success, int code,
                                     const char* reply, size_t length) {
  std::unique_ptr<NimHttpRequest::Callbacks> c = TakeCompleted(userData);
  // The explicit length lets a reply contain zero bytes; a null reply becomes an empty string.
  if (c && c->completed) c->completed(success, code, std::string(reply ? reply : "", reply ? length : 0));
}

void DownloadCompletedCallbackWrapper(const void* userData, bool success, int code) {
  std::unique_ptr<NimHttpRequest::Callbacks> c = TakeCompleted(userData);
  if (c && c->downloaded) c->downloaded(success, code);
}

// Borrows the block without freeing it, since further reports and the completion still need it.
// The next two wrappers do the same.
void ProgressCallbackWrapper(const void* userData, double uploadTotal, double uploaded,
                             double downloadTotal, double downloaded) {
  auto* c = static_cast<const NimHttpRequest::Callbacks*>(userData);
  if (c && c->progress) c->progress(uploadTotal, uploaded, downloadTotal, downloaded);
}

void SpeedCallbackWrapper(const void* userData, double uploadSpeed, double downloadSpeed) {
  auto* c = static_cast<const NimHttpRequest::Callbacks*>(userData);
  if (c && c->speed) c->speed(uploadSpeed, downloadSpeed);
}

void TransferCallbackWrapper(const void* userData, double uploaded, double uploadSpeed,
                             double downloaded, double downloadSpeed) {
  auto* c = static_cast<const NimHttpRequest::Callbacks*>(userData);
  if (c && c->transfer) c->transfer(uploaded, uploadSpeed, downloaded, downloadSpeed);
}

}  // namespace NimHttp

namespace NimHttp {

void AddRequestHeaders(const NimHttpRequest& request,
                       const std::map<std::string, std::string>& headers) {
  // The loop runs on after a failed addition; with an invalid request each call returns -1.
  for (const auto& header : headers) AddRequestHeader(request, header.first, header.second);
}

// Attach may already have put the global proxy on this handle, in which case this is the second
// setting made on it.
int SetProxy(const NimHttpRequest& request, int type, const std::string& host, uint16_t port,
             const std::string& user, const std::string& password) {
  const Functions* f = request.IsValid() ? Tools() : nullptr;
  return f ? f->setProxy(request.handle, type, host.c_str(), port, user.c_str(), password.c_str())
           : -1;
}

}  // namespace NimHttp
