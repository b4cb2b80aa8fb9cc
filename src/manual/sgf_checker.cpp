// Loading and parsing of SGF files, with the syntax repairs of a lenient reader. Parsing
// moves `current` through the file's bytes in place; variations are followed with an
// explicit stack, so a deeply nested file costs memory in proportion, never stack.
#include "manual/sgf_checker.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "manual/sgf_property_table.h"
#include "manual/sgf_checker_internal.h"

namespace {

bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

class SgfParser {
 public:
  // buf_ is a raw pointer into info.buffer, so the buffer must be filled before the parser is
  // built and must not change size while it runs. Overwriting a byte in place, as FindStart does,
  // is fine.
  explicit SgfParser(SgfInfo& info) : info_(info), buf_(info.buffer.data()) {}

  bool Run();

 private:
  // Tells Run where the cursor was left. Regular leaves it on the '(' which still has to be
  // passed; Repaired leaves it on a ';' that ParseTree must read itself.
  enum class Start { None, Regular, Repaired };

  bool AtEnd() const { return info_.current >= info_.end; }
  // No bounds check here: callers test AtEnd first, or rely on SkipText having returned true.
  char Cur() const { return buf_[info_.current]; }
  Start FindStart(bool first);
  bool SkipText();
  bool SkipValues();
  bool SkipToValueEnd();
  bool ParseTree(SgfNode* parent);
  bool ParseNode(SgfNode* node);
  bool ParseProperty(SgfNode* node, int id, size_t position, const std::string& ident);
  bool ParseValue(SgfProperty& property);

