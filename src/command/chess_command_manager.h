#pragma once

#include "base/weak_callback.h"
#include "command/chess_cmd_info_vector.h"
#include "command/chess_command_manager_rules.h"
#include "command/lesson_command_frame.h"
#include "common/lesson_records.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <deque>
#include <list>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// One line of the lesson's board history as the history dialog lists it.
struct HistoryBoardEntry {
  bool isCurrent = false;
  bool hasAppliedMoves = false;
  int32_t kind = 0;
  int32_t ruleMode = 0;
  std::string name;  // UTF-8
  ChessInfoVector pieces;
  int32_t historyIndex = 0;
};

// One earlier board as the new-board dialog offers it.
struct BoardNameEntry {
  int32_t ruleMode = 0;
  std::wstring name;
  int32_t teacherPlaysBlack = 1;
  int32_t teacherPlaysWhite = 1;
  int32_t order = 0;
  int32_t kind = 2;
};

// A window's own replay of a stepped list onto its board. The position map and the key
// function are empty when the log hands the list over for a preview.
using BoardPositionMap = std::map<int32_t, int32_t>;
using BoardReplayCallback = std::function<void(
    const ChessCmdInfoVector& list, BoardPositionMap* positions,
    const std::function<int32_t(int32_t column, int32_t row)>& key)>;

