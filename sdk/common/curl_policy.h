#pragma once

// What every libcurl transfer of the client may receive and where it may go. A server
// is trusted with no more than this:
// - a reply held in memory is kept up to kMaxReplyBytes, a download written to a file
//   up to kMaxDownloadBytes; the limits count the bytes after content decoding, so a
//   compressed bomb ends the transfer as soon as it passes them;
// - a transfer speaks HTTP(S) only, and a redirect is followed (when at all) to https
//   only; a request that carries credentials (login headers, tokens, a body) is never
//   redirected to another origin (scheme, host and port), where they would be replayed;
// - a host read from configuration must be https, or loopback (the local service
//   double), see CheckConfiguredUrl.

#include <curl/curl.h>

#include <cctype>
#include <cstddef>
#include <string>

namespace kmv_sdk {

// Far above any real reply of the service (envelopes, receipts, tool replies).
inline constexpr size_t kMaxReplyBytes = size_t(32) << 20;
// Far above the largest file the client downloads (update packages).
inline constexpr long long kMaxDownloadBytes = 2LL << 30;

// Appends n bytes to text unless it would pass limit; then text is emptied and its
// memory released, and false tells the write callback to end the transfer.
inline bool AppendWithinLimit(std::string& text, const char* data, size_t n, size_t limit) {
  if (n > limit || text.size() > limit - n) {
    std::string().swap(text);
    return false;
  }
  text.append(data, n);
  return true;
}

// True while `sofar` bytes plus n more stay within limit.
inline bool FitsWithin(long long sofar, size_t n, long long limit) {
  return n <= static_cast<unsigned long long>(limit) && sofar <= limit - static_cast<long long>(n);
}

// A reply whose declared length passes the limit is refused before its body comes
// (CURLE_FILESIZE_EXCEEDED); the write callbacks catch what declares no length.
inline void LimitReplySize(CURL* easy, long long limit) {
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limit));
}

// "scheme://host:port" of a URL, host in lower case and the scheme's default port
// filled in; "" when the URL cannot be read.
inline std::string OriginOf(const char* url) {
  std::string origin;
  CURLU* u = curl_url();
  if (!u) return origin;
  char* scheme = nullptr;
  char* host = nullptr;
  char* port = nullptr;
  if (url && curl_url_set(u, CURLUPART_URL, url, 0) == CURLUE_OK &&
      curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
      curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
      curl_url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
    origin = std::string(scheme) + "://" + host + ":" + port;
    for (char& c : origin) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  curl_free(scheme);
  curl_free(host);
  curl_free(port);
  curl_url_cleanup(u);
  return origin;
}

inline bool IsLoopbackHost(std::string host) {
  for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (host == "localhost" || host == "[::1]" || host == "::1") return true;
  // 127.0.0.0/8 written as a dotted quad.
  if (host.compare(0, 4, "127.") != 0) return false;
  int dots = 0;
  for (char c : host) {
    if (c == '.') ++dots;
    else if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return dots == 3;
}

// A host read from configuration (API base URL, upload host): https with a host, or
// http on loopback only. False with the reason otherwise.
inline bool CheckConfiguredUrl(const std::string& url, std::string* why) {
  auto refuse = [&](const std::string& reason) {
    if (why) *why = reason;
    return false;
  };
  CURLU* u = curl_url();
  if (!u) return refuse("cannot read the URL");
  char* scheme = nullptr;
  char* host = nullptr;
  const bool read = curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
                    curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
                    curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK;
  const std::string s = read ? scheme : "";
  const std::string h = read ? host : "";
  curl_free(scheme);
  curl_free(host);
  curl_url_cleanup(u);
  if (!read || h.empty()) return refuse("not a URL with a host: \"" + url.substr(0, 200) + "\"");
  if (s == "https") return true;
  if (s == "http" && IsLoopbackHost(h)) return true;
  return refuse("\"" + url.substr(0, 200) + "\" is not https (plain http only on loopback)");
}

// Where one transfer may be redirected. Lives as long as the transfer.
struct RedirectGuard {
  CURL* easy = nullptr;
  std::string origin;             // of the URL the caller asked for
  bool carriesCredentials = false;
};

// Runs before every request of a transfer, the redirected ones included: a request
// with credentials stays within its origin.
inline int CheckRedirectTarget(void* guard, char*, char*, int, int) {
  auto* g = static_cast<RedirectGuard*>(guard);
  char* current = nullptr;
  curl_easy_getinfo(g->easy, CURLINFO_EFFECTIVE_URL, &current);
  const std::string origin = OriginOf(current);
  if (origin == g->origin) return CURL_PREREQFUNC_OK;
  return g->carriesCredentials ? CURL_PREREQFUNC_ABORT : CURL_PREREQFUNC_OK;
}

// HTTP(S) only, and no redirect is followed: a 3xx reply is the reply.
inline void RefuseRedirects(CURL* easy) {
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
}

// HTTP(S) only; up to five redirects to https, and for a request with credentials only
// within the origin of url. guard must outlive the transfer.
inline void FollowRedirectsSafely(CURL* easy, const std::string& url, bool carriesCredentials,
                                  RedirectGuard* guard) {
  guard->easy = easy;
  guard->origin = OriginOf(url.c_str());
  guard->carriesCredentials = carriesCredentials;
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, CheckRedirectTarget);
  curl_easy_setopt(easy, CURLOPT_PREREQDATA, guard);
}

}  // namespace kmv_sdk