  SgfInfo& info_;
  const char* buf_;
};

SgfParser::Start SgfParser::FindStart(bool first) {
  while (!AtEnd()) {
    const size_t cur = info_.current;
    if (info_.end - cur >= 4 && buf_[cur] == '[' && IsLower(buf_[cur + 1]) &&
        IsLower(buf_[cur + 2]) && buf_[cur + 3] == ']') {
      info_.current += 4;  // a point value outside any game tree
      continue;
    }
    if (buf_[cur] == '(') {
      size_t p = cur + 1;
      while (p < info_.end && IsBlank(buf_[p])) ++p;
      if (p < info_.end && buf_[p] == ';') return Start::Regular;
      // "(B[aa];W[bb])": a tree whose ';' is missing, told by its brackets.
      int open = 0, close = 0;
      // The count stops at the next parenthesis of either kind. "(see [1])" has one '[' and is
      // passed over as prose, while "(B[aa];W[bb])" has two of each and is taken. One unclosed '['
      // is tolerated because a parenthesis inside a value ends the count early: "(B[aa]C[hi ("
      // gives open 2, close 1.
      for (size_t q = cur + 1; q < info_.end && buf_[q] != '(' && buf_[q] != ')'; ++q) {
        if (buf_[q] == '[') ++open;
        if (buf_[q] == ']') ++close;
      }
      if (open >= 2 && open >= close && open <= close + 1) {
        // Overwriting the '(' keeps the buffer's length, so every recorded position still matches
        // the file. ParseTree then meets the ';' and makes the first node from it.
        info_.buffer[cur] = ';';
        return Start::Repaired;
      }
      ++info_.current;
      continue;
    }
    ++info_.current;
  }
  // Only the search for the first tree reports a failure; after that, running out of trees is the
  // normal end of the file.
  if (first) SgfFatal(info_, 7, "could not find start mark '(;' - no SGF data found\n");
  return Start::None;
}

// Stops at '(', ')', ';', '[' or at an identifier's first letter; false at the end.
bool SgfParser::SkipText() {
  size_t lowerRun = kSgfNoPosition;
  while (!AtEnd()) {
    char c = Cur();
    if (c == '(' || c == ')' || c == ';' || c == '[') return true;
    if (IsUpper(c)) {
      // Goes back to the start of the lower-case letters directly before the capital, so that in
      // "addBlack[aa]" the property's position is that of the 'a'. A blank or digit in between
      // ends the run, and the words before it are skipped as plain text.
      if (lowerRun != kSgfNoPosition) info_.current = lowerRun;  // part of the identifier
      return true;
    }
    if (IsLower(c)) {
      if (lowerRun == kSgfNoPosition) lowerRun = info_.current;
    } else {
      lowerRun = kSgfNoPosition;
    }
    ++info_.current;
  }
  return false;
}

// From '[' past its ']' (a backslash escapes the next byte); false at the end.
bool SgfParser::SkipToValueEnd() {
  ++info_.current;
  while (!AtEnd()) {
    char c = Cur();
    if (c == '\\') {
      // A backslash as the last byte moves the cursor one past the end, which is why it is set
      // back to info_.end after the loop.
      info_.current += 2;
      continue;
    }
    ++info_.current;
    if (c == ']') return true;
  }
  info_.current = info_.end;
  return false;
}

bool SgfParser::SkipValues() {
  while (!AtEnd() && Cur() != '[') ++info_.current;
  if (AtEnd()) return false;
  while (!AtEnd() && Cur() == '[') {
    if (!SkipToValueEnd()) return false;
    if (!SkipText()) return false;
  }
  return !AtEnd();
}

// Expects the cursor on '[' and leaves it just past the matching ']'. False means that the text
// ended inside the value, which is then not stored, or that the value limit was reached. A value
// dropped for lacking its ':' still returns true, so parsing goes on.
bool SgfParser::ParseValue(SgfProperty& property) {
  const size_t open = info_.current;
  ++info_.current;
  const size_t start = info_.current;
  size_t colon = kSgfNoPosition;
  while (!AtEnd()) {
    char c = Cur();
    if (c == '\\') {
      info_.current += 2;
      continue;
    }
    if (c == ']') break;
    // Only the first unescaped ':' divides a value: "[aa:1:2]" becomes "aa" and "1:2". Backslashes
    // are stepped over but stay in the stored text.
    if (c == ':' && colon == kSgfNoPosition) colon = info_.current;
    ++info_.current;
  }
  if (AtEnd()) {
    info_.current = info_.end;
    return false;  // unexpected end of file
  }
  const size_t close = info_.current;
  ++info_.current;
  // For a property with neither flag the colon is ordinary text and the value stays in one piece.
  const bool composed = property.flags & (kSgfComposed | kSgfMayCompose);
  if (composed && colon != kSgfNoPosition) {
    return SgfNewValue(info_, property, open, buf_ + start, colon - start, buf_ + colon + 1,
                       close - colon - 1);
  }
  if (property.flags & kSgfComposed) return true;  // dropped: a:b required
  return SgfNewValue(info_, property, open, buf_ + start, close - start, nullptr, 0);
}

bool SgfParser::ParseProperty(SgfNode* node, int id, size_t position, const std::string& ident) {
  // The property is made before its values because ParseValue needs its flags. The pointer stays
  // good while the list changes around it, until SgfDeleteProperty.
  SgfProperty* property = SgfNewProperty(node, id, position, ident);
  bool ok = ParseValue(*property);
  while (ok) {
    if (!SkipText()) {
      ok = false;
      break;
    }
    if (Cur() != '[') break;
    if (property->flags & kSgfList) {
      ok = ParseValue(*property);
      continue;
    }
    if (!property->values.empty() && property->values.front().text.empty() &&
        !property->values.front().hasText2) {
      // The dropped value still counts in info.values, which goes up with each value made and is
      // not lowered here.
      property->values.pop_front();  // B[][aa] reads as B[aa]
      ok = ParseValue(*property);
      continue;
    }
    // A property that takes a single value keeps its first one: in "B[aa][bb]" the "[bb]" is
    // skipped.
    if (!SkipValues()) ok = false;
    break;
  }
  // A property left with no values does not stay in the node. The pointer is dead after this call,
  // so nothing below may use it.
  if (property->values.empty()) SgfDeleteProperty(node, property);
  if (info_.overLimit) return false;
  return ok;
}

// Reads properties until a '(', ')' or ';', which is left under the cursor for ParseTree to act
// on. False means the text ended or a limit was hit, and it stops the whole parse.
bool SgfParser::ParseNode(SgfNode* node) {
  if (!SkipText()) return false;
  while (true) {
    char c = Cur();
    if (c == '(' || c == ')' || c == ';') return true;
    if (c == '[') {
      if (!SkipValues()) return false;  // values without an identifier
    } else {
      const size_t position = info_.current;
      std::string ident;
      size_t upper = 0;
      while (!AtEnd() && (IsUpper(Cur()) || IsLower(Cur()))) {
        if (IsUpper(Cur())) {
          ++upper;
          // Only capitals make up the identifier, so the long form "AddBlack" reads as "AB".
          // Storage stops at 100 letters while the count goes on, which keeps memory small for a
          // long run of letters.
          if (ident.size() < 100) ident.push_back(Cur());
        }
        ++info_.current;
      }
      if (AtEnd()) return false;
      if (upper >= 100) {
        if (!SkipValues()) return false;  // identifier too long: dropped with its values
      } else {
        if (!SkipText()) return false;
        // SkipText allows blanks or digits before the bracket, as in "B [aa]". In "B W[aa]" it
        // stops on the 'W' instead, so B is dropped and the next round reads W.
        if (Cur() == '[' && !ident.empty()) {
          if (!ParseProperty(node, SgfLookupProperty(ident), position, ident)) return false;
        }
        // Otherwise an identifier without values: dropped.
      }
    }
    if (!SkipText()) return false;
  }
}

bool SgfParser::ParseTree(SgfNode* parent) {
  // One frame for each open '('. The field current is the node that the next one will hang under;
  // nodeMade and variationSeen decide how a stray '(' or ';' is read.
  struct Frame {
    SgfNode* current;
    bool nodeMade;
    bool variationSeen;
  };
  std::vector<Frame> stack;
  stack.push_back({parent, false, false});
  while (!stack.empty()) {
    // Nodes already made stay in the tree when the text ends with frames still open.
    if (!SkipText()) return false;  // variation nesting incomplete
    Frame& frame = stack.back();
    const char c = Cur();
    // The character is consumed before it is judged, so each branch that needs it read again has
    // to step back by one.
    ++info_.current;
    bool variation = false;
    bool makeNode = false;
    if (c == '(') {
      if (frame.nodeMade) variation = true;  // else an illegal variation start, ignored
    } else if (c == ')') {
      stack.pop_back();
      continue;
    } else if (c == ';') {
      if (frame.variationSeen) {
        // In "(;B[aa](;W[bb]);W[cc])" the last ';' follows a closed variation. A new frame is
        // pushed and reads the same ';' again, making W[cc] a sibling of W[bb] under B[aa].
        --info_.current;  // a node outside a variation: '(' assumed
        variation = true;
      } else {
        makeNode = true;
      }
    } else if (!frame.nodeMade) {
      --info_.current;  // characters after '(': ';' assumed
      makeNode = true;
    }
    if (variation) {
      // The frame of the game tree itself counts towards the limit, so kMaxDepth is the largest
      // number of parentheses open at once.
      if (static_cast<int>(stack.size()) >= SgfInfo::kMaxDepth) {
        info_.overLimit = true;
        return false;
      }
      frame.variationSeen = true;
      // push_back may move the frames and leave the frame reference dangling, so variationSeen is
      // set and the node copied out before the push.
      SgfNode* current = frame.current;
      stack.push_back({current, false, false});
    } else if (makeNode) {
      SgfNode* node = SgfNewNode(info_, frame.current, false);
      if (!node) return false;
      frame.current = node;
      frame.nodeMade = true;
      if (!ParseNode(node)) return false;
    }
  }
  return true;
}

// Reads game trees one after another and stops at the first that ParseTree cannot finish. The
// result is true even then; a passed limit shows only in info_.overLimit.
bool SgfParser::Run() {
  Start start = FindStart(true);
  while (start != Start::None && !AtEnd()) {
    if (start == Start::Regular) ++info_.current;
    if (!ParseTree(nullptr)) break;
    start = FindStart(false);
  }
  return true;
}

}  // namespace

