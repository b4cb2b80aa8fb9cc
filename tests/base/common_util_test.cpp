/*
 * Pins the exact results of the text, number and folder helpers, including odd input such as short
 * colours, empty pieces and negative numbers. The conversions are checked by tables of input and
 * expected output. The folder tests build temporary trees with links, a pipe and sparse files to
 * show what is counted, followed or deleted.
 */
#include "base/common_util.h"

#include "base/file_util.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>

namespace {

// Digits are read in groups of four: 4294967295 splits into 42, 9496 and 7295, joined by 亿 and 万.
// A run of zeros inside a number gives a single 零, as in 10050, while zeros at the end give none.
TEST(ChineseNumeralsTest, Table) {
  struct Case {
    unsigned value;
    const char* text;
  } cases[] = {
      {0, "零"},
      {7, "七"},
      {10, "一十"},
      {20, "二十"},
      {101, "一百零一"},
      {110, "一百一十"},
      {1001, "一千零一"},
      {1010, "一千零一十"},
      {10000, "一万"},
      {10050, "一万零五十"},
      {100010000, "一亿零一万"},
      {100000050, "一亿零五十"},
      {1000000, "一百万"},
      {4294967295u, "四十二亿九千四百九十六万七千二百九十五"},
  };
  for (const Case& c : cases) {
    // Old content shows that the result replaces the string and is not appended to it.
    std::string out = "stale";
    NumberToChineseNumerals(c.value, out);
    EXPECT_EQ(out, c.text) << c.value;
  }
}

// 258 is 1 * 256 + 2, so its bytes are 02 01. The negative rows follow division that rounds toward
// zero: -258 leaves -2 (FE) and carries -1 (FF), after which only zeros remain.
TEST(LittleEndianTest, Table) {
  struct Case {
    int value;
    unsigned char bytes[4];
  } cases[] = {
      {258, {0x02, 0x01, 0x00, 0x00}},
      {0, {0, 0, 0, 0}},
      {0x7FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
      {-1, {0xFF, 0x00, 0x00, 0x00}},
      {-258, {0xFE, 0xFF, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    char buffer[4] = {9, 9, 9, 9};
    EXPECT_TRUE(IntToLittleEndianBytes(c.value, buffer, 4));
    EXPECT_EQ(std::string(buffer, 4), std::string(reinterpret_cast<const char*>(c.bytes), 4))
        << c.value;
  }
  char wide[8];
  // A buffer wider than the int is filled up with zero bytes.
  IntToLittleEndianBytes(0x01020304, wide, 8);
  EXPECT_EQ(std::string(wide, 8), std::string("\x04\x03\x02\x01\0\0\0\0", 8));
}

// Red ends up in the lowest byte and blue in the third, so #FF8000 becomes 0x000080FF. Missing
// pairs and pairs that are not hex count as zero, and digits after the sixth are ignored.
TEST(HexColorTest, Table) {
  struct Case {
    const char* text;
    int colour;
  } cases[] = {
      {"#FF8000", 0x000080FF}, {"00FF00", 0x0000FF00}, {"#0000ff", 0x00FF0000},
      {"#12345", 0x00053412},  // the third pair is the one character left
      {"#1234", 0x00003412},   {"#1", 0x00000001},     {"", 0},
      {"#", 0},                {"zz8000", 0x00008000},  {"#FF8000AA", 0x000080FF},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseHexColor(c.text), c.colour) << c.text;
}

TEST(SmallTextTest, DigitsDecimalsSplitHash) {
  std::vector<int> out = {9};
  ParseThreeDigits(out, "110");
  EXPECT_EQ(out, (std::vector<int>{9, 1, 1, 0}));
  // Digits are appended to what the vector holds. Text shorter than three characters adds nothing;
  // in longer text a non-digit counts as 0 and the fourth character is ignored.
  ParseThreeDigits(out, "12");
  EXPECT_EQ(out.size(), 4u);
  out.clear();
  ParseThreeDigits(out, "1x34");
  EXPECT_EQ(out, (std::vector<int>{1, 0, 3}));

  // 12.25 is exact in binary, so the tie goes to the even digit, 12.2. The double nearest to 0.05
  // lies slightly above it and rounds up to 0.1.
  EXPECT_EQ(FormatOneDecimal(12.25), "12.2");
  EXPECT_EQ(FormatOneDecimal(0.05), "0.1");
  EXPECT_EQ(FormatTwoDecimals(3.14159), "3.14");

  std::vector<std::string> pieces = {"stale"};
  // The output is cleared first, and empty pieces between or after separators are dropped.
  SplitString("a,,b,", ",", pieces);
  EXPECT_EQ(pieces, (std::vector<std::string>{"a", "b"}));
  SplitString(",", ",", pieces);
  EXPECT_TRUE(pieces.empty());
  SplitString("x::y", "::", pieces);
  EXPECT_EQ(pieces, (std::vector<std::string>{"x", "y"}));
  std::vector<std::wstring> wpieces;
  SplitWString(L"甲;乙;", L";", wpieces);
  EXPECT_EQ(wpieces, (std::vector<std::wstring>{L"甲", L"乙"}));

  EXPECT_EQ(BkdrHash(""), 0);
  EXPECT_EQ(BkdrHash("a"), 97);
  // Each step multiplies the hash by 131 and adds the next character. The result keeps 31 bits,
  // which is why -1 below becomes 0x7FFFFFFF.
  EXPECT_EQ(BkdrHash("ab"), 97 * 131 + 98);
  EXPECT_EQ(BkdrHash("\xff"), 0x7FFFFFFF);  // the byte counts as -1
}

TEST(FolderTreeTest, SizeAndDeletion) {
  const std::wstring dir = testenv::MakeTempDir("tree").toStdWString();
  ASSERT_TRUE(CreateDirectoryRecursive(dir + L"sub/deeper"));
  ASSERT_EQ(WriteStringToFile(dir + L"a", std::string(100, 'a')), 100);
  ASSERT_EQ(WriteStringToFile(dir + L"sub/b", std::string(20, 'b')), 20);
  ASSERT_EQ(WriteStringToFile(dir + L"sub/deeper/c", std::string(3, 'c')), 3);
  EXPECT_EQ(GetFolderSize(dir), 123);
  EXPECT_EQ(GetFileSizeByStream(dir + L"a"), 100);
  EXPECT_EQ(GetFileSizeByStream(dir + L"missing"), 0);
  EXPECT_EQ(GetFolderSize(dir + L"missing/"), 0);

  // A link to a folder outside the tree is removed, not followed.
  const std::wstring outside = testenv::MakeTempDir("outside").toStdWString();
  ASSERT_EQ(WriteStringToFile(outside + L"keep", "k"), 1);
  ASSERT_EQ(symlink(PathToNative(outside).c_str(), PathToNative(dir + L"sub/link").c_str()), 0);

  DeleteDirectoryTree(dir);
  EXPECT_FALSE(PathExists(dir));
  EXPECT_TRUE(PathExists(outside + L"keep"));
  DeleteDirectoryTree(dir);  // missing: nothing happens
}

TEST(FolderTreeTest, OnlyRegularFilesAddToTheSize) {
  const std::wstring dir = testenv::MakeTempDir("special").toStdWString();
  ASSERT_TRUE(CreateDirectoryRecursive(dir + L"sub"));
  ASSERT_EQ(WriteStringToFile(dir + L"a", std::string(10, 'a')), 10);
  ASSERT_EQ(WriteStringToFile(dir + L"sub/b", std::string(5, 'b')), 5);
  const std::wstring outside = testenv::MakeTempDir("linked").toStdWString();
  ASSERT_EQ(WriteStringToFile(outside + L"big", std::string(1000, 'x')), 1000);
  ASSERT_EQ(symlink(PathToNative(outside).c_str(), PathToNative(dir + L"folder_link").c_str()),
            0);
  const std::string fifo = PathToNative(dir + L"pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  EXPECT_EQ(GetFileSizeByStream(dir + L"sub"), 0);
  // Bounded: a reader stuck on the FIFO is released by opening its other end.
  auto sizes = std::async(std::launch::async, [&dir] {
    return std::make_pair(GetFileSizeByStream(dir + L"pipe"), GetFolderSize(dir));
  });
  for (int round = 0;
       round < 10 && sizes.wait_for(std::chrono::seconds(3)) != std::future_status::ready;
       ++round) {
    ADD_FAILURE() << "blocked on a FIFO";
    // Without O_NONBLOCK this open could block in turn; with it, the call fails when no reader is
    // waiting, hence the check on fd.
    const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) close(fd);
  }
  // 15 is 10 + 5 from the regular files; the 1000 bytes behind the link and the pipe add nothing.
  EXPECT_EQ(sizes.get(), std::make_pair(int64_t(0), int64_t(15)));
}

TEST(FolderTreeTest, SizesBeyondTwoGibibytes) {
  const std::wstring dir = testenv::MakeTempDir("sparse").toStdWString();
  // Sparse files: no disk space is used.
  for (const wchar_t* name : {L"one", L"two"}) {
    FILE* file = fopen(PathToNative(dir + name).c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // 2^31 is one more than a signed 32-bit size can hold, and the sum of 2^32 does not fit in 32
    // unsigned bits either.
    ASSERT_EQ(ftruncate(fileno(file), int64_t(1) << 31), 0);
    fclose(file);
  }
  EXPECT_EQ(GetFolderSize(dir), int64_t(1) << 32);
}

}  // namespace
