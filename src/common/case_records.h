#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// One success case of the teacher.
struct SuccessCaseInfomation {
  std::wstring title;
  std::wstring date;
  std::wstring content;
};

using SuccessCaseInfomationVec = std::vector<SuccessCaseInfomation>;

// One tutoring demand of a student ("portraiUrl" as the service spells it).
struct StudentCaseInfo {
  int32_t id = -1;
  std::string age;
  std::wstring parentName;
  std::wstring parentProvince;
  std::string portraiUrl;
  std::wstring subject;
  std::wstring comment;
  std::string priceMax;
  std::string priceMin;
  std::string source;
  int64_t remainSeconds = 0;
  int32_t pickCount = 0;
  bool isPicked = false;
  // Not in the reply: set when the demand was not among those the page already showed.
  bool isNew = false;
  int32_t remainPicks = 0;
};

// Demands keyed by their id. Readers insert with emplace, so a second demand
// with the same id keeps the first.
using StudentCaseInfoMap = std::map<int32_t, StudentCaseInfo>;
