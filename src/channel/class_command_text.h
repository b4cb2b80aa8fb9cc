#pragma once

// The plain-text form of lesson commands that the session hub can encode and parse:
// a stream of records "type:payload;", several fields of a payload separated by ",",
// no quoting or escaping. Numbers are written and read in the C locale: 32-bit integers
// "%d", 64-bit integers "%lld", doubles "%lf", the price "%.1f". A type matches only as
// its exact decimal text ("05", "+5" and " 5" match nothing).

#include <cstdint>
#include <string>
#include <vector>

// One decoded record. The splitter fills only the fields its type uses.
struct ClassCmdInfo {
  int32_t type = -1;  // -1: not recognised
  int32_t int1 = 0;
  int32_t int2 = 0;
  std::string text1;
  std::string text2;
  double x = 0;
  double y = 0;
  int64_t long1 = 0;
  int64_t long2 = 0;
};

namespace class_command_text {

// The drawing kind of a command type (1-9), 0 for a type that draws nothing.
int DrawKindFromType(int type);

// One record for the type. The arguments point to an int32, an int64, a double or a
// zero-terminated text, as the type's format needs them; an argument the type does not
// use is not read. Empty for a type that has no text form, or when an argument the type
// needs is null.
std::string FormatRecord(int type, const void* first, const void* second);

// The lesson-log text of the types that are logged when sent (46-51), with {0} standing
// for the record; null for every other type.
const wchar_t* LoggedTypeText(int type);

// Appends one record per recognised piece, in text order. False when the text holds no
// non-empty piece between semicolons; true otherwise, also when nothing was recognised.
bool SplitText(const std::string& text, std::vector<ClassCmdInfo>* out);

}  // namespace class_command_text
