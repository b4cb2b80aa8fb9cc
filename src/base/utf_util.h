#pragma once

#include <cstddef>
#include <string>

// UTF-8, UTF-16 and UTF-32 conversions.
//
// std::wstring is the program's wide text; its wchar_t is 32 bits here, one character
// per unit. The UTF-16 conversions work on UTF-16 code units (char16_t) internally, so
// they keep UTF-16 rules: a wide string that holds a surrogate pair as two units is
// read as the one character the pair encodes, and a lone surrogate unit is kept as its
// own value. Ill-formed UTF-8 converts to "", never to a partial string.

using UTF32String = std::u32string;

enum UtfStepResult {
  Done = 0,             // the whole source was consumed
  SourceTruncated = 1,  // the source ends inside a character
  TargetFull = 2,       // the next character does not fit into the target
  SourceInvalid = 3,    // ill-formed input
};

enum UtfStrictness { Strict = 0, Lenient = 1 };

// Step converters over raw ranges. On return *source stands behind the last character
// converted (at the first unit of the one that was not) and *target behind the last
// unit written.
UtfStepResult ConvertUTF8ToUTF16Range(const char** source, const char* source_end,
                                      char16_t** target, char16_t* target_end,
                                      UtfStrictness strictness);
UtfStepResult ConvertUTF16ToUTF8Range(const char16_t** source, const char16_t* source_end,
                                      char** target, char* target_end,
                                      UtfStrictness strictness);
UtfStepResult ConvertUTF8ToUTF32Range(const char** source, const char* source_end,
                                      char32_t** target, char32_t* target_end,
                                      UtfStrictness strictness);
UtfStepResult ConvertUTF16ToUTF32Range(const char16_t** source, const char16_t* source_end,
                                       char32_t** target, char32_t* target_end,
                                       UtfStrictness strictness);
UtfStepResult ConvertUTF32ToUTF16Range(const char32_t** source, const char32_t* source_end,
                                       char16_t** target, char16_t* target_end,
                                       UtfStrictness strictness);
UtfStepResult ConvertUTF32ToUTF8Range(const char32_t** source, const char32_t* source_end,
                                      char** target, char* target_end,
                                      UtfStrictness strictness);

// True when the bytes form exactly one well-formed UTF-8 sequence of that length.
bool IsWellFormedUTF8Sequence(const unsigned char* bytes, int length);
// The length comes from the lead byte; false when the sequence would pass end.
bool IsWellFormedUTF8At(const unsigned char* bytes, const unsigned char* end);

// Whole-string conversions (lenient). Embedded NULs convert like any other character.
std::wstring UTF8ToUTF16(const std::string& utf8);
std::wstring UTF8BytesToUTF16(const char* utf8, size_t length);
std::string UTF16ToUTF8(const std::wstring& utf16);
std::string UTF16BytesToUTF8(const wchar_t* utf16, size_t length);
UTF32String UTF8ToUTF32(const std::string& utf8);
UTF32String UTF16ToUTF32(const std::wstring& utf16);
std::wstring UTF32ToUTF16(const UTF32String& utf32);
std::string UTF32ToUTF8(const UTF32String& utf32);

// The UTF-16 code units of a wide string (a character above U+FFFF becomes a pair),
// and back (a pair becomes one character; a lone surrogate stays as it is). A wide
// character above U+10FFFF has no UTF-16 form and becomes U+FFFD.
std::u16string WideToUTF16Units(const std::wstring& text);
std::wstring UTF16UnitsToWide(const std::u16string& units);
