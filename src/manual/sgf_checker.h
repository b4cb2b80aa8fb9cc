// The SGF checker: loads a Smart Game Format file (FF[1] to FF[4]) into a tree of nodes,
// properties and values, repairing syntax faults on the way, then checks the tree in one
// pass (moves and setup stones replayed on a Go board, values checked and corrected,
// repeated properties merged, mixed nodes split). Its only product is the corrected tree.
//
// A caller may rely on this:
// - Every input is bounded: the file size (kMaxFileBytes), the nodes and values made
//   (kMaxNodes, kMaxValues) and the nesting of variations (kMaxDepth). A file beyond a bound
//   fails the load or the check; nothing recurses on the file's nesting.
// - Only fatal diagnostics and those whose numbers are switched on are written, to the
//   diagnostic sink (standard error by default); never to standard output.
// - One SgfInfo is one file; several may be checked on several threads (no shared state).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

// Property flags of the property table.
enum SgfFlag : uint16_t {
  kSgfList = 0x0001,        // L: several values
  kSgfEmptyOk = 0x0002,     // E: an empty value is allowed
  kSgfComposed = 0x0004,    // C: every value is a:b
  kSgfMayCompose = 0x0008,  // c: a value may be a:b
  kSgfSimpleText = 0x0010,  // S
  kSgfDeleteEmpty = 0x0020, // D
  kSgfCheckEmpty = 0x0040,  // X: empty values go to the value check too
  kSgfMerge = 0x0080,       // M
  kSgfMove = 0x0100,        // V
  kSgfSetup = 0x0200,       // U
  kSgfRoot = 0x0400,        // R
  kSgfGameInfo = 0x0800,    // G
};

// Property ids the reader depends on: rows of the property table.
enum SgfPropertyId : int {
  kSgfUnknown = 0,
  kSgfB = 1,
  kSgfW = 2,
  kSgfAB = 3,
  kSgfAW = 4,
  kSgfAE = 5,
  kSgfN = 6,
  kSgfFF = 12,
  kSgfGM = 13,
  kSgfSZ = 14,
  kSgfKI = 28,
  kSgfKM = 27,
  kSgfLB = 43,
  kSgfTB = 50,
  kSgfTW = 51,
  kSgfPL = 55,
  kSgfMA = 47,
  kSgfTR = 48,
  kSgfTE = 61,
  kSgfBM = 62,
  kSgfDO = 63,
  kSgfIT = 64,
  kSgfPropertyCount = 86,
};

constexpr size_t kSgfNoPosition = static_cast<size_t>(-1);

struct SgfValue {
  size_t position = kSgfNoPosition;  // offset of the value's '['; none for an added value
  std::string text;                  // the whole value, or the part before ':'
  bool hasText2 = false;
  std::string text2;                 // the part after ':' of a composed value
};

struct SgfProperty {
  int id = 0;
  uint8_t priority = 0;
  uint16_t flags = 0;
  std::string name;
  size_t position = kSgfNoPosition;
  // Set at creation; the checker never reads it (the reader's mark).
  uint8_t active = 1;
  std::list<SgfValue> values;
};

struct SgfNode {
  SgfNode* parent = nullptr;
  SgfNode* child = nullptr;    // first child: the next node of the main line
  SgfNode* sibling = nullptr;  // next variation, or next game tree at root level
  std::list<SgfProperty> props;  // highest priority first; equal priorities in added order
  size_t position = 0;
  size_t order = 0;  // creation order
};

struct SgfTreeInfo {
  int number = 0;
  int ff = 0;
  int gm = 0;
  int width = 0;
  int height = 0;
};

struct SgfInfo {
  static constexpr int64_t kMaxFileBytes = 8LL * 1024 * 1024;
  static constexpr size_t kMaxNodes = 200000;
  static constexpr size_t kMaxValues = 300000;
  static constexpr int kMaxDepth = 1000;

