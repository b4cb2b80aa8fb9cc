// Counting the leaf nodes of the legal move tree: the standard check of a move generator.
#pragma once

#include <cstdint>

class EnginePosition;

// Plays and takes back every legal move down to the depth (leaves included) and returns the
// number of positions reached at the depth.
uint64_t Perft(EnginePosition& pos, int depth);
