#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <json/value.h>

// The data of a class course being created. The server sets the limits and choices
// (ClassCourseCreationConfig) and keeps the teacher's draft between the wizard's steps
// (ClassCourseCreationCache, its lessons CoursePlanItem). Each step owns one section of
// the draft and saves only that section (ToJson). Times are seconds since 1970, taken
// from replies only within 0 to 4294967295; money is fen. Plain values, no locking.

// The wizard step a section of the draft belongs to.
enum CreationStep : int32_t {
  kCreationStepBaseInfo = 0,    // title, desc, countTotal, totalAmount, numbers, ages
  kCreationStepTimeSetting = 1, // gmtBegin, gmtEnd, coursePlanItemList
  kCreationStepLessonName = 2,  // the same section as step 1: the names live in the list
  kCreationStepPreview = 3,     // nothing
};

struct ClassCourseCreationConfig {
  int32_t titleMin = 0;
  int32_t titleMax = 0;
  int32_t lessonTitleMax = 0;  // not sent: titleMax + 2
  int32_t descMin = 0;
  int32_t descMax = 0;
  int32_t totalAmountMin = 0;
  int32_t totalAmountMax = 0;
  int64_t curTime = 0;  // the server's time when it answered
  std::vector<int32_t> totalRange;  // lesson counts to choose from, server's order
  std::vector<int32_t> numRange;    // student numbers
  std::vector<int32_t> ageRange;    // ages

  void FromJson(const Json::Value& value);
};

struct CoursePlanItem {
  std::wstring title;
  int64_t gmtBegin = 0;
  int64_t gmtEnd = 0;

  void FromJson(const Json::Value& value);
  bool operator==(const CoursePlanItem& other) const;
  bool operator!=(const CoursePlanItem& other) const { return !(*this == other); }
};

struct ClassCourseCreationCache {
  std::wstring title;
  int32_t countTotal = 0;
  int32_t totalAmount = 0;
  int32_t minNum = 0;
  int32_t maxNum = 0;
  int32_t minAge = 0;
  int32_t maxAge = 0;
  std::wstring desc;
  int64_t gmtBegin = 0;
  int64_t gmtEnd = 0;
  std::vector<CoursePlanItem> coursePlanItemList;

  void FromJson(const Json::Value& value);
  // The styled JSON text (members sorted, three-space indent, final line feed) of the
  // section the step owns; "null\n" for a step that owns none. A draft without lessons
  // sends "coursePlanItemList" : null, as the service expects.
  std::string ToJson(int32_t step) const;

  bool operator==(const ClassCourseCreationCache& other) const;
  bool operator!=(const ClassCourseCreationCache& other) const { return !(*this == other); }
};