  std::string name;  // the file's path in UTF-8
  std::vector<std::unique_ptr<SgfNode>> nodes;  // every node, in creation order
  SgfNode* root = nullptr;                      // root of the first game tree
  std::vector<SgfTreeInfo> trees;
  std::vector<char> buffer;  // the file's bytes and a NUL
  size_t current = 0;
  size_t end = 0;
  size_t values = 0;       // values made so far
  bool overLimit = false;  // a bound was passed: the load or check fails
  // Written diagnostics; standard error when empty.
  std::function<void(const std::string& line)> diagnostics;
  // Numbers of non-fatal diagnostics that are written; the others are dropped.
  std::set<int> switchedOn;
};

// Kinds of a diagnostic.
enum SgfReportKind : unsigned {
  kSgfReportFatal = 0x01,
  kSgfReportError = 0x02,
  kSgfReportWarning = 0x04,
  kSgfReportCritical = 0x08,
};

// Writes one diagnostic ("Line:%d Col:%d - " when it has a text position, then "Warning %d",
// "Error %d" or "Fatal error %d", then " (critical): " or ": ", then the text). A non-fatal
// one is written only when its number is switched on. 1 if written, 0 if dropped.
int SgfReport(SgfInfo& info, int number, unsigned kind, size_t position, const std::string& text);
// Line and column (both from 1) of a text position of the buffer; CR LF and LF CR count as
// one line break.
void SgfLineColumn(const SgfInfo& info, size_t position, int* line, int* column);

// Character classes of SgfKillChars and SgfTallyChars.
enum SgfCharClass : unsigned {
  kSgfCharBlank = 0x01,     // white space
  kSgfCharPunct = 0x02,     // punctuation
  kSgfCharTopBit = 0x04,    // a byte with the top bit set
  kSgfCharLetter = 0x08,    // a letter
  kSgfCharInSet = 0x10,     // one of the set's characters
  kSgfCharNotInSet = 0x20,  // none of the set's characters
};
// Removes in place every character in one of the classes; answers how many were removed.
size_t SgfKillChars(std::string& text, unsigned classes, const char* set);
// Counts the characters in one of the classes; blanks are never counted.
size_t SgfTallyChars(const std::string& text, unsigned classes, const char* set);
// 0 when the first n characters of a and b are equal apart from letter case (n = 0: the
// length of a plus one, so the whole texts), comparing up to the end of either text: 0 when n
// characters were compared or both texts ended together, 1 otherwise.
int SgfMatchNoCase(const std::string& a, const std::string& b, size_t n);

// Reads and parses the file named by info.name. False when the file cannot be opened, is
// empty, too large or cannot be read whole; true otherwise (also with no game tree).
bool SgfLoad(SgfInfo& info);
// Checks every game tree in place. False on a fatal fault (FF above 4, a bound passed).
bool SgfVerify(SgfInfo& info);
// Releases everything the record holds; a second call releases nothing twice.
void SgfFree(SgfInfo* info);

// Parses text already in memory (the fuzz target and the tests use it); as SgfLoad after
// the read.
bool SgfLoadText(SgfInfo& info, const std::string& text);

// Table row of an identifier (exact, case included); 0 for an unknown one.
int SgfLookupProperty(const std::string& ident);
const char* SgfPropertyName(int id);
uint16_t SgfPropertyFlags(int id);

// 'a'..'z' -> 1..26, 'A'..'Z' -> 27..52, anything else 0; and back.
int SgfDecodeCoord(char c);
char SgfEncodeCoord(int n);

// Helpers of the check pass, open for the tests.
SgfProperty* SgfFindProperty(SgfNode* node, int id);
SgfProperty* SgfAddValue(SgfInfo& info, SgfNode* node, int id, const std::string& text,
                         const std::string* text2, bool clear);
// Text checkers: 1 valid, -1 corrected, 0 invalid, -101 an FF[3] empty pass.
int SgfVerifyNumber(std::string& text);
