// The check pass over a loaded SGF tree: per game tree its format, game and board size; per
// node repeated properties merged, values checked and corrected, moves and setup stones
// replayed on a Go board (captures included), and nodes that mix setup and moves split.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "manual/sgf_checker.h"
#include "manual/sgf_checker_internal.h"
#include "manual/sgf_property_table.h"
#include "manual/sgf_value_checks.h"

namespace {

// The two colours are bitwise complements, so ~colour is the opponent; 0 is an empty point.
// CaptureTest relies on both.
constexpr uint8_t kBlack = 0x0F;
constexpr uint8_t kWhite = 0xF0;
// Shares the annotations word with the bits that the property table gives annotation properties,
// so it must not overlap them.
constexpr uint16_t kMoveSeen = 0x1000;
constexpr uint16_t kMarkAddStone = 0x0001;
constexpr uint16_t kMarkMark = 0x0002;
constexpr uint16_t kMarkLabel = 0x0004;

// The position along one line of play. The board and gameInfo carry on from node to node, while
// annotations and markup count for a single node and are reset by VerifyTree. It is copied for
// each variation, so it must stay a plain value.
struct SgfBoardStatus {
  uint16_t annotations = 0;
  size_t gameInfo = kSgfNoPosition;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> board;
  std::vector<uint16_t> markup;
  // Set whenever a markup bit is written, so that VerifyTree clears the markup array only after
  // nodes that used it.
  bool markupChanged = false;
};

using PropIt = std::list<SgfProperty>::iterator;
using ValueIt = std::list<SgfValue>::iterator;

// Removes blanks, punctuation and bytes with the top bit set; true when any was removed.
bool KillPointNoise(std::string& text) {
  return SgfKillChars(text, kSgfCharBlank | kSgfCharPunct | kSgfCharTopBit, nullptr) > 0;
}

// Keeps only the characters of `keep`; true when any was removed.
bool KeepOnly(std::string& text, const char* keep) {
  return SgfKillChars(text, kSgfCharNotInSet, keep) > 0;
}

// Walks the tree depth first through VerifyTree. Each node goes through MergeRepeats,
// VerifyProperties and SplitMixedNode in that order: the handlers count on one property per name
// and on checked values, and the split must come after the node's moves and stones have been
// replayed.
class SgfCheckPass {
 public:
  explicit SgfCheckPass(SgfInfo& info) : info_(info) {}
  bool Run();

 private:
  bool IsGo() const { return tree_->gm == 1; }
  bool VerifyTree(SgfNode* node, const SgfBoardStatus* inherited, int depth);
  bool InitTreeInfo(SgfNode* root);
  bool RootNumber(SgfNode* root, int id, bool second, int fallback, int* out);
  void MergeRepeats(SgfNode* node);
  void VerifyProperties(SgfNode* node, SgfBoardStatus& st);
  void VerifyValues(SgfProperty& p);
  void ReportFormatFaults(const SgfProperty& p);
  bool CheckValue(SgfProperty& p, ValueIt v);
  bool RunHandler(SgfNode* node, PropIt p, SgfBoardStatus& st);
  bool SplitMixedNode(SgfNode* node);
  bool SplitNode(SgfNode* node, uint16_t mask, int id, bool moveMatching);
  bool ExpandPointList(SgfProperty& p, SgfValue& v);
  int VerifyPoint(std::string& text, bool passAllowed) const;
  void CaptureTest(SgfBoardStatus& st, uint8_t colour, int x, int y);
  // Turns the node's property `from` into `to` with one empty value.
  void ConvertProperty(SgfNode* node, int from, int to);
  int PointIndex(const SgfBoardStatus& st, const std::string& text) const;

