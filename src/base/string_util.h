#pragma once

#include <cstdarg>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

// printf-style formatting. Formats are written in the Windows convention that the
// whole program uses: "%I64d"/"%I64u"/"%I64x" for 64-bit integers, "%ld" for an int,
// and in wide formats "%s"/"%c" take wide text ("%S"/"%hs" narrow text). They are
// translated for the C library here, so no caller has to care.
// Output longer than 33554432 characters is dropped (the destination is unchanged).
std::string StringPrintf(const char* format, ...);
std::wstring WStringPrintf(const wchar_t* format, ...);
const std::string& StringPrintfInto(std::string* dst, const char* format, ...);
const std::wstring& WStringPrintfInto(std::wstring* dst, const wchar_t* format, ...);
const std::string& StringPrintfIntoV(std::string* dst, const char* format, va_list ap);
const std::wstring& WStringPrintfIntoV(std::wstring* dst, const wchar_t* format, va_list ap);
void StringAppendF(std::string* dst, const char* format, ...);
void WStringAppendF(std::wstring* dst, const wchar_t* format, ...);
void StringAppendV(std::string* dst, const char* format, va_list ap);
void WStringAppendV(std::wstring* dst, const wchar_t* format, va_list ap);

// The format as the C library reads it (exposed for tests).
std::string TranslatePrintfFormat(const char* format);
std::wstring TranslatePrintfFormat(const wchar_t* format);

// Integers to decimal text.
std::string IntToString(int value);
std::string UintToString(unsigned int value);
std::string Int64ToString(int64_t value);
std::string Uint64ToString(uint64_t value);
std::wstring IntToWString(int value);
std::wstring UintToWString(unsigned int value);
std::wstring Int64ToWString(int64_t value);
std::wstring Uint64ToWString(uint64_t value);
// "%lf": six decimals.
std::string DoubleToString(double value);

// Strict decimal text to integers: true only for an optional sign followed by digits up
// to the end. Leading white space is skipped but makes the result false; on overflow the
// value is clamped to the type's bound and the result is false; on a stray character the
// value holds what was read before it.
bool StringToInt(const std::string& input, int* output);
bool StringToUint(const std::string& input, unsigned int* output);
bool StringToInt64(const std::string& input, int64_t* output);
bool StringToUint64(const std::string& input, uint64_t* output);
bool WStringToInt(const std::wstring& input, int* output);
bool WStringToUint(const std::wstring& input, unsigned int* output);
bool WStringToInt64(const std::wstring& input, int64_t* output);
bool WStringToUint64(const std::wstring& input, uint64_t* output);
// Hexadecimal digits with an optional "0x"; bounds 0xFFFFFFFF and -0x80000000.
bool HexStringToInt(const std::string& input, int* output);
// True when the text is not empty and a number can be read from its start (leading
// white space skipped, trailing text ignored). Always reads "." as the decimal point.
bool StringToDouble(const std::string& input, double* output);

// Splits at every occurrence of delimiter, keeping empty pieces; appends to pieces.
void SplitStringKeepEmpty(const std::string& input, const std::string& delimiter,
                          std::vector<std::string>* pieces);
void WSplitStringKeepEmpty(const std::wstring& input, const std::wstring& delimiter,
                           std::vector<std::wstring>* pieces);
// Tokens between any of the delimiter characters; empty tokens never appear.
std::list<std::string> TokenizeString(const char* input, const char* delimiters);
std::list<std::wstring> WTokenizeString(const wchar_t* input, const wchar_t* delimiters);
// The same tokens into a cleared list; returns their number.
int TokenizeByAnyOf(const std::string& input, const std::string& delimiters,
                    std::list<std::string>* tokens);
int WTokenizeByAnyOf(const std::wstring& input, const std::wstring& delimiters,
                     std::list<std::wstring>* tokens);

// Trimming removes the space and the control characters 0x00-0x1D.
std::string& StringTrimLeft(std::string& input);
std::string& StringTrimRight(std::string& input);
std::string& StringTrim(std::string& input);
std::string StringTrimLeft(const char* input);
std::string StringTrimRight(const char* input);
std::string StringTrim(const char* input);
std::wstring& WStringTrimLeft(std::wstring& input);
std::wstring& WStringTrimRight(std::wstring& input);
std::wstring& WStringTrim(std::wstring& input);
std::wstring WStringTrimLeft(const wchar_t* input);
std::wstring WStringTrimRight(const wchar_t* input);
std::wstring WStringTrim(const wchar_t* input);

// ASCII letters only; every other character is left alone.
std::string& StringToLowerAscii(std::string& text);
std::wstring& WStringToLowerAscii(std::wstring& text);
std::string& StringToUpperAscii(std::string& text);
std::wstring& WStringToUpperAscii(std::wstring& text);
std::string MakeLowerAscii(const std::string& text);
std::wstring MakeLowerAscii(const std::wstring& text);
std::string MakeUpperAscii(const std::string& text);
std::wstring MakeUpperAscii(const std::wstring& text);

// Replaces every non-overlapping occurrence, left to right; returns their number.
int StringReplaceAll(const std::string& find, const std::string& replacement,
                     std::string& text);
int WStringReplaceAll(const std::wstring& find, const std::wstring& replacement,
                      std::wstring& text);
