#pragma once

// A RIFF/WAVE reader of our own, for the speaker test sound. Plain C++ over bytes, with
// every size checked against the bytes that are there: any file, however damaged,
// yields either a format and its sample data or one of the errors below.
//
// Layout read: "RIFF" <size> "WAVE", then chunks <id> <size> <payload> [pad byte to an
// even size]. The "fmt " chunk holds the 16-byte PCM format, followed for formats other
// than PCM by a 16-bit count of extra bytes and those bytes; the "data" chunk holds the
// samples. Other chunks are skipped.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct WaveFormat {
  static constexpr uint16_t kPcm = 1;
  static constexpr uint16_t kIeeeFloat = 3;
  static constexpr uint16_t kExtensible = 0xFFFE;

  uint16_t format_tag = 0;
  uint16_t channels = 0;
  uint32_t samples_per_sec = 0;
  uint32_t avg_bytes_per_sec = 0;
  uint16_t block_align = 0;
  uint16_t bits_per_sample = 0;
  std::vector<uint8_t> extra;  // the bytes after the count, for formats other than PCM
};

enum WaveError {
  kWaveOk = 0,
  kWaveNoFile = 1,         // missing or unreadable file
  kWaveTooLarge = 2,       // larger than kMaxFileBytes
  kWaveNotRiffWave = 3,    // no "RIFF" ... "WAVE" header
  kWaveNoFormat = 4,       // no "fmt " chunk
  kWaveShortFormat = 5,    // "fmt " under 16 bytes, or its extra-byte count runs past it
  kWaveNoData = 6,         // no "data" chunk
  kWaveChunkPastEnd = 7,   // a chunk's size runs past the end of the file
  kWaveNotOpen = 8,        // Read without an open file
  kWaveInvalidArgument = 9,
};

const char* WaveErrorText(int error);

class WaveFile {
 public:
  // The test sound is a few seconds long; a larger file is refused rather than read.
  static constexpr size_t kMaxFileBytes = 32u << 20;

  WaveFile() = default;
  ~WaveFile() { Close(); }
  WaveFile(const WaveFile&) = delete;
  WaveFile& operator=(const WaveFile&) = delete;

  // Reads the whole file (UTF-8 path) and its header; on success the read position is
  // at the start of the samples. kWaveOk or a WaveError.
  int Open(const std::string& path);
  // The same over bytes in memory (copied).
  int OpenMemory(const uint8_t* data, size_t size);
  // Copies up to `size` bytes of the remaining samples; `read` gets the count.
  int Read(uint8_t* destination, size_t size, size_t* read);
  void Close();

  bool is_open() const { return open_; }
  const WaveFormat& format() const { return format_; }
  // Bytes of sample data.
  size_t size() const { return data_size_; }
  size_t remaining() const { return data_size_ - data_read_; }

 private:
  int Parse();

  std::vector<uint8_t> bytes_;
  WaveFormat format_;
  size_t data_offset_ = 0;
  size_t data_size_ = 0;
  size_t data_read_ = 0;
  bool open_ = false;
};
