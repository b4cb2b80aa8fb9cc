#include "ui/qr_encoder.h"

#include <algorithm>
#include <cstring>

namespace {

// Error-correction codewords per block and number of blocks, [level][version].
constexpr int8_t kEccPerBlock[4][41] = {
    {-1, 7,  10, 15, 20, 26, 18, 20, 24, 30, 18, 20, 24, 26, 30, 22, 24, 28, 30, 28, 28,
     28, 28, 30, 30, 26, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
    {-1, 10, 16, 26, 18, 24, 16, 18, 22, 22, 26, 30, 22, 22, 24, 24, 28, 28, 26, 26, 26,
     26, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28},
    {-1, 13, 22, 18, 26, 18, 24, 18, 22, 20, 24, 28, 26, 24, 20, 30, 24, 28, 28, 26, 30,
     28, 30, 30, 30, 30, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
    {-1, 17, 28, 22, 16, 22, 28, 26, 26, 24, 28, 24, 28, 22, 24, 24, 30, 28, 28, 26, 28,
     30, 24, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
};
constexpr int8_t kBlocks[4][41] = {
    {-1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 4, 4, 4, 4, 4, 6, 6, 6, 6, 7, 8,
     8, 9, 9, 10, 12, 12, 12, 13, 14, 15, 16, 17, 18, 19, 19, 20, 21, 22, 24, 25},
    {-1, 1, 1, 1, 2, 2, 4, 4, 4, 5, 5, 5, 8, 9, 9, 10, 10, 11, 13, 14, 16,
     17, 17, 18, 20, 21, 23, 25, 26, 28, 29, 31, 33, 35, 37, 38, 40, 43, 45, 47, 49},
    {-1, 1, 1, 2, 2, 4, 4, 6, 6, 8, 8, 8, 10, 12, 16, 12, 17, 16, 18, 21, 20,
     23, 23, 25, 27, 29, 34, 34, 35, 38, 40, 43, 45, 48, 51, 53, 56, 59, 62, 65, 68},
    {-1, 1, 1, 2, 4, 4, 4, 5, 6, 8, 8, 11, 11, 16, 16, 18, 16, 19, 21, 25, 25,
     25, 34, 30, 32, 35, 37, 40, 42, 45, 48, 51, 54, 57, 60, 63, 66, 70, 74, 77, 81},
};
// Format information bits of each level (L 01, M 00, Q 11, H 10).
constexpr int kLevelFormatBits[4] = {1, 0, 3, 2};

constexpr int kMaxBits = QrEncoder::kMaxDataCodewords * 8;  // 23648

// Character-count field sizes for versions 1-9, 10-26 and 27-40.
constexpr int kCountBits[3][3] = {{10, 9, 8}, {12, 11, 16}, {14, 13, 16}};
constexpr int kRangeFirst[3] = {1, 10, 27};
constexpr int kRangeLast[3] = {9, 26, 40};

int RangeOf(int version) { return version <= 9 ? 0 : (version <= 26 ? 1 : 2); }

// Value of an alphanumeric character, -1 for others.
int AlnumValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  switch (c) {
    case ' ': return 36;
    case '$': return 37;
    case '%': return 38;
    case '*': return 39;
    case '+': return 40;
    case '-': return 41;
    case '.': return 42;
    case '/': return 43;
    case ':': return 44;
    default: return -1;
  }
}

int RawModules(int version) {
  int result = (16 * version + 128) * version + 64;
  if (version >= 2) {
    const int align = version / 7 + 2;
    result -= (25 * align - 10) * align - 55;
    if (version >= 7) result -= 36;
  }
  return result;
}

int TotalCodewords(int version) { return RawModules(version) / 8; }

// Alignment pattern centres of a version, ascending; returns their count.
int AlignmentPositions(int version, int* out) {
  if (version == 1) return 0;
  const int count = version / 7 + 2;
  const int step = version == 32 ? 26 : (version * 4 + count * 2 + 1) / (count * 2 - 2) * 2;
  out[0] = 6;
  for (int i = count - 1, pos = version * 4 + 10; i >= 1; --i, pos -= step) out[i] = pos;
  return count;
}

// GF(256) with the polynomial x^8 + x^4 + x^3 + x^2 + 1.
uint8_t GfMultiply(uint8_t a, uint8_t b) {
  int z = 0;
  for (int i = 7; i >= 0; --i) {
    z = (z << 1) ^ ((z >> 7) * 0x11D);
    z ^= ((b >> i) & 1) * a;
  }
  return static_cast<uint8_t>(z);
}

// Generator polynomial of degree n (coefficients without the leading 1).
void RsGenerator(int degree, uint8_t* out) {
  std::memset(out, 0, degree);
  out[degree - 1] = 1;
  uint8_t root = 1;
  for (int i = 0; i < degree; ++i) {
    for (int j = 0; j < degree; ++j) {
      out[j] = GfMultiply(out[j], root);
      if (j + 1 < degree) out[j] ^= out[j + 1];
    }
    root = GfMultiply(root, 0x02);
  }
}

void RsRemainder(const uint8_t* data, int length, const uint8_t* generator, int degree,
                 uint8_t* out) {
  std::memset(out, 0, degree);
  for (int i = 0; i < length; ++i) {
    const uint8_t factor = data[i] ^ out[0];
    std::memmove(out, out + 1, degree - 1);
    out[degree - 1] = 0;
    for (int j = 0; j < degree; ++j) out[j] ^= GfMultiply(generator[j], factor);
  }
}

bool MaskBit(int mask, int x, int y) {
  switch (mask) {
    case 0: return (x + y) % 2 == 0;
    case 1: return y % 2 == 0;
    case 2: return x % 3 == 0;
    case 3: return (x + y) % 3 == 0;
    case 4: return (x / 3 + y / 2) % 2 == 0;
    case 5: return x * y % 2 + x * y % 3 == 0;
    case 6: return (x * y % 2 + x * y % 3) % 2 == 0;
    default: return ((x + y) % 2 + x * y % 3) % 2 == 0;
  }
}

}  // namespace

QrEncoder::QrEncoder() {
  std::memset(modules_, 0, sizeof(modules_));
  std::memset(data_, 0, sizeof(data_));
  std::memset(all_codewords_, 0, sizeof(all_codewords_));
  std::memset(block_, 0, sizeof(block_));
  std::memset(seg_choice_, 0, sizeof(seg_choice_));
  std::memset(seg_modes_, 0, sizeof(seg_modes_));
}

int QrEncoder::DataCodewords(int version, int level) {
  if (version < 1 || version > kMaxVersion || level < 0 || level > 3) return 0;
  return TotalCodewords(version) - kEccPerBlock[level][version] * kBlocks[level][version];
}

// Splits the input into segments with the fewest bits for the count-field sizes
// of a version range (dynamic programming over the three modes, costs in 1/6 bit).
bool QrEncoder::SplitSegments(const uint8_t* data, int length, int range) {
  // Per-character costs: numeric 10/3 bits, alphanumeric 11/2, byte 8.
  constexpr int kCharCost[3] = {20, 33, 48};
  constexpr long kInf = 1L << 50;
  // cost[m] after each position; prev-mode choices kept per position (2 bits each).
  long cost[3];
  for (int m = 0; m < 3; ++m) cost[m] = (4 + kCountBits[range][m]) * 6;
  auto& choice = seg_choice_;
  for (int i = 0; i < length; ++i) {
    const uint8_t c = data[i];
    const bool can[3] = {c >= '0' && c <= '9', AlnumValue(c) >= 0, true};
    long next[3];
    for (int m = 0; m < 3; ++m) {
      next[m] = kInf;
      if (!can[m]) continue;
      for (int from = 0; from < 3; ++from) {
        if (cost[from] >= kInf) continue;
        // A new segment of mode m costs its header, rounded up to whole bits of
        // the previous segment.
        long value = from == m ? cost[from]
                               : (cost[from] + 5) / 6 * 6 + (4 + kCountBits[range][m]) * 6;
        if (i == 0) value = (4 + kCountBits[range][m]) * 6;
        value += kCharCost[m];
        if (value < next[m]) {
          next[m] = value;
          choice[i][m] = static_cast<uint8_t>(i == 0 ? m : from);
        }
      }
    }
    std::copy(next, next + 3, cost);
  }
  int mode = 0;
  for (int m = 1; m < 3; ++m)
    if (cost[m] < cost[mode]) mode = m;
  uint8_t* modes = seg_modes_;
  for (int i = length - 1; i >= 0; --i) {
    modes[i] = static_cast<uint8_t>(mode);
    mode = choice[i][mode];
  }
  segment_count_ = 0;
  for (int i = 0; i < length;) {
    int j = i;
    while (j < length && modes[j] == modes[i]) ++j;
    segments_[segment_count_++] = Segment{static_cast<Mode>(modes[i]), j - i};
    i = j;
  }
  return true;
}

int QrEncoder::SegmentBits(int range) const {
  long bits = 0;
  for (int i = 0; i < segment_count_; ++i) {
    const Segment& s = segments_[i];
    const int count_bits = kCountBits[range][s.mode];
    if (s.length >= (1L << count_bits)) return -1;
    bits += 4 + count_bits;
    switch (s.mode) {
      case kModeNumeric: bits += s.length / 3 * 10 + (s.length % 3 == 0 ? 0 : s.length % 3 * 3 + 1); break;
      case kModeAlphanumeric: bits += s.length / 2 * 11 + s.length % 2 * 6; break;
      case kModeByte: bits += s.length * 8L; break;
    }
    if (bits > kMaxBits) return -1;
  }
  return static_cast<int>(bits);
}

void QrEncoder::PutBits(uint32_t value, int count) {
  for (int i = count - 1; i >= 0; --i) {
    if (bit_count_ < 0 || bit_count_ >= kMaxBits) {
      bit_count_ = -1;
      return;
    }
    if ((value >> i) & 1) data_[bit_count_ >> 3] |= static_cast<uint8_t>(0x80 >> (bit_count_ & 7));
    ++bit_count_;
  }
}

bool QrEncoder::WriteBits(const uint8_t* data, int range) {
  std::memset(data_, 0, sizeof(data_));
  bit_count_ = 0;
  int pos = 0;
  for (int i = 0; i < segment_count_; ++i) {
    const Segment& s = segments_[i];
    PutBits(1u << s.mode, 4);
    PutBits(static_cast<uint32_t>(s.length), kCountBits[range][s.mode]);
    const uint8_t* p = data + pos;
    switch (s.mode) {
      case kModeNumeric:
        for (int k = 0; k < s.length; k += 3) {
          const int n = std::min(3, s.length - k);
          uint32_t value = 0;
          for (int d = 0; d < n; ++d) value = value * 10 + (p[k + d] - '0');
          PutBits(value, n * 3 + 1);
        }
        break;
      case kModeAlphanumeric:
        for (int k = 0; k < s.length; k += 2) {
          if (k + 1 < s.length)
            PutBits(static_cast<uint32_t>(AlnumValue(p[k]) * 45 + AlnumValue(p[k + 1])), 11);
          else
            PutBits(static_cast<uint32_t>(AlnumValue(p[k])), 6);
        }
        break;
      case kModeByte:
        for (int k = 0; k < s.length; ++k) PutBits(p[k], 8);
        break;
    }
    pos += s.length;
  }
  if (bit_count_ < 0) return false;
  const int capacity_bits = DataCodewords(version_, level_) * 8;
  if (bit_count_ > capacity_bits) return false;
  // Terminator (up to four zero bits), byte boundary, then alternating pad bytes.
  bit_count_ = std::min(bit_count_ + 4, capacity_bits);
  bit_count_ = (bit_count_ + 7) / 8 * 8;
  for (uint8_t pad = 0xEC; bit_count_ < capacity_bits; pad ^= 0xEC ^ 0x11) {
    data_[bit_count_ / 8] = pad;
    bit_count_ += 8;
  }
  return true;
}

void QrEncoder::MakeCodewords() {
  const int blocks = kBlocks[level_][version_];
  const int ecc = kEccPerBlock[level_][version_];
  const int total = TotalCodewords(version_);
  const int short_blocks = blocks - total % blocks;
  const int short_len = total / blocks;  // data + ecc of a short block
  uint8_t generator[30];
  RsGenerator(ecc, generator);
  // Interleave: data codeword i of every block, then the ecc codewords.
  int data_offset = 0;
  for (int b = 0; b < blocks; ++b) {
    const int data_len = short_len - ecc + (b < short_blocks ? 0 : 1);
    RsRemainder(data_ + data_offset, data_len, generator, ecc, block_);
    for (int i = 0; i < data_len; ++i) {
      // Short blocks lack the last data codeword; long blocks fill that column.
      const int index = i < short_len - ecc ? i * blocks + b
                                            : (short_len - ecc) * blocks + (b - short_blocks);
      all_codewords_[index] = data_[data_offset + i];
    }
    const int ecc_base = DataCodewords(version_, level_);
    for (int i = 0; i < ecc; ++i) all_codewords_[ecc_base + i * blocks + b] = block_[i];
    data_offset += data_len;
  }
}

void QrEncoder::SetFunction(int x, int y, bool dark) {
  modules_[x][y] = static_cast<uint8_t>(0x20 | (dark ? 0x10 : 0));
}

void QrEncoder::PlaceFinder(int cx, int cy) {
  for (int dy = -4; dy <= 4; ++dy) {
    for (int dx = -4; dx <= 4; ++dx) {
      const int x = cx + dx, y = cy + dy;
      if (x < 0 || y < 0 || x >= module_count_ || y >= module_count_) continue;
      const int dist = std::max(std::abs(dx), std::abs(dy));
      SetFunction(x, y, dist != 2 && dist != 4);
    }
  }
}

void QrEncoder::PlaceAlignment(int cx, int cy) {
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx)
      SetFunction(cx + dx, cy + dy, std::max(std::abs(dx), std::abs(dy)) != 1);
}

void QrEncoder::BuildFunctionPatterns() {
  const int n = module_count_;
  for (int x = 0; x < n; ++x) std::memset(modules_[x], 0, n);
  for (int i = 0; i < n; ++i) {
    SetFunction(6, i, i % 2 == 0);
    SetFunction(i, 6, i % 2 == 0);
  }
  PlaceFinder(3, 3);
  PlaceFinder(n - 4, 3);
  PlaceFinder(3, n - 4);
  int pos[7];
  const int count = AlignmentPositions(version_, pos);
  for (int i = 0; i < count; ++i) {
    for (int j = 0; j < count; ++j) {
      // Skip the three corners that hold finder patterns.
      if ((i == 0 && j == 0) || (i == 0 && j == count - 1) || (i == count - 1 && j == 0))
        continue;
      PlaceAlignment(pos[i], pos[j]);
    }
  }
  // Reserve the format areas (written after masking) and the dark module.
  PlaceFormat(0);
  PlaceVersion();
}

void QrEncoder::PlaceFormat(int mask) {
  const int data = kLevelFormatBits[level_] << 3 | mask;
  int rem = data;
  for (int i = 0; i < 10; ++i) rem = (rem << 1) ^ ((rem >> 9) * 0x537);
  const int bits = (data << 10 | rem) ^ 0x5412;
  auto bit = [bits](int i) { return ((bits >> i) & 1) != 0; };
  const int n = module_count_;
  for (int i = 0; i <= 5; ++i) SetFunction(8, i, bit(i));
  SetFunction(8, 7, bit(6));
  SetFunction(8, 8, bit(7));
  SetFunction(7, 8, bit(8));
  for (int i = 9; i < 15; ++i) SetFunction(14 - i, 8, bit(i));
  for (int i = 0; i < 8; ++i) SetFunction(n - 1 - i, 8, bit(i));
  for (int i = 8; i < 15; ++i) SetFunction(8, n - 15 + i, bit(i));
  SetFunction(8, n - 8, true);
}

void QrEncoder::PlaceVersion() {
  if (version_ < 7) return;
  int rem = version_;
  for (int i = 0; i < 12; ++i) rem = (rem << 1) ^ ((rem >> 11) * 0x1F25);
  const long bits = static_cast<long>(version_) << 12 | rem;
  for (int i = 0; i < 18; ++i) {
    const bool dark = ((bits >> i) & 1) != 0;
    const int a = module_count_ - 11 + i % 3, b = i / 3;
    SetFunction(a, b, dark);
    SetFunction(b, a, dark);
  }
}

void QrEncoder::PlaceData() {
  const int n = module_count_;
  const int total_bits = TotalCodewords(version_) * 8;
  int i = 0;
  for (int right = n - 1; right >= 1; right -= 2) {
    if (right == 6) right = 5;  // the vertical timing column
    for (int vert = 0; vert < n; ++vert) {
      for (int j = 0; j < 2; ++j) {
        const int x = right - j;
        const bool upward = ((right + 1) & 2) == 0;
        const int y = upward ? n - 1 - vert : vert;
        if (modules_[x][y] & 0x20) continue;
        // Remainder bits past the last codeword stay light.
        if (i < total_bits && ((all_codewords_[i >> 3] >> (7 - (i & 7))) & 1))
          modules_[x][y] = 0x02;
        ++i;
      }
    }
  }
}

void QrEncoder::ApplyMask(int mask) {
  PlaceFormat(mask);
  const int n = module_count_;
  for (int x = 0; x < n; ++x) {
    for (int y = 0; y < n; ++y) {
      uint8_t& m = modules_[x][y];
      if (m & 0x20) {
        m = static_cast<uint8_t>((m & 0x30) | ((m & 0x10) ? 1 : 0));
      } else {
        const bool dark = ((m & 0x02) != 0) != MaskBit(mask, x, y);
        m = static_cast<uint8_t>((m & 0x02) | (dark ? 1 : 0));
      }
    }
  }
}

long QrEncoder::Penalty() const {
  const int n = module_count_;
  long penalty = 0;
  auto dark = [this, n](int x, int y) {
    return x >= 0 && y >= 0 && x < n && y < n && (modules_[x][y] & 1);
  };
  // Rule 1 (runs) and rule 3 (finder-like patterns), rows then columns.
  for (int pass = 0; pass < 2; ++pass) {
    for (int a = 0; a < n; ++a) {
      auto at = [&](int b) { return pass == 0 ? dark(b, a) : dark(a, b); };
      int run = 0;
      bool colour = false;
      for (int b = 0; b <= n; ++b) {
        const bool c = b < n && at(b);
        if (b < n && run > 0 && c == colour) {
          ++run;
          continue;
        }
        if (run >= 5) penalty += run - 2;
        run = 1;
        colour = c;
      }
      for (int b = 0; b + 7 <= n; ++b) {
        if (!(at(b) && !at(b + 1) && at(b + 2) && at(b + 3) && at(b + 4) && !at(b + 5) &&
              at(b + 6)))
          continue;
        if (at(b - 1) || at(b + 7)) continue;
        const bool before = !at(b - 2) && !at(b - 3) && !at(b - 4);
        const bool after = !at(b + 8) && !at(b + 9) && !at(b + 10);
        if (before || after) penalty += 40;
      }
    }
  }
  // Rule 2: 2x2 blocks of one colour.
  for (int x = 0; x + 1 < n; ++x)
    for (int y = 0; y + 1 < n; ++y) {
      const bool c = dark(x, y);
      if (dark(x + 1, y) == c && dark(x, y + 1) == c && dark(x + 1, y + 1) == c) penalty += 3;
    }
  // Rule 4: balance of dark and light.
  long light = 0;
  for (int x = 0; x < n; ++x)
    for (int y = 0; y < n; ++y) light += dark(x, y) ? 0 : 1;
  const long percent = 100 * light / (static_cast<long>(n) * n);
  penalty += 10 * (std::abs(50 - percent) / 5);
  return penalty;
}

bool QrEncoder::EncodeData(int level, int version, bool auto_extend, int mask,
                           const char* data, int length) {
  if (level < 0 || level > 3 || mask < -1 || mask > 7 || version < 0 ||
      version > kMaxVersion || data == nullptr)
    return false;
  level_ = level;
  mask_ = mask;
  if (length <= 0) length = static_cast<int>(std::strlen(data));
  if (length <= 0 || length > kMaxInput) return false;
  const auto* bytes = reinterpret_cast<const uint8_t*>(data);

  // Smallest version that holds the data, trying the requested version's range first.
  int chosen = 0;
  for (int r = version > 0 ? RangeOf(version) : 0; r < 3 && chosen == 0; ++r) {
    if (!SplitSegments(bytes, length, r)) return false;
    const int bits = SegmentBits(r);
    if (bits < 0) continue;
    const int bytes_needed = (bits + 7) / 8;
    for (int v = kRangeFirst[r]; v <= kRangeLast[r]; ++v) {
      if (DataCodewords(v, level_) >= bytes_needed) {
        chosen = v;
        break;
      }
    }
  }
  if (chosen == 0) return false;
  if (version > 0 && version < chosen && !auto_extend) return false;
  version_ = std::max(version, chosen);
  const int range = RangeOf(version_);
  if (!SplitSegments(bytes, length, range) || SegmentBits(range) < 0) return false;
  if (!WriteBits(bytes, range)) return false;

  MakeCodewords();
  module_count_ = version_ * 4 + 17;
  BuildFunctionPatterns();
  PlaceData();

  if (mask_ < 0) {
    // Score every mask on a copy of the unmasked symbol; the lowest wins, ties to
    // the lower number.
    long best = -1;
    int best_mask = 0;
    for (int m = 0; m < 8; ++m) {
      ApplyMask(m);
      const long score = Penalty();
      if (best < 0 || score < best) {
        best = score;
        best_mask = m;
      }
    }
    mask_ = best_mask;
  }
  ApplyMask(mask_);
  for (int x = 0; x < module_count_; ++x)
    for (int y = 0; y < module_count_; ++y) modules_[x][y] &= 1;
  return true;
}

bool MakeQrCodeImage(const std::string& text, QImage& image) {
  if (text.empty()) return false;
  // The encoder is large (fixed arrays); keep it off the stack.
  auto encoder = std::make_unique<QrEncoder>();
  if (!encoder->EncodeData(QrEncoder::kLevelM, 0, true, -1, text.data(),
                           static_cast<int>(text.size())))
    return false;
  const int n = encoder->module_count();
  QImage result(n, n, QImage::Format_ARGB32);
  result.fill(0xFFFFFFFFu);
  for (int y = 0; y < n; ++y) {
    auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
    for (int x = 0; x < n; ++x)
      if (encoder->IsDark(x, y)) line[x] = 0xFF000000u;
  }
  image = result;
  return true;
}

bool MakeQrCodePixmap(const std::string& text, QBitmap& bitmap, int width, int height) {
  QImage image;
  if (!MakeQrCodeImage(text, image)) return false;
  const QImage scaled =
      image.scaled(width, height, Qt::KeepAspectRatio, Qt::FastTransformation);
  bitmap = QBitmap::fromImage(scaled);
  return true;
}
