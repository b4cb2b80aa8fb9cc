#pragma once

#include <cstdint>
#include <string>

#include <json/value.h>

// Strict readers of the class-course replies. A field is taken only when the member's
// value converts to the field's type without guessing (jsoncpp's convertibility test):
// a missing or null member gives 0, empty or false; an array, an object, a number out of
// range or a number sent as text for a numeric field leaves the field as it was. Times
// are seconds and only 0 to 4294967295 is taken, so a millisecond time is refused.
// A value that is not an object is read as an empty object. Nothing here throws.
namespace class_course_json {

void ReadInt(const Json::Value& object, const char* key, int32_t* field);
void ReadUint(const Json::Value& object, const char* key, uint32_t* field);
void ReadTime(const Json::Value& object, const char* key, uint64_t* field);
void ReadTime(const Json::Value& object, const char* key, int64_t* field);
void ReadText(const Json::Value& object, const char* key, std::wstring* field);
void ReadUtf8(const Json::Value& object, const char* key, std::string* field);
void ReadFloat(const Json::Value& object, const char* key, float* field);
void ReadBool(const Json::Value& object, const char* key, bool* field);

// The member, or a shared null value (also for a value that is not an object).
const Json::Value& MemberOf(const Json::Value& object, const char* key);

// Empties list, then reads each object element of the member's array in order with
// Record::FromJson. Elements that are not objects are skipped; at most maxItems are
// kept. A page reply keeps at most the page size asked for, a detail's students or
// evaluations at most kMaxDetailListItems (more than a course page shows is no course:
// the rest is dropped before anything lays it out); its lessons as many as a course can
// have.
constexpr unsigned kMaxListItems = 10000;
constexpr unsigned kMaxDetailListItems = 200;
template <typename Record, typename List>
void ReadList(const Json::Value& object, const char* key, List* list,
              unsigned maxItems = kMaxListItems) {
  list->clear();
  const Json::Value& array = MemberOf(object, key);
  if (!array.isArray()) return;
  for (Json::ArrayIndex i = 0; i < array.size() && list->size() < maxItems; ++i) {
    const Json::Value& element = array[i];
    if (!element.isObject()) continue;
    Record record;
    record.FromJson(element);
    list->push_back(record);
  }
}

}  // namespace class_course_json