  SgfInfo& info_;
  // Points at the last element of info_.trees and is taken again by InitTreeInfo after each push,
  // because growing the container may move its elements.
  SgfTreeInfo* tree_ = nullptr;
  // Visit stamps for CaptureTest: a point is visited when its entry equals the current
  // markCounter_, so the array needs no clearing between searches.
  std::vector<uint32_t> marks_;
  uint32_t markCounter_ = 0;
  std::vector<int> searchStack_;
};

// Cleans a point in place. Returns 0 when it is unusable, 1 when it was fine, -1 when it was
// corrected and -101 for an empty pass outside FF[4]. Callers here test only for 0. Games other
// than Go pass unchanged.
int SgfCheckPass::VerifyPoint(std::string& text, bool passAllowed) const {
  if (!IsGo()) return 1;
  int result = KillPointNoise(text) ? -1 : 1;
  if (text.empty()) {
    if (!passAllowed) return 0;
    return tree_->ff == 4 ? result : -101;
  }
  if (text.size() != 2) {
    // The min keeps a one-letter text from being padded with a null character; it is rejected
    // further down. A longer one is cut, so "dda" becomes "dd".
    text.resize(std::min<size_t>(text.size(), 2));
    result = -1;
  }
  // On boards up to 19x19, "tt" lies outside the board and means a pass, which is stored as the
  // empty text. On a larger board it can be a real point, column 20 and row 20, so it must not be
  // cleared there.
  if (passAllowed && text == "tt" && tree_->width <= 19 && tree_->height <= 19) {
    text.clear();
    return result;
  }
  if (text.size() < 2) return 0;
  int x = SgfDecodeCoord(text[0]), y = SgfDecodeCoord(text[1]);
  if (!x || !y || x > tree_->width || y > tree_->height) return 0;
  return result;
}

// Reads a positive number from a root property into out. A missing property gives the fallback and
// true. An unusable number or one below 1 deletes the whole property and returns false, with out
// at the fallback, so the caller must not expect to find the property afterwards.
bool SgfCheckPass::RootNumber(SgfNode* root, int id, bool second, int fallback, int* out) {
  *out = fallback;
  SgfProperty* p = SgfFindProperty(root, id);
  if (!p || p->values.empty()) return true;
  SgfValue& v = p->values.front();
  std::string& text = second ? v.text2 : v.text;
  if (SgfVerifyNumber(text) == 0) {
    SgfDeleteProperty(root, p);
    return false;
  }
  // SgfVerifyNumber has already reduced the text to a number within 32 bits, so the value fits the
  // int it is cast to.
  long n = std::strtol(text.c_str(), nullptr, 10);
  if (n < 1) {
    SgfDeleteProperty(root, p);
    return false;
  }
  *out = static_cast<int>(n);
  return true;
}

// Adds the record of a new game tree and fills in its format, game and board size. False means a
// format above FF[4], which ends the check of the whole file. VerifyTree needs the size before it
// can allocate the board.
bool SgfCheckPass::InitTreeInfo(SgfNode* root) {
  SgfTreeInfo tree;
  tree.number = static_cast<int>(info_.trees.size()) + 1;
  info_.trees.push_back(tree);
  tree_ = &info_.trees.back();
  RootNumber(root, kSgfFF, false, 1, &tree_->ff);
  if (tree_->ff > 4) {
    SgfFatal(info_, 46, "unknown file format (only able to handle files up to FF[4])\n");
    return false;
  }
  RootNumber(root, kSgfGM, false, 1, &tree_->gm);
  if (tree_->gm != 1) return true;  // no board: points pass unchecked
  int width = 19, height = 19;
  if (SgfFindProperty(root, kSgfSZ)) {
    if (RootNumber(root, kSgfSZ, false, 19, &width)) {
      SgfProperty* sz = SgfFindProperty(root, kSgfSZ);
      SgfValue& v = sz->values.front();
      if (v.hasText2) {
        if (!RootNumber(root, kSgfSZ, true, 19, &height)) {
          // The failed height has deleted SZ altogether, so the width must return to the default
          // with it: SZ[9:0] gives a 19x19 board, not 9x19.
          width = 19;
        } else if (width == height) {
          v.hasText2 = false;  // square board in rectangular form
          v.text2.clear();
        }
      } else {
        height = width;
      }
      // Coordinates are single letters in two cases, which gives at most 52 columns or rows. The
      // stored text is cut along with the numbers, so SZ[60:55] ends up as SZ[52].
      if (width > 52 || height > 52) {
        sz = SgfFindProperty(root, kSgfSZ);
        SgfValue& big = sz->values.front();
        if (width > 52) {
          width = 52;
          big.text = "52";
        }
        if (height > 52) {
          height = 52;
          if (big.hasText2) big.text2 = "52";
        }
        if (width == height) {
          big.hasText2 = false;
          big.text2.clear();
        }
      }
    } else {
      height = 19;
    }
  }
  tree_->width = width;
  tree_->height = height;
  return true;
}

// Leaves one property per name in the node. List properties gather the values of the later ones,
// other mergeable ones join their first texts, so "a" and "b" become "a", a blank line and "b".
// Without the merge flag the first one wins and later ones are dropped.
void SgfCheckPass::MergeRepeats(SgfNode* node) {
  for (PropIt p = node->props.begin(); p != node->props.end(); ++p) {
    for (PropIt q = std::next(p); q != node->props.end();) {
      if (q->name != p->name) {
        ++q;
        continue;
      }
      if (p->flags & kSgfMerge) {
        if (p->flags & kSgfList) {
          // Splicing moves the list nodes without copying the values and leaves q empty for the
          // erase below.
          p->values.splice(p->values.end(), q->values);
        } else if (!p->values.empty() && !q->values.empty()) {
          p->values.front().text += "\n\n" + q->values.front().text;
        }
      }
      q = node->props.erase(q);
    }
  }
}

// Turns a checked rectangle into single points at the end of the property's list. Returns false
// when both corners are the same point, in which case v has become a plain point to keep. True
// tells the caller to drop v. Both texts must already be two valid letters.
bool SgfCheckPass::ExpandPointList(SgfProperty& p, SgfValue& v) {
  int x1 = SgfDecodeCoord(v.text[0]), y1 = SgfDecodeCoord(v.text[1]);
  int x2 = SgfDecodeCoord(v.text2[0]), y2 = SgfDecodeCoord(v.text2[1]);
  if (x1 == x2 && y1 == y2) {
    v.hasText2 = false;
    v.text2.clear();
    return false;
  }
  // Any two opposite corners are accepted. "cb:ac" is columns 3 to 1 and rows 2 to 3, is reordered
  // to "ab:cc", and yields six points.
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  v.text = {SgfEncodeCoord(x1), SgfEncodeCoord(y1)};
  v.text2 = {SgfEncodeCoord(x2), SgfEncodeCoord(y2)};
  for (int x = x1; x <= x2; ++x) {
    for (int y = y1; y <= y2; ++y) {
      const char point[2] = {SgfEncodeCoord(x), SgfEncodeCoord(y)};
      if (!SgfNewValue(info_, p, v.position, point, 2, nullptr, 0)) return true;
    }
  }
  return true;
}

// Checks and corrects one value by the rule of its property; false makes VerifyValues erase it. It
// may append to p.values, which is fine while the caller iterates, since std::list iterators
// survive insertion.
bool SgfCheckPass::CheckValue(SgfProperty& p, ValueIt v) {
  const SgfPropertyDef& def = kSgfPropertyTable[p.id];
  switch (def.check) {
    case SgfCheck::PointOrPass:
      return VerifyPoint(v->text, true) != 0;
    case SgfCheck::PointList: {
      if (VerifyPoint(v->text, false) == 0) return false;
      if (!v->hasText2) return true;
      if (VerifyPoint(v->text2, false) == 0) return false;
      if (!IsGo()) return true;
      // The single points go to the end of the list and are checked in turn.
      return !ExpandPointList(p, *v);
    }
    case SgfCheck::Number:
      return SgfVerifyNumber(v->text) != 0;
    case SgfCheck::Colour: {
      // Only the first matching letter counts: "black" is reduced to "b" and stored as "B".
      KeepOnly(v->text, "BbWw");
      if (v->text.empty()) return false;
      v->text.resize(1);
      v->text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(v->text[0])));
      return true;
    }
    case SgfCheck::Double:
      // Anything without a 1 or 2 counts as 1, so "3" becomes "1" and the value is never rejected.
      KeepOnly(v->text, "12");
      if (v->text.empty()) v->text = "1";
      v->text.resize(1);
      return true;
    case SgfCheck::None:
      v->text.clear();
      return true;
    case SgfCheck::Real:
      return SgfVerifyReal(v->text, false) != 0;
    case SgfCheck::Label: {
      if (VerifyPoint(v->text, false) == 0) return false;
      return SgfVerifyText(v->text2, p.flags) != 0;
    }
    case SgfCheck::PointPair: {
      if (VerifyPoint(v->text, false) == 0 || VerifyPoint(v->text2, false) == 0) return false;
      // A pair whose two ends are the same point is dropped.
      return v->text != v->text2;
    }
    case SgfCheck::Text:
      return !(SgfVerifyText(v->text, p.flags) == 0 && (p.flags & kSgfDeleteEmpty));
    case SgfCheck::GameInfoText:
      if (SgfVerifyText(v->text, p.flags) == 0 && (p.flags & kSgfDeleteEmpty)) return false;
      SgfVerifyGameInfoText(p.id, v->text);  // an uncorrectable text stays as it was
      return true;
    case SgfCheck::Figure: {
      const uint16_t nameFlags = kSgfSimpleText | kSgfMayCompose;
      if (v->hasText2) {
        SgfVerifyText(v->text2, nameFlags);
        if (SgfVerifyNumber(v->text) == 0) v->text = "0";
        return true;
      }
      // A lone text is taken as the figure's name and moves to the second part behind flag 0:
      // "Title" becomes "0:Title".
      if (v->text.empty() || SgfVerifyText(v->text, nameFlags) == 0) return true;
      v->text2 = v->text;
      v->hasText2 = true;
      v->text = "0";
      return true;
    }
  }
  return true;
}

