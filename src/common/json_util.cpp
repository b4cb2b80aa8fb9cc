/*
 * Parses JSON text and reads the resulting tree leniently. ParseJson builds the tree, Member picks
 * values out of it, and the To functions turn a value of whatever type into the wanted one, with
 * zero, false or "" where no conversion applies. Because a missing member is a null value, lookups
 * can be chained and converted without checks in between.
 */
#include "common/json_util.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <json/reader.h>
#include <json/writer.h>

namespace json_util {

namespace {

const Json::Value& NullValue() {
  static const Json::Value null_value;
  return null_value;
}

// The leading integer of a text as atoi reads it: white space, one sign, digits.
// Clamped to the 64-bit range instead of overflowing.
int64_t LeadingInteger(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  uint64_t magnitude = 0;
  // The negative range reaches one further than the positive one.
  const uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    const unsigned digit = unsigned(text[i] - '0');
    // Tests before multiplying, so the sum cannot overflow: at 922337203685477580 a next digit 7
    // still fits the positive limit, while 8 clamps.
    if (magnitude > (limit - digit) / 10) {
      magnitude = limit;
      break;
    }
    magnitude = magnitude * 10 + digit;
  }
  // The lowest value is returned directly, since its magnitude has no positive int64_t to negate.
  if (negative) return magnitude == uint64_t(INT64_MAX) + 1 ? INT64_MIN : -int64_t(magnitude);
  return int64_t(magnitude);
}

int64_t TruncateToInt64(double d) {
  if (std::isnan(d)) return 0;
  // This literal rounds to 2^63 as a double, so >= also stops the first value whose cast would be
  // undefined.
  if (d >= 9223372036854775807.0) return INT64_MAX;
  if (d <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<int64_t>(d);
}

int ClampToInt(int64_t v) {
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

}  // namespace

bool ParseJson(const std::string& text, Json::Value& root) {
  root = Json::Value();
  // Nothing is no document; most optional members of a message are empty, and a reader
  // made for each costs more than the rest of the message.
  if (text.empty()) return false;
  // The text ends at its first NUL byte, if it has one.
  const size_t end = std::min(text.size(), std::strlen(text.c_str()));
  try {
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#endif
    Json::Reader reader;  // default mode: comments allowed, any root, trailing text ignored
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
    if (reader.parse(text.data(), text.data() + end, root, false)) return true;
  } catch (...) {
    // Nesting beyond jsoncpp's limit and similar: not JSON for us.
  }
  // A failed parse can leave a partial tree; callers get null instead.
  root = Json::Value();
  return false;
}

bool ToBool(const Json::Value& value) {
  switch (value.type()) {
    case Json::booleanValue: return value.asBool();
    case Json::intValue: return value.asLargestInt() != 0;
    case Json::uintValue: return value.asLargestUInt() != 0;
    case Json::realValue: return value.asDouble() != 0.0;
    // Strings land here too, so even "true" and "1" are false.
    default: return false;
  }
}

int64_t ToInt64(const Json::Value& value) {
  switch (value.type()) {
    case Json::booleanValue: return value.asBool() ? 1 : 0;
    case Json::intValue: return value.asLargestInt();
    case Json::uintValue: {
      const uint64_t u = value.asLargestUInt();
      return u > uint64_t(INT64_MAX) ? INT64_MAX : int64_t(u);
    }
    case Json::realValue: return TruncateToInt64(value.asDouble());
    // "12abc" gives 12, "3.9" gives 3 and "abc" gives 0.
    case Json::stringValue: return LeadingInteger(value.asString());
    default: return 0;
  }
}

int ToInt(const Json::Value& value) {
  // Clamped rather than wrapped: 3000000000 becomes INT_MAX.
  return ClampToInt(ToInt64(value));
}

double ToDouble(const Json::Value& value) {
  switch (value.type()) {
    case Json::booleanValue: return value.asBool() ? 1.0 : 0.0;
    case Json::intValue: return double(value.asLargestInt());
    case Json::uintValue: return double(value.asLargestUInt());
    case Json::realValue: return value.asDouble();
    case Json::stringValue: {
      const std::string text = value.asString();
      return std::strtod(text.c_str(), nullptr);
    }
    default: return 0.0;
  }
}

std::string ToString(const Json::Value& value) {
  switch (value.type()) {
    case Json::booleanValue:
    case Json::intValue:
    case Json::uintValue:
    case Json::realValue:
    case Json::stringValue:
      return value.asString();
    default:
      return std::string();
  }
}

const Json::Value& Member(const Json::Value& value, const char* key) {
  if (!value.isObject() || key == nullptr) return NullValue();
  // Unlike operator[], find adds no null member for an absent key. The result refers into value,
  // so it must not outlive it.
  const Json::Value* found = value.find(key, key + std::strlen(key));
  return found ? *found : NullValue();
}

bool HasMember(const Json::Value& value, const char* key) {
  if (!value.isObject() || key == nullptr) return false;
  // A member that is present but null counts, which Member alone cannot tell from an absent one.
  return value.find(key, key + std::strlen(key)) != nullptr;
}

std::string StyledUtf8(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "   ";
  builder["emitUTF8"] = true;
  builder["commentStyle"] = "None";
  return Json::writeString(builder, value) + "\n";
}

std::string CompactUtf8(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  // Empty indentation also drops the line breaks, giving one line.
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  builder["commentStyle"] = "None";
  return Json::writeString(builder, value);
}

}  // namespace json_util
