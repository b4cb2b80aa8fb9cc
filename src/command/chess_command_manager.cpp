/*
 * Keeps the lesson's board logs and changes them command by command. AddCommand filters the codes
 * and DispatchCommand passes each to a handler, which checks its arguments and limits, updates the
 * lists and, except for codes 7 and 65, extends the MD5 chain. boards_ holds one list per board
 * kind, current_kind_ picks the one being written, and history_ holds boards left behind.
 * replay_position_ links them: below zero the current board is live and is archived when a new
 * board replaces it, otherwise it is the index of the history entry the current board is written
 * back to.
 */
#include "command/chess_command_manager.h"

#include "api/request_signing.h"
#include "base/string_util.h"
#include "common/json_util.h"
#include "common/log.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <string_view>

namespace {

BoardLogRules& Rules() {
  static BoardLogRules rules;
  return rules;
}

bool IsMoveCode(int code) { return code == 46 || code == 51; }

// The chain's field of a command: its code and values as decimal texts back to back, made
// in place, without a text per value or for the whole.
class DecimalField {
 public:
  // No separator is written: code 46 with 1, 2, 3, 4, 5 gives 4612345. Eight numbers of at most 11
  // characters need 88 of the 96 bytes, so a longer value list needs a larger buffer.
  DecimalField(int code, std::initializer_list<int32_t> values) {
    char* end = buffer_ + sizeof buffer_;
    char* at = std::to_chars(buffer_, end, code).ptr;
    for (int32_t value : values) at = std::to_chars(at, end, value).ptr;
    size_ = static_cast<size_t>(at - buffer_);
  }
  // The view points into this object, so it lasts no longer than the temporary; UpdateMd5Chain is
  // done with it within the same full expression.
  operator std::string_view() const { return std::string_view(buffer_, size_); }

 private:
  char buffer_[12 * 8];  // a code and at most seven values of 11 characters
  size_t size_ = 0;
};

}  // namespace

void SetBoardLogRules(BoardLogRules rules) { Rules() = std::move(rules); }

const BoardLogRules& GetBoardLogRules() { return Rules(); }

ChessCommandManager* ChessCommandManager::GetInstance() {
  static ChessCommandManager instance;
  return &instance;
}

ChessCommandManager::ChessCommandManager() = default;

ChessCommandManager::~ChessCommandManager() = default;

bool ChessCommandManager::IsBoardCommand(int code) {
  switch (code) {
    case 7:
    case 40:
    case 46:
    case 51:
    case 52:
    case 53:
    case 59:
    case 65:
    case 67:
    case 70:
    case 71:
    case 74:
    case 75:
      return true;
    default:
      return false;
  }
}

void ChessCommandManager::AddCommand(int code, const CommandArgList& args, bool replay) {
  if (!IsBoardCommand(code)) return;
  DispatchCommand(code, args, replay);
}

// Handlers return true when the command was taken and false when it was refused, and that alone
// feeds the counters. An unknown code returns early and is counted as neither.
bool ChessCommandManager::DispatchCommand(int code, const CommandArgList& args, bool replay) {
  bool acted = false;
  switch (code) {
    case 7:
      acted = OnStartCourse(args);
      break;
    case 40:
      acted = OnChangeBoard(args);
      break;
    case 46:
    case 51:
      acted = OnMoveCommand(code, args);
      break;
    case 52:
      acted = OnNewBoard(args);
      break;
    case 53:
      acted = OnRecordPoint(args);
      break;
    case 59:
      acted = OnClearBoard(args);
      break;
    case 65:
      acted = OnBoardMode(args);
      break;
    case 67:
      acted = OnBoardInfo(args);
      break;
    case 70:
      acted = OnStepBackForward(args);
      // A step command renews the serial whatever it did, so that a window waiting for its
      // step to come back sees it.
      if (ChessCmdInfoVector* current = CurrentList()) current->serial = ChessCmdInfoVector::NextSerial();
      break;
    case 71:
      acted = OnLoadManual(args, replay);
      break;
    case 74:
      acted = OnAutoTake(args);
      break;
    case 75:
      acted = OnSelectHistoryBoard(args);
      break;
    default:
      return false;
  }
  if (acted)
    ++counts_.applied;
  else
    ++counts_.refused;
  return acted;
}

ChessCmdInfoVector* ChessCommandManager::FindBoard(int kind) {
  auto it = boards_.find(kind);
  return it == boards_.end() ? nullptr : &it->second;
}

