#pragma once

#include <cstddef>
#include <string>

// Base64, hexadecimal, code-page conversions and tests for legacy encodings.

// Base64 (RFC 4648 alphabet, "=" padding, no line breaks).
bool Base64Encode(const std::string& input, std::string* output);  // always true
// Strict: the length is a multiple of 4, at most two "=" at the end, no other byte
// outside the alphabet (no white space). On false the output is left as it was.
bool Base64Decode(const std::string& input, std::string* output);
// dest holds 4 * ceil(length / 3) + 1 bytes (a NUL follows the text).
int Base64EncodeRaw(char* dest, const char* src, int length);
// dest holds length / 4 * 3 bytes; -1 on malformed input.
int Base64DecodeRaw(char* dest, const char* src, int length);

// Lower-case hexadecimal, high nibble first.
std::string BinToHexString(const unsigned char* bytes, size_t length);
std::string BinToHexString(const std::string& bytes);
void BinToHex(const unsigned char* bytes, size_t length, std::string* out);
// Decodes pairs up to the first pair that is not hexadecimal; an odd last character
// is ignored. Returns the number of bytes decoded.
int HexStringToBin(const char* text, size_t length, std::string* out);
std::string HexStringToBin(const std::string& text);
// 0-15, or 255 for a character that is not a hexadecimal digit.
unsigned char HexCharToValue(char c);

// Code pages. 0 is the system's narrow encoding, which is UTF-8 on this platform;
// 936 is GBK, 950 Big5, 65001 UTF-8, others by their Windows number. Invalid or
// unmappable characters are replaced, never reported. An unknown code page gives
// false and an empty output.
using CodePage = unsigned int;
constexpr CodePage kCodePageSystem = 0;
constexpr CodePage kCodePageGBK = 936;
constexpr CodePage kCodePageBig5 = 950;
constexpr CodePage kCodePageUTF8 = 65001;

bool MBCSToUTF16(const std::string& text, std::wstring* out, CodePage code_page);
bool MBCSToUTF16(const char* text, std::wstring* out, CodePage code_page);
bool UTF16ToMBCS(const std::wstring& text, std::string* out, CodePage code_page);
bool UTF16ToMBCS(const wchar_t* text, std::string* out, CodePage code_page);

// Byte-range tests: every byte from 0x80 up must be a valid lead byte followed by a
// valid trail byte of the encoding.
bool IsUTF8Text(const char* text, size_t length);
bool IsGBKText(const char* text, size_t length);
bool IsGB2312Text(const char* text, size_t length);
bool IsBig5Text(const char* text, size_t length);
