#include "command/lesson_command_store.h"

#include "command/board_command_sender.h"
#include "command/chess_command_manager.h"
#include "command/command_board_log.h"

namespace {

// The board log of the lesson: ChessCommandManager, seen through the manager's needs.
class ChessCommandBoardLog : public CommandBoardLog {
 public:
  bool IsBoardCommand(int code) const override { return ChessCommandManager::IsBoardCommand(code); }
  void AddCommand(int code, const CommandArgList& args, bool replay) override {
    Log()->AddCommand(code, args, replay);
  }
  int GetCurrentKind() const override { return Log()->GetCurrentKind(); }
  int GetArchivedBoardKind(int index) const override { return Log()->GetArchivedBoardKind(index); }
  std::string GetMd5Chain() const override { return Log()->GetMd5Chain(); }
  void QueueOwnCommand(int code, const CommandArgList& args) override {
    Log()->QueueOwnCommand(code, args);
  }
  bool IsCommandQueueEmpty() const override { return Log()->IsCommandQueueEmpty(); }
  bool ReconcileReceivedCommands(const LessonCommandList& received, bool ownEcho) override {
    return Log()->ReconcileReceivedCommands(received, ownEcho);
  }
  void ResetBoardFromLog() override { Log()->ResetBoardFromLog(); }
  void ClearCommandQueue() override { Log()->ClearCommandQueue(); }
  void ExportBoard(bool current, int index, LessonCommandList* out,
                   std::string* json) const override {
    Log()->ExportBoard(current, index, out, json);
  }
  bool HasCachedManual(const std::string& url) const override {
    return Log()->HasCachedManual(url);
  }
  void AppendManualCommand(int code, const CommandArgList& args,
                           ChessCmdInfoVector* list) const override {
    Log()->AppendBoardCommandToList(code, args, list);
  }
  void StoreManual(const std::string& url, const ChessCmdInfoVector& list) override {
    Log()->CacheManualCommands(url, list);
  }
  // The name a command 71 gave the manual is its players' JSON.
  int LoadManual(const std::string& url, const ChessCmdInfoVector& list,
                 const std::string& name) override {
    const int board = Log()->LoadManual(url, name, list);
    return board < 0 ? -1 : board;
  }

 private:
  static ChessCommandManager* Log() { return ChessCommandManager::GetInstance(); }
};

// The boards' commands, as frames of the send pump.
class CommandManagerBoardSender : public BoardCommandSender {
 public:
  void SendCommand(uint8_t code, const std::vector<int32_t>& args, bool doNotRecord) override {
    CommandArgList list;
    list.reserve(args.size());
    for (int32_t value : args) list.push_back(CommandArg::Int(value));
    if (doNotRecord) {
      CommandManager::GetInstance()->SendUnloggedCommand(code, list);
    } else {
      CommandManager::GetInstance()->SendCommand(code, list, false);
    }
  }
};

ChessCommandBoardLog g_boardLog;
CommandManagerBoardSender g_sender;

}  // namespace

void InstallLessonCommandStore(CommandManagerServices services) {
  CommandManager* manager = CommandManager::GetInstance();
  manager->SetServices(std::move(services));
  manager->SetBoardLog(&g_boardLog);
  ChessCommandManager::GetInstance()->SetManualFetcher(
      [](const std::string& url, const std::string& playerJson) {
        CommandManager::GetInstance()->FetchLessonManual(url, playerJson);
      });
  SetBoardCommandSender(&g_sender);
}

void UninstallLessonCommandStore() {
  SetBoardCommandSender(nullptr);
  ChessCommandManager::GetInstance()->SetManualFetcher(nullptr);
  CommandManager::GetInstance()->SetBoardLog(nullptr);
  CommandManager::GetInstance()->SetServices({});
}
