#pragma once

// Builds RIFF/WAVE files byte by byte, damaged ones included.

#include <cstdint>
#include <string>
#include <vector>

namespace settingtest {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
inline void Put32(Bytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
// A chunk with its declared size (the payload's own size unless given), padded to even.
inline Bytes Chunk(const std::string& id, const Bytes& payload, int64_t declared = -1) {
  Bytes b(id.begin(), id.end());
  Put32(b, declared < 0 ? uint32_t(payload.size()) : uint32_t(declared));
  b.insert(b.end(), payload.begin(), payload.end());
  if (payload.size() & 1) b.push_back(0);
  return b;
}
// The 16-byte PCM part of a format.
inline Bytes Format(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
  Bytes b;
  const uint16_t align = uint16_t(channels * bits / 8);
  Put16(b, tag);
  Put16(b, channels);
  Put32(b, rate);
  Put32(b, rate * align);
  Put16(b, align);
  Put16(b, bits);
  return b;
}
inline Bytes Riff(const std::vector<Bytes>& chunks, const std::string& form = "WAVE") {
  Bytes body(form.begin(), form.end());
  for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
  Bytes b{'R', 'I', 'F', 'F'};
  Put32(b, uint32_t(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}
inline Bytes Samples(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * 7 + 1);
  return b;
}
// A good mono 8 kHz 16-bit file with `n` bytes of samples.
inline Bytes GoodWave(size_t n = 64) {
  return Riff({Chunk("fmt ", Format(1, 1, 8000, 16)), Chunk("data", Samples(n))});
}

}  // namespace settingtest