// The board command log of a lesson: one command list per board kind (0, 1, 2 Go on 9, 13,
// 19 lines, 3 chess; any other value is a key of its own), the current kind, the boards
// archived during the lesson (the history), the MD5 chain over every board command the log
// applied, the teacher's own board commands that wait for their echo, and the manuals put
// on the board (kept across lessons).
//
// Every command from the channel (and every own command once its echo returns) enters
// through AddCommand, in the channel's order. A command the log cannot act on (too few
// arguments, no current board where it needs one, a board information JSON that is not an
// object, a history index outside the history) changes nothing, the chain included.
// Hostile input cannot grow the log without bound: a list holds at most kMaxListEntries
// entries and the log kMaxLogEntries in all; a command that would pass either bound is
// refused like a malformed one. A board command (40, 52, 59, 67) or a manual naming a
// kind that is no board (IsBoardKind) is refused too: it would become the current kind.
//
// A process-wide singleton used on the UI thread only; it holds no lock.
class ChessCommandManager : public QObject, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  static constexpr size_t kMaxListEntries = 20000;
  static constexpr size_t kMaxLogEntries = 1000000;
  // The board kinds: 0 Go 9 x 9, 1 Go 13 x 13, 2 Go 19 x 19, 3 chess.
  static constexpr int kBoardKindCount = 4;
  static bool IsBoardKind(int kind) { return kind >= 0 && kind < kBoardKindCount; }
  // Manuals are kept for the whole run; a peer naming ever new ones fills the cache no further.
  static constexpr size_t kMaxCachedManuals = 256;

  static ChessCommandManager* GetInstance();
  // Becomes the command manager's board log, and hands it the loading of a live 71's
  // manual. Called once at start-up.
  static void InstallAsBoardLog();

  // How many board commands the log acted on and refused since the last Clear (codes that
  // are no board commands count in neither).
  struct DispatchCounts {
    int64_t applied = 0;
    int64_t refused = 0;
  };

  // --- The log ---------------------------------------------------------------------------
  // 7, 40, 46, 51, 52, 53, 59, 65, 67, 70, 71, 74 and 75.
  static bool IsBoardCommand(int code);
  // Offers one dispatched command to the log; other codes are ignored. replay is set for
  // recorded recovery data (only 71 reads it).
  void AddCommand(int code, const CommandArgList& args, bool replay);
  // Runs the handler of a board command; true when the log acted on it.
  bool DispatchCommand(int code, const CommandArgList& args, bool replay);

  ChessCmdInfoVector* FindBoard(int kind);
  const ChessCmdInfoVector* FindBoard(int kind) const;
  // The kinds that have a list, ascending.
  std::vector<int> GetBoardKinds() const;
  int GetCurrentKind() const { return current_kind_; }
  int GetReplayPosition() const { return replay_position_; }
  // -1 without a current list.
  int GetCurrentBoardSerial() const;
  // Entries in the history.
  int GetBoardCount() const;
  // Inserts the current list's entries in front of list's.
  void PrependCurrentBoardCommands(ChessCmdInfoVector* list) const;
  // For a new lesson: everything but the manual cache and names.
  void Clear();
  // Test support: forgets the cached manuals and their names as well.
  void ClearForTesting();
  DispatchCounts GetDispatchCounts() const { return counts_; }

  // --- The MD5 chain -----------------------------------------------------------------------
  // chain := lower-hex MD5(chain + field text); logged in the lesson log.
  void UpdateMd5Chain(std::string_view field_text);
  // "" before the first update and after Clear.
  std::string GetMd5Chain() const { return chain_; }

  // --- Replay, history and stepping --------------------------------------------------------
  void GetCurrentPieces(int kind, ChessInfoVector* out) const;
  bool IsCurrentBoardChanged(int kind) const;
  bool CanStepBack() const;
  bool CanStepForward() const;
  bool CurrentBoardHasMoves() const;
  // A preview of stepping the current board; the log itself is stepped by command 70.
  // With a callback the stepped copy goes to it and the result is false.
  bool StepBackForward(int direction, int count, ChessInfoVector* out,
                       const BoardReplayCallback& callback) const;

  static int GetBoardKind(const ChessCmdInfoVector& list);
  static std::wstring GetBoardName(const ChessCmdInfoVector& list);
  static void GetRuleMode(const ChessCmdInfoVector& list, int* rule_mode);
  static bool ListHasMoveCommands(const ChessCmdInfoVector& list);
  // The position replay of a list, for the current kind.
  void GetListPieces(ChessInfoVector* out, const ChessCmdInfoVector& list) const;

  std::vector<const ChessCmdInfoVector*> GetKindedArchivedBoards() const;
  // Index counted in GetKindedArchivedBoards; an empty list when outside.
  ChessCmdInfoVector GetBoardCommands(int index) const;
  // Index counted in the history; -1 when outside.
  int GetArchivedBoardKind(int index) const;
  // The rule replay of an archived board; -1 (outputs untouched) when it has no kind.
  int ReplayBoard(int index, std::string* name, int* rule_mode, ChessInfoVector* pieces) const;
  // True when the current board was appended as the last line.
  bool GetHistoryList(std::vector<HistoryBoardEntry>* out);
  void GetRecordBoards(std::vector<ChessCmdInfoVector>* out) const;
  // The record points of the kind's board with the own pending commands applied to a copy;
  // neither the log nor the chain changes.
  void GetBoardRecordPoints(int kind, std::vector<ChessCmdInfo>* out) const;

  void StepBackCurrentBoard(int count);
  void StepForwardCurrentBoard(int count);
  static void StepBackList(ChessCmdInfoVector* list, int count);
  static void StepForwardList(ChessCmdInfoVector* list, int count);

  // The rule replays (Go rules; the chess model), as (code, column, row). board_size, when
  // given, gets the size the Go rules played on (0 without rules).
  static void ReplayGoCommands(const ChessCmdInfoVector& list, ChessInfoVector* out,
                               int32_t* board_size = nullptr);
  static void ReplayChessCommands(const ChessCmdInfoVector& list, ChessInfoVector* out);

  // --- Board information and lists ---------------------------------------------------------
  // Fills rule mode to black URL from the list's 67 entries; returns the side to move.
  static int ReadBoardInfo(const ChessCmdInfoVector& list, CreateResult* out);
  int ReadCurrentBoardInfo(CreateResult* out) const;
  int GetBoardInfoAt(int index, CreateResult* out) const;
  void ReadCurrentBoardState(CreateResult* out) const;
  // The current board's game once `own` (his commands on their way, in the order sent)
  // is in the log: what the room has when their echoes come.
  void ReadCurrentBoardStateAfter(const LessonCommandList& own, CreateResult* out) const;
  // The side to move of the current board (ReadBoardInfo's: the order's side opens, each
  // move that stands passes the turn) once `own` is in the log as well; 0 without a board.
  int ReadSideToMoveAfter(const LessonCommandList& own) const;
  // The current board's list as the log will hold it once `own` is in it; false without
  // a current board then.
  bool ReadCurrentListAfter(const LessonCommandList& own, ChessCmdInfoVector* out) const;
  void GetBoardNameList(std::vector<BoardNameEntry>* out) const;
  void ExportBoard(bool current, int index, LessonCommandList* out, std::string* json) const;
  static std::string ExportCommands(const ChessCmdInfoVector& list, LessonCommandList* out);

  // --- Own commands and echoes -------------------------------------------------------------
  void QueueOwnCommand(int code, const CommandArgList& args);
  bool IsCommandQueueEmpty() const { return own_queue_.empty(); }
  size_t CommandQueueSize() const { return own_queue_.size(); }
  void ClearCommandQueue() { own_queue_.clear(); }
  static void CollectBoardCommands(const LessonCommandList& from, LessonCommandList* to);
  // True asks the caller to reset the board from the log (and clear the queue).
  bool ReconcileReceivedCommands(const LessonCommandList& received, bool own_echo);
  void ResetBoardFromLog();
  static bool CommandArgsEqual(const CommandArgList& a, const CommandArgList& b);
  // A: the other side's move, B: a queued own move.
  static bool MovesConflict(const CommandArgList& a, const CommandArgList& b);

  // A move or a clear played on a position stepped back to: the entries stepped over go.
  static void DropUndoneCommands(ChessCmdInfoVector* list);

  // --- Manuals -----------------------------------------------------------------------------
  void AppendBoardCommandToList(int code, const CommandArgList& args,
                                ChessCmdInfoVector* list) const;
  void CacheManualCommands(const std::string& key, const ChessCmdInfoVector& list);
  bool HasCachedManual(const std::string& key) const;
  // A manual whose live load has not loaded it (under way, failed, or ended by a rebuild):
  // the lesson went on on the board it had, and a replay that cannot fetch it either keeps
  // that board too. Forgotten once the manual loads.
  void NoteManualNotLoaded(const std::string& key);
  // A replayed load of the manual leaves the board as it stands: its live load never
  // loaded it, and it is not cached now either.
  bool ReplayedLoadKeepsTheBoard(const std::string& key) const;
  void CopyCachedManual(const std::string& key, ChessCmdInfoVector* list) const;
  void StoreManual(const std::string& key, const std::wstring& name);
  std::wstring GetManualName(const std::string& key) const;
  // The kind of the loaded board, or negative when nothing was loaded.
  int LoadManual(const std::string& key, const std::string& player_json,
                 const ChessCmdInfoVector& list);
  static void ApplyManualPlayers(ChessCmdInfoVector* list, const std::wstring& name,
                                 const std::string& player_json);
  // The command manager's loading of a live 71 (fetch, then LoadManual); without one a
  // live 71 loads nothing beyond a cached manual.
  using ManualFetcher =
      std::function<void(const std::string& key, const std::string& player_json)>;
  void SetManualFetcher(ManualFetcher fetcher) { manual_fetcher_ = std::move(fetcher); }

 signals:
  void SignalRecoveryChessBoard(int kind, ChessInfoVector pieces);
  // Connect directly: a receiver that rebuilds its board from the list sets *handled.
  void SignalHookToResetChessBoardViaCommands(int kind, ChessCmdInfoVector* list,
                                              bool* handled);

 private:
  ChessCommandManager();
  ~ChessCommandManager() override;

  ChessCmdInfoVector* CurrentList();
  const ChessCmdInfoVector* CurrentList() const;

  bool OnStartCourse(const CommandArgList& args);
  bool OnChangeBoard(const CommandArgList& args);
  bool OnMoveCommand(int code, const CommandArgList& args);
  bool OnNewBoard(const CommandArgList& args);
  bool OnRecordPoint(const CommandArgList& args);
  bool OnClearBoard(const CommandArgList& args);
  bool OnBoardMode(const CommandArgList& args);
  bool OnBoardInfo(const CommandArgList& args);
  bool OnStepBackForward(const CommandArgList& args);
  bool OnLoadManual(const CommandArgList& args, bool replay);
  bool OnAutoTake(const CommandArgList& args);
  bool OnSelectHistoryBoard(const CommandArgList& args);

  // The entries a command adds to a list, built as the log stores them.
  static ChessCmdInfo MakeMoveEntry(int code, const CommandArgList& args, bool auto_take);
  void FillRecordPoint(const CommandArgList& args, const ChessCmdInfoVector& list, int kind,
                       ChessCmdInfo* entry) const;
  static bool MakeBoardInfoEntry(const CommandArgList& args, ChessCmdInfo* entry);

  void ApplyNewBoard(int kind, const ChessCmdInfo& entry);
  void ApplyBoardInfo(int kind, const ChessCmdInfo& entry);
  void ArchiveAndResetBoard(int kind);
  // Leaving the current board: back into its history entry, or a new archive entry. With
  // take the entries are moved out of the current list, which the caller empties next.
  void WriteBackCurrent(bool take = false);
  void ArchiveCurrent(int32_t serial, bool take = false);
  static void AppendBoardMoves(const ChessCmdInfoVector& from, ChessCmdInfoVector* to);
  static bool HasMoveCommands(const ChessCmdInfoVector& list);

  // Bounds on what input can make the log hold.
  size_t HeldEntries() const;
  bool CanGrow(size_t entries) const;
  bool CanAppendTo(const ChessCmdInfoVector& list) const;
  bool CanOpenKind(int kind) const;

  // Which entries a position replay walks (it stops at the first undone one of them).
  using EntryFilter = bool (*)(int code);
  void ReplayCurrentBoard(int kind, BoardPositionMap* positions) const;
  void ReplayToPositions(const ChessCmdInfoVector& list, EntryFilter filter,
                         BoardPositionMap* positions) const;
  static void ReplayChessPositions(const ChessCmdInfoVector& list, EntryFilter filter,
                                   BoardPositionMap* positions);
  static void ReplayGoPositions(const ChessCmdInfoVector& list, EntryFilter filter,
                                int size_kind, BoardPositionMap* positions);
  static void RemoveDeadGroups(int size_kind, BoardPositionMap* positions);
  static void FillChessStartPosition(BoardPositionMap* positions);
  static ChessInfoVector PositionsToPieces(const BoardPositionMap& positions);
  static std::string LastMoveNotation(const ChessCmdInfoVector& list);

  bool MatchOwnEcho(const LessonCommandList& board_commands);
  bool PeerCommandsConflict(const LessonCommandList& board_commands) const;

  std::string chain_;
  int32_t current_kind_ = 2;
  std::list<LessonCommand> own_queue_;
  std::map<int32_t, ChessCmdInfoVector> boards_;
  // A deque: archiving never relocates (and so never copies) the boards already archived.
  std::deque<ChessCmdInfoVector> history_;
  size_t history_entries_ = 0;
  std::map<std::string, ChessCmdInfoVector> manual_cache_;
  std::set<std::string> manuals_not_loaded_;
  std::map<std::string, std::wstring> manual_names_;
  int32_t replay_position_ = -1;
  DispatchCounts counts_;
  ManualFetcher manual_fetcher_;
};