void SgfCheckPass::VerifyValues(SgfProperty& p) {
  for (ValueIt v = p.values.begin(); v != p.values.end();) {
    bool keep;
    // An empty value skips CheckValue unless its property asks for the check; the flags alone then
    // decide whether it stays.
    if (v->text.empty() && !v->hasText2 && !(p.flags & kSgfCheckEmpty)) {
      keep = (p.flags & kSgfEmptyOk) && !(p.flags & kSgfDeleteEmpty);
    } else {
      keep = CheckValue(p, v);
    }
    // end() is read afresh on each round, so points appended by ExpandPointList are visited too.
    v = keep ? std::next(v) : p.values.erase(v);
  }
}

// Removes the group at (x, y) if it has no liberty. Here colour is the side that captures, so an
// empty point or a stone of that colour is left alone, as are coordinates off the board. That lets
// the caller pass the neighbours of a move without checking edges.
void SgfCheckPass::CaptureTest(SgfBoardStatus& st, uint8_t colour, int x, int y) {
  const int w = st.width, h = tree_->height;
  if (x < 0 || y < 0 || x >= w || y >= h) return;
  uint8_t here = st.board[y * w + x];
  if (here == 0 || here == colour) return;
  if (marks_.empty()) marks_.assign(52 * 52, 0);
  // When the counter wraps to 0, old stamps could match new ones, so the array is wiped and
  // counting restarts at 1. 0 is reserved for points not visited.
  if (++markCounter_ == 0) {
    std::fill(marks_.begin(), marks_.end(), 0);
    markCounter_ = 1;
  }
  const uint32_t mark = markCounter_;
  searchStack_.clear();
  searchStack_.push_back(y * w + x);
  marks_[y * w + x] = mark;
  std::vector<int> group;
  while (!searchStack_.empty()) {
    int at = searchStack_.back();
    searchStack_.pop_back();
    group.push_back(at);
    const int ax = at % w, ay = at / w;
    const int nx[4] = {ax - 1, ax, ax + 1, ax}, ny[4] = {ay, ay - 1, ay, ay + 1};
    for (int i = 0; i < 4; ++i) {
      if (nx[i] < 0 || ny[i] < 0 || nx[i] >= w || ny[i] >= h) continue;
      int n = ny[i] * w + nx[i];
      if (st.board[n] == 0) return;  // a liberty: nothing is taken
      if (st.board[n] == colour || marks_[n] == mark) continue;
      marks_[n] = mark;
      searchStack_.push_back(n);
    }
  }
  // Reached only when the flood fill met no empty neighbour. Stones are removed at the end because
  // clearing them during the search would create false liberties.
  for (int at : group) st.board[at] = 0;
}

