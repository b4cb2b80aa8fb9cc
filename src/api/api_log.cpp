/*
 * Builds the finished text of a log line from a template and its arguments, shows it to the
 * observer if one is set, and then writes it to the common log. The observer is shared by all
 * threads and is touched only under its mutex.
 */
#include "api/api_log.h"

#include <cstring>
#include <mutex>

#include "base/utf_util.h"
#include "common/log_record.h"

namespace api_log {

namespace {

std::mutex& ObserverMutex() {
  static auto* mutex = new std::mutex;  // used by completion threads until exit
  return *mutex;
}

Observer& CurrentObserver() {
  static auto* observer = new Observer;
  return *observer;
}

}  // namespace

// The search goes on behind the last filled place, so a "{1}" inside an argument is not filled in
// turn. Once a placeholder is missing, the rest of the template is written out and the remaining
// arguments follow it: "x {0}" with "1" and "2" gives "x 12".
std::wstring Fill(const std::wstring& templ, std::initializer_list<std::wstring> args) {
  std::wstring out;
  size_t consumed = 0;
  int n = 0;
  for (const auto& given : args) {
    // As the log record does: no argument is written beyond its bound.
    const std::wstring arg = LogExcerptWide(given);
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

std::wstring Excerpt(const std::string& text) {
  const size_t size = std::min(text.size(), std::strlen(text.c_str()));
  return UTF8ToUTF16(LogExcerptUtf8(text.data(), size, kExcerptBytes));
}

void SetObserver(Observer observer) {
  std::lock_guard<std::mutex> lock(ObserverMutex());
  CurrentObserver() = std::move(observer);
}

void Write(int level, const char* source, int line, const std::wstring& templ,
           std::initializer_list<std::wstring> args) {
  const std::wstring message = Fill(templ, args);
  Observer observer;
  {
    std::lock_guard<std::mutex> lock(ObserverMutex());
    // Copied so that it runs outside the lock; an observer that logs or sets another observer
    // would otherwise deadlock.
    observer = CurrentObserver();
  }
  if (observer) observer(level, source, message);
  // The arguments are already in place, so the record gets the finished text.
  LogRecord(source, line).SetLevelAndFormat(level, message);
}

}  // namespace api_log
