// Free-mode move targets: the pieces' movement patterns on the position shown, without check,
// castling, en passant or turn order (a guide for a teacher who moves pieces freely).
#include "game/chess_rule_wrapper.h"

namespace game {

namespace {

using Candidates = std::vector<ChessMoveCandidate>;

void Add(Candidates& out, int32_t code, int32_t column, int32_t row, int32_t kind) {
  ChessMoveCandidate c;
  c.code = code;
  c.column = column;
  c.row = row;
  c.kind = kind;
  out.push_back(c);
}

bool OnBoard(int32_t column, int32_t row) { return GridPoint(column, row).IsValid(8); }

// A white pawn on row 6 has direction -1: it may step to row 5, go on to row 4 when both squares
// are empty, and take diagonally on row 5. Black mirrors this from row 1 with direction 1.
void ChessPawnMoves(const ChessRuleWrapper& model, GridPoint square, int32_t colour, Candidates& out) {
  const int32_t code = MakeChessCode(colour, kChessPawn);
  const int32_t dir = ChessRuleWrapper::PawnDirection(colour);
  const int32_t x = square.column;
  const int32_t y = square.row + dir;
  const bool promotes = y == ChessRuleWrapper::PromotionRow(colour);
  // A blocked first step also rules out the double step, so a pawn cannot jump over a piece.
  // PieceAt gives -1 off the board as well, hence the separate OnBoard test.
  const bool stepFree = OnBoard(x, y) && model.PieceAt(GridPoint(x, y)) == -1;
  // Kind 5 or 6 marks arrival on the promotion row. The code stays the pawn's, since no promotion
  // piece is chosen here.
  if (stepFree) Add(out, code, x, y, promotes ? 5 : 0);
  if (square.row == ChessRuleWrapper::PawnStartRow(colour) && stepFree && OnBoard(x, y + dir) &&
      model.PieceAt(GridPoint(x, y + dir)) == -1)
    Add(out, code, x, y + dir, 0);
  for (int32_t cx : {x - 1, x + 1}) {
    if (!OnBoard(cx, y)) continue;
    const int32_t t = model.PieceAt(GridPoint(cx, y));
    // A diagonal needs an enemy piece on it; an empty one gives no candidate.
    if (t != -1 && ChessCodeColour(t) != colour) Add(out, code, cx, y, promotes ? 6 : 1);
  }
}

// Single steps (knight, king): empty or the other colour's piece.
void Steps(const ChessRuleWrapper& model, GridPoint square, int32_t colour, int32_t code,
           const int32_t (*steps)[2], Candidates& out) {
  // The table passed in must hold eight offsets, unlike the four directions that Rays reads.
  for (int i = 0; i < 8; ++i) {
    const int32_t x = square.column + steps[i][0];
    const int32_t y = square.row + steps[i][1];
    if (!OnBoard(x, y)) continue;
    const int32_t t = model.PieceAt(GridPoint(x, y));
    if (t == -1) Add(out, code, x, y, 0);
    else if (ChessCodeColour(t) != colour) Add(out, code, x, y, 1);
  }
}

// Rays until the edge or the first piece (taken when it is the other colour's).
void Rays(const ChessRuleWrapper& model, GridPoint square, int32_t colour, int32_t code,
          const int32_t (*dirs)[2], Candidates& out) {
  for (int i = 0; i < 4; ++i) {
    // From column 0, row 7 the direction (0, -1) visits rows 6, 5, 4 and so on, until OnBoard
    // fails at row -1.
    for (int32_t x = square.column + dirs[i][0], y = square.row + dirs[i][1]; OnBoard(x, y);
         x += dirs[i][0], y += dirs[i][1]) {
      const int32_t t = model.PieceAt(GridPoint(x, y));
      if (t == -1) {
        Add(out, code, x, y, 0);
        continue;
      }
      // The blocking piece ends the ray whatever its colour, but only an enemy's square becomes a
      // destination.
      if (ChessCodeColour(t) != colour) Add(out, code, x, y, 1);
      break;
    }
  }
}

const int32_t kKnightSteps[8][2] = {{1, 2}, {1, -2}, {-1, 2}, {-1, -2}, {2, 1}, {2, -1}, {-2, 1}, {-2, -1}};
const int32_t kKingSteps[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
const int32_t kRookRays[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
const int32_t kBishopRays[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};

}  // namespace

// The piece is read from the model, so the layout must be loaded first, as TargetsOf does. An
// empty or off-board square reads as -1 and gives an empty list.
std::vector<ChessMoveCandidate> ChessPieceMoves(const ChessRuleWrapper& model, GridPoint square) {
  Candidates out;
  const int32_t code = model.PieceAt(square);
  if (code == -1) return out;
  const int32_t colour = ChessCodeColour(code);
  const int32_t kind = ChessCodeKind(code);
  switch (kind) {
    case kChessPawn:
      ChessPawnMoves(model, square, colour, out);
      break;
    case kChessRook:
      Rays(model, square, colour, code, kRookRays, out);
      break;
    case kChessKnight:
      Steps(model, square, colour, code, kKnightSteps, out);
      break;
    case kChessBishop:
      Rays(model, square, colour, code, kBishopRays, out);
      break;
    // The straight and diagonal rays share no square, so the two passes list no destination twice.
    case kChessQueen:
      Rays(model, square, colour, code, kRookRays, out);
      Rays(model, square, colour, code, kBishopRays, out);
      break;
    case kChessKing:
      Steps(model, square, colour, code, kKingSteps, out);
      break;
    default:
      break;
  }
  return out;
}

// Reduces the candidates to square and capture flag: kinds 0 and 5 give false, 1 and 6 give true.
std::map<GridPoint, bool> ChessPatternTargets(const ChessRuleWrapper& model, GridPoint square) {
  std::map<GridPoint, bool> targets;
  for (const ChessMoveCandidate& c : ChessPieceMoves(model, square))
    targets.emplace(GridPoint(c.column, c.row), c.kind == 1 || c.kind == 2 || c.kind == 3 || c.kind == 4 || c.kind == 6);
  return targets;
}

}  // namespace game
