/*
 * Shrinks a picture in both directions as its rows arrive, holding a few rows of running sums
 * besides the result. The constructor works out which source columns and rows each output pixel
 * draws on, and their weights. AddRow reduces a source row across, adds it to the output rows it
 * touches and writes out those it completes. Rows must come top to bottom, each once, since their
 * position is counted here and not passed in. Take gives up the image only when the last source
 * row is in.
 */
#include "common/smooth_shrink.h"

#include <algorithm>
#include <new>

namespace {

// The channel a byte of a pixel in memory holds, as its shift in the pixel's value.
constexpr int ShiftOfByte(int byte) {
  return Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? 8 * byte : 8 * (3 - byte);
}

}  // namespace

// The covers and weights follow QImage's smooth reduction: the output pixel i starts at
// the source position i * step in 16.16 fixed point, a whole source pixel weighs
// `weight` = ceil(shown * 2^14 / source), the first one what of it lies inside, and the
// last one what is left of 2^14.
std::vector<SmoothShrink::Cover> SmoothShrink::Covers(int64_t source, int64_t shown,
                                                      int* weight) {
  std::vector<Cover> covers(static_cast<size_t>(shown));
  const int64_t step = (source << 16) / shown;
  *weight = static_cast<int>(((shown << 14) + source - 1) / source);
  int64_t at = 0;
  // From 10 to 4 the step is 2.5 and the weight 6554: output 0 takes 6554 + 6554 + 3276 of source
  // 0 to 2, output 1 takes 3277 + 6554 + 6553 of source 2 to 4. Each set sums to exactly 16384, so
  // a flat colour keeps its value.
  for (Cover& cover : covers) {
    cover.first = at >> 16;
    cover.first_weight = static_cast<int>(((0x10000 - (at & 0xffff)) * *weight) >> 16);
    const int rest = (1 << 14) - cover.first_weight;
    // The -1 leaves an exact multiple's final whole pixel to last_weight, so that is zero only
    // when rest is.
    cover.middle = rest > 0 ? (rest - 1) / *weight : 0;
    cover.last_weight = rest - cover.middle * *weight;
    at += step;
  }
  return covers;
}

std::vector<int64_t> SmoothShrink::FinishRows(const std::vector<Cover>& rows, int64_t source) {
  std::vector<int64_t> finish(rows.size());
  int64_t latest = 0;
  for (size_t y = 0; y < rows.size(); ++y) {
    // The running maximum keeps finishes in order, as AddRow closes rows strictly from the top;
    // the clamp lets every row finish by the last source row.
    latest = std::max(latest, rows[y].last());
    finish[y] = std::min(latest, source - 1);
  }
  return finish;
}

// The most output rows that one source row can find unfinished, which sizes the ring of sums. From
// 10 to 4, source row 2 ends output 0 and starts output 1, so two are needed.
int SmoothShrink::OpenRows(const std::vector<Cover>& rows, const std::vector<int64_t>& finish) {
  int most = 1;
  size_t later = 0;
  for (size_t y = 0; y < rows.size(); ++y) {
    later = std::max(later, y);
    while (later + 1 < rows.size() && rows[later + 1].first <= finish[y]) ++later;
    most = std::max(most, static_cast<int>(later - y + 1));
  }
  return most;
}

int SmoothShrink::WeightOf(const Cover& cover, int weight, int64_t index) {
  const int64_t k = index - cover.first;
  if (k == 0) return cover.first_weight;
  if (k > 0 && k <= cover.middle) return weight;
  if (k == cover.middle + 1) return cover.last_weight;
  return 0;
}

// Strictly smaller both ways: 100 x 50 to 50 x 50 does not fit. Refusing empty sizes also keeps
// Covers from dividing by zero.
bool SmoothShrink::Fits(QSize from, QSize to) {
  return !from.isEmpty() && !to.isEmpty() && to.width() < from.width() &&
         to.height() < from.height();
}

qint64 SmoothShrink::HeldBytes(QSize from, QSize to) {
  if (!Fits(from, to)) return 0;
  int weight = 0;
  const std::vector<Cover> rows = Covers(from.height(), to.height(), &weight);
  const int open = OpenRows(rows, FinishRows(rows, from.height()));
  // The one extra row is across_; the output image is not counted, and PngDecodeBytes adds it
  // itself.
  return qint64(open + 1) * to.width() * 4 * qint64(sizeof(uint32_t)) +
         qint64(to.width() + to.height()) * qint64(sizeof(Cover) + sizeof(int64_t));
}

