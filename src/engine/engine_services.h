// What the engine's move and thread code needs of its search share: the per-thread material
// and pawn tables, the hash table, the king-and-pawn win table and the search's entry points.
// The program never searches (it asks the engine only for legal moves, check, mate and
// stalemate), so the search itself is not built; its entry points below do the bookkeeping the
// thread code relies on and search nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "engine/engine_position.h"
#include "engine/endgame.h"

class Thread;
struct SplitPoint;

inline const void* PrefetchHint(const void* address) { return address; }

// One material entry: the rules that apply to a material balance.
struct MaterialEntry {
  uint64_t key;
  EndgameBase<Value>* valueRule;
  EndgameBase<ScaleFactor>* scalingRule[2];
  uint8_t factor[2];
  int16_t imbalance;
  int32_t gamePhase;
};

// One pawn-structure entry (120 bytes).
struct PawnEntry {
  uint64_t key;
  uint8_t data[112];
};
static_assert(sizeof(PawnEntry) == 120, "pawn entry");

constexpr size_t kMaterialTableSize = 8192;
constexpr size_t kPawnTableSize = 16384;

// The global hash table of searched positions: 16-byte entries in a block aligned to 64 bytes.
class TranspositionTable {
 public:
  void Resize(int megabytes);
  void Clear();
  const void* EntryAddress(uint64_t key) const {
    return table_ ? table_ + ((static_cast<uint32_t>(key) & mask_) * 16) : nullptr;
  }
  size_t SizeInBytes() const { return table_ ? (static_cast<size_t>(mask_) + 1) * 16 : 0; }

 private:
  uint32_t mask_ = 0;
  unsigned char* table_ = nullptr;
  std::unique_ptr<unsigned char[]> memory_;
};

extern TranspositionTable TT;

// Whether king and pawn win against a lone king (white king, white pawn on files a..d and ranks
// 2..7, black king, side to move). Reads a table that this program never fills, so every
// answer is false.
bool KpkTableProbe(EngineSquare whiteKing, EngineSquare whitePawn, EngineSquare blackKing,
                   EngineColour sideToMove);

// One root move of a search.
struct RootMoveRecord {
  explicit RootMoveRecord(EngineMove m) : line{m, kMoveNone} {}
  Value score = -30001;
  Value previousScore = -30001;
  std::vector<EngineMove> line;
};

struct SearchLimits {
  int time[2] = {0, 0};
  int increment[2] = {0, 0};
  int movesToGo = 0;
  int depth = 0;
  int nodes = 0;
  int moveTime = 0;
  bool infinite = false;
  bool ponder = false;
};

// The states of the game's moves; a deque, so that the records' links stay valid as it grows.
using EngineStateStack = std::deque<EngineStateInfo>;

// The search's globals that starting a search writes.
struct SearchGlobals {
  int64_t startTime = 0;
  bool stopOnPonderhit = false;
  bool firstRootMove = false;
  bool stop = false;
  bool failedLowAtRoot = false;
  std::vector<RootMoveRecord> rootMoves;
  EnginePosition rootPosition{};
  SearchLimits limits;
  std::unique_ptr<EngineStateStack> states;
};

extern SearchGlobals Search;

// The search's countermoves: per piece code and destination square, two replies.
extern EngineMove CounterMoves[16][64][2];

void SearchThink();
void SearchCheckTime();
// A worker's share of the moves at a split point.
void SearchSplitPoint(Thread& thread, SplitPoint& sp);
void InitEvalWeights();
void EngineLogSwitch(bool on);