const ChessCmdInfoVector* ChessCommandManager::FindBoard(int kind) const {
  auto it = boards_.find(kind);
  return it == boards_.end() ? nullptr : &it->second;
}

std::vector<int> ChessCommandManager::GetBoardKinds() const {
  std::vector<int> kinds;
  for (const auto& board : boards_) kinds.push_back(board.first);
  return kinds;
}

ChessCmdInfoVector* ChessCommandManager::CurrentList() { return FindBoard(current_kind_); }

const ChessCmdInfoVector* ChessCommandManager::CurrentList() const {
  return FindBoard(current_kind_);
}

// Serials start at 0, so -1 cannot be mistaken for a board's.
int ChessCommandManager::GetCurrentBoardSerial() const {
  const ChessCmdInfoVector* current = CurrentList();
  return current ? current->serial : -1;
}

int ChessCommandManager::GetBoardCount() const { return static_cast<int>(history_.size()); }

void ChessCommandManager::PrependCurrentBoardCommands(ChessCmdInfoVector* list) const {
  const ChessCmdInfoVector* current = CurrentList();
  if (!current || !list) return;
  list->cmds.insert(list->cmds.begin(), current->cmds.begin(), current->cmds.end());
}

// With boards_ empty there is no current list, so commands that append are refused until one such
// as 40 or 52 opens a board. Cached manuals, their names and the notes of failed loads stay.
void ChessCommandManager::Clear() {
  replay_position_ = -1;
  chain_.clear();
  current_kind_ = 2;
  own_queue_.clear();
  boards_.clear();
  history_.clear();
  history_entries_ = 0;
  counts_ = DispatchCounts();
}

void ChessCommandManager::ClearForTesting() {
  Clear();
  manual_cache_.clear();
  manuals_not_loaded_.clear();
  manual_names_.clear();
  manual_fetcher_ = nullptr;
}

// Each link depends on the one before, so the chain covers the order of the commands as well as
// their values. Handlers call this only after their checks, so a refused command leaves it
// unchanged.
void ChessCommandManager::UpdateMd5Chain(std::string_view field_text) {
  // The next link hashes the last one's text and the field, written over the last one.
  Md5HexOfJoined(chain_, field_text, &chain_);
  // A lesson log that takes no lines makes the statement's template for nothing: every
  // board command comes here.
  if (LogClassOnline::Instance()->GetWriter()->Accepting())
    CLOG_O2O(L"Chess: {0}, ChessMd5: {1}") << std::string(field_text) << chain_;
}

// --- Bounds ------------------------------------------------------------------------------

size_t ChessCommandManager::HeldEntries() const {
  // history_entries_ is a running total, so code that changes the size of a history list must
  // adjust it too; the open lists are counted afresh each time.
  size_t held = history_entries_;
  for (const auto& board : boards_) held += board.second.cmds.size();
  return held;
}

bool ChessCommandManager::CanGrow(size_t entries) const {
  // The first test also keeps the sum in the second from wrapping round for a huge count. Reaching
  // the limit exactly is allowed.
  if (entries > kMaxLogEntries || HeldEntries() + entries > kMaxLogEntries) {
    LOG_WAR(L"ChessCommandManager: the board log is full, a command is refused");
    return false;
  }
  return true;
}

bool ChessCommandManager::CanAppendTo(const ChessCmdInfoVector& list) const {
  if (list.cmds.size() >= kMaxListEntries) {
    LOG_WAR(L"ChessCommandManager: a board list is full, a command is refused");
    return false;
  }
  return CanGrow(1);
}

bool ChessCommandManager::CanOpenKind(int kind) const {
  if (IsBoardKind(kind)) return true;
  LOG_WAR(L"ChessCommandManager: {0} is no board kind, refused") << kind;
  return false;
}

// --- Switches ----------------------------------------------------------------------------

void ChessCommandManager::WriteBackCurrent(bool take) {
  // Works only while a history entry is selected; ArchiveCurrent works only while none is, so
  // calling both in turn saves the board at most once. With take the list is moved out, and the
  // caller must clear or refill it.
  ChessCmdInfoVector* current = CurrentList();
  if (!current || replay_position_ < 0 ||
      replay_position_ >= static_cast<int32_t>(history_.size()))
    return;
  ChessCmdInfoVector& entry = history_[replay_position_];
  history_entries_ -= entry.cmds.size();
  if (take)
    entry.cmds = std::move(current->cmds);
  else
    entry.cmds = current->cmds;
  history_entries_ += entry.cmds.size();
}

