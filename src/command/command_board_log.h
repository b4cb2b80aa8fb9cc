#pragma once

#include <string>

#include "command/chess_cmd_info_vector.h"
#include "command/lesson_command_frame.h"

// What the command manager needs of the board command log: it offers every received
// command to it, queues the teacher's own board commands for echo matching, answers the
// board synchronisation with its digest chain, and stores the manuals of a lesson. The
// log installs itself (CommandManager::SetBoardLog); tests install a recording fake.
class CommandBoardLog {
 public:
  virtual ~CommandBoardLog() = default;

  // The codes the log keeps.
  virtual bool IsBoardCommand(int code) const = 0;
  virtual void AddCommand(int code, const CommandArgList& args, bool replay) = 0;
  virtual int GetCurrentKind() const = 0;
  virtual int GetArchivedBoardKind(int index) const = 0;
  virtual std::string GetMd5Chain() const = 0;

  // The teacher's own board commands, waiting for their echo.
  virtual void QueueOwnCommand(int code, const CommandArgList& args) = 0;
  virtual bool IsCommandQueueEmpty() const = 0;
  // Settles an echo (ownEcho) against the queue or checks a peer's commands for a
  // conflict with it; true when the current board must be rebuilt from the log.
  virtual bool ReconcileReceivedCommands(const LessonCommandList& received, bool ownEcho) = 0;
  virtual void ResetBoardFromLog() = 0;
  virtual void ClearCommandQueue() = 0;

  // The commands and the export JSON of the current board, or of board `index`.
  virtual void ExportBoard(bool current, int index, LessonCommandList* out,
                           std::string* json) const = 0;

  // Manuals, stored under their URL.
  virtual bool HasCachedManual(const std::string& url) const = 0;
  // The live load of this manual failed: the room went on on the board it had.
  virtual void NoteManualNotLoaded(const std::string& url) = 0;
  // A replayed load of this manual leaves the board as it stands (its live load never
  // loaded it, nor has the replay fetched it).
  virtual bool ReplayedLoadKeepsTheBoard(const std::string& url) const = 0;
  // Appends the board command record of (code, args) when code is a board code.
  virtual void AppendManualCommand(int code, const CommandArgList& args,
                                   ChessCmdInfoVector* list) const = 0;
  // Stores list under url unless one is stored there already.
  virtual void StoreManual(const std::string& url, const ChessCmdInfoVector& list) = 0;
  // Stores (as StoreManual) and makes current the first board the manual names; that
  // board's number, or -1.
  virtual int LoadManual(const std::string& url, const ChessCmdInfoVector& list,
                         const std::string& name) = 0;
};
