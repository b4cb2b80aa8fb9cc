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

namespace {

constexpr uint8_t kBlack = 0x0F;
constexpr uint8_t kWhite = 0xF0;
constexpr uint16_t kMoveSeen = 0x1000;
constexpr uint16_t kMarkAddStone = 0x0001;

struct SgfBoardStatus {
  uint16_t annotations = 0;
  size_t gameInfo = kSgfNoPosition;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> board;
  std::vector<uint16_t> markup;
  bool markupChanged = false;
};

using PropIt = std::list<SgfProperty>::iterator;
using ValueIt = std::list<SgfValue>::iterator;

bool IsBlank(unsigned char c) { return std::isspace(c) != 0; }

// Removes blanks, punctuation and bytes with the top bit set; true when any was removed.
bool KillPointNoise(std::string& text) {
  size_t out = 0;
  for (unsigned char c : text)
    if (!(IsBlank(c) || std::ispunct(c) || c >= 0x80)) text[out++] = static_cast<char>(c);
  bool removed = out != text.size();
  text.resize(out);
  return removed;
}

// Keeps only the characters of `keep`; true when any was removed.
bool KeepOnly(std::string& text, const char* keep) {
  size_t out = 0;
  for (char c : text)
    if (c != '\0' && std::strchr(keep, c)) text[out++] = c;
  bool removed = out != text.size();
  text.resize(out);
  return removed;
}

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
  bool CheckValue(SgfProperty& p, ValueIt v);
  bool RunHandler(SgfNode* node, PropIt p, SgfBoardStatus& st);
  bool SplitMixedNode(SgfNode* node);
  bool SplitNode(SgfNode* node, uint16_t mask, int id, bool moveMatching);
  bool ExpandPointList(SgfProperty& p, SgfValue& v);
  int VerifyPoint(std::string& text, bool passAllowed) const;
  void CaptureTest(SgfBoardStatus& st, uint8_t colour, int x, int y);

  SgfInfo& info_;
  SgfTreeInfo* tree_ = nullptr;
  std::vector<uint32_t> marks_;
  uint32_t markCounter_ = 0;
  std::vector<int> searchStack_;
};

int SgfCheckPass::VerifyPoint(std::string& text, bool passAllowed) const {
  if (!IsGo()) return 1;
  int result = KillPointNoise(text) ? -1 : 1;
  if (text.empty()) {
    if (!passAllowed) return 0;
    return tree_->ff == 4 ? result : -101;
  }
  if (text.size() != 2) {
    text.resize(std::min<size_t>(text.size(), 2));
    result = -1;
  }
  if (passAllowed && text == "tt" && tree_->width <= 19 && tree_->height <= 19) {
    text.clear();
    return result;
  }
  if (text.size() < 2) return 0;
  int x = SgfDecodeCoord(text[0]), y = SgfDecodeCoord(text[1]);
  if (!x || !y || x > tree_->width || y > tree_->height) return 0;
  return result;
}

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
  long n = std::strtol(text.c_str(), nullptr, 10);
  if (n < 1) {
    SgfDeleteProperty(root, p);
    return false;
  }
  *out = static_cast<int>(n);
  return true;
}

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
          width = 19;
        } else if (width == height) {
          v.hasText2 = false;  // square board in rectangular form
          v.text2.clear();
        }
      } else {
        height = width;
      }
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

void SgfCheckPass::MergeRepeats(SgfNode* node) {
  for (PropIt p = node->props.begin(); p != node->props.end(); ++p) {
    for (PropIt q = std::next(p); q != node->props.end();) {
      if (q->name != p->name) {
        ++q;
        continue;
      }
      if (p->flags & kSgfMerge) {
        if (p->flags & kSgfList) {
          p->values.splice(p->values.end(), q->values);
        } else if (!p->values.empty() && !q->values.empty()) {
          p->values.front().text += "\n\n" + q->values.front().text;
        }
      }
      q = node->props.erase(q);
    }
  }
}

