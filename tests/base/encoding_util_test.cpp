/*
 * Checks text conversion between raw bytes and Base64, hex, and wide strings in several code
 * pages, plus the byte-level tests that guess a legacy encoding. Most expectations are literal
 * bytes, and several conversions run in both directions against the same pair, so an error in one
 * cannot be hidden by a matching error in the other. Output strings are often filled beforehand,
 * which shows whether a call replaces, appends to or leaves alone what it was given.
 */
#include "base/encoding_util.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(Base64Test, EncodeTable) {
  struct Case {
    // The length is given for the case with a leading zero byte, since a plain literal would end
    // there. Its bits 00 FF FE regroup as 0, 15, 63, 62, giving "AP/+", so both symbols outside
    // letters and digits are covered.
    std::string in, out;
  } cases[] = {
      {"", ""},        {"a", "YQ=="},         {"ab", "YWI="},
      {"abc", "YWJj"}, {"abcd", "YWJjZA=="},  {std::string("\0\xff\xfe", 3), "AP/+"},
      {"中文", "5Lit5paH"},
  };
  for (const Case& c : cases) {
    std::string out = "stale";
    EXPECT_TRUE(Base64Encode(c.in, &out));
    EXPECT_EQ(out, c.out);
    std::string back = "stale";
    EXPECT_TRUE(Base64Decode(c.out, &back)) << c.out;
    EXPECT_EQ(back, c.in);
  }
  // Long input: no line breaks.
  std::string longer(1000, 'z'), encoded;
  Base64Encode(longer, &encoded);
  // 1000 bytes are 333 full groups of three plus one byte, so 334 groups of four characters come
  // out.
  EXPECT_EQ(encoded.size(), 4u * 334u);
  EXPECT_EQ(encoded.find('\n'), std::string::npos);
}

TEST(Base64Test, StrictDecodeRefusesAndLeavesTheOutput) {
  // Covers missing padding, inner and trailing whitespace, padding in the wrong place or amount,
  // and the URL alphabet with '-' and '_'.
  const char* bad[] = {"YWI", "YW I=", "YWJj\n", "Y=Jj", "YQ===", "====", "YWJj-_==",
                       "Y===", "\r\nYWJj"};
  for (const char* text : bad) {
    std::string out = "untouched";
    EXPECT_FALSE(Base64Decode(text, &out)) << text;
    EXPECT_EQ(out, "untouched") << text;
  }
  std::string out = "x";
  EXPECT_TRUE(Base64Decode("", &out));
  EXPECT_EQ(out, "");
  // 'Y' is 011000 and 'R' is 010001. The byte takes the first eight bits, 01100001 or 'a', and the
  // remaining 0001 is dropped.
  EXPECT_TRUE(Base64Decode("YR==", &out));  // leftover bits ignored
  EXPECT_EQ(out, "a");
}

TEST(Base64Test, RawFormsWithinTheirStatedSizes) {
  // Four bytes need two groups of four characters, plus one for the terminator that EXPECT_STREQ
  // relies on.
  char dest[4 * 2 + 1];
  memset(dest, '#', sizeof(dest));
  EXPECT_EQ(Base64EncodeRaw(dest, "abcd", 4), 8);
  EXPECT_STREQ(dest, "YWJjZA==");
  char decoded[6 + 1];
  memset(decoded, '#', sizeof(decoded));
  EXPECT_EQ(Base64DecodeRaw(decoded, "YWJjZGVm", 8), 6);
  EXPECT_EQ(std::string(decoded, 6), "abcdef");
  EXPECT_EQ(decoded[6], '#');  // nothing written beyond the decoded bytes
  EXPECT_EQ(Base64DecodeRaw(decoded, "YW=j", 4), -1);
}

