// The chess knowledge of the PGN import, over the chess engine's position and move
// generator: the game from the start position, the move a SAN or coordinate token names, and
// the board command of a played move. A position belongs to one thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/engine_position.h"

class ChessPosition {
 public:
  // Receives the trace lines of move reading: "将军了" when a move is refused because it
  // leaves the mover's king attacked, "尝试移动" and the piece name when a token is read as
  // SAN; each line ends with its line feed. Tracing is off while no sink is set.
  using TraceSink = std::function<void(const std::string& line)>;

  // Half-moves a game may hold; a further move is refused, never overflows the history.
  static constexpr int kHistorySize = 1024;

  ChessPosition();
  ~ChessPosition();
  ChessPosition(const ChessPosition&) = delete;
  ChessPosition& operator=(const ChessPosition&) = delete;

  // False (and the position unchanged) for a text the engine refuses.
  bool SetFen(const std::string& fen);
  void SetStartPosition();
  std::string GetFen() const;

  // The one legal move that the token names, or 0: SAN (suffixes + # ! ? dropped, "0-0" read
  // as "O-O", a needless file or rank and a promotion without '=' accepted when exactly one
  // legal move fits) or coordinates such as e2e4 and e7e8q. The position is not changed.
  EngineMove ParseSanMove(const std::string& token) const;
  // Plays a legal move; false (and the position unchanged) when the history is full or the
  // move is not legal here.
  bool MakeMove(EngineMove move);
  void UndoMove();
  int HistoryCount() const { return count_; }

  // The board command 46 of a legal move of the side to move: piece id (the new piece's for a
  // promotion), from column and row, to column and row (column 0 = file a, row 0 = rank 8;
  // castling goes to the rook's square).
  void CommandOf(EngineMove move, int32_t out[5]) const;
  // The legal move that a command 46 describes, or 0.
  EngineMove MoveOfCommand(const int32_t args[5]) const;

  static std::string MoveToCoordinates(EngineMove move);
  std::string MoveToSan(EngineMove move) const;

  const EnginePosition& engine() const { return *position_; }

  void SetTraceSink(TraceSink sink) { trace_ = std::move(sink); }

 private:
  std::unique_ptr<EnginePosition> position_;
  std::unique_ptr<EngineStateInfo[]> states_;
  EngineMove moves_[kHistorySize];
  int count_ = 0;
  TraceSink trace_;
};

// Board piece id (0..5 white pawn, rook, knight, bishop, queen, king; 10..15 black) of an
// engine piece; -1 for none.
int32_t ManualPieceId(EnginePiece piece);
