// The manual file reader: turns an imported PGN (chess) or SGF (Go) file into one list of
// lesson board commands per game, the form in which a manual is stored and replayed.
//
// A caller may rely on this:
// - ReadFile calls `done` exactly once, on the calling thread, before it returns: one record
//   per PGN game in file order (at most kMaxPgnGames, then one failed record for the rest),
//   exactly one record for an SGF file, or one failed record with no commands for a failure
//   of the whole file. An empty `done` reads and reports nothing.
// - Every input is bounded: a file of any size is read in fixed pieces (PGN) or once
//   (SGF, refused above kMaxSgfFileBytes), no recursion follows the file's nesting, and a game
//   never holds more than kMaxPgnHalfMoves moves. Hostile bytes give failed records, never
//   a crash.
// - Readers share process-wide SGF state and chess tables: read one file at a time (the
//   import pipeline reads them one after another on its task thread).
#pragma once

#include <QMetaType>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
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
  // Gives back the room that growth left unused (a finished game keeps its list for long).
  void shrink_to_fit() {
    entries_.shrink_to_fit();
    others_.shrink_to_fit();
  }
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


// Subject ids of the signed-in teacher.
constexpr int32_t kSubjectGo = 1047;
constexpr int32_t kSubjectChess = 1048;

class ChessPosition;
struct SgfInfo;
struct SgfNode;
struct SgfProperty;

class ChessManualFileReader {
 public:
  using DoneCallback =
      std::function<void(std::string path, std::vector<ChessManualParseResult> results)>;

  // A game longer than this many half-moves fails rather than being cut short.
  static constexpr int kMaxPgnHalfMoves = 1024;
  // A PGN file gives at most this many games; reading stops there and one failed record
  // ("棋谱超过2000局，其余未导入") follows them. With kMaxPgnHalfMoves this bounds the
  // records of one file (and with the import's 200 files, of one import), whatever the
  // file's size.
  static constexpr int kMaxPgnGames = 2000;
  // Larger SGF files are refused ("文件内容读取失败"): a game record is a few kilobytes.
  static constexpr int64_t kMaxSgfFileBytes = 64LL * 1024 * 1024;

  // subjectId: the signed-in teacher's subject (kSubjectGo, kSubjectChess or another value),
  // which decides the default head and the game check.
  explicit ChessManualFileReader(int32_t subjectId);
  ~ChessManualFileReader();
  ChessManualFileReader(const ChessManualFileReader&) = delete;
  ChessManualFileReader& operator=(const ChessManualFileReader&) = delete;

  // path: the file's full path in UTF-8.
  void ReadFile(const std::string& path, DoneCallback done);

  // Where the trace and diagnostic lines of the readers go (the chess notation's trace, the
  // SGF checker's diagnostics): standard error until set, nowhere when set empty. Never
  // standard output.
  using LineSink = std::function<void(const std::string& line)>;
  void SetTraceSink(LineSink sink) { trace_ = std::move(sink); }

  void ReadPgn(const std::string& path);
  void SplitPgnGames(const std::string& path);
  void ReadSgf(const std::string& path);

  void AddHeadCommand(int kind, int game);
  void AddAutoCaptureCommand(int game);
  void AddMoveCommand(int a, int b, int c, int d, int e, int game);
  bool CheckGame(int game);
  void PushResult(bool ok, ManualCommandList commands, std::wstring message);
  ManualCommandList GameCommands(int game) const;
  void Reset();

  const std::string& baseName() const { return baseName_; }

 private:
  void Report(const std::string& path);
  void FailFile(const std::string& path, const std::wstring& message);
  bool IsSgf() const;
  bool IsPgn() const;
  // Walks the main line of the first game tree into game 0; false when a point lies off
  // the board that the head names.
  bool ConvertSgfTree(const SgfInfo& info);
  bool ConvertSgfProperty(const SgfProperty& property, int boardLines);

  int32_t subjectId_ = 0;
  bool firstMove_ = false;
  int setupColour_ = 0;
  std::map<int, ManualCommandList> games_;
  DoneCallback callback_;
  std::vector<ChessManualParseResult> results_;
  std::string baseName_;
  std::string suffix_;
  LineSink trace_ = StandardErrorSink;

  static void StandardErrorSink(const std::string& line);
};

// The head command texts of a chess manual: {"order": 1, "role": 2} in the styled writer's
// shape.
std::string ChessBoardInfoJson();

// One command as one line of text: the code, then each argument after a space; integers in
// decimal, byte strings in double quotes with '"', '\\' and line feeds escaped.
std::string FormatManualCommand(const ManualCommand& command);

// Registers "std::vector<ChessManualParseResult>" for queued signals.
void RegisterManualReaderMetaTypes();

Q_DECLARE_METATYPE(std::vector<ChessManualParseResult>)
