#pragma once

// PCM accumulators of the video chat, one for captured and one for received audio, on
// the frame cache's clock. A side starts afresh when the sample rate changes, after a
// pause of more than kPauseMs, or once it holds more than kMaxBytes.

#include <cstdint>
#include <mutex>
#include <string>

namespace nim_comp {

class AudioSampleCache {
 public:
  static constexpr int64_t kPauseMs = 1000;
  static constexpr size_t kMaxBytes = 6400;
  static constexpr int kDefaultRate = 16000;

  // The rate is the JSON text's "sample_rate" (0 when missing; 16000 when the text is
  // not JSON). `time` is the SDK's and not used.
  void AddSamples(bool capture, uint64_t time, const char* data, uint32_t size,
                  const std::string& json);
  // Moves the side's bytes out; its stamp stays.
  void TakeSamples(bool capture, std::string& out, int& rate);
  void Reset();

 private:
  struct Side {
    std::string bytes;
    int64_t stamp = 0;
    int rate = 0;
  };

  std::mutex lock_;
  Side captured_;
  Side received_;
};

}  // namespace nim_comp
