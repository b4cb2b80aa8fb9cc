/*
 * Pins down the exact results of the string helpers: printf-style formatting with Windows
 * conventions, number conversion, splitting, trimming, ASCII case changes and replacement.
 * Formatting goes through a translation step that rewrites Windows conversions into those of the C
 * library, and that step also has a table of its own. The integer parsers store a value even when
 * they return false, so their tables check the verdict and the value separately. Many cases run in
 * both narrow and wide form, because the two do not always agree.
 */
#include "base/string_util.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

namespace {

TEST(StringPrintfTest, WindowsConventionsReachTheCLibraryRightly) {
  const int64_t big = 1234567890123LL;
  EXPECT_EQ(StringPrintf("PCLOG_normal_%lld_%I64d.log", big, big),
            "PCLOG_normal_1234567890123_1234567890123.log");
  EXPECT_EQ(StringPrintf("%I64u|%I64x|%I64X", uint64_t(18446744073709551615ULL),
                         uint64_t(0xABCDEF012345ULL), uint64_t(0xABCDEF012345ULL)),
            "18446744073709551615|abcdef012345|ABCDEF012345");
  // A Microsoft long is an int: callers pass int for "%ld".
  EXPECT_EQ(StringPrintf(" %s:%ld ", "main.cpp", 42), " main.cpp:42 ");
  // 4000000000 exceeds INT_MAX, so "%lu" must be read as an unsigned 32-bit value; read as signed
  // it would print -294967296.
  EXPECT_EQ(StringPrintf("%ld %ld %lu", -1, 7, 4000000000u), "-1 7 4000000000");
  EXPECT_EQ(StringPrintf("[%04d-%02d-%02d %02d:%02d:%02d", 2026, 1, 2, 3, 4, 5),
            "[2026-01-02 03:04:05");
  EXPECT_EQ(StringPrintf("%02x%02x%02x%02x%02x%02x", 0, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e),
            "001a2b3c4d5e");
  // 2.25 is exact in binary, so "%.1f" meets a true tie and rounds to the even digit: 2.2, padded
  // to five columns.
  EXPECT_EQ(StringPrintf("%.0lf|%lf|%5.1f%%", 7.8, 1.5, 2.25), "8|1.500000|  2.2%");
  EXPECT_EQ(StringPrintf("%-6s|%*d|%.*s", "ab", 4, 7, 2, "xyz"), "ab    |   7|xy");
  EXPECT_EQ(StringPrintf("%S|%ls", L"wide", L"too"), "wide|too");
}

TEST(StringPrintfTest, WideFormatsTakeWideTextForPercentS) {
  EXPECT_EQ(WStringPrintf(L"%s 离开了%s", L"张三", L"课堂"), L"张三 离开了课堂");
  // In a wide format "%S" and "%C" take narrow arguments, the reverse of "%S" in a narrow format.
  // The "h" and "l" prefixes fix the width whichever format is used.
  EXPECT_EQ(WStringPrintf(L"%ls|%S|%hs|%c|%C", L"a", "b", "c", L'中', 'd'), L"a|b|c|中|d");
  EXPECT_EQ(WStringPrintf(L"%I64d_%d_%ld", int64_t(-5000000000LL), 3, 4), L"-5000000000_3_4");
  // Narrow text that is not valid in the locale's encoding stops at once, appending nothing.
  std::wstring dst = L"kept";
  WStringAppendF(&dst, L"a%Sb", "\xff\xfe");
  EXPECT_EQ(dst, L"kept");
}

TEST(StringPrintfTest, LengthsAroundTheStackBufferComeOutWhole) {
  // 1023 characters plus the terminator fill 1024 exactly, while 1024 characters need one more.
  // The larger sizes need a buffer well beyond that.
  for (size_t n : {size_t(0), size_t(1), size_t(1023), size_t(1024), size_t(1025),
                   size_t(5000), size_t(70000)}) {
    const std::string text(n, 'x');
    EXPECT_EQ(StringPrintf("%s", text.c_str()), text) << n;
    const std::wstring wide(n, L'字');
    EXPECT_EQ(WStringPrintf(L"%s", wide.c_str()), wide) << n;
  }
}

TEST(StringPrintfTest, OutputBeyondTheLimitLeavesTheDestinationUnchanged) {
  std::string dst = "kept";
  // The field width alone makes the output 33554433 characters, one more than 32 * 1024 * 1024.
  // Nothing is appended, not even a truncated part.
  StringAppendF(&dst, "%33554433d", 1);
  EXPECT_EQ(dst, "kept");
  // Exactly at the limit still fits.
  StringAppendF(&dst, "%33554432d", 1);
  // The limit applies to the newly formatted text, so the 4 characters already in dst come on top
  // of it.
  EXPECT_EQ(dst.size(), 4u + 33554432u);
}

TEST(StringPrintfTest, IntoReplacesAndAppendAppends) {
  std::string dst = "old";
  EXPECT_EQ(StringPrintfInto(&dst, "%d", 5), "5");
  StringAppendF(&dst, "-%s", "x");
  EXPECT_EQ(dst, "5-x");
  std::wstring wdst = L"old";
  EXPECT_EQ(WStringPrintfInto(&wdst, L"%d", 6), L"6");
  WStringAppendF(&wdst, L"-%s", L"y");
  EXPECT_EQ(wdst, L"6-y");
}

TEST(StringPrintfTest, FormatTranslationTable) {
  // "%%ld" stays as it is because "%%" is a literal percent sign and "ld" is then plain text.
  // Flags, width and precision survive translation, as in "%-08.3ld" to "%-08.3d", and a lone "%"
  // at the end is kept.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"%I64d", "%lld"}, {"%I64u", "%llu"}, {"%I64x", "%llx"}, {"%I32d", "%d"},
      {"%Iu", "%zu"},    {"%ld", "%d"},     {"%lx", "%x"},     {"%lld", "%lld"},
      {"%lf", "%f"},     {"%S", "%ls"},     {"%hs", "%s"},     {"%ws", "%ls"},
      {"%%ld", "%%ld"},  {"%-08.3ld", "%-08.3d"},             {"%p", "%p"},
      {"tail %", "tail %"},
  };
  for (const Case& c : cases) EXPECT_EQ(TranslatePrintfFormat(c.in), c.out) << c.in;
  // Unprefixed conversions swap meaning by format width: "%s" becomes "%ls" here, while "%S"
  // becomes "%s" and not the "%ls" of the narrow table.
  EXPECT_EQ(TranslatePrintfFormat(L"%s %S %c %C %hs %ls"), L"%ls %s %lc %c %s %ls");
}

