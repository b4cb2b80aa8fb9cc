/*
 * Loads a whole WAVE file or memory block into one byte vector, walks its chunks and then hands
 * out the sample bytes in sequence. Both ways of opening first close what was open, then share
 * Parse, which sets the open flag as its last step, so a failed open leaves the object closed.
 * Read copies from the vector at an offset that advances with each call, and needs no further file
 * access.
 */
#include "setting/wave_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// The bytes are widened to unsigned before shifting: as an int, a top byte of 0x80 or more shifted
// by 24 would reach the sign bit.
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
// An array of five is four id characters plus the terminator, so an id of another length does not
// compile; only the four are compared.
bool Is(const uint8_t* p, const char (&id)[5]) { return std::memcmp(p, id, 4) == 0; }

}  // namespace

const char* WaveErrorText(int error) {
  switch (error) {
    case kWaveOk: return "ok";
    case kWaveNoFile: return "the file is missing or unreadable";
    case kWaveTooLarge: return "the file is too large";
    case kWaveNotRiffWave: return "not a RIFF/WAVE file";
    case kWaveNoFormat: return "no \"fmt \" chunk";
    case kWaveShortFormat: return "the \"fmt \" chunk is too short";
    case kWaveNoData: return "no \"data\" chunk";
    case kWaveChunkPastEnd: return "a chunk runs past the end of the file";
    case kWaveNotOpen: return "no open file";
    case kWaveInvalidArgument: return "invalid argument";
    default: return "unknown error";
  }
}

int WaveFile::Open(const std::string& path) {
  Close();
  if (path.empty()) return kWaveInvalidArgument;
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return kWaveNoFile;
  // Read at most one byte past the limit, so that a larger file is told apart.
  std::vector<uint8_t> bytes;
  uint8_t block[65536];
  for (;;) {
    const size_t n = std::fread(block, 1, sizeof block, file.get());
    if (n == 0) break;
    // Checked before the block is appended, so the vector never grows past the limit.
    if (bytes.size() + n > kMaxFileBytes) return kWaveTooLarge;
    bytes.insert(bytes.end(), block, block + n);
  }
  // fread returns 0 at the end of the file and on a read error alike; only ferror tells a cut-off
  // read from a complete one.
  if (std::ferror(file.get())) return kWaveNoFile;
  bytes_ = std::move(bytes);
  return Parse();
}

int WaveFile::OpenMemory(const uint8_t* data, size_t size) {
  Close();
  // Null with size 0 passes as an empty input, which Parse then refuses as not RIFF/WAVE.
  if (!data && size) return kWaveInvalidArgument;
  if (size > kMaxFileBytes) return kWaveTooLarge;
  bytes_.assign(data, data + size);
  return Parse();
}

int WaveFile::Parse() {
  const size_t file_size = bytes_.size();
  const uint8_t* p = bytes_.data();
  // The length test comes first, because the id checks read bytes 0 to 11.
  if (file_size < 12 || !Is(p, "RIFF") || !Is(p + 8, "WAVE")) {
    bytes_.clear();
    return kWaveNotRiffWave;
  }
  // The chunks end where the RIFF chunk says, or earlier where the file does.
  const uint64_t riff_end = std::min<uint64_t>(8ull + U32(p + 4), file_size);
  bool have_format = false;
  bool have_data = false;
  WaveFormat format;
  size_t data_offset = 0;
  size_t data_size = 0;
  uint64_t at = 12;
  int error = kWaveOk;
  // Stops once both chunks are found, so whatever follows them is not checked. With a 16-byte
  // format chunk at 12, its body starts at 20 and the next chunk at 36, which puts the samples at
  // 44.
  while (at + 8 <= riff_end && !(have_format && have_data)) {
    const uint8_t* chunk = p + at;
    const uint64_t size = U32(chunk + 4);
    const uint64_t body = at + 8;
    // The sums are 64-bit, so a chunk size near 4 GiB cannot wrap round and pass this test.
    if (body + size > riff_end) {
      error = kWaveChunkPastEnd;
      break;
    }
    if (!have_format && Is(chunk, "fmt ")) {
      if (size < 16) {
        error = kWaveShortFormat;
        break;
      }
      const uint8_t* f = p + body;
      format.format_tag = U16(f);
      format.channels = U16(f + 2);
      format.samples_per_sec = U32(f + 4);
      format.avg_bytes_per_sec = U32(f + 8);
      format.block_align = U16(f + 12);
      format.bits_per_sample = U16(f + 14);
      if (format.format_tag != WaveFormat::kPcm) {
        // Other formats carry a count of extra bytes, and the bytes, inside the chunk.
        if (size < 18) {
          error = kWaveShortFormat;
          break;
        }
        const uint16_t extra = U16(f + 16);
        // An extra count of 22 needs a chunk of at least 40 bytes.
        if (18u + extra > size) {
          error = kWaveShortFormat;
          break;
        }
        format.extra.assign(f + 18, f + 18 + extra);
      }
      have_format = true;
    } else if (!have_data && Is(chunk, "data")) {
      data_offset = static_cast<size_t>(body);
      data_size = static_cast<size_t>(size);
      have_data = true;
    }
    // Chunks are padded to an even size.
    at = body + size + (size & 1);
  }
  // An error from the loop is kept; when both chunks are absent, the format is the one reported.
  if (error == kWaveOk && !have_format) error = kWaveNoFormat;
  if (error == kWaveOk && !have_data) error = kWaveNoData;
  if (error != kWaveOk) {
    bytes_.clear();
    return error;
  }
  format_ = std::move(format);
  data_offset_ = data_offset;
  data_size_ = data_size;
  data_read_ = 0;
  open_ = true;
  return kWaveOk;
}

int WaveFile::Read(uint8_t* destination, size_t size, size_t* read) {
  if (!open_) return kWaveNotOpen;
  if (!read || (!destination && size)) return kWaveInvalidArgument;
  // At the end of the samples this is 0, and the call still succeeds with a count of 0.
  const size_t n = std::min(size, remaining());
  if (n) std::memcpy(destination, bytes_.data() + data_offset_ + data_read_, n);
  data_read_ += n;
  *read = n;
  return kWaveOk;
}

void WaveFile::Close() {
  bytes_.clear();
  // clear() alone keeps the capacity, which may be as much as a whole file.
  bytes_.shrink_to_fit();
  format_ = WaveFormat();
  data_offset_ = data_size_ = data_read_ = 0;
  open_ = false;
}
