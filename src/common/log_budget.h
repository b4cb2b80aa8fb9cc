#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

// A share of the logs for the lines one outside party causes (the other side of a
// lesson): at most charsPerMinute characters of log lines in each minute of the given clock. While a
// LogBudgetScope is open on a thread, every line that thread writes to the general or the
// lesson log is charged to the scope's budget; a line past the share is left out and
// counted, and the first line charged in a later minute is preceded by one line in the
// general log that says how much was left out. So a hostile peer can fill at most its
// share of the logs, however much it sends.
class LogBudget {
 public:
  LogBudget(std::wstring who, size_t charsPerMinute, std::function<int64_t()> nowMs);

  // Whether a line of `chars` characters may be written now (charging it when it may). When a new
  // minute began after lines were left out, *summary receives the line to write first.
  bool Charge(size_t chars, std::wstring* summary);

  size_t LeftOutLines() const;
  // A fresh share from now on (a new lesson), with nothing left out.
  void Reset();

 private:
  const std::wstring who_;
  const size_t charsPerMinute_;
  const std::function<int64_t()> nowMs_;
  mutable std::mutex lock_;
  int64_t windowStartMs_ = INT64_MIN;
  size_t used_ = 0;
  size_t leftOutLines_ = 0;
  size_t leftOutChars_ = 0;
  size_t leftOutTotal_ = 0;
};

// Charges the lines written on this thread to budget while it lives (scopes nest; the
// innermost counts).
class LogBudgetScope {
 public:
  explicit LogBudgetScope(LogBudget* budget);
  ~LogBudgetScope();
  LogBudgetScope(const LogBudgetScope&) = delete;
  LogBudgetScope& operator=(const LogBudgetScope&) = delete;

 private:
  LogBudget* previous_;
};

// For the log records: whether a line of `chars` characters may be written on this thread (always,
// outside a scope); writes the budget's summary line first when it has one.
bool ChargeLogLine(size_t chars);