// Only reports: it neither throws nor exits, so the caller must return its own failure.
void SgfFatal(SgfInfo& info, int number, const std::string& text) {
  SgfReport(info, number, kSgfReportFatal, kSgfNoPosition, text);
}

int SgfReport(SgfInfo& info, int number, unsigned kind, size_t position, const std::string& text) {
  const bool fatal = (kind & kSgfReportFatal) != 0;
  if (!fatal && info.switchedOn.count(number) == 0) return 0;
  std::string line;
  // Holds only the position or the kind and number, both short. The message is appended to the
  // string directly, so its length is not bound by this buffer. No line break is added; the text
  // must bring its own.
  char part[64];
  if (position != kSgfNoPosition) {
    int row = 0, column = 0;
    SgfLineColumn(info, position, &row, &column);
    std::snprintf(part, sizeof part, "Line:%d Col:%d - ", row, column);
    line += part;
  }
  const char* name = fatal ? "Fatal error" : (kind & kSgfReportError) ? "Error" : "Warning";
  std::snprintf(part, sizeof part, "%s %d", name, number);
  line += part;
  line += (kind & kSgfReportCritical) ? " (critical): " : ": ";
  line += text;
  if (info.diagnostics)
    info.diagnostics(line);
  else
    std::fputs(line.c_str(), stderr);
  return 1;
}

