#pragma once

#include <QImage>
#include <QSize>
#include <QtGlobal>

#include <cstdint>
#include <vector>

// Reduces a picture, fed to it a row at a time from the top, to a size smaller both ways,
// with the weights and the integer rounding of QImage's smooth scaling (each pixel of the
// output the average of the area of the source it covers): the output has the pixels Qt's
// own reduction of the whole picture makes, while a decoder never holds more of the source
// than the row it hands over. Beside its output it holds a running sum of each of the few
// output rows a source row falls in.
class SmoothShrink {
 public:
  // Rows of from.width() pixels, premultiplied ARGB32 when `alpha`, RGB32 otherwise, into
  // an image of `to` in the same format. `to` must be smaller than `from` both ways (Fits).
  SmoothShrink(QSize from, QSize to, bool alpha);

  // Whether a picture of `from` can be reduced to `to` by a shrink.
  static bool Fits(QSize from, QSize to);
  // What a shrink from `from` to `to` holds beside its output.
  static qint64 HeldBytes(QSize from, QSize to);

  // False when the output or the sums could not be allocated.
  bool ok() const { return ok_; }
  // The next row of the source; rows past the last are ignored.
  void AddRow(const QRgb* line);
  // The output once every row of the source was added; null before, or when not ok().
  QImage Take();

 private:
  // The source pixels one output pixel (or row) covers along an axis: `first`, weighted
  // `first_weight`, then `middle` pixels weighted `weight`, then one weighted `last_weight`;
  // the weights add up to 1 << 14.
  struct Cover {
    int64_t first = 0;
    int first_weight = 0;
    int middle = 0;
    int last_weight = 0;
    int64_t last() const { return first + middle + 1; }
  };
  static std::vector<Cover> Covers(int64_t source, int64_t shown, int* weight);
  // For each output row, the source row after which it is whole: its own last one, or a
  // later row's where an earlier row ends later (rows are finished in order).
  static std::vector<int64_t> FinishRows(const std::vector<Cover>& rows, int64_t source);
  // How many output rows are in progress at once, at most.
  static int OpenRows(const std::vector<Cover>& rows, const std::vector<int64_t>& finish);
  static int WeightOf(const Cover& cover, int weight, int64_t index);
  void FinishRow(int row);

  QSize from_;
  QSize to_;
  bool alpha_ = false;
  bool ok_ = false;
  int x_weight_ = 0;
  int y_weight_ = 0;
  std::vector<Cover> columns_;
  std::vector<Cover> rows_;
  std::vector<int64_t> finish_;
  // The weighed sums, four channels to a pixel, of the output rows in progress: those of
  // output row y are at y % sums_.size().
  std::vector<std::vector<uint32_t>> sums_;
  // The current source row reduced across, four channels to an output pixel.
  std::vector<uint32_t> across_;
  int next_source_row_ = 0;
  int first_open_row_ = 0;  // the lowest output row not yet finished
  QImage out_;
};
