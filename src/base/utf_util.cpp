/*
 * Converts text between UTF-8, UTF-16, UTF-32 and wide strings. The range converters work in
 * steps: each moves the caller's source and target pointers past what it handled and returns why
 * it stopped, so a full target can be followed by another call with a fresh buffer. The string
 * functions built on them loop over such steps in lenient mode and return an empty string once a
 * step reports invalid or truncated source. Wide text is split into UTF-16 units before
 * conversion, and UTF-16 output is joined back so that one wide character holds a whole code
 * point.
 */
#include "base/utf_util.h"

#include <algorithm>
#include <cstdint>

namespace {

// Sequence length of a lead byte as the step converters see it.
const unsigned char kTrailingBytes[256] = {
    // 0x00-0xBF: 1 byte (0x80-0xBF are then rejected as ill formed)
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 0xC0-0xDF: 2, 0xE0-0xEF: 3, 0xF0-0xF7: 4, 0xF8-0xFB: 5, 0xFC-0xFF: 6
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};

// Indexed by the number of trailing bytes. ReadUTF8 adds up the raw bytes and takes off the marker
// bits of all of them with this one subtraction.
const uint32_t kOffsetsFromUTF8[6] = {0x00000000UL, 0x00003080UL, 0x000E2080UL,
                                      0x03C82080UL, 0xFA082080UL, 0x82082080UL};

// Indexed by the sequence length; WriteUTF8 merges the entry into the first byte.
const unsigned char kFirstByteMark[5] = {0x00, 0x00, 0xC0, 0xE0, 0xF0};

constexpr char32_t kReplacementChar = 0xFFFD;
constexpr char32_t kMaxBmp = 0xFFFF;
constexpr char32_t kMaxLegal = 0x10FFFF;
constexpr char32_t kHighFirst = 0xD800, kHighLast = 0xDBFF;
constexpr char32_t kLowFirst = 0xDC00, kLowLast = 0xDFFF;

constexpr size_t kUTF16Chunk = 4096;
// WholeString sizes its buffer by this constant, so a chunk passed to it must not be larger.
constexpr size_t kUTF8Chunk = 8192;

// Reads one code point from UTF-16 units; shared by the UTF-8 and UTF-32 writers.
// Returns false with the result set when the step must stop.
bool ReadUTF16(const char16_t*& s, const char16_t* end, UtfStrictness strictness,
               char32_t* ch, UtfStepResult* result) {
  // Kept so that a failed read leaves the source at the offending unit.
  const char16_t* start = s;
  char32_t c = *s++;
  if (c >= kHighFirst && c <= kHighLast) {
    // A high surrogate at the very end is truncated in both modes, as its other half may come with
    // the next piece of input.
    if (s >= end) {
      s = start;
      *result = SourceTruncated;
      return false;
    }
    const char32_t c2 = *s;
    // In lenient mode a high surrogate without a low one passes through as its own value. Only
    // that unit is consumed, and the next is read afresh.
    if (c2 >= kLowFirst && c2 <= kLowLast) {
      // D83D DE00 gives (0x3D << 10) + 0x200 + 0x10000 = 0x1F600.
      c = ((c - kHighFirst) << 10) + (c2 - kLowFirst) + 0x10000;
      ++s;
    } else if (strictness == Strict) {
      s = start;
      *result = SourceInvalid;
      return false;
    }
  } else if (strictness == Strict && c >= kLowFirst && c <= kLowLast) {
    s = start;
    *result = SourceInvalid;
    return false;
  }
  *ch = c;
  return true;
}

// Any value from 0x10000 up counts as four bytes, so callers must replace those above 0x10FFFF
// first. A surrogate counts as three.
int UTF8Length(char32_t ch) {
  if (ch < 0x80) return 1;
  if (ch < 0x800) return 2;
  if (ch < 0x10000) return 3;
  return 4;
}

// Fills the sequence from its last byte back, six bits at a time, and leaves the rest for the
// first byte. U+00E9 with length 2 writes 0xA9, then 3 | 0xC0 = 0xC3. The caller makes sure that
// `length` bytes are free.
void WriteUTF8(char32_t ch, int length, char* out) {
  char* p = out + length;
  switch (length) {
    case 4: *--p = static_cast<char>((ch | 0x80) & 0xBF); ch >>= 6; [[fallthrough]];
    case 3: *--p = static_cast<char>((ch | 0x80) & 0xBF); ch >>= 6; [[fallthrough]];
    case 2: *--p = static_cast<char>((ch | 0x80) & 0xBF); ch >>= 6; [[fallthrough]];
    case 1: *--p = static_cast<char>(ch | kFirstByteMark[length]);
  }
}

// Reads one UTF-8 sequence; the value is only meaningful when true is returned.
bool ReadUTF8(const char*& s, const char* end, char32_t* ch, UtfStepResult* result) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
  const int extra = kTrailingBytes[*p];
  // Tested before the bytes are checked, so that the check never reads past the end. A lead byte
  // that asks for more than is left is therefore truncated, even if no valid sequence starts with
  // it. The source pointer stays put on both failures.
  if (extra >= end - s) {
    *result = SourceTruncated;
    return false;
  }
  // Also refuses lengths 5 and 6, so at most three trailing bytes remain below.
  if (!IsWellFormedUTF8Sequence(p, extra + 1)) {
    *result = SourceInvalid;
    return false;
  }
  char32_t c = 0;
  for (int i = 0; i <= extra; ++i) {
    c += p[i];
    if (i < extra) c <<= 6;
  }
  // C3 A9 sums to (0xC3 << 6) + 0xA9 = 0x3169; less 0x3080 that is 0xE9.
  c -= kOffsetsFromUTF8[extra];
  *ch = c;
  s += extra + 1;
  return true;
}

