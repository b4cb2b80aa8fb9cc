// The libcurl functions the client calls, each passing its call on to libcurl, which is
// opened at the first call instead of when the program starts: libcurl and what it
// loads with it (TLS, Kerberos, LDAP, SSH, IDN) cost the start tens of milliseconds of
// loading and relocation, and nothing before the first window's first paint makes a
// request. A program that links this library and not libcurl opens libcurl on demand.
//
// Without libcurl every call fails the way libcurl itself reports a failure (a null
// handle, CURLE_FAILED_INIT, ...): the requests end with an error, the program goes on.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>

namespace {

#define KMV_CURL_FUNCTIONS(X)                                                                   \
  X(curl_easy_cleanup) X(curl_easy_escape) X(curl_easy_getinfo) X(curl_easy_init)              \
  X(curl_easy_perform) X(curl_easy_setopt) X(curl_easy_strerror) X(curl_free)                  \
  X(curl_global_cleanup) X(curl_global_init) X(curl_mime_addpart) X(curl_mime_data)           \
  X(curl_mime_filedata) X(curl_mime_free) X(curl_mime_init) X(curl_mime_name)                  \
  X(curl_mime_type) X(curl_multi_add_handle) X(curl_multi_cleanup) X(curl_multi_info_read)     \
  X(curl_multi_init) X(curl_multi_perform) X(curl_multi_poll) X(curl_multi_remove_handle)      \
  X(curl_multi_wakeup) X(curl_slist_append) X(curl_slist_free_all) X(curl_url)                 \
  X(curl_url_cleanup) X(curl_url_get) X(curl_url_set)

struct CurlLibrary {
#define KMV_CURL_MEMBER(name) decltype(&::name) name = nullptr;
  KMV_CURL_FUNCTIONS(KMV_CURL_MEMBER)
#undef KMV_CURL_MEMBER
};

CurlLibrary Open() {
  CurlLibrary library;
  // Never closed: transfers and libcurl's own state live to the process's end.
  void* handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* error = dlerror();
    std::fprintf(stderr, "libcurl could not be opened: %s\n", error ? error : "unknown error");
    return library;
  }
  // All or nothing: a libcurl lacking one of them is treated as no libcurl.
  CurlLibrary found;
  bool complete = true;
#define KMV_CURL_RESOLVE(name)                                                   \
  found.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));       \
  if (!found.name) {                                                             \
    std::fprintf(stderr, "libcurl lacks %s\n", #name);                          \
    complete = false;                                                            \
  }
  KMV_CURL_FUNCTIONS(KMV_CURL_RESOLVE)
#undef KMV_CURL_RESOLVE
  return complete ? found : library;
}

// Opened once, by whichever thread calls first; the others wait for it.
const CurlLibrary& Curl() {
  static const CurlLibrary library = Open();
  return library;
}

}  // namespace

#define KMV_CURL_FORWARD(type, name, failure, params, args) \
  type name params {                                         \
    auto* call = Curl().name;                                \
    return call ? call args : failure;                       \
  }
#define KMV_CURL_FORWARD_VOID(name, params, args) \
  void name params {                              \
    if (auto* call = Curl().name) call args;      \
  }

