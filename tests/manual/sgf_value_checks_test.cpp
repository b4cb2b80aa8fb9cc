/*
 * Checks how property values are validated and repaired, first one text at a time and then through
 * a whole loaded tree. CheckTable runs a check over rows of input, expected text and result code,
 * and the text is changed in place. The last test loads and verifies small records and prints the
 * root's properties back, which shows conversions, dropped duplicates and the resulting order
 * together.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "manual/sgf_checker.h"
#include "manual/sgf_value_checks.h"

namespace {

struct TextCase {
  const char* in;
  const char* out;  // the text afterwards (unchanged for an invalid one when the check keeps it)
  // 1 means valid as written, 2 a number merely tidied ("6.50" to "6.5"), -1 a value that had to
  // be corrected ("5,5" to "5.5"), and 0 one that could not be.
  int result;
};

void CheckTable(const char* what, const std::function<int(std::string&)>& check,
                std::initializer_list<TextCase> cases) {
  for (const TextCase& c : cases) {
    std::string text = c.in;
    const int result = check(text);
    EXPECT_EQ(result, c.result) << what << " " << c.in;
    // For a 0 result the row's out text is a placeholder and is not compared; checkAs verifies
    // instead that the input stayed as it was.
    if (result != 0) {
      EXPECT_EQ(text, c.out) << what << " " << c.in;
    }
  }
}

TEST(SgfValueChecks, GameInfoTexts) {
  // Binds a property number into a one-argument check that fits CheckTable. The number must belong
  // to the property named in the label, as 27 does to KM.
  auto checkAs = [](int id) {
    return [id](std::string& t) {
      const std::string before = t;
      int r = SgfVerifyGameInfoText(id, t);
      if (r == 0) {
        EXPECT_EQ(t, before);  // an uncorrectable text stays
      }
      return r;
    };
  };
  CheckTable("KM", checkAs(27),
             {{"6.50", "6.5", 2}, {"5,5", "5.5", -1}, {"none", "0", -1}, {"5 1/2", "5.5", -1},
              {"6.5", "6.5", 1}, {"+7", "7", 2}, {".5", "0.5", -1}});
  CheckTable("RE", checkAs(26),
             {{"W+Resign", "W+Resign", 1}, {"B+Resignation", "B+R", -1}, {"jigo", "0", -1},
              {"Jigo", "0", -1}, {"draw", "Draw", -1}, {"void", "Void", -1},
              {"W+2 1/2", "W+2.5", -1}, {"zwart+3", "B+3", -1}, {"Black wins by resign", "B+R", -1},
              {"?", "?", 1}, {"B+3.50", "B+3.5", 2}, {"x", "", 0}, {"w+t", "W+T", -1},
              {"White loses", "B+", -1}});
  // A named month can be placed, so "31 Dec 1999" is reordered, whereas the purely numeric "12 3
  // 2000" is refused.
  CheckTable("DT", checkAs(25),
             {{"1999-12-31,01-02", "1999-12-31,01-02", 1}, {"31 Dec 1999", "1999-12-31", -1},
              {"Dec 1999", "1999-12", -1}, {"99", "1999", -1}, {"12 3 2000", "", 0},
              {"2000-01", "2000-01", 1}});
  CheckTable("TM", checkAs(30),
             {{"1h", "3600", -1}, {"90", "90", 1}, {"1:30:00", "", 0}, {"30 min", "1800", -1},
              {"1.50", "1.5", 2}});
}

// Trailing blanks go and an escaped line end joins the two lines. Simple text turns a line end
// into a space, a composed value keeps the escape before its colon, and a lone backslash at the
// end is dropped.
TEST(SgfValueChecks, TextsKeepEscapesTheCheckNeeds) {
  struct Case {
    const char* in;
    uint16_t flags;
    const char* out;
  } cases[] = {
      {"a\\]b  ", 0, "a\\]b"},        {"a\\\nb", 0, "ab"},
      {"a\r\nb\n\nc", 0, "a\nb\n\nc"}, {"a\r\nb", kSgfSimpleText, "a b"},
      {"a\\:b", 0, "a:b"},             {"a\\:b", kSgfComposed, "a\\:b"},
      {"x\\", 0, "x"},                 {"a\\qb\tc", 0, "aqb c"},
  };
  for (const Case& c : cases) {
    std::string text = c.in;
    SgfVerifyText(text, c.flags);
    EXPECT_EQ(text, c.out) << c.in;
  }
}

// The property handlers, seen through the checked tree.
TEST(SgfValueChecks, HandlersConvertAndDeduplicate) {
  struct Case {
    const char* in;
    const char* root;
  } cases[] = {
      {"(;B[aa]L[aa][bb])", "B[aa]LB[aa:a][bb:b]"},
      {"(;B[aa]M[aa][bb])", "B[aa]TR[aa]MA[bb]"},
      {"(;MA[aa]TR[aa]LB[aa:x])", "MA[aa]LB[aa:x]"},
      {"(;GB[]GW[1])", "GB[1]"},
      {"(;B[aa]BM[1]TE[1])", "B[aa]DO[]"},
      {"(;B[aa]TE[1]BM[1])", "B[aa]IT[]"},
      {"(;TE[1])", ""},
      {"(;FF[3]VW[aa][bb])", "FF[3]VW[aa][ab][ba][bb]"},
      {"(;FF[3]VW[aa][aa])", "FF[3]"},
      {"(;VW[][aa])", "VW[]"},
      {"(;DD[])", "DD[]"},
      {"(;FG[Title])", "FG[0:Title]"},
      {"(;FG[])", "FG[]"},
      {"(;LB[aa:])", ""},
      {"(;AR[aa:aa])", ""},
      {"(;PL[black]B[aa])", "B[aa]"},
      {"(;PL[white])", "PL[W]"},
      {"(;RE[B+Resignation]DT[31 Dec 1999])", "DT[1999-12-31]RE[B+R]"},
  };
  for (const Case& c : cases) {
    SgfInfo info;
    info.diagnostics = [](const std::string&) {};
    ASSERT_TRUE(SgfLoadText(info, c.in));
    ASSERT_TRUE(SgfVerify(info)) << c.in;
    std::string out;
    // Printing in list order makes the order part of the expectation: RE before DT in the input
    // comes out as DT before RE.
    for (const SgfProperty& p : info.root->props) {
      out += p.name;
      for (const SgfValue& v : p.values) out += "[" + v.text + (v.hasText2 ? ":" + v.text2 : "") + "]";
    }
    EXPECT_EQ(out, c.root) << c.in;
  }
}

}  // namespace