bool SgfCheckPass::ExpandPointList(SgfProperty& p, SgfValue& v) {
  int x1 = SgfDecodeCoord(v.text[0]), y1 = SgfDecodeCoord(v.text[1]);
  int x2 = SgfDecodeCoord(v.text2[0]), y2 = SgfDecodeCoord(v.text2[1]);
  if (x1 == x2 && y1 == y2) {
    v.hasText2 = false;
    v.text2.clear();
    return false;
  }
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
      KeepOnly(v->text, "BbWw");
      if (v->text.empty()) return false;
      v->text.resize(1);
      v->text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(v->text[0])));
      return true;
    }
    case SgfCheck::Double:
      KeepOnly(v->text, "12");
      if (v->text.empty()) v->text = "1";
      v->text.resize(1);
      return true;
    case SgfCheck::None:
      v->text.clear();
      return true;
    case SgfCheck::Real: {
      std::string digits = v->text;
      KeepOnly(digits, "0123456789");
      return !digits.empty();
    }
    case SgfCheck::Label: {
      if (VerifyPoint(v->text, false) == 0) return false;
      std::string label = v->text2;
      while (!label.empty() && IsBlank(static_cast<unsigned char>(label.back()))) label.pop_back();
      return !label.empty();
    }
    case SgfCheck::PointPair: {
      if (VerifyPoint(v->text, false) == 0 || VerifyPoint(v->text2, false) == 0) return false;
      return v->text != v->text2;
    }
    case SgfCheck::Text:
    case SgfCheck::GameInfoText: {
      std::string& text = v->text;
      while (!text.empty() && IsBlank(static_cast<unsigned char>(text.back()))) text.pop_back();
      return !(text.empty() && (p.flags & kSgfDeleteEmpty));
    }
    case SgfCheck::Figure:
      return true;
  }
  return true;
}

void SgfCheckPass::VerifyValues(SgfProperty& p) {
  for (ValueIt v = p.values.begin(); v != p.values.end();) {
    bool keep;
    if (v->text.empty() && !v->hasText2 && !(p.flags & kSgfCheckEmpty)) {
      keep = (p.flags & kSgfEmptyOk) && !(p.flags & kSgfDeleteEmpty);
    } else {
      keep = CheckValue(p, v);
    }
    v = keep ? std::next(v) : p.values.erase(v);
  }
}

void SgfCheckPass::CaptureTest(SgfBoardStatus& st, uint8_t colour, int x, int y) {
  const int w = st.width, h = tree_->height;
  if (x < 0 || y < 0 || x >= w || y >= h) return;
  uint8_t here = st.board[y * w + x];
  if (here == 0 || here == colour) return;
  if (marks_.empty()) marks_.assign(52 * 52, 0);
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
  for (int at : group) st.board[at] = 0;
}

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
      CaptureTest(st, colour, x - 1, y);
      CaptureTest(st, colour, x + 1, y);
      CaptureTest(st, colour, x, y - 1);
      CaptureTest(st, colour, x, y + 1);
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
      if (st.gameInfo != kSgfNoPosition && st.gameInfo != node->position) return false;
      st.gameInfo = node->position;
      if (p->id == kSgfKI) {
        if (!SgfFindProperty(node, kSgfKM)) {
          long k = std::strtol(p->values.front().text.c_str(), nullptr, 10);
          char text[32];
          std::snprintf(text, sizeof text, (k % 2) ? "%ld.5" : "%ld", k / 2);
          SgfAddValue(info_, node, kSgfKM, text, nullptr, false);
        }
        return false;
      }
      return true;
    }
    default:
      return true;
  }
}

void SgfCheckPass::VerifyProperties(SgfNode* node, SgfBoardStatus& st) {
  for (PropIt p = node->props.begin(); p != node->props.end();) {
    PropIt next = std::next(p);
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
  if (setupCount == 1 && lastSetup->id == kSgfPL) {
    node->props.erase(lastSetup);
    return false;
  }
  return SplitNode(node, kSgfSetup | kSgfRoot | kSgfGameInfo, kSgfN, false);
}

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
    st.markupChanged = true;
    for (SgfNode* line = start; line;) {
      st.annotations = 0;
      if (st.markupChanged) std::fill(st.markup.begin(), st.markup.end(), 0);
      st.markupChanged = false;
      if (line->sibling && line != start) {
        // Each variation starts from a copy of the position before it.
        if (!VerifyTree(line, &st, depth + 1)) return false;
        break;
      }
      MergeRepeats(line);
      VerifyProperties(line, st);
      if (info_.overLimit) return false;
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

bool SgfVerify(SgfInfo& info) { return SgfCheckPass(info).Run(); }
