/*
 * Checks the text form of classroom commands in both directions. FormatRecord turns a type number
 * and up to two untyped arguments into "type:payload;", and SplitText cuts a stream of such pieces
 * back into ClassCmdInfo records. Tables cover each direction alone, including pieces that must be
 * dropped, and the last test feeds encoded records back through the splitter. Two smaller tables
 * pin the mapping from types to drawing kinds and to log texts.
 */
#include "channel/class_command_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using class_command_text::DrawKindFromType;
using class_command_text::FormatRecord;
using class_command_text::LoggedTypeText;
using class_command_text::SplitText;

// The arguments are untyped, so the type number alone decides how each pointer is read. Type 1
// reads two doubles, type 5 an int32_t, type 7 two int64_t values and type 4 a C string. A row
// whose pointers don't match its type would make the encoder read the wrong memory.
struct EncodeCase {
  int type;
  const void* first;
  const void* second;
  const char* expected;
};

TEST(ClassCommandTextTest, EncodesEveryFormOfTheTable) {
  // The price shows rounding to one decimal: 12.345 becomes 12.3, while coordinates get six
  // decimals.
  const double x = 0.5, y = 0.25, price = 12.345;
  const int32_t page = 7, other = -3;
  // The large value is 2^53 + 1, which a double cannot hold, so a detour through floating point
  // would change its last digit.
  const int64_t big = 9007199254740993LL, negative = -42;
  const char* colour = "ff0000";
  // The comma and the non-ASCII characters must come out as they are, because the encoder does not
  // escape text.
  const char* name = "课件,1";
  const std::vector<EncodeCase> cases = {
      {1, &x, &y, "1:0.500000,0.250000;"},
      {27, &x, &y, "27:0.500000,0.250000;"},
      {45, &y, &x, "45:0.250000,0.500000;"},
      {4, colour, nullptr, "4:ff0000;"},
      {5, &page, nullptr, "5:7;"},
      {38, &other, nullptr, "38:-3;"},
      {46, &page, nullptr, "46:7;"},
      {6, name, nullptr, "6:课件,1;"},
      {7, &big, &negative, "7:9007199254740993,-42;"},
      {8, &big, nullptr, "8:9007199254740993;"},
      {12, &negative, nullptr, "12:-42;"},
      {19, &big, nullptr, "19:9007199254740993;"},
      {51, &negative, nullptr, "51:-42;"},
      {9, &price, nullptr, "9:12.3;"},
      {10, nullptr, nullptr, "10:;"},
      {29, nullptr, nullptr, "29:;"},
      {36, nullptr, nullptr, "36:;"},
      {13, "3,4", nullptr, "13:3,4;"},
      {33, &page, name, "33:7,课件,1;"},
      {34, &page, &other, "34:7,-3;"},
      {48, &other, &page, "48:-3,7;"},
      {49, "a", "b", "49:a,b;"},
      {50, &big, &page, "50:9007199254740993,7;"},
      // No text form: nothing is written.
      {0, &page, nullptr, ""},
      {20, &page, nullptr, ""},
      {28, &page, nullptr, ""},
      {40, &page, nullptr, ""},
      {41, &page, nullptr, ""},
      {42, &page, nullptr, ""},
      {52, &page, nullptr, ""},
      {-1, &page, nullptr, ""},
      // A needed argument that is missing writes nothing rather than reading null.
      {1, &x, nullptr, ""},
      {5, nullptr, nullptr, ""},
      {49, "a", nullptr, ""},
  };
  for (const EncodeCase& c : cases) {
    EXPECT_EQ(FormatRecord(c.type, c.first, c.second), c.expected) << "type " << c.type;
  }
}

// Several types share one kind: 1 and 25 both give 1, and 15 and 16 both give 4. A type that draws
// nothing gives 0.
TEST(ClassCommandTextTest, DrawKinds) {
  const std::vector<std::pair<int, int>> kinds = {
      {1, 1}, {25, 1}, {2, 2}, {26, 2}, {3, 3}, {27, 3}, {15, 4}, {16, 4}, {17, 5},
      {18, 5}, {4, 6}, {43, 7}, {44, 8}, {45, 9}, {0, 0}, {5, 0}, {46, 0}, {-1, 0}, {99, 0}};
  for (auto& k : kinds) EXPECT_EQ(DrawKindFromType(k.first), k.second) << k.first;
}

