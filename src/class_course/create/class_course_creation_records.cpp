/*
 * Moves the creation records between JSON and plain values. FromJson fills a record through the
 * class_course_json readers, which leave a field alone when its value does not fit, so reading
 * into a used record can keep old values. ToJson writes the section of one step, and operator== is
 * how the manager tells a changed draft from the saved one. A new draft field therefore has to be
 * added to reading, writing and comparison alike.
 */
#include "class_course/create/class_course_creation_records.h"

#include "base/utf_util.h"
#include "class_course/create/class_course_json.h"
#include "common/json_util.h"

using namespace class_course_json;

namespace {

// The limit counts kept elements, so skipped ones do not use it up: [10, "20", 30] gives 10 and
// 30. A member that is missing or no array leaves the list empty.
void ReadIntList(const Json::Value& object, const char* key, std::vector<int32_t>* list) {
  list->clear();
  const Json::Value& array = MemberOf(object, key);
  if (!array.isArray()) return;
  for (Json::ArrayIndex i = 0; i < array.size() && list->size() < kMaxListItems; ++i) {
    // Elements that are not whole numbers of int range are skipped, not guessed at.
    const Json::Value& e = array[i];
    if (e.isInt()) list->push_back(e.asInt());
  }
}

}  // namespace

void ClassCourseCreationConfig::FromJson(const Json::Value& v) {
  ReadInt(v, "titleMin", &titleMin);
  ReadInt(v, "titleMax", &titleMax);
  // Has to follow the reading of titleMax, from which it is derived: a titleMax of 20 gives 22.
  lessonTitleMax = titleMax + 2;
  ReadInt(v, "descMin", &descMin);
  ReadInt(v, "descMax", &descMax);
  ReadInt(v, "totalAmountMin", &totalAmountMin);
  ReadInt(v, "totalAmountMax", &totalAmountMax);
  ReadTime(v, "curTime", &curTime);
  ReadIntList(v, "totalRange", &totalRange);
  ReadIntList(v, "numRange", &numRange);
  ReadIntList(v, "ageRange", &ageRange);
}

void CoursePlanItem::FromJson(const Json::Value& v) {
  ReadText(v, "title", &title);
  ReadTime(v, "gmtBegin", &gmtBegin);
  ReadTime(v, "gmtEnd", &gmtEnd);
}

bool CoursePlanItem::operator==(const CoursePlanItem& o) const {
  return title == o.title && gmtBegin == o.gmtBegin && gmtEnd == o.gmtEnd;
}

void ClassCourseCreationCache::FromJson(const Json::Value& v) {
  ReadText(v, "title", &title);
  ReadInt(v, "countTotal", &countTotal);
  ReadInt(v, "totalAmount", &totalAmount);
  ReadInt(v, "minNum", &minNum);
  ReadInt(v, "maxNum", &maxNum);
  ReadInt(v, "minAge", &minAge);
  ReadInt(v, "maxAge", &maxAge);
  ReadText(v, "desc", &desc);
  ReadTime(v, "gmtBegin", &gmtBegin);
  ReadTime(v, "gmtEnd", &gmtEnd);
  ReadList<CoursePlanItem>(v, "coursePlanItemList", &coursePlanItemList);
}

std::string ClassCourseCreationCache::ToJson(int32_t step) const {
  Json::Value root;
  if (step == kCreationStepBaseInfo) {
    root["title"] = UTF16ToUTF8(title);
    root["desc"] = UTF16ToUTF8(desc);
    root["countTotal"] = countTotal;
    root["totalAmount"] = totalAmount;
    root["minNum"] = minNum;
    root["maxNum"] = maxNum;
    root["minAge"] = minAge;
    root["maxAge"] = maxAge;
  } else if (step == kCreationStepTimeSetting || step == kCreationStepLessonName) {
    // The cast selects the 64-bit integer constructor of Json::Value.
    root["gmtBegin"] = static_cast<Json::Int64>(gmtBegin);
    root["gmtEnd"] = static_cast<Json::Int64>(gmtEnd);
    Json::Value list;  // stays null without lessons
    for (const CoursePlanItem& item : coursePlanItemList) {
      Json::Value lesson;
      lesson["title"] = UTF16ToUTF8(item.title);
      lesson["gmtBegin"] = static_cast<Json::Int64>(item.gmtBegin);
      lesson["gmtEnd"] = static_cast<Json::Int64>(item.gmtEnd);
      // The first append turns the null value into an array.
      list.append(lesson);
    }
    root["coursePlanItemList"] = list;
  }
  return json_util::StyledUtf8(root);
}

// Lessons are compared by position, so the same lessons in another order count as a changed draft.
bool ClassCourseCreationCache::operator==(const ClassCourseCreationCache& o) const {
  return title == o.title && countTotal == o.countTotal && totalAmount == o.totalAmount &&
         minNum == o.minNum && maxNum == o.maxNum && minAge == o.minAge &&
         maxAge == o.maxAge && desc == o.desc && gmtBegin == o.gmtBegin &&
         gmtEnd == o.gmtEnd && coursePlanItemList == o.coursePlanItemList;
}