// Applies a property's effect on the position and on the rest of the node. False tells
// VerifyProperties to erase the property. The values are already checked and the list is not
// empty, so front() is valid on entry.
bool SgfCheckPass::RunHandler(SgfNode* node, PropIt p, SgfBoardStatus& st) {
  const SgfPropertyDef& def = kSgfPropertyTable[p->id];
  switch (def.handler) {
    case SgfHandler::Move: {
      if (!IsGo()) return true;
      if (st.annotations & kMoveSeen) {
        // A second move in one node goes into a new child, checked next.
        if (!SplitNode(node, 0, p->id, true)) return true;
        return true;
      }
      st.annotations |= kMoveSeen;
      const std::string& text = p->values.front().text;
      if (text.size() != 2) return true;  // a pass
      int x = SgfDecodeCoord(text[0]) - 1, y = SgfDecodeCoord(text[1]) - 1;
      if (x < 0 || y < 0 || x >= st.width || y >= tree_->height) return true;
      const uint8_t colour = static_cast<uint8_t>(def.data);
      st.board[y * st.width + x] = colour;
      // The four neighbouring groups are tested before the stone's own group. A move that fills
      // its own last liberty while capturing gains liberties from the removed stones; testing
      // itself first would take it off wrongly.
      CaptureTest(st, colour, x - 1, y);
      CaptureTest(st, colour, x + 1, y);
      CaptureTest(st, colour, x, y - 1);
      CaptureTest(st, colour, x, y + 1);
      // With the opponent as the capturing side, the same test removes the group just played into
      // if it still has no liberty.
      CaptureTest(st, static_cast<uint8_t>(~colour), x, y);
      return true;
    }
    case SgfHandler::AddStones: {
      if (!IsGo()) return true;
      const uint8_t colour = static_cast<uint8_t>(def.data);
      for (ValueIt v = p->values.begin(); v != p->values.end();) {
        int x = v->text.size() == 2 ? SgfDecodeCoord(v->text[0]) - 1 : -1;
        int y = v->text.size() == 2 ? SgfDecodeCoord(v->text[1]) - 1 : -1;
        if (x < 0 || y < 0 || x >= st.width || y >= tree_->height) {
          v = p->values.erase(v);
          continue;
        }
        const int at = y * st.width + x;
        // The mark is shared by the stone-adding properties of the node, so the first one to name
        // a point wins. It is set before the no-effect test below, so even a point dropped there
        // blocks a later one.
        if (st.markup[at] & kMarkAddStone) {
          v = p->values.erase(v);  // position not unique in this node
          continue;
        }
        st.markup[at] |= kMarkAddStone;
        st.markupChanged = true;
        if (st.board[at] == colour) {
          v = p->values.erase(v);  // no effect
          continue;
        }
        st.board[at] = colour;
        ++v;
      }
      return true;
    }
    case SgfHandler::Root:
      return node->parent == nullptr;
    case SgfHandler::GameInfo: {
      // One line of play may have game info in one node only. Nodes are told apart by file
      // position, and a node made by SplitNode copies its parent's, so the two count as one.
      // Sibling variations work on their own copies and may each have game info.
      if (st.gameInfo != kSgfNoPosition && st.gameInfo != node->position) return false;
      st.gameInfo = node->position;
      if (p->id == kSgfKI) {
        if (!SgfFindProperty(node, kSgfKM)) {
          long k = std::strtol(p->values.front().text.c_str(), nullptr, 10);
          char text[32];
          // KI is halved into KM: 13 becomes "6.5" and 12 becomes "6". An existing KM takes
          // precedence, and KI is dropped either way.
          std::snprintf(text, sizeof text, (k % 2) ? "%ld.5" : "%ld", k / 2);
          SgfAddValue(info_, node, kSgfKM, text, nullptr, false);
        }
        return false;
      }
      return true;
    }
    case SgfHandler::LLabels: {
      if (!IsGo()) return true;
      char letter = 'a';
      for (const SgfValue& v : p->values) {
        const int at = PointIndex(st, v.text);
        // Skipped points use up no letter: L[dd][dd][qq] gives "a" to dd and "b" to qq.
        if (at < 0 || (st.markup[at] & kMarkLabel)) continue;
        st.markup[at] |= kMarkLabel;
        st.markupChanged = true;
        const std::string label(1, letter++);
        SgfAddValue(info_, node, kSgfLB, v.text, &label, false);
      }
      return false;  // L becomes LB
    }
    case SgfHandler::MMarks: {
      if (!IsGo()) return true;
      for (const SgfValue& v : p->values) {
        const int at = PointIndex(st, v.text);
        if (at < 0 || (st.markup[at] & kMarkMark)) continue;
        st.markup[at] |= kMarkMark;
        st.markupChanged = true;
        // The choice depends on the board as it stands when this property is reached: a triangle
        // on a stone, MA on an empty point.
        SgfAddValue(info_, node, st.board[at] ? kSgfTR : kSgfMA, v.text, nullptr, false);
      }
      return false;  // M becomes TR or MA
    }
    case SgfHandler::Markup: {
      if (!IsGo()) return true;
      // The low five bits of the table data name the markup class. Properties that share a bit
      // exclude each other on a point, while different classes may share the point.
      const uint16_t mark = def.data & 0x001F;
      for (ValueIt v = p->values.begin(); v != p->values.end();) {
        if (v->text.empty()) {
          ++v;
          continue;
        }
        const int at = PointIndex(st, v->text);
        if (at < 0 || (st.markup[at] & mark)) {
          v = p->values.erase(v);  // one mark of a class per point and node
          continue;
        }
        st.markup[at] |= mark;
        st.markupChanged = true;
        ++v;
      }
      return true;
    }
    case SgfHandler::Annotation: {
      const uint16_t d = def.data;
      // TE and BM in one node are merged into a single property: the one met first is rewritten,
      // BM to DO or TE to IT, and the second is dropped.
      if (p->id == kSgfTE && (st.annotations & 0x0800)) {
        ConvertProperty(node, kSgfBM, kSgfDO);
        return false;
      }
      if (p->id == kSgfBM && (st.annotations & 0x0400)) {
        ConvertProperty(node, kSgfTE, kSgfIT);
        return false;
      }
      // A property whose bits overlap those of an earlier annotation is dropped, so the first one
      // in the node wins.
      if (st.annotations & d) return false;
      // Annotations with these bits judge a move, so they are dropped unless a move was handled
      // earlier in the same node.
      if ((d & (0x0200 | 0x2000)) && !(st.annotations & kMoveSeen)) return false;
      st.annotations |= d;
      return true;
    }
    case SgfHandler::View: {
      // An empty first value stands for the whole property, so the values after it are discarded.
      if (p->values.front().text.empty() && !p->values.front().hasText2) {
        p->values.erase(std::next(p->values.begin()), p->values.end());
        return true;
      }
      for (ValueIt v = p->values.begin(); v != p->values.end();)
        v = (v->text.empty() && !v->hasText2) ? p->values.erase(v) : std::next(v);
      if (IsGo() && tree_->ff < 4 && p->values.size() == 2 && !p->values.front().hasText2 &&
          !p->values.back().hasText2) {
        // An FF[3] rectangle given as two corners.
        SgfValue& first = p->values.front();
        first.text2 = p->values.back().text;
        first.hasText2 = true;
        p->values.pop_back();
        if (!ExpandPointList(*p, first)) return false;
        // The first value still holds the rectangle, whose points now follow it singly. In FF[3],
        // VW[aa][cc] becomes the nine points from aa to cc.
        p->values.pop_front();
      }
      return true;
    }
    case SgfHandler::None:
      return true;
  }
  return true;
}