TEST(ClassCommandTextTest, LoggedTypes) {
  EXPECT_STREQ(LoggedTypeText(46), L"REPLAY_H5DOC: {0}");
  EXPECT_STREQ(LoggedTypeText(47), L"TEA_UPLOAD_H5PPT_FILE: {0}");
  EXPECT_STREQ(LoggedTypeText(48), L"TEA_CHANGE_H5PPT_PAGE_STEP: {0}");
  EXPECT_STREQ(LoggedTypeText(49), L"TEA_ADD_VIDEO_BOARD: {0}");
  EXPECT_STREQ(LoggedTypeText(50), L"TEA_VIDEO_PLAY: {0}");
  EXPECT_STREQ(LoggedTypeText(51), L"TEA_VIDEO_PAUSE: {0}");
  // 45 and 52 lie just outside the range 46 to 51 that has log texts, and give null rather than an
  // empty string.
  EXPECT_EQ(LoggedTypeText(45), nullptr);
  EXPECT_EQ(LoggedTypeText(52), nullptr);
}

// What one piece of text decodes to: the type kept (-1 = nothing kept) and its fields.
struct SplitCase {
  // Written without the closing semicolon, which the test adds.
  std::string piece;
  ClassCmdInfo expected;
};

// The helpers set only the fields a type is expected to fill and leave the others at their
// defaults.
ClassCmdInfo Info(int type) {
  ClassCmdInfo info;
  info.type = type;
  return info;
}
ClassCmdInfo WithInts(int type, int a, int b = 0) {
  ClassCmdInfo info = Info(type);
  info.int1 = a;
  info.int2 = b;
  return info;
}
ClassCmdInfo WithText(int type, std::string a, std::string b = std::string()) {
  ClassCmdInfo info = Info(type);
  info.text1 = std::move(a);
  info.text2 = std::move(b);
  return info;
}
ClassCmdInfo WithPoint(int type, double x, double y) {
  ClassCmdInfo info = Info(type);
  info.x = x;
  info.y = y;
  return info;
}
ClassCmdInfo WithLongs(int type, int64_t a, int64_t b) {
  ClassCmdInfo info = Info(type);
  info.long1 = a;
  info.long2 = b;
  return info;
}

// Compares all the fields, so a value decoded into the wrong field fails even when the right one
// also holds it.
void ExpectSame(const ClassCmdInfo& got, const ClassCmdInfo& want, const std::string& piece) {
  EXPECT_EQ(got.type, want.type) << piece;
  EXPECT_EQ(got.int1, want.int1) << piece;
  EXPECT_EQ(got.int2, want.int2) << piece;
  EXPECT_EQ(got.text1, want.text1) << piece;
  EXPECT_EQ(got.text2, want.text2) << piece;
  EXPECT_DOUBLE_EQ(got.x, want.x) << piece;
  EXPECT_DOUBLE_EQ(got.y, want.y) << piece;
  EXPECT_EQ(got.long1, want.long1) << piece;
  EXPECT_EQ(got.long2, want.long2) << piece;
}

