/*
 * Plain records for a teacher's evaluations: the summary owns its list of entries, while the
 * detail of one evaluation stands alone. Numbers start at zero and texts empty, so an unfilled
 * record looks the same as one that was filled with zeros.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct EvaluationEntry {
  int32_t entryNumber1 = 0;
  int32_t entryNumber2 = 0;
  int32_t entryNumber3 = 0;
  std::wstring entryWideText1;
  std::wstring entryWideText2;
  std::string entryText;
};

// A teacher's evaluation summary.
struct BaseEvaluationInfo {
  int32_t appraiseCnt = 0;
  int32_t goodAppraiseCnt = 0;
  int32_t midAppraiseCnt = 0;
  int32_t badAppraiseCnt = 0;
  int32_t appraiseUserCnt = 0;
  double avgCourseAppraiseScore = 0;
  std::vector<EvaluationEntry> entries;
};

// One evaluation of a lesson.
struct EvaluateDetail {
  std::wstring title;
  std::string evalText1;
  std::string evalText2;
  int32_t evalNumber1 = 0;
  int32_t evalNumber2 = 0;
  int32_t evalNumber3 = 0;
  int32_t evalNumber4 = 0;
  int64_t rateTime = 0;
  double score = 0;
  std::string comment;
  std::string studentPortrait;
  std::wstring studentName;
};