// Runs a range converter until the source is used up, collecting its output chunk by chunk.
// TargetFull is the normal end of a round. The chunk must have room for the longest single
// character, or a round would make no progress and the loop would not end.
template <typename Src, typename Dst, typename Step>
std::basic_string<Dst> WholeString(const Src* data, size_t length, size_t chunk, Step step) {
  std::basic_string<Dst> result;
  const Src* source = data;
  const Src* source_end = data + length;
  Dst buffer[kUTF8Chunk];
  while (source < source_end) {
    Dst* target = buffer;
    const UtfStepResult r = step(&source, source_end, &target, buffer + chunk, Lenient);
    result.append(buffer, static_cast<size_t>(target - buffer));
    // Text converted in earlier rounds is dropped too: the result is the whole string or nothing.
    if (r == SourceInvalid || r == SourceTruncated) return std::basic_string<Dst>();
  }
  return result;
}

}  // namespace

// Checks from the last byte back to the lead byte, each case falling into the next. The length
// must be the one the lead byte calls for and that many bytes must be readable; neither is checked
// here.
bool IsWellFormedUTF8Sequence(const unsigned char* bytes, int length) {
  if (length < 1 || length > 4) return false;
  const unsigned char* srcptr = bytes + length;
  unsigned char a;
  switch (length) {
    case 4:
      if ((a = *--srcptr) < 0x80 || a > 0xBF) return false;
      [[fallthrough]];
    case 3:
      if ((a = *--srcptr) < 0x80 || a > 0xBF) return false;
      [[fallthrough]];
    case 2:
      // This is the second byte, and `a` keeps it for the narrower ranges below. ED A0 80, which
      // would be the surrogate D800, fails because A0 is above 9F.
      if ((a = *--srcptr) > 0xBF || a < 0x80) return false;
      // Narrower ranges: no overlong forms, no surrogates, nothing above U+10FFFF.
      switch (*bytes) {
        case 0xE0: if (a < 0xA0) return false; break;
        case 0xED: if (a > 0x9F) return false; break;
        case 0xF0: if (a < 0x90) return false; break;
        case 0xF4: if (a > 0x8F) return false; break;
        default: break;
      }
      [[fallthrough]];
    case 1:
      // Refuses trailing bytes in the lead position, and C0 and C1, which could only start
      // overlong forms.
      if (*bytes >= 0x80 && *bytes < 0xC2) return false;
  }
  return *bytes <= 0xF4;
}

// The first byte is read before any bounds test, so `bytes` must lie before `end`.
bool IsWellFormedUTF8At(const unsigned char* bytes, const unsigned char* end) {
  const int length = kTrailingBytes[*bytes] + 1;
  if (length > end - bytes) return false;
  return IsWellFormedUTF8Sequence(bytes, length);
}

