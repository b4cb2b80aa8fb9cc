/*
 * Connects the command manager to the lesson's board log: calls made through the CommandBoardLog
 * interface are passed on to the ChessCommandManager singleton. The adapter keeps no state of its
 * own, so its answers reflect what the log holds at that moment. InstallAsBoardLog links both
 * directions: the command manager gets the adapter, and the log gets a fetcher that asks the
 * command manager for a manual.
 */
#include "command/chess_command_manager.h"

#include "command/command_board_log.h"
#include "command/command_manager.h"

namespace {

// The board log as the command manager reaches it.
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
  bool ReconcileReceivedCommands(const LessonCommandList& received, bool own_echo) override {
    return Log()->ReconcileReceivedCommands(received, own_echo);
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
  void NoteManualNotLoaded(const std::string& url) override { Log()->NoteManualNotLoaded(url); }
  bool ReplayedLoadKeepsTheBoard(const std::string& url) const override {
    return Log()->ReplayedLoadKeepsTheBoard(url);
  }
  void AppendManualCommand(int code, const CommandArgList& args,
                           ChessCmdInfoVector* list) const override {
    // Works on the list the caller passes in; the method is const on the log, whose own boards are
    // not the target.
    Log()->AppendBoardCommandToList(code, args, list);
  }
  void StoreManual(const std::string& url, const ChessCmdInfoVector& list) override {
    // Fills the cache of command lists. The log has a StoreManual too, but that one takes a name
    // instead of a list.
    Log()->CacheManualCommands(url, list);
  }
  // The command manager passes the player information JSON of the 71 as the name.
  int LoadManual(const std::string& url, const ChessCmdInfoVector& list,
                 const std::string& player_json) override {
    // The last two arguments change places here: the log takes the player JSON before the list.
    return Log()->LoadManual(url, player_json, list);
  }

 private:
  static ChessCommandManager* Log() { return ChessCommandManager::GetInstance(); }
};

}  // namespace

void ChessCommandManager::InstallAsBoardLog() {
  // Static because the command manager is handed a bare pointer, which must stay valid after this
  // function returns.
  static ChessCommandBoardLog board_log;
  CommandManager::GetInstance()->SetBoardLog(&board_log);
  GetInstance()->SetManualFetcher([](const std::string& key, const std::string& player_json) {
    CommandManager::GetInstance()->FetchLessonManual(key, player_json);
  });
}
