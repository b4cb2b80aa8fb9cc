/*
 * Builds the engine's options, checks text assigned to them and lists them in UCI form. Values are
 * held as text, and AsInt turns them into numbers on request. A change goes through Lookup and
 * then Assign, which stores the accepted text and calls the option's handler; the handlers pass
 * the change on to logging, evaluation weights, threads or TT. InitEngineOptions has to fill the
 * table first, because a name looked up before that is entered as a mere button.
 */
#include "engine/engine_option.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "engine/engine_services.h"
#include "engine/engine_thread.h"

EngineOptionTable EngineOptions;

namespace {

void OnLoggerChange(const EngineOption& o) { EngineLogSwitch(o.AsInt() != 0); }
void OnEvalWeightsChange(const EngineOption&) { InitEvalWeights(); }
void OnThreadsChange(const EngineOption&) { Threads.ReadOptions(); }
void OnHashSizeChange(const EngineOption& o) { TT.Resize(o.AsInt()); }
void OnClearHash(const EngineOption&) { TT.Clear(); }

// A whole decimal number, optionally signed, that fits an int.
bool ParseDecimal(const std::string& text, long* out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  // strtol skips leading blanks and stops at the first foreign character, so the checks below
  // refuse " 5", "5x" and a lone "-". The INT_MIN and INT_MAX tests matter where long is wider
  // than int, ERANGE where the number does not even fit a long.
  const long value = std::strtol(text.c_str(), &end, 10);
  if (*end != '\0' || errno == ERANGE || value < INT_MIN || value > INT_MAX ||
      std::isspace(static_cast<unsigned char>(text[0])))
    return false;
  *out = value;
  return true;
}

}  // namespace

EngineOption EngineOption::Spin(int value, int min, int max, Handler handler, unsigned index) {
  EngineOption o;
  o.defaultValue = o.currentValue = std::to_string(value);
  o.type = "spin";
  o.min = min;
  o.max = max;
  o.handler = handler;
  o.index = index;
  return o;
}

EngineOption EngineOption::Check(bool value, Handler handler, unsigned index) {
  EngineOption o;
  o.defaultValue = o.currentValue = value ? "true" : "false";
  o.type = "check";
  o.handler = handler;
  o.index = index;
  return o;
}

EngineOption EngineOption::String(const std::string& value, Handler handler, unsigned index) {
  EngineOption o;
  o.defaultValue = o.currentValue = value;
  o.type = "string";
  o.handler = handler;
  o.index = index;
  return o;
}

// A button holds no value: both texts stay empty and only the handler counts.
EngineOption EngineOption::Button(Handler handler, unsigned index) {
  EngineOption o;
  o.type = "button";
  o.handler = handler;
  o.index = index;
  return o;
}

int EngineOption::AsInt() const {
  if (type != "spin") return currentValue == "true" ? 1 : 0;
  // atoi's reading, kept within int.
  const long value = std::strtol(currentValue.c_str(), nullptr, 10);
  return static_cast<int>(std::max<long>(INT_MIN, std::min<long>(INT_MAX, value)));
}

// The text is stored before the handler runs, because handlers read the new value through AsInt.
// The handler also runs when the text equals the old one, and for a button whatever the text,
// which is then dropped.
EngineOption& EngineOption::Assign(const std::string& value) {
  if (type != "button" && value.empty()) return *this;
  if (type == "check" && value != "true" && value != "false") return *this;
  if (type == "spin") {
    long number = 0;
    if (!ParseDecimal(value, &number) || number < min || number > max) return *this;
  }
  if (type != "button") currentValue = value;
  if (handler) handler(*this);
  return *this;
}

// With both characters lowered, neither of "hash" and "Hash" is less than the other, so the map
// treats them as one key. The casts are needed because tolower is undefined for most negative
// values.
bool CaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
  });
}

EngineOption& EngineOptionTable::Lookup(const std::string& name) {
  auto it = options_.find(name);
  // The size before insertion becomes the index: after InitEngineOptions has used 0 to 31, the
  // first unknown name gets 32 and prints last.
  if (it == options_.end())
    it = options_.emplace(name, EngineOption::Button(nullptr, static_cast<unsigned>(options_.size()))).first;
  return it->second;
}

// The counter hands out indices in the order of these calls, so moving a line changes the printed
// list. Insert runs no handler, so filling the table does not by itself apply any default.
void InitEngineOptions(EngineOptionTable& table) {
  unsigned i = 0;
  auto add = [&](const char* name, const EngineOption& o) { table.Insert(name, o); };
  add("Write Debug Log", EngineOption::Check(false, OnLoggerChange, i++));
  add("Write Search Log", EngineOption::Check(false, nullptr, i++));
  add("Search Log Filename", EngineOption::String("SearchLog.txt", nullptr, i++));
  add("Book File", EngineOption::String("book.bin", nullptr, i++));
  add("Best Book Move", EngineOption::Check(false, nullptr, i++));
  add("Contempt Factor", EngineOption::Spin(0, -50, 50, nullptr, i++));
  for (const char* name : {"Mobility (Midgame)", "Mobility (Endgame)", "Pawn Structure (Midgame)",
                           "Pawn Structure (Endgame)", "Passed Pawns (Midgame)",
                           "Passed Pawns (Endgame)", "Space", "Aggressiveness", "Cowardice"})
    add(name, EngineOption::Spin(100, 0, 200, OnEvalWeightsChange, i++));
  add("Min Split Depth", EngineOption::Spin(0, 0, 12, OnThreadsChange, i++));
  add("Max Threads per Split Point", EngineOption::Spin(5, 4, 8, OnThreadsChange, i++));
  add("Threads", EngineOption::Spin(1, 1, 64, OnThreadsChange, i++));
  add("Idle Threads Sleep", EngineOption::Check(false, nullptr, i++));
  add("Hash", EngineOption::Spin(32, 1, 8192, OnHashSizeChange, i++));
  add("Clear Hash", EngineOption::Button(OnClearHash, i++));
  add("Ponder", EngineOption::Check(true, nullptr, i++));
  add("OwnBook", EngineOption::Check(false, nullptr, i++));
  add("MultiPV", EngineOption::Spin(1, 1, 500, nullptr, i++));
  add("Skill Level", EngineOption::Spin(20, 0, 20, nullptr, i++));
  add("Emergency Move Horizon", EngineOption::Spin(40, 0, 50, nullptr, i++));
  add("Emergency Base Time", EngineOption::Spin(60, 0, 30000, nullptr, i++));
  add("Emergency Move Time", EngineOption::Spin(30, 0, 5000, nullptr, i++));
  add("Minimum Thinking Time", EngineOption::Spin(20, 0, 5000, nullptr, i++));
  add("Slow Mover", EngineOption::Spin(70, 10, 1000, nullptr, i++));
  add("UCI_Chess960", EngineOption::Check(false, nullptr, i++));
  add("UCI_AnalyseMode", EngineOption::Check(false, OnEvalWeightsChange, i++));
}

std::ostream& PrintEngineOptions(std::ostream& out, const EngineOptionTable& table) {
  // The map is sorted by name, so the outer loop counts through the indices and the inner one
  // seeks the option holding each. An index that no option holds prints nothing.
  for (unsigned i = 0; i < table.Size(); ++i)
    for (const auto& entry : table.Options()) {
      const EngineOption& o = entry.second;
      if (o.index != i) continue;
      out << "\noption name " << entry.first << " type " << o.type;
      if (o.type != "button") out << " default " << o.defaultValue;
      if (o.type == "spin") out << " min " << o.min << " max " << o.max;
      break;
    }
  return out;
}
