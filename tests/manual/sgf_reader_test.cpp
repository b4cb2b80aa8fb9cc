/*
 * Runs game-record texts through the reader and compares the command lines it produces, or the
 * message when it refuses. Each text is written to a fixture file, read for a teaching subject,
 * and its commands are turned into text lines for comparison. The expected lines show the flow: a
 * first line beginning with 52 and naming the file, then 74 lines that switch between setup and
 * play, then one 46 line per stone.
 */
#include <gtest/gtest.h>

#include "manual_test_support.h"

namespace {

using manualtest::Lines;
using manualtest::Read;
using manualtest::WriteFixture;

struct SgfCase {
  const char* what;
  std::string text;
  // An empty list selects the failure branch of the loop, which then compares the message instead
  // of commands.
  std::vector<std::string> commands;  // empty: the file fails
  const wchar_t* message = L"";
};

TEST(SgfReader, ConvertsTheMainLine) {
  // Points count from zero, column first: W[dp] ends in 3 15 and B[qd] in 16 3. Setup stones
  // follow "74 0" and moves follow "74 1", which is sent again when play resumes after setup.
  // Column t is 19, one past the last column of a 19-line head, so B[ta] fails.
  const SgfCase cases[] = {
      {"typical", "(;GM[1]SZ[19]AB[dd][pp];W[dp];B[qd])",
       {"52 2 \"kifu\"", "74 0", "46 0 -1 -1 3 3", "46 0 -1 -1 15 15", "74 1",
        "46 1 -1 -1 3 15", "46 0 -1 -1 16 3"}},
      {"13 lines", "(;SZ[13];B[mm])", {"52 1 \"kifu\"", "74 1", "46 0 -1 -1 12 12"}},
      {"15 lines read on 19", "(;SZ[15];B[oo])", {"52 2 \"kifu\"", "74 1", "46 0 -1 -1 14 14"}},
      {"no size", "(;B[aa])", {"52 2 \"kifu\"", "74 1", "46 0 -1 -1 0 0"}},
      {"variations and second tree",
       "(;B[aa](;W[bb];B[cc])(;W[dd]))(;B[ee])",
       {"52 2 \"kifu\"", "74 1", "46 0 -1 -1 0 0", "46 1 -1 -1 1 1", "46 0 -1 -1 2 2"}},
      {"passes send nothing", "(;B[aa];W[];B[tt];W[bb])",
       {"52 2 \"kifu\"", "74 1", "46 0 -1 -1 0 0", "46 1 -1 -1 1 1"}},
      {"split nodes keep their order", "(;B[aa];W[bb]AB[cc]B[dd];W[ee])",
       {"52 2 \"kifu\"", "74 1", "46 0 -1 -1 0 0", "74 0", "46 0 -1 -1 2 2", "74 1",
        "46 1 -1 -1 1 1", "46 0 -1 -1 3 3", "46 1 -1 -1 4 4"}},
      {"setup only", "(;AB[aa]AW[bb])",
       {"52 2 \"kifu\"", "74 0", "46 0 -1 -1 0 0", "74 0", "46 1 -1 -1 1 1"}},
      {"territory", "(;B[aa];TB[cc][dd])",
       {"52 2 \"kifu\"", "74 1", "46 0 -1 -1 0 0", "46 0 -1 -1 2 2"}},
      {"missing semicolon", "(B[aa];W[bb])",
       {"52 2 \"kifu\"", "74 1", "46 0 -1 -1 0 0", "46 1 -1 -1 1 1"}},
      {"off the head's board", "(;SZ[21];B[ta])", {}, L"文件内容不合法"},
      {"no tree", "(no game)", {}, L"文件内容不合法"},
      {"comments only", "(;C[hello])", {}, L"文件内容不合法"},
      {"format 5", "(;FF[5]B[aa])", {}, L"文件内容解析失败"},
  };
  for (const SgfCase& c : cases) {
    int calls = 0;
    auto results = Read(WriteFixture("kifu.sgf", c.text), kSubjectGo, &calls);
    EXPECT_EQ(calls, 1) << c.what;
    ASSERT_EQ(results.size(), 1u) << c.what;
    if (c.commands.empty()) {
      EXPECT_FALSE(results[0].ok) << c.what;
      EXPECT_EQ(results[0].message, c.message) << c.what;
      EXPECT_TRUE(results[0].commands.empty()) << c.what;
    } else {
      EXPECT_TRUE(results[0].ok) << c.what;
      EXPECT_EQ(Lines(results[0].commands), c.commands) << c.what;
    }
  }
}

TEST(SgfReader, DeepNestingFailsWithoutOverflow) {
  std::string text = "(;B[aa]";
  // None of the 200000 branches is closed, so a reader that recursed per level would go that deep
  // before meeting the end of the text.
  for (int i = 0; i < 200000; ++i) text += "(;W[bb]";
  auto results = Read(WriteFixture("deep.SGF", text), kSubjectGo);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].message, L"文件内容解析失败");
}

TEST(SgfReader, ChessTeacherGetsTheDefaultHeadForAFileWithoutSize) {
  auto results = Read(WriteFixture("k.sgf", "(;B[aa])"), kSubjectChess);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(results[0].ok);
  // The same text gives "52 2" under the Go subject, so the second number depends on the subject
  // when SZ is absent.
  EXPECT_EQ(Lines(results[0].commands).front(), "52 3 \"k\"");
}

}  // namespace
