#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Small shared helpers: folder trees, short decimal texts, colours, little-endian
// bytes, Chinese numerals, splitting and a string hash.

// Removes the folder with everything below it; what cannot be removed stays. Links
// are removed, never followed.
void DeleteDirectoryTree(std::wstring folder);
// Total bytes of the files below the folder (0 for a missing folder). Links to folders
// are not followed.
int64_t GetFolderSize(std::wstring folder);
// Size of one file; 0 when it cannot be opened or is no regular file.
int64_t GetFileSizeByStream(std::wstring path);

std::string FormatOneDecimal(double value);   // "%.1f"
std::string FormatTwoDecimals(double value);  // "%.2f"

// Appends the first three characters of text as one-digit numbers (0 for a character
// that is no digit); a text shorter than three characters appends nothing.
void ParseThreeDigits(std::vector<int>& out, std::string text);
// "#RRGGBB" (the "#" optional) as 0x00BBGGRR. Missing pairs read as 0.
int ParseHexColor(std::string text);
// Writes len bytes of value, least significant first. A negative value is written
// byte by byte of its signed remainders (-1 gives FF 00 00 00), as peers expect.
bool IntToLittleEndianBytes(int value, char* buffer, int len);
// The number in Chinese numerals (UTF-8): 10 is 一十, 1001 is 一千零一.
void NumberToChineseNumerals(unsigned value, std::string& out);
// Pieces between occurrences of the delimiter; empty pieces are dropped.
void SplitString(const std::string& text, const std::string& delimiter,
                 std::vector<std::string>& out);
void SplitWString(const std::wstring& text, const std::wstring& delimiter,
                  std::vector<std::wstring>& out);
// BKDR hash (seed 131) of the bytes taken as signed, in 0 ... 0x7FFFFFFF.
int BkdrHash(std::string text);
