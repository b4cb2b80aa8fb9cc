#include "api/api_log.h"

#include <mutex>

namespace api_log {

namespace {

std::mutex& ObserverMutex() {
  static std::mutex mutex;
  return mutex;
}

Observer& CurrentObserver() {
  static Observer observer;
  return observer;
}

}  // namespace

std::wstring Fill(const std::wstring& templ, std::initializer_list<std::wstring> args) {
  std::wstring out;
  size_t consumed = 0;
  int n = 0;
  for (const auto& arg : args) {
    const std::wstring placeholder = L"{" + std::to_wstring(n) + L"}";
    const size_t at = consumed < templ.size() ? templ.find(placeholder, consumed)
                                              : std::wstring::npos;
    if (at == std::wstring::npos) {
      out += templ.substr(std::min(consumed, templ.size()));
      consumed = templ.size();
      out += arg;
      continue;
    }
    out += templ.substr(consumed, at - consumed);
    out += arg;
    consumed = at + placeholder.size();
    ++n;
  }
  if (consumed < templ.size()) out += templ.substr(consumed);
  return out;
}

std::wstring Wide(const std::string& utf8) {
  std::wstring out;
  out.reserve(utf8.size());
  const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
  const size_t n = utf8.size();
  for (size_t i = 0; i < n;) {
    const unsigned char b = s[i];
    uint32_t cp;
    size_t len;
    if (b < 0x80) { cp = b; len = 1; }
    else if (b >= 0xC2 && b <= 0xDF) { cp = b & 0x1F; len = 2; }
    else if (b >= 0xE0 && b <= 0xEF) { cp = b & 0x0F; len = 3; }
    else if (b >= 0xF0 && b <= 0xF4) { cp = b & 0x07; len = 4; }
    else return std::wstring();
    if (i + len > n) return std::wstring();
    for (size_t k = 1; k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return std::wstring();
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return std::wstring();
    out += static_cast<wchar_t>(cp);
    i += len;
  }
  return out;
}

void SetObserver(Observer observer) {
  std::lock_guard<std::mutex> lock(ObserverMutex());
  CurrentObserver() = std::move(observer);
}

void Write(int level, const char* source, int line, const std::wstring& templ,
           std::initializer_list<std::wstring> args) {
  const std::wstring message = Fill(templ, args);
  (void)line;
  Observer observer;
  {
    std::lock_guard<std::mutex> lock(ObserverMutex());
    observer = CurrentObserver();
  }
  if (observer) observer(level, source, message);
  // TODO(logging): hand the line to the common log (LogRecord) once it exists.
}

}  // namespace api_log
