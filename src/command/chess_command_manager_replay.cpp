/*
 * Rebuilds board positions from command logs, steps through those logs and lists the current and
 * archived boards. An entry's cmdFlag tells whether it is applied: stepping flips flags and
 * deletes nothing, and a position replay stops at the first undone entry its filter takes.
 * Positions are a map from a point key to a piece number, where -1 marks a point that was emptied.
 * Kinds 0 to 2 start from an empty map and kind 3 from filled rows. Captures and the full replays
 * used for the history come from the callbacks in GetBoardLogRules, which may be unset.
 */
#include "command/chess_command_manager.h"

#include "base/utf_util.h"

#include <cstdio>

namespace {

// The clear, 59, counts as a step like the two moves, so one step back can undo it.
bool IsStepCode(int code) { return code == 46 || code == 51 || code == 59; }

// WalkPositions acts on step codes alone, so the extra codes in the next two filters change no
// point themselves. They only add places to stop: an undone 74 ends a preview walk but is passed
// over by WalksMoves.
bool WalksMoves(int code) { return IsStepCode(code); }
bool WalksListEntries(int code) { return IsStepCode(code) || code == 71; }
bool WalksPreviewEntries(int code) { return IsStepCode(code) || code == 67 || code == 74; }

// Column * 100 + row, computed wide so that no input overflows.
int32_t PointKey(int32_t column, int32_t row) {
  // Column 3, row 4 gives 304, which PositionsToPieces splits again into 3 and 4. That works only
  // for rows 0 to 99: column 2, row 150 gives 350 and would be read as column 3, row 50.
  return static_cast<int32_t>(static_cast<int64_t>(column) * 100 + row);
}

// An absent point and an emptied one both give -1, so callers need no separate test.
int32_t ValueAt(const BoardPositionMap& positions, int32_t key) {
  auto it = positions.find(key);
  return it == positions.end() ? -1 : it->second;
}

// A size of 0 means that the kind has no such board, and RemoveDeadGroups then does nothing.
int32_t GoSizeOfKind(int kind) {
  switch (kind) {
    case 0:
      return 9;
    case 1:
      return 13;
    case 2:
      return 19;
    default:
      return 0;
  }
}

std::string NumberedBoardName(int number) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "第%d局", number);
  return buffer;
}

}  // namespace

// --- Position replay ---------------------------------------------------------------------

void ChessCommandManager::FillChessStartPosition(BoardPositionMap* positions) {
  // The tens digit of a piece is its side and the last digit its type, as used for the letters in
  // LastMoveNotation. Column 3 of row 0 becomes 14 under key 300, and column 3 of row 7 becomes 4
  // under key 307.
  static const int32_t kBackRow[8] = {1, 2, 3, 4, 5, 3, 2, 1};
  for (int32_t column = 0; column < 8; ++column) {
    (*positions)[PointKey(column, 0)] = 10 + kBackRow[column];
    (*positions)[PointKey(column, 1)] = 10;
    (*positions)[PointKey(column, 6)] = 0;
    (*positions)[PointKey(column, 7)] = kBackRow[column];
  }
}

// Emptied points are still in the map, so they come out as pieces of kind -1 and the receiver has
// to expect them.
ChessInfoVector ChessCommandManager::PositionsToPieces(const BoardPositionMap& positions) {
  ChessInfoVector pieces;
  pieces.reserve(positions.size());
  for (const auto& point : positions) {
    ChessInfo piece;
    piece.kind = point.second;
    piece.x = point.first / 100;
    piece.y = point.first % 100;
    pieces.push_back(piece);
  }
  return pieces;
}

namespace {

// Walks the entries the filter takes, up to the first undone one: a clear empties the map,
// every move goes to on_move with its piece and its from and to keys.
template <typename OnMove>
void WalkPositions(const ChessCmdInfoVector& list, bool (*filter)(int),
                   BoardPositionMap* positions, OnMove on_move) {
  for (const ChessCmdInfo& entry : list.cmds) {
    if (!filter(entry.code)) continue;
    // Later entries are ignored even if they are flagged as applied, whereas an undone entry the
    // filter rejects does not stop the walk.
    if (!entry.cmdFlag) break;
    // The clear leaves nothing on the map, for kind 3 too: the start rows do not come back.
    if (entry.code == 59)
      positions->clear();
    else if (entry.code == 46 || entry.code == 51)
      on_move(entry, PointKey(entry.param3, entry.param4), PointKey(entry.param5, entry.param6),
              entry.param3 >= 0 && entry.param4 >= 0);
  }
}

}  // namespace

