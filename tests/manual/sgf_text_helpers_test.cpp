/*
 * Pins down the character-level helpers of the record checker and the diagnostics it writes. The
 * helpers are called directly with tables of input and expected result. The diagnostics go through
 * CheckWith, which loads a text, verifies it, optionally summarises the main line and then frees
 * the tree. What gets reported depends on the set of switched-on numbers, while the tree is
 * expected to come out the same either way.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "manual/sgf_checker.h"

namespace {

struct KillCase {
  const char* text;
  // A bit mask, so classes can be combined with |. The set text below goes with the in-set and
  // not-in-set classes; rows without them pass nullptr.
  unsigned classes;
  const char* set;
  const char* left;
  // Counted in bytes: the two-byte UTF-8 letter in the third row counts as 2.
  size_t removed;
};

TEST(SgfTextHelpers, KillCharsRemovesEveryCharacterOfTheRequestedClasses) {
  const KillCase cases[] = {
      {"a b\tc\n", kSgfCharBlank, nullptr, "abc", 3},
      {"a.b,c!", kSgfCharPunct, nullptr, "abc", 3},
      {"x\xC3\xA9y", kSgfCharTopBit, nullptr, "xy", 2},
      {"a1B2", kSgfCharLetter, nullptr, "12", 2},
      {"a+b-1", kSgfCharInSet, "+-", "ab1", 2},
      {"1x2 y3", kSgfCharNotInSet, "0123456789", "123", 3},
      {" d.d\xFF", kSgfCharBlank | kSgfCharPunct | kSgfCharTopBit, nullptr, "dd", 3},
      {"dd", kSgfCharBlank | kSgfCharPunct | kSgfCharTopBit, nullptr, "dd", 0},
      {"", kSgfCharNotInSet, "ab", "", 0},
      {"", kSgfCharBlank, nullptr, "", 0},
  };
  for (const KillCase& c : cases) {
    std::string text = c.text;
    // The text is edited in place, so the count comes from the call and the remainder is read from
    // the same string afterwards.
    EXPECT_EQ(SgfKillChars(text, c.classes, c.set), c.removed) << c.text;
    EXPECT_EQ(text, c.left) << c.text;
  }
  // A NUL byte is in no set (it ends the set's text).
  std::string withNul("1\0" "2", 3);
  // The explicit length 3 keeps the byte after the NUL in the string; built from the bare literal
  // it would end after "1".
  EXPECT_EQ(SgfKillChars(withNul, kSgfCharNotInSet, "12"), 1u);
  EXPECT_EQ(withNul, "12");
}

// Blanks stay uncounted even when the blank class is requested: "a b" with blank and letter gives
// 2. They are skipped for the not-in-set class too, so "x y\t" with set "x" counts just the y.
TEST(SgfTextHelpers, TallyCharsCountsTheClassesButNeverBlanks) {
  const struct {
    const char* text;
    unsigned classes;
    const char* set;
    size_t count;
  } cases[] = {
      {"a b1", kSgfCharLetter, nullptr, 2},
      {"a b", kSgfCharBlank | kSgfCharLetter, nullptr, 2},
      {"x y\t", kSgfCharNotInSet, "x", 1},
      {"..\x80!", kSgfCharPunct | kSgfCharTopBit, nullptr, 4},
      {"+1-2", kSgfCharInSet, "+-", 2},
      {"", kSgfCharLetter, nullptr, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(SgfTallyChars(c.text, c.classes, c.set), c.count) << c.text;
}

// With n at 0 the whole texts are compared, otherwise the first n characters. The result is 0 for
// a match and 1 for a difference; it gives no ordering, as "jig" against "jigo" yields 1 in both
// directions.
TEST(SgfTextHelpers, MatchNoCaseComparesTheFirstCharactersOrWholeTexts) {
  const struct {
    const char* a;
    const char* b;
    size_t n;
    int result;
  } cases[] = {
      {"jigo", "JIGO", 0, 0},     // whole texts, case apart
      {"jig", "jigo", 0, 1},      // b goes on
      {"jigo", "jig", 0, 1},      // a goes on
      {"", "", 0, 0},
      {"JIGOxyz", "jigo", 4, 0},  // n characters compared
      {"ji", "jigo", 4, 1},       // a ended early, b did not
      {"ji", "ji", 4, 0},         // both ended together
      {"abc", "abd", 2, 0},
      {"abc", "abd", 3, 1},
      {"Zwart", "zwART", 5, 0},
      {"a1", "A2", 0, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SgfMatchNoCase(c.a, c.b, c.n), c.result) << c.a << " / " << c.b << " / " << c.n;
}

TEST(SgfTextHelpers, LineColumnCountsPairsOfLineEndsOnce) {
  SgfInfo info;
  const std::string text = "ab\r\ncd\n\re\n\nf";
  info.buffer.assign(text.begin(), text.end());
  info.buffer.push_back('\0');
  const struct {
    size_t position;
    int line;
    int column;
  } cases[] = {{0, 1, 1}, {1, 1, 2}, {4, 2, 1}, {5, 2, 2}, {8, 3, 1}, {11, 5, 1}};
  for (const auto& c : cases) {
    int line = 0, column = 0;
    SgfLineColumn(info, c.position, &line, &column);
    EXPECT_EQ(line, c.line) << c.position;
    EXPECT_EQ(column, c.column) << c.position;
  }
}

// Checks a text with the given diagnostic numbers switched on; returns what was written.
std::vector<std::string> CheckWith(const std::string& text, std::set<int> switchedOn,
                                   std::vector<std::string>* mainLine = nullptr) {
  std::vector<std::string> lines;
  SgfInfo info;
  info.name = "test.sgf";
  info.switchedOn = std::move(switchedOn);
  // The callback writes into the local list by reference, so it must not be called after this
  // function returns.
  info.diagnostics = [&lines](const std::string& line) { lines.push_back(line); };
  EXPECT_TRUE(SgfLoadText(info, text));
  EXPECT_TRUE(SgfVerify(info));
  if (mainLine) {
    // Follows child links from the root, so sibling variations stay out of the summary. The walk
    // has to come before SgfFree releases the tree.
    for (const SgfNode* n = info.root; n; n = n->child) {
      std::string props;
      // A property becomes its name, an x and its number of values: AB[aa] reads "ABx1".
      for (const SgfProperty& p : n->props) props += p.name + "x" + std::to_string(p.values.size());
      mainLine->push_back(props);
    }
  }
  SgfFree(&info);
  return lines;
}

// The reported column is where the identifier starts. In the first text "(;" takes columns 1 and 2
// and three five-character properties fill 3 to 17, so RU is at 18. A semicolon before AddBlack
// moves it to 19.
TEST(SgfFormatChecks, PropertiesOfAnotherFormatAndLowercaseIdentifiersAreReported) {
  const std::set<int> both = {16, 40};
  const struct {
    const char* text;
    std::vector<std::string> lines;
  } cases[] = {
      {"(;FF[1]GM[1]SZ[9]RU[Japanese])",
       {"Line:1 Col:18 - Warning 40: property <RU> is not defined in FF[1] (parsing done "
        "anyway)\n"}},
      {"(;FF[4]GM[1]SZ[9]M[aa])",
       {"Line:1 Col:18 - Warning 40: property <M> is not defined in FF[4] (converted)\n"}},
      // KI of older files is converted without a word.
      {"(;FF[4]GM[1]SZ[9]KI[3])", {}},
      {"(;FF[4]GM[1]SZ[9];AddBlack[aa])",
       {"Line:1 Col:19 - Error 16: lowercase char not allowed in property identifier\n"}},
      {"(;FF[4]GM[1]SZ[9]\n;B[aa]\n;White[bb])",
       {"Line:3 Col:2 - Error 16: lowercase char not allowed in property identifier\n"}},
      // Before FF[4] long identifiers were common.
      {"(;FF[3]GM[1]SZ[9];AddBlack[aa])", {}},
      {"(;FF[4]GM[1]SZ[9];AB[aa];W[bb])", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckWith(c.text, both), c.lines) << c.text;
}

TEST(SgfFormatChecks, ReportsAreDroppedUnlessSwitchedOnAndChangeNothing) {
  std::vector<std::string> quietLine, loudLine;
  const char* text = "(;FF[4]GM[1]SZ[9];AddBlack[aa];White[bb])";
  EXPECT_TRUE(CheckWith(text, {}, &quietLine).empty());
  // Two reports, one for AddBlack and one for White. Both names are shortened to AB and W whether
  // or not number 16 is switched on.
  EXPECT_EQ(CheckWith(text, {16}, &loudLine).size(), 2u);
  EXPECT_EQ(quietLine, loudLine);
  EXPECT_EQ(loudLine, (std::vector<std::string>{"FFx1GMx1SZx1", "ABx1", "Wx1"}));
  // Fatal diagnostics are written whatever is switched on.
  SgfInfo info;
  std::vector<std::string> lines;
  info.diagnostics = [&lines](const std::string& line) { lines.push_back(line); };
  // SgfReport returns 1 when the line was written and 0 when it was dropped. With kSgfNoPosition
  // the line carries no "Line: Col:" prefix.
  EXPECT_EQ(SgfReport(info, 46, kSgfReportFatal, kSgfNoPosition, "x\n"), 1);
  EXPECT_EQ(SgfReport(info, 40, kSgfReportWarning, kSgfNoPosition, "y\n"), 0);
  info.switchedOn = {30};
  // The critical flag is combined with the error kind and adds "(critical)" to the written line;
  // the number still has to be switched on here.
  EXPECT_EQ(SgfReport(info, 30, kSgfReportError | kSgfReportCritical, kSgfNoPosition, "z\n"), 1);
  EXPECT_EQ(lines, (std::vector<std::string>{"Fatal error 46: x\n", "Error 30 (critical): z\n"}));
}

}  // namespace
