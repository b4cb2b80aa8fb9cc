/*
 * Converts lesson commands between text and records. A text is a run of "type:payload;" pieces:
 * FormatRecord writes one piece, and SplitText cuts a text apart, checks each type and lets
 * ReadPayload fill a ClassCmdInfo in the form PayloadOf names. Writing and reading have separate
 * tables that must be changed together but do not match fully: types 19 and 29 are written but
 * dropped on reading, and type 0 is read but not written. The functions keep no state between
 * calls.
 */
#include "channel/class_command_text.h"

#include <list>

#include "base/string_util.h"

namespace class_command_text {
namespace {

// How the payload of a recognised type is read.
enum class Payload {
  kDropped,    // not recognised
  kNone,       // the payload is not looked at
  kOneInt,     // int1; the record is kept only when it parses
  kPoint,      // x, y
  kTwoInt64,   // long1, long2
  kTwoInt,     // int1, int2
  kTwoText,    // text1, text2
  kInt64Int,   // long2, int1
  kIntText,    // int1, the rest of the payload into text1
  kLooseInt,   // int1, kept even when it does not parse
  kLooseInt64, // long2, kept even when it does not parse
  kText,       // text1 = the whole payload
};

// Of the types 0 to 51, the numbers 19, 20, 28, 29 and 40 to 42 are not listed and so are dropped,
// like everything outside that range.
Payload PayloadOf(int type) {
  switch (type) {
    case 0: case 8: case 10: case 15: case 16: case 17: case 18: case 36:
      return Payload::kNone;
    case 5: case 11: case 14: case 22: case 23: case 24: case 38:
      return Payload::kOneInt;
    case 1: case 2: case 3: case 25: case 26: case 27: case 43: case 44: case 45:
      return Payload::kPoint;
    case 7:
      return Payload::kTwoInt64;
    case 13: case 34: case 35: case 48:
      return Payload::kTwoInt;
    case 49:
      return Payload::kTwoText;
    case 50:
      return Payload::kInt64Int;
    case 33:
      return Payload::kIntText;
    case 46:
      return Payload::kLooseInt;
    case 51:
      return Payload::kLooseInt64;
    case 4: case 6: case 9: case 12: case 21: case 30: case 31: case 32: case 37: case 39:
    case 47:
      return Payload::kText;
    default:
      return Payload::kDropped;
  }
}

// The type of an exact decimal type text, -1 for any other text.
int TypeOfText(const std::string& text) {
  int value = 0;
  // Converting back and comparing rejects other spellings of a number: "07" would come back as "7"
  // and gives -1. A negative number such as "-5" is returned as it is, and SplitText skips it.
  if (!StringToInt(text, &value) || IntToString(value) != text) return -1;
  return value;
}

std::vector<std::string> Fields(const std::string& payload) {
  const std::list<std::string> pieces = TokenizeString(payload.c_str(), ",");
  return std::vector<std::string>(pieces.begin(), pieces.end());
}

// Fills `info` from the payload; false when the record is not to be kept.
bool ReadPayload(int type, const std::string& payload, ClassCmdInfo* info) {
  switch (PayloadOf(type)) {
    case Payload::kDropped:
      return false;
    case Payload::kNone:
      return true;
    case Payload::kOneInt:
      // The parse result decides here, so a bad number drops the record, unlike the two loose
      // kinds below.
      return StringToInt(payload, &info->int1);
    case Payload::kLooseInt:
      StringToInt(payload, &info->int1);
      return true;
    case Payload::kLooseInt64:
      StringToInt64(payload, &info->long2);
      return true;
    case Payload::kText:
      info->text1 = payload;
      return true;
    case Payload::kIntText: {
      const std::vector<std::string> fields = Fields(payload);
      if (fields.empty()) return false;
      StringToInt(fields[0], &info->int1);
      // The offset skips the first field and its comma, so later commas stay in the text: "12,a,b"
      // gives int1 12, offset 3 and text1 "a,b". With "12" alone the offset is past the end and
      // text1 is empty.
      const size_t rest = fields[0].size() + 1;
      info->text1 = rest < payload.size() ? payload.substr(rest) : std::string();
      return true;
    }
    // The five two-field kinds leave the switch here and share the field count check below.
    default:
      break;
  }
  // The two-field types: exactly two non-empty fields; the parsers' results are not
  // checked, as peers have always sent these.
  const std::vector<std::string> fields = Fields(payload);
  // Neither field can contain a comma: "49:a,b" is kept, but "49:a,b,c" has three fields and is
  // dropped.
  if (fields.size() != 2) return false;
  switch (PayloadOf(type)) {
    case Payload::kPoint:
      StringToDouble(fields[0], &info->x);
      StringToDouble(fields[1], &info->y);
      break;
    case Payload::kTwoInt64:
      StringToInt64(fields[0], &info->long1);
      StringToInt64(fields[1], &info->long2);
      break;
    case Payload::kTwoInt:
      StringToInt(fields[0], &info->int1);
      StringToInt(fields[1], &info->int2);
      break;
    case Payload::kTwoText:
      info->text1 = fields[0];
      info->text2 = fields[1];
      break;
    case Payload::kInt64Int:
      StringToInt64(fields[0], &info->long2);
      StringToInt(fields[1], &info->int1);
      break;
    // A new Payload value that gets no case in either switch ends here, and its records are
    // dropped.
    default:
      return false;
  }
  return true;
}

// These four readers trust the caller's pointer type: int32_t, int64_t, double or zero-terminated
// text, as the type's case in FormatRecord demands. A pointer to an int32_t passed where Int64
// reads would be read past its end.
int32_t Int(const void* p) { return *static_cast<const int32_t*>(p); }
long long Int64(const void* p) { return static_cast<long long>(*static_cast<const int64_t*>(p)); }
double Double(const void* p) { return *static_cast<const double*>(p); }
const char* Text(const void* p) { return static_cast<const char*>(p); }

}  // namespace

// Several types fold into one kind, for example 1 and 25 both give 1. The result 0 means that the
// type has no drawing kind.
int DrawKindFromType(int type) {
  switch (type) {
    case 1: case 25: return 1;
    case 2: case 26: return 2;
    case 3: case 27: return 3;
    case 15: case 16: return 4;
    case 17: case 18: return 5;
    case 4: return 6;
    case 43: return 7;
    case 44: return 8;
    case 45: return 9;
    default: return 0;
  }
}

// Gives an empty text when the type is not written or a pointer its format needs is null. Texts go
// in unescaped, so a ';' inside one would make SplitText cut the record there.
std::string FormatRecord(int type, const void* first, const void* second) {
  switch (type) {
    case 1: case 2: case 3: case 25: case 26: case 27: case 43: case 44: case 45:
      if (!first || !second) return std::string();
      // Prints six decimals, so type 1 with 0.5 and 0.25 gives "1:0.500000,0.250000;" and finer
      // digits are lost.
      return StringPrintf("%d:%lf,%lf;", type, Double(first), Double(second));
    // Type 13 is written from one ready-made text but read back as two integers, so the caller
    // supplies both: "3,4" gives "13:3,4;".
    case 4: case 6: case 13: case 21: case 30: case 31: case 32: case 37: case 39: case 47:
      if (!first) return std::string();
      return StringPrintf("%d:%s;", type, Text(first));
    case 5: case 11: case 14: case 22: case 23: case 24: case 38: case 46:
      if (!first) return std::string();
      return StringPrintf("%d:%d;", type, Int(first));
    case 7:
      if (!first || !second) return std::string();
      return StringPrintf("%d:%lld,%lld;", type, Int64(first), Int64(second));
    case 8: case 12: case 19: case 51:
      if (!first) return std::string();
      return StringPrintf("%d:%lld;", type, Int64(first));
    case 9:
      if (!first) return std::string();
      // Keeps one decimal: 2.04 becomes "9:2.0;". Reading gives it back as text1, not as a number.
      return StringPrintf("%d:%.1f;", type, Double(first));
    case 10: case 15: case 16: case 17: case 18: case 29: case 36:
      // Both pointers are ignored here and may be null; type 10 gives "10:;".
      return StringPrintf("%d:;", type);
    case 33:
      if (!first || !second) return std::string();
      return StringPrintf("%d:%d,%s;", type, Int(first), Text(second));
    case 34: case 35: case 48:
      if (!first || !second) return std::string();
      return StringPrintf("%d:%d,%d;", type, Int(first), Int(second));
    case 49:
      if (!first || !second) return std::string();
      return StringPrintf("%d:%s,%s;", type, Text(first), Text(second));
    case 50:
      if (!first || !second) return std::string();
      return StringPrintf("%d:%lld,%d;", type, Int64(first), Int(second));
    default:  // 0, 20, 28, 40-42 and every type outside 0-51
      return std::string();
  }
}

// Null means the type has no log text, so the caller must check. The texts are literals that live
// as long as the process and must not be freed.
const wchar_t* LoggedTypeText(int type) {
  switch (type) {
    case 46: return L"REPLAY_H5DOC: {0}";
    case 47: return L"TEA_UPLOAD_H5PPT_FILE: {0}";
    case 48: return L"TEA_CHANGE_H5PPT_PAGE_STEP: {0}";
    case 49: return L"TEA_ADD_VIDEO_BOARD: {0}";
    case 50: return L"TEA_VIDEO_PLAY: {0}";
    case 51: return L"TEA_VIDEO_PAUSE: {0}";
    default: return nullptr;
  }
}

// Appends to out without clearing it; a null out is allowed and stores nothing. False means the
// text held no pieces, while true does not promise a record: "10:;1:0.5,0.25;99:x;" adds two
// records in that order, and "99:x;" alone adds none but still returns true.
bool SplitText(const std::string& text, std::vector<ClassCmdInfo>* out) {
  const std::list<std::string> pieces = TokenizeString(text.c_str(), ";");
  if (pieces.empty()) return false;
  for (const std::string& piece : pieces) {
    // Only the first colon separates, so "4:a:b" gives type 4 and the payload "a:b".
    const size_t colon = piece.find(':');
    std::string type_text = piece;
    std::string payload;
    // Without a colon the whole piece is the type, so "10" works like "10:". A piece that starts
    // with a colon also stays whole, and TypeOfText then rejects it.
    if (colon != std::string::npos && colon >= 1) {
      type_text = piece.substr(0, colon);
      payload = piece.substr(colon + 1);
    }
    const int type = TypeOfText(type_text);
    if (type < 0) continue;
    // A fresh record for each piece keeps values from a rejected or earlier piece out of the next
    // one.
    ClassCmdInfo info;
    if (!ReadPayload(type, payload, &info)) continue;
    info.type = type;
    if (out) out->push_back(std::move(info));
  }
  return true;
}

}  // namespace class_command_text