void ChessCommandManager::ReplayChessPositions(const ChessCmdInfoVector& list,
                                               EntryFilter filter,
                                               BoardPositionMap* positions) {
  WalkPositions(list, filter, positions,
                [positions](const ChessCmdInfo& entry, int32_t from_key, int32_t to_key,
                            bool from_on_board) {
                  const int32_t piece = entry.param2;
                  const int32_t target = ValueAt(*positions, to_key);
                  // A negative source column or row means a piece set down from outside the board,
                  // which is accepted only on a free point.
                  if (!from_on_board) {
                    if (target < 0 && to_key >= 0) (*positions)[to_key] = piece;
                    return;
                  }
                  // The test for target >= 0 is needed because -1 / 10 is 0 in C++, which would
                  // make a free point look like a piece of side 0.
                  if (target >= 0 && target / 10 == piece / 10) return;  // own piece there
                  const int32_t from = ValueAt(*positions, from_key);
                  // A source holding some other piece means the move does not fit this position,
                  // so it is skipped whole.
                  if (from >= 0 && from != piece) return;
                  (*positions)[from_key] = -1;
                  // With nothing on the source no piece appears on the target. A negative target
                  // key takes the piece off the board: target -1, -1 gives -101, and only the
                  // source is emptied.
                  if (from >= 0 && to_key >= 0) (*positions)[to_key] = piece;
                });
}

void ChessCommandManager::ReplayGoPositions(const ChessCmdInfoVector& list, EntryFilter filter,
                                            int size_kind, BoardPositionMap* positions) {
  WalkPositions(list, filter, positions,
                [positions, size_kind](const ChessCmdInfo& entry, int32_t from_key,
                                       int32_t to_key, bool from_on_board) {
                  // Returning here also skips the capture pass, even if the entry asks for one.
                  if (ValueAt(*positions, to_key) >= 0) return;  // an occupied point
                  if (from_on_board) {
                    // Read before the source is overwritten with -1, since the next test depends
                    // on the old value.
                    const int32_t from = ValueAt(*positions, from_key);
                    (*positions)[from_key] = -1;
                    if (from >= 0 && to_key >= 0) (*positions)[to_key] = entry.param2;
                  } else if (to_key >= 0) {
                    (*positions)[to_key] = entry.param2;
                  }
                  // Each entry carries its own capture setting, so one log can mix moves with and
                  // without captures. The new stone must already be on the map when dead groups
                  // are looked for.
                  if (entry.cmdValue) RemoveDeadGroups(size_kind, positions);
                });
}

// Without a size or a find_dead_points rule the position stays as it is.
void ChessCommandManager::RemoveDeadGroups(int size_kind, BoardPositionMap* positions) {
  const int32_t size = GoSizeOfKind(size_kind);
  const BoardLogRules& rules = GetBoardLogRules();
  if (size == 0 || !rules.find_dead_points) return;
  std::map<int32_t, int32_t> stones;
  for (const auto& point : *positions) {
    const int32_t column = point.first / 100;
    const int32_t row = point.first % 100;
    // Only occupied points within the board reach the rule: on a board of size 9, key 905 is
    // column 9 and is left out. Negative keys are left out as well.
    if (point.second >= 0 && point.first >= 0 && column < size && row < size)
      stones.emplace(point.first, point.second);
  }
  for (int32_t key : rules.find_dead_points(size, stones)) (*positions)[key] = -1;
}

// The start position and the rules follow current_kind_, not the list, so the list has to be of
// the current kind.
void ChessCommandManager::ReplayToPositions(const ChessCmdInfoVector& list, EntryFilter filter,
                                            BoardPositionMap* positions) const {
  if (current_kind_ == 3) {
    FillChessStartPosition(positions);
    ReplayChessPositions(list, filter, positions);
  } else {
    ReplayGoPositions(list, filter, current_kind_, positions);
  }
}

