/*
 * Holds one I420 copy of the latest picture per source and renders it on demand. AddFrame tests
 * the stated size against the buffer, turns ARGB into I420 and passes the result to
 * VideoFrame::Store. GetScaledFrame picks a frame by account and runs scaling, mirroring and ARGB
 * conversion in that order, leaving out the stages not asked for. Storing, reading, Clear and
 * HeldBytes take the same mutex, which is what lets the calls share the working buffers; a long
 * conversion therefore holds up the storing thread.
 */
#include "nim/manager/video_frame_cache.h"

#include <cstring>

#include <json/value.h>
#include <libyuv/convert.h>
#include <libyuv/convert_argb.h>
#include <libyuv/planar_functions.h>
#include <libyuv/scale.h>

#include "base/time.h"
#include "common/json_util.h"

namespace nim_comp {

namespace {

// The 64-bit parameters keep the product from overflowing before a size is checked: 640 x 480
// gives 460800, and the largest accepted frame, 4096 x 4096, gives 25165824, which still fits the
// int32_t of VideoFrame.
uint64_t I420Size(uint64_t width, uint64_t height) { return width * height * 3 / 2; }

// The planes of an I420 buffer of w x h (w and h even).
struct Planes {
  // For 4 x 2 the Y plane starts at 0, U at 8 and V at 10; an odd side would put the chroma planes
  // in the wrong place.
  Planes(const uint8_t* base, int w, int h)
      : y(base), u(base + w * h), v(base + w * h + (w / 2) * (h / 2)) {}
  const uint8_t* y;
  const uint8_t* u;
  const uint8_t* v;
};

struct MutablePlanes {
  MutablePlanes(uint8_t* base, int w, int h)
      : y(base), u(base + w * h), v(base + w * h + (w / 2) * (h / 2)) {}
  uint8_t* y;
  uint8_t* u;
  uint8_t* v;
};

// The requested size fitted to the frame's aspect, both sides even.
void FitSize(int fw, int fh, int& width, int& height) {
  // Cross products compare the two aspects without division. A 640 x 480 frame asked for at 300 x
  // 300 compares 144000 with 192000, so the width stays 300 and the height becomes 225, then 224.
  const int64_t rw = width, rh = height;
  int64_t w, h;
  if (rw <= 0 || rh <= 0) {
    w = fw;
    h = fh;
  } else if (rw * fh > rh * fw) {
    w = rh * fw / fh;
    h = rh;
  } else {
    w = rw;
    h = rw * fh / fw;
  }
  // Rounding down keeps the picture inside the request, and can make a side 0 for a very small
  // one.
  width = static_cast<int>(w - (w & 1));
  height = static_cast<int>(h - (h & 1));
}

}  // namespace

int64_t MediaClockMs() { return nbase::TimeTicks::Now().ToInternalValue() / 1000; }

// Works without a lock of its own, so the caller holds the cache's.
void VideoFrame::Store(int64_t new_stamp, const uint8_t* bytes, int32_t new_size,
                       int32_t new_width, int32_t new_height) {
  if (capacity < new_size) {
    data.reset(new uint8_t[new_size]);
    capacity = new_size;
  }
  width = new_width;
  height = new_height;
  stamp = new_stamp;
  size = new_size;
  if (new_size > 0) std::memcpy(data.get(), bytes, static_cast<size_t>(new_size));
}

VideoFrameCache::~VideoFrameCache() { Clear(); }

void VideoFrameCache::AddFrame(bool capture, uint64_t /*time*/, const char* data, uint32_t size,
                               uint32_t width, uint32_t height, const std::string& json,
                               int source_format) {
  std::string account;
  Json::Value root;
  if (json_util::ParseJson(json, root)) account = json_util::GetString(root, "account");
  if (!capture && account.empty()) return;

  if (!data || width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return;
  const bool argb = source_format != kI420;
  if (argb) {
    if (uint64_t(size) < uint64_t(width) * height * 4) return;
  } else {
    if ((width & 1) || (height & 1) || uint64_t(size) < I420Size(width, height)) return;
  }

  const auto* bytes = reinterpret_cast<const uint8_t*>(data);
  std::lock_guard<std::mutex> lock(lock_);
  // Stamped under the lock, so stamps follow the order in which frames are stored.
  const int64_t stamp = MediaClockMs();
  int w = static_cast<int>(width), h = static_cast<int>(height);
  int32_t stored_size = static_cast<int32_t>(I420Size(width, height));
  if (argb) {
    // The stride comes from the full width before rounding: a 641-pixel row stays 2564 bytes long
    // although only 640 pixels are converted.
    int stride = w * 4;
    w -= w & 1;
    h -= h & 1;
    if (w == 0 || h == 0) return;  // one pixel wide or high: no I420 picture
    const uint8_t* source = bytes;
    if (source_format == kArgbBottomUp) {
      // The last row of the picture as stated, read upwards.
      source = bytes + (static_cast<size_t>(height) - 1) * static_cast<size_t>(stride);
      stride = -stride;
    }
    stored_size = static_cast<int32_t>(I420Size(w, h));
    converted_.resize(static_cast<size_t>(stored_size));
    MutablePlanes out(converted_.data(), w, h);
    libyuv::ARGBToI420(source, stride, out.y, w, out.u, w / 2, out.v, w / 2, w, h);
    bytes = converted_.data();
  }
  VideoFrame* frame = &own_;
  if (!capture) {
    // Reached only after all checks, so a dropped frame leaves no empty entry behind.
    std::unique_ptr<VideoFrame>& entry = frames_[account];
    if (!entry) entry = std::make_unique<VideoFrame>();
    frame = entry.get();
  }
  frame->Store(stamp, bytes, stored_size, w, h);
}

bool VideoFrameCache::GetScaledFrame(const std::string& account, int64_t& stamp, uint8_t* out,
                                     size_t out_capacity, int& width, int& height, bool mirror,
                                     bool argb) {
  std::lock_guard<std::mutex> lock(lock_);
  const int64_t now = MediaClockMs();
  const VideoFrame* frame = &own_;
  if (!account.empty()) {
    auto it = frames_.find(account);
    if (it == frames_.end()) return false;
    frame = it->second.get();
  }
  if (!frame->data) return false;
  // The limit itself counts as stale: a frame stamped 4000 is refused once the clock shows 5000.
  if (frame->stamp <= stamp || frame->stamp <= now - kStaleMs) return false;

  const int fw = frame->width, fh = frame->height;
  int w = width, h = height;
  FitSize(fw, fh, w, h);
  const uint64_t need = argb ? uint64_t(w) * h * 4 : I420Size(w, h);
  // Has to come before the caller's values are written, since a refusal must leave them as they
  // were.
  if (need > out_capacity || (need > 0 && !out)) return false;

  stamp = frame->stamp;
  width = w;
  height = h;
  if (w == 0 || h == 0) return true;  // an empty picture

  // Each stage writes into the caller's buffer when it is the last one for I420 output,
  // so the read costs no more than libyuv's own calls.
  const uint8_t* picture = frame->data.get();
  if (w != fw || h != fh) {
    uint8_t* target = out;
    if (mirror || argb) {
      scaled_.resize(static_cast<size_t>(I420Size(w, h)));
      target = scaled_.data();
    }
    Planes src(picture, fw, fh);
    MutablePlanes dst(target, w, h);
    libyuv::I420Scale(src.y, fw, src.u, fw / 2, src.v, fw / 2, fw, fh, dst.y, w, dst.u, w / 2,
                      dst.v, w / 2, w, h, libyuv::kFilterBilinear);
    picture = target;
  }
  if (mirror) {
    uint8_t* target = out;
    if (argb) {
      mirrored_.resize(static_cast<size_t>(I420Size(w, h)));
      target = mirrored_.data();
    }
    Planes src(picture, w, h);
    MutablePlanes dst(target, w, h);
    libyuv::I420Mirror(src.y, w, src.u, w / 2, src.v, w / 2, dst.y, w, dst.u, w / 2, dst.v,
                       w / 2, w, h);
    picture = target;
  }
  if (argb) {
    Planes src(picture, w, h);
    libyuv::I420ToARGB(src.y, w, src.u, w / 2, src.v, w / 2, out, w * 4, w, h);
  } else if (picture != out) {
    // Only an unscaled, unmirrored I420 read gets here; the other I420 paths have already written
    // into out.
    std::memcpy(out, picture, static_cast<size_t>(need));
  }
  return true;
}

void VideoFrameCache::Clear() {
  std::lock_guard<std::mutex> lock(lock_);
  // A null array is how GetScaledFrame recognises that there is no own frame. The capacity must
  // drop to 0 with it, or the next Store would skip the allocation and copy into null.
  own_.data.reset();
  own_.capacity = 0;
  own_.size = 0;
  frames_.clear();
}

size_t VideoFrameCache::HeldBytes() {
  std::lock_guard<std::mutex> lock(lock_);
  size_t bytes = static_cast<size_t>(own_.capacity) + converted_.capacity() +
                 scaled_.capacity() + mirrored_.capacity();
  for (const auto& entry : frames_) bytes += static_cast<size_t>(entry.second->capacity);
  return bytes;
}

}  // namespace nim_comp
