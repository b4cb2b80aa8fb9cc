// Feeds any bytes to the WAV reader: it must answer a format and samples that lie inside
// the input, or an error, and never read past what it was given.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "setting/wave_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WaveFile file;
  const int error = file.OpenMemory(data, size);
  if (error != kWaveOk) {
    if (file.is_open() || file.size() != 0) std::abort();
    return 0;
  }
  // The samples fit in the input beside the smallest header: RIFF, "fmt " and "data".
  if (file.size() + 12 + 8 + 16 + 8 > size) std::abort();
  std::vector<uint8_t> out(257);
  size_t total = 0;
  for (;;) {
    size_t read = 0;
    if (file.Read(out.data(), out.size(), &read) != kWaveOk) std::abort();
    if (read == 0) break;
    total += read;
  }
  if (total != file.size() || file.remaining() != 0) std::abort();
  return 0;
}
