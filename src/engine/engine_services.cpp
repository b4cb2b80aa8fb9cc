#include "engine/engine_services.h"

#include <cstring>
#include <new>

#include "engine/engine_option.h"
#include "engine/engine_thread.h"

TranspositionTable TT;
SearchGlobals Search;
EngineMove CounterMoves[16][64][2];

namespace {
// 2 x 24 x 64 x 64 bits; filled by the table's own start-up, which this program does not run.
uint32_t KpkBits[2 * 24 * 64 * 64 / 32];
}  // namespace

void TranspositionTable::Resize(int megabytes) {
  if (megabytes < 1) megabytes = 1;
  // The largest power-of-two number of 16-byte entries that fits.
  const uint64_t bytes = static_cast<uint64_t>(megabytes) << 20;
  uint64_t entries = 1;
  while (entries * 2 * 16 <= bytes && entries * 2 <= (1ULL << 32)) entries *= 2;
  std::unique_ptr<unsigned char[]> memory(new (std::nothrow) unsigned char[entries * 16 + 63]);
  if (!memory) return;  // keep the old table
  memory_ = std::move(memory);
  table_ = reinterpret_cast<unsigned char*>((reinterpret_cast<uintptr_t>(memory_.get()) + 63) & ~uintptr_t{63});
  mask_ = static_cast<uint32_t>(entries - 1);
  Clear();
}

void TranspositionTable::Clear() {
  if (table_) std::memset(table_, 0, SizeInBytes());
}

bool KpkTableProbe(EngineSquare whiteKing, EngineSquare whitePawn, EngineSquare blackKing,
                   EngineColour sideToMove) {
  const int index = whiteKing + 64 * (blackKing + 64 * (sideToMove + 2 * (FileOf(whitePawn) +
                                                                           4 * (6 - RankOf(whitePawn)))));
  if (index < 0 || index >= static_cast<int>(sizeof(KpkBits) * 8)) return false;
  return (KpkBits[index >> 5] >> (index & 31)) & 1;
}

void SearchThink() {
  Threads.sleepWhileIdle = EngineOptions.Lookup("Idle Threads Sleep").AsInt() != 0;
  if (Threads.timer) {
    Threads.timer->run = true;
    Threads.timer->NotifyOne();
  }
  // The search proper belongs to the engine's search share, which this program does not build.
  if (Threads.timer) Threads.timer->run = false;
  Threads.sleepWhileIdle = true;
}

void SearchCheckTime() {}

void SearchSplitPoint(Thread&, SplitPoint&) {}

void InitEvalWeights() {}

void EngineLogSwitch(bool) {}
