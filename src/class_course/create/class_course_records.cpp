/*
 * Copies the members of JSON replies into the class-course records, one reader call per key, with
 * the reader chosen by the field's type. Records nest: a course holds its lesson, and the detail,
 * bill, evaluation and intent records hold lists read with an upper limit on their length. No
 * FromJson resets its record first, so read each reply into a fresh one unless older values may
 * remain.
 */
#include "class_course/create/class_course_records.h"

#include "class_course/create/class_course_json.h"
#include "class_course/create/class_course_schedule.h"

using namespace class_course_json;

namespace {
// A course's lessons, and the income of each: as many as the wizard lets a course have.
constexpr unsigned kMaxCourseLessons = class_course_schedule::kMaxLessons;
}  // namespace

// The keys must match the reply's spelling exactly. Numbers, times and texts go to different
// readers, so changing a field's type in the header means changing its reader here too.
void ClassCourseItemInfo::FromJson(const Json::Value& v) {
  ReadUint(v, "id", &id);
  ReadUint(v, "courseId", &courseId);
  ReadUint(v, "scholarId", &scholarId);
  ReadInt(v, "price", &price);
  ReadInt(v, "phase", &phase);
  ReadTime(v, "startTime", &startTime);
  ReadTime(v, "endTime", &endTime);
  ReadTime(v, "gmtUpdate", &gmtUpdate);
  ReadText(v, "title", &title);
  ReadText(v, "url", &url);
}

void ClassCourseInfo::FromJson(const Json::Value& v) {
  ReadUint(v, "courseId", &courseId);
  ReadUint(v, "subjectId", &subjectId);
  ReadInt(v, "minNum", &minNum);
  ReadInt(v, "maxNum", &maxNum);
  ReadInt(v, "minAge", &minAge);
  ReadInt(v, "maxAge", &maxAge);
  ReadInt(v, "status", &status);
  ReadInt(v, "intentNum", &intentNum);
  ReadInt(v, "totalAmount", &totalAmount);
  ReadInt(v, "countTotal", &countTotal);
  ReadTime(v, "startTime", &startTime);
  ReadTime(v, "endTime", &endTime);
  ReadText(v, "title", &title);
  ReadText(v, "desc", &desc);
  ReadText(v, "statusStr", &statusStr);
  const Json::Value& item = MemberOf(v, "courseItem");
  // When the member is missing or not an object, courseItem keeps what it held, which in a fresh
  // record is its defaults.
  if (item.isObject()) courseItem.FromJson(item);
}

// Hides the base's FromJson, which is not virtual: called through a ClassCourseInfo reference, the
// base version runs and looks for the course keys at the top level of the reply. The qualified
// call below is needed too, as an unqualified one would call this method again.
void ClassCourseDetailInfo::FromJson(const Json::Value& v) {
  const Json::Value& view = MemberOf(v, "classCourseView");
  if (view.isObject()) ClassCourseInfo::FromJson(view);
  // Every lesson a course can have: the detail shows them all.
  ReadList<ClassCourseItemInfo>(v, "itemList", &itemList, kMaxCourseLessons);
  // From here on the keys are read from the outer object, beside "classCourseView" and not inside
  // it.
  ReadBool(v, "canBuy", &canBuy);
  ReadInt(v, "incoming", &incoming);
  ReadText(v, "nickName", &nickName);
  ReadUtf8(v, "portraitUrl", &portraitUrl);
  ReadInt(v, "teachAge", &teachAge);
  ReadBool(v, "canCancel", &canCancel);
}

void ClassCourseBillItemInfo::FromJson(const Json::Value& v) {
  ReadUint(v, "id", &id);
  ReadUint(v, "courseId", &courseId);
  ReadText(v, "title", &title);
  ReadTime(v, "startTime", &startTime);
  ReadTime(v, "endTime", &endTime);
  ReadInt(v, "price", &price);
  ReadInt(v, "phase", &phase);
  ReadTime(v, "gmtUpdate", &gmtUpdate);
  // Kept as UTF-8 here, while ClassCourseItemInfo reads the same key into a wide string; convert
  // when passing a url between the two records.
  ReadUtf8(v, "url", &url);
  ReadInt(v, "money", &money);
  ReadInt(v, "itemIndex", &itemIndex);
}

void ClassCourseBillInfo::FromJson(const Json::Value& v) {
  ReadText(v, "title", &title);
  ReadInt(v, "income", &income);
  ReadInt(v, "totalCount", &totalCount);
  ReadTime(v, "gmtBegin", &gmtBegin);
  ReadTime(v, "gmtEnd", &gmtEnd);
  // One bill entry stands for one lesson, so the list shares the lesson limit used for the
  // detail's itemList.
  ReadList<ClassCourseBillItemInfo>(v, "courseItemList", &courseItemList, kMaxCourseLessons);
}

void ClassCourseAppraiseItemInfo::FromJson(const Json::Value& v) {
  ReadFloat(v, "score", &score);
  ReadTime(v, "gmtCreate", &gmtCreate);
  ReadText(v, "comment", &comment);
  ReadText(v, "name", &name);
  ReadUtf8(v, "portraitUrl", &portraitUrl);
}

void ClassCourseAppraiseInfo::FromJson(const Json::Value& v) {
  ReadText(v, "title", &title);
  ReadTime(v, "gmtBegin", &gmtBegin);
  ReadTime(v, "gmtEnd", &gmtEnd);
  // Evaluations are not counted by lessons, so this list takes the general limit for detail lists,
  // as the intent students do.
  ReadList<ClassCourseAppraiseItemInfo>(v, "appraiseInfos", &appraiseInfos, kMaxDetailListItems);
}

void ClassCourseShareInfo::FromJson(const Json::Value& v) {
  ReadUtf8(v, "desc", &desc);
  // The id is text in this record, unlike the unsigned numbers that the course and lesson records
  // use.
  ReadUtf8(v, "id", &id);
  ReadUtf8(v, "url", &url);
  ReadText(v, "desc", &descW);
  ReadText(v, "title", &title);
  ReadUtf8(v, "icon", &icon);
  ReadUtf8(v, "useType", &useType);
  ReadUtf8(v, "state", &state);
}

void ClassCourseIntentStudentInfo::FromJson(const Json::Value& v) {
  ReadText(v, "name", &name);
  ReadInt(v, "provinceId", &provinceId);
  ReadTime(v, "gmtJoin", &gmtJoin);
  ReadUint(v, "accid", &accid);
  ReadUtf8(v, "portraitUrl", &portraitUrl);
}

void ClassCourseIntentInfo::FromJson(const Json::Value& v) {
  ReadText(v, "title", &title);
  ReadUtf8(v, "teamId", &teamId);
  // Each element is a ClassCourseIntentStudentInfo, so a new student key belongs in that record's
  // FromJson, not here.
  ReadList<ClassCourseIntentStudentInfo>(v, "intentStuViewList", &intentStuViewList,
                                         kMaxDetailListItems);
}
