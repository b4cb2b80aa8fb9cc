#include "base/utf_util.h"

#include <gtest/gtest.h>

#include <QString>

namespace {

std::string Bytes(std::initializer_list<unsigned> values) {
  std::string s;
  for (unsigned v : values) s.push_back(static_cast<char>(v));
  return s;
}

TEST(UtfTest, WellFormedUTF8Converts) {
  EXPECT_EQ(UTF8ToUTF16(""), L"");
  EXPECT_EQ(UTF8ToUTF16(Bytes({0xE4, 0xB8, 0xAD})), std::wstring(1, wchar_t(0x4E2D)));
  EXPECT_EQ(UTF8ToUTF16(Bytes({0xF0, 0x9F, 0x98, 0x80})), std::wstring(1, wchar_t(0x1F600)));
  EXPECT_EQ(UTF8ToUTF16("ab"), L"ab");
  // The wide text is what Qt reads as the same characters.
  EXPECT_EQ(QString::fromStdWString(UTF8ToUTF16("中文😀")), QString::fromUtf8("中文😀"));
}

TEST(UtfTest, IllFormedUTF8GivesEmptyNeverAPrefix) {
  const std::string valid = "valid text ";
  const std::string cases[] = {
      Bytes({0xE4}),                    // cut off
      Bytes({0xC0, 0x80}),              // overlong NUL
      Bytes({0xE0, 0x80, 0xAF}),        // overlong
      Bytes({0xED, 0xA0, 0x80}),        // encoded surrogate
      Bytes({0xF4, 0x90, 0x80, 0x80}),  // above U+10FFFF
      Bytes({0x80}),                    // lone continuation
      Bytes({0xF5, 0x80, 0x80, 0x80}), Bytes({0xFF}), Bytes({0xF8, 0x88, 0x80, 0x80, 0x80}),
      Bytes({0xE4, 0x41, 0x41}),
      Bytes({0xED, 0x70, 0xBF}),        // ASCII where a continuation byte belongs
      Bytes({0xF4, 0x41, 0x80, 0x80}),
  };
  for (const std::string& bad : cases) {
    EXPECT_EQ(UTF8ToUTF16(valid + bad), L"") << ::testing::PrintToString(bad);
    EXPECT_EQ(UTF8ToUTF16(bad + valid), L"");
    EXPECT_TRUE(UTF8ToUTF32(valid + bad).empty());
  }
}

TEST(UtfTest, UTF16ToUTF8KeepsLoneSurrogatesButNotATrailingHighOne) {
  EXPECT_EQ(UTF16ToUTF8(std::wstring(1, wchar_t(0xDC00))), Bytes({0xED, 0xB0, 0x80}));
  EXPECT_EQ(UTF8ToUTF16(Bytes({0xED, 0xB0, 0x80})), L"");
  EXPECT_EQ(UTF16ToUTF8(std::wstring(L"ab") + wchar_t(0xD83D)), "");
  // A pair held as two units reads as the character it encodes, as does the character.
  const std::string smile = Bytes({0xF0, 0x9F, 0x98, 0x80});
  EXPECT_EQ(UTF16ToUTF8(std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}), smile);
  EXPECT_EQ(UTF16ToUTF8(std::wstring(1, wchar_t(0x1F600))), smile);
  // A high surrogate followed by another unit stands alone.
  EXPECT_EQ(UTF16ToUTF8(std::wstring{wchar_t(0xD83D), L'a'}), Bytes({0xED, 0xA0, 0xBD, 'a'}));
}

TEST(UtfTest, EmbeddedNulSurvivesBothDirections) {
  const std::string utf8("a\0b", 3);
  const std::wstring wide(L"a\0b", 3);
  EXPECT_EQ(UTF8ToUTF16(utf8), wide);
  EXPECT_EQ(UTF16ToUTF8(wide), utf8);
  EXPECT_EQ(UTF8BytesToUTF16(utf8.data(), utf8.size()), wide);
  EXPECT_EQ(UTF16BytesToUTF8(wide.data(), wide.size()), utf8);
}

