// libFuzzer target: the input as a whiteboard data file restored into the board log (record
// splitting, frame decoding, dispatch of every command into the log with the replay flag),
// then as a raw message whose commands go through the own-command queue, the echo
// matching and the live dispatch, then through every query the lesson windows ask of the
// log. Checks that the chain stays an MD5 text and the log within its bounds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "command/chess_command_manager.h"
#include "command/chess_command_manager_restore.h"
#include "command/lesson_command_frame.h"

namespace {

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

void CheckLog(const ChessCommandManager& log) {
  const std::string chain = log.GetMd5Chain();
  Require(chain.empty() || chain.size() == 32);
  for (int kind : log.GetBoardKinds()) {
    Require(ChessCommandManager::IsBoardKind(kind));
    Require(log.FindBoard(kind)->cmds.size() <= ChessCommandManager::kMaxListEntries + 1);
  }
  Require((log.GetCurrentBoardSerial() == -1) || log.FindBoard(log.GetCurrentKind()) != nullptr);
}

void AskEverything(ChessCommandManager* log, int selector) {
  ChessInfoVector pieces;
  log->GetCurrentPieces(log->GetCurrentKind(), &pieces);
  log->IsCurrentBoardChanged(log->GetCurrentKind());
  log->CanStepBack();
  log->CanStepForward();
  log->StepBackForward(selector & 1, (selector >> 1) % 7 - 1, &pieces, nullptr);
  std::vector<HistoryBoardEntry> lines;
  log->GetHistoryList(&lines);
  std::vector<BoardNameEntry> names;
  log->GetBoardNameList(&names);
  std::vector<ChessCmdInfoVector> records;
  log->GetRecordBoards(&records);
  std::vector<ChessCmdInfo> points;
  log->GetBoardRecordPoints(log->GetCurrentKind(), &points);
  CreateResult info;
  log->ReadCurrentBoardInfo(&info);
  log->ReadCurrentBoardState(&info);
  log->GetBoardInfoAt(selector % 5, &info);
  LessonCommandList exported;
  std::string json;
  log->ExportBoard(true, 0, &exported, &json);
  log->ExportBoard(false, selector % 3, &exported, &json);
  std::string name;
  int rule = 0;
  log->ReplayBoard(selector % 4, &name, &rule, &pieces);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  ChessCommandManager* log = ChessCommandManager::GetInstance();

  RestoreBoardLogFromRecords(bytes);
  CheckLog(*log);
  AskEverything(log, size ? data[0] : 0);

  LessonCommandList commands;
  if (ParseCommandFrames(bytes, kTransportRaw, &commands)) {
    for (const LessonCommand& c : commands) log->QueueOwnCommand(c.code, c.args);
    std::vector<ChessCmdInfo> points;
    log->GetBoardRecordPoints(2, &points);
    if (log->ReconcileReceivedCommands(commands, size & 1)) {
      log->ResetBoardFromLog();
      log->ClearCommandQueue();
    }
    log->ReconcileReceivedCommands(commands, false);
    for (const LessonCommand& c : commands) {
      log->AddCommand(c.code, c.args, false);
      ChessCmdInfoVector manual;
      log->AppendBoardCommandToList(c.code, c.args, &manual);
      if (c.code == 71 && !c.args.empty()) log->LoadManual(c.args[0].text, "", manual);
    }
    CheckLog(*log);
    AskEverything(log, size > 1 ? data[1] : 0);
  }
  return 0;
}
