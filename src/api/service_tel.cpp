/*
 * Keeps one process-wide phone number behind a mutex and formats copies of it for display, after
 * the lock is released.
 */
#include "api/service_tel.h"

#include <algorithm>
#include <mutex>

#include "api/deployment.h"
#include "base/utf_util.h"

namespace {

// A function-local static is built on first use, so even a call during static initialisation finds
// the mutex ready.
std::mutex& TelLock() {
  static std::mutex lock;
  return lock;
}

std::string& Remembered() {
  static std::string tel;
  return tel;
}

}  // namespace

std::string KnownServiceTel() {
  std::lock_guard<std::mutex> lock(TelLock());
  return Remembered().empty() ? std::string(deployment::kServiceTel) : Remembered();
}

void RememberServiceTel(const std::string& tel) {
  if (tel.empty()) return;
  std::lock_guard<std::mutex> lock(TelLock());
  Remembered() = tel;
}

void ForgetServiceTelForTesting() {
  std::lock_guard<std::mutex> lock(TelLock());
  Remembered().clear();
}

std::wstring ServiceTelText() { return UTF8ToUTF16(FormatServiceTel(KnownServiceTel())); }

std::string FormatServiceTel(const std::string& tel) {
  const bool digits = !tel.empty() && std::all_of(tel.begin(), tel.end(), [](char c) {
    return c >= '0' && c <= '9';
  });
  // From ten digits on, substr(7) has at least three characters left and cannot throw.
  if (!digits || tel.size() < 10) return tel;
  return tel.substr(0, 4) + "-" + tel.substr(4, 3) + "-" + tel.substr(7);
}
