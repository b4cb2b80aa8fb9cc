// engine_perft "<FEN>" <depth> [--divide]: counts the leaf nodes of the legal move tree with
// make/unmake at every node; the last line gives the count and the nodes per second.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/engine_startup.h"
#include "engine/move_generation.h"
#include "engine/perft.h"

namespace {

std::string MoveText(const EnginePosition& pos, EngineMove m) {
  EngineSquare to = MoveTo(m);
  // Outside Chess960, castling is written with the king's final square: a target above the origin
  // gives the g-file, otherwise the c-file, so Black's kingside castling reads e8g8. The side
  // comes from the position, so the move must be undone before this runs.
  if (MoveKind(m) == kMoveCastling && !pos.IsChess960())
    to = RelativeSquare(pos.SideToMove(), to > MoveFrom(m) ? kSqG1 : kSqC1);
  std::string text = SquareName(MoveFrom(m)) + SquareName(to);
  // The index is the piece type less one: type 2 picks 'n' and type 5 picks 'q'.
  if (MoveKind(m) == kMovePromotion) text += " nbrq"[PromotionType(m) - 1];
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || (argc == 4 && std::strcmp(argv[3], "--divide") != 0) || argc > 4) {
    std::fprintf(stderr, "usage: %s \"<FEN>\" <depth> [--divide]\n", argv[0]);
    return 2;
  }
  char* endp = nullptr;
  const long depth = std::strtol(argv[2], &endp, 10);
  // An empty argument parses as 0 and an overflowing one as LONG_MAX, so the range refuses both;
  // *endp catches trailing text such as "5x".
  if (*endp || depth < 1 || depth > 20) {
    std::fprintf(stderr, "depth must be 1..20\n");
    return 2;
  }
  const bool divide = argc == 4;

  StartEngineOnce();
  EnginePosition pos{};
  std::string error;
  if (!pos.SetFen(argv[1], false, nullptr, &error)) {
    std::fprintf(stderr, "bad FEN: %s\n", error.c_str());
    return 1;
  }

  const auto start = std::chrono::steady_clock::now();
  uint64_t nodes = 0;
  if (divide) {
    const EngineMoveList moves(pos);
    // One record serves every root move, since each is undone before the next is made.
    EngineStateInfo record;
    for (const ScoredMove& m : moves) {
      pos.DoMove(m.move, record);
      // The root move has used one ply, so depth 5 asks for 4 below it.
      const uint64_t n = Perft(pos, static_cast<int>(depth) - 1);
      pos.UndoMove(m.move);
      std::printf("%s: %llu\n", MoveText(pos, m.move).c_str(), static_cast<unsigned long long>(n));
      nodes += n;
    }
  } else {
    nodes = Perft(pos, static_cast<int>(depth));
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("nodes %llu  time %.3f s  nps %.0f\n", static_cast<unsigned long long>(nodes),
              seconds, seconds > 0 ? nodes / seconds : 0.0);
  return 0;
}