TEST(ClassCommandTextTest, SplitsEachKindOfPayload) {
  // Type 50 is stored in a different order from its text: the leading 64-bit number goes to long2
  // and the number after the comma to int1. Type 51 also uses long2, leaving long1 alone.
  ClassCmdInfo video_play = WithInts(50, 7);
  video_play.long2 = 9007199254740993LL;
  ClassCmdInfo video_pause = Info(51);
  video_pause.long2 = -42;
  const std::vector<SplitCase> cases = {
      {"0:", Info(0)},
      {"0", Info(0)},
      {"8:9007199254740993", Info(8)},
      {"10:anything", Info(10)},
      {"1:0.500000,0.250000", WithPoint(1, 0.5, 0.25)},
      {"44:1,2", WithPoint(44, 1, 2)},
      {"4:ff0000", WithText(4, "ff0000")},
      {"9:12.3", WithText(9, "12.3")},
      {"12:a:b,c", WithText(12, "a:b,c")},
      {"5:7", WithInts(5, 7)},
      {"38:-3", WithInts(38, -3)},
      {"7:9007199254740993,-42", WithLongs(7, 9007199254740993LL, -42)},
      {"13:3,4", WithInts(13, 3, 4)},
      {"35:1,2", WithInts(35, 1, 2)},
      {"49:a,b", WithText(49, "a", "b")},
      {"50:9007199254740993,7", video_play},
      {"51:-42", video_pause},
      {"33:3,a,b", WithText(33, "a,b")},
      {"33:3", WithText(33, "")},
      {"46:7", WithInts(46, 7)},
      // Kept although the number does not parse.
      {"46:abc", WithInts(46, 0)},
      // Rejected pieces.
      {"05:7", Info(-1)},
      {"+5:7", Info(-1)},
      {" 5:7", Info(-1)},
      {":5", Info(-1)},
      {"5", Info(-1)},
      {"5:x", Info(-1)},
      {"19:1", Info(-1)},
      {"20:", Info(-1)},
      {"28:", Info(-1)},
      {"29:", Info(-1)},
      {"40:", Info(-1)},
      {"52:", Info(-1)},
      {"-1:", Info(-1)},
      {"99999999999:", Info(-1)},
      {"7:1", Info(-1)},
      {"13:1,2,3", Info(-1)},
      {"49:a,", Info(-1)},
      {"1:0.5", Info(-1)},
      {"2:,", Info(-1)},
      {"33:", Info(-1)},
  };
  for (const SplitCase& c : cases) {
    std::vector<ClassCmdInfo> out;
    EXPECT_TRUE(SplitText(c.piece + ";", &out)) << c.piece;
    // A dropped piece still makes SplitText return true, since there was text before the
    // semicolon. Only the empty list shows the rejection.
    if (c.expected.type < 0) {
      EXPECT_TRUE(out.empty()) << c.piece;
      continue;
    }
    // Stops the test here if nothing was kept, because out[0] below would then read past the end.
    ASSERT_EQ(out.size(), 1u) << c.piece;
    ClassCmdInfo want = c.expected;
    // WithText leaves int1 unset, and both accepted rows of type 33 carry the number 3. Only the
    // first comma separates, so "33:3,a,b" gives 3 and the text "a,b".
    if (c.piece.rfind("33:", 0) == 0) want.int1 = 3;
    ExpectSame(out[0], want, c.piece);
  }
}

TEST(ClassCommandTextTest, StreamsKeepTheirOrderAndSkipTheUnknown) {
  std::vector<ClassCmdInfo> out;
  // The empty pieces are skipped and "05:1" is dropped for its leading zero, which leaves types 1,
  // 2 and 8 in their original order.
  EXPECT_TRUE(SplitText(";;1:0.5,0.25;;05:1;2:0.6,0.3;8:;", &out));
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].type, 1);
  EXPECT_EQ(out[1].type, 2);
  EXPECT_EQ(out[2].type, 8);

  out.clear();
  // False means that there were only empty pieces, or no text at all.
  EXPECT_FALSE(SplitText("", &out));
  EXPECT_FALSE(SplitText(";;;", &out));
  EXPECT_TRUE(out.empty());
  // Something between semicolons, although nothing is recognised.
  EXPECT_TRUE(SplitText("x;", &out));
  EXPECT_TRUE(out.empty());
}

TEST(ClassCommandTextTest, EveryEncodedRecordSplitsBack) {
  // Both fractions are exact in binary and fit in six decimals, so the trip through text loses
  // nothing.
  const double x = 0.125, y = 0.75;
  const int32_t a = 3, b = -9;
  // The first value needs more than 32 bits, so a narrowing on either side would show.
  const int64_t l1 = 1234567890123LL, l2 = -5;
  std::string stream = FormatRecord(25, &x, &y) + FormatRecord(34, &a, &b) +
                       FormatRecord(7, &l1, &l2) + FormatRecord(49, "左", "右") +
                       FormatRecord(50, &l1, &a) + FormatRecord(33, &a, "x,y");
  std::vector<ClassCmdInfo> out;
  ASSERT_TRUE(SplitText(stream, &out));
  ASSERT_EQ(out.size(), 6u);
  ExpectSame(out[0], WithPoint(25, x, y), "25");
  ExpectSame(out[1], WithInts(34, a, b), "34");
  ExpectSame(out[2], WithLongs(7, l1, l2), "7");
  ExpectSame(out[3], WithText(49, "左", "右"), "49");
  // The encoder takes the 64-bit number first and the int second. They come back in long2 and
  // int1.
  ClassCmdInfo play = WithInts(50, a);
  play.long2 = l1;
  ExpectSame(out[4], play, "50");
  ClassCmdInfo upload = WithText(33, "x,y");
  upload.int1 = a;
  ExpectSame(out[5], upload, "33");
}

}  // namespace
