/*
 * Applies placements, moves and removals to a Go position, in free mode or under the rules. The
 * wrapper passes a call to the adapter of the current size, which loads colours from the source,
 * picks the operation from the points present, checks it, changes the board and appends the change
 * record to the history. In rule mode that history decides the turn and ko. Replay sends a command
 * list through the same path.
 */
#include "game/go_rule_wrapper.h"

#include <algorithm>

namespace game {

namespace {

// Indexed directly by error code, so the order must follow GoRuleError; a code added after
// kGoKoPoint also needs the bound in GoRuleMessage raised.
const std::string kGoMessages[] = {
    "param error on from-grid",
    "param error on to-grid",
    "existing chess on to-grid",
    "not existing chess on from-grid",
    "cannot take chess of own color on to-grid",
    "chess id mismatching on from-grid",
    "cannot move piece out of board actively with rule",
    "cannot move piece inside of board actively with rule",
    "cannot clear board with rule",
    "not the right side to move with rule yet",
    "to-grid is a no-go point",
    "to-grid is a ko point",
};

ChangeRecord Refused(RuleError error) {
  ChangeRecord record;
  record.error = GoRuleMessage(error);
  return record;
}

}  // namespace

const std::string& GoRuleMessage(RuleError error) {
  static const std::string kEmpty;
  if (error < 0 || error > kGoKoPoint) return kEmpty;
  return kGoMessages[error];
}

// ---- GoRuleAdapterBase ----

void GoRuleAdapterBase::Reinit(bool rule_mode, bool auto_capture) {
  ruleMode = rule_mode;
  autoCapture = auto_capture;
  // SideToMove and IsKo read the history, so it must go with the stones; otherwise a new game
  // could open with white.
  history.Clear();
  Reset();
}

void GoRuleAdapterBase::SetAutoTake(bool on) {
  if (!ruleMode) autoCapture = on;
}

void GoRuleAdapterBase::ClearBoard() {
  if (ruleMode) return;
  history.Clear();
  Reset();
}

int32_t GoRuleAdapterBase::SideToMove() const {
  if (!ruleMode) return -1;
  return history.LastColour() == 0 ? 1 : 0;
}

// ---- GoRuleAdapter<N> ----

template <int N>
std::vector<GoStone> GoRuleAdapter<N>::GetStones() const {
  std::vector<GoStone> stones;
  for (int32_t c = 0; c < N; ++c)
    for (int32_t r = 0; r < N; ++r) {
      const int32_t i = c * N + r;
      if (colours[i] != -1) stones.push_back(GoStone{c, r, colours[i], moveNumbers[i]});
    }
  // Stones read from a source bring no move numbers, so several may share one; the stable sort
  // leaves those in column, then row order.
  std::stable_sort(stones.begin(), stones.end(), [](const GoStone& a, const GoStone& b) {
    return a.moveNumber < b.moveNumber;
  });
  return stones;
}

template <int N>
ChangeRecord GoRuleAdapter<N>::Operate(const GoBoardSource& source, int32_t colour,
                                       GridPoint from, GridPoint to) {
  if (source.GoBoardSize() == N) {
    source.GoStoneColours(N, colours.data());
    // Leaves only -1, 0 and 1 for the helper: a negative value is empty, 1 is white and anything
    // else, such as 2, becomes black.
    for (int32_t& v : colours) v = v < 0 ? -1 : (v == 1 ? 1 : 0);
  } else {
    colours.fill(-1);
  }
  return Dispatch(colour, from, to);
}

template <int N>
ChangeRecord GoRuleAdapter<N>::Operate(const GoRuleWrapper& source, int32_t colour,
                                       GridPoint from, GridPoint to) {
  const GoRuleAdapterBase* other = source.current();
  // In replay the source's adapter is this one, so the colours build up from command to command.
  // The cast holds because only the adapter for N has boardSize N.
  if (other && other != this && other->boardSize == N)
    colours = static_cast<const GoRuleAdapter<N>*>(other)->colours;
  return Dispatch(colour, from, to);
}

template <int N>
ChangeRecord GoRuleAdapter<N>::Dispatch(int32_t colour, GridPoint from, GridPoint to) {
  // Present means not negative; the operations check the upper bound.
  const bool has_from = from.column >= 0 && from.row >= 0;
  const bool has_to = to.column >= 0 && to.row >= 0;
  if (!has_from && !has_to) return ChangeRecord();
  if (!has_from) return Place(colour, to);
  if (!has_to) return Remove(colour, from);
  return Move(colour, from, to);
}

template <int N>
ChangeRecord GoRuleAdapter<N>::Place(int32_t colour, GridPoint p) {
  if (!p.IsValid(N)) return Refused(kGoParamErrorTo);
  const int32_t index = p.column * N + p.row;
  if (colours[index] != -1) return Refused(kGoExistingOnTo);
  // Only 0 and 1 are stones: another value from a peer or a stored list would put an
  // unknown stone on the board.
  if (colour != 0 && colour != 1) return Refused(kGoParamErrorTo);
  if (ruleMode) {
    if (SideToMove() != colour) return Refused(kGoNotSideToMove);
    if (Helper::IsSuicide(colours, p, colour)) return Refused(kGoNoGoPoint);
    if (IsKo(colour, p)) return Refused(kGoKoPoint);
  }
  const int32_t c = colour;
  ChangeRecord record;
  colours[index] = c;
  moveNumbers[index] = moveCounter++;
  record.changes.push_back(ChangeEntry{GridPoint(), p, -1, c, game::Place});
  if (ruleMode || autoCapture) {
    // The new stone must already be on the board, since it may fill a chain's last liberty. The
    // groups are worked out before any stone is lifted, so clearing one cannot alter the next. In
    // free mode a placed stone without liberties stays.
    for (const GoGroup<N>& group : Helper::FindCaptures(colours, p, GoOpponent(c))) {
      for (const GridPoint& q : group.Stones()) {
        const int32_t qi = q.column * N + q.row;
        record.changes.push_back(ChangeEntry{GridPoint(), q, colours[qi], -1, Change});
        colours[qi] = -1;
      }
    }
  }
  record.ok = true;
  RecordMove(record);
  return record;
}

// Works on a copy because IsKoShape writes a trial stone. The shape alone is not enough: the
// newest operation must have captured exactly the stone at p. If black just took a lone white
// stone at (4, 3), white cannot retake there at once in a ko shape, but may after later operations
// without captures.
template <int N>
bool GoRuleAdapter<N>::IsKo(int32_t colour, GridPoint p) const {
  GoColours<N> copy = colours;
  if (!Helper::IsKoShape(copy, p, colour)) return false;
  const std::vector<GridPoint> last = LastCaptures();
  return last.size() == 1 && last[0] == p;
}

// Captures nothing, even with autoCapture on, and leaves moveCounter alone. Equal from and to
// points are refused, because the target is tested while the stone is still there.
template <int N>
ChangeRecord GoRuleAdapter<N>::Move(int32_t colour, GridPoint f, GridPoint t) {
  if (ruleMode) return Refused(kGoNoMoveInsideWithRule);
  if (!f.IsValid(N)) return Refused(kGoParamErrorFrom);
  if (!t.IsValid(N)) return Refused(kGoParamErrorTo);
  const int32_t fi = f.column * N + f.row, ti = t.column * N + t.row;
  if (colours[fi] == -1) return Refused(kGoNotExistingOnFrom);
  if (colours[fi] != colour) return Refused(kGoIdMismatchFrom);
  if (colours[ti] != -1) return Refused(kGoExistingOnTo);
  colours[fi] = -1;
  colours[ti] = colour;
  ChangeRecord record;
  record.changes.push_back(ChangeEntry{t, f, colour, -1, game::Move});
  record.changes.push_back(ChangeEntry{GridPoint(), t, -1, colour, Change});
  record.ok = true;
  RecordMove(record);
  return record;
}

template <int N>
ChangeRecord GoRuleAdapter<N>::Remove(int32_t colour, GridPoint f) {
  if (ruleMode) return Refused(kGoNoMoveOutWithRule);
  if (!f.IsValid(N)) return Refused(kGoParamErrorFrom);
  const int32_t fi = f.column * N + f.row;
  if (colours[fi] == -1) return Refused(kGoNotExistingOnFrom);
  if (colours[fi] != colour) return Refused(kGoIdMismatchFrom);
  colours[fi] = -1;
  ChangeRecord record;
  record.changes.push_back(ChangeEntry{GridPoint(), f, colour, -1, game::Remove});
  record.ok = true;
  RecordMove(record);
  return record;
}

// The member templates are defined in this file, so each size used elsewhere must be instantiated
// here; a new size also needs a branch in SetBoardSize.
template class GoRuleAdapter<9>;
template class GoRuleAdapter<13>;
template class GoRuleAdapter<19>;

// ---- GoRuleWrapper ----

GoRuleWrapper::GoRuleWrapper(int32_t board_size, bool rule_mode, bool auto_capture) {
  SetBoardSize(board_size, rule_mode, auto_capture);
}

GoRuleWrapper::~GoRuleWrapper() = default;

// Adapters are kept once made, so current_ stays valid while the wrapper lives. If the first size
// is unsupported it stays null, which is why the forwarding methods test it.
void GoRuleWrapper::SetBoardSize(int32_t board_size, bool rule_mode, bool auto_capture) {
  if (board_size == 9) {
    if (!adapter9_) adapter9_ = std::make_unique<GoRuleAdapter<9>>(rule_mode, auto_capture);
    current_ = adapter9_.get();
  } else if (board_size == 13) {
    if (!adapter13_) adapter13_ = std::make_unique<GoRuleAdapter<13>>(rule_mode, auto_capture);
    current_ = adapter13_.get();
  } else if (board_size == 19) {
    if (!adapter19_) adapter19_ = std::make_unique<GoRuleAdapter<19>>(rule_mode, auto_capture);
    current_ = adapter19_.get();
  }
  if (current_) current_->Reinit(rule_mode, auto_capture);
}

void GoRuleWrapper::SetAutoTake(bool on) {
  if (current_) current_->SetAutoTake(on);
}
bool GoRuleWrapper::IsRuleMode() const { return current_ && current_->ruleMode; }
int32_t GoRuleWrapper::GetBoardSize() const { return current_ ? current_->boardSize : 0; }
int32_t GoRuleWrapper::GetMoveCount() const { return current_ ? current_->GetMoveCount() : 0; }
std::vector<GoStone> GoRuleWrapper::GetStones() const {
  return current_ ? current_->GetStones() : std::vector<GoStone>();
}
void GoRuleWrapper::ClearBoard() {
  if (current_) current_->ClearBoard();
}
bool GoRuleWrapper::IsWhiteToMove() const { return current_ && current_->IsWhiteToMove(); }

ChangeRecord GoRuleWrapper::Operate(const GoBoardSource& form, int32_t colour, GridPoint from,
                                    GridPoint to) {
  if (!current_) return ChangeRecord();
  return current_->Operate(form, colour, from, to);
}

ChangeRecord GoRuleWrapper::OperateForReplay(const GoRuleWrapper& source, int32_t colour,
                                             GridPoint from, GridPoint to) {
  if (!current_) return ChangeRecord();
  return current_->Operate(source, colour, from, to);
}

// ---- replay ----

int32_t GoBoardSizeFromKind(int32_t kind) {
  switch (kind) {
    case 0: return 9;
    case 1: return 13;
    case 2: return 19;
    default: return 0;
  }
}

// Code 67 wins wherever it stands in the list, and only it can set rule mode. With code 40 first
// and a later 67 holding param1 0 and param2 1, the result is size 9 in rule mode. An unknown kind
// leaves the size untouched.
void GetBoardSetupFromCommands(const ChessCmdInfoList& commands, bool* rule_mode,
                               int32_t* board_size) {
  const ChessCmdInfo* setup = nullptr;
  for (const ChessCmdInfo* cmd : commands)
    if (cmd && cmd->code == 67) {
      setup = cmd;
      if (rule_mode) *rule_mode = cmd->param2 == 1;
      break;
    }
  if (!setup)
    for (const ChessCmdInfo* cmd : commands)
      if (cmd && (cmd->code == 52 || cmd->code == 40)) {
        setup = cmd;
        break;
      }
  if (!setup) return;
  const int32_t size = GoBoardSizeFromKind(setup->param1);
  if (size && board_size) *board_size = size;
}

// Returns index plus one so that 0 can mean none: a match at index 4 gives 5, and the command
// itself is commands[4].
size_t FindLastAppliedCommand(const ChessCmdInfoList& commands, size_t position, int32_t code) {
  for (size_t i = std::min(position, commands.size()); i > 0; --i) {
    const ChessCmdInfo* cmd = commands[i - 1];
    if (cmd && cmd->code == code && cmd->cmdFlag) return i;
  }
  return 0;
}

void GoRuleWrapper::ReplayCommands(const ChessCmdInfoList& commands) {
  bool rule_mode = false;
  int32_t size = 19;
  GetBoardSetupFromCommands(commands, &rule_mode, &size);
  SetBoardSize(size, rule_mode, false);
  size_t start = 0;
  if (!IsRuleMode()) {
    const size_t r = FindLastAppliedCommand(commands, commands.size(), 59);
    if (r != 0) {
      // The skipped part may hold the auto-take setting, so its last applied value is restored.
      // With applied codes 74 at index 2 and 59 at index 6, r is 7, r2 is 3, and replay starts at
      // index 7.
      const size_t r2 = FindLastAppliedCommand(commands, r, 74);
      if (r2 != 0) SetAutoTake(commands[r2 - 1]->cmdValue != 0);
      start = r;
    }
  }
  for (size_t i = start; i < commands.size(); ++i) {
    const ChessCmdInfo* cmd = commands[i];
    if (!cmd) continue;
    // Replay ends at the first command not applied, even if applied ones follow.
    if (!cmd->cmdFlag) break;
    if (cmd->code == 46 || cmd->code == 51) {
      // The returned record is dropped, so a refused command is passed over and replay goes on.
      OperateForReplay(*this, cmd->param2, GridPoint(cmd->param3, cmd->param4),
                       GridPoint(cmd->param5, cmd->param6));
    } else if (cmd->code == 74) {
      SetAutoTake(cmd->cmdValue != 0);
    }
  }
}

}  // namespace game