void ChessCommandManager::ArchiveCurrent(int32_t serial, bool take) {
  ChessCmdInfoVector* current = CurrentList();
  if (!current || replay_position_ >= 0 || !HasMoveCommands(*current)) return;
  history_.emplace_back();
  ChessCmdInfoVector& archived = history_.back();
  archived.serial = serial;
  if (take)
    archived.cmds = std::move(current->cmds);
  else
    archived.cmds = current->cmds;
  history_entries_ += archived.cmds.size();
}

// The board being left is saved first, because its list is emptied below. With kind 2 current, a
// 52 for kind 3 leaves the entry in the list of kind 3 and empties that of kind 2; a 52 for kind 2
// adds the entry and then clears it again.
void ChessCommandManager::ApplyNewBoard(int kind, const ChessCmdInfo& entry) {
  ChessCmdInfoVector* previous = CurrentList();
  if (previous) {
    WriteBackCurrent(true);
    ArchiveCurrent(ChessCmdInfoVector::NextSerial(), true);
  }
  ChessCmdInfoVector* target = FindBoard(kind);
  if (!target) {
    boards_.emplace(kind, ChessCmdInfoVector({entry}));
    current_kind_ = kind;
  } else {
    target->cmds.clear();
    target->cmds.push_back(entry);
  }
  // A new board of the current kind ends up empty: its name comes with the 67 that follows.
  if (previous) previous->cmds.clear();
}

// Copies what followed the last heading (52 or 67), leaving out entries 40, 52 and 67. From 52 46
// 67 46 59 it copies the final 46 and 59. When the heading is the very last entry nothing follows
// it, so the copy starts at 0: from 67 46 67 it takes the 46.
void ChessCommandManager::AppendBoardMoves(const ChessCmdInfoVector& from,
                                           ChessCmdInfoVector* to) {
  size_t start = 0;
  for (size_t i = from.cmds.size(); i-- > 0;) {
    const int code = from.cmds[i].code;
    if (code == 52 || code == 67) {
      start = (i + 1 == from.cmds.size()) ? 0 : i + 1;
      break;
    }
  }
  for (size_t i = start; i < from.cmds.size(); ++i) {
    const int code = from.cmds[i].code;
    if (code == 40 || code == 52 || code == 67) continue;
    to->cmds.push_back(from.cmds[i]);
  }
}

void ChessCommandManager::ApplyBoardInfo(int kind, const ChessCmdInfo& entry) {
  // Both serials are drawn first, so the new board's is lower than that of the archived one.
  const int32_t new_serial = ChessCmdInfoVector::NextSerial();
  const int32_t archive_serial = ChessCmdInfoVector::NextSerial();
  // Must come before the history is read: if layout_index names the selected entry, the copy below
  // then includes the moves made since it was selected.
  WriteBackCurrent();
  const ChessCmdInfoVector* current = CurrentList();
  ChessCmdInfoVector board;
  const int32_t layout = entry.param5;
  const int32_t layout_index = entry.param6;
  // Layout 0 starts afresh, 1 carries over the current board's moves, and others take those of the
  // history entry at layout_index; an index outside the history leaves the list empty.
  if (layout == 0) {
    board.cmds.push_back(entry);
  } else if (layout == 1) {
    board.cmds.push_back(entry);
    if (current) AppendBoardMoves(*current, &board);
  } else if (layout_index >= 0 && layout_index < static_cast<int32_t>(history_.size())) {
    board.cmds.push_back(entry);
    AppendBoardMoves(history_[layout_index], &board);
  }
  // Archived only after the index was used, so the board just left cannot be chosen by it. It is
  // copied, not moved, since its list stays in boards_ when the kind changes.
  ArchiveCurrent(archive_serial);
  ChessCmdInfoVector& stored = boards_[kind];
  stored.cmds = std::move(board.cmds);
  stored.serial = new_serial;
  current_kind_ = kind;
}

// Once a new move, clear or switch is recorded, undone commands can no longer be stepped forward
// to. Callers push the new entry first, so it must not start with cmdFlag 0 or it would be removed
// here too.
void ChessCommandManager::DropUndoneCommands(ChessCmdInfoVector* list) {
  auto& cmds = list->cmds;
  cmds.erase(std::remove_if(cmds.begin(), cmds.end(),
                            [](const ChessCmdInfo& c) { return c.cmdFlag == 0; }),
             cmds.end());
}

