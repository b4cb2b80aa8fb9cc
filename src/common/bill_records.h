#pragma once

#include <cstdint>
#include <string>

// The bill of one finished lesson.
struct AppraiseBillInfo {
  std::wstring studentName;
  int64_t startTime = 0;
  int64_t endTime = 0;
  std::string studentPortrait;
  double price = 0;
  double studentPay = 0;
  double teacherGet = 0;
  double dealCharge = 0;
  double studentDealCharge = 0;
  int64_t courseId = 0;
  std::wstring parentName;
  std::string parentPortrait;
};

// One line of the account's bill list.
struct BillItemInfo {
  int64_t gmtModify = 0;
  std::wstring title;
  int64_t amount = 0;
  std::wstring description;
  std::string status;
  int32_t execReasonId = 0;
  int32_t signedAmount = 0;
};