void SgfLineColumn(const SgfInfo& info, size_t position, int* line, int* column) {
  int row = 1, col = 1;
  // Counting restarts from the beginning of the buffer on each call, so the cost grows with the
  // position. A position past the end is taken as the end.
  const size_t end = std::min(position, info.buffer.size());
  char previous = '\0';
  for (size_t i = 0; i < end; ++i) {
    const char c = info.buffer[i];
    if (c == '\r' || c == '\n') {
      // The second character of a CR LF or LF CR pair is part of the same break.
      const bool pair = (previous == '\r' || previous == '\n') && previous != c;
      if (!pair) {
        ++row;
        col = 1;
      }
      // Clearing previous after a pair lets the next break count anew. In CR LF CR LF the second
      // CR would otherwise pair with the LF before it, and two breaks would count as one.
      previous = pair ? '\0' : c;
    } else {
      ++col;
      previous = c;
    }
  }
  *line = row;
  *column = col;
}

namespace {

bool InClasses(unsigned char c, unsigned classes, const char* set) {
  // strchr also finds the terminating NUL, so a NUL byte is excluded explicitly. With a null set
  // nothing is in the set, and kSgfCharNotInSet then matches every character.
  const bool inSet = set && c != '\0' && std::strchr(set, c) != nullptr;
  return ((classes & kSgfCharBlank) && std::isspace(c)) ||
         ((classes & kSgfCharPunct) && std::ispunct(c)) ||
         ((classes & kSgfCharTopBit) && c >= 0x80) ||
         ((classes & kSgfCharLetter) && std::isalpha(c)) || ((classes & kSgfCharInSet) && inSet) ||
         ((classes & kSgfCharNotInSet) && !inSet);
}

}  // namespace

size_t SgfKillChars(std::string& text, unsigned classes, const char* set) {
  size_t out = 0;
  // Kept characters are moved down over removed ones; out cannot overtake the reading position, so
  // no second string is needed. The unsigned type matters because the ctype functions must not be
  // given negative values.
  for (unsigned char c : text)
    if (!InClasses(c, classes, set)) text[out++] = static_cast<char>(c);
  const size_t removed = text.size() - out;
  text.resize(out);
  return removed;
}

size_t SgfTallyChars(const std::string& text, unsigned classes, const char* set) {
  size_t count = 0;
  // The test for blanks matters with kSgfCharNotInSet: counting what is outside "0123456789" in "1
  // a" gives 1, as the space is left out.
  for (unsigned char c : text)
    if (!std::isspace(c) && InClasses(c, classes & ~kSgfCharBlank, set)) ++count;
  return count;
}

