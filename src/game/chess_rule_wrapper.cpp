/*
 * Holds a chess position as 64 piece codes and turns operations on it into change records that a
 * board can show. In rule mode the engine adapter owns the real position: it judges a move, plays
 * it, and the codes are copied back from it. In free mode the codes themselves are the position
 * and light checks guard them. OperateFrom is the common entry: it loads the caller's layout,
 * picks place, remove or move by which points are given, and notes the last move. ReplayCommands
 * feeds a stored command list through that same path after a reset.
 */
#include "game/chess_rule_wrapper.h"

#include <cstring>

#include "game/position_adapter.h"

namespace game {

namespace {

// Indexed by ChessRuleError, so the texts must keep that enum's order: kChessFromEmpty is 3 and
// picks the fourth text.
const char* const kRuleTexts[] = {
    "param error on from-grid",
    "param error on to-grid",
    "existing chess on to-grid",
    "not existing chess on from-grid",
    "cannot take chess of own color on to-grid without rule",
    "chess id mismatching on from-grid",
    "chess id mismatching on from-grid and not promotion neither",
    "illegal move with rule",
    "cannot move piece into board actively with rule",
    "cannot move piece out of board actively with rule",
    "cannot clear board with rule",
};

// Code -> engine piece and back (engine: pawn 1, knight 2, bishop 3, rook 4, queen 5, king 6,
// black + 8).
const int32_t kCodeToEngine[16] = {1, 4, 2, 3, 5, 6, 0, 0, 0, 0, 9, 12, 10, 11, 13, 14};
// Inverse of the table above. Engine values without a piece (0, 7, 8, 15) give -1; engine rook 4
// gives code 1, black rook 12 gives 11.
const int32_t kEngineToCode[16] = {-1, 0, 2, 3, 1, 4, 5, -1, -1, 10, 12, 13, 11, 14, 15, -1};

ChangeRecord Refuse(RuleError error) {
  ChangeRecord record;
  record.error = ChessRuleText(error);
  return record;
}

ChangeEntry Entry(ChangeKind kind, GridPoint at, GridPoint to, int32_t before, int32_t after) {
  ChangeEntry e;
  e.at = at;
  e.to = to;
  e.before = before;
  e.after = after;
  e.kind = kind;
  return e;
}

// Column by column: (4, 6) is 4 * 8 + 6 = 38, the white pawn of column e in the start layout.
// There is no bounds check, so callers validate the point first.
int32_t Index(GridPoint p) { return p.column * 8 + p.row; }

}  // namespace

#define W(k) (k)
#define B(k) (10 + (k))
const int32_t ChessStartLayout[64] = {
    // column a: rows 0..7 (rank 8 down to rank 1)
    B(1), B(0), -1, -1, -1, -1, W(0), W(1),
    B(2), B(0), -1, -1, -1, -1, W(0), W(2),
    B(3), B(0), -1, -1, -1, -1, W(0), W(3),
    B(4), B(0), -1, -1, -1, -1, W(0), W(4),
    B(5), B(0), -1, -1, -1, -1, W(0), W(5),
    B(3), B(0), -1, -1, -1, -1, W(0), W(3),
    B(2), B(0), -1, -1, -1, -1, W(0), W(2),
    B(1), B(0), -1, -1, -1, -1, W(0), W(1),
};
#undef W
#undef B

int32_t ChessCodeColour(int32_t code) {
  if (code == -1) return -1;
  return code / 10 != 0 ? 1 : 0;
}

int32_t ChessCodeKind(int32_t code) { return code == -1 ? -1 : code % 10; }

int32_t MakeChessCode(int32_t colour, int32_t kind) {
  if (colour == -1 || kind == -1) return -1;
  return colour * 10 + kind;
}

bool IsValidChessCode(int32_t code) { return (code >= 0 && code <= 5) || (code >= 10 && code <= 15); }

// Bounded on both sides: points come from peers and stored lists.
int32_t GridToSquare(GridPoint point) {
  if (!point.IsValid(8)) return 64;
  // Rows count from the top but engine ranks from the bottom, hence the flip: (4, 6) gives (1 <<
  // 3) | 4 = 12, which is e2.
  return ((7 - point.row) << 3) | point.column;
}

// The unsigned cast turns negative squares into large numbers, so one comparison rejects both
// ends. Square 12 gives back (4, 6).
GridPoint SquareToGrid(int32_t square) {
  if (static_cast<uint32_t>(square) > 63) return GridPoint();
  return GridPoint(square & 7, 7 - (square >> 3));
}

int32_t CodeToEnginePiece(int32_t code) {
  return static_cast<uint32_t>(code) > 15 ? 0 : kCodeToEngine[code];
}

int32_t EnginePieceToCode(int32_t piece) {
  return static_cast<uint32_t>(piece) > 15 ? -1 : kEngineToCode[piece];
}

// An error outside the table yields an empty text instead of a null pointer, so the result can be
// used as a string directly.
const char* ChessRuleText(RuleError error) {
  return static_cast<uint32_t>(error) < sizeof(kRuleTexts) / sizeof(kRuleTexts[0]) ? kRuleTexts[error] : "";
}

// A Place entry keeps its landing square in at and no point in to, so the pair is swapped to read
// as from nowhere to the square. A Remove entry already reads as from the square to nowhere.
std::pair<GridPoint, GridPoint> ChangeFromTo(const ChangeEntry& entry) {
  switch (entry.kind) {
    case Place:
      return {entry.to, entry.at};
    case Move:
    case Remove:
    case Change:
      return {entry.at, entry.to};
    default:
      return {GridPoint(), GridPoint()};
  }
}

ChessRuleWrapper::ChessRuleWrapper(bool ruleMode, bool whiteFirst) {
  std::memcpy(board_, ChessStartLayout, sizeof(board_));
  Reset(ruleMode, whiteFirst);
}

ChessRuleWrapper::~ChessRuleWrapper() = default;

// A switch to free mode keeps the adapter with its old position. That is why InCheck,
// IsWhiteToMove, IsLegal and GetGameResult test ruleMode_ as well as the pointer.
void ChessRuleWrapper::Reset(bool ruleMode, bool whiteFirst) {
  ruleMode_ = ruleMode;
  whiteFirst_ = whiteFirst;
  lastFrom_ = GridPoint();
  lastTo_ = GridPoint();
  if (ruleMode_) {
    // Building an adapter is costly: one per model, reused across resets.
    if (!adapter_) adapter_ = std::make_shared<stk::PositionAdapter>(true);
    adapter_->Reset(whiteFirst_);
  }
  std::memcpy(board_, ChessStartLayout, sizeof(board_));
}

int32_t ChessRuleWrapper::PieceAt(GridPoint point) const {
  return point.IsValid(8) ? board_[Index(point)] : -1;
}

void ChessRuleWrapper::CopyBoard(int32_t out[64]) const {
  // memcpy must not be given overlapping ranges, so copying the board onto itself is skipped.
  if (out != board_) std::memcpy(out, board_, sizeof(board_));
}

std::map<GridPoint, int32_t> ChessRuleWrapper::GetPieces() const {
  std::map<GridPoint, int32_t> pieces;
  for (int32_t i = 0; i < 64; ++i)
    if (board_[i] != -1) pieces[GridPoint(i / 8, i % 8)] = board_[i];
  return pieces;
}

bool ChessRuleWrapper::InCheck() const { return ruleMode_ && adapter_ && adapter_->InCheck(); }

bool ChessRuleWrapper::IsWhiteToMove() const { return ruleMode_ && adapter_ && adapter_->IsWhiteToMove(); }

bool ChessRuleWrapper::IsLegal(GridPoint from, GridPoint to) {
  if (!ruleMode_ || !adapter_) return false;
  return adapter_->IsLegal(GridToSquare(from), GridToSquare(to));
}

// The return value says whether the game is over. The result is written only for codes 1 to 3, so
// the caller should give it a starting value.
bool ChessRuleWrapper::GetGameResult(int32_t* result) {
  if (!ruleMode_ || !adapter_) return false;
  int code = 0;
  if (!adapter_->GetGameResult(&code)) return false;
  if (result && code >= 1 && code <= 3) *result = code;
  return true;
}

std::map<GridPoint, bool> ChessRuleWrapper::GetTargets(GridPoint square) {
  std::map<GridPoint, bool> targets;
  const int32_t from = GridToSquare(square);
  if (!adapter_ || from == 64) return targets;
  for (const stk::LegalMoveInfo& m : adapter_->GetLegalMoves()) {
    if (m.from != from) continue;
    // Castling comes as the king taking its own rook, while the board marks the square where the
    // king lands: from 4 with the rook on 7 it is 6, with the rook on 0 it is 2.
    if (m.castleKingSide || m.castleQueenSide)
      targets.emplace(SquareToGrid(m.to < m.from ? m.from - 2 : m.from + 2), true);
    else
      targets.emplace(SquareToGrid(m.to), m.isCapture);
  }
  return targets;
}

ChangeRecord ChessRuleWrapper::Operate(int32_t code, GridPoint from, GridPoint to) {
  return ruleMode_ ? OperateWithRule(code, from, to) : OperateFree(code, from, to);
}

// A code equal to the piece on from is a plain move; a different code names the piece to promote
// to. The checks run before DoMove, so a refusal leaves both the adapter and board_ as they were.
ChangeRecord ChessRuleWrapper::OperateWithRule(int32_t code, GridPoint from, GridPoint to) {
  if (!adapter_ || !adapter_->IsLegal(GridToSquare(from), GridToSquare(to))) return Refuse(kChessIllegalMove);
  if (!from.IsValid(8)) return Refuse(kChessFromParam);
  const int32_t f = PieceAt(from);
  if (f == -1) return Refuse(kChessFromEmpty);
  stk::LegalMoveInfo move;
  // A white pawn (0) moved with code 4 asks for a queen, engine piece 5; if the adapter finds no
  // such promotion, the move is refused.
  if (code != f &&
      !adapter_->FindPromotionMove(GridToSquare(from), GridToSquare(to), CodeToEnginePiece(code), &move))
    return Refuse(kChessCodeMismatchNoPromotion);
  if (!to.IsValid(8)) return Refuse(kChessToParam);
  if (move.move == 0) move = adapter_->FindMove(GridToSquare(from), GridToSquare(to));

  // The codes before the move must be read here, as the copy back below overwrites board_. A
  // capture square outside 0..63 becomes no point and reads as -1.
  const int32_t tb = PieceAt(to);
  const GridPoint c = SquareToGrid(move.captureSquare);
  const int32_t cb = PieceAt(c);

  adapter_->DoMove(move.move);
  int engineBoard[64];
  adapter_->GetBoard(engineBoard);
  // Copying the whole board brings in side effects such as the castled rook, a pawn taken en
  // passant or the promoted piece, without handling them one by one.
  for (int32_t s = 0; s < 64; ++s) board_[Index(SquareToGrid(s))] = EnginePieceToCode(engineBoard[s]);

  const int32_t fa = PieceAt(from);
  const int32_t ta = PieceAt(to);
  const int32_t ca = PieceAt(c);

  ChangeRecord record;
  if (move.castleKingSide || move.castleQueenSide) {
    // Castling is encoded as the king taking its own rook: to is the rook's square.
    const GridPoint k(from.column + (move.castleKingSide ? 2 : -2), from.row);
    // On row 7 with the king on column 4: king side, the rook on 7 goes to 5 and the king to 6;
    // queen side, the rook on 0 goes to 3 and the king to 2.
    const GridPoint r(to.column + (move.castleKingSide ? -2 : 3), to.row);
    record.changes.push_back(Entry(Move, from, k, f, fa));
    record.changes.push_back(Entry(Change, k, GridPoint(), -1, f));
    record.changes.push_back(Entry(Move, to, r, tb, ta));
    record.changes.push_back(Entry(Change, r, GridPoint(), -1, tb));
  } else {
    record.changes.push_back(Entry(Move, from, to, f, fa));
    record.changes.push_back(Entry(Change, to, GridPoint(), tb, ta));
    // En passant takes a pawn that is not on the destination, so its square needs an entry of its
    // own. A white pawn going from (4, 3) to (3, 2) takes the one on (3, 3).
    if (move.isCapture && move.captureSquare != move.to)
      record.changes.push_back(Entry(Change, c, GridPoint(), cb, ca));
  }
  record.ok = true;
  return record;
}

// The code must match the piece really on from, so an operation based on an outdated board is
// refused. An enemy piece on to is overwritten and survives only as the before code of the Change
// entry.
ChangeRecord ChessRuleWrapper::OperateFree(int32_t code, GridPoint from, GridPoint to) {
  if (!from.IsValid(8)) return Refuse(kChessFromParam);
  const int32_t f = PieceAt(from);
  if (f == -1) return Refuse(kChessFromEmpty);
  if (code != f) return Refuse(kChessCodeMismatch);
  if (!to.IsValid(8)) return Refuse(kChessToParam);
  const int32_t t = PieceAt(to);
  if (t != -1 && ChessCodeColour(t) == ChessCodeColour(f)) return Refuse(kChessOwnColourOnTo);
  board_[Index(from)] = -1;
  board_[Index(to)] = code;
  ChangeRecord record;
  record.changes.push_back(Entry(Move, from, to, f, -1));
  record.changes.push_back(Entry(Change, to, GridPoint(), t, code));
  record.ok = true;
  return record;
}

ChangeRecord ChessRuleWrapper::PlaceFromBasket(int32_t code, GridPoint to) {
  if (ruleMode_) return Refuse(kChessNoPlaceWithRule);
  if (!to.IsValid(8)) return Refuse(kChessToParam);
  if (PieceAt(to) != -1) return Refuse(kChessToOccupied);
  // A code no piece has would later index the piece pictures: refused like a wrong code.
  if (!IsValidChessCode(code)) return Refuse(kChessCodeMismatch);
  board_[Index(to)] = code;
  ChangeRecord record;
  record.changes.push_back(Entry(Place, to, GridPoint(), -1, code));
  record.ok = true;
  return record;
}

ChangeRecord ChessRuleWrapper::RemoveToBasket(int32_t code, GridPoint from) {
  if (ruleMode_) return Refuse(kChessNoRemoveWithRule);
  if (!from.IsValid(8)) return Refuse(kChessFromParam);
  const int32_t c = PieceAt(from);
  if (c == -1) return Refuse(kChessFromEmpty);
  if (code != c) return Refuse(kChessCodeMismatch);
  board_[Index(from)] = -1;
  ChangeRecord record;
  record.changes.push_back(Entry(Remove, from, GridPoint(), c, code));
  record.ok = true;
  return record;
}

// With rules on, the pieces stay, because the adapter's position could not follow; the last move
// is forgotten in both modes.
void ChessRuleWrapper::ClearBoard() {
  if (!ruleMode_)
    for (int32_t& code : board_) code = -1;
  lastFrom_ = GridPoint();
  lastTo_ = GridPoint();
}

void ChessRuleWrapper::LoadLayout(const ChessLayoutSource& source) {
  // ReplayCommands passes the model itself as the source; its codes are already in place.
  if (&source == this) return;
  source.FillLayout(board_);
  // A shown layout may hold anything; keep only codes a piece can have.
  for (int32_t& c : board_)
    if (!IsValidChessCode(c)) c = -1;
}

// A negative coordinate means no point, that is, the basket. In rule mode the load touches board_
// only: the adapter keeps its own position and still decides whether the move is legal.
ChangeRecord ChessRuleWrapper::OperateFrom(const ChessLayoutSource& source, int32_t code, GridPoint from,
                                           GridPoint to) {
  LoadLayout(source);
  const bool hasFrom = from.column >= 0 && from.row >= 0;
  const bool hasTo = to.column >= 0 && to.row >= 0;
  ChangeRecord record;
  if (!hasFrom && hasTo) record = PlaceFromBasket(code, to);
  else if (hasFrom && !hasTo) record = RemoveToBasket(code, from);
  else if (hasFrom && hasTo) record = Operate(code, from, to);
  if (record.ok) {
    for (const ChangeEntry& e : record.changes) {
      // The first such entry wins. Castling records the king's move before the rook's, so the last
      // move shown is the king's.
      if (e.kind == Place || e.kind == Move || e.kind == Remove) {
        const auto fromTo = ChangeFromTo(e);
        lastFrom_ = fromTo.first;
        lastTo_ = fromTo.second;
        break;
      }
    }
  }
  return record;
}

// Without a command 67 the replay runs in free mode with white first. The first one found sets
// both, and later ones are ignored.
void ChessRuleWrapper::ReplayCommands(const ChessCmdInfoList& commands) {
  bool ruleMode = false;
  bool whiteFirst = true;
  for (const ChessCmdInfo* cmd : commands) {
    if (cmd && cmd->code == 67) {
      ruleMode = cmd->param2 == 1;
      whiteFirst = cmd->param4 == 1;
      break;
    }
  }
  Reset(ruleMode, whiteFirst);

  size_t start = 0;
  if (!ruleMode_) {
    // Searches backwards for the last applied clear, since nothing before it affects the final
    // position. Rule mode skips this because the adapter must be given the moves from the start.
    for (size_t i = commands.size(); i-- > 0;) {
      if (commands[i] && commands[i]->cmdFlag && commands[i]->code == 59) {
        ClearBoard();
        start = i + 1;
        break;
      }
    }
  }
  for (size_t i = start; i < commands.size(); ++i) {
    const ChessCmdInfo* cmd = commands[i];
    if (!cmd) continue;
    if (!cmd->cmdFlag) break;
    if (cmd->code != 46 && cmd->code != 51) continue;
    // A refused command changes no piece, and the replay goes on with the next one.
    OperateFrom(*this, cmd->param2, GridPoint(cmd->param3, cmd->param4), GridPoint(cmd->param5, cmd->param6));
  }
}

// Not const: in free mode the shown layout replaces the model's own codes before the patterns are
// read.
std::map<GridPoint, bool> ChessRuleWrapper::TargetsOf(const ChessLayoutSource& board, GridPoint square) {
  if (ruleMode_) return GetTargets(square);
  LoadLayout(board);
  return ChessPatternTargets(*this, square);
}

}  // namespace game
