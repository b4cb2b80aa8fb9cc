#include "common/walk_jpeg_segments.h"

#include <QByteArray>
#include <QIODevice>

#include <cstring>

namespace {

// Reads a device a block at a time from any offset: the segments' heads byte by byte from
// the block, their bodies skipped by moving the offset (a seek, not a read, once past the
// block), the coded data searched for 0xFF a block at a time.
class BlockReader {
 public:
  explicit BlockReader(QIODevice& device) : device_(device) {}

  // The next byte, or -1 at the end of the file (or on a read error).
  int Get() {
    if (at_ == block_.size() && !Next()) return -1;
    return static_cast<unsigned char>(block_[at_++]);
  }

  // Moves past n bytes; false when that is beyond the end of the file.
  bool Skip(qint64 n) {
    const qint64 target = base_ + at_ + n;
    if (target <= base_ + block_.size()) {
      at_ = static_cast<int>(target - base_);
      return true;
    }
    base_ = target;
    block_.clear();
    at_ = 0;
    return target <= device_.size();
  }

  // Moves to the next 0xFF, leaving it to be read; false at the end of the file.
  bool SkipToFF() {
    for (;;) {
      const char* from = block_.constData() + at_;
      const void* found = std::memchr(from, 0xFF, static_cast<size_t>(block_.size() - at_));
      if (found) {
        at_ += static_cast<int>(static_cast<const char*>(found) - from);
        return true;
      }
      at_ = block_.size();
      if (!Next()) return false;
    }
  }

 private:
  static constexpr qint64 kBlock = 64 * 1024;

  bool Next() {
    base_ += block_.size();
    at_ = 0;
    block_.clear();
    if (!device_.seek(base_)) return false;
    block_ = device_.read(kBlock);
    return !block_.isEmpty();
  }

  QIODevice& device_;
  QByteArray block_;
  qint64 base_ = 0;  // the device offset of block_[0]
  int at_ = 0;
};

bool IsRestart(int marker) { return marker >= 0xD0 && marker <= 0xD7; }

// The segments the decoder keeps a copy of (and lists).
bool IsKept(int marker) { return marker == 0xFE || marker == 0xE1 || marker == 0xE2; }

}  // namespace

JpegWalk WalkJpegSegments(QIODevice& device, JpegWalkExtent extent) {
  JpegWalk walk;
  if (!device.isReadable() || device.isSequential() || !device.seek(0)) return walk;
  BlockReader in(device);
  if (in.Get() != 0xFF || in.Get() != 0xD8) {
    device.seek(0);
    return walk;
  }
  walk.verdict = JpegWalk::kPassed;
  const auto refuse = [&walk](const char* reason) {
    walk.verdict = JpegWalk::kRefused;
    walk.reason = reason;
  };
  const auto loose = [&walk, &refuse](qint64 n) {
    walk.loose_bytes += n;
    if (walk.loose_bytes <= kMaxJpegLooseBytes) return true;
    refuse("bytes between segments");
    return false;
  };
  // Where the walk stands: in a scan's coded data, or between segments.
  bool in_scan = false;
  for (;;) {
    int marker = -1;
    if (in_scan) {
      // In coded data 0xFF 0x00 is a data byte and 0xFF 0xD0-0xD7 a restart marker; any
      // other byte after 0xFF (and its fill bytes) ends the scan with a marker.
      if (!in.SkipToFF()) break;
      in.Get();
      int c = in.Get();
      while (c == 0xFF) c = in.Get();
      if (c < 0) break;
      if (c == 0x00 || IsRestart(c)) continue;
      marker = c;
    } else {
      // As the decoder looks for a marker: bytes up to a 0xFF, the fill bytes after it,
      // and 0xFF 0x00 taken as two more bytes of no segment.
      int c = in.Get();
      bool over = false;
      for (;;) {
        while (c >= 0 && c != 0xFF) {
          if (!loose(1)) {
            over = true;
            break;
          }
          c = in.Get();
        }
        if (over || c < 0) break;
        c = in.Get();
        while (c == 0xFF) {
          if (!loose(1)) {
            over = true;
            break;
          }
          c = in.Get();
        }
        if (over || c != 0x00) break;
        if (!loose(2)) {
          over = true;
          break;
        }
        c = in.Get();
      }
      if (over || c < 0) break;
      marker = c;
    }
    // A second start marker ends the decoder's read as an error, the end marker as the
    // picture's end: nothing after either is read.
    if (marker == 0xD8 || marker == 0xD9) break;
    if (IsRestart(marker) || marker == 0x01) {
      // Markers without a length, outside a scan: read and passed over.
      in_scan = false;
      if (!loose(2)) break;
      continue;
    }
    const int high = in.Get();
    const int low = in.Get();
    if (low < 0) break;  // cut inside the head: the decoder stops there
    const qint64 length = (high << 8) | low;
    if (length < 2) {
      refuse("segment length below 2");
      break;
    }
    if (IsKept(marker) && ++walk.kept_segments > kMaxJpegKeptSegments) {
      refuse("kept segments");
      break;
    }
    if (walk.scans == 0) {
      walk.segment_bytes_before_scan += length + 2;
      if (++walk.segments_before_scan > kMaxJpegSegmentsBeforeScan) {
        refuse("segments before the first scan");
        break;
      }
      if (walk.segment_bytes_before_scan > kMaxJpegSegmentBytesBeforeScan) {
        refuse("bytes of the segments before the first scan");
        break;
      }
    }
    if (marker == 0xDA) {
      ++walk.scans;
      // A header read ends with the first scan's header.
      if (extent == JpegWalkExtent::kHeader) break;
    }
    if (!in.Skip(length - 2)) break;  // cut inside the body
    in_scan = marker == 0xDA;
  }
  device.seek(0);
  return walk;
}
