#include "common/walk_jpeg_segments.h"

#include <QIODevice>

#include <algorithm>
#include <atomic>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

thread_local int64_t scan_bytes_walked = 0;

// The frame's components as the decoder lays out their blocks.
struct FrameComponents {
  int count = 0;
  int id[10] = {};
  // A scan of the one component visits its own blocks; a scan of several visits whole
  // MCUs, so each component's blocks padded to them.
  qint64 alone[10] = {};
  qint64 padded[10] = {};
};

// Reads the frame header's size and components from a body of `length` bytes; returns how
// many of them it read.
qint64 ReadFrame(BlockReader& in, qint64 length, int marker, JpegWalk& walk,
                 FrameComponents& frame) {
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
  frame.count = count;
  for (int i = 0; i < count; ++i) {
    const int h = std::max(1, sampling[i][1] >> 4);
    const int v = std::max(1, sampling[i][1] & 0x0F);
    const qint64 wide = (qint64(walk.width) * h + h_max - 1) / h_max;
    const qint64 high = (qint64(walk.height) * v + v_max - 1) / v_max;
    frame.id[i] = sampling[i][0];
    frame.alone[i] = ((wide + 7) / 8) * ((high + 7) / 8);
    frame.padded[i] = mcus_wide * h * mcus_high * v;
    walk.blocks += frame.padded[i];
  }
  walk.max_scan_work = walk.blocks * kMaxJpegScanWorkPerBlock;
  return read;
}

// Reads a scan header from a body of `length` bytes and adds what the scan visits to the
// walk's work; returns how many bytes it read. A selector of no component of the frame,
// or a scan before any frame, is an error the decoder stops at: it visits nothing.
qint64 ReadScan(BlockReader& in, qint64 length, const FrameComponents& frame, JpegWalk& walk) {
  if (length < 1) return 0;
  const int count = in.Get();
  if (count < 0) return 0;
  qint64 read = 1;
  // The decoder takes at most four components in a scan.
  if (count < 1 || count > 4 || length < read + 2 * count + 3) return read;
  unsigned char selectors[4][2];
  unsigned char band[3];
  if (!in.Read(&selectors[0][0], 2 * count) || !in.Read(band, 3)) return read;
  read += 2 * count + 3;
  qint64 blocks = 0;
  for (int s = 0; s < count; ++s) {
    for (int i = 0; i < frame.count; ++i) {
      if (frame.id[i] != selectors[s][0]) continue;
      blocks += count == 1 ? frame.alone[i] : frame.padded[i];
      break;
    }
  }
  // A sequential scan always decodes all 64; a progressive one its band (the decoder
  // refuses one that runs backwards or past the last coefficient).
  int coefficients = 64;
  if (walk.progressive) {
    const int first = std::min<int>(band[0], 63);
    const int last = std::min<int>(band[1], 63);
    coefficients = std::max(1, last - first + 1);
  }
  walk.scan_work += blocks * (coefficients + kJpegBlockVisitWork);
  return read;
}

// Where in [at, end) the first 0xFF lies that a byte other than 0x00, 0xFF or a restart
// code follows (a marker that ends the coded data), or the last place that cannot be
// told without the byte after the range. Each 0xFF is judged by the byte after it alone,
// which is how the decoder reads them in a row (a fill byte is judged in its turn by what
// follows it), so the bytes can be taken many at a time.
const unsigned char* FindMarkerBytewise(const unsigned char* at, const unsigned char* end) {
  for (; at + 1 < end; ++at) {
    if (*at != 0xFF) continue;
    const int c = at[1];
    if (c != 0x00 && c != 0xFF && !IsRestart(c)) return at;
  }
  return at;
}

