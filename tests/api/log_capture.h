/*
 * Registers an observer with api_log for the object's lifetime and stores what it receives under a
 * mutex, so that lines may arrive on other threads while a test reads copies of them.
 */
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "api/api_log.h"

// Collects the API client's log lines while it exists.
class LogCapture {
 public:
  struct Line {
    int level;
    std::string source;
    std::wstring message;
  };
  LogCapture() {
    // The lambda holds this, so the destructor has to unregister it before the members go.
    api_log::SetObserver([this](int level, const std::string& source, const std::wstring& m) {
      std::lock_guard<std::mutex> lock(mutex_);
      lines_.push_back({level, source, m});
    });
  }
  ~LogCapture() { api_log::SetObserver(nullptr); }
  std::vector<Line> Lines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }
  // Lines whose message starts with the prefix.
  std::vector<Line> Starting(const std::wstring& prefix) {
    std::vector<Line> found;
    for (auto& line : Lines())
      if (line.message.compare(0, prefix.size(), prefix) == 0) found.push_back(line);
    return found;
  }

 private:
  std::mutex mutex_;
  std::vector<Line> lines_;
};
