#pragma once

// The newest video frame of the own camera and of each remote member, stored on the
// SDK's video threads and read, scaled and converted, by the views on the UI thread.
// Every stored frame is I420: a Y plane of w x h bytes (stride w), then the U and V
// planes of (w x h) / 4 bytes each (stride w / 2); w and h are even.
//
// Frames the callers hand in are not trusted: a frame whose buffer is shorter than its
// stated size needs, or whose size is 0, too large, or odd where I420 needs even, is
// dropped and never read. A view gets a frame only when it is newer than the stamp the
// view holds and younger than kStaleMs, so a stalled stream costs no conversion.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace nim_comp {

// Milliseconds of the replaceable clock (nbase::TimeTicks); frame and sample stamps.
int64_t MediaClockMs();

// One cached frame. Its array is reused for later frames of the same source and grows
// only when a larger frame arrives.
struct VideoFrame {
  std::unique_ptr<uint8_t[]> data;
  int32_t capacity = 0;
  int32_t size = 0;
  int32_t width = 0;
  int32_t height = 0;
  int64_t stamp = 0;

  void Store(int64_t stamp, const uint8_t* bytes, int32_t size, int32_t width, int32_t height);
};

class VideoFrameCache {
 public:
  // Source formats of AddFrame.
  enum SourceFormat { kI420 = 0, kArgb = 1, kArgbBottomUp = 2 };
  static constexpr int64_t kStaleMs = 1000;
  // Larger frames are dropped: no camera or peer of a lesson sends them.
  static constexpr uint32_t kMaxSide = 4096;

  VideoFrameCache() = default;
  ~VideoFrameCache();
  VideoFrameCache(const VideoFrameCache&) = delete;
  VideoFrameCache& operator=(const VideoFrameCache&) = delete;

  // Stores a frame: the own camera's when capture is true, else the frame of the member
  // named by the JSON text's "account" (dropped when there is none). ARGB input (formats
  // 1 and 2, 4 bytes per pixel, rows top to bottom or bottom to top) is converted to
  // I420, odd sides losing their last column or row. `time` is the SDK's and not used.
  void AddFrame(bool capture, uint64_t time, const char* data, uint32_t size, uint32_t width,
                uint32_t height, const std::string& json, int source_format);

  // Writes the newest frame of the account ("" = own camera) into `out`, fitted into
  // width x height with the frame's aspect kept (both even; a non-positive request gets
  // the frame's own size), mirrored left to right when asked, as libyuv ARGB (bytes B, G,
  // R, A) or as I420. False, with nothing changed, when there is no frame newer than
  // `stamp`, the newest is stale, or `out_capacity` bytes cannot hold the fitted frame;
  // on success `stamp`, width and height are those of the frame written.
  bool GetScaledFrame(const std::string& account, int64_t& stamp, uint8_t* out,
                      size_t out_capacity, int& width, int& height, bool mirror, bool argb);

  // Frees every frame.
  void Clear();

  // Bytes held by the frames and the working buffers.
  size_t HeldBytes();

 private:
  std::mutex lock_;
  VideoFrame own_;
  std::map<std::string, std::unique_ptr<VideoFrame>> frames_;
  // Working buffers of the readers and of ARGB input, reused under the lock.
  std::vector<uint8_t> converted_;
  std::vector<uint8_t> scaled_;
  std::vector<uint8_t> mirrored_;
};

}  // namespace nim_comp
