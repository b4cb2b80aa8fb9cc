/*
 * Collects blocks of sound per direction until a reader takes them, with the rate of the latest
 * block; adding, taking and resetting share one lock.
 */
#include "nim/manager/audio_sample_cache.h"

#include <json/value.h>

#include "common/json_util.h"
#include "nim/manager/video_frame_cache.h"

namespace nim_comp {

void AudioSampleCache::AddSamples(bool capture, uint64_t /*time*/, const char* data,
                                  uint32_t size, const std::string& json) {
  Json::Value root;
  const int rate = json_util::ParseJson(json, root) ? json_util::GetInt(root, "sample_rate")
                                                    : kDefaultRate;
  std::lock_guard<std::mutex> lock(lock_);
  const int64_t now = MediaClockMs();
  Side& side = capture ? captured_ : received_;
  // The size is tested before appending, so a side may pass the limit by one block: at 6400 bytes
  // a block of 640 still joins, making 7040, and the next call starts afresh.
  if (side.rate != rate || now > side.stamp + kPauseMs || side.bytes.size() > kMaxBytes)
    side.bytes.clear();
  side.rate = rate;
  side.stamp = now;
  // A call without data still renews the rate and stamp.
  if (data && size > 0) side.bytes.append(data, size);
}

void AudioSampleCache::TakeSamples(bool capture, std::string& out, int& rate) {
  std::lock_guard<std::mutex> lock(lock_);
  Side& side = capture ? captured_ : received_;
  out = side.bytes;
  side.bytes.clear();
  rate = side.rate;
}

void AudioSampleCache::Reset() {
  std::lock_guard<std::mutex> lock(lock_);
  for (Side* side : {&captured_, &received_}) {
    side->bytes.clear();
    side->stamp = 0;
    side->rate = kDefaultRate;
  }
}

}  // namespace nim_comp