// The property is rewritten inside its list node, so the iterators VerifyProperties holds stay
// valid. Nothing happens when the node has no such property.
void SgfCheckPass::ConvertProperty(SgfNode* node, int from, int to) {
  SgfProperty* property = SgfFindProperty(node, from);
  if (!property) return;
  const SgfPropertyDef& def = kSgfPropertyTable[to];
  property->id = to;
  property->name = def.ident;
  property->priority = def.priority;
  property->flags = def.flags;
  property->values.clear();
  SgfNewValue(info_, *property, kSgfNoPosition, "", 0, nullptr, 0);
}

// Gives the row-major index into board and markup, or -1 for a pass or a point off the board. On a
// 19-wide board "dd" is column 3 and row 3 from zero, so 3 * 19 + 3 = 60.
int SgfCheckPass::PointIndex(const SgfBoardStatus& st, const std::string& text) const {
  if (text.size() != 2) return -1;
  const int x = SgfDecodeCoord(text[0]) - 1, y = SgfDecodeCoord(text[1]) - 1;
  if (x < 0 || y < 0 || x >= st.width || y >= st.height) return -1;
  return y * st.width + x;
}

// Properties of another file format and FF[4]'s upper-case identifiers are reported only;
// the property stays as it is.
void SgfCheckPass::ReportFormatFaults(const SgfProperty& p) {
  const SgfPropertyDef& def = kSgfPropertyTable[p.id];
  const int ff = tree_->ff;
  // Bit ff - 1 of formats stands for FF[ff]: FF[3] tests 1 << 2. Format numbers outside 1 to 4
  // count as defined, which also keeps the shift in range.
  const bool defined = ff < 1 || ff > 4 || (def.formats & (1u << (ff - 1))) != 0;
  if (!defined && p.id != kSgfKI) {
    char text[160];
    std::snprintf(text, sizeof text, "property <%s> is not defined in FF[%d] (%s)\n",
                  p.name.c_str(), ff, (def.data & 0x8000) ? "converted" : "parsing done anyway");
    SgfReport(info_, 40, kSgfReportWarning, p.position, text);
  }
  if (ff == 4 && p.position < info_.end) {
    // Looks at the identifier as it was written in the file buffer, and reports it once however
    // many lower-case letters it has.
    for (size_t i = p.position; i < info_.end && i < info_.buffer.size() &&
                              std::isalpha(static_cast<unsigned char>(info_.buffer[i])); ++i) {
      if (std::islower(static_cast<unsigned char>(info_.buffer[i]))) {
        SgfReport(info_, 16, kSgfReportError, p.position,
                  "lowercase char not allowed in property identifier\n");
        break;
      }
    }
  }
}

