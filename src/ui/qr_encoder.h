#pragma once

#include <QBitmap>
#include <QImage>

#include <cstdint>
#include <string>

// QR Code model 2 encoder (versions 1 to 40, levels L/M/Q/H). All working storage
// is fixed-size and lives in the object: encoding allocates nothing.
//
// Text is encoded as numeric, alphanumeric and 8-bit byte segments. Multi-byte
// text (UTF-8) always goes into byte segments: scanners read byte segments
// without an ECI header as UTF-8 when the bytes form valid UTF-8.
class QrEncoder {
 public:
  enum Level { kLevelL = 0, kLevelM = 1, kLevelQ = 2, kLevelH = 3 };
  enum Mode { kModeNumeric = 0, kModeAlphanumeric = 1, kModeByte = 2 };

  static constexpr int kMaxVersion = 40;
  static constexpr int kMaxModules = 177;
  static constexpr int kMaxDataCodewords = 2956;  // version 40, level L
  static constexpr int kMaxCodewords = 3706;      // version 40
  static constexpr int kMaxBlockCodewords = 153;
  static constexpr int kMaxInput = 7089;  // digits of version 40, level L

  QrEncoder();

  // Encodes `length` bytes of `data` (length <= 0: up to the first zero byte).
  // version 0 chooses the smallest version that holds the data; a requested
  // version that is too small fails unless `auto_extend`. mask -1 chooses the
  // mask with the lowest penalty (the lower number on equal penalties).
  // False for empty data, data beyond version 40 at the level, a bad level or
  // mask, or a requested version too small without auto extend.
  bool EncodeData(int level, int version, bool auto_extend, int mask, const char* data,
                  int length);

  int level() const { return level_; }
  int version() const { return version_; }
  int mask() const { return mask_; }
  int module_count() const { return module_count_; }
  // Segments of the last successful encoding.
  int segment_count() const { return segment_count_; }
  Mode segment_mode(int i) const { return segments_[i].mode; }
  int segment_length(int i) const { return segments_[i].length; }
  // True when the module at column x, row y is dark.
  bool IsDark(int x, int y) const { return modules_[x][y] & 1; }

  // Data codewords of a version at a level (the standard's capacity table).
  static int DataCodewords(int version, int level);

 private:
  struct Segment {
    Mode mode;
    int length;  // bytes of the input
  };

  bool SplitSegments(const uint8_t* data, int length, int range);
  int SegmentBits(int range) const;
  bool WriteBits(const uint8_t* data, int range);
  void PutBits(uint32_t value, int count);
  void MakeCodewords();
  void BuildFunctionPatterns();
  void PlaceFinder(int x, int y);
  void PlaceAlignment(int x, int y);
  void SetFunction(int x, int y, bool dark);
  void PlaceFormat(int mask);
  void PlaceVersion();
  void PlaceData();
  void ApplyMask(int mask);
  long Penalty() const;

  int level_ = kLevelM;
  int version_ = 0;
  int mask_ = -1;
  int module_count_ = 0;
  // Flags per module: 0x20 function module, 0x10 function module dark,
  // 0x02 data bit dark, 0x01 dark after masking.
  uint8_t modules_[kMaxModules][kMaxModules];
  int bit_count_ = 0;
  uint8_t data_[kMaxDataCodewords];
  Segment segments_[kMaxInput];
  int segment_count_ = 0;
  // Segmentation scratch: the cheapest previous mode per input byte and mode, and
  // the mode chosen for each input byte.
  uint8_t seg_choice_[kMaxInput][3];
  uint8_t seg_modes_[kMaxInput];
  uint8_t all_codewords_[kMaxCodewords];
  uint8_t block_[kMaxBlockCodewords];
};

// Encodes `text` at level M, smallest version, automatic mask. On success `image`
// becomes a square ARGB32 image of one pixel per module (no quiet zone): opaque
// white, dark modules opaque black. False leaves `image` unchanged.
bool MakeQrCodeImage(const std::string& text, QImage& image);

// MakeQrCodeImage scaled (no smoothing) to the largest square that fits
// width x height, as a 1-bit bitmap whose set bits are the dark modules.
bool MakeQrCodePixmap(const std::string& text, QBitmap& bitmap, int width, int height);