TEST(UtfTest, LongTextsCrossChunksWhole) {
  // 4095 single units, then a pair that would straddle the first 4096-unit chunk.
  std::string utf8(4095, 'x');
  utf8 += Bytes({0xF0, 0x9F, 0x98, 0x80});
  for (int i = 0; i < 3000; ++i) utf8 += "中";
  const std::wstring wide = UTF8ToUTF16(utf8);
  ASSERT_EQ(wide.size(), 4095u + 1u + 3000u);
  EXPECT_EQ(wide[4095], wchar_t(0x1F600));
  EXPECT_EQ(wide.back(), wchar_t(0x4E2D));
  EXPECT_EQ(UTF16ToUTF8(wide), utf8);  // 8192-byte chunks on the way back
  EXPECT_EQ(UTF32ToUTF8(UTF8ToUTF32(utf8)), utf8);
  EXPECT_EQ(UTF32ToUTF16(UTF16ToUTF32(wide)), wide);
}

TEST(UtfTest, UTF32Rules) {
  // Surrogates and values beyond U+10FFFF become U+FFFD on the way to UTF-16.
  EXPECT_EQ(UTF32ToUTF16(UTF32String{0xD800, 0x110000, 'a'}),
            (std::wstring{wchar_t(0xFFFD), wchar_t(0xFFFD), L'a'}));
  EXPECT_EQ(UTF32ToUTF8(UTF32String{0xDC00}), Bytes({0xED, 0xB0, 0x80}));
  EXPECT_EQ(UTF32ToUTF8(UTF32String{'a', 0x110000}), "");
  EXPECT_EQ(UTF16ToUTF32(std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}), UTF32String{0x1F600});
  EXPECT_EQ(UTF16ToUTF32(std::wstring(1, wchar_t(0xD83D))), UTF32String());
}

TEST(UtfStepTest, TargetFullStopsBeforeTheCharacter) {
  const std::string smile = "a" + Bytes({0xF0, 0x9F, 0x98, 0x80});
  const char* src = smile.data();
  char16_t buffer[2];
  char16_t* dst = buffer;
  EXPECT_EQ(ConvertUTF8ToUTF16Range(&src, smile.data() + smile.size(), &dst, buffer + 2, Lenient),
            TargetFull);
  EXPECT_EQ(src, smile.data() + 1);  // at the lead byte of the pair's character
  EXPECT_EQ(dst, buffer + 1);

  const std::u16string units = {u'a', 0xD83D};
  const char16_t* usrc = units.data();
  char out[8];
  char* udst = out;
  EXPECT_EQ(ConvertUTF16ToUTF8Range(&usrc, units.data() + units.size(), &udst, out + 8, Lenient),
            SourceTruncated);
  EXPECT_EQ(usrc, units.data() + 1);

  const std::u16string lone = {0xDC00};
  usrc = lone.data();
  udst = out;
  EXPECT_EQ(ConvertUTF16ToUTF8Range(&usrc, lone.data() + 1, &udst, out + 8, Strict),
            SourceInvalid);
  EXPECT_EQ(usrc, lone.data());
}

TEST(UtfStepTest, WellFormedness) {
  const unsigned char ok[] = {0xE4, 0xB8, 0xAD};
  EXPECT_TRUE(IsWellFormedUTF8Sequence(ok, 3));
  EXPECT_TRUE(IsWellFormedUTF8At(ok, ok + 3));
  EXPECT_FALSE(IsWellFormedUTF8At(ok, ok + 2));
  const unsigned char overlong[] = {0xC1, 0xBF};
  EXPECT_FALSE(IsWellFormedUTF8Sequence(overlong, 2));
  const unsigned char five[] = {0xF8, 0x88, 0x80, 0x80, 0x80};
  EXPECT_FALSE(IsWellFormedUTF8Sequence(five, 5));
  // The bounds after 0xED and 0xF4 narrow the continuation range; they never widen it.
  const unsigned char ed_ascii[] = {0xED, 0x70, 0xBF};
  EXPECT_FALSE(IsWellFormedUTF8Sequence(ed_ascii, 3));
  const unsigned char f4_ascii[] = {0xF4, 0x41, 0x80, 0x80};
  EXPECT_FALSE(IsWellFormedUTF8Sequence(f4_ascii, 4));
  const unsigned char ed_last[] = {0xED, 0x9F, 0xBF}, f4_last[] = {0xF4, 0x8F, 0xBF, 0xBF};
  EXPECT_TRUE(IsWellFormedUTF8Sequence(ed_last, 3));
  EXPECT_TRUE(IsWellFormedUTF8Sequence(f4_last, 4));
}

}  // namespace