void SgfCheckPass::VerifyProperties(SgfNode* node, SgfBoardStatus& st) {
  for (PropIt p = node->props.begin(); p != node->props.end();) {
    // Taken before any handler runs: p may be erased, or spliced into a child, after which its
    // successor would belong to the other list.
    PropIt next = std::next(p);
    ReportFormatFaults(*p);
    VerifyValues(*p);
    if (p->values.empty()) {
      node->props.erase(p);
    } else if (kSgfPropertyTable[p->id].handler != SgfHandler::None) {
      // A split moves p into a new child; then it is that node's to keep.
      const bool keep = RunHandler(node, p, st);
      bool inNode = false;
      for (PropIt q = node->props.begin(); q != node->props.end() && !inNode; ++q) inNode = q == p;
      if (inNode && (!keep || p->values.empty())) node->props.erase(p);
    }
    p = next;
  }
}

// Adds a child and moves properties into it. A property matches when it has a flag of mask or the
// given id. With moveMatching the matching ones move, otherwise the rest do. For a second move,
// mask 0 and the move's id take out just that property. False means no node could be made and
// nothing moved.
bool SgfCheckPass::SplitNode(SgfNode* node, uint16_t mask, int id, bool moveMatching) {
  SgfNode* added = SgfNewNode(info_, node, true);
  if (!added) return false;
  added->position = node->position;
  for (PropIt p = node->props.begin(); p != node->props.end();) {
    PropIt next = std::next(p);
    const bool matches = (p->flags & mask) || p->id == id;
    if (matches == moveMatching) added->props.splice(added->props.end(), node->props, p);
    p = next;
  }
  return true;
}

