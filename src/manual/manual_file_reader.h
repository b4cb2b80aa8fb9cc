// The manual file reader: turns an imported PGN (chess) or SGF (Go) file into one list of
// lesson board commands per game, the form in which a manual is stored and replayed.
//
// A caller may rely on this:
// - ReadFile calls `done` exactly once, on the calling thread, before it returns: one record
//   per PGN game in file order, exactly one record for an SGF file, or one failed record with
//   no commands for a failure of the whole file. An empty `done` reads and reports nothing.
// - Every input is bounded: a file of any size is read in fixed pieces (PGN) or once
//   (SGF, refused above kMaxSgfFileBytes), no recursion follows the file's nesting, and a game
//   never holds more than kMaxPgnHalfMoves moves. Hostile bytes give failed records, never
//   a crash.
// - Readers share process-wide SGF state and chess tables: read one file at a time (the
//   import pipeline reads them one after another on its task thread).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/manual_parse_result.h"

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

  const std::vector<ChessManualParseResult>& results() const { return results_; }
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
};

// The head command texts of a chess manual: {"order": 1, "role": 2} in the styled writer's
// shape.
std::string ChessBoardInfoJson();

// One command as one line of text: the code, then each argument after a space; integers in
// decimal, byte strings in double quotes with '"', '\\' and line feeds escaped.
std::string FormatManualCommand(const ManualCommand& command);
