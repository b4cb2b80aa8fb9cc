#pragma once

#include <cstdint>
#include <string>

#include <json/value.h>

// Lenient readers of JSON values from peers and servers: a value of an unexpected
// type reads as the default, a number sent as a string is read from its text, and no
// jsoncpp exception can leave these functions whatever the input.
namespace json_util {

// Parses text as one JSON document the way jsoncpp's Reader does in its default mode
// (comments allowed, any value as root, text after the root ignored). Stops at the
// first NUL byte. False, with root null, when the text is not JSON.
bool ParseJson(const std::string& text, Json::Value& root);

// Conversions: null -> default; bool -> 1/0, "true"/"false"; integers and reals as
// themselves (reals truncated toward zero, out-of-range values clamped); strings by
// their leading number as C's atoi/atof read it; arrays and objects -> default.
bool ToBool(const Json::Value& value);
int ToInt(const Json::Value& value);
int64_t ToInt64(const Json::Value& value);
double ToDouble(const Json::Value& value);
std::string ToString(const Json::Value& value);

// The member of an object, or a shared null value when value is not an object or has
// no such member.
const Json::Value& Member(const Json::Value& value, const char* key);
bool HasMember(const Json::Value& value, const char* key);

inline bool GetBool(const Json::Value& v, const char* key) { return ToBool(Member(v, key)); }
inline int GetInt(const Json::Value& v, const char* key) { return ToInt(Member(v, key)); }
inline int64_t GetInt64(const Json::Value& v, const char* key) { return ToInt64(Member(v, key)); }
inline double GetDouble(const Json::Value& v, const char* key) { return ToDouble(Member(v, key)); }
inline std::string GetString(const Json::Value& v, const char* key) {
  return ToString(Member(v, key));
}

// The styled layout of jsoncpp's StyledWriter (three-space indent, members in key
// order, " : ", a line feed at the end) with text as UTF-8 rather than \u escapes.
std::string StyledUtf8(const Json::Value& value);
// One line without spaces or a final line feed, text as UTF-8.
std::string CompactUtf8(const Json::Value& value);

}  // namespace json_util