UtfStepResult ConvertUTF8ToUTF16Range(const char** source, const char* source_end,
                                      char16_t** target, char16_t* target_end,
                                      UtfStrictness strictness) {
  UtfStepResult result = Done;
  const char* s = *source;
  char16_t* t = *target;
  while (s < source_end) {
    const char* start = s;
    char32_t ch;
    // ReadUTF8 has not moved `s` on failure, so the caller's source ends up at the bad or cut-off
    // sequence, with everything before it converted.
    if (!ReadUTF8(s, source_end, &ch, &result)) break;
    if (ch <= kMaxBmp) {
      if (t >= target_end) {
        // The character has been read but not written; going back lets the next call read it
        // again.
        s = start;
        result = TargetFull;
        break;
      }
      if (ch >= kHighFirst && ch <= kLowLast) {
        if (strictness == Strict) {
          s = start;
          result = SourceInvalid;
          break;
        }
        *t++ = static_cast<char16_t>(kReplacementChar);
      } else {
        *t++ = static_cast<char16_t>(ch);
      }
    } else if (ch > kMaxLegal) {
      if (strictness == Strict) {
        s = start;
        result = SourceInvalid;
        break;
      }
      if (t >= target_end) {
        s = start;
        result = TargetFull;
        break;
      }
      *t++ = static_cast<char16_t>(kReplacementChar);
    } else {
      // A pair never straddles the target's end: it waits for the next buffer.
      if (t + 1 >= target_end) {
        s = start;
        result = TargetFull;
        break;
      }
      // U+1F600 leaves 0xF600: the upper bits 0x3D give D83D, the lower ten bits 0x200 give DE00.
      ch -= 0x10000;
      *t++ = static_cast<char16_t>((ch >> 10) + kHighFirst);
      *t++ = static_cast<char16_t>((ch & 0x3FF) + kLowFirst);
    }
  }
  *source = s;
  *target = t;
  return result;
}

UtfStepResult ConvertUTF16ToUTF8Range(const char16_t** source, const char16_t* source_end,
                                      char** target, char* target_end,
                                      UtfStrictness strictness) {
  UtfStepResult result = Done;
  const char16_t* s = *source;
  char* t = *target;
  while (s < source_end) {
    const char16_t* start = s;
    char32_t ch;
    // In lenient mode a lone surrogate arrives here as its own value and is written as three
    // bytes: D800 becomes ED A0 80.
    if (!ReadUTF16(s, source_end, strictness, &ch, &result)) break;
    const int length = UTF8Length(ch);
    // A sequence is written whole or not at all, so a chunk never ends inside a character.
    if (length > target_end - t) {
      s = start;
      result = TargetFull;
      break;
    }
    WriteUTF8(ch, length, t);
    t += length;
  }
  *source = s;
  *target = t;
  return result;
}

UtfStepResult ConvertUTF8ToUTF32Range(const char** source, const char* source_end,
                                      char32_t** target, char32_t* target_end,
                                      UtfStrictness strictness) {
  UtfStepResult result = Done;
  const char* s = *source;
  char32_t* t = *target;
  while (s < source_end) {
    const char* start = s;
    // Each code point takes one unit, so room can be tested before reading. A full target is thus
    // reported ahead of bad source; ConvertUTF16ToUTF32Range reads first and reports the bad
    // source instead.
    if (t >= target_end) {
      result = TargetFull;
      break;
    }
    char32_t ch;
    if (!ReadUTF8(s, source_end, &ch, &result)) break;
    if ((ch >= kHighFirst && ch <= kLowLast) || ch > kMaxLegal) {
      if (strictness == Strict) {
        s = start;
        result = SourceInvalid;
        break;
      }
      ch = kReplacementChar;
    }
    *t++ = ch;
  }
  *source = s;
  *target = t;
  return result;
}

UtfStepResult ConvertUTF16ToUTF32Range(const char16_t** source, const char16_t* source_end,
                                       char32_t** target, char32_t* target_end,
                                       UtfStrictness strictness) {
  UtfStepResult result = Done;
  const char16_t* s = *source;
  char32_t* t = *target;
  while (s < source_end) {
    const char16_t* start = s;
    char32_t ch;
    if (!ReadUTF16(s, source_end, strictness, &ch, &result)) break;
    if (t >= target_end) {
      // Steps back over one or two units, whichever ReadUTF16 took.
      s = start;
      result = TargetFull;
      break;
    }
    *t++ = ch;
  }
  *source = s;
  *target = t;
  return result;
}

