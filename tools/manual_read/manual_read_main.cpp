// manual_read [--trace] <file>: reads a .pgn file as a chess teacher's import or a .sgf
// file as a Go teacher's, and prints per game, numbered from 1, "game <n> failed <reason>"
// or "game <n> ok <count>", the commands one per line, then the final position:
// "board <size>" and its grid (X black, O white, . empty) for Go, "fen <FEN>" for chess.
// Diagnostics go to standard error only. The readers' own lines (a trace line per move
// tried, the SGF checker's warnings) are written there with --trace only: a large file
// gives hundreds of thousands of them.
#include <QString>

#include <cstdio>
#include <string>
#include <vector>

#include "base/utf_util.h"
#include "common/lesson_records.h"
#include "command/chess_cmd_info_vector.h"
#include "game/go_rule_wrapper.h"
#include "manual/chess_notation.h"
#include "manual/manual_file_reader.h"

namespace {

void Print(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
}

int32_t IntArg(const ManualCommand& command, size_t i) {
  return i < command.args.size() ? command.args[i].value : 0;
}

void PrintChessPosition(const ManualCommandList& commands) {
  ChessPosition position;
  for (const ManualCommand& command : commands) {
    if (command.code != 46) continue;
    const int32_t args[5] = {IntArg(command, 0), IntArg(command, 1), IntArg(command, 2),
                             IntArg(command, 3), IntArg(command, 4)};
    EngineMove move = position.MoveOfCommand(args);
    if (move == kMoveNone || !position.MakeMove(move)) {
      std::fprintf(stderr, "manual_read: %s does not replay\n", FormatManualCommand(command).c_str());
      break;
    }
  }
  Print("fen " + position.GetFen());
}

void PrintGoBoard(const ManualCommandList& commands) {
  std::vector<ChessCmdInfo> infos;
  infos.reserve(commands.size());
  for (const ManualCommand& command : commands) {
    ChessCmdInfo info;
    info.code = command.code;
    if (command.code == 52) info.param1 = IntArg(command, 0);
    if (command.code == 74) info.cmdValue = IntArg(command, 0);
    if (command.code == 46) {
      info.param2 = IntArg(command, 0);
      info.param3 = IntArg(command, 1);
      info.param4 = IntArg(command, 2);
      info.param5 = IntArg(command, 3);
      info.param6 = IntArg(command, 4);
    }
    infos.push_back(info);
  }
  ChessCmdInfoList list;
  for (const ChessCmdInfo& info : infos) list.push_back(&info);
  game::GoRuleWrapper rules(19, false, false);
  rules.ReplayCommands(list);
  const int size = rules.GetBoardSize();
  std::vector<std::string> grid(static_cast<size_t>(size), std::string(static_cast<size_t>(size), '.'));
  for (const game::GoStone& stone : rules.GetStones()) {
    if (stone.row < 0 || stone.row >= size || stone.column < 0 || stone.column >= size) continue;
    grid[static_cast<size_t>(stone.row)][static_cast<size_t>(stone.column)] =
        stone.colour == 0 ? 'X' : 'O';
  }
  Print("board " + std::to_string(size));
  for (const std::string& row : grid) Print(row);
}

}  // namespace

int main(int argc, char** argv) {
  const bool trace = argc == 3 && std::string(argv[1]) == "--trace";
  if (argc != 2 + (trace ? 1 : 0)) {
    std::fprintf(stderr, "usage: manual_read [--trace] <file.pgn|file.sgf>\n");
    return 2;
  }
  static char outBuffer[1 << 16];
  std::setvbuf(stdout, outBuffer, _IOFBF, sizeof outBuffer);
  // Traced, the readers write a line per move to standard error; unbuffered, a large file
  // would cost a write per move.
  static char errBuffer[1 << 16];
  std::setvbuf(stderr, errBuffer, _IOFBF, sizeof errBuffer);
  const std::string path = argv[argc - 1];
  const QString suffix = QString::fromUtf8(path.c_str()).section('.', -1).toLower();
  const bool go = suffix == QLatin1String("sgf");
  ChessManualFileReader reader(go ? kSubjectGo : kSubjectChess);
  if (!trace) reader.SetTraceSink(nullptr);
  std::vector<ChessManualParseResult> results;
  reader.ReadFile(path, [&](std::string, std::vector<ChessManualParseResult> r) {
    results = std::move(r);
  });
  int n = 0;
  for (const ChessManualParseResult& result : results) {
    ++n;
    if (!result.ok) {
      Print("game " + std::to_string(n) + " failed " + UTF16ToUTF8(result.message));
      continue;
    }
    Print("game " + std::to_string(n) + " ok " + std::to_string(result.commands.size()));
    for (const ManualCommand& command : result.commands) Print(FormatManualCommand(command));
    if (go)
      PrintGoBoard(result.commands);
    else
      PrintChessPosition(result.commands);
  }
  std::fflush(stdout);
  return 0;
}