#if defined(__x86_64__)
// 32 bytes at a time: one branch for data without 0xFF, one for data of stuffed bytes.
__attribute__((target("avx2"))) const unsigned char* FindMarkerAvx2(const unsigned char* at,
                                                                    const unsigned char* end) {
  const __m256i ff = _mm256_set1_epi8(char(0xFF));
  const __m256i zero = _mm256_setzero_si256();
  const __m256i high5 = _mm256_set1_epi8(char(0xF8));
  const __m256i restart = _mm256_set1_epi8(char(0xD0));
  while (end - at >= 33) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i is_ff = _mm256_cmpeq_epi8(bytes, ff);
    if (_mm256_movemask_epi8(is_ff) == 0) {
      at += 32;
      continue;
    }
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
    const __m256i passed = _mm256_or_si256(
        _mm256_or_si256(_mm256_cmpeq_epi8(next, zero), _mm256_cmpeq_epi8(next, ff)),
        _mm256_cmpeq_epi8(_mm256_and_si256(next, high5), restart));
    const unsigned markers = unsigned(_mm256_movemask_epi8(_mm256_andnot_si256(passed, is_ff)));
    if (markers != 0) return at + __builtin_ctz(markers);
    at += 32;
  }
  return FindMarkerBytewise(at, end);
}

// 16 bytes at a time, with what every x86-64 processor has.
const unsigned char* FindMarkerSse2(const unsigned char* at, const unsigned char* end) {
  const __m128i ff = _mm_set1_epi8(char(0xFF));
  const __m128i zero = _mm_setzero_si128();
  const __m128i high5 = _mm_set1_epi8(char(0xF8));
  const __m128i restart = _mm_set1_epi8(char(0xD0));
  while (end - at >= 17) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i is_ff = _mm_cmpeq_epi8(bytes, ff);
    if (_mm_movemask_epi8(is_ff) == 0) {
      at += 16;
      continue;
    }
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
    const __m128i passed =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(next, zero), _mm_cmpeq_epi8(next, ff)),
                     _mm_cmpeq_epi8(_mm_and_si128(next, high5), restart));
    const int markers = _mm_movemask_epi8(_mm_andnot_si128(passed, is_ff));
    if (markers != 0) return at + __builtin_ctz(unsigned(markers));
    at += 16;
  }
  return FindMarkerBytewise(at, end);
}
#endif

std::atomic<bool> narrow_search{false};

const unsigned char* FindMarker(const unsigned char* at, const unsigned char* end) {
#if defined(__x86_64__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2 && !narrow_search.load(std::memory_order_relaxed) ? FindMarkerAvx2(at, end)
                                                                : FindMarkerSse2(at, end);
#else
  return FindMarkerBytewise(at, end);
#endif
}

// Moves through a scan's coded data to the marker that ends it, and past the marker: past
// every byte but 0xFF, past 0xFF 0x00 (a coded 0xFF) and 0xFF 0xD0-0xD7 (restart markers),
// and past the fill bytes 0xFF before any of them. Returns the marker, or -1 at the end of
// the file. The bytes are searched in the block as read, so that a scan of stuffed bytes
// (every other byte 0xFF) is walked faster than the decoder reads it.
int SkipCodedData(BlockReader& in) {
  for (;;) {
    const unsigned char* data = nullptr;
    int n = 0;
    if (!in.Window(&data, &n)) return -1;
    const unsigned char* const end = data + n;
    const unsigned char* at = FindMarker(data, end);
    if (at + 1 < end) {
      scan_bytes_walked += at + 2 - data;
      in.Advance(int(at + 2 - data));
      return at[1];
    }
    scan_bytes_walked += at - data;
    in.Advance(int(at - data));
    if (at == end || *at != 0xFF) {
      if (at != end) {
        in.Get();
        ++scan_bytes_walked;
      }
      continue;
    }
    // A 0xFF that ends its block: what follows it is read across the blocks.
    in.Get();
    int c = in.Get();
    while (c == 0xFF) c = in.Get();
    scan_bytes_walked += 2;
    if (c < 0) return -1;
    if (c != 0x00 && !IsRestart(c)) return c;
  }
}

}  // namespace

int64_t JpegScanBytesWalkedOnThisThread() { return scan_bytes_walked; }

void UseNarrowJpegSearchForTesting(bool narrow) { narrow_search = narrow; }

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
  FrameComponents frame;
  // Where the walk stands: in a scan's coded data, or between segments.
  bool in_scan = false;
  for (;;) {
    int marker = -1;
    if (in_scan) {
      marker = SkipCodedData(in);
      if (marker < 0) break;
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
      body -= ReadFrame(in, body, marker, walk, frame);
    if (marker == 0xDA) {
      ++walk.scans;
      body -= ReadScan(in, body, frame, walk);
      if (walk.scan_work > walk.max_scan_work && frame.count > 0) {
        refuse("scans' work");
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