UtfStepResult ConvertUTF32ToUTF16Range(const char32_t** source, const char32_t* source_end,
                                       char16_t** target, char16_t* target_end,
                                       UtfStrictness strictness) {
  UtfStepResult result = Done;
  const char32_t* s = *source;
  char16_t* t = *target;
  while (s < source_end) {
    if (t >= target_end) {
      // An earlier SourceInvalid is kept, because strict mode goes on past values above 0x10FFFF
      // and the caller must still learn of them.
      if (result != SourceInvalid) result = TargetFull;
      break;
    }
    char32_t ch = *s++;
    if (ch <= kMaxBmp) {
      if (ch >= kHighFirst && ch <= kLowLast) {
        if (strictness == Strict) {
          // Unlike a value above 0x10FFFF, a surrogate stops the step and stays unconsumed.
          --s;
          result = SourceInvalid;
          break;
        }
        *t++ = static_cast<char16_t>(kReplacementChar);
      } else {
        *t++ = static_cast<char16_t>(ch);
      }
    } else if (ch > kMaxLegal) {
      if (strictness == Strict) {
        result = SourceInvalid;  // nothing written; go on with the next unit
      } else {
        *t++ = static_cast<char16_t>(kReplacementChar);
      }
    } else {
      if (t + 1 >= target_end) {
        --s;
        if (result != SourceInvalid) result = TargetFull;
        break;
      }
      ch -= 0x10000;
      *t++ = static_cast<char16_t>((ch >> 10) + kHighFirst);
      *t++ = static_cast<char16_t>((ch & 0x3FF) + kLowFirst);
    }
  }
  *source = s;
  *target = t;
  return result;
}

UtfStepResult ConvertUTF32ToUTF8Range(const char32_t** source, const char32_t* source_end,
                                      char** target, char* target_end,
                                      UtfStrictness strictness) {
  UtfStepResult result = Done;
  const char32_t* s = *source;
  char* t = *target;
  while (s < source_end) {
    char32_t ch = *s++;
    // In lenient mode surrogates pass and are written as three bytes, where
    // ConvertUTF32ToUTF16Range puts U+FFFD.
    if (strictness == Strict && ch >= kHighFirst && ch <= kLowLast) {
      --s;
      result = SourceInvalid;
      break;
    }
    // Replaced in both modes, and the step goes on but reports SourceInvalid even when lenient.
    // UTF32ToUTF8 therefore returns an empty string for such input, while UTF32ToUTF16 keeps the
    // text with U+FFFD in it.
    if (ch > kMaxLegal) {
      ch = kReplacementChar;
      result = SourceInvalid;
    }
    const int length = UTF8Length(ch);
    if (length > target_end - t) {
      --s;
      if (result != SourceInvalid) result = TargetFull;
      break;
    }
    WriteUTF8(ch, length, t);
    t += length;
  }
  *source = s;
  *target = t;
  return result;
}

std::u16string WideToUTF16Units(const std::wstring& text) {
  std::u16string units;
  units.reserve(text.size());
  for (wchar_t wc : text) {
    // A negative wchar_t turns into a value above 0x10FFFF here and ends as U+FFFD. Surrogates are
    // copied as they are.
    char32_t c = static_cast<char32_t>(wc);
    if (c <= kMaxBmp) {
      units.push_back(static_cast<char16_t>(c));
    } else if (c <= kMaxLegal) {
      c -= 0x10000;
      units.push_back(static_cast<char16_t>((c >> 10) + kHighFirst));
      units.push_back(static_cast<char16_t>((c & 0x3FF) + kLowFirst));
    } else {
      units.push_back(static_cast<char16_t>(kReplacementChar));
    }
  }
  return units;
}

namespace {

// Appends UTF-16 units as wide characters: a pair becomes one, a lone surrogate stays.
void AppendUnitsAsWide(const char16_t* begin, const char16_t* end, std::wstring* out) {
  // An upper bound, since each pair shrinks to one character.
  out->reserve(out->size() + static_cast<size_t>(end - begin));
  for (const char16_t* p = begin; p < end; ++p) {
    char32_t c = *p;
    // The bound on p + 1 is tested before p[1] is read, so a high surrogate in last place is kept
    // alone.
    if (c >= kHighFirst && c <= kHighLast && p + 1 < end && p[1] >= kLowFirst &&
        p[1] <= kLowLast) {
      c = ((c - kHighFirst) << 10) + (p[1] - kLowFirst) + 0x10000;
      ++p;
    }
    out->push_back(static_cast<wchar_t>(c));
  }
}

}  // namespace

