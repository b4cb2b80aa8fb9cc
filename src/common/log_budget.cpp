/*
 * Rations log text by the minute. A scope puts its budget in a thread-local pointer, and
 * ChargeLogLine charges that budget or, with none set, passes the line. Counters change under the
 * budget's mutex, so threads can share one budget.
 */
#include "common/log_budget.h"

#include "common/log.h"

namespace {

constexpr int64_t kMinuteMs = 60000;

thread_local LogBudget* t_budget = nullptr;

}  // namespace

LogBudget::LogBudget(std::wstring who, size_t charsPerMinute, std::function<int64_t()> nowMs)
    : who_(std::move(who)), charsPerMinute_(charsPerMinute), nowMs_(std::move(nowMs)) {}

bool LogBudget::Charge(size_t chars, std::wstring* summary) {
  const int64_t now = nowMs_ ? nowMs_() : 0;
  std::lock_guard<std::mutex> guard(lock_);
  // The INT64_MIN test comes first so that the subtraction cannot overflow on a fresh budget; a
  // clock that steps back also opens a new window.
  if (windowStartMs_ == INT64_MIN || now - windowStartMs_ >= kMinuteMs || now < windowStartMs_) {
    if (leftOutLines_ > 0 && summary) {
      *summary = L"LogBudget: " + std::to_wstring(leftOutLines_) + L" log lines (" +
                 std::to_wstring(leftOutChars_) + L" characters) caused by " + who_ +
                 L" were left out in the last minute";
    }
    windowStartMs_ = now;
    used_ = 0;
    leftOutLines_ = 0;
    leftOutChars_ = 0;
  }
  // A refused line uses up nothing: with a share of 100 and 90 used, 20 characters are refused,
  // yet 10 still pass.
  if (used_ + chars > charsPerMinute_) {
    ++leftOutLines_;
    ++leftOutTotal_;
    leftOutChars_ += chars;
    return false;
  }
  used_ += chars;
  return true;
}

void LogBudget::Reset() {
  std::lock_guard<std::mutex> guard(lock_);
  windowStartMs_ = INT64_MIN;
  used_ = 0;
  leftOutLines_ = 0;
  leftOutChars_ = 0;
  leftOutTotal_ = 0;
}

size_t LogBudget::LeftOutLines() const {
  std::lock_guard<std::mutex> guard(lock_);
  return leftOutTotal_;
}

LogBudgetScope::LogBudgetScope(LogBudget* budget) : previous_(t_budget) { t_budget = budget; }

LogBudgetScope::~LogBudgetScope() { t_budget = previous_; }

bool ChargeLogLine(size_t chars) {
  LogBudget* budget = t_budget;
  if (!budget) return true;
  std::wstring summary;
  const bool pass = budget->Charge(chars, &summary);
  if (!summary.empty()) {
    // The LOG_WAR record calls this function again as it ends, and null makes that call return at
    // once.
    t_budget = nullptr;  // the summary itself is never left out
    LOG_WAR(L"{0}") << summary;
    t_budget = budget;
  }
  return pass;
}
