#include "common/walk_jpeg_segments.h"

#include <QIODevice>

#include <algorithm>

#include "common/block_reader.h"

namespace {

bool IsRestart(int marker) { return marker >= 0xD0 && marker <= 0xD7; }

// The segments the decoder keeps a copy of (and lists).
bool IsKept(int marker) { return marker == 0xFE || marker == 0xE1 || marker == 0xE2; }

// Start-of-frame markers: C0-CF but for DHT (C4), JPG (C8) and DAC (CC).
bool IsFrame(int marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool IsProgressiveFrame(int marker) {
  return marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
}

// Reads the frame header's size and components from a body of `length` bytes; returns how
// many of them it read.
qint64 ReadFrame(BlockReader& in, qint64 length, int marker, JpegWalk& walk) {
  unsigned char head[6];
  if (length < 6 || !in.Read(head, 6)) return 0;
  qint64 read = 6;
  walk.height = (head[1] << 8) | head[2];
  walk.width = (head[3] << 8) | head[4];
  walk.components = head[5];
  walk.progressive = IsProgressiveFrame(marker);
  // The decoder takes at most ten components; more is an error it stops at.
  const int count = std::min(walk.components, 10);
  unsigned char sampling[10][3];
  if (length < read + 3 * count || !in.Read(&sampling[0][0], 3 * count)) return read;
  read += 3 * count;
  int h_max = 1;
  int v_max = 1;
  for (int i = 0; i < count; ++i) {
    h_max = std::max(h_max, sampling[i][1] >> 4);
    v_max = std::max(v_max, sampling[i][1] & 0x0F);
  }
  const qint64 mcus_wide = (walk.width + 8 * h_max - 1) / (8 * h_max);
  const qint64 mcus_high = (walk.height + 8 * v_max - 1) / (8 * v_max);
  for (int i = 0; i < count; ++i) {
    const int h = std::max(1, sampling[i][1] >> 4);
    const int v = std::max(1, sampling[i][1] & 0x0F);
    walk.blocks += mcus_wide * h * mcus_high * v;
  }
  return read;
}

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
    qint64 body = length - 2;
    if (IsFrame(marker) && walk.width == 0 && walk.components == 0)
      body -= ReadFrame(in, body, marker, walk);
    if (marker == 0xDA) {
      if (++walk.scans > kMaxJpegScans) {
        refuse("scans");
        break;
      }
      // A header read ends with the first scan's header.
      if (extent == JpegWalkExtent::kHeader) break;
    }
    if (!in.Skip(body)) break;  // cut inside the body
    in_scan = marker == 0xDA;
  }
  device.seek(0);
  return walk;
}