// Decides whether a board is worth archiving. Undone commands count too, as cmdFlag is not looked
// at; a list with just 7, 40, 52, 53, 65 or 67 does not qualify.
bool ChessCommandManager::HasMoveCommands(const ChessCmdInfoVector& list) {
  return std::any_of(list.cmds.begin(), list.cmds.end(), [](const ChessCmdInfo& c) {
    return IsMoveCode(c.code) || c.code == 59 || c.code == 74;
  });
}

bool ChessCommandManager::ListHasMoveCommands(const ChessCmdInfoVector& list) {
  return HasMoveCommands(list);
}

bool ChessCommandManager::CurrentBoardHasMoves() const {
  const ChessCmdInfoVector* current = CurrentList();
  return replay_position_ < 0 && current && HasMoveCommands(*current);
}

// --- Handlers ----------------------------------------------------------------------------

bool ChessCommandManager::OnStartCourse(const CommandArgList& args) {
  ChessCmdInfoVector* current = CurrentList();
  if (args.size() < 2 || !current || !CanAppendTo(*current)) return false;
  ChessCmdInfo entry;
  entry.code = 7;
  int64_t course_id = 0;
  StringToInt64(args[0].text, &course_id);
  entry.param1 = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(course_id)));
  entry.textParam = args[1].text;
  current->cmds.push_back(std::move(entry));
  return true;
}

bool ChessCommandManager::OnChangeBoard(const CommandArgList& args) {
  if (args.empty()) return false;
  const int32_t kind = args[0].intValue;
  // Entry 40 is recorded only when it opens a list; going back to a kind already open keeps its
  // list as it was.
  if (!FindBoard(kind)) {
    if (!CanOpenKind(kind) || !CanGrow(1)) return false;
    ChessCmdInfo entry;
    entry.code = 40;
    entry.param1 = kind;
    boards_.emplace(kind, ChessCmdInfoVector({entry}));
    replay_position_ = -1;
  }
  current_kind_ = kind;
  UpdateMd5Chain(DecimalField(40, {kind}));
  return true;
}

ChessCmdInfo ChessCommandManager::MakeMoveEntry(int code, const CommandArgList& args,
                                                bool auto_take) {
  ChessCmdInfo entry;
  entry.code = code;
  entry.cmdValue = auto_take ? 1 : 0;
  entry.param2 = args[0].intValue;
  entry.param3 = args[1].intValue;
  entry.param4 = args[2].intValue;
  entry.param5 = args[3].intValue;
  entry.param6 = args[4].intValue;
  return entry;
}

bool ChessCommandManager::OnMoveCommand(int code, const CommandArgList& args) {
  ChessCmdInfoVector* current = CurrentList();
  if (args.size() < 5 || !current || !CanAppendTo(*current)) return false;
  const bool auto_take = Rules().is_auto_take && Rules().is_auto_take();
  current->cmds.push_back(MakeMoveEntry(code, args, auto_take));
  DropUndoneCommands(current);
  UpdateMd5Chain(DecimalField(code, {args[0].intValue, args[1].intValue, args[2].intValue,
                                     args[3].intValue, args[4].intValue}));
  return true;
}

bool ChessCommandManager::OnNewBoard(const CommandArgList& args) {
  if (args.size() < 2) return false;
  const int32_t kind = args[0].intValue;
  const ChessCmdInfoVector* current = CurrentList();
  if (!CanOpenKind(kind) || !CanGrow((current ? current->cmds.size() : 0) + 1)) return false;
  ChessCmdInfo entry;
  entry.code = 52;
  entry.param1 = kind;
  entry.textParam = args[1].text;
  ApplyNewBoard(kind, entry);
  current_kind_ = kind;
  // Reset only now: ApplyNewBoard still needs the old position to decide whether to write the
  // board back or archive it.
  replay_position_ = -1;
  UpdateMd5Chain(std::to_string(52) + std::to_string(kind) + args[1].text);
  return true;
}

bool ChessCommandManager::OnRecordPoint(const CommandArgList& args) {
  ChessCmdInfoVector* current = CurrentList();
  if (args.size() < 4 || !current || !CanAppendTo(*current)) return false;
  ChessCmdInfo entry;
  // Filled from the list before the entry is pushed, so the entry does not see itself. Undone
  // commands stay, unlike after a move.
  FillRecordPoint(args, *current, current_kind_, &entry);
  current->cmds.push_back(std::move(entry));
  UpdateMd5Chain(
      DecimalField(53, {args[0].intValue, args[1].intValue, args[2].intValue, args[3].intValue}));
  return true;
}