void ChessCommandManager::ReplayCurrentBoard(int kind, BoardPositionMap* positions) const {
  const ChessCmdInfoVector* list = FindBoard(kind);
  // Without a board the map stays empty, without even the start rows of kind 3, and
  // IsCurrentBoardChanged then reports no change.
  if (!list) return;
  if (kind == 3) {
    FillChessStartPosition(positions);
    ReplayChessPositions(*list, WalksMoves, positions);
  } else {
    ReplayGoPositions(*list, WalksMoves, current_kind_, positions);
  }
}

void ChessCommandManager::GetCurrentPieces(int kind, ChessInfoVector* out) const {
  BoardPositionMap positions;
  ReplayCurrentBoard(kind, &positions);
  ChessInfoVector pieces = PositionsToPieces(positions);
  out->insert(out->end(), pieces.begin(), pieces.end());
}

void ChessCommandManager::GetListPieces(ChessInfoVector* out,
                                        const ChessCmdInfoVector& list) const {
  BoardPositionMap positions;
  ReplayToPositions(list, WalksListEntries, &positions);
  ChessInfoVector pieces = PositionsToPieces(positions);
  out->insert(out->end(), pieces.begin(), pieces.end());
}

bool ChessCommandManager::IsCurrentBoardChanged(int kind) const {
  if (kind > 3) return false;
  BoardPositionMap positions;
  ReplayCurrentBoard(kind, &positions);
  // A point whose stone was captured is still in the map as -1, so the board counts as changed
  // even when no stone is left on it.
  if (kind < 3) return !positions.empty();
  BoardPositionMap start;
  FillChessStartPosition(&start);
  // If piece 0 goes from key 406 to 404, key 406 holds -1 instead of 0 and the board is changed.
  // Moving it back does not undo that, because 404 is now in the map but not in the start
  // position.
  for (const auto& point : positions) {
    auto it = start.find(point.first);
    if (it == start.end() || it->second != point.second) return true;
  }
  return false;
}

// --- Stepping ----------------------------------------------------------------------------

namespace {

// The automatic-capture entries before the first undone move are applied.
void ApplyLeadingAutoTakes(ChessCmdInfoVector* list) {
  for (ChessCmdInfo& entry : list->cmds) {
    if (IsStepCode(entry.code) && !entry.cmdFlag) break;
    if (entry.code == 74) entry.cmdFlag = 1;
  }
}

}  // namespace

// A count of -1 undoes everything after the first entry; otherwise count is the number of steps to
// undo. The loop ends at index 1, so it never touches the first entry. Entries that are not steps
// are undone on the way without being counted.
void ChessCommandManager::StepBackList(ChessCmdInfoVector* list, int count) {
  auto& cmds = list->cmds;
  const bool all = count == -1;
  int remaining = count;
  size_t last_looked = 0;
  for (size_t i = cmds.size(); i-- > 1 && (all || remaining > 0);) {
    last_looked = i;
    // Already undone entries do not use up the count, so repeated calls carry on from where the
    // last one stopped.
    if (!cmds[i].cmdFlag) continue;
    cmds[i].cmdFlag = 0;
    if (IsStepCode(cmds[i].code) && !all) --remaining;
  }
  // Reaching index 1 or 2 is treated as being back at the head of the log, where the 74 entries
  // are switched off. Take 67, 74 and four applied moves: stepping back one stops at index 5 and
  // leaves the 74 applied, while stepping back four stops at index 2 and switches it off.
  if (all || last_looked == 1 || last_looked == 2 || cmds.size() <= 2) {
    for (ChessCmdInfo& entry : cmds)
      if (entry.code == 74) entry.cmdFlag = 0;
  } else {
    ApplyLeadingAutoTakes(list);
  }
}

void ChessCommandManager::StepForwardList(ChessCmdInfoVector* list, int count) {
  auto& cmds = list->cmds;
  // There cannot be more steps than entries, so for -1 the list size is enough to apply the whole
  // list.
  int64_t remaining = count == -1 ? static_cast<int64_t>(cmds.size()) : count;
  for (size_t i = 0; i < cmds.size() && remaining > 0; ++i) {
    if (cmds[i].cmdFlag) continue;
    // Undone entries ahead of the next step are applied along with it and are not counted: with
    // 71, 46, 46 all undone, a count of 1 applies the 71 and the first 46.
    cmds[i].cmdFlag = 1;
    if (IsStepCode(cmds[i].code)) --remaining;
  }
  // The loop stops right at the last counted step, so a 74 directly behind it is applied only
  // here.
  ApplyLeadingAutoTakes(list);
}

