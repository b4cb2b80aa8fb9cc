/*
 * Gives narrow and wide strings the same tools: printf-style formatting, number conversion,
 * splitting, trimming, ASCII case change and replacement. Templates in the unnamed namespace do
 * most of the work, and the exported functions mainly choose the character type. Formatting first
 * rewrites the format through Translate, then prints into a stack buffer and turns to the heap
 * only when the text is too long. Integer parsing goes through ParseInteger, which reports a
 * clamped or partial value along with its verdict. Apart from a C locale created on first use, the
 * functions keep nothing between calls.
 */
#include "base/string_util.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <limits>
#include <locale.h>
#include <memory>
#include <type_traits>

namespace {

// Largest output the formatter produces (32 Mi characters).
constexpr size_t kMaxFormattedChars = 0x2000000;
// Text up to this length is formatted without a heap allocation; the buffers add one more
// character for the terminator.
constexpr size_t kStackChars = 1024;

// ---------------------------------------------------------------------------------
// Format translation

template <typename C>
bool IsOneOf(C c, const char* set) {
  for (; *set; ++set)
    if (c == static_cast<C>(static_cast<unsigned char>(*set))) return true;
  return false;
}

// Widens character by character, which is correct only for ASCII text such as the length prefixes
// passed here.
template <typename C>
void AppendAscii(std::basic_string<C>* out, const char* text) {
  for (; *text; ++text) out->push_back(static_cast<C>(*text));
}

// Rewrites a format that may use Microsoft length modifiers into one the C library understands.
// Flags, width and precision are copied as they are, while the length modifier is read, held back
// and replaced by a prefix that fits the conversion. `wide` tells whether the format itself is
// wide, which decides what a plain %s means. For example "%-8I64d" becomes "%-8lld".
template <typename C>
std::basic_string<C> Translate(const C* format, bool wide) {
  std::basic_string<C> out;
  if (!format) return out;
  const C* p = format;
  while (*p) {
    if (*p != C('%')) {
      out.push_back(*p++);
      continue;
    }
    out.push_back(*p++);
    // A literal "%%" is copied as a pair; otherwise its second sign would be taken for the start
    // of a new conversion.
    if (*p == C('%')) {
      out.push_back(*p++);
      continue;
    }
    while (*p && IsOneOf(*p, "-+ #0'")) out.push_back(*p++);
    // A star takes its width from the argument list, so it must reach printf unchanged or the
    // later arguments would be read out of step.
    if (*p == C('*')) {
      out.push_back(*p++);
    } else {
      while (*p >= C('0') && *p <= C('9')) out.push_back(*p++);
    }
    if (*p == C('.')) {
      out.push_back(*p++);
      if (*p == C('*')) {
        out.push_back(*p++);
      } else {
        while (*p >= C('0') && *p <= C('9')) out.push_back(*p++);
      }
    }
    // Length modifier, Microsoft spellings included.
    enum Length { kNone, kHH, kH, kL, kLL, kBigL, kI64, kI32, kISize, kW, kZ, kJ, kT };
    Length length = kNone;
    if (p[0] == C('I') && p[1] == C('6') && p[2] == C('4')) {
      length = kI64, p += 3;
    } else if (p[0] == C('I') && p[1] == C('3') && p[2] == C('2')) {
      length = kI32, p += 3;
    } else if (p[0] == C('I')) {
      length = kISize, p += 1;
    } else if (p[0] == C('h') && p[1] == C('h')) {
      length = kHH, p += 2;
    } else if (p[0] == C('h')) {
      length = kH, p += 1;
    } else if (p[0] == C('l') && p[1] == C('l')) {
      length = kLL, p += 2;
    } else if (p[0] == C('l')) {
      length = kL, p += 1;
    } else if (p[0] == C('q')) {
      length = kLL, p += 1;
    } else if (p[0] == C('L')) {
      length = kBigL, p += 1;
    } else if (p[0] == C('w')) {
      length = kW, p += 1;
    } else if (p[0] == C('z')) {
      length = kZ, p += 1;
    } else if (p[0] == C('j')) {
      length = kJ, p += 1;
    } else if (p[0] == C('t')) {
      length = kT, p += 1;
    }
    const C conv = *p;
    // The format ended inside a conversion. Leaving here keeps ++p from stepping over the
    // terminator.
    if (!conv) break;
    ++p;
    const char* prefix = "";
    C emitted = conv;
    // The prefix sets how many bytes printf takes from the argument list, so it must match what
    // callers pass. Since `l` is dropped for integers, a 64-bit value needs a spelling such as
    // %lld or %I64d.
    if (IsOneOf(conv, "diouxX")) {
      switch (length) {
        case kI64: case kLL: prefix = "ll"; break;
        case kHH: prefix = "hh"; break;
        case kH: prefix = "h"; break;
        case kISize: case kZ: prefix = "z"; break;
        case kJ: prefix = "j"; break;
        case kT: prefix = "t"; break;
        case kBigL: prefix = "ll"; break;
        // A Microsoft long is 32 bits: callers pass int for "%ld".
        default: prefix = ""; break;
      }
    } else if (IsOneOf(conv, "fFeEgGaA")) {
      // An `l` before a floating conversion has no effect in C, so "%lf" turns into "%f"; only L,
      // for long double, is kept.
      prefix = length == kBigL ? "L" : "";
    } else if (IsOneOf(conv, "sScC")) {
      // Both cases end up as lowercase s or c, and the prefix alone carries the argument's width.
      // In a wide format "%s" becomes "%ls" and "%S" becomes "%s"; in a narrow one it is the
      // reverse. An explicit h, l or w overrides this, so "%hs" takes narrow text in either
      // format.
      const bool upper = conv == C('S') || conv == C('C');
      const C base = (conv == C('s') || conv == C('S')) ? C('s') : C('c');
      bool wide_arg;
      if (length == kL || length == kW) {
        wide_arg = true;
      } else if (length == kH) {
        wide_arg = false;
      } else {
        // Plain %s is the format's own width; %S the other one.
        wide_arg = upper ? !wide : wide;
      }
      prefix = wide_arg ? "l" : "";
      emitted = base;
    } else {
      // Other conversions, such as p, keep a modifier that C knows; w, I32 and L are dropped here.
      switch (length) {
        case kHH: prefix = "hh"; break;
        case kH: prefix = "h"; break;
        case kL: prefix = "l"; break;
        case kLL: case kI64: prefix = "ll"; break;
        case kISize: case kZ: prefix = "z"; break;
        case kJ: prefix = "j"; break;
        case kT: prefix = "t"; break;
        default: break;
      }
    }
    AppendAscii(&out, prefix);
    out.push_back(emitted);
  }
  return out;
}

// ---------------------------------------------------------------------------------
// Integers

template <typename S, typename T>
S IntToText(T value) {
  using U = std::make_unsigned_t<T>;
  // Three decimal digits per byte are more than enough for the magnitude, and the extra place
  // holds the sign: 13 characters for a 32-bit value that needs at most 11.
  typename S::value_type buffer[3 * sizeof(T) + 1];
  typename S::value_type* end = buffer + sizeof(buffer) / sizeof(buffer[0]);
  typename S::value_type* p = end;
  const bool negative = value < 0;
  // The most negative value's magnitude only fits unsigned.
  U magnitude = negative ? U(0) - static_cast<U>(value) : static_cast<U>(value);
  // Digits come out lowest first, so the buffer is filled from its end: -120 stores 0, 2, 1 and
  // then the sign. The test stands at the bottom so that zero still yields one digit.
  do {
    *--p = static_cast<typename S::value_type>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (negative) *--p = '-';
  return S(p, end);
}

bool IsNarrowSpace(unsigned c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsWideSpace(unsigned c) {
  if (IsNarrowSpace(c)) return true;
  switch (c) {
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F:
    case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// One-byte text is checked against the ASCII spaces only, because a byte such as 0x85 or 0xA0 can
// be part of a longer UTF-8 character. The cast to unsigned char keeps such bytes from turning
// negative.
template <typename C>
bool IsSpaceChar(C c) {
  if constexpr (sizeof(C) == 1) {
    return IsNarrowSpace(static_cast<unsigned char>(c));
  } else {
    return IsWideSpace(static_cast<unsigned>(c));
  }
}

template <typename C>
int DigitValue(C c, int base) {
  int v;
  if (c >= C('0') && c <= C('9')) {
    v = static_cast<int>(c - C('0'));
  } else if (c >= C('a') && c <= C('f')) {
    v = static_cast<int>(c - C('a')) + 10;
  } else if (c >= C('A') && c <= C('F')) {
    v = static_cast<int>(c - C('A')) + 10;
  } else {
    return -1;
  }
  // A hex letter is recognised first and then refused when the base is too small, so 'a' gives 10
  // in base 16 and -1 in base 10.
  return v < base ? v : -1;
}

// Parses [begin, end) into a value bounded by [min, max]; see the header for the rules.
template <typename C>
bool ParseInteger(const C* begin, const C* end, int base, __int128 min, __int128 max,
                  __int128* out) {
  // Leading spaces are skipped but spoil the verdict: " 42" stores 42 and returns false.
  const C* p = begin;
  bool valid = true;
  while (p < end && IsSpaceChar(*p)) {
    valid = false;
    ++p;
  }
  bool negative = false;
  if (p < end && *p == C('-')) {
    negative = true;
    ++p;
  } else if (p < end && *p == C('+')) {
    ++p;
  }
  // The prefix is skipped only when something follows it. A lone "0x" is parsed as the digit 0,
  // then stops at the x and returns false.
  if (base == 16 && end - p > 2 && p[0] == C('0') && (p[1] == C('x') || p[1] == C('X')))
    p += 2;
  *out = 0;
  if (p == end) return false;
  __int128 value = 0;
  // A minimum of zero marks an unsigned target. "-0" passes, while "-5" fails and leaves 0 in the
  // output.
  if (negative && min == 0) {
    // Unsigned: only a negative zero is a number.
    for (; p < end; ++p) {
      if (DigitValue(*p, base) != 0) return false;
    }
    return valid;
  }
  for (; p < end; ++p) {
    const int digit = DigitValue(*p, base);
    if (digit < 0) {
      *out = value;
      return false;
    }
    // Negative numbers are built downwards, so the lowest value is reached without first forming a
    // positive number beyond the maximum: "-2147483648" is a valid int. The range is checked after
    // each digit, which keeps the 128-bit value far from overflowing however long the input is.
    value = negative ? value * base - digit : value * base + digit;
    if (value > max) {
      *out = max;
      return false;
    }
    if (value < min) {
      *out = min;
      return false;
    }
  }
  *out = value;
  return valid;
}

// Stores a result even on failure, so callers must look at the return value. For an int, "12ab"
// gives 12, "99999999999" gives the largest int and "" gives 0, each with false.
template <typename T, typename S>
bool TextToInteger(const S& input, T* output) {
  __int128 value = 0;
  const bool ok = ParseInteger(input.data(), input.data() + input.size(), 10,
                               std::numeric_limits<T>::min(), std::numeric_limits<T>::max(),
                               &value);
  if (output) *output = static_cast<T>(value);
  return ok;
}

// ---------------------------------------------------------------------------------
// Splitting, trimming, case, replacement

template <typename S>
void SplitKeepEmpty(const S& input, const S& delimiter, std::vector<S>* pieces) {
  // Pieces are added behind whatever the vector already holds; it is not cleared.
  if (!pieces) return;
  if (delimiter.empty()) {
    pieces->push_back(input);
    return;
  }
  // The added delimiter lets the loop close the last piece like the others. With ",", "a,,b"
  // becomes "a,,b," and yields "a", "" and "b", and an empty input yields one empty piece.
  const S text = input + delimiter;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t hit = text.find(delimiter, pos);
    if (hit == S::npos) break;
    pieces->push_back(text.substr(pos, hit - pos));
    pos = hit + delimiter.size();
  }
}

// Any character of `delimiters` separates tokens and runs of them count as one, so ",a,,b" with
// "," gives "a" and "b". The list is emptied first, unlike in SplitKeepEmpty.
template <typename S>
int TokenizeAnyOf(const S& input, const S& delimiters, std::list<S>* tokens) {
  if (!tokens) return 0;
  tokens->clear();
  size_t pos = 0;
  while (true) {
    const size_t start = input.find_first_not_of(delimiters, pos);
    if (start == S::npos) break;
    const size_t stop = input.find_first_of(delimiters, start);
    if (stop == S::npos) {
      tokens->push_back(input.substr(start));
      break;
    }
    tokens->push_back(input.substr(start, stop - start));
    pos = stop + 1;
  }
  return static_cast<int>(tokens->size());
}

template <typename C>
bool IsTrimmed(C c) {
  using U = std::make_unsigned_t<C>;
  // Compared as unsigned, since a signed char of 0x80 or above would be negative and pass the u <=
  // 0x1D test, cutting UTF-8 text. The set is not that of IsSpaceChar: a wide 0xA0 stays.
  const U u = static_cast<U>(c);
  return u == 0x20 || u <= 0x1D;
}

template <typename S>
S& TrimLeft(S& s) {
  size_t i = 0;
  while (i < s.size() && IsTrimmed(s[i])) ++i;
  s.erase(0, i);
  return s;
}

template <typename S>
S& TrimRight(S& s) {
  size_t n = s.size();
  while (n > 0 && IsTrimmed(s[n - 1])) --n;
  s.resize(n);
  return s;
}

template <typename S>
S& TrimBoth(S& s) {
  // Cutting the tail first leaves TrimLeft fewer characters to move.
  TrimRight(s);
  return TrimLeft(s);
}

template <typename S>
S& LowerAscii(S& s) {
  for (auto& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<typename S::value_type>(c + ('a' - 'A'));
  return s;
}

template <typename S>
S& UpperAscii(S& s) {
  for (auto& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<typename S::value_type>(c - ('a' - 'A'));
  return s;
}

// Replaces matches from left to right without overlap and returns how many there were: "aa" in
// "aaa" counts once. Replaced text is not searched again, so a replacement that contains `find`
// cannot loop.
template <typename S>
int ReplaceAll(const S& find, const S& replacement, S& text) {
  if (find.empty() || text.empty()) return 0;
  size_t count = 0;
  // This first pass only counts, so that the result can be allocated in one go and a text without
  // a match is left alone. Both passes must step in the same way for the count to be right.
  for (size_t pos = text.find(find); pos != S::npos; pos = text.find(find, pos + find.size()))
    ++count;
  if (count == 0) return 0;
  S result;
  // Added before subtracting, because the sizes are unsigned and a shorter replacement would
  // otherwise wrap around midway.
  result.reserve(text.size() + count * replacement.size() - count * find.size());
  size_t pos = 0;
  for (size_t hit = text.find(find); hit != S::npos; hit = text.find(find, pos)) {
    result.append(text, pos, hit - pos);
    result.append(replacement);
    pos = hit + find.size();
  }
  result.append(text, pos, S::npos);
  // The result is built apart and swapped in last, so `find` or `replacement` may refer to the
  // text itself.
  text.swap(result);
  return static_cast<int>(count);
}

// Gives number parsing a fixed decimal point whatever locale the program has set. The object is
// created once and kept until the process ends.
locale_t CNumericLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return locale;
}

}  // namespace

// ---------------------------------------------------------------------------------
// Formatting

std::string TranslatePrintfFormat(const char* format) { return Translate(format, false); }

std::wstring TranslatePrintfFormat(const wchar_t* format) { return Translate(format, true); }

// Appends the formatted text, or leaves `dst` as it was when formatting fails or the text exceeds
// the limit. The text is added only after it is complete, so arguments may point into `dst`.
void StringAppendV(std::string* dst, const char* format, va_list ap) {
  if (!dst || !format) return;
  const std::string fmt = Translate(format, false);
  char stack_buffer[kStackChars + 1];
  va_list copy;
  // Printing uses up a va_list, so each attempt works on its own copy and `ap` stays fit for a
  // second one.
  va_copy(copy, ap);
  const int result = vsnprintf(stack_buffer, sizeof(stack_buffer), fmt.c_str(), copy);
  va_end(copy);
  if (result < 0) return;
  const size_t length = static_cast<size_t>(result);
  // vsnprintf returns the full length even when it had to cut the text. A result of 1024 still
  // fits the 1025-character buffer; 1025 goes to the heap.
  if (length <= kStackChars) {
    dst->append(stack_buffer, length);
    return;
  }
  if (length > kMaxFormattedChars) return;
  std::unique_ptr<char[]> heap(new char[length + 1]);
  va_copy(copy, ap);
  const int again = vsnprintf(heap.get(), length + 1, fmt.c_str(), copy);
  va_end(copy);
  if (again >= 0 && static_cast<size_t>(again) <= length)
    dst->append(heap.get(), static_cast<size_t>(again));
}

void WStringAppendV(std::wstring* dst, const wchar_t* format, va_list ap) {
  if (!dst || !format) return;
  const std::wstring fmt = Translate(format, true);
  // vswprintf gives no length when the output does not fit: grow by doubling. An
  // encoding error is final and stops at once instead of growing to the limit.
  wchar_t stack_buffer[kStackChars + 1];
  va_list copy;
  va_copy(copy, ap);
  // Cleared before each attempt, since an old EILSEQ or EINVAL would make a mere lack of room look
  // like a final error.
  errno = 0;
  int result = vswprintf(stack_buffer, kStackChars + 1, fmt.c_str(), copy);
  va_end(copy);
  if (result >= 0) {
    dst->append(stack_buffer, static_cast<size_t>(result));
    return;
  }
  if (errno == EILSEQ || errno == EINVAL) return;
  // The buffers grow from 2048 characters up to and including the limit. If even the last is too
  // small, nothing is appended.
  for (size_t size = 2 * kStackChars; size <= kMaxFormattedChars; size *= 2) {
    std::unique_ptr<wchar_t[]> heap(new wchar_t[size + 1]);
    va_copy(copy, ap);
    errno = 0;
    result = vswprintf(heap.get(), size + 1, fmt.c_str(), copy);
    va_end(copy);
    if (result >= 0) {
      dst->append(heap.get(), static_cast<size_t>(result));
      return;
    }
    if (errno == EILSEQ || errno == EINVAL) return;
  }
}

std::string StringPrintf(const char* format, ...) {
  std::string result;
  va_list ap;
  va_start(ap, format);
  StringAppendV(&result, format, ap);
  va_end(ap);
  return result;
}

std::wstring WStringPrintf(const wchar_t* format, ...) {
  std::wstring result;
  va_list ap;
  va_start(ap, format);
  WStringAppendV(&result, format, ap);
  va_end(ap);
  return result;
}

// `dst` must not be null, and no argument may point into it, because it is emptied before the
// formatting starts.
const std::string& StringPrintfInto(std::string* dst, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  StringPrintfIntoV(dst, format, ap);
  va_end(ap);
  return *dst;
}

const std::wstring& WStringPrintfInto(std::wstring* dst, const wchar_t* format, ...) {
  va_list ap;
  va_start(ap, format);
  WStringPrintfIntoV(dst, format, ap);
  va_end(ap);
  return *dst;
}

const std::string& StringPrintfIntoV(std::string* dst, const char* format, va_list ap) {
  dst->clear();
  StringAppendV(dst, format, ap);
  return *dst;
}

const std::wstring& WStringPrintfIntoV(std::wstring* dst, const wchar_t* format, va_list ap) {
  dst->clear();
  WStringAppendV(dst, format, ap);
  return *dst;
}

void StringAppendF(std::string* dst, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  StringAppendV(dst, format, ap);
  va_end(ap);
}

void WStringAppendF(std::wstring* dst, const wchar_t* format, ...) {
  va_list ap;
  va_start(ap, format);
  WStringAppendV(dst, format, ap);
  va_end(ap);
}

// ---------------------------------------------------------------------------------
// Numbers

std::string IntToString(int value) { return IntToText<std::string>(value); }
std::string UintToString(unsigned int value) { return IntToText<std::string>(value); }
std::string Int64ToString(int64_t value) { return IntToText<std::string>(value); }
std::string Uint64ToString(uint64_t value) { return IntToText<std::string>(value); }
std::wstring IntToWString(int value) { return IntToText<std::wstring>(value); }
std::wstring UintToWString(unsigned int value) { return IntToText<std::wstring>(value); }
std::wstring Int64ToWString(int64_t value) { return IntToText<std::wstring>(value); }
std::wstring Uint64ToWString(uint64_t value) { return IntToText<std::wstring>(value); }

// Fixed notation with six decimals, so very small values such as 1e-7 come out as zero.
std::string DoubleToString(double value) { return StringPrintf("%lf", value); }

bool StringToInt(const std::string& input, int* output) { return TextToInteger(input, output); }
bool StringToUint(const std::string& input, unsigned int* output) {
  return TextToInteger(input, output);
}
bool StringToInt64(const std::string& input, int64_t* output) {
  return TextToInteger(input, output);
}
bool StringToUint64(const std::string& input, uint64_t* output) {
  return TextToInteger(input, output);
}
bool WStringToInt(const std::wstring& input, int* output) { return TextToInteger(input, output); }
bool WStringToUint(const std::wstring& input, unsigned int* output) {
  return TextToInteger(input, output);
}
bool WStringToInt64(const std::wstring& input, int64_t* output) {
  return TextToInteger(input, output);
}
bool WStringToUint64(const std::wstring& input, uint64_t* output) {
  return TextToInteger(input, output);
}

// Takes both signed and unsigned 32-bit notation: "FFFFFFFF" gives -1 and "-1" gives the same.
// "100000000" is too large, so it is clamped to 0xFFFFFFFF and returns false with -1 stored.
bool HexStringToInt(const std::string& input, int* output) {
  __int128 value = 0;
  const bool ok = ParseInteger(input.data(), input.data() + input.size(), 16,
                               -static_cast<__int128>(0x80000000LL),
                               static_cast<__int128>(0xFFFFFFFFLL), &value);
  // Values above INT_MAX come back as the int of the same 32 bits.
  if (output) *output = static_cast<int>(static_cast<uint32_t>(static_cast<int64_t>(value)));
  return ok;
}

bool StringToDouble(const std::string& input, double* output) {
  if (input.empty()) return false;
  const char* begin = input.c_str();
  char* end = nullptr;
  const double value = strtod_l(begin, &end, CNumericLocale());
  // No number was found at the start, and `output` is left untouched. Text after a number is
  // accepted here, unlike in the integer parsers: "3.5kg" gives 3.5 and true.
  if (end == begin) return false;
  if (output) *output = value;
  return true;
}

// ---------------------------------------------------------------------------------
// Splitting

void SplitStringKeepEmpty(const std::string& input, const std::string& delimiter,
                          std::vector<std::string>* pieces) {
  SplitKeepEmpty(input, delimiter, pieces);
}

void WSplitStringKeepEmpty(const std::wstring& input, const std::wstring& delimiter,
                           std::vector<std::wstring>* pieces) {
  SplitKeepEmpty(input, delimiter, pieces);
}

std::list<std::string> TokenizeString(const char* input, const char* delimiters) {
  std::list<std::string> tokens;
  if (!input || !delimiters) return tokens;
  // strtok_r writes terminators into the text it splits, so it needs a private copy. Its position
  // is kept in `state`, which lets several threads split at once.
  std::string copy(input);
  char* state = nullptr;
  for (char* token = strtok_r(&copy[0], delimiters, &state); token;
       token = strtok_r(nullptr, delimiters, &state))
    tokens.emplace_back(token);
  return tokens;
}

std::list<std::wstring> WTokenizeString(const wchar_t* input, const wchar_t* delimiters) {
  std::list<std::wstring> tokens;
  if (!input || !delimiters) return tokens;
  std::wstring copy(input);
  wchar_t* state = nullptr;
  for (wchar_t* token = wcstok(&copy[0], delimiters, &state); token;
       token = wcstok(nullptr, delimiters, &state))
    tokens.emplace_back(token);
  return tokens;
}

int TokenizeByAnyOf(const std::string& input, const std::string& delimiters,
                    std::list<std::string>* tokens) {
  return TokenizeAnyOf(input, delimiters, tokens);
}

int WTokenizeByAnyOf(const std::wstring& input, const std::wstring& delimiters,
                     std::list<std::wstring>* tokens) {
  return TokenizeAnyOf(input, delimiters, tokens);
}

// ---------------------------------------------------------------------------------
// Trimming, case, replacement

std::string& StringTrimLeft(std::string& input) { return TrimLeft(input); }
std::string& StringTrimRight(std::string& input) { return TrimRight(input); }
std::string& StringTrim(std::string& input) { return TrimBoth(input); }
// The pointer overloads treat null as empty text. The helper returns a reference to the local
// string, and the by-value return type copies it before that string is gone.
std::string StringTrimLeft(const char* input) {
  std::string s(input ? input : "");
  return TrimLeft(s);
}
std::string StringTrimRight(const char* input) {
  std::string s(input ? input : "");
  return TrimRight(s);
}
std::string StringTrim(const char* input) {
  std::string s(input ? input : "");
  return TrimBoth(s);
}
std::wstring& WStringTrimLeft(std::wstring& input) { return TrimLeft(input); }
std::wstring& WStringTrimRight(std::wstring& input) { return TrimRight(input); }
std::wstring& WStringTrim(std::wstring& input) { return TrimBoth(input); }
std::wstring WStringTrimLeft(const wchar_t* input) {
  std::wstring s(input ? input : L"");
  return TrimLeft(s);
}
std::wstring WStringTrimRight(const wchar_t* input) {
  std::wstring s(input ? input : L"");
  return TrimRight(s);
}
std::wstring WStringTrim(const wchar_t* input) {
  std::wstring s(input ? input : L"");
  return TrimBoth(s);
}

std::string& StringToLowerAscii(std::string& text) { return LowerAscii(text); }
std::wstring& WStringToLowerAscii(std::wstring& text) { return LowerAscii(text); }
std::string& StringToUpperAscii(std::string& text) { return UpperAscii(text); }
std::wstring& WStringToUpperAscii(std::wstring& text) { return UpperAscii(text); }
// The Make functions change a copy and leave the argument alone, while the StringTo and WStringTo
// ones above edit the caller's string. Letters outside A to Z and a to z are not touched.
std::string MakeLowerAscii(const std::string& text) {
  std::string copy(text);
  return LowerAscii(copy);
}
std::wstring MakeLowerAscii(const std::wstring& text) {
  std::wstring copy(text);
  return LowerAscii(copy);
}
std::string MakeUpperAscii(const std::string& text) {
  std::string copy(text);
  return UpperAscii(copy);
}
std::wstring MakeUpperAscii(const std::wstring& text) {
  std::wstring copy(text);
  return UpperAscii(copy);
}

int StringReplaceAll(const std::string& find, const std::string& replacement,
                     std::string& text) {
  return ReplaceAll(find, replacement, text);
}

int WStringReplaceAll(const std::wstring& find, const std::wstring& replacement,
                      std::wstring& text) {
  return ReplaceAll(find, replacement, text);
}