int SgfMatchNoCase(const std::string& a, const std::string& b, size_t n) {
  // With n one larger than a, the loop cannot reach n, so the last line decides and both texts
  // must end together. "ab" against "abc" gives 1 here, but 0 with n = 2.
  if (n == 0) n = a.size() + 1;
  size_t i = 0;
  for (; i < n && i < a.size() && i < b.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return 1;
  if (i == n) return 0;
  return i == a.size() && i == b.size() ? 0 : 1;
}

// Makes a node owned by info.nodes; the links between nodes are plain pointers and stay valid when
// the vector grows. Null is returned only at the node limit, with overLimit set. Without insert,
// the node goes last among its siblings, which keeps variations and game trees in file order.
SgfNode* SgfNewNode(SgfInfo& info, SgfNode* parent, bool insert) {
  if (info.nodes.size() >= SgfInfo::kMaxNodes) {
    info.overLimit = true;
    return nullptr;
  }
  info.nodes.push_back(std::make_unique<SgfNode>());
  SgfNode* node = info.nodes.back().get();
  // ParseTree has already passed the ';', so this is the offset just after it, or of the first
  // character where the ';' was assumed.
  node->position = info.current;
  node->order = info.nodes.size() - 1;
  node->parent = parent;
  if (!parent) {
    if (!info.root) {
      info.root = node;
    } else {
      SgfNode* last = info.root;
      while (last->sibling) last = last->sibling;
      last->sibling = node;
    }
  } else if (insert) {
    // The new node goes between parent and all its children: a parent with X and Y ends up with
    // the node alone, which has X and Y below it. Their sibling links stay as they are, but each
    // parent pointer must be changed.
    node->child = parent->child;
    for (SgfNode* c = parent->child; c; c = c->sibling) c->parent = node;
    parent->child = node;
  } else if (!parent->child) {
    parent->child = node;
  } else {
    SgfNode* last = parent->child;
    while (last->sibling) last = last->sibling;
    last->sibling = node;
  }
  return node;
}

SgfProperty* SgfNewProperty(SgfNode* node, int id, size_t position, const std::string& ident) {
  // The id indexes the table unchecked, so it must be a valid row. Unknown identifiers use row 0
  // and keep the name found in the file.
  const SgfPropertyDef& def = kSgfPropertyTable[id];
  SgfProperty property;
  property.id = id;
  property.priority = def.priority;
  property.flags = def.flags;
  property.name = id ? std::string(def.ident) : ident;
  property.position = position;
  // Skips entries of equal priority too, so a newcomer of priority 2 among 3, 2, 2, 1 lands just
  // before the 1.
  auto at = node->props.begin();
  while (at != node->props.end() && at->priority >= property.priority) ++at;
  return &*node->props.insert(at, std::move(property));
}

// Copies the text without its NUL bytes. A null text2 means a plain value, whereas a non-null one
// of length 0 still sets hasText2, so "[aa:]" remains a composed value with an empty second part.
bool SgfNewValue(SgfInfo& info, SgfProperty& property, size_t position, const char* text,
                 size_t length, const char* text2, size_t length2) {
  if (info.values >= SgfInfo::kMaxValues) {
    info.overLimit = true;
    return false;
  }
  ++info.values;
  SgfValue value;
  value.position = position;
  value.text.reserve(length);
  for (size_t i = 0; i < length; ++i)
    if (text[i] != '\0') value.text.push_back(text[i]);
  if (text2) {
    value.hasText2 = true;
    for (size_t i = 0; i < length2; ++i)
      if (text2[i] != '\0') value.text2.push_back(text2[i]);
  }
  property.values.push_back(std::move(value));
  return true;
}

void SgfDeleteProperty(SgfNode* node, SgfProperty* property) {
  for (auto it = node->props.begin(); it != node->props.end(); ++it) {
    if (&*it == property) {
      node->props.erase(it);
      return;
    }
  }
}

SgfProperty* SgfFindProperty(SgfNode* node, int id) {
  for (SgfProperty& p : node->props)
    if (p.id == id) return &p;
  return nullptr;
}

// Adds to the node's first property with this id, creating it if absent. With clear set, text and
// text2 must not refer to values of that property, as those are destroyed before the copy. Null
// means the value limit was reached.
SgfProperty* SgfAddValue(SgfInfo& info, SgfNode* node, int id, const std::string& text,
                         const std::string* text2, bool clear) {
  SgfProperty* property = SgfFindProperty(node, id);
  if (!property) property = SgfNewProperty(node, id, kSgfNoPosition, std::string());
  if (clear) property->values.clear();
  if (!SgfNewValue(info, *property, kSgfNoPosition, text.data(), text.size(),
                   text2 ? text2->data() : nullptr, text2 ? text2->size() : 0))
    return nullptr;
  return property;
}

int SgfLookupProperty(const std::string& ident) {
  static const std::unordered_map<std::string, int> table = [] {
    std::unordered_map<std::string, int> map;
    // Starts at 1 so that row 0 is not found by name, leaving 0 free to mean unknown. The map is
    // built once, on the first call, and only read afterwards.
    for (int id = 1; id < kSgfPropertyCount; ++id) map.emplace(kSgfPropertyTable[id].ident, id);
    return map;
  }();
  auto it = table.find(ident);
  return it == table.end() ? 0 : it->second;
}

const char* SgfPropertyName(int id) {
  return id > 0 && id < kSgfPropertyCount ? kSgfPropertyTable[id].ident : "";
}

uint16_t SgfPropertyFlags(int id) {
  return id >= 0 && id < kSgfPropertyCount ? kSgfPropertyTable[id].flags : 0;
}

int SgfDecodeCoord(char c) {
  if (c >= 'a' && c <= 'z') return c - 'a' + 1;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 27;
  return 0;
}

char SgfEncodeCoord(int n) {
  if (n >= 1 && n <= 26) return static_cast<char>('a' + n - 1);
  if (n >= 27 && n <= 52) return static_cast<char>('A' + n - 27);
  // Decoding '?' gives 0, so a number out of range does not come back as a valid coordinate.
  return '?';
}

bool SgfLoadText(SgfInfo& info, const std::string& text) {
  if (text.empty()) {
    SgfFatal(info, 4, "could not read source file '" + info.name + "' - empty\n");
    return false;
  }
  // Nodes and the value count of an earlier load are not reset here; new trees would be linked
  // after the old ones.
  info.buffer.assign(text.begin(), text.end());
  info.buffer.push_back('\0');
  info.current = 0;
  // The end leaves out the added NUL, so the parser stops before it.
  info.end = text.size();
  SgfParser(info).Run();
  return true;
}

bool SgfLoad(SgfInfo& info) {
  std::FILE* file = std::fopen(info.name.c_str(), "rb");
  if (!file) {
    SgfFatal(info, 3, "could not open source file '" + info.name + "' - " + std::strerror(errno) + "\n");
    return false;
  }
  std::string text;
  bool ok = std::fseek(file, 0, SEEK_END) == 0;
  long length = ok ? std::ftell(file) : -1;
  // The size is checked before any memory is taken for the text. A file of exactly kMaxFileBytes
  // is accepted; a failed ftell gives -1 and is refused with the empty ones.
  ok = ok && length > 0 && length <= SgfInfo::kMaxFileBytes && std::fseek(file, 0, SEEK_SET) == 0;
  if (ok) {
    text.resize(static_cast<size_t>(length));
    ok = std::fread(&text[0], 1, text.size(), file) == text.size();
  }
  std::fclose(file);
  if (!ok) {
    const char* why = length > SgfInfo::kMaxFileBytes ? "too large" : "empty or unreadable";
    SgfFatal(info, 4, "could not read source file '" + info.name + "' - " + why + "\n");
    return false;
  }
  return SgfLoadText(info, text);
}

void SgfFree(SgfInfo* info) {
  if (!info) return;
  // The vector owns all nodes side by side, so clearing it frees them without recursing through
  // the tree. root would dangle afterwards and has to be reset. The diagnostic sink and the
  // switched-on numbers are kept.
  info->nodes.clear();
  info->root = nullptr;
  info->trees.clear();
  info->buffer.clear();
  info->buffer.shrink_to_fit();
  info->name.clear();
  info->current = info->end = 0;
  info->values = 0;
  info->overLimit = false;
}