void ChessCommandManager::StepBackCurrentBoard(int count) {
  if (ChessCmdInfoVector* current = CurrentList()) StepBackList(current, count);
}

void ChessCommandManager::StepForwardCurrentBoard(int count) {
  if (ChessCmdInfoVector* current = CurrentList()) StepForwardList(current, count);
}

bool ChessCommandManager::CanStepBack() const {
  const ChessCmdInfoVector* current = CurrentList();
  if (!current) return false;
  for (const ChessCmdInfo& entry : current->cmds)
    if (IsStepCode(entry.code) && entry.cmdFlag) return true;
  return false;
}

bool ChessCommandManager::CanStepForward() const {
  const ChessCmdInfoVector* current = CurrentList();
  if (!current) return false;
  for (const ChessCmdInfo& entry : current->cmds)
    if (IsStepCode(entry.code) && !entry.cmdFlag) return true;
  return false;
}

// Previews a step on a copy, so the current board keeps its flags. Direction 0 steps forward, 1
// steps back, and another value shows the position as it stands. The result is the
// automatic-capture setting in force at that point.
bool ChessCommandManager::StepBackForward(int direction, int count, ChessInfoVector* out,
                                          const BoardReplayCallback& callback) const {
  ChessCmdInfoVector copy;
  if (const ChessCmdInfoVector* current = CurrentList()) copy.cmds = current->cmds;
  if (direction == 0)
    StepForwardList(&copy, count);
  else if (direction == 1)
    StepBackList(&copy, count);
  // A callback takes over the whole job: out is not filled and the result is false whatever the
  // log says.
  if (callback) {
    callback(copy, nullptr, std::function<int32_t(int32_t, int32_t)>());
    return false;
  }
  bool auto_take = false;
  // The last applied 74 before the first undone entry decides, as each one replaces the setting
  // before it.
  for (const ChessCmdInfo& entry : copy.cmds) {
    if (!entry.cmdFlag) break;
    if (entry.code == 74) auto_take = entry.cmdValue != 0;
  }
  BoardPositionMap positions;
  ReplayToPositions(copy, WalksPreviewEntries, &positions);
  if (out) {
    ChessInfoVector pieces = PositionsToPieces(positions);
    out->insert(out->end(), pieces.begin(), pieces.end());
  }
  return auto_take;
}

// --- Lists -------------------------------------------------------------------------------

int ChessCommandManager::GetBoardKind(const ChessCmdInfoVector& list) {
  // The first entry of these codes decides, even if its param1 is negative; an empty list gives
  // -1.
  for (const ChessCmdInfo& entry : list.cmds)
    if (entry.code == 40 || entry.code == 52 || entry.code == 67) return entry.param1;
  return -1;
}

std::wstring ChessCommandManager::GetBoardName(const ChessCmdInfoVector& list) {
  for (const ChessCmdInfo& entry : list.cmds)
    if (entry.code == 67 || entry.code == 52) return UTF8ToUTF16(entry.textParam);
  return std::wstring();
}

// Searches from the end, so the latest 67 decides. Without one *rule_mode is not written, and the
// caller should set it beforehand.
void ChessCommandManager::GetRuleMode(const ChessCmdInfoVector& list, int* rule_mode) {
  for (auto it = list.cmds.rbegin(); it != list.cmds.rend(); ++it) {
    if (it->code == 67) {
      *rule_mode = it->param2;
      return;
    }
  }
}

void ChessCommandManager::ReplayGoCommands(const ChessCmdInfoVector& list, ChessInfoVector* out,
                                           int32_t* board_size) {
  const BoardLogRules& rules = GetBoardLogRules();
  int32_t size = 0;
  // Set before the early return, so the caller gets 0 and not a stale size when there is no replay
  // rule.
  if (board_size) *board_size = 0;
  if (!rules.replay_go) return;
  ChessInfoVector stones = rules.replay_go(list, &size);
  if (board_size) *board_size = size;
  out->insert(out->end(), stones.begin(), stones.end());
}

