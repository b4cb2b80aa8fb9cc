#pragma once

// Certificate trust of the stand-ins' HTTPS transfers: the peer and its host name are
// always verified against the system's store, plus, when present, "all.pem" beside the
// program and the PEM file named by the environment variable KMV_EXTRA_CA_FILE (the
// local service double's authority in tests and local runs).

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace kmv_sdk {

// The extra PEM files that exist now, one per line.
inline std::string ExtraCaFiles() {
  std::string files;
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  if (n > 0) {
    std::string path(exe, static_cast<size_t>(n));
    path = path.substr(0, path.rfind('/') + 1) + "all.pem";
    if (access(path.c_str(), R_OK) == 0) files += path + "\n";
  }
  const char* extra = std::getenv("KMV_EXTRA_CA_FILE");
  if (extra && *extra && access(extra, R_OK) == 0) files += std::string(extra) + "\n";
  return files;
}

// Adds the files' certificates to the store libcurl built from the system's.
inline CURLcode AddExtraCaToContext(CURL*, void* sslContext, void* files) {
  X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
  const std::string& list = *static_cast<const std::string*>(files);
  size_t start = 0;
  for (size_t end = list.find('\n'); end != std::string::npos; end = list.find('\n', start)) {
    X509_STORE_load_file(store, list.substr(start, end - start).c_str());
    start = end + 1;
  }
  ERR_clear_error();
  return CURLE_OK;
}

// Sets up verified TLS on an easy handle. `files` must outlive the transfer.
inline void SetUpTrust(CURL* easy, std::string* files) {
  *files = ExtraCaFiles();
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!files->empty()) {
    // A cached store would be shared between handles; build it afresh instead.
    curl_easy_setopt(easy, CURLOPT_CA_CACHE_TIMEOUT, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, AddExtraCaToContext);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, files);
  }
}

}  // namespace kmv_sdk
