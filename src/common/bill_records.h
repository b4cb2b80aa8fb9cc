#pragma once

#include <cstdint>
#include <string>

// The bill of one finished one-to-one lesson, as the lesson-bill reply or an element of
// the uncommented-lessons reply gives it. Times and amounts are the service's units.
struct AppraiseBillInfo {
  std::wstring teacherName;
  int64_t startTime = 0;
  int64_t endTime = 0;
  std::string teacherPortrait;
  double price = 0;
  double studentPay = 0;
  double teacherGet = 0;
  double dealCharge = 0;
  double studentDealCharge = 0;
  int64_t courseId = 0;
  std::wstring studentName;
  std::string studentPortrait;
};

// One line of the account's bill list.
struct BillItemInfo {
  int64_t gmtModify = 0;
  std::wstring title;
  int64_t amount = 0;
  std::wstring description;
  std::string status;
  int32_t execReasonId = 0;
  // 64 bits: an amount beyond 32 bits is shown whole, never clamped.
  int64_t signedAmount = 0;
};
