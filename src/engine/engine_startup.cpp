/*
 * Fills options, bitboards and position keys in that order; callers arriving during the first run
 * block until it finishes.
 */
#include "engine/engine_startup.h"

#include <mutex>

#include "engine/bitboards.h"
#include "engine/engine_option.h"
#include "engine/engine_position.h"

void StartEngineOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    InitEngineOptions(EngineOptions);
    InitBitboards();
    InitPositionKeys();
  });
}