bool SgfCheckPass::SplitMixedNode(SgfNode* node) {
  bool setup = false, move = false;
  int setupCount = 0;
  PropIt lastSetup = node->props.end();
  for (PropIt p = node->props.begin(); p != node->props.end(); ++p) {
    if (p->flags & kSgfSetup) {
      setup = true;
      ++setupCount;
      lastSetup = p;
    }
    if (p->flags & kSgfMove) move = true;
  }
  if (!setup || !move) return false;
  // A player to move as the only setup next to a move is not worth a node of its own, so it is
  // removed instead of splitting.
  if (setupCount == 1 && lastSetup->id == kSgfPL) {
    node->props.erase(lastSetup);
    return false;
  }
  // Setup, root and game info properties and N stay; the rest follow the move into the child. A
  // node with AB, N and B keeps AB and N, and its child gets B.
  return SplitNode(node, kSgfSetup | kSgfRoot | kSgfGameInfo, kSgfN, false);
}

// Checks node and its siblings, each with the line of play below it. At the top level inherited is
// null and each sibling is a game tree of its own; deeper down each sibling starts from a copy of
// the position before the branch. False stops the whole pass.
bool SgfCheckPass::VerifyTree(SgfNode* node, const SgfBoardStatus* inherited, int depth) {
  if (depth > SgfInfo::kMaxDepth) {
    info_.overLimit = true;
    return false;
  }
  for (SgfNode* start = node; start; start = start->sibling) {
    SgfBoardStatus st;
    if (inherited) {
      st = *inherited;
    } else {
      if (!InitTreeInfo(start)) return false;
      st.width = tree_->width;
      st.height = tree_->height;
      st.board.assign(static_cast<size_t>(tree_->width) * tree_->height, 0);
      st.markup.assign(st.board.size(), 0);
    }
    // Forces the first node to clear markup copied from the node before the branch, where those
    // marks belong.
    st.markupChanged = true;
    for (SgfNode* line = start; line;) {
      st.annotations = 0;
      if (st.markupChanged) std::fill(st.markup.begin(), st.markup.end(), 0);
      st.markupChanged = false;
      // The start node is exempt because the outer loop already walks its siblings; without that
      // test the call would recurse on the same node. The recursion covers the rest of this line,
      // hence the break.
      if (line->sibling && line != start) {
        // Each variation starts from a copy of the position before it.
        if (!VerifyTree(line, &st, depth + 1)) return false;
        break;
      }
      MergeRepeats(line);
      VerifyProperties(line, st);
      if (info_.overLimit) return false;
      // The new child's properties were handled as part of this node, so it is stepped over.
      // Visiting it would play its move a second time.
      if (SplitMixedNode(line)) line = line->child;  // already checked with this node
      if (info_.overLimit) return false;
      line = line->child;
    }
  }
  return true;
}