void ChessCommandManager::ReplayChessCommands(const ChessCmdInfoVector& list,
                                              ChessInfoVector* out) {
  const BoardLogRules& rules = GetBoardLogRules();
  if (!rules.replay_chess) return;
  // These defaults go to the rule when the list has no 67; otherwise the first 67 sets both.
  bool rule_mode = false;
  bool first_side = true;
  for (const ChessCmdInfo& entry : list.cmds) {
    if (entry.code == 67) {
      rule_mode = entry.param2 == 1;
      first_side = entry.param4 == 1;
      break;
    }
  }
  ChessInfoVector pieces = rules.replay_chess(list, rule_mode, first_side);
  out->insert(out->end(), pieces.begin(), pieces.end());
}

// --- History -----------------------------------------------------------------------------

std::vector<const ChessCmdInfoVector*> ChessCommandManager::GetKindedArchivedBoards() const {
  // The pointers lead into history_ and are good only until it changes, so use them at once and do
  // not keep them.
  std::vector<const ChessCmdInfoVector*> boards;
  for (const ChessCmdInfoVector& board : history_)
    if (GetBoardKind(board) >= 0) boards.push_back(&board);
  return boards;
}

// The index counts only archived boards that have a kind. An index out of range gives an empty
// list, whose kind is -1, and ReplayBoard relies on that instead of checking the index itself.
ChessCmdInfoVector ChessCommandManager::GetBoardCommands(int index) const {
  // One named result, so that it is returned without another copy (a copy takes a serial).
  ChessCmdInfoVector copy;
  std::vector<const ChessCmdInfoVector*> boards = GetKindedArchivedBoards();
  if (index >= 0 && index < static_cast<int>(boards.size())) {
    copy.cmds = boards[index]->cmds;
    copy.serial = boards[index]->serial;
  }
  return copy;
}

// Here the index counts all archived boards, including those without a kind, which give -1.
int ChessCommandManager::GetArchivedBoardKind(int index) const {
  if (index < 0 || index >= static_cast<int>(history_.size())) return -1;
  return GetBoardKind(history_[index]);
}

// Each output pointer may be null, and the part belonging to it is then skipped. The pieces are
// appended to what the vector already holds.
int ChessCommandManager::ReplayBoard(int index, std::string* name, int* rule_mode,
                                     ChessInfoVector* pieces) const {
  const ChessCmdInfoVector list = GetBoardCommands(index);
  const int kind = GetBoardKind(list);
  if (kind < 0) return -1;
  std::wstring board_name = GetBoardName(list);
  // A board without a name is numbered from 1, so index 0 gets the number 1.
  if (name) *name = board_name.empty() ? NumberedBoardName(index + 1) : UTF16ToUTF8(board_name);
  if (rule_mode) GetRuleMode(list, rule_mode);
  if (pieces) {
    if (kind == 3)
      ReplayChessCommands(list, pieces);
    else
      ReplayGoCommands(list, pieces);
  }
  return kind;
}

// Appends the archived boards in order and the current one last. The result is true only if a line
// for the current board was added, which needs move commands in its log.
bool ChessCommandManager::GetHistoryList(std::vector<HistoryBoardEntry>* out) {
  WriteBackCurrent();
  auto has_applied_moves = [](const ChessCmdInfoVector& list) {
    for (const ChessCmdInfo& entry : list.cmds)
      if (IsStepCode(entry.code) && entry.cmdFlag) return true;
    return false;
  };
  for (int i = 0; i < static_cast<int>(history_.size()); ++i) {
    HistoryBoardEntry line;
    const int kind = ReplayBoard(i, &line.name, &line.ruleMode, &line.pieces);
    if (kind < 0) continue;
    line.isCurrent = false;
    line.hasAppliedMoves = has_applied_moves(history_[i]);
    line.kind = kind;
    line.historyIndex = i;
    out->push_back(std::move(line));
  }
  const ChessCmdInfoVector* current = CurrentList();
  if (!current || !HasMoveCommands(*current)) return false;
  HistoryBoardEntry line;
  line.isCurrent = true;
  line.hasAppliedMoves = has_applied_moves(*current);
  line.kind = current_kind_;
  GetRuleMode(*current, &line.ruleMode);
  line.historyIndex = 0;
  const std::wstring board_name = GetBoardName(*current);
  // A replayed board keeps its archive number: position 2 gives 3. A new board gets the next free
  // one, so with four archived boards it is 5.
  const int number =
      replay_position_ >= 0 ? replay_position_ + 1 : static_cast<int>(history_.size()) + 1;
  line.name = "当前-" + (board_name.empty() ? NumberedBoardName(number) : UTF16ToUTF8(board_name));
  if (current_kind_ == 3)
    ReplayChessCommands(*current, &line.pieces);
  else
    ReplayGoCommands(*current, &line.pieces);
  out->push_back(std::move(line));
  return true;
}

