// The games read from an imported manual file (PGN or SGF), as lists of lesson board
// commands; they travel by value in queued signals ("std::vector<ChessManualParseResult>").
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

// One argument of a lesson command as the reader writes it: type 0 (a 32-bit integer in
// `value`) or type 3 (a byte string in `bytes`), the types of the lesson command store.
struct ManualCommandArg {
  int32_t type = 0;
  int32_t value = 0;
  std::string bytes;

  static ManualCommandArg Int(int32_t v) { return ManualCommandArg{0, v, std::string()}; }
  static ManualCommandArg Bytes(std::string b) { return ManualCommandArg{3, 0, std::move(b)}; }
  bool operator==(const ManualCommandArg& o) const {
    return type == o.type && value == o.value && bytes == o.bytes;
  }
};

// One lesson board command: 46 a move or stone, 52 a new Go board, 67 chess board
// information, 74 the Go automatic-capture switch.
struct ManualCommand {
  int32_t code = 0;
  std::vector<ManualCommandArg> args;

  bool operator==(const ManualCommand& o) const { return code == o.code && args == o.args; }
  bool operator!=(const ManualCommand& o) const { return !(*this == o); }
};

// The commands of one game in replay order. Move commands (46 with five small integers) are
// kept packed in eight bytes each, so that a file of many long games costs about as much
// memory as its text; other commands are kept whole. Reading yields ManualCommand values.
class ManualCommandList {
 public:
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = ManualCommand;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = ManualCommand;

    const_iterator(const ManualCommandList* list, size_t index) : list_(list), index_(index) {}
    ManualCommand operator*() const { return list_->at(index_); }
    const_iterator& operator++() {
      ++index_;
      return *this;
    }
    bool operator==(const const_iterator& o) const { return index_ == o.index_; }
    bool operator!=(const const_iterator& o) const { return index_ != o.index_; }

   private:
    const ManualCommandList* list_;
    size_t index_;
  };

  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  ManualCommand at(size_t index) const;
  // The code of a command without building it.
  int32_t CodeAt(size_t index) const;
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, entries_.size()); }

  void push_back(const ManualCommand& command);
  void push_front(const ManualCommand& command);
  // 46 with five integers; packed when each lies in -1..126.
  void AppendMove(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e);
  void clear();
  std::vector<ManualCommand> ToVector() const;

  bool operator==(const ManualCommandList& o) const;

 private:
  // Bit 63 clear: a packed 46, five 7-bit fields holding value + 1. Bit 63 set: the low bits
  // index `others_`.
  std::vector<uint64_t> entries_;
  std::vector<ManualCommand> others_;
};

// One game read from an imported file.
struct ChessManualParseResult {
  // The game was read and passed the game check; only such games are stored as manuals.
  bool ok = false;
  // The game's commands, head first. Empty for a failure of the whole file; a failed PGN game
  // keeps the commands read for it.
  ManualCommandList commands;
  // Empty when ok; otherwise the reason shown to the teacher.
  std::wstring message;
};

