#pragma once

#include <QtGlobal>

#include <cstdint>

class QIODevice;

// The JPEG decoder keeps every comment (COM), APP1 (Exif, XMP) and APP2 (ICC profile)
// segment it meets, and adds each to its list by walking the list from its head: a header
// read costs the square of their number, whatever their bytes hold. 80,000 empty comments
// (320 KB) hold a thread for 7.7 s per read, 262,144 (1 MiB) for hours. A file from a peer
// or a server is walked segment by segment first (4-byte heads, the bodies skipped by their
// length, so the walk costs the number of segments, not their square) and refused when it
// holds more than any camera or editor writes.

// What a JPEG file may hold. An honest file stays below each bound:
// - segments before the first scan, of any kind: Exif and XMP are one APP1 each, an ICC
//   profile at most 255 APP2 (its chunk number is one byte), and only metadata split into
//   chunks of 64 KiB (extended XMP, large profiles) makes more than a few dozen; JFIF,
//   Adobe, Photoshop and multi-picture segments and the tables add a dozen or two;
constexpr int kMaxJpegSegmentsBeforeScan = 1024;
// - their bytes: the largest ICC profile its chunk numbers allow (255 full chunks,
//   16.7 MB, where real profiles stay under a few megabytes) fits with the picture's Exif;
//   no camera writes more than a few hundred kilobytes;
constexpr qint64 kMaxJpegSegmentBytesBeforeScan = 16LL << 20;
// - kept segments (COM, APP1, APP2) in the whole file, between and after the scans too,
//   where a decode still keeps them. The bytes above hold at most 255 chunks of 64 KiB,
//   and a writer puts few small segments beside its chunks (Exif, the main XMP, the last
//   chunk of each profile, comments, a multi-picture or FlashPix index): only segments
//   smaller than any writer splits its metadata into reach 300. A header read of 300
//   kept segments costs the decoder about a quarter of a millisecond, of 1,024 two.
constexpr int kMaxJpegKeptSegments = 300;
// - bytes between segments that belong to none: fill bytes (0xFF before a marker, a few
//   where an encoder writes any), bytes a broken writer left and restart markers outside
//   a scan. The decoder reads each; no encoder writes more than a few.
constexpr qint64 kMaxJpegLooseBytes = 64LL << 10;
// - scans' work. A scan visits, in every block of its components, the coefficients of its
//   spectral band, so a small file that repeats a refinement scan holds a decode for
//   seconds (64 full refinements of 8192 x 8192 grey: 3.4 s, where the same picture written
//   honestly takes 0.2 s). What is bounded is that work, not the count of scans: over all
//   the scans, the coefficients each visits in each of its blocks plus kJpegBlockVisitWork
//   for the visit itself (a refinement of one coefficient costs the decoder a third of one
//   of all 63; the decoder's cost of a visit is about that of 32 coefficients), at most
//   kMaxJpegScanWorkPerBlock for each block of the picture. A sequential picture's one scan
//   does 96 a block; the usual progressive script (libjpeg's and every encoder built on
//   it) 340 to 383; encoders that tune their scripts stay under 600. A file at the bound
//   decodes in under three times its honest progressive twin.
constexpr int kJpegBlockVisitWork = 32;
constexpr qint64 kMaxJpegScanWorkPerBlock = 1024;

// How far a walk follows the file: what a header read meets (up to the first scan's
// header), or what a whole decode meets (every scan, up to the end marker).
enum class JpegWalkExtent { kHeader, kWhole };

struct JpegWalk {
  enum Verdict {
    kNotJpeg,  // does not start with the JPEG start marker: none of the walk's business
    kPassed,   // nothing beyond the bounds (a broken file is left to the decoder)
    kRefused,  // beyond a bound, or a segment length no writer gives
  };
  Verdict verdict = kNotJpeg;
  const char* reason = "";  // for the log, when refused
  int segments_before_scan = 0;
  qint64 segment_bytes_before_scan = 0;
  int kept_segments = 0;
  qint64 loose_bytes = 0;
  int scans = 0;
  // From the frame header (the first SOF segment): the picture's size, its components
  // and their sampling; zero when the walk met none.
  int width = 0;
  int height = 0;
  int components = 0;
  bool progressive = false;
  // The blocks of all components, each padded to whole MCUs as the decoder allocates
  // them: a decode that buffers the whole picture (progressive, or components in
  // separate scans) holds 128 bytes per block.
  qint64 blocks = 0;
  // The scans' work (see kJpegBlockVisitWork) summed over the scans walked, and the most
  // the picture's blocks allow.
  qint64 scan_work = 0;
  qint64 max_scan_work = 0;
};

// How many bytes of coded data (inside scans) the calling thread's walks have searched:
// what shows, in a test, which thread pays for walking a large scan.
int64_t JpegScanBytesWalkedOnThisThread();

// The coded data is searched 32 bytes at a time where the processor can, else 16: a test
// takes the narrower search on any processor.
void UseNarrowJpegSearchForTesting(bool narrow);

// Walks the segments of the file in `device` (opened for reading, random access) from its
// start, over `extent`, and leaves the device at its start for the decoder. Reads the
// segments' 4-byte heads and seeks past their bodies; a whole walk also reads the scans'
// headers and searches their coded data (linear, as the decoder reads it, and about as
// fast) for the markers between and after them.
JpegWalk WalkJpegSegments(QIODevice& device, JpegWalkExtent extent);