bool SgfCheckPass::Run() {
  if (info_.overLimit) return false;
  if (!info_.root) return true;
  return VerifyTree(info_.root, nullptr, 0);
}

}  // namespace

// Reduces text to an optional sign and digits within 32 bits. Returns 0 when no number is left, 1
// when the text was fine and -1 when it was changed. "12a3" becomes "123", "5-3" becomes "5", and
// "+-5" is rejected because no digit follows the first sign.
int SgfVerifyNumber(std::string& text) {
  bool removed = KeepOnly(text, "+-0123456789");
  if (text.empty()) return 0;
  size_t i = 0;
  bool negative = false;
  if (text[0] == '+' || text[0] == '-') {
    negative = text[0] == '-';
    ++i;
  }
  size_t digitsStart = i;
  long long value = 0;
  bool overflow = false;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    value = value * 10 + (text[i] - '0');
    // Capping at 2147483648 on each digit keeps a long digit string from overflowing the
    // accumulator. The cap is the magnitude of the smallest 32-bit value, so "-2147483648" passes
    // unchanged, while "99999999999" becomes "2147483647".
    if (value > 2147483648LL) {
      overflow = true;
      value = 2147483648LL;
    }
    ++i;
  }
  if (i == digitsStart) return 0;  // nothing of a number
  int result = removed ? -1 : 1;
  if (i < text.size()) {
    text.resize(i);
    result = -1;
  }
  if (negative) value = -value;
  if (overflow || value > 2147483647LL || value < -2147483648LL) {
    value = value > 0 ? 2147483647LL : -2147483648LL;
    text = std::to_string(value);
    result = -1;
  }
  return result;
}

// False means an FF above 4 or an exceeded limit; corrections made up to that point remain in
// info. A file without a root passes as true.
bool SgfVerify(SgfInfo& info) { return SgfCheckPass(info).Run(); }