SmoothShrink::SmoothShrink(QSize from, QSize to, bool alpha)
    : from_(from), to_(to), alpha_(alpha) {
  if (!Fits(from, to)) return;
  try {
    columns_ = Covers(from.width(), to.width(), &x_weight_);
    rows_ = Covers(from.height(), to.height(), &y_weight_);
    finish_ = FinishRows(rows_, from.height());
    sums_.resize(static_cast<size_t>(OpenRows(rows_, finish_)));
    for (auto& sums : sums_) sums.assign(static_cast<size_t>(to.width()) * 4, 0);
    across_.assign(static_cast<size_t>(to.width()) * 4, 0);
  } catch (const std::bad_alloc&) {
    return;
  }
  out_ = QImage(to, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  ok_ = !out_.isNull();
}

void SmoothShrink::AddRow(const QRgb* line) {
  if (!ok_ || next_source_row_ >= from_.height()) return;
  const int64_t row = next_source_row_++;
  // Across first, as Qt's reduction does: each output column's share of this row, its
  // fraction bits cut before the rows are weighed. The whole pixels between a cover's
  // ends weigh alike: summed first, weighed once.
  const auto* bytes = reinterpret_cast<const uint8_t*>(line);
  const int64_t width = from_.width();
  uint32_t* across = across_.data();
  for (int x = 0; x < to_.width(); ++x) {
    const Cover& cover = columns_[size_t(x)];
    const uint8_t* pixel = bytes + 4 * cover.first;
    const uint32_t first = uint32_t(cover.first_weight);
    uint32_t c0 = pixel[0] * first, c1 = pixel[1] * first, c2 = pixel[2] * first,
             c3 = pixel[3] * first;
    // Past the last column only a weight of nothing remains.
    const int64_t middle = std::min<int64_t>(cover.middle, width - 1 - cover.first);
    uint32_t m0 = 0, m1 = 0, m2 = 0, m3 = 0;
    for (int64_t k = 1; k <= middle; ++k) {
      const uint8_t* p = pixel + 4 * k;
      m0 += p[0];
      m1 += p[1];
      m2 += p[2];
      m3 += p[3];
    }
    const uint32_t weight = uint32_t(x_weight_);
    c0 += m0 * weight;
    c1 += m1 * weight;
    c2 += m2 * weight;
    c3 += m3 * weight;
    if (cover.last() < width) {
      const uint8_t* p = bytes + 4 * cover.last();
      const uint32_t last = uint32_t(cover.last_weight);
      c0 += p[0] * last;
      c1 += p[1] * last;
      c2 += p[2] * last;
      c3 += p[3] * last;
    }
    uint32_t* out = across + 4 * x;
    // Dropping 4 bits keeps the row sums within 32 bits: at most 255 * 2^10 here, times 2^14 down
    // the rows, is 255 * 2^24.
    out[0] = c0 >> 4;
    out[1] = c1 >> 4;
    out[2] = c2 >> 4;
    out[3] = c3 >> 4;
  }
  const size_t count = size_t(to_.width()) * 4;
  for (int y = first_open_row_; y < to_.height() && rows_[size_t(y)].first <= row; ++y) {
    const uint32_t weight = uint32_t(WeightOf(rows_[size_t(y)], y_weight_, row));
    if (weight == 0) continue;
    // Open rows never outnumber the slots, so no two share one.
    uint32_t* sums = sums_[size_t(y) % sums_.size()].data();
    for (size_t i = 0; i < count; ++i) sums[i] += weight * across[i];
  }
  while (first_open_row_ < to_.height() && finish_[size_t(first_open_row_)] <= row)
    FinishRow(first_open_row_++);
}

void SmoothShrink::FinishRow(int row) {
  std::vector<uint32_t>& slot = sums_[size_t(row) % sums_.size()];
  const uint32_t* sums = slot.data();
  auto* out = reinterpret_cast<QRgb*>(out_.scanLine(row));
  for (int x = 0; x < to_.width(); ++x) {
    QRgb pixel = 0;
    for (int byte = 0; byte < 4; ++byte)
      pixel |= QRgb(sums[4 * x + byte] >> 24) << ShiftOfByte(byte);
    out[x] = alpha_ ? pixel : (pixel | 0xff000000u);
  }
  // Output row + sums_.size() adds into this slot next and must start from zero.
  std::fill(slot.begin(), slot.end(), 0u);
}

QImage SmoothShrink::Take() {
  if (!ok_ || next_source_row_ < from_.height()) return QImage();
  while (first_open_row_ < to_.height()) FinishRow(first_open_row_++);
  // A second Take then returns null, and a late AddRow does nothing.
  ok_ = false;
  return std::move(out_);
}
