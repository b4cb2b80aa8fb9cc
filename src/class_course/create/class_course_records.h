#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <json/value.h>

// The records the class-course replies are read into: the course as the lists and the
// detail show it, its lessons, the detail with the teacher's data, the income bill, the
// evaluations of one lesson, the share information and the signed-up students. Plain
// copyable values; FromJson reads the reply's JSON by the strict rules of
// class_course_json.h and reports nothing. Times are seconds since 1970 (0 to
// 4294967295), amounts are fen.
//
// The management pages know several of these under other names; they are the same
// records, written once here:
//   ClassCourseBriefInfo = ClassCourseInfo        ClassCourseStuList = ClassCourseIntentInfo
//   ClassCourseLessonInfo = ClassCourseItemInfo    ClassCourseAppraiseList = ClassCourseAppraiseInfo
//   IncomeDetailInfo = ClassCourseBillInfo         (the share record's `descW` is `descText`)

// One lesson of a class course.
struct ClassCourseItemInfo {
  uint32_t id = 0;
  uint32_t courseId = 0;
  uint32_t scholarId = 0;
  int32_t price = 0;
  int32_t phase = -1;  // 0 not begun, 1 and 2 under way, 3 over and open to evaluation
  uint64_t startTime = 0;
  uint64_t endTime = 0;
  uint64_t gmtUpdate = 0;
  std::wstring title;
  std::wstring url;

  void FromJson(const Json::Value& value);
};

// One class course, as a list element or the "classCourseView" of the detail.
struct ClassCourseInfo {
  uint32_t courseId = 0;
  uint32_t subjectId = 0;
  int32_t minNum = 0;
  int32_t maxNum = 0;
  int32_t minAge = 0;
  int32_t maxAge = 0;
  int32_t status = -1;  // 2 not started, 5 in progress, 6 ended, 7 cancelled
  int32_t intentNum = 0;
  int32_t totalAmount = 0;
  int32_t countTotal = 0;
  uint64_t startTime = 0;
  uint64_t endTime = 0;
  std::wstring title;
  std::wstring desc;
  std::wstring statusStr;
  ClassCourseItemInfo courseItem;  // the next lesson

  void FromJson(const Json::Value& value);
};

struct ClassCourseDetailInfo : ClassCourseInfo {
  std::vector<ClassCourseItemInfo> itemList;
  bool canBuy = false;
  int32_t incoming = 0;
  std::wstring nickName;
  std::string portraitUrl;
  int32_t teachAge = 0;
  bool canCancel = false;

  // Reads "classCourseView" (only when it is an object) into the course part, then the
  // detail's own keys.
  void FromJson(const Json::Value& value);
};

struct ClassCourseBillItemInfo {
  uint32_t id = 0;
  uint32_t courseId = 0;
  std::wstring title;
  uint64_t startTime = 0;
  uint64_t endTime = 0;
  int32_t price = 0;
  int32_t phase = 0;
  uint64_t gmtUpdate = 0;
  std::string url;
  int32_t money = 0;
  int32_t itemIndex = 0;

  void FromJson(const Json::Value& value);
};

struct ClassCourseBillInfo {
  std::wstring title;
  int32_t income = 0;
  int32_t totalCount = 0;
  uint64_t gmtBegin = 0;
  uint64_t gmtEnd = 0;
  std::vector<ClassCourseBillItemInfo> courseItemList;

  void FromJson(const Json::Value& value);
};

struct ClassCourseAppraiseItemInfo {
  float score = 0;
  uint64_t gmtCreate = 0;
  std::wstring comment;
  std::wstring name;
  std::string portraitUrl;

  void FromJson(const Json::Value& value);
};

struct ClassCourseAppraiseInfo {
  std::wstring title;
  uint64_t gmtBegin = 0;
  uint64_t gmtEnd = 0;
  std::vector<ClassCourseAppraiseItemInfo> appraiseInfos;

  void FromJson(const Json::Value& value);
};

// What the QR share shows; "desc" is read twice, as UTF-8 and as UTF-16.
struct ClassCourseShareInfo {
  std::string desc;
  std::string id;
  std::string url;
  std::wstring descW;
  std::wstring title;
  std::string icon;
  std::string useType;
  std::string state;

  void FromJson(const Json::Value& value);
};

struct ClassCourseIntentStudentInfo {
  std::wstring name;
  int32_t provinceId = 0;
  uint64_t gmtJoin = 0;
  uint32_t accid = 0;
  std::string portraitUrl;

  void FromJson(const Json::Value& value);
};

struct ClassCourseIntentInfo {
  std::wstring title;
  std::string teamId;
  std::vector<ClassCourseIntentStudentInfo> intentStuViewList;

  void FromJson(const Json::Value& value);
};

using ClassCourseList = std::vector<ClassCourseInfo>;

// The management pages' names of the same records.
using ClassCourseBriefInfo = ClassCourseInfo;
using ClassCourseLessonInfo = ClassCourseItemInfo;
using ClassCourseStuList = ClassCourseIntentInfo;
using ClassCourseAppraiseList = ClassCourseAppraiseInfo;
using IncomeDetailInfo = ClassCourseBillInfo;
