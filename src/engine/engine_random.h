// The engine's pseudo-random generator: seeds the magic search and the hashing keys, so its
// sequence is fixed.
#pragma once

#include <cstdint>

class EngineRandom {
 public:
  explicit EngineRandom(int warmUp) {
    for (int i = 0; i < warmUp; ++i) Next();
  }

  uint64_t Next() {
    const uint64_t e = a_ - Rotl(b_, 7);
    a_ = b_ ^ Rotl(c_, 13);
    b_ = c_ + Rotl(d_, 37);
    c_ = d_ + e;
    d_ = e + a_;
    return d_;
  }

 private:
  static uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

  uint64_t a_ = 0xF1EA5EED;
  uint64_t b_ = 0xD4E12C77;
  uint64_t c_ = 0xD4E12C77;
  uint64_t d_ = 0xD4E12C77;
};
