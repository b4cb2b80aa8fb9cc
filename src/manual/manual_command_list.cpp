/*
 * Stores a game's commands in replay order, one 64-bit word per command, and turns commands into
 * text. A move whose five arguments are small integers lives in the word itself; for anything else
 * the word holds an index into others_, where the command is kept whole. push_back and AppendMove
 * choose the form, and at rebuilds an equal command from either, so callers never see the
 * difference.
 */
#include "manual/manual_file_reader.h"

#include <json/json.h>

namespace {
constexpr uint64_t kOtherBit = 1ULL << 63;
constexpr int32_t kMoveCode = 46;

// Each field stores the value plus one in seven bits, so -1..126 becomes 0..127.
bool Packable(int32_t v) { return v >= -1 && v <= 126; }
}  // namespace

// Undoes the packing by taking seven bits at a time and subtracting one. An index past the end
// throws std::out_of_range.
ManualCommand ManualCommandList::at(size_t index) const {
  uint64_t word = entries_.at(index);
  if (word & kOtherBit) return others_.at(static_cast<size_t>(word & ~kOtherBit));
  ManualCommand command;
  command.code = kMoveCode;
  command.args.reserve(5);
  for (int i = 0; i < 5; ++i)
    command.args.push_back(
        ManualCommandArg::Int(static_cast<int32_t>((word >> (7 * i)) & 0x7F) - 1));
  return command;
}

int32_t ManualCommandList::CodeAt(size_t index) const {
  uint64_t word = entries_.at(index);
  if (word & kOtherBit) return others_.at(static_cast<size_t>(word & ~kOtherBit)).code;
  return kMoveCode;
}

// A 46 with another argument count, or with a byte string among its arguments, does not fit the
// packed form and is kept whole.
void ManualCommandList::push_back(const ManualCommand& command) {
  if (command.code == kMoveCode && command.args.size() == 5) {
    bool packable = true;
    for (const ManualCommandArg& arg : command.args)
      packable = packable && arg.type == 0 && Packable(arg.value);
    if (packable) {
      AppendMove(command.args[0].value, command.args[1].value, command.args[2].value,
                 command.args[3].value, command.args[4].value);
      return;
    }
  }
  // The index is taken before the command is added, so it names the slot that the next line fills.
  entries_.push_back(kOtherBit | others_.size());
  others_.push_back(command);
}

// Lets push_back pick the form, then moves the new word to the front. Indices in the other words
// stay right because others_ itself is not reordered. Each call shifts the whole list, which suits
// a single head command rather than a loop.
void ManualCommandList::push_front(const ManualCommand& command) {
  push_back(command);
  uint64_t last = entries_.back();
  entries_.pop_back();
  entries_.insert(entries_.begin(), last);
}

void ManualCommandList::AppendMove(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) {
  const int32_t values[5] = {a, b, c, d, e};
  uint64_t word = 0;
  for (int i = 0; i < 5; ++i) {
    // A value of 127 would need an eighth bit and spill into the next field, so the half-built
    // word is dropped and the whole move goes to others_.
    if (!Packable(values[i])) {
      ManualCommand command;
      command.code = kMoveCode;
      for (int32_t v : values) command.args.push_back(ManualCommandArg::Int(v));
      entries_.push_back(kOtherBit | others_.size());
      others_.push_back(std::move(command));
      return;
    }
    // The arguments 0 -1 -1 3 4 become the fields 1 0 0 4 5, at bits 0, 7, 14, 21 and 28. The last
    // field ends at bit 34, so bit 63 stays clear.
    word |= static_cast<uint64_t>(values[i] + 1) << (7 * i);
  }
  entries_.push_back(word);
}

void ManualCommandList::clear() {
  entries_.clear();
  others_.clear();
}

std::vector<ManualCommand> ManualCommandList::ToVector() const {
  std::vector<ManualCommand> out;
  out.reserve(entries_.size());
  for (size_t i = 0; i < entries_.size(); ++i) out.push_back(at(i));
  return out;
}

// Compares rebuilt commands, not words: a command added by push_front may sit at another index of
// others_ than in an equal list built in order.
bool ManualCommandList::operator==(const ManualCommandList& o) const {
  if (size() != o.size()) return false;
  for (size_t i = 0; i < size(); ++i)
    if (at(i) != o.at(i)) return false;
  return true;
}

std::string ChessBoardInfoJson() {
  Json::Value info(Json::objectValue);
  info["order"] = 1;
  info["role"] = 2;
  // The lesson boards read this exact styled shape (three-space indent, " : ", final LF).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  Json::StyledWriter writer;
  return writer.write(info);
#pragma GCC diagnostic pop
}

// Code 52 with the integer 2 and the bytes a"b gives 52 2 "a\"b". Escaping line feeds keeps such a
// command on one line.
std::string FormatManualCommand(const ManualCommand& command) {
  std::string line = std::to_string(command.code);
  for (const ManualCommandArg& arg : command.args) {
    line += ' ';
    if (arg.type != 3) {
      line += std::to_string(arg.value);
      continue;
    }
    line += '"';
    for (char c : arg.bytes) {
      if (c == '"' || c == '\\') {
        line += '\\';
        line += c;
      } else if (c == '\n') {
        line += "\\n";
      } else {
        line += c;
      }
    }
    line += '"';
  }
  return line;
}

// Qt finds the type by this name when it copies a queued signal's argument, so call this before
// such a signal is connected.
void RegisterManualReaderMetaTypes() {
  qRegisterMetaType<std::vector<ChessManualParseResult>>("std::vector<ChessManualParseResult>");
}