TEST(HexTest, BothDirections) {
  const unsigned char bytes[] = {0x00, 0xAB, 0xFF};
  EXPECT_EQ(BinToHexString(bytes, 3), "00abff");
  EXPECT_EQ(BinToHexString(std::string("\x01\x10", 2)), "0110");
  std::string out = "previous content";
  BinToHex(bytes, 2, &out);
  EXPECT_EQ(out, "00ab");

  // Decoding stops at the first pair holding a non-hex character: "0a" counts, "Xb" ends it, and
  // "12" is not reached.
  EXPECT_EQ(HexStringToBin("0aXb12", 6, &out), 1);
  EXPECT_EQ(out, std::string("\x0a", 1));
  // A last digit without a partner is dropped, so "abc" yields one byte.
  EXPECT_EQ(HexStringToBin("abc", 3, &out), 1);
  EXPECT_EQ(out, "\xab");
  EXPECT_EQ(HexStringToBin(std::string("00ABff")), std::string("\x00\xab\xff", 3));
  EXPECT_EQ(HexCharToValue('F'), 15);
  EXPECT_EQ(HexCharToValue('g'), 255);
}

TEST(CodePageTest, SystemPageIsUTF8AndGBKIsExplicit) {
  std::wstring wide;
  EXPECT_TRUE(MBCSToUTF16(std::string("中文"), &wide, kCodePageSystem));
  EXPECT_EQ(wide, L"中文");
  std::string narrow;
  EXPECT_TRUE(UTF16ToMBCS(L"中文", &narrow, kCodePageSystem));
  EXPECT_EQ(narrow, "中文");

  EXPECT_TRUE(UTF16ToMBCS(std::wstring(L"中文"), &narrow, kCodePageGBK));
  EXPECT_EQ(narrow, "\xd6\xd0\xce\xc4");
  EXPECT_TRUE(MBCSToUTF16("\xd6\xd0\xce\xc4", &wide, kCodePageGBK));
  EXPECT_EQ(wide, L"中文");
  EXPECT_TRUE(MBCSToUTF16(std::string("\xa4\xa4"), &wide, kCodePageBig5));
  EXPECT_EQ(wide, L"中");

  // Unmappable or invalid text is replaced, not reported.
  EXPECT_TRUE(MBCSToUTF16(std::string("a\xff"), &wide, kCodePageSystem));
  // The stray 0xFF turns into one replacement character after the 'a'.
  EXPECT_EQ(wide.size(), 2u);
  EXPECT_EQ(wide[0], L'a');
  EXPECT_TRUE(MBCSToUTF16(std::string(), &wide, kCodePageGBK));
  EXPECT_TRUE(wide.empty());
  EXPECT_FALSE(MBCSToUTF16(static_cast<const char*>(nullptr), &wide, kCodePageGBK));
  EXPECT_FALSE(UTF16ToMBCS(L"x", &narrow, 123456));
}

TEST(LegacyEncodingTest, Table) {
  struct Case {
    const char* bytes;
    // The four checks are independent, and one text may pass several: A4 40 fits both GBK and
    // Big5, while 81 40 fits GBK but not GB2312.
    bool utf8, gbk, gb2312, big5;
  } cases[] = {
      {"plain", true, true, true, true},
      {"\xd6\xd0\xce\xc4", false, true, true, true},
      {"\xe4\xb8\xad", true, false, false, false},  // last byte 0xAD is a lone lead
      {"a\xb0", false, false, false, false},
      {"\x81\x40", false, true, false, false},
      {"\xa4\x40", false, true, false, true},
      {"\xc0\x80", true, true, false, false},        // overlong is not looked at
      {"\xf8\x80", false, true, false, false},
  };
  for (const Case& c : cases) {
    // strlen is enough here because no case holds a zero byte.
    const size_t n = strlen(c.bytes);
    EXPECT_EQ(IsUTF8Text(c.bytes, n), c.utf8) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(IsGBKText(c.bytes, n), c.gbk) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(IsGB2312Text(c.bytes, n), c.gb2312) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(IsBig5Text(c.bytes, n), c.big5) << ::testing::PrintToString(c.bytes);
  }
}

}  // namespace