void ChessCommandManager::GetRecordBoards(std::vector<ChessCmdInfoVector>* out) const {
  for (const ChessCmdInfoVector& board : history_) {
    ChessCmdInfoVector points;
    for (const ChessCmdInfo& entry : board.cmds)
      if (entry.code == 53) points.cmds.push_back(entry);
    // Boards without a 53 are left out, so a position in the result is not an index into history_.
    if (!points.cmds.empty()) out->push_back(std::move(points));
  }
}

// Gives the record points as they will stand once the queued commands have run. The queue is
// played onto a copy of the log, so neither the board nor the queue changes.
void ChessCommandManager::GetBoardRecordPoints(int kind, std::vector<ChessCmdInfo>* out) const {
  const ChessCmdInfoVector* board = FindBoard(kind);
  if (!board) return;
  ChessCmdInfoVector copy;
  copy.cmds = board->cmds;
  // Follows which board the queue has selected at each point, because moves and record points
  // carry no kind of their own and count only while the requested kind is selected.
  int tracking = current_kind_;
  const BoardLogRules& rules = GetBoardLogRules();
  for (const LessonCommand& pending : own_queue_) {
    const CommandArgList& args = pending.args;
    switch (pending.code) {
      case 40:
        if (!args.empty()) tracking = args[0].intValue;
        break;
      case 52:
      case 59:
        if (args.empty()) break;
        tracking = args[0].intValue;
        // Opening or clearing this board in the queue drops the record points collected so far as
        // well.
        if (tracking == kind) copy.cmds.clear();
        break;
      case 46:
      case 51:
        if (tracking != kind || args.size() < 5 || copy.cmds.size() >= kMaxListEntries) break;
        copy.cmds.push_back(
            MakeMoveEntry(pending.code, args, rules.is_auto_take && rules.is_auto_take()));
        DropUndoneCommands(&copy);
        break;
      case 53: {
        if (tracking != kind || args.size() < 4 || copy.cmds.size() >= kMaxListEntries) break;
        ChessCmdInfo entry;
        // Filled before the push, so the copy passed in holds the earlier queued moves but not
        // this point itself.
        FillRecordPoint(args, copy, current_kind_, &entry);
        copy.cmds.push_back(std::move(entry));
        break;
      }
      default:
        break;
    }
  }
  for (const ChessCmdInfo& entry : copy.cmds)
    if (entry.code == 53) out->push_back(entry);
}

// Piece 10 moving from column 4, row 1 to column 4, row 3 gives "Pe7-e5": 10 % 10 is 0 for P, 4 +
// 97 is the code of "e", and rows 1 and 3 are ranks 7 and 5.
std::string ChessCommandManager::LastMoveNotation(const ChessCmdInfoVector& list) {
  static const char* const kPieceLetters[6] = {"P", "R", "N", "B", "Q", "K"};
  // The flag is not looked at, so an undone step at the end of the list is still the one
  // described.
  const ChessCmdInfo* last = nullptr;
  for (const ChessCmdInfo& entry : list.cmds)
    if (IsStepCode(entry.code)) last = &entry;
  if (!last) return std::string();
  // The file letter of column number n is the character (n + 96) mod 256 (1 = "a"); the
  // rank of row number 1..8 is 8..1, anything else 0.
  auto file = [](int32_t column) {
    const char letter = static_cast<char>((static_cast<int64_t>(column) + 1 + 96) & 0xff);
    // Column 159 gives 256, which wraps to 0; the letter is then left out so that no null
    // character gets into the text.
    return letter ? std::string(1, letter) : std::string();
  };
  auto rank = [](int32_t row) {
    const int64_t number = static_cast<int64_t>(row) + 1;
    return std::to_string(number >= 1 && number <= 8 ? 9 - number : 0);
  };
  // The remainder of a negative piece is negative or 0 in C++, hence the lower bound before the
  // array is indexed. Types 6 to 9 get no letter.
  const int32_t kind = last->param2 % 10;
  std::string text = kind >= 0 && kind < 6 ? kPieceLetters[kind] : "";
  text += file(last->param3) + rank(last->param4) + "-" + file(last->param5) + rank(last->param6);
  return text;
}
