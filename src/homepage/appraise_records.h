#pragma once

#include <cstdint>
#include <queue>
#include <string>

#include "common/bill_records.h"

// One standard evaluation text (content type 54) and its item id.
struct StandardAppraise {
  std::wstring content;
  int64_t id = 0;
};
using StandardAppraiseQueue = std::queue<StandardAppraise>;

// What the evaluation and bill windows show of a lesson.
struct AppraiseFormInfo {
  int64_t courseId = 0;
  std::string studentName;  // UTF-8
  std::string studentPortrait;
  double income = 0;
  double grossIncome = 0;
  double serviceFee = 0;
};

// "12.50": the absolute value with two decimals, as the appraisal windows show amounts
// (followed by the currency unit).
std::string AbsAmountText(double amount);