std::wstring UTF16UnitsToWide(const std::u16string& units) {
  std::wstring text;
  // Two wide characters that held the halves of a pair come back from WideToUTF16Units and this
  // function as one: D83D, DE00 becomes 1F600.
  AppendUnitsAsWide(units.data(), units.data() + units.size(), &text);
  return text;
}

std::wstring UTF8BytesToUTF16(const char* utf8, size_t length) {
  if (!utf8 || length == 0) return std::wstring();
  // ASCII, which most log lines and protocol fields are, widens unit for unit.
  if (std::all_of(utf8, utf8 + length, [](char c) { return (c & 0x80) == 0; }))
    return std::wstring(utf8, utf8 + length);
  // UTF-16 chunks, each appended as wide characters at once: a pair never straddles
  // two chunks, so each chunk combines on its own.
  std::wstring result;
  const char* source = utf8;
  const char* source_end = utf8 + length;
  char16_t buffer[kUTF16Chunk];
  while (source < source_end) {
    char16_t* target = buffer;
    const UtfStepResult r =
        ConvertUTF8ToUTF16Range(&source, source_end, &target, buffer + kUTF16Chunk, Lenient);
    // One bad sequence empties the whole result: "abc" followed by the byte FF gives an empty
    // string, not "abc".
    if (r == SourceInvalid || r == SourceTruncated) return std::wstring();
    AppendUnitsAsWide(buffer, target, &result);
  }
  return result;
}

std::wstring UTF8ToUTF16(const std::string& utf8) {
  // The size is passed on, so embedded zero characters are kept.
  return UTF8BytesToUTF16(utf8.data(), utf8.size());
}

std::string UTF16BytesToUTF8(const wchar_t* utf16, size_t length) {
  if (!utf16 || length == 0) return std::string();
  // The test for c >= 0 matters where wchar_t is signed: a negative value would otherwise pass as
  // ASCII.
  if (std::all_of(utf16, utf16 + length, [](wchar_t c) { return c >= 0 && c < 0x80; })) {
    std::string ascii(length, '\0');
    std::transform(utf16, utf16 + length, ascii.begin(), [](wchar_t c) { return static_cast<char>(c); });
    return ascii;
  }
  const std::u16string units = WideToUTF16Units(std::wstring(utf16, length));
  // Text ending in a lone high surrogate gives an empty string, as ReadUTF16 reports it truncated;
  // elsewhere a lone surrogate is written out.
  return WholeString<char16_t, char>(units.data(), units.size(), kUTF8Chunk,
                                     ConvertUTF16ToUTF8Range);
}

std::string UTF16ToUTF8(const std::wstring& utf16) {
  return UTF16BytesToUTF8(utf16.data(), utf16.size());
}

UTF32String UTF8ToUTF32(const std::string& utf8) {
  return WholeString<char, char32_t>(utf8.data(), utf8.size(), kUTF16Chunk,
                                     ConvertUTF8ToUTF32Range);
}

UTF32String UTF16ToUTF32(const std::wstring& utf16) {
  const std::u16string units = WideToUTF16Units(utf16);
  return WholeString<char16_t, char32_t>(units.data(), units.size(), kUTF16Chunk,
                                         ConvertUTF16ToUTF32Range);
}

std::wstring UTF32ToUTF16(const UTF32String& utf32) {
  // Lenient conversion replaces what it cannot take and never reports invalid source, so bad
  // values do not empty this result.
  const std::u16string units = WholeString<char32_t, char16_t>(
      utf32.data(), utf32.size(), kUTF8Chunk, ConvertUTF32ToUTF16Range);
  return UTF16UnitsToWide(units);
}

std::string UTF32ToUTF8(const UTF32String& utf32) {
  return WholeString<char32_t, char>(utf32.data(), utf32.size(), kUTF8Chunk,
                                     ConvertUTF32ToUTF8Range);
}
