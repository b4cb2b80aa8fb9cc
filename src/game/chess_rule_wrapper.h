#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "command/chess_cmd_info_vector.h"
#include "game/change_record.h"
#include "game/grid_point.h"

namespace stk {
class PositionAdapter;
}

namespace game {

// Piece codes: colour x 10 + kind; colour 0 white, 1 black; kind 0 pawn, 1 rook, 2 knight,
// 3 bishop, 4 queen, 5 king; -1 no piece.
enum ChessKind : int32_t { kChessPawn = 0, kChessRook, kChessKnight, kChessBishop, kChessQueen, kChessKing };

int32_t ChessCodeColour(int32_t code);
int32_t ChessCodeKind(int32_t code);
int32_t MakeChessCode(int32_t colour, int32_t kind);
// A code a piece can have: 0..5 or 10..15. Codes from a peer or a stored list are checked
// with it before they reach a board.
bool IsValidChessCode(int32_t code);

// The start layout in the board's order (index column x 8 + row; white at the bottom).
extern const int32_t ChessStartLayout[64];

// Grid (column, row from the top) to engine square (a1 = 0) and back; 64 / (-1, -1) = none.
int32_t GridToSquare(GridPoint point);
GridPoint SquareToGrid(int32_t square);
int32_t CodeToEnginePiece(int32_t code);
int32_t EnginePieceToCode(int32_t piece);

// The chess table of rule messages.
enum ChessRuleError : RuleError {
  kChessFromParam = 0,
  kChessToParam,
  kChessToOccupied,
  kChessFromEmpty,
  kChessOwnColourOnTo,
  kChessCodeMismatch,
  kChessCodeMismatchNoPromotion,
  kChessIllegalMove,
  kChessNoPlaceWithRule,
  kChessNoRemoveWithRule,
  kChessNoClearWithRule,
};
const char* ChessRuleText(RuleError error);

// The (from, to) pair of an entry: (no point, square) for a placement, (at, to) otherwise.
std::pair<GridPoint, GridPoint> ChangeFromTo(const ChangeEntry& entry);

// Where an operation takes its 64 codes from: a board shows them, a model holds them.
class ChessLayoutSource {
 public:
  virtual ~ChessLayoutSource() = default;
  virtual void FillLayout(int32_t out[64]) const = 0;
};

// The position behind a chess board. In rule mode the position adapter over the engine
// validates and plays every move and the board is copied back from it after each one; in
// free mode pieces go anywhere that does not hold their own colour. Every operation returns
// a change record; a refusal changes nothing and carries one rule message.
class ChessRuleWrapper : public ChessLayoutSource {
 public:
  ChessRuleWrapper(bool ruleMode, bool whiteFirst);
  ~ChessRuleWrapper() override;

  void Reset(bool ruleMode, bool whiteFirst);

  bool IsRuleMode() const { return ruleMode_; }
  bool GetFirstSide() const { return whiteFirst_; }
  int32_t PieceAt(GridPoint point) const;
  void CopyBoard(int32_t out[64]) const;
  void FillLayout(int32_t out[64]) const override { CopyBoard(out); }
  std::map<GridPoint, int32_t> GetPieces() const;
  std::pair<GridPoint, GridPoint> GetLastMove() const { return {lastFrom_, lastTo_}; }
  bool InCheck() const;
  // Rule mode: the side to move of the adapter's position.
  bool IsWhiteToMove() const;
  bool IsLegal(GridPoint from, GridPoint to);
  // 1 black mated, 2 white mated, 3 stalemate; false in free mode or while the game goes on.
  bool GetGameResult(int32_t* result);
  // The legal destinations of the piece on the square (rule mode), true for captures and
  // castling.
  std::map<GridPoint, bool> GetTargets(GridPoint square);
  // Where the piece on the square may go: rule mode from the legal moves, free mode from the
  // pieces' movement patterns on the layout the board shows.
  std::map<GridPoint, bool> TargetsOf(const ChessLayoutSource& board, GridPoint square);

  static int32_t PromotionRow(int32_t colour) { return colour ? 7 : 0; }
  static int32_t PawnDirection(int32_t colour) { return colour ? 1 : -1; }
  static int32_t PawnStartRow(int32_t colour) { return colour ? 1 : 6; }

  ChangeRecord Operate(int32_t code, GridPoint from, GridPoint to);
  ChangeRecord OperateWithRule(int32_t code, GridPoint from, GridPoint to);
  ChangeRecord OperateFree(int32_t code, GridPoint from, GridPoint to);
  ChangeRecord PlaceFromBasket(int32_t code, GridPoint to);
  ChangeRecord RemoveToBasket(int32_t code, GridPoint from);
  void ClearBoard();
  // Loads the source's codes, then places (no from), removes (no to) or moves; a successful
  // operation becomes the last move.
  ChangeRecord OperateFrom(const ChessLayoutSource& source, int32_t code, GridPoint from,
                           GridPoint to);
  // Rebuilds the position from a board's command list (46 and 51 up to the first command
  // taken back; free mode from the last applied clear).
  void ReplayCommands(const ChessCmdInfoList& commands);

 private:
  void LoadLayout(const ChessLayoutSource& source);

  bool ruleMode_ = false;
  bool whiteFirst_ = true;
  std::shared_ptr<stk::PositionAdapter> adapter_;
  int32_t board_[64];
  GridPoint lastFrom_;
  GridPoint lastTo_;
};

// Free-mode movement patterns (no check, castling, en passant or turn order).
struct ChessMoveCandidate {
  int32_t code = -1;
  int32_t column = -1;
  int32_t row = -1;
  int32_t kind = 0;  // 0 quiet, 1 capture, 5 quiet onto the promotion row, 6 capture onto it
  GridPoint second;
};
std::map<GridPoint, bool> ChessPatternTargets(const ChessRuleWrapper& model, GridPoint square);
std::vector<ChessMoveCandidate> ChessPieceMoves(const ChessRuleWrapper& model, GridPoint square);

}  // namespace game
