/*
 * Downloads one https file with libcurl and returns its local path only when curl reports success
 * and the status is 200. The write callback counts the bytes against the limit as they arrive.
 */
#include "testing/student/recovery_fetch.h"

#include <QDir>

#include <curl/curl.h>

#include <atomic>
#include <cstdio>

#include <unistd.h>

namespace student {

namespace {

struct Sink {
  FILE* file;
  size_t written;
  size_t maxBytes;
};

// A body past the bound ends the transfer, whether or not its length was announced.
size_t WriteToFile(char* data, size_t size, size_t count, void* out) {
  auto* sink = static_cast<Sink*>(out);
  const size_t bytes = size * count;
  // `written` never exceeds `maxBytes`, so the subtraction cannot wrap. With a limit of 100 and 90
  // written, a piece of 11 bytes returns 0, which curl treats as a write error.
  if (bytes > sink->maxBytes - sink->written) return 0;
  sink->written += bytes;
  return std::fwrite(data, 1, bytes, sink->file);
}

}  // namespace

std::string FetchRecoveryFile(const std::string& url, const std::string& caFile, size_t maxBytes,
                              const std::string& folder) {
  static std::atomic<int> serial{0};
  // The process id separates processes sharing a folder, and the counter separates downloads
  // within one process.
  const std::string path = (folder.empty() ? QDir::tempPath().toStdString() : folder) +
                           "/kmv_student_recovery_" + std::to_string(getpid()) + "_" +
                           std::to_string(++serial) + ".gz";
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return std::string();
  Sink sink{file, 0, maxBytes};
  CURL* curl = curl_easy_init();
  CURLcode rc = CURLE_FAILED_INIT;
  long status = 0;
  if (curl) {
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
    // https only, never redirected.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteToFile);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    rc = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
  }
  std::fclose(file);
  if (rc == CURLE_OK && status == 200) return path;
  // The body of an error reply such as a 404 has been written by now too, so any result but
  // success removes the file.
  std::remove(path.c_str());
  return std::string();
}

}  // namespace student
