// lesson_replay <file>: restores the boards of a lesson from a whiteboard data file the way a
// classroom window restores them from its recovery data, without any window, and prints them.
// lesson_replay --channel-record <file.gz>: the same from a classroom's channel record (the
// service's gzip copy of the lesson's data channel), through the classroom's rebuild path.
// The output:
//   board <kind> go <size>   then <size> grid lines from the top row (X black, O white, . empty)
//   board <kind> chess       then the piece placement field of the position's FEN
// for each board the log holds, in ascending kind; then "md5 <chain>" and
// "commands <applied> refused <refused>". Faults go to standard error; exit 1 after one.

#include "base/utf_util.h"
#include "classroom/model/channel_record.h"
#include "command/chess_command_manager.h"
#include "command/chess_command_manager_restore.h"
#include "command/whiteboard_record.h"
#include "lesson/forms/board_log_rules.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The lessons' writer never makes a larger file.
constexpr std::streamoff kMaxFileSize = static_cast<std::streamoff>(kMaxRecordFileSize);

bool ReadFile(const char* path, std::string* data) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::cerr << "lesson_replay: cannot open " << path << "\n";
    return false;
  }
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0 || size > kMaxFileSize) {
    std::cerr << "lesson_replay: " << path << " is not a readable file of at most "
              << kMaxFileSize << " bytes\n";
    return false;
  }
  in.seekg(0, std::ios::beg);
  data->resize(static_cast<size_t>(size));
  if (size > 0 && !in.read(&(*data)[0], size)) {
    std::cerr << "lesson_replay: cannot read " << path << "\n";
    return false;
  }
  return true;
}

void PrintGoBoard(int kind, const ChessCmdInfoVector& list) {
  ChessInfoVector stones;
  int32_t size = 0;
  ChessCommandManager::ReplayGoCommands(list, &stones, &size);
  std::vector<std::string> grid(size, std::string(size, '.'));
  for (const ChessInfo& stone : stones) {
    if (stone.x < 0 || stone.y < 0 || stone.x >= size || stone.y >= size) continue;
    if (stone.kind == 0) grid[stone.y][stone.x] = 'X';
    if (stone.kind == 1) grid[stone.y][stone.x] = 'O';
  }
  std::printf("board %d go %d\n", kind, size);
  for (const std::string& line : grid) std::printf("%s\n", line.c_str());
}

// The first field of the FEN: ranks 8 to 1 (rows 0 to 7), white upper-case.
std::string PiecePlacement(const ChessInfoVector& pieces) {
  char board[8][8] = {};
  for (const ChessInfo& piece : pieces) {
    const int side = piece.kind / 10;
    const int kind = piece.kind % 10;
    if (piece.kind < 0 || side > 1 || kind > 5) continue;
    if (piece.x < 0 || piece.y < 0 || piece.x >= 8 || piece.y >= 8) continue;
    const char letter = "prnbqk"[kind];
    board[piece.y][piece.x] = side == 0 ? static_cast<char>(letter - 'a' + 'A') : letter;
  }
  std::string fen;
  for (int row = 0; row < 8; ++row) {
    int empty = 0;
    for (int column = 0; column < 8; ++column) {
      if (!board[row][column]) {
        ++empty;
        continue;
      }
      if (empty) fen += std::to_string(empty);
      empty = 0;
      fen += board[row][column];
    }
    if (empty) fen += std::to_string(empty);
    if (row < 7) fen += '/';
  }
  return fen;
}

}  // namespace

int main(int argc, char** argv) {
  const bool channelRecord = argc == 3 && std::string(argv[1]) == "--channel-record";
  if (argc != 2 && !channelRecord) {
    std::cerr << "usage: lesson_replay <whiteboard data file>\n"
                 "       lesson_replay --channel-record <channel record .gz>\n";
    return 2;
  }
  std::string data;
  bool damaged = false;
  if (channelRecord) {
    std::string compressed;
    if (!ReadFile(argv[2], &compressed)) return 1;
    bool whole = false;
    const std::string path = argv[2];
    data = classroom_record::ReadChannelRecord(UTF8ToUTF16(path), &whole);
    damaged = !whole;
    if (damaged) std::cerr << "lesson_replay: " << path << ": damaged or oversized gzip data\n";
  } else if (!ReadFile(argv[1], &data)) {
    return 1;
  }

  InstallBoardLogRules();
  const BoardRestoreResult result = channelRecord
                                        ? classroom_record::RestoreFromChannelRecord(data)
                                        : RestoreBoardLogFromRecords(data);
  for (const BoardRestoreFault& fault : result.faults)
    std::cerr << "lesson_replay: " << fault.where << ": " << fault.reason << "\n";

  ChessCommandManager* log = ChessCommandManager::GetInstance();
  for (int kind : log->GetBoardKinds()) {
    const ChessCmdInfoVector& list = *log->FindBoard(kind);
    if (kind == 3) {
      ChessInfoVector pieces;
      ChessCommandManager::ReplayChessCommands(list, &pieces);
      std::printf("board %d chess\n%s\n", kind, PiecePlacement(pieces).c_str());
    } else {
      PrintGoBoard(kind, list);
    }
  }
  const ChessCommandManager::DispatchCounts counts = log->GetDispatchCounts();
  std::printf("md5 %s\n", log->GetMd5Chain().c_str());
  std::printf("commands %lld refused %lld\n", static_cast<long long>(counts.applied),
              static_cast<long long>(counts.refused));
  return result.faults.empty() && !damaged ? 0 : 1;
}