extern "C" {

KMV_CURL_FORWARD(CURLcode, curl_global_init, CURLE_FAILED_INIT, (long flags), (flags))
KMV_CURL_FORWARD_VOID(curl_global_cleanup, (void), ())
KMV_CURL_FORWARD(CURL*, curl_easy_init, nullptr, (void), ())
KMV_CURL_FORWARD_VOID(curl_easy_cleanup, (CURL * handle), (handle))
KMV_CURL_FORWARD(CURLcode, curl_easy_perform, CURLE_FAILED_INIT, (CURL * handle), (handle))
KMV_CURL_FORWARD(char*, curl_easy_escape, nullptr, (CURL * handle, const char* text, int length),
                 (handle, text, length))
KMV_CURL_FORWARD_VOID(curl_free, (void* pointer), (pointer))
KMV_CURL_FORWARD(curl_slist*, curl_slist_append, nullptr, (curl_slist * list, const char* text),
                 (list, text))
KMV_CURL_FORWARD_VOID(curl_slist_free_all, (curl_slist * list), (list))

KMV_CURL_FORWARD(curl_mime*, curl_mime_init, nullptr, (CURL * handle), (handle))
KMV_CURL_FORWARD_VOID(curl_mime_free, (curl_mime * mime), (mime))
KMV_CURL_FORWARD(curl_mimepart*, curl_mime_addpart, nullptr, (curl_mime * mime), (mime))
KMV_CURL_FORWARD(CURLcode, curl_mime_name, CURLE_FAILED_INIT,
                 (curl_mimepart * part, const char* name), (part, name))
KMV_CURL_FORWARD(CURLcode, curl_mime_type, CURLE_FAILED_INIT,
                 (curl_mimepart * part, const char* type), (part, type))
KMV_CURL_FORWARD(CURLcode, curl_mime_data, CURLE_FAILED_INIT,
                 (curl_mimepart * part, const char* data, size_t size), (part, data, size))
KMV_CURL_FORWARD(CURLcode, curl_mime_filedata, CURLE_FAILED_INIT,
                 (curl_mimepart * part, const char* path), (part, path))

KMV_CURL_FORWARD(CURLM*, curl_multi_init, nullptr, (void), ())
KMV_CURL_FORWARD(CURLMcode, curl_multi_cleanup, CURLM_BAD_HANDLE, (CURLM * multi), (multi))
KMV_CURL_FORWARD(CURLMcode, curl_multi_add_handle, CURLM_BAD_HANDLE, (CURLM * multi, CURL* easy),
                 (multi, easy))
KMV_CURL_FORWARD(CURLMcode, curl_multi_remove_handle, CURLM_BAD_HANDLE,
                 (CURLM * multi, CURL* easy), (multi, easy))
KMV_CURL_FORWARD(CURLMcode, curl_multi_perform, CURLM_BAD_HANDLE, (CURLM * multi, int* running),
                 (multi, running))
KMV_CURL_FORWARD(CURLMcode, curl_multi_poll, CURLM_BAD_HANDLE,
                 (CURLM * multi, curl_waitfd extra[], unsigned int count, int timeoutMs,
                  int* ready),
                 (multi, extra, count, timeoutMs, ready))
KMV_CURL_FORWARD(CURLMcode, curl_multi_wakeup, CURLM_BAD_HANDLE, (CURLM * multi), (multi))
KMV_CURL_FORWARD(CURLMsg*, curl_multi_info_read, nullptr, (CURLM * multi, int* queued),
                 (multi, queued))

KMV_CURL_FORWARD(CURLU*, curl_url, nullptr, (void), ())
KMV_CURL_FORWARD_VOID(curl_url_cleanup, (CURLU * url), (url))
KMV_CURL_FORWARD(CURLUcode, curl_url_get, CURLUE_BAD_HANDLE,
                 (CURLU * url, CURLUPart part, char** text, unsigned int flags),
                 (url, part, text, flags))
KMV_CURL_FORWARD(CURLUcode, curl_url_set, CURLUE_BAD_HANDLE,
                 (CURLU * url, CURLUPart part, const char* text, unsigned int flags),
                 (url, part, text, flags))

const char* curl_easy_strerror(CURLcode code) {
  auto* call = Curl().curl_easy_strerror;
  return call ? call(code) : "libcurl is not available";
}

// The one argument after the option has the type the option's number range says
// (curl.h's CURLOPTTYPE_*); it is read as that type and passed on as it came.
CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
  auto* call = Curl().curl_easy_setopt;
  if (!call) return CURLE_FAILED_INIT;
  va_list args;
  va_start(args, option);
  CURLcode result;
  if (option < CURLOPTTYPE_OBJECTPOINT) {
    result = call(handle, option, va_arg(args, long));
  } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
    result = call(handle, option, va_arg(args, void*));
  } else if (option < CURLOPTTYPE_OFF_T) {
    using AnyFunction = void (*)(void);
    result = call(handle, option, va_arg(args, AnyFunction));
  } else if (option < CURLOPTTYPE_BLOB) {
    result = call(handle, option, va_arg(args, curl_off_t));
  } else {
    result = call(handle, option, va_arg(args, void*));
  }
  va_end(args);
  return result;
}

// Every CURLINFO_* takes a pointer to where its value goes.
CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
  auto* call = Curl().curl_easy_getinfo;
  if (!call) return CURLE_FAILED_INIT;
  va_list args;
  va_start(args, info);
  void* target = va_arg(args, void*);
  va_end(args);
  return call(handle, info, target);
}

}  // extern "C"