TEST(IntToStringTest, ExtremesAndSigns) {
  // INT_MIN has no positive counterpart in int, so a conversion that negated the value first would
  // overflow.
  EXPECT_EQ(IntToString(INT_MIN), "-2147483648");
  EXPECT_EQ(IntToString(0), "0");
  EXPECT_EQ(IntToString(-7), "-7");
  EXPECT_EQ(UintToString(4294967295u), "4294967295");
  EXPECT_EQ(Int64ToString(INT64_MIN), "-9223372036854775808");
  EXPECT_EQ(Uint64ToString(18446744073709551615ULL), "18446744073709551615");
  EXPECT_EQ(IntToWString(INT_MIN), L"-2147483648");
  EXPECT_EQ(Uint64ToWString(18446744073709551615ULL), L"18446744073709551615");
  EXPECT_EQ(DoubleToString(1.5), "1.500000");
}

TEST(StringToIntTest, Table) {
  // A false result still carries the best reading: " 123" gives 123, "12a4" stops at 12, and
  // out-of-range text clamps to INT_MAX or INT_MIN. Leading or trailing space is enough to fail.
  struct Case {
    const char* text;
    bool ok;
    int value;
  } cases[] = {
      {"123", true, 123},          {" 123", false, 123},       {"123 ", false, 123},
      {"+5", true, 5},             {"-0", true, 0},            {"", false, 0},
      {"-", false, 0},             {"12a4", false, 12},        {"2147483648", false, INT_MAX},
      {"-2147483649", false, INT_MIN}, {"-2147483648", true, INT_MIN},
      {"2147483647", true, INT_MAX},   {"+-1", false, 0},       {"\t\n7", false, 7},
      {"99999999999999999999", false, INT_MAX},
  };
  for (const Case& c : cases) {
    // -99 is the expected value of no row, so a parser that left its output untouched would be
    // noticed.
    int value = -99;
    EXPECT_EQ(StringToInt(c.text, &value), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(value, c.value) << '"' << c.text << '"';
    // Widening character by character is valid here because every row is plain ASCII.
    std::wstring wide(c.text, c.text + strlen(c.text));
    int wvalue = -99;
    EXPECT_EQ(WStringToInt(wide, &wvalue), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(wvalue, c.value) << '"' << c.text << '"';
  }
}

TEST(StringToIntTest, UnsignedAnd64Bit) {
  unsigned u = 9;
  // A negative number fails and clamps to 0 instead of wrapping to a large unsigned value; "-0" is
  // accepted because it is zero.
  EXPECT_FALSE(StringToUint("-5", &u));
  EXPECT_EQ(u, 0u);
  EXPECT_TRUE(StringToUint("-0", &u));
  EXPECT_EQ(u, 0u);
  // One above the 32-bit maximum: wrapping would give 0, clamping gives 4294967295.
  EXPECT_FALSE(StringToUint("4294967296", &u));
  EXPECT_EQ(u, 4294967295u);
  EXPECT_TRUE(StringToUint("4294967295", &u));
  EXPECT_EQ(u, 4294967295u);

  uint64_t u64 = 9;
  EXPECT_FALSE(StringToUint64("18446744073709551616", &u64));
  EXPECT_EQ(u64, 18446744073709551615ULL);
  int64_t i64 = 0;
  EXPECT_TRUE(StringToInt64("-9223372036854775808", &i64));
  EXPECT_EQ(i64, INT64_MIN);
  EXPECT_FALSE(StringToInt64("9223372036854775808", &i64));
  EXPECT_EQ(i64, INT64_MAX);
  EXPECT_TRUE(WStringToUint64(L"18446744073709551615", &u64));
  EXPECT_EQ(u64, 18446744073709551615ULL);
  // Wide text knows the other Unicode spaces.
  int v = 0;
  // U+3000 is skipped as leading space, so 5 is read, but the skipped space still makes the result
  // false.
  EXPECT_FALSE(WStringToInt(L"\u30005", &v));
  EXPECT_EQ(v, 5);
  // In narrow text the same character is three bytes that do not count as space, so parsing stops
  // before the digit and yields 0. The literal is split so that the hex escape cannot absorb the
  // "5".
  EXPECT_FALSE(StringToInt("\xe3\x80\x80" "5", &v));
  EXPECT_EQ(v, 0);
}

TEST(HexStringToIntTest, Table) {
  // Eight hex digits may fill all 32 bits, so "ffffffff" is accepted as -1. "100000000" needs 33
  // bits: it fails and clamps to the same bit pattern, hence -1 again. "12g" keeps 0x12, which is
  // 18.
  struct Case {
    const char* text;
    bool ok;
    int value;
  } cases[] = {
      {"0x1F", true, 31},    {"1f", true, 31},         {"0x", false, 0},
      {"ffffffff", true, -1}, {"100000000", false, -1}, {"-80000000", true, INT_MIN},
      {"-80000001", false, INT_MIN},                    {"0X7fffffff", true, INT_MAX},
      {"12g", false, 18},    {"", false, 0},
  };
  for (const Case& c : cases) {
    int value = -99;
    EXPECT_EQ(HexStringToInt(c.text, &value), c.ok) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

TEST(StringToDoubleTest, ReadsFromTheStart) {
  double v = 0;
  EXPECT_TRUE(StringToDouble("1.5", &v));
  EXPECT_DOUBLE_EQ(v, 1.5);
  // Unlike the integer parsers, this one accepts leading space and trailing text; it fails only
  // when no number can be read.
  EXPECT_TRUE(StringToDouble(" 2.5x", &v));
  EXPECT_DOUBLE_EQ(v, 2.5);
  EXPECT_FALSE(StringToDouble("x", &v));
  EXPECT_FALSE(StringToDouble("", &v));
}

TEST(SplitTest, KeepEmptyAppends) {
  // "pre" survives because the function appends to the vector. A trailing delimiter yields a final
  // empty piece, and empty input yields one empty piece, not none.
  std::vector<std::string> pieces = {"pre"};
  SplitStringKeepEmpty("a,b,", ",", &pieces);
  EXPECT_EQ(pieces, (std::vector<std::string>{"pre", "a", "b", ""}));
  pieces.clear();
  SplitStringKeepEmpty("a,,b", ",", &pieces);
  EXPECT_EQ(pieces, (std::vector<std::string>{"a", "", "b"}));
  pieces.clear();
  SplitStringKeepEmpty("", ",", &pieces);
  EXPECT_EQ(pieces, (std::vector<std::string>{""}));
  pieces.clear();
  // The delimiter is matched as a whole string; treating each "&" as a separator would leave an
  // empty piece between the pairs.
  SplitStringKeepEmpty("k=v&&x=y", "&&", &pieces);
  EXPECT_EQ(pieces, (std::vector<std::string>{"k=v", "x=y"}));
  std::vector<std::wstring> wide;
  WSplitStringKeepEmpty(L"1_nim__x", L"_", &wide);
  EXPECT_EQ(wide, (std::vector<std::wstring>{L"1", L"nim", L"", L"x"}));
}

TEST(SplitTest, TokenizersDropEmptyTokens) {
  EXPECT_EQ(TokenizeString("3:1;;4:2;", ";"), (std::list<std::string>{"3:1", "4:2"}));
  EXPECT_EQ(TokenizeString("", ";"), std::list<std::string>{});
  // Here the second argument is a set of single characters, so both ";" and "," separate tokens.
  EXPECT_EQ(TokenizeString("a;b,c", ";,"), (std::list<std::string>{"a", "b", "c"}));
  EXPECT_EQ(WTokenizeString(L";;x;y", L";"), (std::list<std::wstring>{L"x", L"y"}));
  // Unlike the splitters above, this function replaces the list's contents, so "stale" disappears.
  // It returns the token count and clears the list even when that count is 0.
  std::list<std::string> tokens = {"stale"};
  EXPECT_EQ(TokenizeByAnyOf(";a;;b;", ";", &tokens), 2);
  EXPECT_EQ(tokens, (std::list<std::string>{"a", "b"}));
  EXPECT_EQ(TokenizeByAnyOf(";;", ";", &tokens), 0);
  EXPECT_TRUE(tokens.empty());
  std::list<std::wstring> wtokens;
  EXPECT_EQ(WTokenizeByAnyOf(L"a b\tc", L" \t", &wtokens), 3);
}

TEST(TrimTest, SpaceAndLowControlsOnly) {
  std::string s = "\t ab c \r\n";
  EXPECT_EQ(StringTrim(s), "ab c");
  // The boundary lies inside the control range: 0x1d is trimmed in the next check, while 0x1e and
  // 0x1f stay.
  EXPECT_EQ(StringTrim("\x1e" "a\x1f"), "\x1e" "a\x1f");
  EXPECT_EQ(StringTrim(" \x01\x1d "), "");
  EXPECT_EQ(StringTrimLeft("  a "), "a ");
  EXPECT_EQ(StringTrimRight("  a "), "  a");
  EXPECT_EQ(StringTrim("\xc2\xa0x\x7f"), "\xc2\xa0x\x7f");
  // Trimming does not treat U+3000 as space, although WStringToInt skips it. The plain space
  // behind it is therefore no longer at the edge and stays too.
  std::wstring w = L"\u3000 x\n";
  EXPECT_EQ(WStringTrim(w), L"\u3000 x");
  EXPECT_EQ(WStringTrimLeft(L"\t y"), L"y");
}

TEST(CaseTest, AsciiOnly) {
  std::string s = "AbZ-é";
  EXPECT_EQ(StringToLowerAscii(s), "abz-é");
  EXPECT_EQ(MakeUpperAscii(std::string("abz-é")), "ABZ-é");
  std::wstring w = L"ÄbC";
  EXPECT_EQ(WStringToUpperAscii(w), L"ÄBC");
  EXPECT_EQ(MakeLowerAscii(std::wstring(L"ÄBC")), L"Äbc");
}

TEST(ReplaceAllTest, Table) {
  // Matching runs left to right without overlap and does not rescan replaced text: "aaaaa" holds
  // two "aa" matches plus one leftover "a", giving "aaa" and a count of 2. An empty search string
  // matches nothing.
  struct Case {
    const char* find;
    const char* replacement;
    const char* text;
    const char* result;
    int count;
  } cases[] = {
      {"\r\n", " ", "a\r\nb\r\n", "a b ", 2}, {"a", "bb", "aaa", "bbbbbb", 3},
      {"aa", "a", "aaaaa", "aaa", 2},         {"", "x", "abc", "abc", 0},
      {"x", "y", "", "", 0},                  {"q", "y", "abc", "abc", 0},
      {"ab", "", "xabyab", "xy", 2},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(StringReplaceAll(c.find, c.replacement, text), c.count) << c.text;
    EXPECT_EQ(text, c.result);
  }
  std::wstring w = L"a\r\nb\r\n";
  EXPECT_EQ(WStringReplaceAll(L"\r\n", L" ", w), 2);
  EXPECT_EQ(w, L"a b ");
}

}  // namespace
