/*
 * Checks the SGF loader and the check pass that corrects a loaded tree in place. Load parses a
 * text, optionally runs SgfVerify on the result and gathers the diagnostics; Props and MainLine
 * then turn the tree back into short strings to compare. The parser tests stop before the check
 * pass, so they show syntax repairs alone. The later tests run both steps and look at sizes,
 * points, split nodes and the replayed board.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "manual/sgf_checker.h"

namespace {

// A node's properties as "ID[v][a:b]" in list order.
std::string Props(const SgfNode* node) {
  std::string out;
  for (const SgfProperty& p : node->props) {
    out += p.name;
    for (const SgfValue& v : p.values) out += "[" + v.text + (v.hasText2 ? ":" + v.text2 : "") + "]";
  }
  return out;
}

// The main line of the first tree, node by node.
std::vector<std::string> MainLine(const SgfInfo& info) {
  std::vector<std::string> out;
  // Following child alone takes the first variation at each fork; other variations and further
  // trees hang on sibling and do not appear.
  for (const SgfNode* n = info.root; n; n = n->child) out.push_back(Props(n));
  return out;
}

// Kept on the heap by Load, because the diagnostics callback holds a pointer to this object and
// would dangle if the object were moved.
struct Loaded {
  SgfInfo info;
  bool loaded = false;
  bool verified = false;
  std::vector<std::string> diagnostics;
};

std::unique_ptr<Loaded> Load(const std::string& text, bool verify) {
  auto l = std::make_unique<Loaded>();
  l->info.name = "test.sgf";
  Loaded* raw = l.get();
  l->info.diagnostics = [raw](const std::string& line) { raw->diagnostics.push_back(line); };
  l->loaded = SgfLoadText(l->info, text);
  // verified stays false both when loading failed and when no check was asked for, so it means
  // something only after Load with verify set.
  if (l->loaded && verify) l->verified = SgfVerify(l->info);
  return l;
}

struct ParseCase {
  const char* text;
  std::vector<std::string> mainLine;
};

// Syntax repairs of the parser (no check pass).
TEST(SgfParser, RepairsSyntaxFaults) {
  // Lower-case letters drop out of identifiers, so AddBlack becomes AB. A move keeps its first
  // non-empty value, which is why B[][aa] gives aa. LB[aa] lacks the part after a colon and goes,
  // leaving an empty node, and the escaping backslash stays in the comment text.
  const ParseCase cases[] = {
      {"(;GM[1]SZ[19]AB[dd][pp];W[dp];B[qd])", {"GM[1]SZ[19]AB[dd][pp]", "W[dp]", "B[qd]"}},
      {"(B[aa];W[bb])", {"B[aa]", "W[bb]"}},  // missing ';' repaired
      {"(;B[aa]", {"B[aa]"}},                 // missing ')'
      {"(;AddBlack[aa]ABC[x])", {"AB[aa]ABC[x]"}},
      {"(;B[aa][bb])", {"B[aa]"}},
      {"(;B[][aa])", {"B[aa]"}},
      {"(;C[a\\]b])", {"C[a\\]b]"}},
      {"(;LB[aa])", {""}},
      {"junk [aa] (;B[aa]) (;W[bb])", {"B[aa]"}},
      {"(;B[aa];W[bb](;B[cc])(;B[dd]))", {"B[aa]", "W[bb]", "B[cc]"}},
      {"(;B[aa](;W[bb])x;W[cc])", {"B[aa]", "W[bb]"}},
  };
  for (const ParseCase& c : cases) {
    auto l = Load(c.text, false);
    ASSERT_TRUE(l->loaded) << c.text;
    EXPECT_EQ(MainLine(l->info), c.mainLine) << c.text;
  }
}

TEST(SgfParser, NulInsideValueIsDropped) {
  // The length 9 is given because a plain C string would end at the NUL and lose the rest.
  auto l = Load(std::string("(;C[a\0b])", 9), false);
  EXPECT_EQ(MainLine(l->info), std::vector<std::string>{"C[ab]"});
}

TEST(SgfParser, LongIdentifiersAndSecondTrees) {
  auto l = Load("(;" + std::string(100, 'A') + "[x]" + std::string(99, 'Q') + "[y]B[aa])(;W[bb])",
                false);
  ASSERT_NE(l->info.root, nullptr);
  // The 100-letter identifier is dropped with its value while the 99-letter one stays. B comes
  // first although it was written last: known properties precede unknown ones.
  EXPECT_EQ(Props(l->info.root), "B[aa]" + std::string(99, 'Q') + "[y]");
  ASSERT_NE(l->info.root->sibling, nullptr);
  EXPECT_EQ(Props(l->info.root->sibling), "W[bb]");
}

TEST(SgfParser, NoStartMarkWritesOneFatalLine) {
  auto l = Load("no game here", false);
  // Loading succeeds even though there is no tree, so a caller has to look at root as well as at
  // the return value.
  EXPECT_TRUE(l->loaded);
  EXPECT_EQ(l->info.root, nullptr);
  ASSERT_EQ(l->diagnostics.size(), 1u);
  EXPECT_EQ(l->diagnostics[0],
            "Fatal error 7: could not find start mark '(;' - no SGF data found\n");
}

// Deep nesting is bounded without recursion: the check fails, nothing overflows.
TEST(SgfParser, DeepNestingFailsTheCheck) {
  std::string deep = "(;B[aa]";
  for (int i = 0; i < 200000; ++i) deep += "(;W[bb]";
  auto l = Load(deep, true);
  EXPECT_TRUE(l->loaded);
  EXPECT_FALSE(l->verified);
  auto ok = Load("(;B[aa](;W[bb](;B[cc])))", true);
  EXPECT_TRUE(ok->verified);
}

struct CheckCase {
  std::string text;
  std::vector<std::string> mainLine;
};

// The check pass: sizes, points, merges, splits and setup stones.
TEST(SgfCheckPass, CorrectsTheTreeInPlace) {
  // The default board is 19 wide, so tt, the 20th point, becomes a pass there but stays a point on
  // size 21, and sizes above 52 are cut to 52. Setup and move in one node are split with the setup
  // first. KI[11] turns into half its value, KM[5.5], unless a KM is already present.
  const CheckCase cases[] = {
      {"(;SZ[19:19];B[aa])", {"SZ[19]", "B[aa]"}},
      {"(;SZ[13:9];B[ai])", {"SZ[13:9]", "B[ai]"}},
      {"(;SZ[13:9];B[aj])", {"SZ[13:9]", ""}},  // row 10 of 9
      {"(;SZ[60];B[zz])", {"SZ[52]", "B[zz]"}},
      {"(;SZ[0];B[ss])", {"", "B[ss]"}},
      {"(;SZ[x];B[ss])", {"", "B[ss]"}},
      {"(;FF[0];B[aa])", {"", "B[aa]"}},
      {"(;B[tt])", {"B[]"}},
      {"(;SZ[21];B[tt])", {"SZ[21]", "B[tt]"}},
      {"(;FF[3];B[])", {"FF[3]", "B[]"}},
      {"(;B[aaa])", {"B[aa]"}},
      {"(;B[zz])", {""}},
      {"(;GM[2];B[zz])", {"GM[2]", "B[zz]"}},
      {"(;B[aa]AB[bb])", {"AB[bb]", "B[aa]"}},
      {"(;PL[B]B[aa])", {"B[aa]"}},
      {"(;B[aa]W[bb])", {"B[aa]", "W[bb]"}},
      {"(;C[a]C[b]AB[aa]AB[bb])", {"AB[aa][bb]C[a\n\nb]"}},
      {"(;B[aa]B[bb])", {"B[aa]"}},
      {"(;AB[aa:cc])", {"AB[aa][ab][ac][ba][bb][bc][ca][cb][cc]"}},
      {"(;AB[cc:aa])", {"AB[aa][ab][ac][ba][bb][bc][ca][cb][cc]"}},
      {"(;AB[aa:aa])", {"AB[aa]"}},
      {"(;AB[aa]AW[aa])", {"AB[aa]"}},
      {"(;AE[aa])", {""}},
      {"(;KI[11])", {"KM[5.5]"}},
      {"(;KI[10]KM[6])", {"KM[6]"}},
      {"(;B[aa];SZ[9]W[bb])", {"B[aa]", "W[bb]"}},
  };
  for (const CheckCase& c : cases) {
    auto l = Load(c.text, true);
    // Corrections do not fail the check: it passes for these cases although most trees were
    // changed.
    ASSERT_TRUE(l->verified) << c.text;
    EXPECT_EQ(MainLine(l->info), c.mainLine) << c.text;
  }
}

TEST(SgfCheckPass, FileFormatAboveFourIsFatal) {
  auto l = Load("(;FF[5];B[aa])", true);
  EXPECT_FALSE(l->verified);
  ASSERT_EQ(l->diagnostics.size(), 1u);
  // rfind with position 0 tests for the prefix alone and leaves the rest of the message open.
  EXPECT_EQ(l->diagnostics[0].rfind("Fatal error 46: ", 0), 0u);
}

// Captures: a stone taken earlier frees its point for a setup stone; variations each
// start from their own copy of the board.
TEST(SgfCheckPass, BoardReplaysCapturesAndVariationsSeparately) {
  // White's corner stone on aa has the neighbours ba and ab; black holds the first, and B[ab]
  // takes the last liberty.
  auto l = Load("(;AW[aa]AB[ba];B[ab];AB[aa])", true);
  ASSERT_TRUE(l->verified);
  EXPECT_EQ(MainLine(l->info), (std::vector<std::string>{"AW[aa]AB[ba]", "B[ab]", "AB[aa]"}));

  // If the first variation's stone on bb reached the second, the same AB[bb] there would change
  // nothing and be dropped.
  auto v = Load("(;B[aa](;AB[bb])(;AB[bb]))", true);
  ASSERT_TRUE(v->verified);
  const SgfNode* first = v->info.root->child;
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->sibling, nullptr);
  EXPECT_EQ(Props(first), "AB[bb]");
  EXPECT_EQ(Props(first->sibling), "AB[bb]");

  // A suicide removes the own stone, so a setup stone there has an effect.
  auto again = Load("(;AW[ab][ba];B[aa];AB[aa])", true);
  EXPECT_EQ(MainLine(again->info).back(), "AB[aa]");
}

TEST(SgfCheckPass, NumbersAreClampedAndCut) {
  struct Case {
    std::string in;
    int result;
    std::string out;
  } cases[] = {{"19", 1, "19"},   {" 19", -1, "19"},      {"19x", -1, "19"},
               {"-", 0, ""},      {"", 0, ""},            {"12a3", -1, "123"},
               {"99999999999", -1, "2147483647"}, {"+7", 1, "+7"}};
  // The text is corrected in place: 1 means it was fine, -1 that it was changed, 0 that it holds
  // no number, in which case the text is not compared. Stray characters are removed rather than
  // ending the number, so "12a3" gives 123, and too large a value becomes 2147483647.
  for (Case c : cases) {
    std::string text = c.in;
    EXPECT_EQ(SgfVerifyNumber(text), c.result) << c.in;
    if (c.result) {
      EXPECT_EQ(text, c.out) << c.in;
    }
  }
}

}  // namespace