void ChessCommandManager::FillRecordPoint(const CommandArgList& args,
                                          const ChessCmdInfoVector& list, int kind,
                                          ChessCmdInfo* entry) const {
  entry->code = 53;
  // Kinds other than 3 store one point from the arguments: 1, 12, 4, 5 gives the text 12 and a
  // point of kind 1 at x 4, y 5. Kind 3 ignores the arguments and takes the list's pieces, unless
  // the last move's notation is empty; then the entry has neither text nor points.
  if (kind != 3) {
    entry->textParam = std::to_string(args[1].intValue);
    ChessInfo point;
    point.kind = args[0].intValue;
    point.x = args[2].intValue;
    point.y = args[3].intValue;
    entry->points.push_back(point);
    return;
  }
  entry->textParam = LastMoveNotation(list);
  if (!entry->textParam.empty()) GetListPieces(&entry->points, list);
}

bool ChessCommandManager::OnClearBoard(const CommandArgList& args) {
  ChessCmdInfoVector* current = CurrentList();
  if (args.empty() || !current || !CanAppendTo(*current)) return false;
  const int32_t kind = args[0].intValue;
  if (!CanOpenKind(kind)) return false;
  ChessCmdInfo entry;
  entry.code = 59;
  entry.param1 = kind;
  current_kind_ = kind;
  current->cmds.push_back(std::move(entry));
  DropUndoneCommands(current);
  UpdateMd5Chain(DecimalField(59, {kind}));
  return true;
}

bool ChessCommandManager::OnBoardMode(const CommandArgList& args) {
  ChessCmdInfoVector* current = CurrentList();
  if (args.empty() || !current || !CanAppendTo(*current)) return false;
  ChessCmdInfo entry;
  entry.code = 65;
  entry.param1 = args[0].intValue;
  // Unlike a move, the mode drops no undone commands and adds nothing to the chain.
  current->cmds.push_back(std::move(entry));
  return true;
}

bool ChessCommandManager::OnBoardInfo(const CommandArgList& args) {
  if (args.size() < 4) return false;
  ChessCmdInfo entry;
  if (!MakeBoardInfoEntry(args, &entry)) {
    LOG_WAR(L"ChessCommandManager: board information that is no JSON object: {0}")
        << BoundedExcerpt(args[3].text);
    return false;
  }
  const ChessCmdInfoVector* current = CurrentList();
  if (!current) return false;
  const int32_t kind = entry.param1;
  // The new list holds at most the entry and the moves of one list; the old list may be
  // archived beside it.
  size_t source_size = current->cmds.size();
  if (entry.param5 != 0 && entry.param5 != 1 && entry.param6 >= 0 &&
      entry.param6 < static_cast<int32_t>(history_.size()))
    source_size = history_[entry.param6].cmds.size();
  // With 10 current entries and layout 1, source_size is 10 and room for 21 is asked: 10 archived,
  // 10 carried over and the new heading.
  if (source_size + 1 > kMaxListEntries || !CanOpenKind(kind) ||
      !CanGrow(current->cmds.size() + source_size + 1))
    return false;
  ApplyBoardInfo(kind, entry);
  replay_position_ = -1;
  UpdateMd5Chain(std::to_string(67) + std::to_string(kind) + args[1].text +
                 std::to_string(args[2].intValue) + args[3].text);
  return true;
}

bool ChessCommandManager::OnStepBackForward(const CommandArgList& args) {
  if (args.size() < 2) return false;
  const int32_t direction = args[0].intValue;
  const int32_t count = args[1].intValue;
  // Other directions move nothing, yet the command still counts as applied and extends the chain.
  if (direction == 0)
    StepForwardCurrentBoard(count);
  else if (direction == 1)
    StepBackCurrentBoard(count);
  UpdateMd5Chain(DecimalField(70, {direction, count}));
  return true;
}

