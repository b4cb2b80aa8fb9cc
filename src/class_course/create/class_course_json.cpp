/*
 * Each reader finds its member through MemberOf, tests whether the value converts and only then
 * writes the field. The test has to come first, because jsoncpp's as-functions fail on a value
 * they cannot convert.
 */
#include "class_course/create/class_course_json.h"

#include "base/utf_util.h"
#include "common/json_util.h"

namespace class_course_json {

// Returns a reference, not a copy, so the result must not outlive object.
const Json::Value& MemberOf(const Json::Value& object, const char* key) {
  return json_util::Member(object, key);
}

void ReadInt(const Json::Value& object, const char* key, int32_t* field) {
  const Json::Value& v = MemberOf(object, key);
  // Fractions in range and booleans pass the test too: 2.9 is read as 2 and true as 1.
  if (v.isConvertibleTo(Json::intValue)) *field = v.asInt();
}

void ReadUint(const Json::Value& object, const char* key, uint32_t* field) {
  const Json::Value& v = MemberOf(object, key);
  if (v.isConvertibleTo(Json::uintValue)) *field = v.asUInt();
}

void ReadTime(const Json::Value& object, const char* key, uint64_t* field) {
  const Json::Value& v = MemberOf(object, key);
  // The 32-bit test is what limits the 64-bit read: 1700000000 is taken, 1700000000000 leaves the
  // field unchanged.
  if (v.isConvertibleTo(Json::uintValue)) *field = v.asUInt64();
}

void ReadTime(const Json::Value& object, const char* key, int64_t* field) {
  const Json::Value& v = MemberOf(object, key);
  if (v.isConvertibleTo(Json::uintValue)) *field = static_cast<int64_t>(v.asUInt64());
}

void ReadText(const Json::Value& object, const char* key, std::wstring* field) {
  const Json::Value& v = MemberOf(object, key);
  // Numbers convert to text as well, so 12 is read as "12".
  if (v.isConvertibleTo(Json::stringValue)) *field = UTF8ToUTF16(v.asString());
}

void ReadUtf8(const Json::Value& object, const char* key, std::string* field) {
  const Json::Value& v = MemberOf(object, key);
  if (v.isConvertibleTo(Json::stringValue)) *field = v.asString();
}

void ReadFloat(const Json::Value& object, const char* key, float* field) {
  const Json::Value& v = MemberOf(object, key);
  if (v.isConvertibleTo(Json::realValue)) *field = v.asFloat();
}

void ReadBool(const Json::Value& object, const char* key, bool* field) {
  const Json::Value& v = MemberOf(object, key);
  if (v.isConvertibleTo(Json::booleanValue)) *field = v.asBool();
}

}  // namespace class_course_json