// Live loads go to the fetcher when one is installed, even for a cached manual; a replay does not
// call it and relies on the cache.
bool ChessCommandManager::OnLoadManual(const CommandArgList& args, bool replay) {
  if (args.empty()) return false;
  const std::string& key = args[0].text;
  const std::string player_json = args.size() >= 3 ? args[2].text : std::string();
  if (replay && ReplayedLoadKeepsTheBoard(key)) {
    // Its live load never loaded it: the lesson went on on the board it had, as here.
    LOG_WAR(L"ChessCommandManager: manual {0} did not load live either; the board stays") << key;
  } else if (replay && !HasCachedManual(key)) {
    // A manual the rebuild could not fetch: its board stands empty, not as the one before.
    LOG_WAR(L"ChessCommandManager: manual {0} not fetched, its board is left empty") << key;
    if (CanOpenKind(current_kind_)) {
      ArchiveAndResetBoard(current_kind_);
      replay_position_ = -1;
    }
  } else if (replay) {
    LoadManual(key, player_json, ChessCmdInfoVector());
  } else if (manual_fetcher_) {
    // Until it loads, the room goes on on the board it has: a replay that cannot fetch it
    // keeps that board too, whether this load fails or a rebuild ends it.
    if (!HasCachedManual(key)) NoteManualNotLoaded(key);
    manual_fetcher_(key, player_json);
  } else if (HasCachedManual(key)) {
    LoadManual(key, player_json, ChessCmdInfoVector());
  } else {
    LOG_WAR(L"ChessCommandManager: no manual loader for {0}") << key;
  }
  // The field records the command, not its outcome, so it is the same whether the manual loaded or
  // not. A second argument counts only when a third is there.
  if (args.size() >= 3)
    UpdateMd5Chain(std::to_string(71) + key + std::to_string(args[1].intValue) + player_json);
  else
    UpdateMd5Chain(std::to_string(71) + key);
  return true;
}

bool ChessCommandManager::OnAutoTake(const CommandArgList& args) {
  ChessCmdInfoVector* current = CurrentList();
  if (args.empty() || !current || !CanAppendTo(*current)) return false;
  const int32_t value = args[0].intValue;
  ChessCmdInfo entry;
  entry.code = 74;
  // The entry keeps just on or off while the chain takes the raw value: 5 is stored as 1 but
  // hashed as 745.
  entry.cmdValue = value != 0 ? 1 : 0;
  current->cmds.push_back(std::move(entry));
  DropUndoneCommands(current);
  if (Rules().set_auto_take) Rules().set_auto_take(value != 0);
  UpdateMd5Chain(DecimalField(74, {value}));
  return true;
}

bool ChessCommandManager::OnSelectHistoryBoard(const CommandArgList& args) {
  if (args.empty()) return false;
  const int32_t index = args[0].intValue;
  ChessCmdInfoVector* current = CurrentList();
  const int32_t history_size = static_cast<int32_t>(history_.size());
  if (index < 0 || index >= history_size || !current) return false;
  if (replay_position_ >= history_size) return false;
  const int kind = GetBoardKind(history_[index]);
  if (!CanOpenKind(kind) || !CanGrow(current->cmds.size() + history_[index].cmds.size()))
    return false;
  // The board being left is saved before history_[index] is copied. Archiving may reallocate
  // history_, so the reference to the entry is made afterwards, and selecting the same entry again
  // gets back its latest moves. With two history entries and a live board with moves, selecting 0
  // makes the live board entry 2 and sets replay_position_ to 0.
  if (replay_position_ < 0) {
    ArchiveCurrent(ChessCmdInfoVector::NextSerial(), true);
  } else {
    WriteBackCurrent(true);
  }
  current->cmds.clear();
  const ChessCmdInfoVector& taken = history_[index];
  ChessCmdInfoVector& stored = boards_[kind];
  // A copy, so the entry stays in the history; WriteBackCurrent later puts the changes back into
  // it.
  stored.cmds = taken.cmds;
  stored.serial = taken.serial;
  current_kind_ = kind;
  replay_position_ = index;
  UpdateMd5Chain(DecimalField(75, {index}));
  return true;
}

// Needs four arguments, and leaves the entry untouched when the text is no JSON object. The order
// is read only for kinds from 3 up; lower kinds get 0.
bool ChessCommandManager::MakeBoardInfoEntry(const CommandArgList& args, ChessCmdInfo* entry) {
  Json::Value info;
  if (!json_util::ParseJson(args[3].text, info) || !info.isObject()) return false;
  entry->code = 67;
  entry->param1 = args[0].intValue;
  entry->textParam = args[1].text;
  entry->param2 = args[2].intValue;
  entry->param3 = json_util::GetInt(info, "role");
  entry->param4 = entry->param1 >= 3 ? json_util::GetInt(info, "order") : 0;
  entry->param5 = json_util::GetInt(info, "layout");
  entry->param6 = json_util::GetInt(info, "layoutIndex");
  entry->text1 = json_util::GetString(info, "whiteName");
  entry->text2 = json_util::GetString(info, "whiteUrl");
  entry->text3 = json_util::GetString(info, "blackName");
  entry->text4 = json_util::GetString(info, "blackUrl");
  return true;
}
